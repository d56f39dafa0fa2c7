#pragma once

// What the subscribers dashboard, its chart and the subscriber list work
// out from the records: each active subscriber's state, the filters, the
// figures of the tiles and of the per-plan table, the period choices and
// the chart's buckets. Amounts are never added across currencies: every
// money figure is kept per currency code.

#include "base/background.h"
#include "common/models/app_user.h"
#include "common/models/abonnement.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zerya::ui::abo {

// Amounts by currency code, in code order.
using ParDevise = QMap<QString, double>;

// "120 $ · 15 000 CDF"; "0 $" when there is nothing.
QString texteParDevise(const ParDevise& montants);

// The subscribers' money (collected, owed, balances, the chart) is for
// those who handle it: the cash right or the subscription right.
bool voitArgent(const std::optional<models::AppUser>& user);

enum class FiltreAbonnes { tous, aJour, bientot, expire };
QString libelle(FiltreAbonnes f);
QString cle(FiltreAbonnes f);
FiltreAbonnes filtreDepuis(const QString& key); // tous for anything unknown

// One active subscriber with its plan and its state of now.
struct LigneAbonne {
    models::Abonne abonne;
    std::optional<models::FormuleAbo> formule;
    models::EtatAbonne etat;

    QString nomFormule() const; // "Sans formule" without a plan
};

// The active subscribers in list order, each with its state.
QList<LigneAbonne> lignesActives(const QList<models::Abonne>& abonnes, const QList<models::FormuleAbo>& formules,
                                 const QDateTime& now, int seuilDefaut);

// The filter, the urgency limit (bientot only) and the search, most
// overdue first.
QList<LigneAbonne> visibles(const QList<LigneAbonne>& lignes, FiltreAbonnes filtre, std::optional<int> urgence,
                            const QString& recherche);

// The active subscribers ordered once, most overdue first, with the search
// texts read once for the first search: a keystroke only filters them. The
// rows stay where they came; the order is a list of their indices.
struct ListeAbonnes {
    QList<LigneAbonne> lignes; // as given
    QList<int> ordre;          // indices into lignes, most overdue first
    QList<QStringList> textes; // normalised, one list per line; none until read
};
ListeAbonnes listeAbonnes(QList<LigneAbonne> lignes);
bool textesLus(const ListeAbonnes& liste);
void lireTextes(ListeAbonnes& liste);
// The indices into liste.lignes of the rows kept, in the list's order.
// Without the texts read, a search reads them on the way.
QList<int> rangsVisibles(const ListeAbonnes& liste, FiltreAbonnes filtre, std::optional<int> urgence,
                         const QString& recherche);
QList<LigneAbonne> visibles(const ListeAbonnes& liste, FiltreAbonnes filtre, std::optional<int> urgence,
                            const QString& recherche);

// What is owed today (soldes above 0), per currency.
ParDevise enAttente(const QList<LigneAbonne>& lignes);
ParDevise enAttente(const ListeAbonnes& liste, const QList<int>& rangs);

// The figures of the tiles.
struct ChiffresAbo {
    int abonnes = 0;
    int aJour = 0;
    int bientot = 0;
    int expire = 0;
    int reglements = 0;  // payments of the period
    ParDevise encaisse;  // every payment of the period, whoever paid
    ParDevise attente;   // owed today
};
ChiffresAbo chiffres(const QList<LigneAbonne>& lignes, const QList<models::PaiementAbo>& paiements);

// One row of the per-plan table.
using LigneFormule = models::LigneFormuleAbo;
// Largest collected first, filtered by the search over the plan names.
// Rows are ordered by the sum of their collected amounts: an order only,
// no figure shown adds currencies together.
QList<LigneFormule> tableauFormules(const QList<LigneAbonne>& lignes, const QList<models::PaiementAbo>& paiements,
                                    const QString& recherche = {});
// The rows of tableauFormules kept by the search, in their order.
QList<LigneFormule> formulesCherchees(const QList<LigneFormule>& rows, const QString& recherche);
int nombreLignesFormules(const QList<LigneAbonne>& lignes); // before the search

// A period of the dashboard: start included, end excluded.
struct PeriodeAbo {
    QDateTime debut;
    QDateTime fin;
    QString libelle;
};
// "mois", "precedent", "30j", "annee", "tout"; none for anything else.
std::optional<PeriodeAbo> periodePour(const QString& valeur, const QDateTime& now);
PeriodeAbo periodeEntre(const QDate& premier, const QDate& dernier); // "Du … au …"
// "01/03/2025 → 31/03/2025": the start and the last day.
QString lignePeriode(const PeriodeAbo& p);

// The chart.
enum class MesureAbo { encaisse, abonnes, prestations };
enum class FormeAbo { barres, courbe, aires, secteurs };
QString libelle(MesureAbo m);

// Day buckets up to 40 days, weeks up to 200, months beyond.
models::Periodicite tailleSeaux(const QDateTime& debut, const QDateTime& fin);

// The currencies the measure meets in the period, in code order; one empty
// code for the count of payments.
QStringList devisesMesure(MesureAbo m, const QList<models::PaiementAbo>& paiements,
                          const QList<models::Prestation>& prestations);

struct PointAbo {
    QString nom; // the bucket key
    double valeur = 0;
};
// The buckets of the measure in one currency (ignored for the count),
// keyed by clePeriode, in time order; empty buckets are left out.
QList<PointAbo> points(MesureAbo m, const QString& devise, const QDateTime& debut, const QDateTime& fin,
                       const QList<models::PaiementAbo>& paiements, const QList<models::Prestation>& prestations);

// What the chart draws of a measure: the currencies it meets, the one
// shown (the one asked while still met) and its buckets.
struct CalculGraphique {
    MesureAbo mesure = MesureAbo::encaisse;
    QString demandee; // the currency asked
    QStringList devises;
    QString devise;
    QList<PointAbo> points;
};
CalculGraphique calculGraphique(MesureAbo m, const QString& devise, const PeriodeAbo& periode,
                                const QList<models::PaiementAbo>& paiements,
                                const QList<models::Prestation>& prestations);

// Titles of the bottom axis: one index in ⌈n ÷ 6⌉.
int pasEtiquettes(int nombre);
// The short title of index i, or "" when it carries none.
QString etiquetteAxe(const QList<PointAbo>& pts, int i);
QString courtNom(const QString& cle); // "S05", "14/03", "03/25"
// A tooltip's value: a count without decimals, money with its currency.
QString texteValeur(MesureAbo m, const QString& devise, double valeur);

// The pie: by service name or by payment mode, largest first, in one
// currency (ignored for the count).
QList<PointAbo> secteurs(MesureAbo m, const QString& devise, const QList<models::PaiementAbo>& paiements,
                         const QList<models::Prestation>& prestations);

} // namespace zerya::ui::abo
