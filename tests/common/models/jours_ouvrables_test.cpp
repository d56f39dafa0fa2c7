/*
 * Checks the count of working days in a period, how many have passed at a reference date, which
 * holidays were taken off and the French phrase that sums this up. The fixture holds the Paris
 * zone while a test runs, and its helpers build local dates and opening rules for
 * JoursOuvrables::entre. Both bounds belong to the period, and only the local calendar day of a
 * date matters, which is why many cases sit on the two changes of hour.
 */
#include "common/models/jours_ouvrables.h"

#include <QTimeZone>

#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace zerya;
using models::JourFerie;
using models::JourHoraire;
using models::JoursOuvrables;
using models::ReglagesPresence;

namespace {

// The local zone is Paris, whose clocks change on 30 March and 26 October 2025.
class JoursOuvrablesTest : public ::testing::Test {
protected:
    // Qt::LocalTime takes its offset from the process's zone, so the result is a Paris time only
    // while m_paris is in place.
    static QDateTime local(int annee, int mois, int jour, int heure = 0, int minute = 0)
    {
        return QDateTime(QDate(annee, mois, jour), QTime(heure, minute), Qt::LocalTime);
    }

    // With the default schedule the week of 3 March has five working days, Monday to Friday.
    static ReglagesPresence parDefaut(QList<JourFerie> feries = {})
    {
        ReglagesPresence r;
        r.horaire = ReglagesPresence::horaireParDefaut();
        r.feries = std::move(feries);
        return r;
    }

    // Only these weekdays open, 08:00 to 17:00.
    static ReglagesPresence seulement(const QStringList& jours)
    {
        ReglagesPresence r;
        // Closed days get an entry too, with the flag false, so the schedule holds each weekday
        // key.
        for (const QString& cle : models::joursSemaineCles())
            r.horaire.insert(cle, JourHoraire{jours.contains(cle), "08:00", "17:00"});
        return r;
    }

private:
    // An instance member, so it is built before the test body and lives until the body has ended.
    const test::LocalZone m_paris{"Europe/Paris"};
};

} // namespace

TEST_F(JoursOuvrablesTest, TheZoneIsParis)
{
    // Winter +1 h, summer +2 h: the tests below span real changes of hour.
    EXPECT_EQ(local(2025, 3, 29, 12).offsetFromUtc(), 3600);
    EXPECT_EQ(local(2025, 3, 31, 12).offsetFromUtc(), 7200);
}

TEST_F(JoursOuvrablesTest, CountsTheWorkingDaysOfAWeek)
{
    // Monday 3 to Sunday 9 March 2025.
    const QDateTime lundi = local(2025, 3, 3);
    const QDateTime dimanche = local(2025, 3, 9);
    // Dated holiday on Thursday 6 March, reference the same day: the week's 5 days less 1 give a
    // total of 4, and Monday to Thursday less the holiday give 3 passed. Whether a holiday is paid
    // changes nothing here.
    const struct {
        const char* nom;
        QList<JourFerie> feries;
        QDateTime reference;
        int total;
        // The reference day itself counts as passed. The value stays between 0, for a reference
        // before the period, and the total, for one after it.
        int ecoules;
        // Holidays of the whole period, even those after the reference: with the reference on 4
        // March, the one on 7 March is still listed. A holiday on a closed Saturday is left out,
        // and a name shared by two days appears once.
        QStringList deduits;
        // The "sur" part goes away once all days have passed. One distinct name is spelled out
        // even when it removed two days; two names become a count.
        const char* phrase;
    } cas[] = {
        {"semaine", {}, local(2025, 3, 5), 5, 3, {}, "3 jours ouvrables sur 5"},
        {"l'après-midi compte le jour", {}, local(2025, 3, 5, 15, 30), 5, 3, {}, "3 jours ouvrables sur 5"},
        {"un seul écoulé", {}, lundi, 5, 1, {}, "1 jour ouvrable sur 5"},
        {"rien d'écoulé", {}, local(2025, 3, 1), 5, 0, {}, "0 jour ouvrable sur 5"},
        {"après la période", {}, local(2025, 4, 1), 5, 5, {}, "5 jours ouvrables"},
        {"férié mardi", {JourFerie{"03-04", "Mardi gras", true}}, dimanche, 4, 4, {"Mardi gras"},
         "4 jours ouvrables — Mardi gras déduit"},
        {"férié daté non payé", {JourFerie{"2025-03-06", "Pont", false}}, local(2025, 3, 6), 4, 3, {"Pont"},
         "3 jours ouvrables sur 4 — Pont déduit"},
        {"férié samedi", {JourFerie{"03-08", "Samedi saint", true}}, dimanche, 5, 5, {}, "5 jours ouvrables"},
        {"férié d'une autre année", {JourFerie{"2024-03-04", "Ancien", true}}, dimanche, 5, 5, {},
         "5 jours ouvrables"},
        {"même nom deux fois",
         {JourFerie{"03-04", "Pont", true}, JourFerie{"2025-03-05", "Pont", false}},
         dimanche, 3, 3, {"Pont"}, "3 jours ouvrables — Pont déduit"},
        {"deux fériés sans nom",
         {JourFerie{"03-04", "", true}, JourFerie{"2025-03-05", "", true}},
         dimanche, 3, 3, {"jour férié"}, "3 jours ouvrables — jour férié déduit"},
        {"deux fériés",
         {JourFerie{"2025-03-03", "Premier", true}, JourFerie{"03-07", "Second", false}},
         local(2025, 3, 4), 3, 1, {"Premier", "Second"}, "1 jour ouvrable sur 3 — 2 fériés déduits"},
    };
    for (const auto& c : cas) {
        const JoursOuvrables j = JoursOuvrables::entre(parDefaut(c.feries), lundi, dimanche, c.reference);
        EXPECT_EQ(j.total, c.total) << c.nom;
        EXPECT_EQ(j.ecoules, c.ecoules) << c.nom;
        EXPECT_EQ(j.feriesDeduits, c.deduits) << c.nom;
        EXPECT_EQ(j.phrase(), QString::fromUtf8(c.phrase)) << c.nom;
    }
}

TEST_F(JoursOuvrablesTest, OnlyTheLocalDayOfEachDateCounts)
{
    // 23:30 UTC on Tuesday is already Wednesday in Paris; 23:59 on the last
    // day still includes it.
    const QDateTime reference(QDate(2025, 3, 4), QTime(23, 30), QTimeZone::utc());
    // The first bound is a minute before Tuesday and the last a minute after Friday begins, yet
    // both Monday and Friday count. Counting spans of 24 hours would lose a day.
    const JoursOuvrables j =
        JoursOuvrables::entre(parDefaut(), local(2025, 3, 3, 23, 59), local(2025, 3, 7, 0, 1), reference);
    EXPECT_EQ(j.total, 5);
    EXPECT_EQ(j.ecoules, 3);
}

TEST_F(JoursOuvrablesTest, EmptyPeriodsAndRules)
{
    // Rules built with no schedule open no day, so the result equals an empty one.
    const JoursOuvrables sansHoraire =
        JoursOuvrables::entre(ReglagesPresence(), local(2025, 3, 1), local(2025, 3, 31), local(2025, 3, 15));
    EXPECT_EQ(sansHoraire, JoursOuvrables());
    EXPECT_EQ(sansHoraire.phrase(), "Aucun jour ouvrable sur la période.");

    // The holiday lies between the two dates, yet reversed bounds give no deduction either.
    const JoursOuvrables aRebours =
        JoursOuvrables::entre(parDefaut({JourFerie{"03-04", "Mardi gras", true}}), local(2025, 3, 9),
                              local(2025, 3, 3), local(2025, 3, 9));
    EXPECT_EQ(aRebours, JoursOuvrables());
}

TEST_F(JoursOuvrablesTest, ALongPeriodCountsOnlyItsFirst800Days)
{
    // With each weekday open and no holiday, the total equals the number of days visited, which
    // makes the limit visible.
    const ReglagesPresence toujours = seulement(models::joursSemaineCles());
    const JoursOuvrables j = JoursOuvrables::entre(toujours, QDate(2025, 1, 1), QDate(2030, 1, 1), QDate(2040, 1, 1));
    EXPECT_EQ(j.total, 800);
    EXPECT_EQ(j.ecoules, 800);
    // Both ends count, so adding 799 days gives exactly 800, the longest period counted in full.
    // The null reference does not affect the total.
    EXPECT_EQ(JoursOuvrables::entre(toujours, QDate(2025, 1, 1), QDate(2025, 1, 1).addDays(799), QDate()).total, 800);
}

TEST_F(JoursOuvrablesTest, AChangeOfHourNeitherSkipsNorRepeatsADay)
{
    // 30 March lasts 23 hours, so steps of 24 hours from midnight on the 29th would reach 01:00 on
    // the 31st, past the last bound. 26 October lasts 25 hours, and the same step would land at
    // 23:00 on that same day and count it twice.
    const struct {
        const char* nom;
        QStringList ouverts;
        QList<JourFerie> feries;
        QDateTime premier;
        QDateTime dernier;
        // Autumn holidays: the open days are 26 October, 27 October and 2 November; the first two
        // are holidays, so 1 remains.
        int total;
        QStringList deduits;
    } cas[] = {
        // The day after the spring change is the last day: still counted.
        {"printemps, dernier jour", {"lun"}, {}, local(2025, 3, 29), local(2025, 3, 31), 1, {}},
        // The day of the autumn change is visited once.
        {"automne, jour du changement", {"dim"}, {}, local(2025, 10, 26), local(2025, 11, 1), 1, {}},
        {"printemps, deux semaines", models::joursSemaineCles(), {}, local(2025, 3, 24), local(2025, 4, 6), 14, {}},
        {"automne, deux semaines", models::joursSemaineCles(), {}, local(2025, 10, 20), local(2025, 11, 2), 14, {}},
        // Holidays across the changes, yearly and dated, paid or not.
        {"printemps, fériés",
         {"lun", "mar", "mer", "jeu", "ven"},
         {JourFerie{"03-31", "Lendemain", false}, JourFerie{"2025-04-01", "Daté", true}},
         local(2025, 3, 29),
         local(2025, 4, 1),
         0,
         {"Lendemain", "Daté"}},
        {"automne, fériés",
         {"dim", "lun"},
         {JourFerie{"10-26", "Changement", true}, JourFerie{"2025-10-27", "Daté", false}},
         local(2025, 10, 25),
         local(2025, 11, 2),
         1,
         {"Changement", "Daté"}},
    };
    for (const auto& c : cas) {
        ReglagesPresence r = seulement(c.ouverts);
        r.feries = c.feries;
        // The last day is also the reference, so the days passed must equal the total.
        const JoursOuvrables j = JoursOuvrables::entre(r, c.premier, c.dernier, c.dernier);
        EXPECT_EQ(j.total, c.total) << c.nom;
        EXPECT_EQ(j.ecoules, c.total) << c.nom;
        EXPECT_EQ(j.feriesDeduits, c.deduits) << c.nom;
    }
}
