#pragma once

// What the application knows of the workspace's WhatsApp Business account,
// as the cloud reports it, and the checklist of what Meta still expects.
// Nothing here is kept between screens.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The business profile of the number.
struct ProfilWhatsApp {
    QString about; // the slogan
    QString description;
    QString address;
    QString email;
    QStringList websites;
    QString vertical; // the business category code
    QString profilePictureUrl;

    // The platform may wrap the profile in a non-empty list under "data":
    // its first element is read then; any other "data" is not the profile's. Throws FormatError when "websites" is
    // not a list or that first element is not a map.
    static ProfilWhatsApp fromMap(const QVariantMap& map);
};

// A point on which Meta did not answer, and why.
struct RefusMeta {
    QString quoi;
    QString pourquoi;
};

// One item of the requirement checklist.
struct ExigenceMeta {
    QString titre;
    QString texte;
    QString etat; // "ok", "attente", "manquant" or "inconnu"
    QString lien; // a page to open; empty: none
    QString libelleLien; // empty: the default label
    QString detail; // a raw value shown under the text; empty: none
};

struct EtatWhatsApp {
    bool raccorde = false;      // a number is connected to the workspace
    std::optional<bool> relie;  // its messages reach us; none: the cloud does not say
    ProfilWhatsApp profil;
    QString nomVerifie;
    QString numeroAffiche;
    QString qualite;
    QString nomStatut;
    QString nomDemande;
    QString nomMotif;
    QString codeVerification;
    QString palier;
    QString examen;
    QString pays;
    std::optional<QString> financement; // none: Meta does not say; empty: no card
    QString businessId;
    QString ligneDeCredit;
    QList<RefusMeta> refuses;

    // The cloud's own values ("evenements") win over the platform's
    // ("numero", "compte") when not empty. Throws FormatError when a
    // sub-map, the profile or a list holds another kind of value.
    static EtatWhatsApp fromMap(const QVariantMap& map);

    // The seven items, in order. metaBusinessSite: the host of Meta's
    // business pages ("https://…", no trailing '/').
    QList<ExigenceMeta> exigences(const QString& metaBusinessSite) const;
};

// The state of a workspace without a connected number: EtatWhatsApp{}.

} // namespace zerya::models
