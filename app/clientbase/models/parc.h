#pragma once

// The nightly reading of the installed base (the clients using Dosra), as
// the server writes it under tenants/{t}/analytics/: a head `parc`, its
// numbered pieces `parc_<i>` holding the client files, and `parc_outreach`
// with what the agents did with each client. Plain values, read once from
// their maps. Texts take any value by its text form; a number, list or map
// key holding another kind throws FormatError.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zerya::models {

// How a client uses the product.
class UsageEtat {
public:
    enum Valeur { actif, decrochage, abandonne, jamais };

    constexpr UsageEtat(Valeur valeur) : m_valeur(valeur) {}

    Valeur valeur() const { return m_valeur; }
    QString pastille() const; // one emoji
    QString libelle() const;
    QString consigne() const; // what the team must do

    static const QList<UsageEtat>& valeurs(); // in the order above

    friend bool operator==(UsageEtat a, UsageEtat b) { return a.m_valeur == b.m_valeur; }

private:
    Valeur m_valeur;
};

// Dates of the reading: trimmed (files only, with the first space made a
// "T"), then ISO 8601; without a zone local time, with one UTC. Blank or
// unreadable: none.
std::optional<QDateTime> parcDate(const QVariant& value, bool nettoyer);
// The text form of any stored value; "" when missing.
QString parcTexte(const QVariant& value);

struct ParcFiche {
    QString id;  // the client's conversation; "" when none matches
    QString idm; // the Dosra account; "" when none
    QString nom;
    QString phone;
    QString email;
    QString fin; // last paid day, "YYYY-MM-DD"; "" when none
    std::optional<QDateTime> vente;
    std::optional<QDateTime> activite;
    std::optional<QDateTime> creation;

    static ParcFiche fromMap(const QVariantMap& data);

    // The age of a moment in words: "il y a 3 jours", "il y a 2 mois",
    // "il y a 1 an"; "jamais" without one.
    static QString depuis(const std::optional<QDateTime>& at, const QDateTime& now);

    UsageEtat etat(const QDateTime& now) const;
    std::optional<qint64> joursDepuisActivite(const QDateTime& now) const;

    bool operator==(const ParcFiche&) const = default;

private:
    friend struct ParcPalier;
    // Whole 24-hour days from `at` to now, truncated toward zero.
    static std::optional<qint64> jours(const std::optional<QDateTime>& at, const QDateTime& now);
};

struct ParcAction {
    QString type; // "appel", "whatsapp", "visite", "email"; "" means no mark
    std::optional<QDateTime> at;
    QString by;
    QString note;

    static ParcAction fromMap(const QVariantMap& data);

    // "Appelé par Awa il y a 2 jours".
    QString libelle(const QDateTime& now) const;

    bool operator==(const ParcAction&) const = default;
};

struct ParcSnapshot {
    QList<ParcFiche> fiches; // piece by piece, in list order
    std::optional<QDateTime> releveA;
    QString erreurDosra; // "" when Dosra answered
    qint64 dosraClients = 0;

    static const ParcSnapshot& vide();
    bool estVide() const { return fiches.isEmpty(); }

    // How many pieces the head announces (`morceaux`, truncated; 0 missing).
    static int morceauxAnnonces(const QVariantMap& tete);
    // The snapshot of a head and its pieces, in piece order; a missing
    // piece (none) adds no file.
    static ParcSnapshot depuisMorceaux(const QVariantMap& tete, const QList<std::optional<QVariantMap>>& morceaux);

    bool operator==(const ParcSnapshot&) const = default;
};

// The marks of `parc_outreach`: conversation identifier to mark; none
// (no document) gives no marks.
QMap<QString, ParcAction> parcActions(const std::optional<QVariantMap>& outreach);

// A usage tier. The tiers overlap: a file belongs to each one it meets.
struct ParcPalier {
    QString cle;
    QString libelle;
    QString detail;
    UsageEtat etat = UsageEtat::actif;
    std::function<bool(const ParcFiche&, const QDateTime&)> test;

    // The eight tiers, in order, built once.
    static const QList<ParcPalier>& tous();

private:
    // Days since the last sale, else since the last activity.
    static std::optional<qint64> jr(const ParcFiche& fiche, const QDateTime& now);
};

} // namespace zerya::models
