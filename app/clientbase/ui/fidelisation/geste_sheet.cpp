/*
 * Builds the form that records one contact with a client and turns the outcome into a QVariantMap
 * for the enclosing sheet. The chips update m_type as they are clicked, while the note and the
 * date stay in their fields until an answer row is tapped. That tap goes through repondre(), which
 * gathers them all and pops m_sheet; the removal button pops it with the withdrawal flag alone.
 * depuisValeur() reads the popped map back, so its keys must match those of versValeur().
 */
#include "clientbase/ui/fidelisation/geste_sheet.h"

#include "clientbase/ui/fidelisation/echeancier_couleurs.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

const QString kGsRetrait = QStringLiteral("retrait");

// Adds a caption, then a line edit, to lay and returns the edit. The caption's object name derives
// from nom: "gesteNote" gives "gesteNoteLibelle". The caption is a separate widget, so libelle is
// also set as the field's accessible name.
QLineEdit* gsChamp(const QString& libelle, const QString& indice, const QString& texte, const QString& nom,
                   QWidget* parent, QVBoxLayout* lay)
{
    lay->addWidget(styledLabel(libelle, nom + QStringLiteral("Libelle"), parent, theme::text::label, 500));
    auto* champ = new QLineEdit(texte, parent);
    champ->setObjectName(nom);
    champ->setPlaceholderText(indice);
    champ->setAccessibleName(libelle);
    lay->addWidget(champ);
    return champ;
}

} // namespace

// A withdrawal drops the other four fields even when they are filled. Otherwise all four keys are
// written, empty texts included.
QVariantMap GesteSheet::versValeur(const Choix& c)
{
    if (c.retrait)
        return {{kGsRetrait, true}};
    return {{QStringLiteral("type"), c.type},
            {QStringLiteral("issue"), c.issue},
            {QStringLiteral("note"), c.note},
            {QStringLiteral("promisPour"), c.promisPour}};
}

std::optional<GesteSheet::Choix> GesteSheet::depuisValeur(const QVariant& valeur)
{
    // Anything but a map, an invalid variant included, counts as no choice.
    if (valeur.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = valeur.toMap();
    Choix c;
    if (m.value(kGsRetrait).toBool()) {
        c.retrait = true;
        return c;
    }
    c.type = m.value(QStringLiteral("type")).toString();
    c.issue = m.value(QStringLiteral("issue")).toString();
    c.note = m.value(QStringLiteral("note")).toString();
    c.promisPour = m.value(QStringLiteral("promisPour")).toString();
    // The answer is the one field a choice can't lack: a map with a type and a note but no issue
    // is refused, whereas an empty note or date passes.
    if (c.issue.isEmpty())
        return std::nullopt;
    return c;
}

GesteSheet::GesteSheet(const QString& nom, const QString& cle, int days, std::optional<models::GesteEchelon> enregistre,
                       ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("gesteSheet"));
    // A new record starts on "appel", and so does a saved one whose type is empty, so m_type has a
    // value before a chip is clicked.
    m_type = enregistre && !enregistre->type.isEmpty() ? enregistre->type : QStringLiteral("appel");

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    lay->setSpacing(theme::space::s);
    lay->addWidget(styledLabel(nom, QStringLiteral("gesteNom"), this, theme::text::subtitle, 700));
    // Both values go in one arg() call, which replaces the markers in a single pass: a "%2" inside
    // cle would stay as it is.
    lay->addWidget(styledLabel(QStringLiteral("Échéancier · %1 — %2").arg(cle, models::echeanceLisible(days)),
                               QStringLiteral("gesteEtape"), this, theme::text::hint, 400, {}, true));
    lay->addSpacing(theme::space::xs);

    auto* types = new QWidget(this);
    types->setObjectName(QStringLiteral("gesteTypes"));
    auto* flux = new FlowLayout(types, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QButtonGroup(types);
    // Exclusive, so a second click on the checked chip can't uncheck it and leave m_type without a
    // matching chip.
    groupe->setExclusive(true);
    for (const QString& type : models::kGestesEchelon) {
        auto* puce = new QPushButton(models::emojiActionEchelon(type) + QLatin1Char(' ') + models::nomActionEchelon(type),
                                     types);
        puce->setObjectName(QStringLiteral("gesteType_") + type);
        puce->setCheckable(true);
        puce->setChecked(type == m_type);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        groupe->addButton(puce);
        flux->addWidget(puce);
        connect(puce, &QPushButton::clicked, this, [this, type] { m_type = type; });
    }
    lay->addWidget(types);

    m_note = gsChamp(QStringLiteral("Ce qu'il a dit (facultatif)"), QStringLiteral("Attend le virement de son client"),
                     enregistre ? enregistre->note : QString(), QStringLiteral("gesteNote"), this, lay);
    // Set after the saved text is in place: QLineEdit cuts a longer text to 200 characters at this
    // point.
    m_note->setMaxLength(200);
    m_date = gsChamp(QStringLiteral("Date convenue (AAAA-MM-JJ, facultatif)"), QStringLiteral("2026-09-15"),
                     enregistre ? enregistre->promisPour : QString(), QStringLiteral("gesteDate"), this, lay);

    lay->addSpacing(theme::space::s);
    lay->addWidget(styledLabel(QStringLiteral("Qu'a-t-il répondu ?"), QStringLiteral("gesteQuestion"), this,
                               theme::text::body, 700));
    // One tappable row per answer. The tap itself submits the form, so type, note and date have to
    // be set beforehand.
    for (models::IssueEchelon issue : models::kIssuesEchelon) {
        const models::IssueEchelonInfo& info = models::infoIssue(issue);
        auto* ligne = new TapFrame(this);
        ligne->setObjectName(QStringLiteral("gesteIssue_") + info.cle);
        ligne->setCursor(Qt::PointingHandCursor);
        ligne->setAccessibleName(info.libelle);
        auto* rang = new QHBoxLayout(ligne);
        rang->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
        rang->setSpacing(theme::space::m);
        rang->addWidget(styledLabel(info.emoji, QString(), ligne, theme::text::title));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(styledLabel(info.libelle, QStringLiteral("gesteIssueLibelle"), ligne, theme::text::body, 500));
        if (info.arreteRappels)
            textes->addWidget(styledLabel(QStringLiteral("arrête les rappels"), QStringLiteral("gesteIssueArret"),
                                          ligne, theme::text::caption, 400, {}, true));
        rang->addLayout(textes, 1);
        if (enregistre && enregistre->issue == issue) {
            QLabel* coche = icons::glyphLabel(u"check", echeancier::tealGeste(), 20, ligne);
            coche->setObjectName(QStringLiteral("gesteIssueCoche"));
            rang->addWidget(coche);
        }
        // The handler runs long after this turn of the loop, so it captures a copy of the key
        // rather than the reference info.
        const QString cleIssue = info.cle;
        ligne->onTap = [this, cleIssue] { repondre(cleIssue); };
        lay->addWidget(ligne);
    }

    if (enregistre) {
        lay->addWidget(theme::ZeryaTheme::divider(this));
        auto* retirer = new QPushButton(icons::icon(u"delete", theme::brandRed(), 18), QStringLiteral("Retirer cette trace"),
                                        this);
        retirer->setObjectName(QStringLiteral("gesteRetirer"));
        theme::ZeryaTheme::makeTextButton(retirer);
        retirer->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        connect(retirer, &QPushButton::clicked, this, [this] {
            Choix c;
            c.retrait = true;
            if (m_sheet)
                m_sheet->pop(versValeur(c));
        });
        lay->addWidget(retirer, 0, Qt::AlignLeft);
    }
}

// Reads the two fields at the moment of the tap and trims them, so a note made of spaces alone
// goes out empty. Without a sheet the choice is dropped.
void GesteSheet::repondre(const QString& issue)
{
    Choix c;
    c.type = m_type;
    c.issue = issue;
    c.note = m_note->text().trimmed();
    c.promisPour = m_date->text().trimmed();
    if (m_sheet)
        m_sheet->pop(versValeur(c));
}

} // namespace zerya::ui
