#pragma once

// The rules a WhatsApp template must pass before it goes to Meta's review,
// checked while it is composed: what Meta would refuse blocks the
// submission, what it might refuse is advice. Pure: no state, no I/O.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

// One button of the template being composed.
struct BoutonModele {
    QString type;    // "quickReply", "url", "urlDynamic", "phone" or "copyCode"
    QString texte;   // the label
    QString valeur;  // the url, the phone number or the code to copy
    QString exemple; // "urlDynamic": a complete example address
};

// The template being composed; texts as typed, the rules trim what they check.
struct ModeleAValider {
    QString nom;
    QString langue;
    QString categorie;  // "MARKETING", "UTILITY" or "AUTHENTICATION", any case
    QString typeEnTete; // "none", "text", "image", "video", "document" or "location"
    QString texteEnTete;
    QString exempleEnTete;
    bool aUnEchantillon = false; // a media sample was chosen for a media header
    QString corps;
    QStringList exemplesCorps; // in variable order
    QString piedDePage;
    QList<BoutonModele> boutons;
    QString typeOtp;      // authentication: "copyCode", "oneTap" or "zeroTap"
    QString paquetAndroid;
    QString empreinte;
    std::optional<int> expirationMinutes; // none: empty or not a number
    bool enEdition = false; // name, language and media sample are fixed
};

struct ProblemeModele {
    QString champ;   // "Nom", "Corps", "Bouton 2", …
    QString message;
    bool bloquant = false;

    // champ + " : " + message
    QString texte() const;

    bool operator==(const ProblemeModele&) const = default;
};

// The problems in the order of the checks; empty: the template passes.
QList<ProblemeModele> validerModele(const ModeleAValider& modele);

} // namespace zerya::models
