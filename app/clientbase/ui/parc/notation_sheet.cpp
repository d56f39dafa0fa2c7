/*
 * Shows the follow-up form in a sheet and hands its answer to an awaiting coroutine.
 * demanderNotation creates one ChoixNotation shared by itself and the form; tapping a state row or
 * the withdraw row goes through fermer, which fills that object and then pops the sheet with a
 * string key. The popped string tells the coroutine that there is an answer, and the shared object
 * carries its details. The contact chips merely update m_type, which fermer reads at the end.
 */
#include "clientbase/ui/parc/notation_sheet.h"

#include "clientbase/ui/parc/champ_contour.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui::parc {

namespace {

QFrame* nsDivider(QWidget* parent)
{
    auto* ligne = new QFrame(parent);
    ligne->setObjectName(QStringLiteral("zeryaDivider"));
    return ligne;
}

} // namespace

// The list is built once and lives until the program ends, so callers may keep the reference. Its
// order is also the order of the chips.
const QList<TypeContact>& TypeContact::tous()
{
    static const QList<TypeContact> types{
        {QStringLiteral("appel"), QStringLiteral("\u260E\uFE0F"), QStringLiteral("Appelé")},
        {QStringLiteral("whatsapp"), QStringLiteral("\U0001F4AC"), QStringLiteral("WhatsApp")},
        {QStringLiteral("visite"), QStringLiteral("\U0001F697"), QStringLiteral("Visité")},
        {QStringLiteral("email"), QStringLiteral("\u2709\uFE0F"), QStringLiteral("E-mail")},
        {QStringLiteral("note"), QStringLiteral("\U0001F4DD"), QStringLiteral("Noté")},
    };
    return types;
}

// The form is a child of the sheet, so the reference in m_sheet stays valid for as long as the
// form exists. The choice object is co-owned, which lets the answer survive the form.
NotationSheet::NotationSheet(const std::optional<models::SuiviProduit>& existant, const QString& titre,
                             const QString& sousTitre, ZeryaSheet& sheet, std::shared_ptr<ChoixNotation> choix)
    : QWidget(&sheet)
    , m_sheet(sheet)
    , m_choix(std::move(choix))
{
    setObjectName(QStringLiteral("notationSheet"));
    auto* corps = new QVBoxLayout(this);
    corps->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    corps->setSpacing(theme::space::s);

    corps->addWidget(styledLabel(titre, QStringLiteral("notationTitre"), this, theme::text::subtitle, 800));
    corps->addWidget(styledLabel(sousTitre, QStringLiteral("notationSousTitre"), this, theme::text::hint, 400, {}, true));
    corps->addSpacing(theme::space::xs);

    // Exactly one way of contact is chosen at any time.
    auto* puces = new QWidget(this);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    m_types = new QButtonGroup(this);
    m_types->setExclusive(true);
    for (const TypeContact& type : TypeContact::tous()) {
        auto* puce = new QPushButton(type.emoji + QLatin1Char(' ') + type.libelle, puces);
        puce->setObjectName(QStringLiteral("typeContact"));
        // choisirType finds the chip to check through this property, so it must equal the key
        // given to the click handler below.
        puce->setProperty("cle", type.cle);
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, [](const theme::ThemeData& t) { return choiceChipStyle(t); });
        m_types->addButton(puce);
        flux->addWidget(puce);
        const QString cle = type.cle;
        // clicked fires on a click and not on setChecked, so choisirType can check chips without
        // being called again.
        connect(puce, &QPushButton::clicked, this, [this, cle] { choisirType(cle); });
    }
    corps->addWidget(puces);
    // Runs after the loop because it walks the buttons of the group. Without an earlier mark, or
    // with one whose type is empty, the call chip is preselected and "appel" is sent if no chip is
    // touched.
    choisirType(existant && !existant->type.isEmpty() ? existant->type : QStringLiteral("appel"));

    corps->addSpacing(theme::space::xs);
    corps->addWidget(sheetCaption(QStringLiteral("Ce qu'il a dit (facultatif)"), this));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("notationNote"));
    m_note->setPlaceholderText(QStringLiteral("Ils attendent la formation de leur caissier"));
    m_note->setMaxLength(kNoteMax);
    contourerChamp(m_note);
    m_note->setText(existant ? existant->note.left(kNoteMax) : QString());
    corps->addWidget(m_note);
    m_compteur = styledLabel(QString(), QStringLiteral("notationCompteur"), this, theme::text::caption, 400, {}, true);
    m_compteur->setAlignment(Qt::AlignRight);
    // Counts UTF-16 units, the same measure as the length limit: an emoji such as U+1F697 adds 2,
    // so on its own it shows 2/200. Spaces at the ends count here although fermer trims them.
    const auto compter = [this] {
        m_compteur->setText(QStringLiteral("%1/%2").arg(m_note->text().size()).arg(kNoteMax));
    };
    // The text was set before the signal is connected, so the first count has to be made by hand.
    compter();
    connect(m_note, &QLineEdit::textChanged, this, compter);
    corps->addWidget(m_compteur);

    corps->addWidget(styledLabel(QStringLiteral("Où en est-il ?"), QStringLiteral("notationQuestion"), this,
                                 theme::text::body, 700));
    for (const models::EtatSuivi& etat : models::EtatSuivi::valeurs()) {
        auto* ligne = new TapFrame(this);
        ligne->setObjectName(QStringLiteral("etatSuivi"));
        ligne->setProperty("cle", etat.cle());
        ligne->setCursor(Qt::PointingHandCursor);
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
        rangee->setSpacing(theme::space::m);
        rangee->addWidget(styledLabel(etat.emoji(), QStringLiteral("etatEmoji"), ligne, theme::text::title));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(theme::space::xxs);
        textes->addWidget(styledLabel(etat.libelle(), QStringLiteral("etatLibelle"), ligne, theme::text::body, 600));
        textes->addWidget(styledLabel(etat.aide(), QStringLiteral("etatAide"), ligne, theme::text::hint, 400, {}, true));
        rangee->addLayout(textes, 1);
        // The tick marks the recorded state, but its row stays tappable: tapping it sends a
        // changed contact type or note under the same state.
        if (existant && existant->etat == etat) {
            QLabel* coche = icons::glyphLabel(u"check", theme::investmentTeal(), 20, ligne);
            coche->setObjectName(QStringLiteral("etatCoche"));
            rangee->addWidget(coche);
        }
        // Copied by value, since the handler runs long after the loop variable is gone.
        const QString cle = etat.cle();
        ligne->onTap = [this, cle] { fermer(cle); };
        corps->addWidget(ligne);
    }

    // Withdrawing a mark takes effect at once: nothing is lost that a new
    // mark cannot put back.
    if (existant) {
        corps->addWidget(nsDivider(this));
        auto* retirer = new TapFrame(this);
        retirer->setObjectName(QStringLiteral("retirerSuivi"));
        retirer->setCursor(Qt::PointingHandCursor);
        auto* rangee = new QHBoxLayout(retirer);
        rangee->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
        rangee->setSpacing(theme::space::m);
        rangee->addWidget(icons::glyphLabel(u"delete_outline", theme::brandRed(), 22, retirer));
        rangee->addWidget(styledLabel(QStringLiteral("Retirer ce suivi"), QStringLiteral("retirerLibelle"), retirer,
                                      theme::text::body, 600, theme::brandRed()),
                          1);
        // The "-" takes the place of a state key and is what ChoixNotation::retrait() tests. The
        // type and note are filled in as well.
        retirer->onTap = [this] { fermer(QStringLiteral("-")); };
        corps->addWidget(retirer);
    }
    corps->addStretch(1);
}

// Keeps m_type and the chips in step. In an exclusive group Qt refuses to uncheck the checked
// button, so the loop order does not matter: the old chip is released when the new one is checked.
void NotationSheet::choisirType(const QString& cle)
{
    m_type = cle;
    for (QAbstractButton* puce : m_types->buttons())
        puce->setChecked(puce->property("cle").toString() == cle);
}

// The fields are copied out before the pop, because the pop lets the coroutine go on to read them
// and the form may be destroyed from then on.
void NotationSheet::fermer(const QString& etat)
{
    m_choix->etat = etat;
    m_choix->type = m_type;
    m_choix->note = m_note->text().trimmed();
    m_sheet.pop(etat);
}

// Parameters are taken by value because the coroutine goes on after the call expression has ended;
// references to the caller's temporaries would dangle after the first suspension.
QCoro::Task<std::optional<ChoixNotation>> demanderNotation(QWidget* context, std::optional<models::SuiviProduit> existant,
                                                           QString titre, QString sousTitre)
{
    auto choix = std::make_shared<ChoixNotation>();
    SheetBuilder builder = [existant, titre, sousTitre, choix](ZeryaSheet& sheet) -> QWidget* {
        return new NotationSheet(existant, titre, sousTitre, sheet, choix);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 18;
    QCoro::Task<QVariant> ouverture = showZeryaSheet(context, std::move(builder), options);
    const QVariant valeur = co_await std::move(ouverture);
    // Both kinds of row pop a QString through fermer, so another type means that no row was
    // tapped, and the unfilled ChoixNotation is not returned.
    if (valeur.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return *choix;
}

} // namespace zerya::ui::parc
