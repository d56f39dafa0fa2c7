#pragma once

// The campaign form's rules that need no screen: how a received ad is named
// and offered, what choosing one fills in, and when a save must first ask
// before it modifies the campaign another declaration already holds.

#include "ads/models/ad_campaign.h"

#include <QString>
#include <QVariantMap>

namespace zerya::models {

// A received ad as the cloud lists it: its "name", else its "headline",
// else its "sourceId".
QString libelleAnnonce(const QVariantMap& source);
// The ad identifier, as text whatever its stored type.
QString identifiantAnnonce(const QVariantMap& source);
// "Promo  ·  12 contact(s)".
QString texteChoixAnnonce(const QVariantMap& source);

// What the form holds of an ad before and after one is chosen.
struct SaisieAnnonce {
    QString identifiant;
    QString nom;
    QString succursale; // empty: every branch
    bool operator==(const SaisieAnnonce&) const = default;
};
// The identifier always follows the ad; a typed name and a chosen branch stay.
SaisieAnnonce choisirAnnonce(SaisieAnnonce saisie, const QVariantMap& source);

// Whether saving under `identifiant` must first look for a campaign already
// declared there: always, except for the identifier this form saved last
// (`enregistre`, empty before any save).
bool doublonAVerifier(const QString& enregistre, const QString& identifiant);
// The question asked before modifying that campaign.
QString texteDoublon(const QString& identifiant, const AdCampaign& existante);

} // namespace zerya::models
