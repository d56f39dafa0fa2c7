/*
 * Checks resultatLocal(), which works out the result of a clock-in on the device from the rules,
 * the moment, the arrival already known and the clock-ins still waiting. Times of day are minutes
 * since midnight, so 8:20 is 500.
 */
#include "attendance/data/resultat_local.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::PointageEnAttente;
using data::resultatLocal;

namespace {

QDateTime rlAt(int day, int h, int m)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m), Qt::LocalTime); // 2 March 2026: a Monday
}

// The default timetable with ten minutes of grace; the cases below show its Monday as 480 to 1020,
// 8:00 to 17:00.
models::ReglagesPresence rlRegles()
{
    models::ReglagesPresence r;
    r.horaire = models::ReglagesPresence::horaireParDefaut();
    r.graceMin = 10;
    return r;
}

} // namespace

TEST(ResultatLocalTest, TheDeviceWorksOutTheDayWhileTheCloudIsAway)
{
    struct Case {
        const char* name;
        bool regles;
        QDateTime moment;
        QString sens;
        std::optional<int> connue;
        QList<PointageEnAttente> attente;
        QVariantMap expected; // the keys checked
    };
    // Only the first entry may count for an arrival on the 2nd: the second is from the day before,
    // and the third, though earlier, is an exit.
    const QList<PointageEnAttente> earlier{{"", rlAt(2, 8, 5), "arrivee"},
                                           {"", rlAt(1, 7, 0), "arrivee"}, // another day
                                           {"", rlAt(2, 7, 30), "sortie"}};
    // Late arrival: 500 is 20 minutes after 480, and the grace of 10 leaves 10 late. Waiting
    // arrival: 8:05 is 485, within the grace, so nothing is late. A known arrival of 470 is
    // preferred to the waiting 485. Early exit: 16:30 is 990, 30 minutes before 1020.
    const Case cases[] = {
        {"late arrival", true, rlAt(2, 8, 20), "arrivee", std::nullopt, {},
         {{"arriveeMin", 500}, {"dejaArrive", false}, {"retardMin", 10}, {"retenueMin", 490},
          {"horaireDebutMin", 480}, {"horaireFinMin", 1020}, {"ouvre", true}, {"sortieMin", QVariant()}}},
        {"an earlier waiting arrival counts", true, rlAt(2, 8, 20), "arrivee", std::nullopt, earlier,
         {{"arriveeMin", 485}, {"arriveeReelleMin", 485}, {"dejaArrive", true}, {"retardMin", 0}}},
        {"the day document wins", true, rlAt(2, 8, 20), "arrivee", 470, earlier,
         {{"arriveeMin", 470}, {"dejaArrive", true}}},
        {"same minute is no second arrival", true, rlAt(2, 8, 20), "arrivee", 500, {},
         {{"dejaArrive", false}}},
        {"early exit", true, rlAt(2, 16, 30), "sortie", 480, {},
         {{"arriveeMin", 480}, {"sortieMin", 990}, {"partiTotMin", 30}, {"dejaArrive", false}, {"sens", "sortie"}}},
        {"exit without arrival", true, rlAt(2, 16, 30), "sortie", std::nullopt, {},
         {{"arriveeMin", QVariant()}, {"retenueMin", QVariant()}, {"sortieMin", 990}}},
        {"rules never read", false, rlAt(2, 8, 20), "arrivee", std::nullopt, {},
         {{"ouvre", false}, {"horaireDebutMin", QVariant()}, {"graceMin", 0}, {"retardMin", 0},
          {"retenueMin", 500}, {"pointe", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap got = resultatLocal(c.regles ? std::optional(rlRegles()) : std::nullopt, c.moment, c.sens,
                                              c.connue, c.attente);
        // Keys not listed in a case go unchecked. An expected empty QVariant matches a key that is
        // absent or holds no value.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// A Monday stored from 23:40 to 17:00 plans nothing: a minute's presence
// that night is no overtime.
TEST(ResultatLocalTest, AReversedSpanIsNoWorkingDay)
{
    models::ReglagesPresence regles = rlRegles();
    regles.horaire.insert(QStringLiteral("lun"), {true, QStringLiteral("23:40"), QStringLiteral("17:00")});
    // 23:25 is minute 1405, so an arrival at 1404 gives one minute of work.
    const QVariantMap got = resultatLocal(regles, rlAt(2, 23, 25), QStringLiteral("sortie"), 1404, {});
    EXPECT_EQ(got.value("ouvre"), QVariant(false));
    EXPECT_EQ(got.value("horaireFinMin"), QVariant());
    EXPECT_EQ(got.value("heuresSupMin"), QVariant(0));
    EXPECT_EQ(got.value("travailMin"), QVariant(1));
}
