/*
 * Covers the scheduled message model: reading stored maps, naming the audience, labelling status
 * and repeat, and splitting the list into upcoming and past sends. Maps from different writers
 * carry different fields, so many cases show what a missing or unusual field falls back to. No
 * store is involved; only the send-time fallback depends on a clock, which its test replaces.
 */
#include "templates/models/scheduled_message.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::ScheduledMessage;

namespace {

TEST(ScheduledMessageTest, ReadsRequestsOfEveryWriter)
{
    const QDateTime at(QDate(2026, 3, 2), QTime(8, 15), Qt::UTC);
    // Holds both a rendered body and a text; for a template the rendered body must win, and "text"
    // is ignored.
    const QVariantMap byTemplate{{"type", "template"},
                                 {"templateName", "promo"},
                                 {"renderedBody", "Bonjour Awa"},
                                 {"text", "ignoré"},
                                 {"target", QVariantMap{{"mode", "stage"}, {"stage", "Devis"}}},
                                 {"sendAt", at},
                                 {"repeat", "weekly"},
                                 {"status", "sent"}};
    const ScheduledMessage t = ScheduledMessage::fromMap("a", byTemplate);
    EXPECT_TRUE(t.isTemplate());
    EXPECT_FALSE(t.isPending());
    EXPECT_TRUE(t.repeats());
    EXPECT_EQ(t.body, "Bonjour Awa");
    EXPECT_EQ(t.templateName, std::optional<QString>("promo"));
    EXPECT_EQ(t.stage, std::optional<QString>("Devis"));
    EXPECT_EQ(t.sendAt, at);
    // Needed beside the equality above, which compares instants only and would also pass for a
    // time left in UTC.
    EXPECT_EQ(t.sendAt.timeSpec(), Qt::LocalTime);

    // Another writer: a plain text to everyone, once.
    const ScheduledMessage other =
        ScheduledMessage::fromMap("b", {{"text", "Rappel"}, {"sendAt", at}, {"status", "pending"}});
    // With type, target and repeat all missing, the message reads as a plain text sent once to
    // everyone.
    EXPECT_FALSE(other.isTemplate());
    EXPECT_EQ(other.type, "text");
    EXPECT_EQ(other.body, "Rappel");
    EXPECT_EQ(other.templateName, std::nullopt);
    EXPECT_EQ(other.mode, "all");
    EXPECT_FALSE(other.repeats());
    EXPECT_TRUE(other.isPending());
    EXPECT_EQ(other.targetStage(), "Tous les contacts");
}

TEST(ScheduledMessageTest, ASendTimeThatIsNotATimestampReadsAsNow)
{
    VirtualClock clock(QDateTime(QDate(2026, 5, 1), QTime(9, 30), Qt::UTC));
    // Puts the fixed clock in place until the end of the test, so "now" is an exact value that can
    // be compared.
    const ScopedClock scoped(clock);
    // Nothing at all, a date written as text and a number of milliseconds are each refused as a
    // send time; neither of the last two is parsed.
    for (const QVariant& stored : {QVariant(), QVariant("2026-01-01T00:00:00Z"), QVariant(1700000000000LL)})
        EXPECT_EQ(ScheduledMessage::fromMap("x", {{"sendAt", stored}}).sendAt, clock.now());
}

TEST(ScheduledMessageTest, NamesTheAudience)
{
    QVariantList phones;
    // Pads the counter to five digits, so 7 gives 243810000007 and the 120 numbers are distinct
    // and equally long.
    for (int i = 0; i < 120; ++i)
        phones.append(QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0')));
    struct Case {
        QVariant target;
        QString label;
    };
    // A stage target without its stage keeps the sentence with empty quotes, and a phone target
    // without a list counts 0. An unknown mode, or a target that is not a map, is named as all
    // contacts.
    const Case cases[] = {
        {QVariantMap{{"mode", "stage"}, {"stage", "Devis"}}, "Étape « Devis »"},
        {QVariantMap{{"mode", "stage"}}, "Étape «  »"},
        {QVariantMap{{"mode", "phones"}, {"phones", phones}}, "120 contact(s) importé(s)"},
        {QVariantMap{{"mode", "phones"}}, "0 contact(s) importé(s)"},
        {QVariantMap{{"mode", "conversation"}}, "1 contact"},
        {QVariantMap{{"mode", "all"}}, "Tous les contacts"},
        {QVariantMap{{"mode", "branche"}}, "Tous les contacts"},
        {QVariant("stage"), "Tous les contacts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(ScheduledMessage::fromMap("x", {{"target", c.target}}).targetStage(), c.label);
    }
}

TEST(ScheduledMessageTest, LabelsStatusAndRepeat)
{
    // An unknown status is shown as stored, here "processing".
    const std::pair<const char*, const char*> statuses[] = {
        {"pending", "Programmé"}, {"sent", "Envoyé"}, {"failed", "Échec"}, {"processing", "processing"}};
    for (const auto& [status, label] : statuses)
        EXPECT_EQ(models::scheduledStatusLabel(status), QString::fromUtf8(label)) << status;
    // Unlike a status, an unknown repeat such as "yearly" gives no label, the same as "none".
    const std::pair<const char*, const char*> repeats[] = {
        {"daily", "chaque jour"}, {"weekly", "chaque semaine"}, {"monthly", "chaque mois"}, {"none", ""}, {"yearly", ""}};
    for (const auto& [repeat, label] : repeats)
        EXPECT_EQ(models::scheduledRepeatLabel(repeat), QString::fromUtf8(label)) << repeat;
}

TEST(ScheduledMessageTest, SplitsPendingFromHistoryNewestFirst)
{
    const QDateTime base(QDate(2026, 3, 1), QTime(10, 0));
    auto message = [&](const char* id, int day, const char* status) {
        ScheduledMessage m;
        m.id = id;
        m.sendAt = base.addDays(day);
        m.status = status;
        return m;
    };
    // In the stream's order: ascending send time. A pending one in the past stays to come.
    const QList<ScheduledMessage> all{message("late", -3, "pending"), message("old", -2, "sent"),
                                      message("mid", 0, "failed"),    message("next", 1, "pending"),
                                      message("odd", 2, "processing")};
    // The split looks at the status, not the date: "late" is three days back but still upcoming,
    // and "odd" lies ahead yet goes to history because it is no longer pending. Upcoming keeps the
    // ascending order, while history is turned round from old, mid, odd to odd, mid, old.
    const models::ScheduledSections s = models::splitScheduled(all);
    QStringList upcoming, history;
    for (const auto& m : s.upcoming)
        upcoming << m.id;
    for (const auto& m : s.history)
        history << m.id;
    EXPECT_EQ(upcoming, QStringList({"late", "next"}));
    EXPECT_EQ(history, QStringList({"odd", "mid", "old"}));
}

} // namespace
