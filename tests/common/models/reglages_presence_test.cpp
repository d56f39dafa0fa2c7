/*
 * Pins how attendance rules are read from a stored map, written back and applied to a date.
 * fromMap fills the gaps with defaults, toMap must give a map that fromMap reads back as equal
 * rules, and duJour combines the holiday list with the weekly schedule into the answer for one
 * date. Rules read from an empty map have a default week, while rules built with no arguments have
 * none, and both are tested.
 */
#include "common/models/reglages_presence.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::HoraireDuJour;
using models::JourFerie;
using models::JourHoraire;
using models::ReglagesPresence;

namespace {

// A null that is present under its key: this QVariant is valid and holds nullptr, unlike a missing
// key, and both must read as the default.
const QVariant kRpNull = QVariant::fromValue(nullptr);

// A failed ASSERT_EQ leaves only this helper, so the calling test still runs its own expectations.
void expectSemaineParDefaut(const ReglagesPresence& r)
{
    ASSERT_EQ(r.horaire.keys(), models::joursSemaineCles());
    for (const QString& cle : models::joursSemaineCles()) {
        const JourHoraire j = r.horaire.value(cle);
        EXPECT_EQ(j.ouvre, cle != "sam" && cle != "dim") << cle.toStdString();
        // 480 is 8 × 60, or 08:00, and 1020 is 17 × 60, or 17:00. The closed days have these times
        // too.
        EXPECT_EQ(j.debutMin(), 480) << cle.toStdString();
        EXPECT_EQ(j.finMin(), 1020) << cle.toStdString();
    }
}

} // namespace

TEST(ReglagesPresenceTest, AMissingDocumentOrAnEmptyScheduleReadsTheDefaults)
{
    // Nothing stored, an empty schedule and explicit nulls must all end in the same rules.
    for (const QVariantMap& stored : {QVariantMap(), QVariantMap{{"horaire", QVariantMap()}},
                                      QVariantMap{{"horaire", kRpNull}, {"feries", kRpNull}, {"graceMin", kRpNull},
                                                  {"formuleChange", kRpNull}, {"antiRebondMin", kRpNull}}}) {
        const ReglagesPresence r = ReglagesPresence::fromMap(stored);
        expectSemaineParDefaut(r);
        EXPECT_TRUE(r.feries.isEmpty());
        EXPECT_EQ(r.graceMin, 0);
        EXPECT_EQ(r.depuis, "");
        EXPECT_FALSE(r.deduireTemps || r.payerHeuresSup);
        // The defaults for coefHeuresSup and antiRebondMin are not 0, so a reader that turned a
        // missing number into 0 would fail here.
        EXPECT_EQ(r.coefHeuresSup, 1.0);
        EXPECT_EQ(r.antiRebondMin, 2);
        EXPECT_EQ(r.tauxChange, 0.0);
        EXPECT_EQ(r.deviseRestitution, "");
        EXPECT_EQ(r.formuleChange, "diviser");
    }
    // Unlike the rules built with no arguments, which have no working day at all.
    EXPECT_TRUE(ReglagesPresence().horaire.isEmpty());
}

TEST(ReglagesPresenceTest, AStoredScheduleClosesTheWeekdaysItLacks)
{
    // One stored weekday is enough to switch off the default open week: the other six days are
    // closed and only keep default times. The unknown key "autre" is dropped, which the comparison
    // of keys shows.
    const ReglagesPresence r = ReglagesPresence::fromMap(
        {{"horaire", QVariantMap{{"lun", QVariantMap{{"ouvre", true}, {"debut", "7:30"}, {"fin", "16:00"}}},
                                 {"autre", QVariantMap{{"ouvre", true}}}}}});
    ASSERT_EQ(r.horaire.keys(), models::joursSemaineCles());
    // The text stays as stored, without a leading zero; debutMin turns it into 7 × 60 + 30 = 450.
    EXPECT_EQ(r.horaire.value("lun"), (JourHoraire{true, "7:30", "16:00"}));
    EXPECT_EQ(r.horaire.value("lun").debutMin(), 450);
    for (const QString& cle : models::joursSemaineCles().mid(1))
        EXPECT_EQ(r.horaire.value(cle), (JourHoraire{false, "08:00", "17:00"})) << cle.toStdString();
}

TEST(ReglagesPresenceTest, NumbersAreTruncatedAndFlagsRiseOnlyForTrue)
{
    // Counts of minutes lose their fraction, 7.9 giving 7, while the coefficient and the exchange
    // rate are read as doubles and keep theirs.
    const ReglagesPresence r = ReglagesPresence::fromMap({
        {"graceMin", 7.9},
        {"antiRebondMin", 5},
        {"coefHeuresSup", 2},
        {"tauxChange", 2850.5},
        {"deduireTemps", "true"},
        {"payerHeuresSup", 1},
        {"horaire", QVariantMap{{"mar", QVariantMap{{"ouvre", "true"}}}, {"mer", QVariantMap{{"ouvre", 1}}}}},
        {"feries", QVariantList{QVariantMap{{"date", "01-01"}}, QVariantMap{{"date", "05-01"}, {"paye", false}},
                                QVariantMap{{"date", "06-30"}, {"paye", "false"}}, "pas une table"}},
    });
    EXPECT_EQ(r.graceMin, 7);
    EXPECT_EQ(r.antiRebondMin, 5);
    EXPECT_EQ(r.coefHeuresSup, 2.0);
    EXPECT_EQ(r.tauxChange, 2850.5);
    EXPECT_FALSE(r.deduireTemps);
    EXPECT_FALSE(r.payerHeuresSup);
    EXPECT_FALSE(r.horaire.value("mar").ouvre);
    EXPECT_FALSE(r.horaire.value("mer").ouvre);
    // Four entries are stored, but the text one is not a map and is skipped.
    ASSERT_EQ(r.feries.size(), 3);
    EXPECT_TRUE(r.feries[0].paye);
    EXPECT_FALSE(r.feries[1].paye);
    // paye works the other way round from the flags above: it stays true unless the stored value
    // is the boolean false, so the text "false" does not lower it.
    EXPECT_TRUE(r.feries[2].paye);
}

TEST(ReglagesPresenceTest, WritesItsElevenKeysAndReadsThemBack)
{
    // Each field gets a value other than its default, so a key forgotten by toMap or fromMap
    // breaks the equality at the end.
    ReglagesPresence r;
    r.horaire = ReglagesPresence::horaireParDefaut();
    r.horaire.insert("sam", JourHoraire{true, "09:00", "13:00"});
    r.feries = {JourFerie{"05-01", "Fête du travail", true}, JourFerie{"2025-06-30", "", false}};
    r.graceMin = 10;
    r.depuis = "2025-01-06";
    r.deduireTemps = true;
    r.payerHeuresSup = true;
    r.coefHeuresSup = 1.5;
    r.antiRebondMin = 3;
    r.tauxChange = 2800;
    r.deviseRestitution = "CDF";
    r.formuleChange = "multiplier";

    const QVariantMap stored = r.toMap();
    EXPECT_EQ(stored.size(), 11);
    EXPECT_EQ(stored.value("horaire").toMap().value("sam").toMap(),
              (QVariantMap{{"ouvre", true}, {"debut", "09:00"}, {"fin", "13:00"}}));
    EXPECT_EQ(stored.value("coefHeuresSup").typeId(), QMetaType::Double);
    // 2800 has no fraction, yet it must be stored as a double and not as an integer.
    EXPECT_EQ(stored.value("tauxChange").typeId(), QMetaType::Double);
    EXPECT_EQ(ReglagesPresence::fromMap(stored), r);
}

TEST(ReglagesPresenceTest, DuJourTellsTheScheduleOfADate)
{
    ReglagesPresence r;
    r.horaire = ReglagesPresence::horaireParDefaut();
    // insert replaces the default entry of that weekday. "8h00" and "24:00" are both refused as
    // times, one as a start and one as an end.
    r.horaire.insert("mar", JourHoraire{true, "8h00", "17:00"});
    r.horaire.insert("mer", JourHoraire{true, "08:00", "24:00"});
    r.horaire.insert("dim", JourHoraire{false, "10:00", "12:00"});
    r.horaire.insert("jeu", JourHoraire{true, "7:30", "16:00"});
    r.feries = {
        JourFerie{"05-01", "Fête du travail", false},
        JourFerie{"2025-05-01", "Jamais atteint", true},
        JourFerie{"2025-12-25", "", true},
    };
    const std::optional<int> rien;
    // The expected values go by position: start in minutes, holiday, end in minutes, label,
    // working day, paid holiday.
    const struct {
        QDate jour;
        HoraireDuJour attendu;
    } cas[] = {
        // Monday, default times.
        {{2025, 3, 3}, {480, false, 1020, "Lundi", true, false}},
        // Open but a time is not valid: not a working day, the valid time still given.
        {{2025, 3, 4}, {rien, false, 1020, "Mardi", false, false}},
        {{2025, 3, 5}, {480, false, rien, "Mercredi", false, false}},
        {{2025, 3, 6}, {450, false, 960, "Jeudi", true, false}},
        // Closed days still carry their times.
        {{2025, 3, 9}, {600, false, 720, "Dimanche", false, false}},
        // The yearly holiday matches every year and, first in the list, wins.
        {{2025, 5, 1}, {rien, true, rien, "Fête du travail", false, false}},
        {{2031, 5, 1}, {rien, true, rien, "Fête du travail", false, false}},
        // A dated holiday only that year; without a name, "jour férié".
        {{2025, 12, 25}, {rien, true, rien, "jour férié", false, true}},
        {{2026, 12, 25}, {480, false, 1020, "Vendredi", true, false}},
    };
    // A holiday hides the weekly schedule: 1 May 2025 is a Thursday, open in r, yet it has no
    // times and is not a working day.
    for (const auto& c : cas)
        EXPECT_EQ(r.duJour(c.jour), c.attendu) << c.jour.toString(Qt::ISODate).toStdString();
}

TEST(ReglagesPresenceTest, RulesBuiltWithNoArgumentsWorkNoDay)
{
    const ReglagesPresence r;
    // 3 March 2025 is a Monday, so day i matches name i and the loop covers one whole week.
    for (int i = 0; i < 7; ++i) {
        const HoraireDuJour h = r.duJour(QDate(2025, 3, 3).addDays(i));
        EXPECT_FALSE(h.ouvre);
        EXPECT_FALSE(h.ferie);
        EXPECT_EQ(h.libelle, models::joursSemaineNoms().at(i));
    }
}

TEST(ReglagesPresenceTest, HolidayLabels)
{
    // The month decides whether a date is put into words: 13, 00 and xx name none, so the text
    // comes back as stored, while "12-aa" keeps its day as written.
    const struct {
        const char* date;
        const char* libelle;
    } cas[] = {
        {"05-01", "1 mai"},
        {"08-15", "15 août"},
        {"2025-12-25", "25 décembre 2025"},
        {"2025-02-03", "3 février 2025"},
        {"13-05", "13-05"},
        {"00-05", "00-05"},
        {"12-aa", "aa décembre"},
        {"xx-05", "xx-05"},
        {"2025-12-25-1", "2025-12-25-1"},
        {"Noël", "Noël"},
        {"", ""},
    };
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    for (const auto& c : cas)
        EXPECT_EQ((JourFerie{QString::fromUtf8(c.date), "", true}.libelle()), QString::fromUtf8(c.libelle)) << c.date;
}
