#pragma once

// What the product follow-up screen draws for each row of its lists and
// what a row opens: the buyer card with its action row and badges, the
// card of a mark to review, the rating sheet (record, change or withdraw a
// mark) and the form that links a sale imported without a client file to
// a client. The cards hold no state: the screen draws them again at each
// redraw from what it hands over in CartesSuivi.

#include "clientbase/data/product_followup_repository.h"
#include "clientbase/models/acheteur_produit.h"
#include "clientbase/models/client_cible.h"
#include "clientbase/models/parc.h"
#include "clientbase/models/suivi_produit.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace zerya::ui {
class ClientCardActions;
}

namespace zerya::ui::parc {

// The chosen product: (identifier, name).
using ProduitChoisi = std::pair<QString, QString>;

// The screen's state the cards read, built by the screen at each drawing
// (the Qt containers are shared, so a copy costs nothing).
struct CartesSuivi {
    ClientCardActions* actions = nullptr; // the screen, which takes on the card actions
    QWidget* ecran = nullptr;             // the screen widget: sheets, messages, "still shown"
    std::shared_ptr<const data::ProductFollowupRepository> depot; // none until set up
    std::optional<ProduitChoisi> produit;
    QString ville;     // branch filter; "" = every branch
    QString codeJalon; // JalonSuivi::code() of the selected milestone; "" in "À revoir"
    QMap<QString, models::SuiviProduit> suivis; // the product's marks by document id
    QHash<QString, models::ParcFiche> fiches;   // installed-base files by `id`
    QDateTime maintenant;                       // read once per drawing
    // Reloads the selected milestone (after a completed sale).
    std::function<void()> recharger;
};

// The mark of a buyer on the chosen product; none without a product or a
// client file.
std::optional<models::SuiviProduit> suiviAcheteur(const CartesSuivi& etat, const models::AcheteurProduit& acheteur);

// "Votre " and the product's name; "Votre commande" without a product.
QString sujetEmailProduit(const std::optional<ProduitChoisi>& produit);

// The buyer card of a milestone list.
QWidget* carteAcheteur(const CartesSuivi& etat, const models::AcheteurProduit& acheteur, QWidget* parent = nullptr);
// The card of a mark in the "À revoir" list.
QWidget* carteSuivi(const CartesSuivi& etat, const models::SuiviProduit& suivi, QWidget* parent = nullptr);
// A centred icon over a centred text: the screen's empty and error states.
// `icone` is a Material Icons name.
QWidget* messageCentre(const QColor& couleurTexte, const QString& texte, const QString& icone,
                       const QColor& couleurIcone, QWidget* parent = nullptr);

// The two badges; also used by the cards above.
QWidget* badgeSuivi(const models::SuiviProduit& suivi, const QDateTime& maintenant, QWidget* parent = nullptr);
QWidget* badgeNonRattache(QWidget* parent = nullptr);

// The rating sheet for one client, then the mark recorded or withdrawn
// through the repository, with its green or red message. Nothing without a
// repository or a product.
QCoro::Task<void> ouvrirNotation(CartesSuivi etat, std::optional<models::SuiviProduit> existant, QString clientName,
                                 QString conversationId, QString codeJalon, QString jourAchat);
// From a buyer card, and from a mark card.
QCoro::Task<void> noter(CartesSuivi etat, models::AcheteurProduit acheteur);
QCoro::Task<void> noterDepuisSuivi(CartesSuivi etat, models::SuiviProduit suivi);
// The completion form, then the sale linked and the milestone reloaded.
QCoro::Task<void> completer(CartesSuivi etat, models::AcheteurProduit acheteur);

// The purchase day as sent: year-month-day of the local time, "" without one.
QString jourAchatDe(const models::AcheteurProduit& acheteur);

} // namespace zerya::ui::parc
