/*
 * Lays out a title, a column of chat bubbles and an optional button, all from values handed over
 * at construction. The sheet reads nothing itself and is never refilled: a new reading needs a new
 * sheet. The button only emits a signal, and whoever opened the sheet decides what closing and
 * opening the conversation mean.
 */
#include "clientbase/ui/echanges_sheet.h"

#include "clientbase/models/suivi_produit.h"
#include "clientbase/ui/client_card_colors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tonal_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Builds one bubble: the text, then a smaller line with the sender and the age of the message. The
// direction of the exchange sets the object name, the fill and the sender.
QWidget* echangesBulle(const models::Echange& echange, const QDateTime& maintenant, QWidget* parent)
{
    auto* bulle = new QFrame(parent);
    bulle->setObjectName(echange.sortant ? QStringLiteral("bulleSortante") : QStringLiteral("bulleEntrante"));
    bulle->setMaximumWidth(EchangesSheet::kBulleMax);
    // Name and direction are copied for the styling lambda, which must not hold on to `echange`, a
    // reference owned by the caller. The name also serves as the style's selector, which confines
    // the fill and radius to this frame and spares the labels inside.
    const QString nom = bulle->objectName();
    const bool sortant = echange.sortant;
    theme::ZeryaTheme::styleWith(bulle, [nom, sortant](const theme::ThemeData& t) {
        // Sent bubbles are green at 14 %; received ones use the highest surface colour at 70 %, or
        // the plain surface when the theme leaves the former unset.
        QColor fond = sortant ? clientcard::whatsappGreen(0.14) : (t.surfaceHighest.isValid() ? t.surfaceHighest : t.surface);
        if (!sortant)
            fond.setAlphaF(0.70F);
        return QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}")
            .arg(nom, theme::css(fond))
            .arg(theme::radius::xl);
    });
    auto* lignes = new QVBoxLayout(bulle);
    lignes->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    lignes->setSpacing(theme::space::xs);
    lignes->addWidget(styledLabel(echange.texte, QStringLiteral("bulleTexte"), bulle, theme::text::label));
    // A sent message without an agent's name is signed "nous"; the agent field is ignored on a
    // received one.
    const QString qui = echange.sortant ? (echange.agent.isEmpty() ? QStringLiteral("nous") : echange.agent)
                                        : QStringLiteral("le client");
    // The age is worked out once from the moment given, so it does not advance while the sheet
    // stays open.
    lignes->addWidget(styledLabel(qui + QStringLiteral(" · ") + models::SuiviProduit::depuis(echange.heure, maintenant),
                                  QStringLiteral("bulleQui"), bulle, theme::text::caption - 1, 400, {}, true));
    return bulle;
}

} // namespace

EchangesSheet::EchangesSheet(const QString& titre, const QList<models::Echange>& echanges, const QString& erreur,
                             const QDateTime& maintenant, bool avecDiscussion, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("echangesSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    layout->setSpacing(theme::space::s);
    layout->addWidget(styledLabel(titre, QStringLiteral("echangesTitre"), this, theme::text::subtitle, 800));
    // The four is fixed text: the list is not cut here, and every exchange received gets a bubble.
    layout->addWidget(styledLabel(QStringLiteral("Les 4 derniers échanges WhatsApp"), QStringLiteral("echangesAide"),
                                  this, theme::text::hint, 400, {}, true));
    layout->addSpacing(theme::space::xs);

    // An empty list means either no exchange yet or a failed read, and `erreur` tells them apart.
    // It is shown only here, so an error passed with a filled list would stay unseen.
    if (echanges.isEmpty()) {
        const QString texte = erreur.isEmpty()
                                  ? QStringLiteral("Aucun échange avec cette entreprise pour l'instant.")
                                  : QStringLiteral("Échanges illisibles : ") + erreur;
        layout->addWidget(styledLabel(texte, QStringLiteral("echangesVide"), this, theme::text::label, 400, {}, true));
    }
    // Read newest first; shown oldest first, the newest at the bottom.
    for (auto it = echanges.crbegin(); it != echanges.crend(); ++it) {
        auto* rangee = new QHBoxLayout;
        rangee->setContentsMargins(0, 0, 0, 0);
        QWidget* bulle = echangesBulle(*it, maintenant, this);
        // The stretch takes the free width on the opposite side: placed first it pushes a sent
        // bubble to the right, placed last it keeps a received one on the left.
        if (it->sortant) {
            rangee->addStretch(1);
            rangee->addWidget(bulle, 0, Qt::AlignRight);
        } else {
            rangee->addWidget(bulle, 0, Qt::AlignLeft);
            rangee->addStretch(1);
        }
        layout->addLayout(rangee);
    }

    if (avecDiscussion) {
        layout->addSpacing(theme::space::s);
        auto* bouton = tonalButton(QStringLiteral("Ouvrir la discussion"), u"forum", this, theme::space::l);
        bouton->setObjectName(QStringLiteral("echangesOuvrirDiscussion"));
        connect(bouton, &QPushButton::clicked, this, &EchangesSheet::ouvrirDiscussion);
        layout->addWidget(bouton, 0, Qt::AlignLeft);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    layout->addStretch(1);
}

} // namespace zerya::ui
