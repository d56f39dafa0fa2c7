/*
 * Checks how cloud documents, given as plain key-value maps, turn into partial rows for the
 * conversations and messages tables, without a database or a network. The two column tests each
 * keep one map of defaults and describe a case by its label, its input and the columns that
 * differ. merged() lays those differences over the defaults, and expectColumns() compares the
 * result with the mapped row by SQL column name. Separate tests feed keys of the wrong type and
 * expect models::FormatError. The fixture fixes the clock, because mapped rows carry the time of
 * mapping.
 */
#include "base/clock.h"
#include "common/models/record_reading.h"
#include "store/tables/conversations_table.h"
#include "store/tables/messages_table.h"
#include "sync/conversation_mapper.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zerya;
using namespace zerya::sync;

namespace {

// Mapped rows are expected to carry exactly this instant in server_updated_at, so it must be the
// time the fixture's clock starts at.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Every column of a partial row, by SQL name; absent columns are invalid.
QVariantMap columnsOf(const db::Companion& row)
{
    QVariantMap out;
    for (const db::ColumnDef& c : row.table().columns)
        out.insert(c.name, row.has(c.name) ? row.value(c.name) : QVariant());
    return out;
}

// Null and an absent value compare equal; integers by value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // An expected value written as {} is an invalid QVariant, while a mapper may set a real null;
    // both count as "none" here. A 0 or an empty string does not, so {} against 0 fails.
    const bool aNone = !a.isValid() || a.isNull();
    const bool bNone = !b.isValid() || b.isNull();
    if (aNone || bNone)
        return aNone == bNone;
    // Text must face text. Without this test, "" and 0 would both go through toLongLong(), both
    // give 0 and pass as equal.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    // Flags go through here too: a column holding true matches an expected 1.
    return a.toLongLong() == b.toLongLong();
}

// Compares just the columns named in `expected`. A column set by the mapper but missing from that
// map goes unnoticed, which is why the callers check local_dirty themselves. A column expected as
// {} passes whether the mapper set it to null or left it out.
void expectColumns(const db::Companion& row, const QVariantMap& expected, const char* label)
{
    const QVariantMap actual = columnsOf(row);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_TRUE(sameValue(actual.value(it.key()), it.value()))
            << label << " / " << it.key().toStdString() << ": got "
            << actual.value(it.key()).toString().toStdString() << ", want " << it.value().toString().toStdString();
    }
}

// What a conversation document without any key maps to.
QVariantMap conversationDefaults(const QString& id)
{
    // The id stands in for a missing name and a missing phone. Absent values take three forms that
    // must not be mixed up: null for optional columns such as stage, 0 for counters, flags and
    // last_message_time, and fixed text for status ("open"), raw_phone ("") and business_json
    // ("{}").
    return {
        {"id", id},
        {"tenant_id", "t1"},
        {"contact_name", id},
        {"contact_name_lower", id.toLower()},
        {"phone", id},
        {"avatar_url", {}},
        {"last_message_preview", ""},
        {"last_message_time", 0},
        {"unread_count", 0},
        {"has_unread", 0},
        {"last_from_me", 0},
        {"window_expires_at", {}},
        {"stage", {}},
        {"stage_at", {}},
        {"lost_reason", {}},
        {"stage_note", {}},
        {"assigned_to", {}},
        {"assigned_to_name", {}},
        {"status", "open"},
        {"city", {}},
        {"is_worker", 0},
        {"ai_muted", 0},
        {"blocked", 0},
        {"invalid_phone", 0},
        {"raw_phone", ""},
        {"referral_json", {}},
        {"free_window_expires_at", {}},
        {"external_origin_json", {}},
        {"business_json", "{}"},
        {"follow_up_active", 0},
        {"follow_up_due_at", {}},
        {"follow_up_stage", 0},
        {"follow_up_started_at", {}},
        {"follow_up_blocked", 0},
        {"server_updated_at", kNow.toMSecsSinceEpoch()},
    };
}

// `base` is taken by value, so a shared defaults map stays intact from one case to the next. An
// inserted key replaces the default of the same name.
QVariantMap merged(QVariantMap base, const QVariantMap& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

class MapperTest : public ::testing::Test {
protected:
    // Must stay declared before `scoped`, which refers to it: members are built in this order and
    // destroyed in reverse.
    VirtualClock clock{kNow};
    ScopedClock scoped{clock};
};

} // namespace

TEST_F(MapperTest, ConversationDocumentsMapColumnByColumn)
{
    const QString id = "243810000001";
    struct Case {
        const char* label;
        QVariantMap data;
        QVariantMap changes; // over the defaults
    };
    // An empty list of changes means the odd input must give the same row as no key at all: a
    // number or a string in a time field is ignored, and a flag such as worker is set by a real
    // true, not by "true" or 1. Fractions are cut, not rounded: followUpStage 2.7 gives 2, and
    // 987,654,321 ns give 987 ms where rounding would give 988. The lower-case name also loses its
    // accents ("Élise" becomes "elise"), unless the document brings its own contactNameLower. JSON
    // text has its keys in alphabetical order.
    const Case cases[] = {
        {"no keys at all", {}, {}},
        {"every key",
         {{"contactName", "Maman Élise"},
          {"phone", "243999"},
          {"avatarUrl", "https://a/b.png"},
          {"lastMessagePreview", "Vous : Bonjour"},
          {"lastMessageTime", at(1'700'000'000'123LL)},
          {"unreadCount", 3},
          {"hasUnread", true},
          {"lastFromMe", true},
          {"windowExpiresAt", at(1'700'000'086'400LL)},
          {"stage", "Intéressé"},
          {"stageAt", at(5)},
          {"lostReason", "prix"},
          {"stageNote", "rappeler"},
          {"assignedTo", "u1"},
          {"assignedToName", "Awa"},
          {"status", "pending"},
          {"city", "Gombe"},
          {"worker", true},
          {"aiMuted", true},
          {"blocked", true},
          {"invalidPhone", true},
          {"rawPhone", "+243 999"},
          {"referral", QVariantMap{{"sourceId", "ad1"}, {"headline", "Promo"}}},
          {"freeWindowExpiresAt", at(7)},
          {"externalOrigin", QVariantMap{{"templateName", "bienvenue"}, {"sentAt", at(9)}}},
          {"business", QVariantMap{{"entreprise", "Kin SARL"}}},
          {"followUpActive", true},
          {"followUpDueAt", at(11)},
          {"followUpStage", 2.7},
          {"followUpStartedAt", at(13)},
          {"followUpBlocked", true},
          {"blockedAt", at(15)},
          {"searchTokens", QVariantList{"kin"}},
          {"visibleTo", QVariantList{"u1"}}},
         {{"contact_name", "Maman Élise"},
          {"contact_name_lower", "maman elise"},
          {"phone", "243999"},
          {"avatar_url", "https://a/b.png"},
          {"last_message_preview", "Vous : Bonjour"},
          {"last_message_time", 1'700'000'000'123LL},
          {"unread_count", 3},
          {"has_unread", 1},
          {"last_from_me", 1},
          {"window_expires_at", 1'700'000'086'400LL},
          {"stage", "Intéressé"},
          {"stage_at", 5},
          {"lost_reason", "prix"},
          {"stage_note", "rappeler"},
          {"assigned_to", "u1"},
          {"assigned_to_name", "Awa"},
          {"status", "pending"},
          {"city", "Gombe"},
          {"is_worker", 1},
          {"ai_muted", 1},
          {"blocked", 1},
          {"invalid_phone", 1},
          {"raw_phone", "+243 999"},
          {"referral_json", R"({"headline":"Promo","sourceId":"ad1"})"},
          {"free_window_expires_at", 7},
          {"external_origin_json", R"({"sentAt":9,"templateName":"bienvenue"})"},
          {"business_json", R"({"entreprise":"Kin SARL"})"},
          {"follow_up_active", 1},
          {"follow_up_due_at", 11},
          {"follow_up_stage", 2},
          {"follow_up_started_at", 13},
          {"follow_up_blocked", 1}}},
        {"an explicit lower-case name is kept",
         {{"contactName", "Awa"}, {"contactNameLower", "awa k."}},
         {{"contact_name", "Awa"}, {"contact_name_lower", "awa k."}}},
        {"an empty name stays empty", {{"contactName", ""}}, {{"contact_name", ""}, {"contact_name_lower", ""}}},
        {"times that are not timestamps",
         {{"lastMessageTime", 1'700'000'000'000LL}, {"windowExpiresAt", 5}, {"stageAt", "2026-01-05"}},
         {}},
        {"an unresolved server time", {{"lastMessageTime", QVariant::fromValue(nullptr)}}, {}},
        {"a timestamp as seconds and nanoseconds",
         {{"lastMessageTime", QVariantMap{{"seconds", 1'700'000'000LL}, {"nanoseconds", 987'654'321LL}}}},
         {{"last_message_time", 1'700'000'000'987LL}}},
        {"true-only flags", {{"worker", "true"}, {"hasUnread", 1}, {"blocked", "oui"}}, {}},
        {"nested maps only when maps", {{"referral", "pub"}, {"externalOrigin", QVariantList{1}}}, {}},
    };
    for (const Case& c : cases) {
        const db::ConversationsCompanion row = conversationCompanionFromData("t1", id, c.data);
        expectColumns(row, merged(conversationDefaults(id), c.changes), c.label);
        // No expected map names local_dirty, so expectColumns() cannot see it. The mapper has to
        // leave it unset, even for a document with every key.
        EXPECT_FALSE(row.has("local_dirty")) << c.label;
    }
}

TEST_F(MapperTest, ConversationKeysOfTheWrongTypeFailTheMapping)
{
    // These keys are strict where others fall back to a default: lastFromMe "true" throws, while
    // worker "true" just reads as false. The number fields differ too: unreadCount refuses 2.5,
    // though followUpStage accepts 2.7 and cuts it to 2.
    const QVariantMap cases[] = {
        {{"contactName", 42}},
        {{"phone", true}},
        {{"status", QVariantList{"open"}}},
        {{"rawPhone", 243}},
        {{"unreadCount", "3"}},
        {{"unreadCount", 2.5}},
        {{"lastFromMe", "true"}},
        {{"followUpStage", "2"}},
        {{"business", "Kin SARL"}},
    };
    for (const QVariantMap& data : cases) {
        // Each map holds a single key, so firstKey() names the failing case.
        EXPECT_THROW(conversationCompanionFromData("t1", "c1", data), models::FormatError)
            << data.firstKey().toStdString();
    }
}

TEST_F(MapperTest, VisibilityTokensOnlyFromAList)
{
    // Elements that are not text are converted, not dropped: 12 becomes "12", and the list order
    // is kept.
    EXPECT_EQ(visibilityTokensFromData({{"visibleTo", QVariantList{"u1", 12, "agents"}}}),
              (QStringList{"u1", "12", "agents"}));
    // A QStringList is a different QVariant type from a QVariantList and has to be accepted as
    // well.
    EXPECT_EQ(visibilityTokensFromData({{"visibleTo", QStringList{"u2"}}}), QStringList{"u2"});
    // A bare string is not read as a list of one token; it gives no tokens, just like a missing
    // key.
    EXPECT_TRUE(visibilityTokensFromData({{"visibleTo", "u1"}}).isEmpty());
    EXPECT_TRUE(visibilityTokensFromData({}).isEmpty());
}

TEST_F(MapperTest, MessageDocumentsMapColumnByColumn)
{
    // The message id stands in for a missing wamid, and the conversation id passed by the caller
    // for a missing conversationId. reply_to_from_me has three states: null when the key is
    // absent, otherwise 0 or 1, so an explicit false must come out as 0 and not as null.
    const QVariantMap defaults{
        {"id", "m1"},
        {"tenant_id", "t1"},
        {"conversation_id", "c1"},
        {"direction", "incoming"},
        {"type", "text"},
        {"message_text", ""},
        {"timestamp", 0},
        {"status", "sent"},
        {"media_url", {}},
        {"mime_type", {}},
        {"caption", {}},
        {"media_size", {}},
        {"media_duration_ms", {}},
        {"agent_name", {}},
        {"wamid", "m1"},
        {"reply_to_wamid", {}},
        {"reply_to_text", {}},
        {"reply_to_from_me", {}},
        {"template_header", {}},
        {"template_footer", {}},
        {"template_buttons_json", {}},
        {"reaction", {}},
        {"local_path", {}},
        {"transcript", {}},
        {"transcript_status", {}},
        {"server_updated_at", kNow.toMSecsSinceEpoch()},
    };
    struct Case {
        const char* label;
        QVariantMap data;
        QVariantMap changes;
    };
    // The document's own conversationId "c0" wins over the "c1" passed in. For the time, a
    // resolved timestamp wins over clientAt (the every-key case has at(1) there and it is
    // ignored), then clientAt is used, then 0. mediaSize 10.9 is cut to 10. Template buttons are
    // stored as a JSON list of strings, so 2.5 becomes "2.5"; a map in their place leaves the
    // column null.
    const Case cases[] = {
        {"only a text", {{"text", "Bonjour"}}, {{"message_text", "Bonjour"}}},
        {"every key",
         {{"conversationId", "c0"},
          {"direction", "outgoing"},
          {"type", "contacts"},
          {"text", "Fiche"},
          {"timestamp", at(1'700'000'000'500LL)},
          {"clientAt", at(1)},
          {"status", "delivered"},
          {"mediaUrl", "https://m"},
          {"mimeType", "image/png"},
          {"caption", "photo"},
          {"mediaSize", 10.9},
          {"mediaDurationMs", 3000},
          {"transcript", "allo"},
          {"transcriptStatus", "done"},
          {"agentName", "Awa"},
          {"wamid", "wamid.1"},
          {"replyToWamid", "wamid.0"},
          {"replyToText", "Salut"},
          {"replyToFromMe", false},
          {"templateHeader", "En-tête"},
          {"templateFooter", "Pied"},
          {"templateButtons", QVariantList{"Oui", "Non"}},
          {"reaction", "👍"},
          {"localPath", "/tmp/a.png"},
          {"templateName", "promo"},
          {"interactive", QVariantMap{{"type", "button"}}}},
         {{"conversation_id", "c0"},
          {"direction", "outgoing"},
          {"type", "contacts"},
          {"message_text", "Fiche"},
          {"timestamp", 1'700'000'000'500LL},
          {"status", "delivered"},
          {"media_url", "https://m"},
          {"mime_type", "image/png"},
          {"caption", "photo"},
          {"media_size", 10},
          {"media_duration_ms", 3000},
          {"transcript", "allo"},
          {"transcript_status", "done"},
          {"agent_name", "Awa"},
          {"wamid", "wamid.1"},
          {"reply_to_wamid", "wamid.0"},
          {"reply_to_text", "Salut"},
          {"reply_to_from_me", 0},
          {"template_header", "En-tête"},
          {"template_footer", "Pied"},
          {"template_buttons_json", R"(["Oui","Non"])"},
          {"reaction", "👍"},
          {"local_path", "/tmp/a.png"}}},
        {"server time not yet known: the client's time",
         {{"timestamp", QVariant::fromValue(nullptr)}, {"clientAt", at(42)}},
         {{"timestamp", 42}}},
        {"neither time", {{"clientAt", "hier"}}, {}},
        {"a number is not a time", {{"timestamp", 1'700'000'000'000LL}}, {}},
        {"buttons as their text forms", {{"templateButtons", QVariantList{1, 2.5, true}}},
         {{"template_buttons_json", R"(["1","2.5","true"])"}}},
        {"buttons that are not a list", {{"templateButtons", QVariantMap{{"a", "Oui"}}}}, {}},
    };
    for (const Case& c : cases) {
        const db::MessagesCompanion row = messageCompanionFromData("t1", "c1", "m1", c.data);
        expectColumns(row, merged(defaults, c.changes), c.label);
        EXPECT_FALSE(row.has("local_dirty")) << c.label;
    }
}

TEST_F(MapperTest, MessageKeysOfTheWrongTypeFailTheMapping)
{
    // A present key of the wrong type is an error, not an absence: even an empty list as
    // conversationId throws instead of falling back to the caller's id. A bool is not accepted as
    // a number either, as mediaDurationMs shows.
    const QVariantMap cases[] = {
        {{"text", 12}},
        {{"direction", true}},
        {{"status", 3}},
        {{"conversationId", QVariantList{}}},
        {{"mediaSize", "10"}},
        {{"mediaDurationMs", true}},
        {{"replyToFromMe", "oui"}},
        {{"wamid", 5}},
    };
    for (const QVariantMap& data : cases)
        EXPECT_THROW(messageCompanionFromData("t1", "c1", "m1", data), models::FormatError) << data.firstKey().toStdString();
}
