/*
 * Builds a panel listing a client's phone numbers, the main one first, each with buttons to open
 * WhatsApp or call. The constructor lays out the title, the rows and, when there are no additional
 * numbers, a note that tells an empty list from a failed read. ajouterLigne() builds each row and
 * ties its buttons to the callbacks held in m_actions, so what a click does is decided by the code
 * that opens the panel.
 */
#include "clientbase/ui/numeros_sheet.h"

#include "clientbase/ui/client_card_colors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

NumerosSheet::NumerosSheet(const QString& nom, const QString& principal,
                           const QList<models::LigneNumero>& supplementaires, const QString& erreur, Actions actions,
                           QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("numerosSheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    m_layout->setSpacing(theme::space::s);

    // Without a name the main number stands in as the title, with the same "+" prefix as in the
    // rows.
    const QString titre = nom.isEmpty() ? QLatin1Char('+') + principal : nom;
    m_layout->addWidget(styledLabel(titre, QStringLiteral("numerosTitre"), this, theme::text::subtitle, 800));
    m_layout->addWidget(styledLabel(QStringLiteral("Les numéros qui reçoivent le résumé du soir"),
                                    QStringLiteral("numerosAide"), this, theme::text::hint, 400, {}, true));
    m_layout->addSpacing(theme::space::xs);

    // The main row is skipped when there is no main number; the additional ones are still listed.
    if (!principal.isEmpty())
        ajouterLigne(principal, QStringLiteral("Numéro principal"), true);
    for (const models::LigneNumero& ligne : supplementaires)
        ajouterLigne(ligne.chiffres, ligne.nom.isEmpty() ? QStringLiteral("Numéro supplémentaire") : ligne.nom, false);
    // Depends on the additional numbers alone, so the note can appear under a main row. `erreur`
    // is shown only in this branch: when there are rows, it is not displayed.
    if (supplementaires.isEmpty()) {
        const QString texte =
            erreur.isEmpty()
                ? QStringLiteral("Aucun autre numéro pour cette entreprise. On les ajoute depuis sa fiche, "
                                 "« 📞 Autres numéros du résumé ».")
                : QStringLiteral("Numéros illisibles : ") + erreur;
        QLabel* vide = styledLabel(texte, QStringLiteral("numerosVide"), this, theme::text::hint, 400, {}, true);
        m_layout->addWidget(vide);
    }
    // Takes the spare height so that the rows stay at the top. It has to follow them: a row added
    // later would land below the stretch.
    m_layout->addStretch(1);
}

// `chiffres` comes without the "+": the row adds it for display, while the callbacks receive the
// bare digits.
void NumerosSheet::ajouterLigne(const QString& chiffres, const QString& libelle, bool principale)
{
    auto* ligne = new QFrame(this);
    ligne->setObjectName(principale ? QStringLiteral("lignePrincipale") : QStringLiteral("ligneNumero"));
    // Serves as the selector in the style sheet. QLabel derives from QFrame, so a plain "QFrame"
    // rule would also paint the background and rounded corners on the labels inside the row.
    const QString nomObjet = ligne->objectName();
    theme::ZeryaTheme::styleWith(ligne, [nomObjet, principale](const theme::ThemeData& t) {
        // Falls back to the ordinary surface colour when the theme defines no highest one. The
        // main row is fainter than the others, 0.35 against 0.60 opacity.
        QColor fond = t.surfaceHighest.isValid() ? t.surfaceHighest : t.surface;
        fond.setAlphaF(principale ? 0.35F : 0.60F);
        return QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}")
            .arg(nomObjet, theme::css(fond))
            .arg(theme::radius::xl);
    });
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(theme::space::m, theme::space::s, theme::space::xs, theme::space::s);
    rangee->setSpacing(theme::space::m);
    QLabel* icone = principale ? icons::glyphLabel(u"star", clientcard::starAmber(), 20, ligne)
                               : icons::glyphLabel(u"smartphone", QColor(), 20, ligne);
    rangee->addWidget(icone);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(styledLabel(QLatin1Char('+') + chiffres, QStringLiteral("ligneChiffres"), ligne, theme::text::body, 700));
    auto* etiquette = new ElidedLabel(libelle, ligne);
    etiquette->setObjectName(QStringLiteral("ligneLibelle"));
    theme::ZeryaTheme::styleWith(etiquette, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{font-size:%1px;color:%2;}").arg(theme::text::caption).arg(theme::css(t.hint));
    });
    textes->addWidget(etiquette);
    // The stretch factor gives the texts the spare width and keeps the two buttons at the right
    // edge.
    rangee->addLayout(textes, 1);

    QToolButton* whatsapp = iconToolButton(QStringLiteral("chat"), QStringLiteral("Ouvrir dans WhatsApp"),
                                           QStringLiteral("ligneWhatsapp"), 22, ligne);
    // Replaces the icon set by iconToolButton(), whose call above passes no colour, with a green
    // one.
    whatsapp->setIcon(icons::icon(u"chat", clientcard::whatsappGreen(), 22));
    QToolButton* appeler = iconToolButton(QStringLiteral("call"), QStringLiteral("Appeler"),
                                          QStringLiteral("ligneAppeler"), 22, ligne);
    // The digits are captured by value because the reference ends with this call, long before a
    // click. An unset callback makes the button do nothing, as an empty std::function would throw
    // if called.
    connect(whatsapp, &QToolButton::clicked, this, [this, chiffres] {
        if (m_actions.whatsapp)
            m_actions.whatsapp(chiffres);
    });
    connect(appeler, &QToolButton::clicked, this, [this, chiffres] {
        if (m_actions.appeler)
            m_actions.appeler(chiffres);
    });
    rangee->addWidget(whatsapp);
    rangee->addWidget(appeler);
    m_layout->addWidget(ligne);
}

} // namespace zerya::ui
