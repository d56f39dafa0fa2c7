/*
 * Pins down how a reminder is read from its stored map and what it then answers about itself:
 * label, lateness, display name and search. The reading tests pass maps through
 * Reminder::fromMap(), and the first of them installs a virtual clock because a missing due time
 * is taken from the current one. The other tests fill the fields of a default reminder by hand and
 * hand a fixed "now" to the methods that need it, so they do not depend on the real time.
 */
#include "automations/models/reminder.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;

namespace {

const QDateTime kReadAt(QDate(2026, 3, 5), QTime(14, 30), Qt::UTC);

TEST(Reminder, ReadsTheStoredDocumentTolerantly)
{
    // The clock must be installed before fromMap() runs, since a map without dueAt takes the time
    // of reading. With the real clock the comparison with kReadAt below would fail.
    VirtualClock clock(kReadAt);
    ScopedClock installed(clock);

    const Reminder empty = Reminder::fromMap(QStringLiteral("r0"), {});
    EXPECT_EQ(empty.id, QStringLiteral("r0"));
    EXPECT_EQ(empty.channel, ReminderChannel::Manual);
    EXPECT_EQ(empty.status, ReminderStatus::Pending);
    EXPECT_EQ(empty.dueAt, kReadAt); // due when read
    // Equality of two QDateTime values compares the instant, not the time spec, so the conversion
    // from UTC to local time needs this check of its own.
    EXPECT_EQ(empty.dueAt.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(empty.closedAt || empty.sentAt || empty.canceledAt);
    EXPECT_FALSE(empty.autoSent);
    // Called without an argument, the label measures from the installed clock. Due time and clock
    // are both 14:30 UTC, a distance of 0 seconds.
    EXPECT_EQ(empty.countdownLabel(), QStringLiteral("dans moins d'une minute"));

    const QDateTime due(QDate(2026, 3, 6), QTime(8, 0), Qt::UTC);
    const QDateTime closed(QDate(2026, 3, 6), QTime(9, 15), Qt::UTC);
    // Nearly every key is filled with a value unlike its default, so a field that is not read
    // shows up. The stored key "auto" lands in autoSent, and the extra keys "subject" and
    // "templateParams" must not make the reading fail.
    const Reminder full = Reminder::fromMap(
        QStringLiteral("r1"),
        {{"conversationId", "243810000001"}, {"contactName", "Awa"}, {"phone", "+243 810 000 001"},
         {"email", "awa@exemple.cd"}, {"city", "Kinshasa"}, {"channel", "email"}, {"status", "canceled"},
         {"dueAt", due}, {"note", "Rappeler"}, {"assignedTo", "u1"}, {"outcome", "Déjà commandé"},
         {"error", "Adresse refusée"}, {"auto", true}, {"closedAt", closed}, {"closedByName", "Jean"},
         {"sentAt", closed}, {"templateName", "relance_devis"}, {"canceledAt", closed},
         {"canceledByName", "Marie"}, {"subject", "ignoré"}, {"templateParams", QVariantList{"a"}}});
    EXPECT_EQ(full.conversationId, QStringLiteral("243810000001"));
    EXPECT_EQ(full.email, QStringLiteral("awa@exemple.cd"));
    EXPECT_EQ(full.city, QStringLiteral("Kinshasa"));
    EXPECT_EQ(full.channel, ReminderChannel::Email);
    EXPECT_EQ(full.status, ReminderStatus::Canceled);
    EXPECT_EQ(full.dueAt, due);
    EXPECT_EQ(full.dueAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(full.note, QStringLiteral("Rappeler"));
    EXPECT_EQ(full.assignedTo, QStringLiteral("u1"));
    EXPECT_EQ(full.outcome, QStringLiteral("Déjà commandé"));
    EXPECT_EQ(full.error, QStringLiteral("Adresse refusée"));
    EXPECT_TRUE(full.autoSent);
    // ASSERT rather than EXPECT: closedAt is dereferenced next, which is undefined on an empty
    // optional.
    ASSERT_TRUE(full.closedAt && full.sentAt && full.canceledAt);
    EXPECT_EQ(*full.closedAt, closed);
    EXPECT_EQ(full.closedByName, QStringLiteral("Jean"));
    EXPECT_EQ(full.canceledByName, QStringLiteral("Marie"));
    EXPECT_TRUE(full.usesTemplate());
}

TEST(Reminder, ReadsChannelStatusAndAutoFlagWithTheirDefaults)
{
    // Matching is exact and case-sensitive: "EMAIL", the unknown "sms" and the number 3 all end as
    // Manual instead of throwing.
    const struct {
        QVariant channel;
        ReminderChannel expected;
    } channels[] = {
        {"email", ReminderChannel::Email}, {"whatsapp", ReminderChannel::Whatsapp}, {"manual", ReminderChannel::Manual},
        {"sms", ReminderChannel::Manual},  {"EMAIL", ReminderChannel::Manual},      {3, ReminderChannel::Manual},
        {QVariant(), ReminderChannel::Manual},
    };
    for (const auto& c : channels) {
        SCOPED_TRACE(c.channel.toString().toStdString());
        QVariantMap data;
        // An invalid QVariant stands for a document without the key, so nothing is inserted rather
        // than a null value.
        if (c.channel.isValid())
            data.insert("channel", c.channel);
        EXPECT_EQ(Reminder::fromMap("r", data).channel, c.expected);
    }

    // "cancelled" with two l's is not the stored spelling, so it falls back to Pending like a
    // missing status.
    const struct {
        QVariant status;
        ReminderStatus expected;
    } statuses[] = {
        {"pending", ReminderStatus::Pending}, {"done", ReminderStatus::Done},
        {"skipped", ReminderStatus::Skipped}, {"failed", ReminderStatus::Failed},
        {"canceled", ReminderStatus::Canceled}, {"cancelled", ReminderStatus::Pending},
        {QVariant(), ReminderStatus::Pending},
    };
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.status.toString().toStdString());
        QVariantMap data;
        if (c.status.isValid())
            data.insert("status", c.status);
        EXPECT_EQ(Reminder::fromMap("r", data).status, c.expected);
    }

    EXPECT_TRUE(Reminder::fromMap("r", {{"auto", true}}).autoSent);
    // QVariant("true") and QVariant(1) would both give true through toBool(). The flag must be a
    // real boolean, so that neither marks a reminder as sent automatically.
    for (const QVariant& notTrue : {QVariant("true"), QVariant(1), QVariant(false)})
        EXPECT_FALSE(Reminder::fromMap("r", {{"auto", notTrue}}).autoSent) << notTrue.toString().toStdString();
}

TEST(Reminder, ChannelsKeepTheirOrderNamesAndLabels)
{
    const struct {
        ReminderChannel channel;
        const char* stored;
        const char* label;
    } cases[] = {
        {ReminderChannel::Manual, "manual", "À faire moi-même"},
        {ReminderChannel::Email, "email", "E-mail automatique"},
        {ReminderChannel::Whatsapp, "whatsapp", "WhatsApp automatique"},
    };
    // The index moves along with the cases, so their order here is the order required of
    // kReminderChannels: Manual at 0, Email at 1, Whatsapp at 2.
    int i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(models::kReminderChannels[i++], c.channel);
        EXPECT_EQ(models::toText(c.channel), QString::fromUtf8(c.stored));
        EXPECT_EQ(models::channelLabel(c.channel), QString::fromUtf8(c.label));
    }
}

TEST(Reminder, CountdownSpellsTheDistanceToTheDueTime)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime);
    const qint64 minute = 60;
    const qint64 hour = 60 * minute;
    const qint64 day = 24 * hour;
    // At most two units are shown and the rest is cut, not rounded: 45 min 59 s gives "45 min".
    // Minutes after an hour take two digits, so 65 min is "1 h 05". A month counts as 30 days but
    // starts at day 31: 30 days stay "30 j", 31 give "1 mois 1 j". For 61 days and 5 hours, 61 = 2
    // × 30 + 1, and the hours are dropped.
    const struct {
        qint64 secondsAhead;
        const char* expected;
    } cases[] = {
        {0, "dans moins d'une minute"},
        {59, "dans moins d'une minute"},
        {-59, "en retard de moins d'une minute"},
        {45 * minute + 59, "dans 45 min"},
        {-3 * minute, "en retard de 3 min"},
        {90 * minute, "dans 1 h 30"},
        {65 * minute, "dans 1 h 05"},
        {2 * hour, "dans 2 h"},
        {25 * hour, "dans 1 j 1 h"},
        {2 * day, "dans 2 j"},
        {30 * day, "dans 30 j"},
        {31 * day, "dans 1 mois 1 j"},
        {60 * day, "dans 2 mois"},
        {-(61 * day + 5 * hour), "en retard de 2 mois 1 j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Reminder r;
        // The sign of the offset picks the wording: zero or more reads "dans", less than zero
        // reads "en retard de", even when under a minute.
        r.dueAt = now.addSecs(c.secondsAhead);
        EXPECT_EQ(r.countdownLabel(now), QString::fromUtf8(c.expected));
    }
}

TEST(Reminder, OnlyAPendingReminderPastItsDueTimeIsOverdue)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime);
    // The limit is strict: one second past is overdue, the exact due time is not. The closed,
    // failed, canceled and skipped cases lie an hour in the past, so it is their status alone that
    // keeps them from being overdue.
    const struct {
        ReminderStatus status;
        qint64 secondsAhead;
        bool overdue;
    } cases[] = {
        {ReminderStatus::Pending, -1, true},   {ReminderStatus::Pending, 0, false},
        {ReminderStatus::Pending, 60, false},  {ReminderStatus::Done, -3600, false},
        {ReminderStatus::Failed, -3600, false}, {ReminderStatus::Canceled, -3600, false},
        {ReminderStatus::Skipped, -3600, false},
    };
    for (const auto& c : cases) {
        Reminder r;
        r.status = c.status;
        r.dueAt = now.addSecs(c.secondsAhead);
        EXPECT_EQ(r.isOverdue(now), c.overdue) << models::toText(c.status).toStdString() << " " << c.secondsAhead;
    }
}

TEST(Reminder, DisplayNameFallsBackFromNameToPhoneToEmailToConversation)
{
    // Each row empties one more field than the row before, so the next fallback has to step in. An
    // empty string counts as missing, and the conversation id is what remains at the end.
    const struct {
        const char* name;
        const char* phone;
        const char* email;
        const char* expected;
    } cases[] = {
        {"Awa", "+243 81", "awa@x.cd", "Awa"},
        {"", "+243 81", "awa@x.cd", "+243 81"},
        {"", "", "awa@x.cd", "awa@x.cd"},
        {"", "", "", "243810000001"},
    };
    for (const auto& c : cases) {
        Reminder r;
        r.conversationId = QStringLiteral("243810000001");
        r.contactName = QString::fromUtf8(c.name);
        r.phone = QString::fromUtf8(c.phone);
        r.email = QString::fromUtf8(c.email);
        EXPECT_EQ(r.displayName(), QString::fromUtf8(c.expected));
    }
}

TEST(Reminder, SearchLooksAtNamePhoneAndEmailOnly)
{
    Reminder r;
    r.contactName = QStringLiteral("Awa Mbuyi");
    r.phone = QStringLiteral("+243 810 000 001");
    r.email = QStringLiteral("Contact@Boutique.cd");
    r.note = QStringLiteral("proposition tissus");
    // The query is trimmed and compared without case, so "  MBU  " finds "Awa Mbuyi". A blank
    // query matches, which leaves a list unfiltered. "tissus" stands in the note alone and must
    // not be found.
    const struct {
        const char* query;
        bool found;
    } cases[] = {
        {"", true},         {"   ", true},     {"  MBU  ", true},   {"810 000", true},
        {"boutique", true}, {"tissus", false}, {"Kinshasa", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.matches(QString::fromUtf8(c.query)), c.found) << c.query;
}

} // namespace
