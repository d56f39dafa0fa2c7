/*
 * Feeds fixed values to the byte, duration, button-text and date helpers and compares the French
 * texts they return. The date helpers take the present instant and the zone as arguments, so the
 * tests pass both and depend on no real clock. The last check alone calls plageDuJour without
 * arguments, which takes its time from the virtual clock put in place just before.
 */
#include "base/clock.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/time_format.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;

namespace {

// A named zone rather than a fixed offset: the daylight-saving tests need its 23-hour and 25-hour
// days.
const QTimeZone& paris()
{
    static const QTimeZone zone("Europe/Paris");
    return zone;
}

// A Paris wall-clock time in 2025. The year is fixed because the weekdays and clock-change days
// expected below belong to it.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), paris());
}

TEST(FormattersTest, FormatBytes)
{
    // Units step by 1024 and the decimal mark is a comma: 1536 / 1024 gives "1,5 Ko". Plain bytes
    // carry no decimal, nor do amounts from 100 upwards. Absent, zero and negative sizes all give
    // an empty text.
    const struct {
        std::optional<qint64> bytes;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {0, ""},
        {-5, ""},
        {1, "1 o"},
        {1023, "1023 o"},
        {1024, "1,0 Ko"},
        {1536, "1,5 Ko"},
        {102359, "100,0 Ko"}, // 99.96 Ko keeps one decimal, rounded
        {102400, "100 Ko"},
        {5242880, "5,0 Mo"},
        {1073741824LL * 3 / 2, "1,5 Go"},
        {1099511627776LL * 2048, "2048 To"}, // no unit beyond To
    };
    // The -999 merely labels the absent size in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(formatBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes.value_or(-999);
}

TEST(FormattersTest, FormatDurations)
{
    using std::chrono::milliseconds;
    // Milliseconds are cut, not rounded, and the hours appear from 3600 seconds on. 36,000,000 +
    // 61,500 ms is 36,061.5 s: 10 hours, 1 minute and 1 second.
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {5'000, "0:05"},          {65'000, "1:05"},          {(59 * 60 + 59) * 1000, "59:59"},
        {3'725'000, "1:02:05"},   {3'600'000, "1:00:00"},    {999, "0:00"},
        {36'000'000 + 61'500, "10:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(milliseconds(c.ms)), QString::fromUtf8(c.text)) << c.ms;
    // Absent, zero and negative durations give no text, but 999 ms gives "0:00": emptiness is
    // decided on the milliseconds, before they are cut to seconds.
    EXPECT_EQ(formatDurationMs(std::nullopt), QString());
    EXPECT_EQ(formatDurationMs(0), QString());
    EXPECT_EQ(formatDurationMs(-20), QString());
    EXPECT_EQ(formatDurationMs(999), QStringLiteral("0:00"));
    EXPECT_EQ(formatDurationMs(65'000), QStringLiteral("1:05"));
}

TEST(FormattersTest, TextsForButtons)
{
    // Qt takes a single "&" in a button's text as a shortcut mark, so each one is doubled, even
    // those already in pairs: the three in "A&&B&" become six.
    EXPECT_EQ(mnemonicSafe("Stock & inventaire"), "Stock && inventaire");
    EXPECT_EQ(mnemonicSafe("A&&B&"), "A&&&&B&&");
    EXPECT_EQ(mnemonicSafe("Réglages"), "Réglages");
}

TEST(TimeFormatTest, DayTextsAroundWednesday12March2025)
{
    const QDateTime now = at(3, 12, 15, 0);
    // Two to six days back show the weekday. 5 March, seven days back, is a Wednesday like the
    // present day and shows its date instead.
    const struct {
        QDateTime when;
        const char* separator;
        const char* note;
        const char* conversation;
    } cases[] = {
        {at(3, 12, 9, 5), "Aujourd'hui", "Aujourd'hui à 09:05", "09:05"},
        {at(3, 12, 23, 40), "Aujourd'hui", "Aujourd'hui à 23:40", "23:40"}, // later today
        {at(3, 11, 9, 5), "Hier", "Hier à 09:05", "Hier"},
        {at(3, 11, 0, 0), "Hier", "Hier à 00:00", "Hier"},
        {at(3, 8, 9, 5), "samedi", "samedi à 09:05", "samedi"},
        {at(3, 6, 9, 5), "jeudi", "jeudi à 09:05", "jeudi"},
        {at(3, 5, 9, 5), "05 mars 2025", "05/03/2025 à 09:05", "05/03/2025"},
        {at(3, 1, 9, 5), "01 mars 2025", "01/03/2025 à 09:05", "01/03/2025"},
        {at(3, 13, 9, 5), "jeudi", "jeudi à 09:05", "jeudi"}, // tomorrow
    };
    for (const auto& c : cases) {
        const std::string label = c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(TimeFormat::daySeparator(c.when, now, paris()), QString::fromUtf8(c.separator)) << label;
        EXPECT_EQ(TimeFormat::noteStamp(c.when, now, paris()), QString::fromUtf8(c.note)) << label;
        EXPECT_EQ(TimeFormat::conversationStamp(c.when, now, paris()), QString::fromUtf8(c.conversation)) << label;
    }
    EXPECT_EQ(TimeFormat::hm(at(3, 12, 9, 5), paris()), QStringLiteral("09:05"));
    EXPECT_EQ(TimeFormat::dayHour(at(3, 12, 9, 5), paris()), QStringLiteral("mer. 12 mars à 09:05"));
    // Instants are shown in the zone asked for, whatever zone they carry.
    EXPECT_EQ(TimeFormat::hm(at(3, 12, 9, 5).toUTC(), paris()), QStringLiteral("09:05"));
}

TEST(TimeFormatTest, DaysAreCalendarDaysAcrossDaylightSavingChanges)
{
    // 30 March 2025 lasts 23 hours in Paris: its midnight is only 23 hours
    // before the next one, which must still read as yesterday.
    const QDateTime now = at(3, 31, 0, 30);
    const QDateTime yesterday = at(3, 30, 0, 30);
    // Confirms the premise against the zone data: 82,800 seconds divided by a day of 86,400 would
    // count 0 days, not 1.
    ASSERT_EQ(yesterday.secsTo(now), 23 * 3600);
    EXPECT_EQ(TimeFormat::dayDifference(yesterday, now, paris()), 1);
    EXPECT_EQ(TimeFormat::daySeparator(yesterday, now, paris()), QStringLiteral("Hier"));
    EXPECT_EQ(TimeFormat::conversationStamp(yesterday, now, paris()), QStringLiteral("Hier"));

    // 26 October 2025 lasts 25 hours: a stamp 24 hours before 23:30 on the
    // 27th is still on the 26th (one day), not two.
    const QDateTime lateNow = QDateTime(QDate(2025, 10, 27), QTime(23, 30), paris());
    // 00:10 comes before the clocks go back, so 48 h 20 min pass until lateNow; elapsed time
    // divided by 24 hours would count two days.
    const QDateTime before = QDateTime(QDate(2025, 10, 26), QTime(0, 10), paris());
    EXPECT_EQ(TimeFormat::dayDifference(before, lateNow, paris()), 1);
    EXPECT_EQ(TimeFormat::noteStamp(before, lateNow, paris()), QStringLiteral("Hier à 00:10"));

    // Seven calendar days spanning the spring change: the date, not the weekday.
    EXPECT_EQ(TimeFormat::daySeparator(at(3, 27, 12, 0), at(4, 3, 9, 0), paris()), QStringLiteral("27 mars 2025"));
}

TEST(FormattersTest, PlageDuJourIsTodaysLocalMidnightTwice)
{
    // 23:30 UTC on the 12th is already the 13th in Paris.
    const QDateTime now(QDate(2025, 3, 12), QTime(23, 30), Qt::UTC);
    const DateRange range = plageDuJour(now, paris());
    EXPECT_EQ(range.start, range.end);
    EXPECT_EQ(range.start, QDateTime(QDate(2025, 3, 13), QTime(0, 0), paris()));

    VirtualClock clock(QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC));
    ScopedClock scoped(clock);
    const DateRange today = plageDuJour();
    // Without a zone the day is the machine's local one, so the expected date is converted the
    // same way: at UTC+14, 10:00 UTC is already 2 June.
    EXPECT_EQ(today.start.date(), clock.now().toLocalTime().date());
    EXPECT_EQ(today.start.time(), QTime(0, 0));
}

} // namespace
