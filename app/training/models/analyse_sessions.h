#pragma once

// The comparison of a workspace's training sessions: one row of figures per
// session, the measures a chart draws and the order they sort the rows in,
// the table's cells, and the summary and reading put into words. Amounts of
// different currencies are never added together: the analysis looks at one
// currency at a time, and a session's row counts only its amounts in it.

#include "training/models/depense_formation.h"
#include "training/models/inscription.h"
#include "training/models/session_formation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

struct LigneAnalyse {
    SessionFormation session;
    double encaisse = 0; // paid, all statuses
    double reste = 0;    // still owed by preregistered, registered and graduated trainees
    double depense = 0;
    double convenu = 0;  // agreed, all statuses
    int inscrits = 0;    // all statuses, whatever their currency
    int abandons = 0;
    int viaLien = 0;     // enrolled through the public link

    double marge() const { return encaisse - depense; }
    // None without a capacity; else held between 0 and 999.
    std::optional<double> remplissage() const;
    std::optional<double> tauxMarge() const;
    std::optional<double> recouvrement() const;
    std::optional<double> tauxAbandon() const;
    // The title, or "Sans titre".
    QString nom() const;
};

enum class MesureAnalyse { marge, recettes, depenses, attendu, inscrits, remplissage, recouvrement, abandon };
inline constexpr MesureAnalyse kMesuresAnalyse[] = {
    MesureAnalyse::marge,    MesureAnalyse::recettes,    MesureAnalyse::depenses,     MesureAnalyse::attendu,
    MesureAnalyse::inscrits, MesureAnalyse::remplissage, MesureAnalyse::recouvrement, MesureAnalyse::abandon};
QString cle(MesureAnalyse m);
QString libelle(MesureAnalyse m);
bool enArgent(MesureAnalyse m);
std::optional<double> valeur(const LigneAnalyse& ligne, MesureAnalyse m);

enum class FormeAnalyse { barres, ligne, aires, secteurs };
inline constexpr FormeAnalyse kFormesAnalyse[] = {FormeAnalyse::barres, FormeAnalyse::ligne, FormeAnalyse::aires,
                                                  FormeAnalyse::secteurs};
QString cle(FormeAnalyse f);
QString libelle(FormeAnalyse f);

// A measure's value as shown: an amount ("1 234,50 USD"), a count, or a
// rounded percentage.
QString texteMesure(MesureAnalyse m, double v, const QString& devise);

struct AnalyseSessions {
    QStringList devises;            // sorted; several make the "Devise" row appear
    QString devise;                 // the one analysed
    QList<SessionFormation> promos; // the sessions of that currency, for the "Promotion" row
    QList<LigneAnalyse> lignes;     // the rows shown, sorted by the measure
};

// The rows of the currency `devise` (the first currency when it is empty
// or no longer used), of the one session `sessionId` when it is not empty,
// sorted by `mesure`, largest first, rows without a value last. A session
// belongs to its own currency and to every currency it holds amounts in.
AnalyseSessions analyserSessions(const QList<SessionFormation>& sessions, const QList<Inscription>& inscriptions,
                                 const QList<DepenseFormation>& depenses, const QString& devise,
                                 const QString& sessionId, MesureAnalyse mesure);
// Largest first, rows without a value last, ties in their order.
void trierLignes(QList<LigneAnalyse>& lignes, MesureAnalyse mesure);

// The chart: the rows with a value, in order, the first 12.
inline constexpr int kPointsAnalyseMax = 12;
struct PointAnalyse {
    QString nom;
    double valeur = 0;
    bool operator==(const PointAnalyse&) const = default;
};
QList<PointAnalyse> pointsAnalyse(const QList<LigneAnalyse>& lignes, MesureAnalyse m);
QString texteSansPoint(MesureAnalyse m);
// "#2E7D32"…, again from the first after the eighth.
QString couleurAnalyse(int i);
QString couleurBarreAnalyse(int i, double valeur);
// Why a percentage is not drawn as a pie; none for amounts and counts.
std::optional<QString> refusSecteursAnalyse(MesureAnalyse m);
struct SecteurAnalyse {
    QString nom;
    double valeur = 0;
    QString couleur;
    QString part; // "33%"
};
QList<SecteurAnalyse> secteursAnalyse(const QList<PointAnalyse>& points);
QString texteRienDePositifAnalyse();

// The table.
inline constexpr int kColonnesAnalyse = 10;
inline constexpr int kColonneAnalyseMarge = 4;
QString titreColonneAnalyse(int colonne);
QString celluleAnalyse(const LigneAnalyse& ligne, int colonne, const QString& devise);

// The summary card.
struct SyntheseAnalyse {
    double encaisse = 0;
    double depense = 0;
    double marge = 0;
    QString ligne; // "2 promotions · 12 inscrits · 25 % de marge · reste 300 USD à encaisser"
};
SyntheseAnalyse syntheseAnalyse(const QList<LigneAnalyse>& lignes, const QString& devise);
// The reading: up to five sentences, none without rows.
QStringList lectureAnalyse(const QList<LigneAnalyse>& lignes, const QString& devise);

} // namespace zerya::models
