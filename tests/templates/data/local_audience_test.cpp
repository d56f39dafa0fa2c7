/*
 * Fills an in-memory store with three conversations and checks which of them recentRecipients()
 * offers, and in what order. The same query runs twice, without and then with an assignee, so the
 * only difference between the two results is the filter on assignedTo.
 */
#include "templates/data/local_audience.h"

#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/tables/conversations_table.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// The id doubles as the phone number, and the name is stored a second time in lower case. A
// nullopt assignee stands for a conversation that nobody owns.
db::ConversationsCompanion laConversation(const QString& id, qint64 time, const QString& name,
                                          const std::optional<QString>& assignee)
{
    db::ConversationsCompanion c = db::ConversationsCompanion::insert(id, QStringLiteral("t1"), time);
    c.set(db::conversations::contactName, name);
    c.set(db::conversations::contactNameLower, name.toLower());
    c.set(db::conversations::phone, id);
    c.set(db::conversations::assignedTo, assignee);
    return c;
}

} // namespace

// A sales agent's preview of recipients lists his own clients, whatever
// else the device's mirror holds.
TEST(LocalAudience, ASalesAgentsPreviewListsHisOwnClients)
{
    auto database = db::AppDatabase::open(QStringLiteral(":memory:"));
    // The store must be ready before the batch is written.
    test::await(database->ready());
    // The times 30, 20 and 10 are distinct and descending, which makes the expected order Awa,
    // Ben, Chloé unambiguous.
    test::await(database->conversationDao().upsertBatch(
        QStringLiteral("t1"), {laConversation(QStringLiteral("243810000001"), 30, QStringLiteral("Awa"), QStringLiteral("u-fatou")),
                               laConversation(QStringLiteral("243810000002"), 20, QStringLiteral("Ben"), QStringLiteral("u-ibra")),
                               laConversation(QStringLiteral("243810000003"), 10, QStringLiteral("Chloé"), std::nullopt)}));
    const auto labels = [](const QList<data::LocalRecipient>& rows) {
        QStringList out;
        for (const data::LocalRecipient& r : rows)
            out << r.label;
        return out;
    };
    // Without an assignee all three come back, Chloé's unassigned conversation included.
    EXPECT_EQ(labels(test::await(data::recentRecipients(QStringLiteral("t1"), std::nullopt, std::nullopt, 300, database))),
              (QStringList{"Awa", "Ben", "Chloé"}));
    // With an assignee, Ben's conversation, held by someone else, and Chloé's, held by nobody,
    // both disappear.
    EXPECT_EQ(labels(test::await(data::recentRecipients(QStringLiteral("t1"), std::nullopt, std::nullopt, 300, database,
                                                        QStringLiteral("u-fatou")))),
              QStringList{"Awa"});
}
