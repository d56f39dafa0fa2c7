/*
 * Turns sessions, enrolments and expenses into one row per session in a single currency, then into
 * chart points, pie slices, table cells, a summary line and sentences in French. analyserSessions
 * comes first: it settles the currency, adds up the rows and sorts them by the chosen measure. The
 * other functions only read those rows, so the currency handed to them must be the one in its
 * result, since a row's amounts don't carry their own. A rate that has no base to divide by stays
 * an empty optional from the row up to the display, which keeps "unknown" apart from zero.
 */
#include "training/models/analyse_sessions.h"

#include "common/models/centimes.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/models/palette.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zerya::models {

namespace {

// Sorts a row without a value after every real one.
constexpr double kAnalyseSansValeur = -1e18;

// Rounds to a whole number, halves away from zero: 12.5 gives "13 %".
QString analysePourcent(double v)
{
    return QString::number(std::lround(v)) + QStringLiteral(" %");
}

QString analyseNom(const SessionFormation& s)
{
    return s.titre.isEmpty() ? QStringLiteral("Sans titre") : s.titre;
}

// An item in another currency than its session's counts only when it holds money.
bool analyseTientArgent(const Inscription& i)
{
    return i.montantPaye != 0 || i.montantConvenu != 0;
}

} // namespace

// Enrolments over places, in percent. Dropped-out enrolments are part of the count, and 30
// enrolled for 20 places gives 150: overbooking shows, up to the cap of 999.
std::optional<double> LigneAnalyse::remplissage() const
{
    // Without this test a session with no capacity set would divide by zero.
    if (session.capacite < 1)
        return std::nullopt;
    return std::clamp(double(inscrits) * 100 / double(session.capacite), 0.0, 999.0);
}

// Margin as a share of what came in, so it exists only once something was collected. A margin of
// 50 on 200 collected gives 25; a loss gives a negative rate.
std::optional<double> LigneAnalyse::tauxMarge() const
{
    if (encaisse > 0)
        return marge() * 100 / encaisse;
    return std::nullopt;
}

// Collected over agreed, in percent: 300 out of 400 gives 75. It isn't capped, so overpaid
// enrolments can push it past 100.
std::optional<double> LigneAnalyse::recouvrement() const
{
    if (convenu > 0)
        return encaisse * 100 / convenu;
    return std::nullopt;
}

std::optional<double> LigneAnalyse::tauxAbandon() const
{
    if (inscrits >= 1)
        return double(abandons) * 100 / inscrits;
    return std::nullopt;
}

QString LigneAnalyse::nom() const
{
    return analyseNom(session);
}

QString cle(MesureAnalyse m)
{
    switch (m) {
    case MesureAnalyse::marge: return QStringLiteral("marge");
    case MesureAnalyse::recettes: return QStringLiteral("recettes");
    case MesureAnalyse::depenses: return QStringLiteral("depenses");
    case MesureAnalyse::attendu: return QStringLiteral("attendu");
    case MesureAnalyse::inscrits: return QStringLiteral("inscrits");
    case MesureAnalyse::remplissage: return QStringLiteral("remplissage");
    case MesureAnalyse::recouvrement: return QStringLiteral("recouvrement");
    case MesureAnalyse::abandon: return QStringLiteral("abandon");
    }
    return {};
}

QString libelle(MesureAnalyse m)
{
    switch (m) {
    case MesureAnalyse::marge: return QStringLiteral("Marge");
    case MesureAnalyse::recettes: return QStringLiteral("Encaissé");
    case MesureAnalyse::depenses: return QStringLiteral("Dépenses");
    case MesureAnalyse::attendu: return QStringLiteral("Reste à encaisser");
    case MesureAnalyse::inscrits: return QStringLiteral("Inscrits");
    case MesureAnalyse::remplissage: return QStringLiteral("Remplissage %");
    case MesureAnalyse::recouvrement: return QStringLiteral("Recouvrement %");
    case MesureAnalyse::abandon: return QStringLiteral("Abandon %");
    }
    return {};
}

// Decides both how texteMesure formats a value and whether a pie is allowed. A new money measure
// left out here would be printed as a percentage and refused by refusSecteursAnalyse.
bool enArgent(MesureAnalyse m)
{
    return m == MesureAnalyse::marge || m == MesureAnalyse::recettes || m == MesureAnalyse::depenses ||
           m == MesureAnalyse::attendu;
}

// The one place where a measure is matched to its figure; sorting and chart points both go through
// it. Amounts and the head count always have a value, the three rates may have none.
std::optional<double> valeur(const LigneAnalyse& l, MesureAnalyse m)
{
    switch (m) {
    case MesureAnalyse::marge: return l.marge();
    case MesureAnalyse::recettes: return l.encaisse;
    case MesureAnalyse::depenses: return l.depense;
    case MesureAnalyse::attendu: return l.reste;
    case MesureAnalyse::inscrits: return double(l.inscrits);
    case MesureAnalyse::remplissage: return l.remplissage();
    case MesureAnalyse::recouvrement: return l.recouvrement();
    case MesureAnalyse::abandon: return l.tauxAbandon();
    }
    return std::nullopt;
}

QString cle(FormeAnalyse f)
{
    switch (f) {
    case FormeAnalyse::barres: return QStringLiteral("barres");
    case FormeAnalyse::ligne: return QStringLiteral("ligne");
    case FormeAnalyse::aires: return QStringLiteral("aires");
    case FormeAnalyse::secteurs: return QStringLiteral("secteurs");
    }
    return {};
}

QString libelle(FormeAnalyse f)
{
    switch (f) {
    case FormeAnalyse::barres: return QStringLiteral("Barres");
    case FormeAnalyse::ligne: return QStringLiteral("Courbe");
    case FormeAnalyse::aires: return QStringLiteral("Aires");
    case FormeAnalyse::secteurs: return QStringLiteral("Secteurs");
    }
    return {};
}

QString texteMesure(MesureAnalyse m, double v, const QString& devise)
{
    if (enArgent(m))
        return montantTexte(v, devise);
    if (m == MesureAnalyse::inscrits)
        return n(v);
    return analysePourcent(v);
}

// Sorts highest first, with rows lacking a value at the end. Each key is worked out once and
// sorted beside its index; the rows themselves are then moved just once, into a new list.
void trierLignes(QList<LigneAnalyse>& lignes, MesureAnalyse mesure)
{
    std::vector<std::pair<double, qsizetype>> ordre;
    ordre.reserve(size_t(lignes.size()));
    for (qsizetype i = 0; i < lignes.size(); ++i)
        ordre.emplace_back(valeur(lignes[i], mesure).value_or(kAnalyseSansValeur), i);
    // Stable, so rows with equal values keep the order they came in.
    std::stable_sort(ordre.begin(), ordre.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<LigneAnalyse> triees;
    triees.reserve(lignes.size());
    // Each index occurs once in the order, so no row is read after it was moved from.
    for (const auto& o : ordre)
        triees.append(std::move(lignes[o.second]));
    lignes = std::move(triees);
}

// Works in three passes: find the currencies in use, add up each session's items in the chosen
// one, then keep the sessions that have a place in it. Amounts are never converted; those in
// another currency are left out of the sums.
AnalyseSessions analyserSessions(const QList<SessionFormation>& sessions, const QList<Inscription>& inscriptions,
                                 const QList<DepenseFormation>& depenses, const QString& devise,
                                 const QString& sessionId, MesureAnalyse mesure)
{
    AnalyseSessions out;
    QHash<QString, qsizetype> index;
    index.reserve(sessions.size());
    QSet<QString> devises;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        // Maps an identifier to its position, which is the same in sessions, lignes and tient.
        // Items whose session isn't in the list find no entry and are ignored throughout.
        index.insert(sessions[i].id, i);
        devises.insert(sessions[i].devise);
    }
    for (const Inscription& i : inscriptions)
        if (analyseTientArgent(i) && index.contains(i.sessionId))
            devises.insert(i.devise);
    for (const DepenseFormation& d : depenses)
        if (d.montant != 0 && index.contains(d.sessionId))
            devises.insert(d.devise);
    out.devises = QStringList(devises.begin(), devises.end());
    // A set has no dependable order; sorting makes the fallback below the same on every run.
    out.devises.sort();
    // The requested currency holds only if the data uses it. With CDF and USD in use, asking for
    // EUR falls back to CDF, the first in order.
    if (!devise.isEmpty() && out.devises.contains(devise))
        out.devise = devise;
    else
        out.devise = out.devises.isEmpty() ? QStringLiteral("USD") : out.devises.first();
    const QString& d = out.devise;

    QList<LigneAnalyse> lignes(sessions.size());
    // Marks the sessions that belong in the chosen currency: their own currency is that one, or at
    // least one of their items holds money in it.
    std::vector<bool> tient(size_t(sessions.size()), false);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        lignes[i].session = sessions[i];
        tient[size_t(i)] = sessions[i].devise == d;
    }
    for (const Inscription& i : inscriptions) {
        const auto it = index.constFind(i.sessionId);
        if (it == index.constEnd())
            continue;
        LigneAnalyse& l = lignes[*it];
        // Heads are counted before the currency test, so a session's enrolments, drop-outs and
        // link arrivals are complete even when some were agreed in another currency.
        ++l.inscrits;
        if (i.statut == StatutInscription::abandonne)
            ++l.abandons;
        if (i.source == QLatin1String("web"))
            ++l.viaLien;
        if (i.devise != d)
            continue;
        if (analyseTientArgent(i))
            tient[size_t(*it)] = true;
        ajouterCentimes(l.encaisse, i.montantPaye);
        ajouterCentimes(l.convenu, i.montantConvenu);
        // A drop-out owes nothing more, though what they paid and had agreed still counts above.
        // The floor at zero works per enrolment: 120 paid on 100 agreed leaves 0, not -20, so one
        // overpayment can't hide another's debt. The total left may therefore differ from agreed
        // minus collected.
        if (i.statut != StatutInscription::abandonne)
            ajouterCentimes(l.reste, std::max(0.0, moinsCentimes(i.montantConvenu, i.montantPaye)));
    }
    for (const DepenseFormation& e : depenses) {
        const auto it = index.constFind(e.sessionId);
        if (it == index.constEnd() || e.devise != d)
            continue;
        if (e.montant != 0)
            tient[size_t(*it)] = true;
        ajouterCentimes(lignes[*it].depense, e.montant);
    }
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        if (!tient[size_t(i)])
            continue;
        // Filled before the filter on sessionId, so promos lists every session of this currency,
        // in input order, even when a single row is kept.
        out.promos.append(sessions[i]);
        if (sessionId.isEmpty() || sessions[i].id == sessionId)
            out.lignes.append(std::move(lignes[i]));
    }
    trierLignes(out.lignes, mesure);
    return out;
}

// Keeps the order of the rows, so after sorting the limit retains the highest values. Rows without
// a value are skipped and don't use up a place.
QList<PointAnalyse> pointsAnalyse(const QList<LigneAnalyse>& lignes, MesureAnalyse m)
{
    QList<PointAnalyse> out;
    for (const LigneAnalyse& l : lignes) {
        if (out.size() >= kPointsAnalyseMax)
            break;
        if (const std::optional<double> v = valeur(l, m))
            out.append({l.nom(), *v});
    }
    return out;
}

QString texteSansPoint(MesureAnalyse m)
{
    if (m == MesureAnalyse::remplissage)
        return QStringLiteral("Aucune promotion n’a de nombre de places : le remplissage ne peut pas se calculer. "
                              "Renseignez la capacité dans la fiche.");
    return QStringLiteral("Rien à représenter pour cet indicateur.");
}

// Wraps around the eight colours in both directions: 9 gives entry 1, and -1 gives entry 7 where a
// bare remainder would index below the array.
QString couleurAnalyse(int i)
{
    return QColor::fromRgba(palette::kAnalysisSeries[((i % 8) + 8) % 8]).name(QColor::HexRgb).toUpper();
}

QString couleurBarreAnalyse(int i, double v)
{
    return v >= 0 ? couleurAnalyse(i) : QColor::fromRgba(palette::kBrandRed).name(QColor::HexRgb).toUpper();
}

// Returns the sentence explaining why a pie makes no sense, or nothing when the measure can be
// added up.
std::optional<QString> refusSecteursAnalyse(MesureAnalyse m)
{
    if (enArgent(m) || m == MesureAnalyse::inscrits)
        return std::nullopt;
    return QStringLiteral("Un camembert montre la part de chacun dans un total. « ") + libelle(m) +
           QStringLiteral(" » est un pourcentage : les additionner ne voudrait rien dire. Choisissez les barres, "
                          "ou un indicateur en argent.");
}

// Shares are taken of the positive values only: 30, 10 and -5 give a total of 40 and slices of 75%
// and 25%. Each share is rounded by itself, so three equal ones read 33% and add up to 99.
QList<SecteurAnalyse> secteursAnalyse(const QList<PointAnalyse>& points)
{
    QList<SecteurAnalyse> out;
    double total = 0;
    for (const PointAnalyse& p : points)
        if (p.valeur > 0)
            total += p.valeur;
    if (!(total > 0))
        return out;
    for (const PointAnalyse& p : points) {
        if (!(p.valeur > 0))
            continue;
        // Counts the slices kept, not the points read, so skipped points leave no gap in the
        // colour series.
        const int position = int(out.size());
        out.append({p.nom, p.valeur, couleurAnalyse(position),
                    QString::number(std::lround(p.valeur * 100 / total)) + QLatin1Char('%')});
    }
    return out;
}

QString texteRienDePositifAnalyse()
{
    return QStringLiteral("Rien de positif à répartir sur cet indicateur.");
}

QString titreColonneAnalyse(int colonne)
{
    // The order must match the cases of celluleAnalyse, and kColonnesAnalyse must not exceed the
    // number of titles, as it is the bound checked before indexing.
    static const char16_t* const titres[] = {u"Promotion", u"Inscrits", u"Encaissé",    u"Dépenses", u"Marge",
                                             u"Marge %",   u"Remplissage", u"Recouvré", u"Abandon",  u"Reste dû"};
    return colonne >= 0 && colonne < kColonnesAnalyse ? QString::fromUtf16(titres[colonne]) : QString();
}

// A missing rate shows as a dash, so it can't be mistaken for 0 %.
QString celluleAnalyse(const LigneAnalyse& l, int colonne, const QString& devise)
{
    const auto taux = [](const std::optional<double>& v) { return v ? analysePourcent(*v) : QStringLiteral("—"); };
    switch (colonne) {
    case 0: return l.nom();
    case 1: return QString::number(l.inscrits);
    case 2: return montantTexte(l.encaisse, devise);
    case 3: return montantTexte(l.depense, devise);
    case 4: return montantTexte(l.marge(), devise);
    case 5: return taux(l.tauxMarge());
    case 6: return taux(l.remplissage());
    case 7: return taux(l.recouvrement());
    case 8: return taux(l.tauxAbandon());
    case 9: return montantTexte(l.reste, devise);
    default: return {};
    }
}

// Totals the rows and builds the line from the parts that apply. The margin rate comes from the
// totals, not from averaging the rows' rates: 200 collected and 150 spent give "25 % de marge".
SyntheseAnalyse syntheseAnalyse(const QList<LigneAnalyse>& lignes, const QString& devise)
{
    SyntheseAnalyse s;
    qint64 inscrits = 0;
    double reste = 0;
    for (const LigneAnalyse& l : lignes) {
        inscrits += l.inscrits;
        ajouterCentimes(reste, l.reste);
        ajouterCentimes(s.encaisse, l.encaisse);
        ajouterCentimes(s.depense, l.depense);
    }
    s.marge = moinsCentimes(s.encaisse, s.depense);
    QStringList parts;
    parts << QString::number(lignes.size()) + QStringLiteral(" promotion") +
                 (lignes.size() >= 2 ? QStringLiteral("s") : QString());
    parts << QString::number(inscrits) + QStringLiteral(" inscrit") + (inscrits >= 2 ? QStringLiteral("s") : QString());
    // Guards the division; with nothing collected the rate is left out.
    if (s.encaisse > 0)
        parts << QString::number(std::lround(100 * s.marge / s.encaisse)) + QStringLiteral(" % de marge");
    if (reste > 0)
        parts << QStringLiteral("reste ") + montantTexte(reste, devise) + QStringLiteral(" à encaisser");
    s.ligne = parts.join(QStringLiteral(" · "));
    return s;
}

// Up to five sentences in a fixed order: best margin, losses, money to claim, poorly filled
// sessions, public link. Each appears only when its condition holds, so the list can be empty.
QStringList lectureAnalyse(const QList<LigneAnalyse>& lignes, const QString& devise)
{
    QStringList out;
    if (lignes.isEmpty())
        return out;
    const auto guillemets = [](const LigneAnalyse& l) { return QStringLiteral("« ") + l.nom() + QStringLiteral(" »"); };

    // Pointers into the caller's list, sorted without copying rows; they hold because that list
    // isn't changed here.
    std::vector<const LigneAnalyse*> parMarge;
    parMarge.reserve(size_t(lignes.size()));
    for (const LigneAnalyse& l : lignes)
        parMarge.push_back(&l);
    std::stable_sort(parMarge.begin(), parMarge.end(),
                     [](const LigneAnalyse* a, const LigneAnalyse* b) { return a->marge() > b->marge(); });
    const LigneAnalyse& meilleure = *parMarge.front();
    if (meilleure.marge() > 0) {
        QString phrase = guillemets(meilleure) + QStringLiteral(" est la plus rentable : ") +
                         montantTexte(meilleure.marge(), devise) + QStringLiteral(" de marge");
        if (const std::optional<double> t = meilleure.tauxMarge())
            phrase += QStringLiteral(" (") + QString::number(std::lround(*t)) +
                      QStringLiteral(" % de ce qui est entré)");
        out << phrase + QLatin1Char('.');
    }

    std::vector<const LigneAnalyse*> pertes;
    // Walks the rows by falling margin, so the last one collected is the heaviest loss: with -10
    // and -40, back() is -40.
    for (const LigneAnalyse* l : parMarge)
        if (l->marge() < 0)
            pertes.push_back(l);
    if (pertes.size() == 1) {
        const LigneAnalyse& p = *pertes.front();
        // Subtracted the other way round from a margin, so that the loss prints as a positive
        // amount.
        out << guillemets(p) + QStringLiteral(" perd ") + montantTexte(moinsCentimes(p.depense, p.encaisse), devise) +
                   QStringLiteral(" : ses dépenses dépassent ce qui est entré.");
    } else if (pertes.size() > 1) {
        const LigneAnalyse& p = *pertes.back();
        out << QString::number(pertes.size()) + QStringLiteral(" promotions sont à perte, dont ") + guillemets(p) +
                   QStringLiteral(" (") + montantTexte(moinsCentimes(p.depense, p.encaisse), devise) +
                   QStringLiteral(").");
    }

    const LigneAnalyse* areclamer = nullptr;
    double recouvrementMin = 0;
    for (const LigneAnalyse& l : lignes) {
        // With nothing agreed there is no rate; 100 keeps such a row out of the test. Among rows
        // under 70 % the largest sum left wins, not the lowest rate: 40 % with 300 left beats 10 %
        // with 100 left. On a tie the earlier row stays.
        const double r = l.recouvrement().value_or(100);
        if (r < 70 && l.reste > 0 && (!areclamer || l.reste > areclamer->reste)) {
            areclamer = &l;
            recouvrementMin = r;
        }
    }
    if (areclamer)
        out << guillemets(*areclamer) + QStringLiteral(" n’a encaissé que ") +
                   QString::number(std::lround(recouvrementMin)) + QStringLiteral(" % du convenu — ") +
                   montantTexte(areclamer->reste, devise) + QStringLiteral(" restent à réclamer.");

    qsizetype videes = 0;
    for (const LigneAnalyse& l : lignes)
        if (l.remplissage().value_or(100) < 50)
            ++videes;
    if (videes >= 1)
        out << QString::number(videes) + QStringLiteral(" promotion") + (videes >= 2 ? QStringLiteral("s") : QString()) +
                   QLatin1Char(' ') + (videes == 1 ? QStringLiteral("tourne") : QStringLiteral("tournent")) +
                   QStringLiteral(" à moins de la moitié des places : le formateur coûte le même prix.");

    qint64 viaLien = 0;
    qint64 inscrits = 0;
    for (const LigneAnalyse& l : lignes) {
        viaLien += l.viaLien;
        inscrits += l.inscrits;
    }
    // One share over all the rows, weighted by size: 3 of 10 and 1 of 30 give 4 of 40, so 10 %.
    if (viaLien > 0 && inscrits > 0)
        out << QString::number(std::lround(double(viaLien) * 100 / double(inscrits))) +
                   QStringLiteral(" % des inscrits viennent du lien public — c’est ce que rapporte votre publicité.");
    return out;
}

} // namespace zerya::models
