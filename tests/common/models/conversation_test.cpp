/*
 * Tests how a conversation is read from a stored document, written back, and asked about its reply
 * windows and initials. Reading follows two policies: some keys throw a FormatError on a wrong
 * type, while dates, certain flags, the referral and the external origin fall back to a default.
 * The window tests pass a fixed time or install a virtual clock, so results do not depend on when
 * they run. Round trips through toMap and fromMap guard the two directions against drifting apart.
 */
#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "common/models/record_reading.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

namespace {

// Window ends and message times are set relative to this fixed moment, which lets the tests hit a
// limit to the millisecond.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Sets only direction and time, which is what the window cases vary; the other fields keep their
// defaults.
Message messageAt(MessageDirection direction, const QDateTime& at)
{
    Message m;
    m.direction = direction;
    m.timestamp = at;
    return m;
}

} // namespace

TEST(Conversation, DocumentWithoutDataReadsAsDefaults)
{
    // Name and phone borrow the document id when their keys are missing, but rawPhone stays empty,
    // so a caller can tell that no raw number was stored.
    const Conversation c = Conversation::fromMap({}, "243810000001");
    EXPECT_EQ(c.conversationId, "243810000001");
    EXPECT_EQ(c.contactName, "243810000001");
    EXPECT_EQ(c.phone, "243810000001");
    EXPECT_EQ(c.lastMessagePreview, "");
    EXPECT_EQ(c.lastMessageTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    // QDateTime equality compares instants whatever their zone, so the conversion to local time
    // needs its own check.
    EXPECT_EQ(c.lastMessageTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(c.unreadCount, 0);
    EXPECT_EQ(c.status, "open");
    EXPECT_EQ(c.rawPhone, "");
    EXPECT_FALSE(c.lastFromMe || c.isWorker || c.aiMuted || c.blocked || c.invalidPhone || c.followUpActive ||
                 c.followUpBlocked);
    EXPECT_EQ(c.followUpStage, 0);
    EXPECT_EQ(c.business, ClientDetails{});
    EXPECT_FALSE(c.avatarUrl || c.windowExpiresAt || c.stage || c.stageAt || c.lostReason || c.stageNote ||
                 c.assignedTo || c.assignedToName || c.city || c.referral || c.freeWindowExpiresAt ||
                 c.externalOrigin || c.followUpDueAt || c.followUpStartedAt);
}

TEST(Conversation, ReadsEveryKeyOfADocument)
{
    // Holds more keys than the checks below look at: contactNameLower, hasUnread, searchTokens and
    // visibleTo must simply not disturb the read. Dates are given in UTC and idmClient as a
    // number.
    const QVariantMap data{
        {"contactName", "Awa Diallo"},
        {"contactNameLower", "awa diallo"},
        {"phone", "243810000001"},
        {"avatarUrl", "https://img/awa.jpg"},
        {"lastMessagePreview", "Vous : Bonjour"},
        {"lastMessageTime", utc(2026, 1, 4, 18, 30)},
        {"lastFromMe", true},
        {"unreadCount", 3},
        {"hasUnread", true},
        {"windowExpiresAt", utc(2026, 1, 5, 18, 30)},
        {"freeWindowExpiresAt", utc(2026, 1, 7, 18, 30)},
        {"stage", "Négociation"},
        {"stageAt", utc(2026, 1, 3, 8, 0)},
        {"lostReason", "Prix"},
        {"stageNote", "Rappeler lundi"},
        {"assignedTo", "uid-7"},
        {"assignedToName", "Jean"},
        {"status", "pending"},
        {"city", "Goma"},
        {"worker", true},
        {"aiMuted", true},
        {"blocked", true},
        {"invalidPhone", true},
        {"rawPhone", "081 000 0001"},
        {"referral", QVariantMap{{"sourceId", "ad-1"}, {"sourceType", "ad"}, {"headline", "Promo"}, {"body", "-20 %"}}},
        {"externalOrigin", QVariantMap{{"templateName", "relance"}, {"description", "Relance CRM"}}},
        {"business", QVariantMap{{"entreprise", "Awa & Fils"}, {"idmClient", 778}}},
        {"followUpActive", true},
        {"followUpDueAt", utc(2026, 1, 6, 9, 0)},
        {"followUpStage", 2},
        {"followUpStartedAt", utc(2026, 1, 1, 9, 0)},
        {"followUpBlocked", true},
        {"searchTokens", QVariantList{"awa"}},
        {"visibleTo", QVariantList{"uid-7"}},
    };
    const Conversation c = Conversation::fromMap(data, "243810000001");
    EXPECT_EQ(c.contactName, "Awa Diallo");
    EXPECT_EQ(c.phone, "243810000001");
    EXPECT_EQ(c.avatarUrl, "https://img/awa.jpg");
    EXPECT_EQ(c.lastMessagePreview, "Vous : Bonjour");
    EXPECT_EQ(c.lastMessageTime, utc(2026, 1, 4, 18, 30));
    EXPECT_EQ(c.lastMessageTime.timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(c.lastFromMe);
    EXPECT_EQ(c.unreadCount, 3);
    EXPECT_EQ(c.windowExpiresAt, utc(2026, 1, 5, 18, 30));
    EXPECT_EQ(c.freeWindowExpiresAt, utc(2026, 1, 7, 18, 30));
    EXPECT_EQ(c.stage, "Négociation");
    EXPECT_EQ(c.stageAt, utc(2026, 1, 3, 8, 0));
    EXPECT_EQ(c.lostReason, "Prix");
    EXPECT_EQ(c.stageNote, "Rappeler lundi");
    EXPECT_EQ(c.assignedTo, "uid-7");
    EXPECT_EQ(c.assignedToName, "Jean");
    EXPECT_EQ(c.status, "pending");
    EXPECT_EQ(c.city, "Goma");
    EXPECT_TRUE(c.isWorker && c.aiMuted && c.blocked && c.invalidPhone);
    EXPECT_EQ(c.rawPhone, "081 000 0001");
    ASSERT_TRUE(c.referral);
    EXPECT_EQ(c.referral->sourceId, "ad-1");
    EXPECT_EQ(c.referral->headline, "Promo");
    EXPECT_EQ(c.referral->body, "-20 %");
    ASSERT_TRUE(c.externalOrigin);
    EXPECT_EQ(c.externalOrigin->templateName, "relance");
    EXPECT_EQ(c.externalOrigin->description, "Relance CRM");
    EXPECT_EQ(c.business.entreprise, "Awa & Fils");
    // A number is accepted here and turned into text, whereas a number in entreprise makes the
    // read fail, as a later test shows.
    EXPECT_EQ(c.business.idmClient, "778");
    EXPECT_TRUE(c.followUpActive);
    EXPECT_EQ(c.followUpDueAt, utc(2026, 1, 6, 9, 0));
    EXPECT_EQ(c.followUpStage, 2);
    EXPECT_EQ(c.followUpStartedAt, utc(2026, 1, 1, 9, 0));
    EXPECT_TRUE(c.followUpBlocked);

    // The document form reads back to the same value.
    EXPECT_EQ(Conversation::fromMap(c.toMap(), c.conversationId), c);
}

TEST(Conversation, NameAndPhoneFallBackToTheIdOnlyWhenAbsent)
{
    // An empty text is a stored value and is kept; a null variant counts as a missing key. Falling
    // back on empty text as well would bring back the id for a contact whose name was cleared.
    EXPECT_EQ(Conversation::fromMap({{"contactName", ""}, {"phone", ""}}, "42").contactName, "");
    EXPECT_EQ(Conversation::fromMap({{"contactName", ""}, {"phone", ""}}, "42").phone, "");
    EXPECT_EQ(Conversation::fromMap({{"contactName", QVariant()}, {"phone", QVariant()}}, "42").contactName, "42");
    EXPECT_EQ(Conversation::fromMap({{"contactName", QVariant()}, {"phone", QVariant()}}, "42").phone, "42");
    EXPECT_EQ(Conversation::fromMap({{"status", QVariant()}}, "42").status, "open");
}

TEST(Conversation, StrictKeysOfTheWrongTypeMakeTheReadFail)
{
    // Each case puts a single bad key in the document, so the key named by the exception can be
    // checked. Texts such as "3" or "true" are not parsed, and a number is not turned into a phone
    // text. unreadCount refuses 2.5, although followUpStage truncates a fraction.
    const struct {
        const char* key;
        QVariant value;
    } cases[] = {
        {"contactName", 12},
        {"phone", 243810000001LL},
        {"avatarUrl", true},
        {"lastMessagePreview", QVariantList{"a"}},
        {"stage", 1},
        {"lostReason", 1},
        {"stageNote", 1},
        {"assignedTo", 1},
        {"assignedToName", 1},
        {"status", QVariantMap{}},
        {"city", 1},
        {"rawPhone", 810000001},
        {"unreadCount", "3"},
        {"unreadCount", 2.5},
        {"lastFromMe", "true"},
        {"followUpActive", 1},
        {"followUpBlocked", "false"},
        {"followUpStage", "2"},
        {"business", "Awa & Fils"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            // The failure is recorded only when the call returns normally, since a FormatError
            // jumps straight to the handler. An exception of another type is not caught here and
            // still fails the test.
            Conversation::fromMap({{c.key, c.value}}, "42");
            ADD_FAILURE() << "no format error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
    // A wrong type inside the business details fails the read too.
    EXPECT_THROW(Conversation::fromMap({{"business", QVariantMap{{"entreprise", 3}}}}, "42"), FormatError);
}

TEST(Conversation, DatesFlagsAndNestedValuesNeverMakeTheReadFail)
{
    const qint64 ms = utc(2026, 1, 4, 18, 30).toMSecsSinceEpoch();
    // Bare milliseconds and ISO text are not accepted as dates, even though both name a real
    // moment. The flags in this group are true only for a boolean true, so 1 and "true" read as
    // false.
    const QVariantMap data{
        {"lastMessageTime", ms},
        {"windowExpiresAt", ms},
        {"stageAt", "2026-01-04T18:30:00Z"},
        {"followUpDueAt", true},
        {"worker", "true"},
        {"aiMuted", 1},
        {"blocked", "yes"},
        {"invalidPhone", QVariantMap{}},
        {"referral", "Promo"},
        {"externalOrigin", QVariantList{"relance"}},
    };
    const Conversation c = Conversation::fromMap(data, "42");
    // This date is not optional, so an unreadable value becomes the start of the epoch, while the
    // optional dates below become empty.
    EXPECT_EQ(c.lastMessageTime, reading::epochStart());
    EXPECT_FALSE(c.windowExpiresAt);
    EXPECT_FALSE(c.stageAt);
    EXPECT_FALSE(c.followUpDueAt);
    EXPECT_FALSE(c.isWorker || c.aiMuted || c.blocked || c.invalidPhone);
    EXPECT_FALSE(c.referral);
    EXPECT_FALSE(c.externalOrigin);

    // A referral whose keys are not texts is dropped, not fatal.
    const Conversation bad = Conversation::fromMap({{"referral", QVariantMap{{"headline", 5}}}}, "42");
    EXPECT_FALSE(bad.referral);
}

TEST(Conversation, NumbersAndTimestampShapes)
{
    const QDateTime at = utc(2026, 1, 4, 18, 30);
    // A whole double such as 4.0 counts as an integer, and 2.7 is cut to 2. A date may arrive as a
    // map of seconds and nanoseconds or with a one-hour offset, and both must give the same
    // instant. Nested values may be a QVariantHash as well as a QVariantMap.
    const QVariantMap data{
        {"unreadCount", 4.0},
        {"followUpStage", 2.7},
        {"lastMessageTime", QVariantMap{{"_seconds", at.toSecsSinceEpoch()}, {"_nanoseconds", 0}}},
        {"windowExpiresAt", at.toOffsetFromUtc(3600)},
        {"business", QVariantHash{{"entreprise", "Awa & Fils"}}},
        {"referral", QVariantHash{{"headline", "Promo"}}},
    };
    const Conversation c = Conversation::fromMap(data, "42");
    EXPECT_EQ(c.unreadCount, 4);
    EXPECT_EQ(c.followUpStage, 2);
    EXPECT_EQ(c.lastMessageTime, at);
    EXPECT_EQ(c.windowExpiresAt, at);
    EXPECT_EQ(c.business.entreprise, "Awa & Fils");
    ASSERT_TRUE(c.referral);
    EXPECT_EQ(c.referral->headline, "Promo");
    EXPECT_FALSE(c.referral->sourceId);
}

TEST(AdReferral, KeysMustBeTextsEvenThoseNotCarried)
{
    for (const char* key : {"sourceId", "sourceType", "sourceUrl", "headline", "body", "mediaType"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(AdReferral::fromMap({{key, 1}}), FormatError);
    }
    // A key the reader does not know may hold a number, and a null counts as missing, so the
    // result equals an empty referral.
    const AdReferral r = AdReferral::fromMap({{"other", 1}, {"sourceUrl", QVariant()}});
    EXPECT_EQ(r, AdReferral{});
    EXPECT_EQ(AdReferral::fromMap(r.toMap()), r);
}

TEST(AdReferral, TitleIsHeadlineElseBodyElsePublicite)
{
    const struct {
        const char* headline;
        const char* body;
        const char* expected;
    } cases[] = {
        {"  Promo ", "Corps", "Promo"},
        {"   ", "  -20 % sur tout  ", "-20 % sur tout"},
        {"", "", "Publicité"},
        {" ", "\t", "Publicité"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        AdReferral r;
        r.headline = c.headline;
        r.body = c.body;
        EXPECT_EQ(r.title(), c.expected);
    }
}

TEST(ExternalOrigin, ReadsTextsAndHasContextOnlyWithADescription)
{
    const ExternalOrigin empty = ExternalOrigin::fromMap({});
    EXPECT_EQ(empty.templateName, "");
    EXPECT_EQ(empty.description, "");
    EXPECT_FALSE(empty.hasContext());

    // A template name alone gives no context, and a description made of spaces counts as empty.
    const ExternalOrigin blank = ExternalOrigin::fromMap({{"templateName", "relance"}, {"description", "  "}});
    EXPECT_EQ(blank.templateName, "relance");
    EXPECT_FALSE(blank.hasContext());

    const ExternalOrigin o = ExternalOrigin::fromMap({{"description", "Relance envoyée par le CRM"}});
    EXPECT_TRUE(o.hasContext());
    EXPECT_EQ(ExternalOrigin::fromMap(o.toMap()), o);
}

TEST(Conversation, WindowsAreOpenStrictlyBeforeTheirEnd)
{
    // The end itself is already outside the window: one millisecond ahead is open, exactly now is
    // closed. A missing end means closed, not unlimited.
    const struct {
        const char* name;
        std::optional<QDateTime> end;
        bool open;
    } cases[] = {
        {"one second ahead", kNow.addSecs(1), true},
        {"one millisecond ahead", kNow.addMSecs(1), true},
        {"exactly now", kNow, false},
        {"one second past", kNow.addSecs(-1), false},
        {"absent", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conversation conv;
        conv.windowExpiresAt = c.end;
        conv.freeWindowExpiresAt = c.end;
        EXPECT_EQ(conv.windowOpenAt(kNow), c.open);
        EXPECT_EQ(conv.freeWindowOpenAt(kNow), c.open);
        // With no messages, the answer rests on the stored end alone, so it must agree with
        // windowOpenAt.
        EXPECT_EQ(conv.windowOpenWith({}, kNow), c.open);
    }
}

TEST(Conversation, CustomerWindowFollowsTheNewestMessageNotOutgoing)
{
    using D = MessageDirection;
    const qint64 day = 24LL * 60 * 60 * 1000;
    // The list is walked from its last element back, outgoing messages are skipped, and the first
    // other message decides. Position counts, not time: in the last case the walk passes the
    // outgoing one, stops at the message 30 h old and answers closed, although the first entry is
    // only an hour old. An age of exactly 24 h is closed, and a message dated in the future is
    // open.
    const struct {
        const char* name;
        QList<Message> messages;
        bool open;
    } cases[] = {
        {"no message", {}, false},
        {"only outgoing", {messageAt(D::Outgoing, kNow), messageAt(D::Outgoing, kNow.addSecs(-60))}, false},
        {"incoming 23:59:59 old", {messageAt(D::Incoming, kNow.addSecs(-(24 * 3600 - 1)))}, true},
        {"incoming 24 h less 1 ms old", {messageAt(D::Incoming, kNow.addMSecs(-(day - 1)))}, true},
        {"incoming exactly 24 h old", {messageAt(D::Incoming, kNow.addMSecs(-day))}, false},
        {"incoming in the future", {messageAt(D::Incoming, kNow.addSecs(3600))}, true},
        {"newest outgoing skipped, incoming 2 h old",
         {messageAt(D::Incoming, kNow.addSecs(-2 * 3600)), messageAt(D::Outgoing, kNow.addSecs(-60))},
         true},
        {"older incoming not looked at",
         {messageAt(D::Incoming, kNow.addSecs(-3600)), messageAt(D::Incoming, kNow.addSecs(-30 * 3600)),
          messageAt(D::Outgoing, kNow)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No end is stored here, so an open window can come only from the messages.
        Conversation conv;
        EXPECT_EQ(conv.windowOpenWith(c.messages, kNow), c.open);
    }

    // The window end closed one second ago does not close a window that a
    // recent incoming message keeps open.
    Conversation conv;
    conv.windowExpiresAt = kNow.addSecs(-1);
    EXPECT_FALSE(conv.windowOpenWith({}, kNow));
    EXPECT_TRUE(conv.windowOpenWith({messageAt(D::Incoming, kNow.addSecs(-(24 * 3600 - 1)))}, kNow));
    // At exactly 24 h the message no longer helps and the stored end is past as well, so both
    // sources must be closed for the answer to be false.
    EXPECT_FALSE(conv.windowOpenWith({messageAt(D::Incoming, kNow.addSecs(-24 * 3600))}, kNow));
}

TEST(Conversation, WindowTestsWithoutATimeReadTheClock)
{
    VirtualClock clock(kNow);
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    ScopedClock scoped(clock);
    Conversation conv;
    conv.windowExpiresAt = kNow.addSecs(10);
    conv.freeWindowExpiresAt = kNow.addSecs(10);
    EXPECT_TRUE(conv.windowOpenAt());
    EXPECT_TRUE(conv.freeWindowOpenAt());
    EXPECT_TRUE(conv.windowOpenWith({}));
    // The step is in milliseconds: 10'000 brings the clock exactly onto the stored end, where the
    // window is already closed.
    clock.advance(10'000);
    EXPECT_FALSE(conv.windowOpenAt());
    EXPECT_FALSE(conv.freeWindowOpenAt());
    EXPECT_FALSE(conv.windowOpenWith({}));
}

TEST(Conversation, InitialsOfTheFirstAndLastWords)
{
    // Words are split on any whitespace, tabs and newlines included, but not on a hyphen, so
    // Jean-Paul gives one letter. With a single word the letter is not doubled, and with none the
    // result is a question mark. The emoji takes two UTF-16 units, so taking the first QChar would
    // cut it in half.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"  Jean   Paul    Mukendi  ", "JM"},
        {"élodie", "É"},
        {"awa diallo", "AD"},
        {"Awa\tDiallo\n", "AD"},
        {"Jean-Paul", "J"},
        {"", "?"},
        {"   ", "?"},
        {QString::fromUtf8("\xF0\x9F\x98\x80 awa"), QString::fromUtf8("\xF0\x9F\x98\x80") + "A"},
        // e followed by a combining acute accent stays one character.
        {QString::fromUtf8("e\xCC\x81lise Ngoy"), QString::fromUtf8("E\xCC\x81") + "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Conversation conv;
        conv.contactName = c.name;
        EXPECT_EQ(conv.initials(), c.expected);
    }
}

TEST(Conversation, CopiesAfterAnEdit)
{
    Conversation c = Conversation::fromMap({{"contactName", "Awa"},
                                            {"stage", "Prospect"},
                                            {"stageAt", utc(2026, 1, 3, 8, 0)},
                                            {"lostReason", "Prix"},
                                            {"stageNote", "note"},
                                            {"city", "Goma"}},
                                           "42");

    // The empty second argument clears the lost reason; it does not mean keep the old one. The
    // stage date is left as it was, so a caller that wants a new date must set it.
    const Conversation staged = c.withStage("Perdu", std::nullopt, "Trop cher");
    EXPECT_EQ(staged.stage, "Perdu");
    EXPECT_FALSE(staged.lostReason);
    EXPECT_EQ(staged.stageNote, "Trop cher");
    EXPECT_EQ(staged.stageAt, c.stageAt);
    // Comparing with an edited copy of the source shows that no other compared field changed.
    Conversation expected = c;
    expected.stage = "Perdu";
    expected.lostReason = std::nullopt;
    expected.stageNote = "Trop cher";
    EXPECT_EQ(staged, expected);

    ClientDetails details;
    details.entreprise = "Awa & Fils";
    // Without a name argument the current name stays; only the details are replaced.
    const Conversation keptName = c.withContact(details);
    EXPECT_EQ(keptName.contactName, "Awa");
    EXPECT_EQ(keptName.business, details);
    const Conversation renamed = c.withContact(details, "Awa Diallo");
    EXPECT_EQ(renamed.contactName, "Awa Diallo");
    // Starts again from the source, because expected still holds the stage edit made above.
    expected = c;
    expected.business = details;
    expected.contactName = "Awa Diallo";
    EXPECT_EQ(renamed, expected);
}

TEST(Conversation, DocumentFormWritesTheTeamFlagOnlyWhenSet)
{
    Conversation c;
    c.conversationId = "42";
    // Unset values are left out of the map instead of being written as false or null.
    EXPECT_FALSE(c.toMap().contains("worker"));
    EXPECT_FALSE(c.toMap().contains("stage"));
    c.isWorker = true;
    EXPECT_EQ(c.toMap().value("worker"), QVariant(true));
    // Times are written in UTC although reading gives them back in local time; the round trip
    // below still matches because both name the same instant.
    EXPECT_EQ(c.toMap().value("lastMessageTime").toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(Conversation::fromMap(c.toMap(), "42"), c);
}
