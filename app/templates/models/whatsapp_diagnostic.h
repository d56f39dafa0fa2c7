#pragma once

// How the WhatsApp account's figures read in French: what Meta reports on
// the account (quality, messaging tier, calling, billing), the business
// categories of the profile, and the small texts of the account screen.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace zerya::models {

struct Pastille {
    QColor couleur;
    QString libelle;
};

// Meta's quality rating (GREEN/HIGH, YELLOW/MEDIUM, RED/LOW, any case);
// an invalid value is "Inconnue", any other its upper-cased text in grey.
Pastille qualiteMeta(const QVariant& rating);
// "TIER_1K" (any case) -> "1 000 / jour"; any other value as received.
QString palierMeta(const QString& tier);

struct EtatAppels {
    QColor couleur;
    QString libelle;
    bool actif = false; // the icon: phone enabled or disabled
    QString note;
};
// From the "status" of the calling map; empty: never configured.
EtatAppels appelsMeta(const QString& status);

// "MARKETING" -> "Marketing", …; any other category as received.
QString categorieFacturation(const QString& category);
// "12,50 USD"; "—" for an invalid amount; no currency: the figure alone.
QString montant(const QVariant& amount, const QString& currency);
// A reported value in its text form; "—" when absent.
QString valeurDiagnostic(const QVariant& value);
// The report as JSON indented by two spaces.
QString rapportBrut(const QVariantMap& report);

// The account's quality as the account screen's banner chip says it
// (GREEN, YELLOW, RED in any case; anything else is unknown).
Pastille qualiteBandeau(const QString& qualite);

struct CategorieEntreprise {
    QString code; // what Meta stores
    QString libelle;
};
// The business categories offered, in display order.
const QList<CategorieEntreprise>& categoriesEntreprise();
// The label of a code of the table; empty for an empty or unknown code.
QString libelleCategorie(const QString& code);

// Up to two upper-cased initials of the name's first words; "?" when blank.
QString initiales(const QString& nom);
// "image/png" for a ".png" name (any case), "image/jpeg" for any other.
QString typeDuLogo(const QString& fileName);

} // namespace zerya::models
