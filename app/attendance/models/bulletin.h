#pragma once

// One worker's pay slip for one month, as the cloud computed it
// ("rhBulletinDePaie"): read once, never written back. The application
// computes no pay.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// One line of earnings or of deductions, in the slip's currency.
struct LigneBulletin {
    QString nom;
    double montant = 0;
    std::optional<double> pourcentage; // none: a fixed-amount line; 0 is a percentage of 0
    double montantSaisi = 0; // as entered for the worker, in `deviseSaisie`
    QString deviseSaisie;

    // Throws FormatError on a value of the wrong kind.
    static LigneBulletin fromMap(const QVariantMap& data);

    // "12.5 %"; "" for a fixed-amount line.
    QString pct() const;
    // "2500 CDF": the amount as entered; "" without a currency or an amount.
    QString origine() const;

    bool operator==(const LigneBulletin&) const = default;
};

struct Bulletin {
    QString devise = QStringLiteral("USD");
    double base = 0; // 0: no salary on file, nothing computed
    double baseGains = 0; // what earnings percentages are taken on
    double baseRetenues = 0; // what deduction percentages are taken on
    QList<LigneBulletin> remuneration;
    double totalRemuneration = 0;
    QList<LigneBulletin> retenues;
    double totalRetenues = 0;
    double resteAPayer = 0; // the net to pay, the month's advances taken off
    double reportAvance = 0; // advances above the net, taken off next month
    // From "change": other currencies were converted into `devise`.
    bool applique = false;
    double taux = 0;
    QString formule = QStringLiteral("diviser");

    // From the "bulletin" map; absent or null keys read their default, a
    // value of the wrong kind throws FormatError and nothing is built.
    static Bulletin fromMap(const QVariantMap& data);
    // From the callable's whole reply, whose "bulletin" must be a map.
    static Bulletin fromResultat(const QVariantMap& resultat);

    // An entered amount was multiplied by `taux` ("multiplier"); otherwise divided.
    bool multiplie() const { return formule == QLatin1String("multiplier"); }

    bool operator==(const Bulletin&) const = default;
};

} // namespace zerya::models
