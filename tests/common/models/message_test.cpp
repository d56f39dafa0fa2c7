/*
 * Checks how a chat message is read from a stored document and written back. The enumerations come
 * first: their order, their stored texts and the fallback for unknown texts. Message::fromMap is
 * then tested for defaults, the choice of time, full documents and wrong types, and toMap is
 * checked by reading its result again. Most optional keys of a wrong type raise a FormatError,
 * while times and template buttons are read leniently.
 */
#include "common/models/message.h"
#include "common/models/record_reading.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// The 125 milliseconds make a reading that keeps only whole seconds fail.
const QDateTime kAt(QDate(2026, 1, 5), QTime(9, 30, 0, 125), Qt::UTC);

// The type of the fallback selects the enumeration that fromText reads, and the trace names the
// text that failed.
template<class E>
void expectReadings(const std::initializer_list<std::pair<const char*, E>>& cases, E fallback)
{
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromText(QString::fromUtf8(text), fallback), expected);
    }
}

} // namespace

TEST(MessageEnums, DeclarationOrderIsFixed)
{
    EXPECT_LT(int(MessageDirection::Incoming), int(MessageDirection::Outgoing));
    // The number of each value is its position, from Text at 0 to System at 7, so inserting or
    // moving a value breaks this check.
    const MessageType types[] = {MessageType::Text,     MessageType::Image,    MessageType::Audio,
                                 MessageType::Video,    MessageType::Document, MessageType::Template,
                                 MessageType::Interactive, MessageType::System};
    for (int i = 0; i < int(std::size(types)); ++i)
        EXPECT_EQ(int(types[i]), i);
    const MessageStatus statuses[] = {MessageStatus::Queued,    MessageStatus::Pending, MessageStatus::Sent,
                                      MessageStatus::Delivered, MessageStatus::Read,    MessageStatus::Failed};
    for (int i = 0; i < int(std::size(statuses)); ++i)
        EXPECT_EQ(int(statuses[i]), i);
}

TEST(MessageEnums, StoredTextsReadBackAndUnknownTextsFallBack)
{
    using D = MessageDirection;
    // Matching is exact: a capital letter, a French word or an empty text gives the fallback.
    expectReadings<D>({{"incoming", D::Incoming}, {"outgoing", D::Outgoing}, {"Outgoing", D::Incoming},
                       {"sortant", D::Incoming}, {"", D::Incoming}},
                      D::Incoming);

    using T = MessageType;
    // Kinds with no value of their own, such as "contacts" and "location", read as plain text
    // instead of failing.
    expectReadings<T>({{"text", T::Text},
                       {"image", T::Image},
                       {"audio", T::Audio},
                       {"video", T::Video},
                       {"document", T::Document},
                       {"template", T::Template},
                       {"interactive", T::Interactive},
                       {"system", T::System},
                       {"contacts", T::Text},
                       {"location", T::Text},
                       {"IMAGE", T::Text},
                       {"", T::Text}},
                      T::Text);

    using S = MessageStatus;
    // An unknown status reads as Sent, which is neither the first nor the last in order.
    expectReadings<S>({{"queued", S::Queued},
                       {"pending", S::Pending},
                       {"sent", S::Sent},
                       {"delivered", S::Delivered},
                       {"read", S::Read},
                       {"failed", S::Failed},
                       {"lu", S::Sent},
                       {"Read", S::Sent},
                       {"", S::Sent}},
                      S::Sent);

    EXPECT_EQ(toText(D::Outgoing), "outgoing");
    EXPECT_EQ(toText(T::Interactive), "interactive");
    EXPECT_EQ(toText(S::Delivered), "delivered");
    // The fallback is Failed here, so a text of any other status that was not recognised would
    // show up. Failed itself is covered above, where the fallback is Sent.
    for (const S s : {S::Queued, S::Pending, S::Sent, S::Delivered, S::Read, S::Failed})
        EXPECT_EQ(fromText(toText(s), S::Failed), s);
}

TEST(MessageEnums, LogTextNamesTheEnumeration)
{
    EXPECT_EQ(logText(MessageStatus::Sent), "MessageStatus.sent");
    EXPECT_EQ(logText(MessageType::Audio), "MessageType.audio");
    EXPECT_EQ(logText(MessageDirection::Outgoing), "MessageDirection.outgoing");
}

TEST(Message, DocumentWithOnlyTextIsAnIncomingSentTextAtTheEpoch)
{
    // The second argument is the document's id and the third the id of the parent conversation;
    // each fills in for a key the map lacks.
    const Message m = Message::fromMap({{"text", "Bonjour"}}, "wamid.HBg1", "243810000001");
    EXPECT_EQ(m.id, "wamid.HBg1");
    EXPECT_EQ(m.conversationId, "243810000001");
    EXPECT_EQ(m.direction, MessageDirection::Incoming);
    EXPECT_EQ(m.type, MessageType::Text);
    EXPECT_EQ(m.text, "Bonjour");
    EXPECT_EQ(m.status, MessageStatus::Sent);
    // With no wamid key, the message takes the document's id.
    EXPECT_EQ(m.wamid, "wamid.HBg1");
    // QDateTime equality compares instants, so a UTC value can equal a local one. The next check
    // is needed to fix the zone.
    EXPECT_EQ(m.timestamp, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(m.timestamp.timeSpec(), Qt::LocalTime);
    // Each optional is tested for presence, not for its value, so a replyToFromMe holding false
    // would also fail here.
    EXPECT_FALSE(m.mediaUrl || m.mimeType || m.caption || m.mediaSize || m.mediaDurationMs || m.agentName ||
                 m.replyToWamid || m.replyToText || m.replyToFromMe || m.templateHeader || m.templateFooter ||
                 m.templateButtons || m.reaction || m.localPath || m.transcript);

    // Without a parent id, a missing conversation id is empty; the document's own wins.
    EXPECT_EQ(Message::fromMap({}, "m1").conversationId, "");
    EXPECT_EQ(Message::fromMap({{"conversationId", "99"}}, "m1", "42").conversationId, "99");
}

TEST(Message, TimeComesFromTheServerElseFromTheDevice)
{
    // Two seconds earlier than the server time, so the result shows which source was used.
    const QDateTime device = kAt.addSecs(-2);
    // A null or missing server time lets clientAt take over, but a server time of the wrong type
    // does not: the number gives the epoch although clientAt is valid. In the map form,
    // 125,000,000 nanoseconds add the 125 milliseconds of kAt.
    const struct {
        const char* name;
        QVariantMap data;
        QDateTime expected;
    } cases[] = {
        {"server time", {{"timestamp", kAt}, {"clientAt", device}}, kAt},
        {"server time not yet known", {{"timestamp", QVariant()}, {"clientAt", device}}, device},
        {"no server time key", {{"clientAt", device}}, device},
        {"timestamp map", {{"timestamp", QVariantMap{{"seconds", kAt.toSecsSinceEpoch()}, {"nanoseconds", 125'000'000}}}},
         kAt},
        {"a number is no timestamp", {{"timestamp", kAt.toMSecsSinceEpoch()}, {"clientAt", device}},
         reading::epochStart()},
        {"a text is no timestamp", {{"clientAt", "2026-01-05T09:30:00Z"}}, reading::epochStart()},
        {"neither", {}, reading::epochStart()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Message m = Message::fromMap(c.data, "m1");
        EXPECT_EQ(m.timestamp, c.expected);
        EXPECT_EQ(m.timestamp.timeSpec(), Qt::LocalTime);
    }
}

TEST(Message, ReadsEveryKeyOfADocument)
{
    // The size 10.9 is stored as a double and must read as 10, cut and not rounded.
    const QVariantMap data{
        {"conversationId", "243810000001"},
        {"direction", "outgoing"},
        {"type", "image"},
        {"text", "photo.jpg"},
        {"timestamp", kAt},
        {"status", "delivered"},
        {"agentName", "Jean"},
        {"mediaUrl", "https://media/photo.jpg"},
        {"mimeType", "image/jpeg"},
        {"caption", "Le modèle"},
        {"fileName", "photo.jpg"},
        {"mediaSize", 10.9},
        {"mediaDurationMs", 3200},
        {"localPath", "/tmp/photo.jpg"},
        {"transcript", "bonjour"},
        {"transcriptStatus", "done"},
        {"wamid", "wamid.X"},
        {"replyToWamid", "wamid.Y"},
        {"replyToText", "Prix ?"},
        {"replyToFromMe", false},
        {"templateName", "bienvenue"},
        {"templateHeader", "Bienvenue"},
        {"templateFooter", "Zerya"},
        {"templateButtons", QVariantList{"Oui", "Non"}},
        {"reaction", "👍"},
    };
    // The parent id passed here must lose to the conversationId in the document.
    const Message m = Message::fromMap(data, "m1", "ignored");
    EXPECT_EQ(m.id, "m1");
    EXPECT_EQ(m.conversationId, "243810000001");
    EXPECT_EQ(m.direction, MessageDirection::Outgoing);
    EXPECT_EQ(m.type, MessageType::Image);
    EXPECT_EQ(m.text, "photo.jpg");
    EXPECT_EQ(m.timestamp, kAt);
    EXPECT_EQ(m.status, MessageStatus::Delivered);
    EXPECT_EQ(m.agentName, "Jean");
    EXPECT_EQ(m.mediaUrl, "https://media/photo.jpg");
    EXPECT_EQ(m.mimeType, "image/jpeg");
    EXPECT_EQ(m.caption, "Le modèle");
    EXPECT_EQ(m.mediaSize, 10);
    EXPECT_EQ(m.mediaDurationMs, 3200);
    EXPECT_EQ(m.localPath, "/tmp/photo.jpg");
    EXPECT_EQ(m.transcript, "bonjour");
    EXPECT_EQ(m.wamid, "wamid.X");
    EXPECT_EQ(m.replyToWamid, "wamid.Y");
    EXPECT_EQ(m.replyToText, "Prix ?");
    // A stored false stays a present value, distinct from a missing key.
    EXPECT_EQ(m.replyToFromMe, false);
    EXPECT_EQ(m.templateHeader, "Bienvenue");
    EXPECT_EQ(m.templateFooter, "Zerya");
    EXPECT_EQ(m.templateButtons, QStringList({"Oui", "Non"}));
    EXPECT_EQ(m.reaction, "👍");

    // The document form reads back to the same value.
    EXPECT_EQ(Message::fromMap(m.toMap(), m.id), m);
}

TEST(Message, KeysOfTheWrongTypeMakeTheReadFail)
{
    // Values are not converted: 42 is no text, "1024" is no size and "true" is no flag. The keys
    // timestamp and templateButtons are not in this table, because a wrong type there gives the
    // epoch or no buttons.
    const struct {
        const char* key;
        QVariant value;
    } cases[] = {
        {"conversationId", 42},   {"direction", true},       {"type", 1},          {"text", QVariantList{}},
        {"status", 2},            {"mediaUrl", 1},           {"mimeType", 1},      {"caption", 1},
        {"mediaSize", "1024"},    {"mediaDurationMs", true}, {"agentName", 1},     {"wamid", 1},
        {"replyToWamid", 1},      {"replyToText", 1},        {"replyToFromMe", "true"},
        {"templateHeader", 1},    {"templateFooter", 1},     {"reaction", 1},      {"localPath", 1},
        {"transcript", QVariantMap{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            // The map holds a single key, so the error can only come from that one.
            Message::fromMap({{c.key, c.value}}, "m1");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "no format error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
    // Null is absent, never a wrong type.
    EXPECT_NO_THROW(Message::fromMap({{"mediaSize", QVariant()}, {"replyToFromMe", QVariant()}}, "m1"));
}

TEST(Message, TemplateButtonsAreKeptOnlyFromAList)
{
    // Elements of a list become text one by one, so 2.5 gives "2.5" and true gives "true". A value
    // that is not a list is dropped without an error.
    const struct {
        const char* name;
        QVariant stored;
        // An empty list and no list at all are different results: the first is present with no
        // entries, the second is nullopt.
        std::optional<QStringList> expected;
    } cases[] = {
        {"texts", QVariantList{"Oui", "Non"}, QStringList{"Oui", "Non"}},
        {"numbers and flags as text", QVariantList{1, 2.5, true}, QStringList{"1", "2.5", "true"}},
        {"string list", QStringList{"A", "B"}, QStringList{"A", "B"}},
        {"empty list", QVariantList{}, QStringList{}},
        {"map", QVariantMap{{"0", "Oui"}}, std::nullopt},
        {"text", "Oui", std::nullopt},
        {"null", QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Message::fromMap({{"templateButtons", c.stored}}, "m1").templateButtons, c.expected);
    }
}

TEST(Message, DocumentFormWritesEnumsAsTheirTexts)
{
    Message m;
    m.id = "m1";
    m.conversationId = "42";
    m.direction = MessageDirection::Outgoing;
    m.type = MessageType::Template;
    m.status = MessageStatus::Queued;
    // This time is in UTC while a message that was read holds local time, so the final comparison
    // rests on the instant alone.
    m.timestamp = kAt;
    m.wamid = "m1";
    const QVariantMap doc = m.toMap();
    EXPECT_EQ(doc.value("direction"), QVariant("outgoing"));
    EXPECT_EQ(doc.value("type"), QVariant("template"));
    EXPECT_EQ(doc.value("status"), QVariant("queued"));
    // The written time is in UTC, whatever the zone of the machine.
    EXPECT_EQ(doc.value("timestamp").toDateTime().timeSpec(), Qt::UTC);
    // An unset optional leaves its key out of the document instead of writing a null.
    EXPECT_FALSE(doc.contains("mediaUrl"));
    EXPECT_FALSE(doc.contains("templateButtons"));
    EXPECT_EQ(Message::fromMap(doc, "m1"), m);
}
