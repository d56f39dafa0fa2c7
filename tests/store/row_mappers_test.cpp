/*
 * Feeds hand-filled database rows and JSON texts to the mappers and compares the models that come
 * out. Much of the input is empty, malformed or of the wrong JSON kind, and the mappers must
 * answer it with a default or with no value. The last test leaves the rows aside and checks a
 * contact card's text and the filtering of counter values.
 */
#include "common/models/chip_counts.h"
#include "common/models/fiche_contact.h"
#include "store/row_mappers.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::data;

namespace {

// Leaves the contact name and phone unset, so the mapper has to fall back to the identifier for
// both.
db::ConversationRow row()
{
    db::ConversationRow r;
    r.id = "243810000001";
    r.tenantId = "t1";
    r.lastMessageTime = 1'700'000'000'000;
    return r;
}

} // namespace

TEST(RowMappers, ConversationFallsBackToItsIdentifierAndReadsJsonTolerantly)
{
    db::ConversationRow r = row();
    r.referralJson = "null";
    r.externalOriginJson = "{\"templateName\":\"promo\"}";
    // Valid JSON of the wrong kind: an array where an object is expected must read as default
    // details.
    r.businessJson = "[1, 2]";
    r.windowExpiresAt = 1'700'000'100'000;
    const models::Conversation c = conversationFromRow(r);
    EXPECT_EQ(c.contactName, r.id);
    EXPECT_EQ(c.phone, r.id);
    EXPECT_FALSE(c.referral.has_value());
    ASSERT_TRUE(c.externalOrigin.has_value());
    EXPECT_EQ(c.externalOrigin->templateName, "promo");
    EXPECT_EQ(c.business, models::ClientDetails{});
    EXPECT_EQ(c.lastMessageTime.toMSecsSinceEpoch(), r.lastMessageTime);
    EXPECT_EQ(c.lastMessageTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(c.windowExpiresAt->toMSecsSinceEpoch(), 1'700'000'100'000);
    EXPECT_FALSE(c.stageAt.has_value());

    for (const char* bad : {"", "{}", "pas du json", "\"texte\"", "[]"})
        EXPECT_EQ(businessFromJson(QString::fromUtf8(bad)), models::ClientDetails{}) << bad;
}

TEST(RowMappers, SubscriptionEndStoredAsMillisecondsReadsAsADay)
{
    const qint64 midnightUtc = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const models::ClientDetails d =
        businessFromJson(QStringLiteral("{\"finAbonnement\":%1,\"entreprise\":\"Garage\"}").arg(midnightUtc));
    // The expected day is worked out in the machine's own time zone: midnight UTC on 1 January
    // 2025 is still 31 December 2024 west of Greenwich.
    EXPECT_EQ(d.finAbonnement, QDateTime::fromMSecsSinceEpoch(midnightUtc, Qt::LocalTime).date().toString(Qt::ISODate));
    EXPECT_EQ(d.entreprise, "Garage");
    EXPECT_EQ(businessFromJson("{\"finAbonnement\":\"2025-03-01\"}").finAbonnement, "2025-03-01");
}

TEST(RowMappers, MessageEnumerationsAndButtons)
{
    db::MessageRow r;
    r.id = "m1";
    r.conversationId = "c1";
    r.timestamp = 5;
    struct Case {
        const char* direction;
        const char* type;
        const char* status;
        models::MessageDirection d;
        models::MessageType t;
        models::MessageStatus s;
    };
    // Matching is case-sensitive: "Outgoing" is not "outgoing" and falls back to Incoming, just as
    // "contacts" falls back to Text and "bizarre" to Sent.
    const Case cases[] = {
        {"outgoing", "image", "read", models::MessageDirection::Outgoing, models::MessageType::Image,
         models::MessageStatus::Read},
        {"Outgoing", "contacts", "bizarre", models::MessageDirection::Incoming, models::MessageType::Text,
         models::MessageStatus::Sent},
        {"incoming", "location", "queued", models::MessageDirection::Incoming, models::MessageType::Text,
         models::MessageStatus::Queued},
    };
    for (const Case& c : cases) {
        r.direction = c.direction;
        r.type = c.type;
        r.status = c.status;
        const models::Message m = messageFromRow(r);
        EXPECT_EQ(m.direction, c.d) << c.direction;
        EXPECT_EQ(m.type, c.t) << c.type;
        EXPECT_EQ(m.status, c.s) << c.status;
    }
    r.templateButtonsJson = "[3, true, \"Oui\"]";
    EXPECT_EQ(messageFromRow(r).templateButtons, std::optional<QStringList>(QStringList{"3", "true", "Oui"}));
    // An object in place of the array gives no list at all, which differs from an empty list.
    r.templateButtonsJson = "{}";
    EXPECT_FALSE(messageFromRow(r).templateButtons.has_value());
}

TEST(SmallRecords, ContactCardsAndCounters)
{
    const models::FicheContact card{"Awa", {"+243 81", "  ", "+243 99"}, "Garage"};
    EXPECT_EQ(card.libelle(), "Awa (Garage)\n+243 81\n+243 99");
    EXPECT_EQ(models::FicheContact({"Awa", {" "}, ""}).libelle(), "Awa");
    EXPECT_FALSE(models::FicheContact({"Awa", {}, ""}).toMap().contains("entreprise"));
    // 3.0 is kept as the integer 3, while the text "x" and the null value are dropped instead of
    // counting as 0.
    const auto numbers = models::ChipCounts::numbersOf({{"total", 12}, {"unread", 3.0}, {"note", "x"}, {"n", QVariant()}});
    EXPECT_EQ(numbers, (QMap<QString, qint64>{{"total", 12}, {"unread", 3}}));
}
