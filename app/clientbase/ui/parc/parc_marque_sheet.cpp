/*
 * Asks what was done with one client and returns the tapped key with the note. choisirMarqueParc
 * opens the sheet and suspends; pmqFeuille fills it with a note field, the contact rows and, for
 * an existing mark, a removal row. A tapped row pops its key, whereas the note travels through a
 * shared string that the field updates at each edit, so it can still be read once the widgets are
 * gone. Leaving without tapping a row discards the note.
 */
#include "clientbase/ui/parc/parc_marque_sheet.h"

#include "base/clock.h"
#include "clientbase/ui/parc/parc_usage_rows.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

using models::ParcAction;
using models::ParcFiche;

namespace {

constexpr int kPmqNoteMax = 160;

QLabel* pmqTexte(const QString& texte, QWidget* parent, const QString& nom, theme::TextRole role)
{
    QLabel* label = plainText(texte, parent, nom);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// Sets the same colour in the palette and in the style sheet. setStyleSheet replaces the label's
// own sheet, so anything else that sheet held is dropped.
QLabel* pmqCouleur(QLabel* label, const QColor& couleur)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(couleur)));
    return label;
}

// cle is popped as the result and compared with the type of the current mark; it also ends the
// row's object name.
struct PmqChoix {
    QString emoji;
    QString texte;
    QString cle;
};

// parcEmojiMarque maps the same four keys to the same emojis, so a key added here needs a case
// there, or its mark shows a plain bullet.
const QList<PmqChoix>& pmqChoix()
{
    static const QList<PmqChoix> choix{
        {QStringLiteral("📞"), QStringLiteral("Je l'ai appelé"), QStringLiteral("appel")},
        {QStringLiteral("💬"), QStringLiteral("J'ai échangé sur WhatsApp"), QStringLiteral("whatsapp")},
        {QStringLiteral("🚗"), QStringLiteral("Je suis passé chez lui"), QStringLiteral("visite")},
        {QStringLiteral("\u2709\uFE0F"), QStringLiteral("Je lui ai écrit par e-mail"), QStringLiteral("email")},
    };
    return choix;
}

// The mark sheet's content: what was done, with an optional note.
QWidget* pmqFeuille(ZeryaSheet& sheet, const ParcFiche& fiche, const std::optional<ParcAction>& marque,
                          const QDateTime& now, std::shared_ptr<QString> note)
{
    auto* contenu = new QWidget(&sheet);
    contenu->setObjectName(QStringLiteral("parcMarqueSheet"));
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    v->setSpacing(theme::space::s);
    v->addWidget(boldText(parcTitreFiche(fiche), contenu, QStringLiteral("parcMarqueTitre"), theme::text::subtitle));
    v->addWidget(pmqTexte(QStringLiteral("Qu'avez-vous fait avec ce client ?"), contenu,
                          QStringLiteral("parcMarqueQuestion"), theme::TextRole::hint));

    v->addWidget(pmqTexte(QStringLiteral("Ce qu'il a dit (facultatif)"), contenu, QStringLiteral("parcMarqueLibelle"),
                          theme::TextRole::caption));
    auto* champ = new QLineEdit(contenu);
    champ->setObjectName(QStringLiteral("parcMarqueNote"));
    champ->setPlaceholderText(QStringLiteral("Rappelle lundi, son caissier est absent"));
    champ->setMaxLength(kPmqNoteMax);
    champ->setInputMethodHints(Qt::ImhPreferUppercase);
    // The length limit is already set, so a longer stored note is cut here: 170 characters come in
    // as 160. The shared note is therefore read back from the field and not from the mark.
    champ->setText(marque ? marque->note : QString());
    *note = champ->text();
    v->addWidget(champ);
    QLabel* compteur = pmqTexte(QString(), contenu, QStringLiteral("parcMarqueCompteur"), theme::TextRole::hint);
    compteur->setAlignment(Qt::AlignRight);
    // Runs at each edit and does two jobs: it mirrors the raw text into the shared note and
    // refreshes the counter. It holds the shared pointer by value, which keeps the string alive as
    // long as the connection.
    const auto compter = [compteur, note](const QString& texte) {
        *note = texte;
        compteur->setText(QString::number(texte.size()) + QStringLiteral("/") + QString::number(kPmqNoteMax));
    };
    // The field got its text before the connection exists, so the first count is made by hand.
    compter(champ->text());
    // With the counter as context object, the connection ends when that label is destroyed, so the
    // captured raw pointer is not used afterwards.
    QObject::connect(champ, &QLineEdit::textChanged, compteur, compter);
    v->addWidget(compteur);

    // Empty without a mark. No choice has an empty key, so no row is ticked then.
    const QString actuel = marque ? marque->type : QString();
    // Builds one tappable row and appends it to the layout. It captures the locals by reference,
    // so it must not be kept beyond this function.
    const auto ligne = [&](const QString& nom, const QString& gauche, const QString& texte, const QString& sous,
                           const QString& cle, bool coche, bool rouge) {
        auto* rangee = new TapFrame(contenu);
        rangee->setObjectName(nom);
        rangee->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
        h->setSpacing(theme::space::m);
        // A red row ignores gauche and shows the delete glyph in its place.
        if (rouge) {
            h->addWidget(icons::glyphLabel(u"delete", theme::brandRed(), 22, rangee));
        } else {
            auto* emoji = new QLabel(gauche, rangee);
            QFont f = emoji->font();
            f.setPixelSize(theme::text::title);
            emoji->setFont(f);
            h->addWidget(emoji);
        }
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(0);
        QLabel* titre = plainText(texte, rangee, nom + QStringLiteral("Texte"));
        if (rouge)
            pmqCouleur(titre, theme::brandRed());
        colonne->addWidget(titre);
        if (!sous.isEmpty())
            colonne->addWidget(pmqTexte(sous, rangee, nom + QStringLiteral("Sous"), theme::TextRole::hint));
        h->addLayout(colonne, 1);
        if (coche)
            h->addWidget(icons::glyphLabel(u"check", parcSarcelle(), 20, rangee));
        // The handler outlives this function, so the key is copied. The sheet is held by
        // reference, which works because it is an ancestor of the row.
        rangee->onTap = [&sheet, cle] { sheet.pop(cle); };
        v->addWidget(rangee);
    };
    for (const PmqChoix& c : pmqChoix())
        ligne(QStringLiteral("parcMarque_") + c.cle, c.emoji, c.texte, QString(), c.cle, c.cle == actuel, false);
    // A mark with an empty type gets no removal row, though its note still fills the field.
    if (marque && !marque->type.isEmpty()) {
        v->addWidget(theme::ZeryaTheme::divider(contenu));
        ligne(QStringLiteral("parcMarqueRetirer"), QString(), QStringLiteral("Retirer la trace"), marque->libelle(now),
              QStringLiteral("-"), false, true);
    }
    return contenu;
}

} // namespace

// The arguments are copies held in the coroutine frame, so they remain usable after the caller's
// own objects are gone.
QCoro::Task<std::optional<ParcChoixMarque>> choisirMarqueParc(QWidget* context, ParcFiche fiche,
                                                              std::optional<ParcAction> marque)
{
    auto note = std::make_shared<QString>();
    // Read once, so the age on the removal row is that of the opening moment and does not advance
    // while the sheet stays open.
    const QDateTime now = zerya::now().toLocalTime();
    SheetBuilder builder = [fiche, marque, now, note](ZeryaSheet& sheet) -> QWidget* {
        return pmqFeuille(sheet, fiche, marque, now, note);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 18;
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    const QVariant cle = co_await showZeryaSheet(context, std::move(builder), options);
    // A null or empty result means that no row was tapped, since the rows all pop a non-empty key.
    if (cle.isNull() || cle.toString().isEmpty())
        co_return std::nullopt;
    // The counter works on the raw text; the note loses its outer spaces here. A removal also
    // brings back whatever the field held.
    co_return ParcChoixMarque{cle.toString(), note->trimmed()};
}

} // namespace zerya::ui
