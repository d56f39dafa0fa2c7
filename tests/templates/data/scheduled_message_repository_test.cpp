/*
 * Runs the scheduled-send repository against the cloud fixture's document store, signed in as a
 * tenant administrator. One test writes through the repository and reads the raw documents back,
 * so the stored field names and the left-out fields are both pinned. The other goes the opposite
 * way: it writes raw documents, then follows them through the repository's live list, including
 * after a cancel. Both use tenant t1, so the paths under tenants/t1/scheduledMessages must match
 * the repository's.
 */
#include "templates/data/scheduled_message_repository.h"

#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::ScheduledMessageRepository;
using data::ScheduledTemplate;
using test::await;

TEST(ScheduledMessageRepositoryTest, StoresOnePendingSendWithOnlyTheGivenParts)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const ScheduledMessageRepository repo(QStringLiteral("t1"), cloud.documents());

    ScheduledTemplate byStage;
    byStage.renderedBody = QStringLiteral("Bonjour");
    // Built without a time zone, so this is 08:15 local time. The later comparison is between
    // instants and holds even if the store hands the time back in UTC.
    byStage.sendAt = QDateTime(QDate(2026, 3, 2), QTime(8, 15));
    byStage.repeat = QStringLiteral("weekly");
    byStage.stage = QStringLiteral("Devis");
    byStage.targetMode = QStringLiteral("stage");
    byStage.templateLang = QStringLiteral("fr");
    byStage.templateName = QStringLiteral("promo");
    byStage.createdByUid = QStringLiteral("u1");
    byStage.createdByName = QStringLiteral("Awa");
    await(repo.scheduleTemplate(byStage));

    // Copying keeps the send time, repeat and author, which lets the loop below check the shared
    // fields once for both documents. The stage must be reset, or the copy would still carry
    // "Devis" next to its phone list.
    ScheduledTemplate byPhones = byStage;
    byPhones.stage.reset();
    byPhones.targetMode = QStringLiteral("phones");
    byPhones.phones = QStringList{QStringLiteral("243810000001")};
    byPhones.templateParams = QStringList{QStringLiteral("Awa")};
    byPhones.header = QStringLiteral("Offre");
    byPhones.footer = QStringLiteral("Zerya");
    byPhones.buttons = QStringList{QStringLiteral("Oui")};
    await(repo.scheduleTemplate(byPhones));

    const auto snap = await(cloud.documents()->collection(QStringLiteral("tenants/t1/scheduledMessages")).get());
    ASSERT_EQ(snap.docs.size(), 2);
    // The read asks for no order, so the target mode, not the position, tells which of the two
    // documents is being checked.
    for (const auto& doc : snap.docs) {
        const QVariantMap& d = doc.data;
        EXPECT_EQ(d.value("tenantId").toString(), "t1");
        EXPECT_EQ(d.value("type").toString(), "template");
        EXPECT_EQ(d.value("status").toString(), "pending");
        EXPECT_EQ(d.value("repeat").toString(), "weekly");
        EXPECT_EQ(d.value("sendAt").toDateTime(), byStage.sendAt);
        EXPECT_EQ(d.value("createdAt").typeId(), QMetaType::QDateTime);
        const QVariantMap target = d.value("target").toMap();
        if (target.value("mode") == "stage") {
            // Comparing the whole map also proves that no phones key was stored for a stage
            // target.
            EXPECT_EQ(target, QVariantMap({{"mode", "stage"}, {"stage", "Devis"}}));
            for (const char* absent : {"templateParams", "header", "footer", "buttons"})
                EXPECT_FALSE(d.contains(absent)) << absent;
        } else {
            // QVariantMap keeps its keys sorted, so this order does not depend on how the target
            // was written.
            EXPECT_EQ(target.keys(), QStringList({"mode", "phones"}));
            EXPECT_EQ(target.value("phones").toStringList(), QStringList{"243810000001"});
            EXPECT_EQ(d.value("templateParams").toStringList(), QStringList{"Awa"});
            EXPECT_EQ(d.value("header").toString(), "Offre");
            EXPECT_EQ(d.value("buttons").toStringList(), QStringList{"Oui"});
        }
    }
}

TEST(ScheduledMessageRepositoryTest, ListsByTimeAndCancelsWithoutATrace)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const ScheduledMessageRepository repo(QStringLiteral("t1"), cloud.documents());
    const QDateTime base(QDate(2026, 3, 2), QTime(8, 0));
    // Written first, and its id also sorts before "sooner", so neither insertion order nor id
    // order could give the expected list; only the send time does.
    const QVariantMap later{{"type", "template"}, {"templateName", "b"}, {"sendAt", base.addDays(2).toUTC()},
                            {"status", "pending"}};
    const QVariantMap sooner{{"text", "Rappel"}, {"sendAt", base.toUTC()}, {"status", "sent"}};
    await(cloud.documents()->doc(QStringLiteral("tenants/t1/scheduledMessages/later")).set(later));
    await(cloud.documents()->doc(QStringLiteral("tenants/t1/scheduledMessages/sooner")).set(sooner));

    // Declared before the subscription, so they are destroyed after it and the callback's
    // references stay valid for its lifetime.
    QList<models::ScheduledMessage> last;
    bool seen = false;
    Subscription sub = repo.watch().listen([&](const QList<models::ScheduledMessage>& list) {
        last = list;
        seen = true;
    });
    // A fatal check, because the at() calls below need both entries to be there.
    ASSERT_TRUE(test::waitUntil([&] { return last.size() == 2; }));
    EXPECT_EQ(last.at(0).id, "sooner");
    EXPECT_EQ(last.at(0).body, "Rappel");
    EXPECT_EQ(last.at(1).id, "later");
    EXPECT_EQ(last.at(1).sendAt, base.addDays(2));

    await(repo.cancel(QStringLiteral("later")));
    // The same listener must report the removal; nothing subscribes again.
    ASSERT_TRUE(test::waitUntil([&] { return last.size() == 1; }));
    EXPECT_EQ(last.at(0).id, "sooner");
    EXPECT_TRUE(seen);
    // Cancelling deletes the document rather than marking it with another status.
    EXPECT_FALSE(await(cloud.documents()->doc(QStringLiteral("tenants/t1/scheduledMessages/later")).get()).exists);
}
