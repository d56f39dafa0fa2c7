#pragma once

// The records of inventories: a physical count of one branch's stock,
// opened, validated and cancelled by the server, and its lines, one per
// product, of which the application writes only the count fields. Read
// strictly: an opening date that is not a cloud timestamp, or a number field
// holding anything but a number, makes the record unreadable (FormatError);
// texts take any stored value in its text form.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class StatutInventaire { enCours, valide, annule };

// The stored text; an unknown or missing one reads as en cours.
StatutInventaire statutInventaireDepuis(const QString& stored);
QString statutInventaireTexte(StatutInventaire statut);
QString statutInventaireLibelle(StatutInventaire statut);

struct Inventaire {
    QString id;
    QString label;
    QString cityName;
    StatutInventaire status = StatutInventaire::enCours;
    int lignes = 0;
    std::optional<QDateTime> at;
    QString validatedByName;
    QString cancelledByName;
    QString nonComptees; // "zero" or "ignorer" once validated, or once a validation began
    // Where a validation stopped (the last line it went through); empty
    // before any. Kept on the server, so a validation left unfinished is
    // taken up again from there, on any device.
    QString curseur;
    int appliquees = 0; // lines booked so far

    // A validation began and did not finish.
    bool validationEntamee() const;

    static Inventaire fromMap(const QString& id, const QVariantMap& data);
    // The label, or "Inventaire " and the branch when there is none.
    QString titre() const;
    bool operator==(const Inventaire&) const = default;
};

struct LigneInventaire {
    QString productId;
    QString name;
    QString barcode;
    double theorique = 0;
    std::optional<double> compte; // none while nobody counted the line
    QString note;
    bool ignoree = false;

    static LigneInventaire fromMap(const QString& id, const QVariantMap& data);
    bool estComptee() const { return compte.has_value(); }
    // Counted minus expected; none while not counted.
    std::optional<double> ecart() const;
    bool operator==(const LigneInventaire&) const = default;
};

// What one validation call did.
struct PaquetValidation {
    int applique = 0;
    bool done = false;
    int ignorees = 0;

    bool operator==(const PaquetValidation&) const = default;
};

} // namespace zerya::models
