/*
 * Turns subscriber, plan, payment and service records into the rows, totals, periods and chart
 * series of the subscription screens. Rows come out of lignesActives, are put in order by
 * listeAbonnes as a list of indices, and are then narrowed by rangsVisibles, while chiffres and
 * tableauFormules total them together with the payments. For the chart, calculGraphique settles
 * the currency first and then has points fill the buckets. Nothing is held between calls: results
 * depend on the arguments, and only lireTextes writes into one of them. Payments and services are
 * not filtered by date here, so callers pass those of the period already selected.
 */
#include "subscribers/ui/abonnements_calculs.h"

#include "common/models/date_texte.h"
#include "widgets/controls/zerya_search_field.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zerya::ui::abo {

using models::StatutAbo;

// Parts follow the order of the map's keys. A currency present with amount 0 is still written; the
// dollar zero stands in only for a map without entries.
QString texteParDevise(const ParDevise& montants)
{
    QStringList parts;
    for (auto it = montants.cbegin(); it != montants.cend(); ++it)
        parts << models::montantAbo(it.key(), it.value());
    return parts.isEmpty() ? models::montantAbo(QStringLiteral("USD"), 0) : parts.join(QStringLiteral(" · "));
}

// No user means no money shown; either of the two rights is enough.
bool voitArgent(const std::optional<models::AppUser>& user)
{
    return user && (user->mayCash() || user->maySubscription());
}

QString libelle(FiltreAbonnes f)
{
    switch (f) {
    case FiltreAbonnes::tous: return QStringLiteral("Tous les abonnés");
    case FiltreAbonnes::aJour: return QStringLiteral("Abonnements à jour");
    case FiltreAbonnes::bientot: return QStringLiteral("Expire bientôt");
    case FiltreAbonnes::expire: return QStringLiteral("Abonnements expirés");
    }
    return {};
}

// These keys are what filtreDepuis compares against, so a changed key here changes what it
// recognises as well.
QString cle(FiltreAbonnes f)
{
    switch (f) {
    case FiltreAbonnes::tous: return QStringLiteral("tous");
    case FiltreAbonnes::aJour: return QStringLiteral("aJour");
    case FiltreAbonnes::bientot: return QStringLiteral("bientot");
    case FiltreAbonnes::expire: return QStringLiteral("expire");
    }
    return {};
}

// Tries the filters other than tous and falls back to tous, which therefore needs no entry in the
// loop. A new filter must be added to this loop too, or its key reads back as tous.
FiltreAbonnes filtreDepuis(const QString& key)
{
    for (FiltreAbonnes f : {FiltreAbonnes::aJour, FiltreAbonnes::bientot, FiltreAbonnes::expire})
        if (cle(f) == key)
            return f;
    return FiltreAbonnes::tous;
}

QString LigneAbonne::nomFormule() const
{
    return formule ? formule->nom : QStringLiteral("Sans formule");
}

QList<LigneAbonne> lignesActives(const QList<models::Abonne>& abonnes, const QList<models::FormuleAbo>& formules,
                                 const QDateTime& now, int seuilDefaut)
{
    // The first plan of an id wins, as a walk of the list would find it.
    QHash<QString, qsizetype> formuleAt;
    formuleAt.reserve(formules.size());
    // Walks backwards because insert overwrites: with plans 0 and 2 sharing an id, 2 is stored
    // first and then replaced by 0.
    for (qsizetype i = formules.size() - 1; i >= 0; --i)
        formuleAt.insert(formules.at(i).id, i);
    QList<LigneAbonne> out;
    out.reserve(abonnes.size());
    for (const models::Abonne& a : abonnes) {
        if (!a.actif)
            continue;
        LigneAbonne l;
        l.abonne = a;
        // A subscriber whose plan id matches nothing keeps an empty formule and still gets a row
        // and a state; nomFormule then names it "Sans formule".
        if (const auto f = formuleAt.constFind(a.formuleId); f != formuleAt.cend())
            l.formule = formules.at(*f);
        l.etat = models::etatAbonne(a, l.formule, now, seuilDefaut);
        out << l;
    }
    return out;
}

// Takes the rows by value so a caller can move them in. The rows are not rearranged: days left of
// 5, -3 and 5 give the pairs (5,0), (-3,1), (5,2), which sort into ordre 1, 0, 2. The search texts
// are left unread.
ListeAbonnes listeAbonnes(QList<LigneAbonne> lignes)
{
    ListeAbonnes liste;
    liste.lignes = std::move(lignes);
    // The key read once per row; its index breaks ties, so rows of equal days
    // keep the order they came in, as a filter of the ordered list needs.
    std::vector<std::pair<int, int>> cles;
    cles.reserve(size_t(liste.lignes.size()));
    for (qsizetype i = 0; i < liste.lignes.size(); ++i)
        cles.emplace_back(liste.lignes.at(i).etat.joursRestants, int(i));
    std::sort(cles.begin(), cles.end());
    liste.ordre.reserve(qsizetype(cles.size()));
    for (const auto& [jours, rang] : cles)
        liste.ordre << rang;
    return liste;
}

namespace {

QStringList aboCalculsTextes(const models::Abonne& a)
{
    return {ZeryaSearchField::normalise(a.nom), ZeryaSearchField::normalise(a.telephone),
            ZeryaSearchField::normalise(a.email), ZeryaSearchField::normalise(a.ville)};
}

} // namespace

// Compares sizes only, so an empty list counts as read. Code that replaces rows while keeping
// their number must clear textes itself, or the old texts go on being searched.
bool textesLus(const ListeAbonnes& liste)
{
    return liste.textes.size() == liste.lignes.size();
}

// Does nothing when the texts are already there, so it can be called before each search. textes
// runs parallel to lignes, not to ordre: entry i belongs to row i.
void lireTextes(ListeAbonnes& liste)
{
    if (textesLus(liste))
        return;
    liste.textes.clear();
    liste.textes.reserve(liste.lignes.size());
    for (const LigneAbonne& l : liste.lignes)
        liste.textes << aboCalculsTextes(l.abonne);
}

// Applies the status filter first and the search second, so texts are compared only for rows that
// passed the filter. The list is const: texts read on the way are dropped after each row, and
// calling lireTextes beforehand saves that work on later searches.
QList<int> rangsVisibles(const ListeAbonnes& liste, FiltreAbonnes filtre, std::optional<int> urgence,
                         const QString& recherche)
{
    // The search goes through the same normalise as the row texts, otherwise contains would
    // compare unlike forms. A blank search skips the text test.
    const QString q = ZeryaSearchField::normalise(recherche.trimmed());
    const bool lus = textesLus(liste);
    QList<int> out;
    for (const int i : liste.ordre) {
        const LigneAbonne& l = liste.lignes.at(i);
        const StatutAbo s = l.etat.statut;
        bool garde = true;
        switch (filtre) {
        case FiltreAbonnes::tous: break;
        case FiltreAbonnes::aJour: garde = s == StatutAbo::aJour; break;
        case FiltreAbonnes::bientot:
            // The limit is inclusive: with urgence 3, a row with 3 days left stays and one with 4
            // goes. Without a limit the status alone decides.
            garde = s == StatutAbo::bientot && (!urgence || l.etat.joursRestants <= *urgence);
            break;
        case FiltreAbonnes::expire: garde = s == StatutAbo::expire; break;
        }
        if (garde && !q.isEmpty()) {
            const QStringList textes = lus ? liste.textes.at(i) : aboCalculsTextes(l.abonne);
            // One field has to contain the whole search, so a search made of a name followed by a
            // town does not match across the two fields.
            garde = std::any_of(textes.cbegin(), textes.cend(), [&q](const QString& t) { return t.contains(q); });
        }
        if (garde)
            out << i;
    }
    return out;
}

QList<LigneAbonne> visibles(const ListeAbonnes& liste, FiltreAbonnes filtre, std::optional<int> urgence,
                            const QString& recherche)
{
    QList<LigneAbonne> out;
    for (const int i : rangsVisibles(liste, filtre, urgence, recherche))
        out << liste.lignes.at(i);
    return out;
}

// Builds and sorts a fresh ListeAbonnes on each call. A caller that filters the same rows
// repeatedly does better to keep one and use the other overload.
QList<LigneAbonne> visibles(const QList<LigneAbonne>& lignes, FiltreAbonnes filtre, std::optional<int> urgence,
                            const QString& recherche)
{
    return visibles(listeAbonnes(lignes), filtre, urgence, recherche);
}

// A currency gets an entry only once some row owes in it, so credits and settled balances neither
// reduce the total nor add a zero to the text.
ParDevise enAttente(const QList<LigneAbonne>& lignes)
{
    ParDevise out;
    for (const LigneAbonne& l : lignes)
        if (l.etat.solde > 0) // NaN compares false and adds nothing
            out[l.etat.devise] += l.etat.solde;
    return out;
}

// Same sum restricted to the given rows. rangs holds indices into liste.lignes, as rangsVisibles
// returns them, and not positions in ordre; they must belong to this same list.
ParDevise enAttente(const ListeAbonnes& liste, const QList<int>& rangs)
{
    ParDevise out;
    for (const int i : rangs)
        if (const models::EtatAbonne& e = liste.lignes.at(i).etat; e.solde > 0)
            out[e.devise] += e.solde;
    return out;
}

// The payments count whether or not their subscriber is among the rows, whereas tableauFormules
// skips those it cannot place, so the amounts collected here can exceed the table's total. attente
// comes from the rows alone and does not depend on the payments given.
ChiffresAbo chiffres(const QList<LigneAbonne>& lignes, const QList<models::PaiementAbo>& paiements)
{
    ChiffresAbo c;
    c.abonnes = int(lignes.size());
    for (const LigneAbonne& l : lignes) {
        switch (l.etat.statut) {
        case StatutAbo::aJour: ++c.aJour; break;
        case StatutAbo::bientot: ++c.bientot; break;
        case StatutAbo::expire: ++c.expire; break;
        }
    }
    c.attente = enAttente(lignes);
    c.reglements = int(paiements.size());
    for (const models::PaiementAbo& p : paiements)
        c.encaisse[p.devise] += p.montant;
    return c;
}

namespace {

double aboCalculsSomme(const ParDevise& m)
{
    double s = 0;
    for (double v : m)
        s += v;
    return s;
}

} // namespace

// Counts distinct plan names, the same grouping as tableauFormules: two plans with one name make
// one row, and subscribers without a plan share another.
int nombreLignesFormules(const QList<LigneAbonne>& lignes)
{
    QStringList noms;
    for (const LigneAbonne& l : lignes)
        if (!noms.contains(l.nomFormule()))
            noms << l.nomFormule();
    return int(noms.size());
}

// Works in two passes: the rows create the table lines and note each subscriber's plan name, then
// the payments are credited through that note. A payment therefore goes to the plan its subscriber
// has in lignes, and one from a subscriber absent from lignes is left out.
QList<LigneFormule> tableauFormules(const QList<LigneAbonne>& lignes, const QList<models::PaiementAbo>& paiements,
                                    const QString& recherche)
{
    QList<LigneFormule> rows;
    QHash<QString, qsizetype> index;
    QHash<QString, QString> formuleDe;
    for (const LigneAbonne& l : lignes) {
        const QString nom = l.nomFormule();
        if (!index.contains(nom)) {
            index.insert(nom, rows.size());
            LigneFormule r;
            r.nom = nom;
            rows << r;
        }
        // The reference is taken after the append, which may move the elements, and is not kept
        // beyond this turn of the loop.
        LigneFormule& r = rows[index.value(nom)];
        ++r.abonnes;
        switch (l.etat.statut) {
        case StatutAbo::aJour: ++r.aJour; break;
        case StatutAbo::bientot: ++r.bientot; break;
        case StatutAbo::expire: ++r.expire; break;
        }
        if (l.etat.solde > 0)
            r.attente[l.etat.devise] += l.etat.solde;
        formuleDe.insert(l.abonne.id, nom);
    }
    for (const models::PaiementAbo& p : paiements) {
        const auto it = formuleDe.constFind(p.abonneId);
        if (it != formuleDe.cend())
            rows[index.value(*it)].encaisse[p.devise] += p.montant;
    }
    // Sorting has to come last, since index holds positions from the order of insertion. Being
    // stable, it leaves plans with equal sums, such as those without payments, in the order first
    // met.
    std::stable_sort(rows.begin(), rows.end(), [](const LigneFormule& a, const LigneFormule& b) {
        return aboCalculsSomme(a.encaisse) > aboCalculsSomme(b.encaisse);
    });
    return formulesCherchees(rows, recherche);
}

QList<LigneFormule> formulesCherchees(const QList<LigneFormule>& rows, const QString& recherche)
{
    const QString q = recherche.trimmed();
    if (q.isEmpty())
        return rows;
    QList<LigneFormule> kept;
    for (const LigneFormule& r : rows)
        if (ZeryaSearchField::correspond(q, {r.nom}))
            kept << r;
    return kept;
}

// Each end is the start of the day after the last one covered, so records of today fall inside. On
// 14/03/2025, "mois" runs from 01/03 to 01/04 and "precedent" from 01/02 to 01/03; in January
// addMonths steps back into the previous year. The day is read in the time zone of now but the
// bounds are local time, so now should be local too.
std::optional<PeriodeAbo> periodePour(const QString& valeur, const QDateTime& now)
{
    const QDate today = now.date();
    const QDate mois(today.year(), today.month(), 1);
    // startOfDay gives the first valid moment of the day, which matters where a clock change skips
    // midnight.
    const auto at = [](const QDate& d) { return d.startOfDay(); };
    if (valeur == QLatin1String("mois"))
        return PeriodeAbo{at(mois), at(mois.addMonths(1)), QStringLiteral("Ce mois")};
    if (valeur == QLatin1String("precedent"))
        return PeriodeAbo{at(mois.addMonths(-1)), at(mois), QStringLiteral("Mois dernier")};
    if (valeur == QLatin1String("30j"))
        return PeriodeAbo{at(today.addDays(-30)), at(today.addDays(1)), QStringLiteral("30 derniers jours")};
    if (valeur == QLatin1String("annee"))
        return PeriodeAbo{at(QDate(today.year(), 1, 1)), at(QDate(today.year() + 1, 1, 1)),
                          QStringLiteral("Cette année")};
    if (valeur == QLatin1String("tout"))
        return PeriodeAbo{at(QDate(2015, 1, 1)), at(today.addDays(1)), QStringLiteral("Depuis le début")};
    return std::nullopt;
}

// Both days are included: 01/03 to 31/03 is stored with fin at the start of 01/04, and the same
// day twice gives a period of one day.
PeriodeAbo periodeEntre(const QDate& premier, const QDate& dernier)
{
    return PeriodeAbo{premier.startOfDay(), dernier.addDays(1).startOfDay(),
                      QStringLiteral("Du ") + models::dateTexte(premier) + QStringLiteral(" au ")
                          + models::dateTexte(dernier)};
}

// Takes back the day that the excluded end adds, so a fin of 01/04 is written as 31/03.
QString lignePeriode(const PeriodeAbo& p)
{
    return models::dateTexte(p.debut.date()) + QStringLiteral(" → ") + models::dateTexte(p.fin.date().addDays(-1));
}

QString libelle(MesureAbo m)
{
    switch (m) {
    case MesureAbo::encaisse: return QStringLiteral("Encaissé");
    case MesureAbo::abonnes: return QStringLiteral("Abonnés");
    case MesureAbo::prestations: return QStringLiteral("Prestations");
    }
    return {};
}

// The end is excluded, so the difference is the number of days covered: a 31-day month gives days,
// 41 gives weeks, 200 still weeks and 201 months.
models::Periodicite tailleSeaux(const QDateTime& debut, const QDateTime& fin)
{
    const qint64 jours = debut.date().daysTo(fin.date());
    if (jours > 200)
        return models::Periodicite::mois;
    if (jours > 40)
        return models::Periodicite::semaine;
    return models::Periodicite::jour;
}

QStringList devisesMesure(MesureAbo m, const QList<models::PaiementAbo>& paiements,
                          const QList<models::Prestation>& prestations)
{
    if (m == MesureAbo::abonnes)
        return {QString()};
    QStringList out;
    if (m == MesureAbo::encaisse) {
        for (const models::PaiementAbo& p : paiements)
            if (!out.contains(p.devise))
                out << p.devise;
    } else {
        for (const models::Prestation& p : prestations)
            if (!out.contains(p.devise))
                out << p.devise;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// debut and fin only choose the bucket size; records outside them would still be counted. For
// abonnes each payment adds 1 whatever its currency, so a subscriber who paid twice counts twice.
QList<PointAbo> points(MesureAbo m, const QString& devise, const QDateTime& debut, const QDateTime& fin,
                       const QList<models::PaiementAbo>& paiements, const QList<models::Prestation>& prestations)
{
    const models::Periodicite taille = tailleSeaux(debut, fin);
    QMap<QString, double> seaux; // keys sort as text, which is time order
    if (m == MesureAbo::prestations) {
        for (const models::Prestation& p : prestations)
            if (p.devise == devise)
                seaux[models::clePeriode(p.at.date(), taille)] += p.montant();
    } else {
        for (const models::PaiementAbo& p : paiements) {
            if (m == MesureAbo::encaisse && p.devise != devise)
                continue;
            seaux[models::clePeriode(p.at.date(), taille)] += m == MesureAbo::encaisse ? p.montant : 1.0;
        }
    }
    QList<PointAbo> out;
    for (auto it = seaux.cbegin(); it != seaux.cend(); ++it)
        out << PointAbo{it.key(), it.value()};
    return out;
}

// Keeps the currency asked next to the one used, so a caller can recognise the result by either.
// Asked for EUR when the records hold CDF and USD, it uses CDF, the first in code order; with no
// records it uses USD and has no points.
CalculGraphique calculGraphique(MesureAbo m, const QString& devise, const PeriodeAbo& periode,
                                const QList<models::PaiementAbo>& paiements,
                                const QList<models::Prestation>& prestations)
{
    CalculGraphique c;
    c.mesure = m;
    c.demandee = devise;
    c.devises = devisesMesure(m, paiements, prestations);
    if (m == MesureAbo::abonnes)
        c.devise.clear();
    else if (!c.devises.contains(devise))
        c.devise = c.devises.value(0, QStringLiteral("USD"));
    else
        c.devise = devise;
    c.points = points(m, c.devise, periode.debut, periode.fin, paiements, prestations);
    return c;
}

// Rounds up in whole numbers: 6 points give 1, 7 give 2 and 31 give 6, which titles indices 0, 6,
// 12, 18, 24 and 30. The minimum of 1 keeps the result usable as a divisor when there are no
// points.
int pasEtiquettes(int nombre)
{
    return std::max(1, (nombre + 5) / 6);
}

QString courtNom(const QString& cle)
{
    // Tested before the split, because "2025-S05" also has two parts and would come out as
    // "S05/25". A day such as "2025-03-14" gives "14/03" and a month such as "2025-03" gives
    // "03/25".
    if (cle.contains(QLatin1String("-S")) || cle.contains(QLatin1String("-T")))
        return cle.mid(cle.indexOf(QLatin1Char('-')) + 1);
    const QStringList parts = cle.split(QLatin1Char('-'));
    if (parts.size() == 3)
        return parts[2] + QLatin1Char('/') + parts[1];
    if (parts.size() == 2)
        return parts[1] + QLatin1Char('/') + parts[0].mid(2);
    return cle;
}

QString etiquetteAxe(const QList<PointAbo>& pts, int i)
{
    if (i < 0 || i >= pts.size())
        return {};
    const int pas = pasEtiquettes(int(pts.size()));
    if (pas > 1 && i % pas != 0)
        return {};
    return courtNom(pts[i].nom);
}

QString texteValeur(MesureAbo m, const QString& devise, double valeur)
{
    if (m == MesureAbo::abonnes)
        return QString::number(valeur, 'f', 0);
    return models::montantAbo(devise, valeur);
}

// Groups by linear search, which keeps the order of first appearance; the stable sort then leaves
// equal slices in that order. Blank names and modes are gathered under a label of their own
// instead of being dropped.
QList<PointAbo> secteurs(MesureAbo m, const QString& devise, const QList<models::PaiementAbo>& paiements,
                         const QList<models::Prestation>& prestations)
{
    QList<PointAbo> groupes;
    const auto ajouter = [&groupes](const QString& nom, double v) {
        for (PointAbo& g : groupes) {
            if (g.nom == nom) {
                g.valeur += v;
                return;
            }
        }
        groupes << PointAbo{nom, v};
    };
    if (m == MesureAbo::prestations) {
        for (const models::Prestation& p : prestations) {
            if (p.devise != devise)
                continue;
            const QString nom = p.nom.trimmed();
            ajouter(nom.isEmpty() ? QStringLiteral("Sans nom") : p.nom, p.montant());
        }
    } else {
        for (const models::PaiementAbo& p : paiements) {
            if (m == MesureAbo::encaisse && p.devise != devise)
                continue;
            const QString mode = p.mode.trimmed();
            ajouter(mode.isEmpty() ? QStringLiteral("Non précisé") : mode, m == MesureAbo::encaisse ? p.montant : 1.0);
        }
    }
    std::stable_sort(groupes.begin(), groupes.end(),
                     [](const PointAbo& a, const PointAbo& b) { return a.valeur > b.valeur; });
    return groupes;
}

} // namespace zerya::ui::abo
