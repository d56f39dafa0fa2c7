/*
 * Checks the attendance and pay functions of the embedded server to the cent, with the clock set
 * to 15 April 2026. Free functions build the schedule rules, the attendance records and their
 * paths as plain maps; the fixture stores them in workspace t1 and wraps the calls for a slip and
 * an advance. A test writes rules, workers and attendance first, signs in, then calls and reads
 * the returned maps. Slips and the statement draw on the same stored documents, so a test can edit
 * one between two calls and see which months follow the edit. With 168 planned hours in March, a
 * salary of 1680 gives a round 10 an hour.
 */
#include "tests/server/server_fixture.h"

#include "attendance/models/bulletin.h"
#include "attendance/services/etat_paie_pdf.h"
#include "tests/support/pdf_read_back.h"
#include "base/clock.h"

namespace zerya::test {
namespace {

// Wednesday 15 April 2026, 10:00: March is wholly past, April half.
const QDateTime kPaieNow(QDate(2026, 4, 15), QTime(10, 0), Qt::UTC);

// Holds the time for PayrollTest. As a base class listed before ServerTest it is built first and
// destroyed last, so the server fixture lives entirely within the fixed time.
class PaieClock {
protected:
    // Declared before scopedClock, which refers to it: members are built in this order and
    // destroyed in the reverse one, so the scope ends while its clock still exists.
    VirtualClock clock{kPaieNow};
    ScopedClock scopedClock{clock};
};

// Monday to Friday from 08:00 to 16:00 (480 minutes a day); 9 March and
// every 6 April are holidays, so March plans 21 days, 168 hours.
QVariantMap paieRegles(const QVariantMap& extra = {})
{
    // March 2026 has 22 days from Monday to Friday; without the 9th, 21 are left, and 21 × 8 hours
    // make the 168 on which the hourly rates below rest.
    QVariantMap horaire;
    for (const char* jour : {"lun", "mar", "mer", "jeu", "ven"})
        horaire.insert(jour, QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "16:00"}});
    // Two ways to write a holiday: a full date holds for one year, "04-06" returns each year.
    // depuis is the day from which attendance counts when the worker has no presenceDepuis of its
    // own.
    QVariantMap r{{"horaire", horaire},
                  {"feries", QVariantList{QVariantMap{{"date", "2026-03-09"}, {"nom", "Fête"}},
                                          QVariantMap{{"date", "04-06"}, {"nom", "Lundi de Pâques"}}}},
                  {"depuis", "2026-03-01"}};
    // Inserting replaces a key already there, so extra can add a setting such as tauxChange or
    // override a default such as depuis.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Times are minutes since midnight: 480 is 08:00, 960 is 16:00. Without sortie the record has no
// sortieMin at all, as for somebody who has not clocked out, and without validated overtime no
// heuresSupValideesMin.
QVariantMap paieJour(const QString& qui, const QString& jour, int arrivee, std::optional<int> sortie = {},
                     int grace = 0, int supValidees = 0)
{
    QVariantMap d{{"travailleurId", qui}, {"jour", jour},       {"arriveeMin", arrivee},
                  {"arriveeReelleMin", arrivee}, {"graceMin", grace}, {"deplacements", QVariantList{}}};
    if (sortie)
        d.insert("sortieMin", *sortie);
    if (supValidees > 0)
        d.insert("heuresSupValideesMin", supValidees);
    return d;
}

// The id joins day and worker, for instance 2026-04-02_w1. It has to agree with the jour and
// travailleurId inside the document, so callers pass the same two values here and to paieJour.
QString paieDoc(const QString& jour, const QString& qui)
{
    return "tenants/t1/rhPresence/" + jour + "_" + qui;
}

// Gives the first line with this name, or an empty map. An amount read from a missing line is
// therefore 0, so a test that needs the line itself must also check the names or isEmpty.
QVariantMap paieLigneNommee(const QVariantList& lignes, const QString& nom)
{
    for (const QVariant& l : lignes) {
        if (l.toMap().value("nom").toString() == nom)
            return l.toMap();
    }
    return {};
}

// Keeps the order of the lines, so comparing the result checks the sorting as well as the content.
QStringList paieNoms(const QVariantList& lignes)
{
    QStringList out;
    for (const QVariant& l : lignes)
        out << l.toMap().value("nom").toString();
    return out;
}

// Gives each test five pay items and the shorthands to store rules and workers. The rules are not
// stored by SetUp: each test puts its own, by regles or directly, before it asks for attendance or
// a slip.
class PayrollTest : public PaieClock, public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // The items cover the cases that matter: a gain and a deduction in percent, a deduction of
        // a fixed amount, a withdrawn one (ancienne), and logement without actif, which the
        // statement still treats as in use. ordre decides their place on slips and statements.
        seed({
            {"tenants/t1/rhRubriques/prime",
             {{"nom", "Prime"}, {"sens", "gain"}, {"ordre", 1}, {"actif", true}, {"modeDefaut", "pct"}}},
            {"tenants/t1/rhRubriques/cnss",
             {{"nom", "CNSS"}, {"sens", "retenue"}, {"ordre", 2}, {"actif", true}, {"modeDefaut", "pct"}}},
            {"tenants/t1/rhRubriques/transport",
             {{"nom", "Transport"}, {"sens", "retenue"}, {"ordre", 3}, {"actif", true}, {"modeDefaut", "abs"}}},
            {"tenants/t1/rhRubriques/ancienne",
             {{"nom", "Ancienne prime"}, {"sens", "gain"}, {"ordre", 4}, {"actif", false}}},
            {"tenants/t1/rhRubriques/logement", {{"nom", "Logement"}, {"sens", "gain"}, {"ordre", 5}}},
        });
    }

    // Calling it again in the same test replaces the rules; settings left out of the second call
    // are gone, which some tests use to switch time deduction off.
    void regles(const QVariantMap& extra = {}) { put("tenants/t1/automations/presence", paieRegles(extra)); }

    // The worker is active and lives in Kolwezi unless data says otherwise, and its name is its
    // id. Attendance is not followed by default: a test that wants lateness or absences sets
    // suiviPresence.
    void travailleur(const QString& id, const QVariantMap& data)
    {
        QVariantMap d{{"nom", id}, {"actif", true}, {"ville", "Kolwezi"}};
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            d.insert(it.key(), it.value());
        put("tenants/t1/rhTravailleurs/" + id, d);
    }

    // Every working day of March on time from 08:00 to 16:00, but 30 minutes
    // late on the 2nd and an hour of validated overtime on the 3rd.
    void marsPresent(const QString& qui)
    {
        QList<QPair<QString, QVariantMap>> docs;
        for (QDate d(2026, 3, 1); d.month() == 3; d = d.addDays(1)) {
            // Qt counts Monday as 1, so above 5 is the weekend. The 9th is the holiday of
            // paieRegles; skipping it leaves 21 records, one for each planned day.
            if (d.dayOfWeek() > 5 || d.day() == 9)
                continue;
            const QString jour = d.toString("yyyy-MM-dd");
            // 510 is 08:30, half an hour late with no grace given. On the 3rd the exit is 1020,
            // 17:00, an hour past the end, and the same 60 minutes are marked as validated.
            const int arrivee = d.day() == 2 ? 510 : 480;
            docs.append({paieDoc(jour, qui), paieJour(qui, jour, arrivee, d.day() == 3 ? 1020 : 960, 0,
                                                      d.day() == 3 ? 60 : 0)});
        }
        seed(docs);
    }

    // Asks for an advance as whoever is signed in and returns the answer, whose id names the
    // request. extra can override a field or add one, such as avanceId.
    QVariantMap avance(const QString& qui, double montant, const QString& mois, const QVariantMap& extra = {})
    {
        QVariantMap a{{"travailleurId", qui}, {"montant", montant}, {"devise", "USD"}, {"city", "Kolwezi"},
                      {"moisPaie", mois}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            a.insert(it.key(), it.value());
        return call("rhAvanceSurSalaire", a);
    }

    // Returns the full answer: the slip lies under "bulletin" and the attendance totals under
    // "situation". mois counts from 1.
    QVariantMap bulletin(const QString& qui, int annee, int mois)
    {
        return call("rhBulletinDePaie", {{"travailleurId", qui}, {"annee", annee}, {"mois", mois}});
    }

    QList<QVariantMap> enAttente()
    {
        // Reads the collection in the server's own store, so the result does not depend on what
        // the signed-in user may see. The documents are copied out and can be used after the
        // function has returned.
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = "tenants/t1/pendingExpenses";
            QList<QVariantMap> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }
};

// A month still running: counting begins at the worker's start and ends today, the 15th. The days
// outside that span are still listed, but do not enter the totals.
TEST_F(PayrollTest, TheMonthCountsFromTheStartUpToToday)
{
    regles();
    // The worker's own start, 2 April, comes after the 1 March of the rules and is the one that
    // counts: otherwise the clock-in of the 1st, an hour late, would add to the lateness.
    travailleur("w1", {{"suiviPresence", true}, {"presenceDepuis", "2026-04-02"}});
    // On the 2nd, 495 is 08:15: 15 minutes late less 5 of grace gives the 10 expected below. On
    // the 3rd, 30 minutes of overtime are validated. On the 7th, 470 is before opening, which
    // neither adds lateness nor takes any off, and the missing exit does not make the day absent.
    seed({
        {paieDoc("2026-04-01", "w1"), paieJour("w1", "2026-04-01", 540)}, // before the start: not late
        {paieDoc("2026-04-02", "w1"), paieJour("w1", "2026-04-02", 495, std::nullopt, 5)},
        {paieDoc("2026-04-03", "w1"), paieJour("w1", "2026-04-03", 480, 990, 0, 30)},
        {paieDoc("2026-04-07", "w1"), paieJour("w1", "2026-04-07", 470)},
        {paieDoc("2026-04-07", "w2"), paieJour("w2", "2026-04-07", 600)}, // somebody else
    });
    signInAs("tenant_admin");
    const QVariantMap r = call("presenceMois", {{"travailleurId", "w1"}, {"annee", 2026}, {"mois", 4}});

    // From Thursday the 2nd to Wednesday the 15th, Easter Monday out: 9 days.
    EXPECT_EQ(r.value("situation").toMap(), (QVariantMap{{"retardMin", 10},
                                                         {"joursAbsents", 6},
                                                         {"joursOuvres", 9},
                                                         {"joursPresents", 3},
                                                         {"heuresSupMin", 30}}));
    // The list has all 30 days of April, so a day's index is its number less one. The indexes used
    // from here on rely on that.
    const QVariantList jours = r.value("jours").toList();
    ASSERT_EQ(jours.size(), 30);
    EXPECT_EQ(jours.at(0).toMap().value("cle").toString(), "2026-04-01");
    // The clock-in of the 1st is shown although it counts for nothing.
    EXPECT_EQ(jours.at(0).toMap().value("pointage").toMap().value("arriveeMin").toInt(), 540);
    // Index 5 is Monday 6 April, matched by the yearly "04-06". A holiday is marked ferie and
    // loses ouvre, although the schedule opens on Mondays.
    const QVariantMap paques = jours.at(5).toMap();
    EXPECT_TRUE(paques.value("ferie").toBool());
    EXPECT_FALSE(paques.value("ouvre").toBool());
    const QVariantMap vendredi = jours.at(2).toMap();
    EXPECT_TRUE(vendredi.value("ouvre").toBool());
    EXPECT_EQ(vendredi.value("debutMin").toInt(), 480);
    EXPECT_EQ(vendredi.value("finMin").toInt(), 960);
    // Comparing whole maps also checks that nothing else comes along: the travailleurId and jour
    // of the stored record are not repeated inside pointage.
    EXPECT_EQ(vendredi.value("pointage").toMap(), (QVariantMap{{"arriveeMin", 480},
                                                               {"arriveeReelleMin", 480},
                                                               {"sortieMin", 990},
                                                               {"graceMin", 0},
                                                               {"heuresSupValideesMin", 30},
                                                               {"deplacements", QVariantList{}}}));
    // A day without a record has no pointage key, rather than an empty one. Index 7 is Wednesday 8
    // April.
    EXPECT_FALSE(jours.at(7).toMap().contains("pointage"));
    EXPECT_FALSE(jours.at(4).toMap().value("ouvre").toBool()); // Sunday

    // Each working day says how it counts, as the totals do.
    const struct {
        // compte says that the day is among the 9 counted, absent that it is one of the 6 missed.
        // A day that is not counted cannot be an absence, as the 1st and the 16th show.
        int index;
        bool compte;
        bool absent;
    } marques[] = {
        {0, false, false},  // the 1st, before the start, clocked in
        {1, true, false},   // the 2nd, present
        {7, true, true},    // Wednesday the 8th, nobody
        {14, true, true},   // today, nobody yet
        {15, false, false}, // tomorrow
    };
    // The booleans add up as 0 or 1. Summed over the month they must give joursOuvres and
    // joursAbsents again, so the calendar and the totals cannot drift apart.
    int comptes = 0;
    int absents = 0;
    for (const QVariant& j : jours) {
        comptes += j.toMap().value("compte").toBool();
        absents += j.toMap().value("absent").toBool();
    }
    EXPECT_EQ(comptes, 9);
    EXPECT_EQ(absents, 6);
    for (const auto& m : marques) {
        const QVariantMap j = jours.at(m.index).toMap();
        // Compared as QVariant and not through toBool: a missing key would read as false there,
        // while here it differs from an explicit false.
        EXPECT_EQ(j.value("compte"), QVariant(m.compte)) << j.value("cle").toString().toStdString();
        EXPECT_EQ(j.value("absent"), QVariant(m.absent)) << j.value("cle").toString().toStdString();
    }
}

// An absence needs both a start and suiviPresence. Nobody clocks in during this test, so each
// counted day is a missed one.
TEST_F(PayrollTest, WithoutAStartOrAFollowUpNobodyIsAbsent)
{
    // From Friday 10 April to Wednesday the 15th there are four working days: 10, 13, 14 and 15.
    // An empty depuis leaves no start at all, and a worker who is not followed has no absences
    // whatever the start.
    const struct {
        const char* depuis;
        bool suivi;
        int absents;
    } cases[] = {{"", true, 0}, {"2026-04-10", true, 4}, {"2026-04-10", false, 0}};
    signInAs("tenant_admin");
    for (const auto& c : cases) {
        // The empty or later depuis replaces the 1 March that paieRegles puts by default. The
        // worker has no presenceDepuis, so nothing else can supply a start.
        put("tenants/t1/automations/presence", paieRegles({{"depuis", c.depuis}}));
        travailleur("w1", {{"suiviPresence", c.suivi}});
        const QVariantMap s = call("presenceMois", {{"travailleurId", "w1"}, {"annee", 2026}, {"mois", 4}})
                                  .value("situation")
                                  .toMap();
        EXPECT_EQ(s.value("joursAbsents").toInt(), c.absents) << c.depuis << c.suivi;
        EXPECT_EQ(s.value("joursPresents").toInt(), 0);
    }
}

// December 2025 plans 23 days of 08:00 to 17:00, 207 hours; one absent
// Wednesday costs 600 / 207 × 9 = 26,09. A Tuesday stored ending before it
// starts is no working day: 18 days, 162 hours, 600 / 162 × 9 = 33,33, and
// the Tuesdays count neither as days nor as absences.
TEST_F(PayrollTest, AReversedDayIsNoWorkingDayForTheMonthNorTheHourlyRate)
{
    travailleur("w1", {{"suiviPresence", true}, {"salaire", 600}, {"devise", "USD"}});
    QList<QPair<QString, QVariantMap>> docs;
    // Clocked in from 08:00 to 17:00 on each weekday but Wednesday the 3rd. The Tuesdays have
    // records too, so the last two cases also show that a clock-in on a day without working hours
    // is not a presence.
    for (QDate d(2025, 12, 1); d.month() == 12; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5 && d.day() != 3)
            docs.append({paieDoc(d.toString("yyyy-MM-dd"), "w1"), paieJour("w1", d.toString("yyyy-MM-dd"), 480, 1020)});
    }
    seed(docs);
    signInAs("tenant_admin");
    // tauxHoraire is shown rounded, but the deduction comes from the exact rate: 600 / 207 × 9 is
    // 26.09, whereas the rounded 2.9 × 9 would give 26.10. Likewise 33.33 and not 3.7 × 9 = 33.30.
    // The third case has start and end equal, which is no working time either.
    const struct {
        const char* debut;
        const char* fin;
        int joursOuvres;
        double tauxHoraire;
        double retenue;
    } cases[] = {
        {"08:00", "17:00", 23, 2.9, 26.09},
        {"23:40", "17:00", 18, 3.7, 33.33},
        {"17:00", "17:00", 18, 3.7, 33.33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debut);
        QVariantMap horaire;
        // Tuesday is left out of this loop and set on its own below, as the one day that changes
        // from case to case. Days end at 17:00 here, so paieRegles with its 16:00 is not used.
        for (const char* jour : {"lun", "mer", "jeu", "ven"})
            horaire.insert(jour, QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "17:00"}});
        horaire.insert("mar", QVariantMap{{"ouvre", true}, {"debut", c.debut}, {"fin", c.fin}});
        // Without deduireTemps the slip would show the rate but no deduction. December is long
        // over, and yet each pass gives new figures: the schedule is read from the rules again,
        // unlike the salary and pay items that a closed month keeps.
        put("tenants/t1/automations/presence",
            {{"horaire", horaire}, {"depuis", "2025-12-01"}, {"deduireTemps", true}});

        const QVariantMap r = bulletin("w1", 2025, 12);
        const QVariantMap b = r.value("bulletin").toMap();
        EXPECT_DOUBLE_EQ(b.value("tauxHoraire").toDouble(), c.tauxHoraire);
        const QVariantMap retenue = paieLigneNommee(b.value("retenues").toList(), "Retards et absences");
        EXPECT_DOUBLE_EQ(retenue.value("montant").toDouble(), c.retenue);
        const QVariantMap s = r.value("situation").toMap();
        EXPECT_EQ(s.value("joursOuvres").toInt(), c.joursOuvres);
        // One day less than the working days, the missed Wednesday, in all three cases. The five
        // Tuesdays leave both numbers together.
        EXPECT_EQ(s.value("joursPresents").toInt(), c.joursOuvres - 1);
        EXPECT_EQ(s.value("joursAbsents").toInt(), 1);
        EXPECT_EQ(s.value("retardMin").toInt(), 0);

        const QVariantList jours =
            call("presenceMois", {{"travailleurId", "w1"}, {"annee", 2025}, {"mois", 12}}).value("jours").toList();
        // Index 1 is Tuesday 2 December: open in the first case, with its 23 days, and closed in
        // the two others although its stored ouvre is true.
        EXPECT_EQ(jours.at(1).toMap().value("ouvre").toBool(), c.joursOuvres == 23); // Tuesday the 2nd
    }
}

// One worker and one month under two sets of rules, followed line by line from the base salary to
// what is left to pay. The second set switches off time and overtime and turns the exchange
// formula round.
TEST_F(PayrollTest, TheSlipAppliesItemsTimeOvertimeAndTheExchange)
{
    // Four items are set on the worker. transport is typed in CDF while the salary is in USD, so
    // it has to be converted, and ancienne has a value although the item itself is withdrawn.
    travailleur("w1", {{"suiviPresence", true},
                       {"salaire", 1680},
                       {"devise", "USD"},
                       {"rubriques", QVariantMap{
                                         {"prime", QVariantMap{{"mode", "pct"}, {"valeur", 10}}},
                                         {"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 5}}},
                                         {"transport", QVariantMap{{"mode", "abs"}, {"valeur", 28000}, {"devise", "CDF"}}},
                                         {"ancienne", QVariantMap{{"mode", "abs"}, {"valeur", 99}}},
                                     }}});
    marsPresent("w1");
    signInAs("tenant_admin");

    // 168 planned hours at 10 USD: 30 minutes late cost 5, an hour of overtime at 1.5 pays 15.
    const struct {
        // First case: 1680 + 15 + 168 = 1863; deductions 5 + 93.15 + 10 = 108.15; net 1754.85.
        // Second: 1680 + 168 = 1848; deductions 92.40 + 14 = 106.40; net 1741.60. "diviser" gives
        // 28000 / 2800 = 10, "multiplier" 28000 × 0.0005 = 14.
        bool deduire;
        bool payerSup;
        const char* formule;
        double taux;
        QStringList gains;
        double transport;
        double totalRemuneration;
        double totalRetenues;
        double net;
    } cases[] = {
        {true, true, "diviser", 2800, {"Salaire de base", "Heures supplémentaires", "Prime"}, 10, 1863, 108.15,
         1754.85},
        {false, false, "multiplier", 0.0005, {"Salaire de base", "Prime"}, 14, 1848, 106.4, 1741.6},
    };
    for (const auto& c : cases) {
        // The whole rules are written again for each case. March is over, but these settings are
        // not frozen with it, so the second slip follows the new ones.
        regles({{"deduireTemps", c.deduire},
                {"payerHeuresSup", c.payerSup},
                {"coefHeuresSup", 1.5},
                {"tauxChange", c.taux},
                {"deviseRestitution", "USD"},
                {"formuleChange", c.formule}});
        const QVariantMap r = bulletin("w1", 2026, 3);
        const QVariantMap b = r.value("bulletin").toMap();
        SCOPED_TRACE(c.formule);
        EXPECT_EQ(b.value("devise").toString(), "USD");
        EXPECT_DOUBLE_EQ(b.value("tauxHoraire").toDouble(), 10);
        // Lateness and overtime are reported in both cases, including the one where they neither
        // cost nor pay anything.
        EXPECT_EQ(b.value("retardMin").toInt(), 30);
        EXPECT_EQ(b.value("heuresSupMin").toInt(), 60);
        const QVariantList gains = b.value("remuneration").toList();
        // The base comes first, then overtime when it is paid, then the items in their ordre.
        EXPECT_EQ(paieNoms(gains), c.gains);
        const QVariantMap prime = paieLigneNommee(gains, "Prime");
        EXPECT_DOUBLE_EQ(prime.value("pourcentage").toDouble(), 10);
        // 10 % of the base of 1680, in both cases: the overtime of the first one does not enlarge
        // what a gain in percent is worked out on.
        EXPECT_DOUBLE_EQ(prime.value("montant").toDouble(), 168);
        if (c.payerSup) {
            EXPECT_DOUBLE_EQ(paieLigneNommee(gains, "Heures supplémentaires").value("montant").toDouble(), 15);
        }

        const QVariantList retenues = b.value("retenues").toList();
        // When nothing is deducted the line may be missing altogether; paieLigneNommee then gives
        // an empty map, which reads as 0.
        EXPECT_EQ(paieLigneNommee(retenues, "Retards et absences").value("montant").toDouble(), c.deduire ? 5 : 0);
        const QVariantMap transport = paieLigneNommee(retenues, "Transport");
        EXPECT_DOUBLE_EQ(transport.value("montant").toDouble(), c.transport);
        // The line keeps what was typed, 28000 CDF, beside the converted amount. A fixed amount
        // has no pourcentage key, so a reader can tell the two kinds of item apart.
        EXPECT_DOUBLE_EQ(transport.value("montantSaisi").toDouble(), 28000);
        EXPECT_EQ(transport.value("deviseSaisie").toString(), "CDF");
        EXPECT_FALSE(transport.contains("pourcentage"));
        // The two bases differ: gains in percent are taken on the salary alone, deductions in
        // percent on the total remuneration, overtime and bonus included. Mixing them up would
        // make CNSS 84 instead of 93.15.
        EXPECT_DOUBLE_EQ(b.value("baseGains").toDouble(), 1680);
        EXPECT_DOUBLE_EQ(b.value("baseRetenues").toDouble(), c.totalRemuneration);
        // Multiplying by 5 and dividing by 100 after rounding gives cents: 1863 × 5 = 9315, so
        // 93.15.
        EXPECT_DOUBLE_EQ(paieLigneNommee(retenues, "CNSS").value("montant").toDouble(),
                         std::round(c.totalRemuneration * 5) / 100);
        EXPECT_DOUBLE_EQ(b.value("totalRemuneration").toDouble(), c.totalRemuneration);
        EXPECT_DOUBLE_EQ(b.value("totalRetenues").toDouble(), c.totalRetenues);
        EXPECT_DOUBLE_EQ(b.value("net").toDouble(), c.net);
        // No advance was asked for, so what is left to pay equals the net.
        EXPECT_DOUBLE_EQ(b.value("resteAPayer").toDouble(), c.net);
        // The slip states the rate and formula it used, so the converted amount can be followed
        // later.
        EXPECT_EQ(b.value("change").toMap(),
                  (QVariantMap{{"applique", true}, {"taux", c.taux}, {"formule", c.formule}}));
        // The withdrawn item and the one the record does not set give no line.
        EXPECT_TRUE(paieLigneNommee(gains, "Ancienne prime").isEmpty());
        EXPECT_TRUE(paieLigneNommee(gains, "Logement").isEmpty());
        EXPECT_EQ(r.value("situation").toMap().value("joursPresents").toInt(), 21);
        EXPECT_EQ(r.value("situation").toMap().value("joursOuvres").toInt(), 21);

        // As the pay slip screen reads it.
        const models::Bulletin lu = models::Bulletin::fromResultat(r);
        // The same answer goes through the model, which must find the amounts under the keys the
        // server wrote. The last deduction is transport, whose ordre comes after that of cnss, and
        // origine writes the amount as it was typed.
        EXPECT_DOUBLE_EQ(lu.resteAPayer, c.net);
        EXPECT_EQ(lu.retenues.last().origine(), "28000 CDF");
    }
}

// Nobody can be left to pay less than 0: March has 100 to give against an advance of 150, so 50
// moves on to April. The pay months are set by hand, as the clock stands in April for all the
// requests.
TEST_F(PayrollTest, AnAdvanceAboveTheNetIsCarriedIntoTheNextMonth)
{
    regles();
    travailleur("w2", {{"salaire", 100}, {"devise", "USD"}});
    travailleur("w3", {{"devise", "USD"}}); // no salary
    signInAs("tenant_admin");
    avance("w2", 150, "2026-03");
    avance("w2", 20, "2026-04");
    avance("w3", 40, "2026-03");
    // A refused advance pays nothing, and a request any member wrote is no advance.
    const QVariantMap demande{{"amount", 1000},          {"devise", "USD"},        {"paieNature", "avance"},
                              {"travailleurId", "w2"}, {"moisPaie", "2026-03"}, {"city", "Kolwezi"}};
    // Two traps of 1000 USD each for March. The first has its record in rhAvances but its request
    // was rejected; the second is a pending request without any record. If either counted, March
    // would show 1150 in advances instead of 150.
    QVariantMap refusee = demande;
    refusee.insert("status", "rejected");
    QVariantMap forgee = demande;
    forgee.insert("status", "pending");
    seed({{"tenants/t1/pendingExpenses/refusee", refusee},
          {"tenants/t1/rhAvances/refusee",
           {{"travailleurId", "w2"}, {"moisPaie", "2026-03"}, {"montant", 1000}, {"devise", "USD"}}},
          {"tenants/t1/pendingExpenses/forgee", forgee}});

    const QVariantMap mars = bulletin("w2", 2026, 3).value("bulletin").toMap();
    EXPECT_DOUBLE_EQ(mars.value("net").toDouble(), 100);
    EXPECT_DOUBLE_EQ(mars.value("avances").toDouble(), 150);
    EXPECT_DOUBLE_EQ(mars.value("resteAPayer").toDouble(), 0);
    // 150 less the 100 that the net could cover.
    EXPECT_DOUBLE_EQ(mars.value("reportAvance").toDouble(), 50);

    const QVariantMap avril = bulletin("w2", 2026, 4).value("bulletin").toMap();
    // The 50 from March and the 20 of April itself. The net of 100 covers both, so 30 is left and
    // nothing moves on.
    EXPECT_DOUBLE_EQ(avril.value("avances").toDouble(), 70);
    EXPECT_DOUBLE_EQ(avril.value("resteAPayer").toDouble(), 30);
    EXPECT_DOUBLE_EQ(avril.value("reportAvance").toDouble(), 0);

    // Without a salary nothing is computed, and the advance stays owed.
    const QVariantMap sansSalaire = bulletin("w3", 2026, 3).value("bulletin").toMap();
    // Without a salary there is no base line either: both lists are empty, not filled with zeros.
    // The net of 0 covers nothing, so the whole 40 is carried.
    EXPECT_DOUBLE_EQ(sansSalaire.value("base").toDouble(), 0);
    EXPECT_TRUE(sansSalaire.value("remuneration").toList().isEmpty());
    EXPECT_TRUE(sansSalaire.value("retenues").toList().isEmpty());
    EXPECT_DOUBLE_EQ(sansSalaire.value("net").toDouble(), 0);
    EXPECT_DOUBLE_EQ(sansSalaire.value("resteAPayer").toDouble(), 0);
    EXPECT_DOUBLE_EQ(sansSalaire.value("reportAvance").toDouble(), 40);
}

// Follows one advance from the request through its approval to its removal from the cash book,
// asking for the slip after each step. The refused inputs come last.
TEST_F(PayrollTest, TheAdvanceWaitsAmongTheExpensesToValidate)
{
    regles();
    travailleur("w2", {{"salaire", 100}, {"uid", "u-w2"}, {"nom", "Amani"}});
    // The HR right is enough to ask; approving is done further down by an administrator. The user
    // is kept because byUid must name the one who asked.
    const TestUser rh = signInAs("agent", "t1", {"canHr"});
    const QString id = avance("w2", 60.5, "2026-03", {{"avanceId", "cle-1"}}).value("id").toString();
    // The id goes into document paths below, so the test stops here if it is empty.
    ASSERT_FALSE(id.isEmpty());
    // The same request again is answered as the first time.
    EXPECT_EQ(avance("w2", 60.5, "2026-03", {{"avanceId", "cle-1"}}).value("id").toString(), id);
    // Without a pay month: the current one; without a city: the worker's.
    call("rhAvanceSurSalaire", {{"travailleurId", "w2"}, {"montant", 10}, {"devise", "USD"}});

    const QList<QVariantMap> demandes = enAttente();
    // Three calls left two requests: the repeated avanceId led back to the first one, so a request
    // sent twice is not paid twice.
    ASSERT_EQ(demandes.size(), 2);
    // The returned id names two documents, the request in pendingExpenses and the record in
    // rhAvances. The trap in the test above shows that a request without such a record does not
    // count as an advance.
    const std::optional<QVariantMap> d = stored("tenants/t1/pendingExpenses/" + id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value("status").toString(), "pending");
    EXPECT_DOUBLE_EQ(d->value("amount").toDouble(), 60.5);
    EXPECT_EQ(d->value("devise").toString(), "USD");
    EXPECT_EQ(d->value("city").toString(), "Kolwezi");
    EXPECT_EQ(d->value("beneficiary").toString(), "Amani");
    // The pay month 2026-03 is written out in French for whoever validates the expense, next to
    // the worker's name rather than the id.
    EXPECT_EQ(d->value("motif").toString(), "Avance sur salaire — Amani (mars 2026)");
    EXPECT_EQ(d->value("paieNature").toString(), "avance");
    EXPECT_EQ(d->value("paieUid").toString(), "u-w2");
    EXPECT_EQ(d->value("travailleurId").toString(), "w2");
    EXPECT_EQ(d->value("moisPaie").toString(), "2026-03");
    EXPECT_EQ(d->value("byUid").toString(), rh.uid);
    const std::optional<QVariantMap> record = stored("tenants/t1/rhAvances/" + id);
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->value("montant").toDouble(), 60.5);
    EXPECT_EQ(record->value("moisPaie").toString(), "2026-03");
    // The order of the two requests is not relied on: both months are collected and the current
    // one, 2026-04, is looked for among them.
    const QStringList mois{demandes.at(0).value("moisPaie").toString(), demandes.at(1).value("moisPaie").toString()};
    EXPECT_TRUE(mois.contains("2026-04"));

    // Validated by the cash book, it still counts; taken out of the book, no more.
    signInAs("tenant_admin");
    // Approval moves the advance to another collection. The slip must go on showing 60.5, counted
    // neither twice nor dropped on the way.
    call("reviewPendingExpense", {{"pendingId", id}, {"approve", true}});
    EXPECT_DOUBLE_EQ(bulletin("w2", 2026, 3).value("bulletin").toMap().value("avances").toDouble(), 60.5);
    // The cash book's entry keeps what the advance is: a sales agent's pay
    // statement reads it there.
    const std::optional<QVariantMap> entry = stored("tenants/t1/cashEntries/pe-" + id);
    // The entry in the cash book is named after the request with "pe-" in front, and the deletion
    // below uses the same id.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("paieNature").toString(), "avance");
    EXPECT_EQ(entry->value("paieUid").toString(), "u-w2");
    EXPECT_EQ(entry->value("travailleurId").toString(), "w2");
    EXPECT_EQ(entry->value("moisPaie").toString(), "2026-03");
    call("deleteCashEntry", {{"entryId", "pe-" + id}});
    EXPECT_DOUBLE_EQ(bulletin("w2", 2026, 3).value("bulletin").toMap().value("avances").toDouble(), 0);

    // Zero, a negative amount, a number sent as text and no amount at all are refused alike. The
    // text "100" is not converted.
    for (const QVariant& montant : {QVariant(0), QVariant(-5), QVariant("100"), QVariant()}) {
        QVariantMap a{{"travailleurId", "w2"}, {"devise", "USD"}, {"city", "Kolwezi"}};
        // The invalid QVariant of the last round means that the key is left out entirely, not sent
        // as null.
        if (montant.isValid())
            a.insert("montant", montant);
        EXPECT_EQ(refusal("rhAvanceSurSalaire", a), "INVALID_ARGUMENT") << montant.toString().toStdString();
    }
    // A month of 13 fits the pattern of digits but is no month. The worker is checked as well: an
    // unknown one gives NOT_FOUND, although the amount is valid.
    EXPECT_EQ(refusal("rhAvanceSurSalaire", {{"travailleurId", "w2"}, {"montant", 5}, {"moisPaie", "2026-13"}}),
              "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("rhAvanceSurSalaire", {{"travailleurId", "inconnu"}, {"montant", 5}}), "NOT_FOUND");
}

// One row for each active worker and one total for each currency. Amounts in different currencies
// are not added together.
TEST_F(PayrollTest, TheStatementTotalsEachCurrency)
{
    regles();
    travailleur("a", {{"nom", "Amani"}, {"salaire", 100}, {"devise", "USD"}, {"posteNom", "Caissier"},
                      {"rubriques", QVariantMap{{"prime", QVariantMap{{"mode", "pct"}, {"valeur", 10}}}}}});
    travailleur("b", {{"nom", "Bora"}, {"salaire", 200}, {"devise", "USD"}});
    travailleur("c", {{"nom", "Chance"}, {"salaire", 50000}, {"devise", "CDF"}});
    // Dora has a salary but is no longer active and must not appear. Espoir is active without a
    // salary and gets a row of zeros.
    travailleur("d", {{"nom", "Dora"}, {"salaire", 900}, {"actif", false}});
    travailleur("e", {{"nom", "Espoir"}, {"devise", "USD"}});
    signInAs("tenant_admin");
    avance("b", 30, "2026-03");

    const QVariantMap r = call("rhEtatDePaie", {{"annee", 2026}, {"mois", 3}});
    // The items in use make the columns, in their ordre, whether or not a worker has them; the
    // withdrawn ancienne gets none. The id is what the rubriques of each row are keyed by.
    EXPECT_EQ(r.value("colonnes").toList(),
              (QVariantList{QVariantMap{{"id", "prime"}, {"nom", "Prime"}}, QVariantMap{{"id", "cnss"}, {"nom", "CNSS"}},
                            QVariantMap{{"id", "transport"}, {"nom", "Transport"}},
                            QVariantMap{{"id", "logement"}, {"nom", "Logement"}}}));
    const QVariantList lignes = r.value("lignes").toList();
    EXPECT_EQ(paieNoms(lignes), (QStringList{"Amani", "Bora", "Chance", "Espoir"}));
    // The whole row is compared, so an extra key would show up. rubriques holds the items this
    // worker has, and a column without an entry stays empty for that row.
    EXPECT_EQ(lignes.at(0).toMap(), (QVariantMap{{"nom", "Amani"},
                                                 {"posteNom", "Caissier"},
                                                 {"devise", "USD"},
                                                 {"base", 100.0},
                                                 {"brut", 110.0},
                                                 {"rubriques", QVariantMap{{"prime", 10.0}}},
                                                 {"net", 110.0},
                                                 {"avances", 0.0},
                                                 {"resteAPayer", 110.0},
                                                 {"retardMin", 0}}));
    EXPECT_DOUBLE_EQ(lignes.at(3).toMap().value("net").toDouble(), 0);
    // In USD 110 + 200 + 0 = 310, with Espoir counted in effectif at 0; less Bora's advance of 30,
    // 280 is left to pay. Chance's 50000 CDF stand on their own.
    EXPECT_EQ(r.value("totaux").toMap(),
              (QVariantMap{{"USD", QVariantMap{{"effectif", 3}, {"brut", 310.0}, {"net", 310.0}, {"avances", 30.0},
                                               {"resteAPayer", 280.0}}},
                           {"CDF", QVariantMap{{"effectif", 1}, {"brut", 50000.0}, {"net", 50000.0}, {"avances", 0.0},
                                               {"resteAPayer", 50000.0}}}}));
}

// The statement prints the slip's overtime and time deducted beside the
// items: base and gains make the gross, the gross less the deductions the net.
TEST_F(PayrollTest, EveryRowOfTheStatementAddsUpToItsNet)
{
    // Both switches are on, which is what brings in the columns for overtime and time deducted.
    // The last part of the test turns them off again.
    regles({{"deduireTemps", true}, {"payerHeuresSup", true}, {"coefHeuresSup", 1.5}});
    travailleur("a", {{"nom", "Amani"}, {"suiviPresence", true}, {"salaire", 1680}, {"devise", "USD"},
                      {"rubriques", QVariantMap{{"prime", QVariantMap{{"mode", "pct"}, {"valeur", 10}}},
                                                {"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 5}}}}}});
    marsPresent("a");
    // Every working day on time but Tuesday the 10th, missed.
    travailleur("b", {{"nom", "Bora"}, {"suiviPresence", true}, {"salaire", 840}, {"devise", "USD"}});
    // Bora has 20 records for 21 planned days. The missing Tuesday costs 8 hours at 840 / 168 = 5,
    // the 40 expected below.
    QList<QPair<QString, QVariantMap>> jours;
    for (QDate d(2026, 3, 1); d.month() == 3; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5 && d.day() != 9 && d.day() != 10)
            jours.append({paieDoc(d.toString("yyyy-MM-dd"), "b"), paieJour("b", d.toString("yyyy-MM-dd"), 480, 960)});
    }
    seed(jours);
    travailleur("c", {{"nom", "Chance"}, {"salaire", 500}, {"devise", "USD"}}); // not followed
    signInAs("tenant_admin");

    const QVariantMap etat = call("rhEtatDePaie", {{"annee", 2026}, {"mois", 3}});
    const QVariantList colonnes = etat.value("colonnes").toList();
    // Overtime stands before the first item and the time deducted just before the first deduction.
    // The items themselves keep their ordre, which leaves the gain Logement at the end.
    EXPECT_EQ(paieNoms(colonnes), (QStringList{"Heures sup.", "Prime", "Retards et absences", "CNSS",
                                               "Transport", "Logement"}));
    // 168 planned hours. Amani at 10 an hour: 1 h over at 1.5 is 15, 30 min
    // late 5; gross 1680 + 15 + 168 = 1863, CNSS 5 % of it 93.15, net
    // 1863 - 5 - 93.15 = 1764.85. Bora at 5 an hour misses 8 h: 40, net 800.
    const QVariantList lignes = etat.value("lignes").toList();
    // The rows are read by index from here on, so a wrong count has to stop the test.
    ASSERT_EQ(lignes.size(), 3);
    const QVariantMap amani = lignes.at(0).toMap();
    EXPECT_DOUBLE_EQ(amani.value("brut").toDouble(), 1863);
    // The two computed columns have fixed ids, heuresSup and retardsAbsences, next to the ids of
    // the stored items.
    EXPECT_EQ(amani.value("rubriques").toMap(),
              (QVariantMap{{"heuresSup", 15.0}, {"prime", 168.0}, {"retardsAbsences", 5.0}, {"cnss", 93.15}}));
    EXPECT_DOUBLE_EQ(amani.value("net").toDouble(), 1764.85);
    const QVariantMap bora = lignes.at(1).toMap();
    EXPECT_EQ(bora.value("rubriques").toMap(), (QVariantMap{{"retardsAbsences", 40.0}}));
    EXPECT_DOUBLE_EQ(bora.value("net").toDouble(), 800);
    // Not followed and without items: the row has nothing between its base and its net.
    EXPECT_TRUE(lignes.at(2).toMap().value("rubriques").toMap().isEmpty());

    // These ids are added to the base; any other id in a row is taken as a deduction. A new gain
    // in this test would have to be listed here.
    const QStringList gains{"heuresSup", "prime", "logement"};
    for (const QVariant& v : lignes) {
        const QVariantMap l = v.toMap();
        // Summed in whole cents, so that adding doubles such as 93.15 cannot leave a tiny
        // difference. Despite its name, net collects the deductions. For Amani: 168000 + 1500 +
        // 16800 = 186300, less 500 + 9315 = 9815, gives 176485, the printed 1 764,85.
        qint64 brut = std::llround(l.value("base").toDouble() * 100);
        qint64 net = 0;
        const QVariantMap rubriques = l.value("rubriques").toMap();
        for (auto it = rubriques.cbegin(); it != rubriques.cend(); ++it)
            (gains.contains(it.key()) ? brut : net) += std::llround(it.value().toDouble() * 100);
        EXPECT_EQ(brut, std::llround(l.value("brut").toDouble() * 100)) << l.value("nom").toString().toStdString();
        EXPECT_EQ(brut - net, std::llround(l.value("net").toDouble() * 100)) << l.value("nom").toString().toStdString();
    }

    // Printed: each row's figures, in its columns.
    const PdfReadBack pdf(services::EtatPaiePdf::compose(2026, etat, 3, {}, {}).build());
    EXPECT_TRUE(pdf.has("Retards et absences"));
    // Base, gross, overtime, bonus, time deducted, CNSS and net, in the order of the columns. The
    // printed figures use a space for thousands and a comma for decimals, which whole amounts do
    // without.
    EXPECT_TRUE(pdf.has("1 680 1 863 15 168 5 93,15 1 764,85"));
    // An item that Bora does not have prints nothing, not a 0, so the 40 follows directly on the
    // gross.
    EXPECT_TRUE(pdf.has("840 840 40 800"));
    pdf.shoot(0, QStringLiteral("etat-de-paie-colonnes"));

    // Neither time deducted nor overtime paid: neither column.
    regles();
    // March is over, but the columns follow the rules as they now stand: with regles() alone,
    // neither switch is set.
    EXPECT_EQ(paieNoms(call("rhEtatDePaie", {{"annee", 2026}, {"mois", 3}}).value("colonnes").toList()),
              (QStringList{"Prime", "CNSS", "Transport", "Logement"}));
}

// On 15 April: January is over and paid an advance, April open.
TEST_F(PayrollTest, APaidOrClosedMonthKeepsItsSalaryAndAnOpenOneFollowsTheEdits)
{
    // The worker is not followed, so the figures come from the salary and the advances alone.
    regles();
    const auto salaire = [this](double montant) {
        travailleur("w1", {{"nom", "Amani"}, {"salaire", montant}, {"devise", "USD"}});
    };
    const auto slip = [this](int mois) { return bulletin("w1", 2026, mois).value("bulletin").toMap(); };
    salaire(750);
    signInAs("tenant_admin");
    avance("w1", 200, "2026-01");
    // 750 less the advance of 200 leaves 550. The net already covers the advance, so nothing is
    // carried into the later months.
    EXPECT_DOUBLE_EQ(slip(1).value("net").toDouble(), 750);
    EXPECT_DOUBLE_EQ(slip(1).value("resteAPayer").toDouble(), 550);
    // Carried from January, February and March are computed too, over: they keep 750 as well.
    EXPECT_DOUBLE_EQ(slip(4).value("net").toDouble(), 750);

    // The edit comes after January to April have been computed at 750. The three months that are
    // over must keep that figure; April was computed too, but is still open and follows.
    salaire(1500);
    const QVariantMap janvier = slip(1);
    EXPECT_DOUBLE_EQ(janvier.value("net").toDouble(), 750);
    EXPECT_DOUBLE_EQ(janvier.value("base").toDouble(), 750);
    EXPECT_DOUBLE_EQ(janvier.value("resteAPayer").toDouble(), 550);
    EXPECT_DOUBLE_EQ(slip(3).value("net").toDouble(), 750);
    EXPECT_DOUBLE_EQ(slip(4).value("net").toDouble(), 1500);

    // Once an advance is paid on it, April keeps 1 500; May, to come, takes the next edit.
    avance("w1", 100, "2026-04");
    // The order matters: the advance is asked for while the salary is 1500, and only then does the
    // salary change. Without that advance April would follow to 2000, as it followed the edit
    // before.
    salaire(2000);
    const QVariantMap avril = slip(4);
    EXPECT_DOUBLE_EQ(avril.value("net").toDouble(), 1500);
    // 1500 less the 100 advanced on April. January's 200 were covered by January and do not come
    // back here.
    EXPECT_DOUBLE_EQ(avril.value("resteAPayer").toDouble(), 1400);
    EXPECT_DOUBLE_EQ(slip(5).value("net").toDouble(), 2000);
    // The statement has to show the same kept figures as the slip. If it read the worker's salary
    // afresh, it would print 2000 for April.
    const QVariantList lignes = call("rhEtatDePaie", {{"annee", 2026}, {"mois", 4}}).value("lignes").toList();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_DOUBLE_EQ(lignes.at(0).toMap().value("net").toDouble(), 1500);
    EXPECT_DOUBLE_EQ(lignes.at(0).toMap().value("resteAPayer").toDouble(), 1400);
}

// The same rule as for the salary, now for the items: both the list of items and the worker's own
// settings change after March has been computed.
TEST_F(PayrollTest, AClosedMonthKeepsThePayItemsItWasComputedWith)
{
    regles();
    travailleur("w2", {{"nom", "Bora"}, {"salaire", 1000}, {"devise", "USD"},
                       {"rubriques", QVariantMap{{"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 10}}}}}});
    signInAs("tenant_admin");
    // Asking for the slip here is part of the setup: March has to have been computed with CNSS
    // before the item is withdrawn. 1000 less 10 % is 900.
    EXPECT_DOUBLE_EQ(bulletin("w2", 2026, 3).value("bulletin").toMap().value("net").toDouble(), 900);

    // CNSS withdrawn, a bonus set instead.
    seed({{"tenants/t1/rhRubriques/cnss", {{"nom", "CNSS"}, {"sens", "retenue"}, {"ordre", 2}, {"actif", false}}}});
    // The worker is written again with prime alone, so the setting for cnss is gone from the
    // record as well as from the items in use.
    travailleur("w2", {{"nom", "Bora"}, {"salaire", 1000}, {"devise", "USD"},
                       {"rubriques", QVariantMap{{"prime", QVariantMap{{"mode", "pct"}, {"valeur", 10}}}}}});
    const QVariantMap mars = bulletin("w2", 2026, 3).value("bulletin").toMap();
    EXPECT_DOUBLE_EQ(mars.value("net").toDouble(), 900);
    // Names are checked next to the net, to show that the old lines come back and not merely the
    // old total: no Prime, and CNSS still there.
    EXPECT_EQ(paieNoms(mars.value("remuneration").toList()), QStringList{"Salaire de base"});
    EXPECT_EQ(paieNoms(mars.value("retenues").toList()), QStringList{"CNSS"});
    const QVariantMap avril = bulletin("w2", 2026, 4).value("bulletin").toMap();
    // The open month takes the new settings: 1000 and a bonus of 10 %, with no deduction.
    EXPECT_DOUBLE_EQ(avril.value("net").toDouble(), 1100);
    EXPECT_EQ(paieNoms(avril.value("remuneration").toList()), (QStringList{"Salaire de base", "Prime"}));

    // March's statement still has the column of the item it was paid with.
    const QVariantMap etat = call("rhEtatDePaie", {{"annee", 2026}, {"mois", 3}});
    // CNSS is withdrawn but keeps its column, in its old place, because a March row still has an
    // amount for it. Prime is in use today and has a column too, although nobody has it in March.
    EXPECT_EQ(paieNoms(etat.value("colonnes").toList()), (QStringList{"Prime", "CNSS", "Transport", "Logement"}));
    EXPECT_EQ(etat.value("lignes").toList().at(0).toMap().value("rubriques").toMap(),
              (QVariantMap{{"cnss", 100.0}}));
}

// Two barriers: a member of the workspace without the HR right, and an administrator of a
// different workspace.
TEST_F(PayrollTest, PayIsRefusedToAPlainUser)
{
    regles();
    travailleur("w1", {{"salaire", 100}});
    // No rights are passed, so this agent is the plain member. The advance test signs in the same
    // role with canHr and is let through.
    signInAs("agent");
    const QVariantMap mois{{"travailleurId", "w1"}, {"annee", 2026}, {"mois", 3}};
    EXPECT_EQ(refusal("presenceMois", mois), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("rhBulletinDePaie", mois), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("rhEtatDePaie", {{"annee", 2026}, {"mois", 3}}), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("rhAvanceSurSalaire", {{"travailleurId", "w1"}, {"montant", 5}}), "PERMISSION_DENIED");
    // The refused advance must not have left a request behind for somebody to validate.
    EXPECT_TRUE(enAttente().isEmpty());
    // An administrator may ask for slips, but in their own workspace. w1 is looked up in t2, where
    // it does not exist, so the answer is NOT_FOUND and not a denial.
    signInAs("tenant_admin", "t2");
    EXPECT_EQ(refusal("rhBulletinDePaie", mois), "NOT_FOUND"); // another workspace's worker
}

} // namespace
} // namespace zerya::test
