/*
 * Checks how enrolments and expenses are grouped into rows by training session and currency, and
 * how those rows become sorted lists, table cells, chart points, pie slices, a summary line and
 * French sentences. The earlier tests feed raw records through anAnalyse, which calls
 * analyserSessions, and look at the rows that come out. The text and chart tests mostly build a
 * LigneAnalyse by hand with anLigne and pass it straight to the function under test, so a grouping
 * error cannot blur their result. A rate without a divisor has no value, and sorting, cells and
 * charts all have to cope with that.
 */
#include "training/models/analyse_sessions.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AnalyseSessions;
using models::DepenseFormation;
using models::Inscription;
using models::LigneAnalyse;
using models::MesureAnalyse;
using models::SessionFormation;
using models::StatutInscription;

namespace {

// The capacity defaults to 0, which the fill rate treats as no capacity at all, so a test that
// needs a fill rate has to pass one.
SessionFormation anSession(const QString& id, const QString& titre, QString devise = "USD", qint64 capacite = 0)
{
    SessionFormation s;
    s.id = id;
    s.titre = titre;
    s.devise = std::move(devise);
    s.capacite = capacite;
    return s;
}

// The defaults give a dollar enrolment entered by hand. The source matters to viaLien: "web" is
// counted there and "manuel" is not.
Inscription anInscrit(const QString& sessionId, double convenu, double paye,
                      StatutInscription statut = StatutInscription::inscrit, QString devise = "USD",
                      QString source = "manuel")
{
    Inscription i;
    i.sessionId = sessionId;
    i.montantConvenu = convenu;
    i.montantPaye = paye;
    i.statut = statut;
    i.devise = std::move(devise);
    i.source = std::move(source);
    return i;
}

DepenseFormation anDepense(const QString& sessionId, double montant, QString devise = "USD")
{
    DepenseFormation d;
    d.sessionId = sessionId;
    d.montant = montant;
    d.devise = std::move(devise);
    return d;
}

// The title doubles as the id. The agreed and outstanding amounts keep their defaults, so
// recouvrement() has no value until a test sets convenu.
LigneAnalyse anLigne(const QString& titre, double encaisse, double depense, qint64 capacite = 0, int inscrits = 0)
{
    LigneAnalyse l;
    l.session = anSession(titre, titre, "USD", capacite);
    l.encaisse = encaisse;
    l.depense = depense;
    l.inscrits = inscrits;
    return l;
}

QStringList anTitres(const QList<LigneAnalyse>& lignes)
{
    QStringList out;
    for (const LigneAnalyse& l : lignes)
        out << l.session.titre;
    return out;
}

// Puts the measure ahead of the currency and the session, unlike analyserSessions, so a test can
// choose a measure and leave the other two empty. An empty currency takes the first one found, and
// an empty session does not narrow the rows.
AnalyseSessions anAnalyse(const QList<SessionFormation>& s, const QList<Inscription>& i,
                          const QList<DepenseFormation>& d, MesureAnalyse m = MesureAnalyse::marge,
                          const QString& devise = {}, const QString& sessionId = {})
{
    return models::analyserSessions(s, i, d, devise, sessionId, m);
}

} // namespace

// Rows -----------------------------------------------------------------------------------

TEST(AnalyseSessionsTest, EachEnrolmentAndExpenseCountsInItsRow)
{
    // Received: 40 + 30 + 100 + 20 + 80 = 270. Agreed: 4 × 100 + 50 = 450. Both sums still hold
    // the dropped enrolment. The records of "autre" match no session in the list, so they must
    // neither reach this row nor open one of their own.
    const AnalyseSessions a = anAnalyse(
        {anSession("s1", "Couture")},
        {anInscrit("s1", 100, 40, StatutInscription::preinscrit), anInscrit("s1", 100, 30, StatutInscription::inscrit),
         anInscrit("s1", 100, 100, StatutInscription::diplome, "USD", "web"),
         anInscrit("s1", 100, 20, StatutInscription::abandonne, "USD", "web"),
         anInscrit("s1", 50, 80, StatutInscription::inscrit), anInscrit("autre", 900, 900)},
        {anDepense("s1", 70), anDepense("s1", 5.5), anDepense("autre", 1000)});
    ASSERT_EQ(a.lignes.size(), 1);
    const LigneAnalyse& l = a.lignes.first();
    EXPECT_DOUBLE_EQ(l.encaisse, 270);
    EXPECT_DOUBLE_EQ(l.convenu, 450);
    // 60 + 70 + 0, the dropped one owes nothing, paid beyond the agreed amount owes 0.
    EXPECT_DOUBLE_EQ(l.reste, 130);
    EXPECT_DOUBLE_EQ(l.depense, 75.5);
    // The head count takes in the pre-enrolled and the dropped person too, so the dropped one
    // appears here and again in abandons.
    EXPECT_EQ(l.inscrits, 5);
    EXPECT_EQ(l.abandons, 1);
    EXPECT_EQ(l.viaLien, 2);
}

TEST(AnalyseSessionsTest, DerivedValuesAndTheirAbsence)
{
    // A capacity of 0 or less gives no value instead of a division by zero. 25 enrolled for 10
    // places gives 250, so overbooking stays visible, but 1500 for 1 place would be 150000 and is
    // held at 999.
    const struct {
        qint64 capacite;
        int inscrits;
        std::optional<double> remplissage;
    } remplissages[] = {{0, 5, std::nullopt}, {-3, 5, std::nullopt}, {10, 25, 250}, {1, 1500, 999}, {20, 10, 50}};
    for (const auto& c : remplissages)
        EXPECT_EQ(anLigne("a", 0, 0, c.capacite, c.inscrits).remplissage(), c.remplissage) << c.capacite;

    // Money was spent, but nothing came in, nothing was agreed and nobody enrolled, so all three
    // rates lack a divisor.
    LigneAnalyse l = anLigne("a", 0, 50);
    EXPECT_EQ(l.tauxMarge(), std::nullopt);
    EXPECT_EQ(l.recouvrement(), std::nullopt);
    EXPECT_EQ(l.tauxAbandon(), std::nullopt);
    l.encaisse = 200;
    l.convenu = 400;
    l.inscrits = 4;
    l.abandons = 1;
    // (200 - 50) / 200 = 75 %, then 200 / 400 = 50 %, then 1 / 4 = 25 %.
    EXPECT_EQ(l.tauxMarge(), 75);
    EXPECT_EQ(l.recouvrement(), 50);
    EXPECT_EQ(l.tauxAbandon(), 25);
}

TEST(AnalyseSessionsTest, SortsLargestFirstAndRowsWithoutValueLast)
{
    const QList<SessionFormation> sessions{anSession("a", "A", "USD", 0), anSession("b", "B", "USD", 10),
                                           anSession("c", "C", "USD", 4), anSession("d", "D", "USD", 0)};
    // B received 10 of 100 with 1 of 10 places taken, C received 90 of 100 with 2 of 4 places
    // taken, D has one enrolment at no charge, and A has none.
    const QList<Inscription> inscrits{anInscrit("b", 100, 10), anInscrit("c", 100, 90), anInscrit("c", 0, 0),
                                      anInscrit("d", 0, 0)};
    const QList<DepenseFormation> depenses{anDepense("a", 500), anDepense("d", 1)};
    // Margins are C 90, B 10, D -1 and A -500. Fill rates are C 50 % and B 10 %, recovery rates C
    // 90 % and B 10 %. Ties and rows without value come out from A to D, which is both the order
    // of the input and that of the titles.
    const struct {
        MesureAnalyse m;
        QStringList ordre;
    } cases[] = {
        {MesureAnalyse::marge, {"C", "B", "D", "A"}},
        {MesureAnalyse::remplissage, {"C", "B", "A", "D"}},      // A and D have no capacity
        {MesureAnalyse::recouvrement, {"C", "B", "A", "D"}},     // A and D agreed nothing
        {MesureAnalyse::abandon, {"B", "C", "D", "A"}},          // all at 0 but A, without enrolment
        {MesureAnalyse::inscrits, {"C", "B", "D", "A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anTitres(anAnalyse(sessions, inscrits, depenses, c.m).lignes), c.ordre)
            << models::cle(c.m).toStdString();
}

TEST(AnalyseSessionsTest, CurrenciesAreAnalysedApartAndNeverAdded)
{
    const QList<SessionFormation> sessions{anSession("u", "Dollars", "USD"), anSession("f", "Francs", "CDF")};
    // An amount paid in francs on the dollar session.
    const QList<Inscription> inscrits{anInscrit("u", 100, 100), anInscrit("u", 5000, 5000, StatutInscription::inscrit,
                                                                          "CDF"),
                                      anInscrit("f", 20000, 10000, StatutInscription::inscrit, "CDF")};
    const AnalyseSessions cdf = anAnalyse(sessions, inscrits, {});
    // CDF leads although the dollar session comes first in the input, so the list does not follow
    // the order of the sessions.
    EXPECT_EQ(cdf.devises, QStringList({"CDF", "USD"}));
    EXPECT_EQ(cdf.devise, "CDF"); // the first when none is chosen
    // The dollar session gets a row in francs because a payment in that currency reached it.
    // Francs, with 10000, sorts ahead of its 5000.
    ASSERT_EQ(anTitres(cdf.lignes), QStringList({"Francs", "Dollars"}));
    EXPECT_DOUBLE_EQ(cdf.lignes[1].encaisse, 5000);

    const AnalyseSessions usd = anAnalyse(sessions, inscrits, {}, MesureAnalyse::marge, "USD");
    // The other session is neither priced nor paid in dollars, so it has no row here.
    ASSERT_EQ(anTitres(usd.lignes), QStringList({"Dollars"}));
    EXPECT_DOUBLE_EQ(usd.lignes[0].encaisse, 100);
    // Amounts are split by currency but people are not: the enrolment in francs still counts,
    // hence 2.
    EXPECT_EQ(usd.lignes[0].inscrits, 2);

    // A currency no session uses any more falls back to the first; a single one shows no choice.
    EXPECT_EQ(anAnalyse({anSession("u", "Dollars")}, {}, {}, MesureAnalyse::marge, "CDF").devise, "USD");
    EXPECT_EQ(anAnalyse({anSession("u", "Dollars")}, {}, {}).devises, QStringList({"USD"}));
    // Without a single record the currency still falls back to dollars and is not left empty.
    EXPECT_EQ(anAnalyse({}, {}, {}).devise, "USD");
}

TEST(AnalyseSessionsTest, ChosenSessionNarrowsToItsRowOrNothing)
{
    const QList<SessionFormation> sessions{anSession("u", "Dollars", "USD"), anSession("f", "Francs", "CDF"),
                                           anSession("g", "", "CDF")};
    const AnalyseSessions a = anAnalyse(sessions, {}, {}, MesureAnalyse::marge, "CDF", "g");
    // Both franc sessions stay in promos, so choosing "g" narrows the rows without shortening the
    // list to choose from.
    EXPECT_EQ(a.promos.size(), 2);
    ASSERT_EQ(a.lignes.size(), 1);
    EXPECT_EQ(a.lignes[0].nom(), "Sans titre");
    // A session of the other currency stays chosen and shows nothing.
    EXPECT_TRUE(anAnalyse(sessions, {}, {}, MesureAnalyse::marge, "CDF", "u").lignes.isEmpty());
}

// Texts and chart -------------------------------------------------------------------------

TEST(AnalyseSessionsTest, ValueTexts)
{
    // Whole amounts drop their decimals and 1234.5 shows two. Counts carry no unit. Percentages
    // are rounded to whole numbers: 49.6 gives 50 and 12.4 gives 12.
    const struct {
        MesureAnalyse m;
        double v;
        const char* texte;
    } cases[] = {{MesureAnalyse::marge, 1500, "1 500 USD"},     {MesureAnalyse::attendu, 1234.5, "1 234,50 USD"},
                 {MesureAnalyse::inscrits, 12, "12"},           {MesureAnalyse::remplissage, 49.6, "50 %"},
                 {MesureAnalyse::abandon, 12.4, "12 %"}};
    for (const auto& c : cases)
        EXPECT_EQ(models::texteMesure(c.m, c.v, "USD"), QString::fromUtf8(c.texte));
}

TEST(AnalyseSessionsTest, ChartKeepsTheFirstTwelveWithAValue)
{
    QList<LigneAnalyse> lignes;
    for (int i = 0; i < 14; ++i)
        lignes << anLigne(QStringLiteral("P%1").arg(i), 100 - i, 0, i == 3 ? 0 : 10, 5);
    EXPECT_EQ(models::pointsAnalyse(lignes, MesureAnalyse::marge).size(), 12);
    const QList<models::PointAnalyse> remplis = models::pointsAnalyse(lignes, MesureAnalyse::remplissage);
    // Rows without a value are removed before the cut: 13 of the 14 have a fill rate and 12 are
    // kept. Cutting first would leave 11.
    ASSERT_EQ(remplis.size(), 12);
    EXPECT_EQ(remplis[3].nom, "P4"); // P3 has no capacity
    EXPECT_TRUE(models::pointsAnalyse({anLigne("a", 0, 0)}, MesureAnalyse::remplissage).isEmpty());
    EXPECT_TRUE(models::texteSansPoint(MesureAnalyse::remplissage).startsWith("Aucune promotion n’a de nombre"));
    EXPECT_EQ(models::couleurBarreAnalyse(0, 5), "#2E7D32");
    EXPECT_EQ(models::couleurBarreAnalyse(2, -5), "#E4322B");
    EXPECT_EQ(models::couleurAnalyse(9), "#E4322B");
}

TEST(AnalyseSessionsTest, PieRefusedForPercentagesAndKeepsPositiveSlices)
{
    // Walking kMesuresAnalyse means a measure added there is checked as well; if it is a
    // percentage, pourcent has to name it too.
    for (const MesureAnalyse m : models::kMesuresAnalyse) {
        const bool pourcent = m == MesureAnalyse::remplissage || m == MesureAnalyse::recouvrement ||
                              m == MesureAnalyse::abandon;
        EXPECT_EQ(models::refusSecteursAnalyse(m).has_value(), pourcent) << models::cle(m).toStdString();
    }
    EXPECT_EQ(*models::refusSecteursAnalyse(MesureAnalyse::abandon),
              "Un camembert montre la part de chacun dans un total. « Abandon % » est un pourcentage : les "
              "additionner ne voudrait rien dire. Choisissez les barres, ou un indicateur en argent.");

    const QList<models::SecteurAnalyse> parts = models::secteursAnalyse({{"A", 300}, {"B", -50}, {"C", 100}, {"D", 0}});
    // B and D are dropped, and shares are taken over what is kept: 300 / (300 + 100) = 75 %. With
    // B in the total, it would be 300 / 350, about 86 %.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].part, "75%");
    EXPECT_EQ(parts[1].nom, "C");
    EXPECT_EQ(parts[1].couleur, models::couleurAnalyse(1)); // by its place among the kept slices
    EXPECT_TRUE(models::secteursAnalyse({{"A", -5}, {"B", 0}}).isEmpty());
}

TEST(AnalyseSessionsTest, RecoveredIsWhatCameInOverWhatWasAgreedInEachCurrency)
{
    // 100 of 150 USD in: 100 × 100 / 150 = 66,67, shown whole. Nothing spent,
    // so the margin rate beside it is 100 %.
    const QList<SessionFormation> sessions{anSession("s1", "Couture"), anSession("s2", "Cuisine")};
    // The first session holds dollars and francs. Added together they would give 20100 of 20150,
    // nearly 100 %, and hide the 50 USD still owed.
    const QList<Inscription> inscrits{anInscrit("s1", 150, 100),
                                      anInscrit("s1", 20000, 20000, StatutInscription::inscrit, "CDF"),
                                      anInscrit("s2", 0, 0)};
    const struct {
        const char* devise;
        const char* session;
        const char* recouvre;
        const char* tauxMarge;
    } cases[] = {
        {"USD", "s1", "67 %", "100 %"},
        {"CDF", "s1", "100 %", "100 %"}, // the francs paid, apart from the dollars
        {"USD", "s2", "—", "—"},         // nothing agreed, nothing due
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.devise) + " " + c.session);
        const AnalyseSessions a =
            anAnalyse(sessions, inscrits, {}, MesureAnalyse::recouvrement, c.devise, QString::fromUtf8(c.session));
        ASSERT_EQ(a.lignes.size(), 1);
        // Columns are addressed by number, 7 for the recovery rate and 5 for the margin rate.
        // Moving one means changing these numbers and the list in TableCells.
        EXPECT_EQ(models::titreColonneAnalyse(7), "Recouvré");
        EXPECT_EQ(models::celluleAnalyse(a.lignes[0], 7, a.devise), QString::fromUtf8(c.recouvre));
        EXPECT_EQ(models::celluleAnalyse(a.lignes[0], 5, a.devise), QString::fromUtf8(c.tauxMarge));
    }
    const AnalyseSessions usd = anAnalyse(sessions, inscrits, {}, MesureAnalyse::recouvrement, "USD", "s1");
    // Rounding belongs to the cell; the value itself keeps its fraction, hence the comparison with
    // a tolerance.
    EXPECT_NEAR(*usd.lignes[0].recouvrement(), 100.0 * 100 / 150, 1e-9);
}

TEST(AnalyseSessionsTest, TableCells)
{
    LigneAnalyse l = anLigne("", 650, 800, 0, 0);
    l.reste = 350;
    // 650 - 800 = -150, and -150 / 650 rounds to -23 %. The three dashes are the rates without a
    // divisor: no capacity, nothing agreed, no enrolment. The list needs an entry for each of the
    // kColonnesAnalyse columns, in their order.
    const QStringList attendu{"Sans titre", "0", "650 USD", "800 USD", "-150 USD", "-23 %", "—", "—", "—", "350 USD"};
    for (int c = 0; c < models::kColonnesAnalyse; ++c)
        EXPECT_EQ(models::celluleAnalyse(l, c, "USD"), attendu[c]) << c;
    EXPECT_EQ(models::titreColonneAnalyse(9), "Reste dû");
}

// Summary and reading ------------------------------------------------------------------------

TEST(AnalyseSessionsTest, SummaryLine)
{
    // French keeps the singular for 0. With nothing received and nothing owed, the margin and the
    // amount due are left out of the line.
    EXPECT_EQ(models::syntheseAnalyse({anLigne("a", 0, 0)}, "USD").ligne, "1 promotion · 0 inscrit");
    LigneAnalyse a = anLigne("a", 2000, 1500, 0, 7);
    a.reste = 300;
    const models::SyntheseAnalyse s = models::syntheseAnalyse({a, anLigne("b", 0, 0, 0, 5)}, "USD");
    // Totals run over both rows: 7 + 5 enrolments, and 2000 received less 1500 spent leaves 500,
    // which is 25 % of what came in.
    EXPECT_EQ(s.ligne, "2 promotions · 12 inscrits · 25 % de marge · reste 300 USD à encaisser");
    EXPECT_DOUBLE_EQ(s.marge, 500);
}

TEST(AnalyseSessionsTest, ReadingSentences)
{
    LigneAnalyse reclame = anLigne("Recouvre", 650, 0, 0, 2);
    reclame.convenu = 1000;
    reclame.reste = 350;
    // The copy keeps its 350 outstanding, so it is the rate, 700 / 1000 = 70 % against 65 %
    // before, that silences the sentence about money to claim.
    LigneAnalyse recouvre = reclame;
    recouvre.encaisse = 700;
    // 10 of 20 is exactly half and stays silent, while 9 of 20 is 45 %. With nothing received or
    // spent, these rows have a margin of 0 and bring no sentence about profit or loss.
    LigneAnalyse moitie = anLigne("Moitie", 0, 0, 20, 10);
    LigneAnalyse sousMoitie = anLigne("Sous", 0, 0, 20, 9);
    LigneAnalyse lien = anLigne("Lien", 0, 0, 0, 12);
    lien.viaLien = 3;
    // Whole lists are compared, so an extra sentence fails as much as a missing one, and order
    // counts. When all rows lose money, no best one is named, and the deepest loss is quoted: 300
    // against 100 and 50.
    const struct {
        const char* nom;
        QList<LigneAnalyse> lignes;
        QStringList phrases;
    } cases[] = {
        {"nothing to say", {anLigne("a", 0, 0)}, {}},
        {"profit and one loss",
         {anLigne("Gagne", 2000, 1500), anLigne("Perd", 0, 200)},
         {"« Gagne » est la plus rentable : 500 USD de marge (25 % de ce qui est entré).",
          "« Perd » perd 200 USD : ses dépenses dépassent ce qui est entré."}},
        {"three losses",
         {anLigne("P1", 0, 100), anLigne("P2", 0, 300), anLigne("P3", 0, 50)},
         {"3 promotions sont à perte, dont « P2 » (300 USD)."}},
        {"money to claim",
         {reclame},
         {"« Recouvre » est la plus rentable : 650 USD de marge (100 % de ce qui est entré).",
          "« Recouvre » n’a encaissé que 65 % du convenu — 350 USD restent à réclamer."}},
        {"recovered enough", {recouvre}, {"« Recouvre » est la plus rentable : 700 USD de marge (100 % de ce qui est entré)."}},
        {"half full is not under half", {moitie}, {}},
        {"under half",
         {sousMoitie, sousMoitie},
         {"2 promotions tournent à moins de la moitié des places : le formateur coûte le même prix."}},
        {"one under half",
         {sousMoitie},
         {"1 promotion tourne à moins de la moitié des places : le formateur coûte le même prix."}},
        {"public link",
         {lien},
         {"25 % des inscrits viennent du lien public — c’est ce que rapporte votre publicité."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::lectureAnalyse(c.lignes, "USD"), c.phrases) << c.nom;
    EXPECT_TRUE(models::lectureAnalyse({}, "USD").isEmpty());
}
