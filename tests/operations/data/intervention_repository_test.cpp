/*
 * Checks the intervention repository against a local document store, under the tenant t1. Tests
 * seed records with put or write through the repository, wait for each result with await, then
 * compare either the returned models or the raw stored documents. Reading the raw documents shows
 * what was really written, including fields the models do not expose.
 */
#include "operations/data/intervention_repository.h"

#include "base/errors.h"
#include "tests/operations/intervention_world.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

// Start of the periods read below; records are placed by adding days or seconds to it.
const QDateTime kRepoBase(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// Inheriting the world gives each test its own store and repository, along with the put and record
// helpers.
class InterventionRepositoryTest : public ::testing::Test, protected test::InterventionWorld {};

// Keeps the order of the list, so comparing ids checks the sorting as well as the content.
QStringList idsOf(const QList<models::Intervention>& list)
{
    QStringList out;
    for (const models::Intervention& i : list)
        out << i.id;
    return out;
}

TEST_F(InterventionRepositoryTest, PeriodReadsNewestFirstByTechnician)
{
    put("a", record("u1", kRepoBase.addDays(1)));
    put("b", record("u2", kRepoBase.addDays(2)));
    put("c", record("u1", kRepoBase.addDays(3)));
    put("old", record("u1", kRepoBase.addDays(-5)));
    put("late", record("u1", kRepoBase.addDays(40)));
    // The period runs from 1 to 11 March. "old" falls on 24 February and "late" on 10 April, so
    // both stay out.
    const QDateTime from = kRepoBase, to = kRepoBase.addDays(10);
    const auto all = await(repository().fetchAll(std::nullopt, from, to));
    EXPECT_EQ(idsOf(all.items), (QStringList{"c", "b", "a"}));
    EXPECT_FALSE(all.tronque);
    // A blank uid is no filter.
    EXPECT_EQ(idsOf(await(repository().fetchAll(QString(), from, to)).items), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(idsOf(await(repository().fetchAll(QStringLiteral("u1"), from, to)).items), (QStringList{"c", "a"}));
    EXPECT_EQ(idsOf(await(repository().fetchMine(QStringLiteral("u2"), from, to)).items), (QStringList{"b"}));
    // With a blank uid, fetchMine finds nothing, whereas fetchAll above returns everyone. A caller
    // without a uid must not be shown the records of others as its own.
    EXPECT_TRUE(await(repository().fetchMine(QString(), from, to)).items.isEmpty());
}

TEST_F(InterventionRepositoryTest, CapKeepsTheNewestAndSaysSo)
{
    // Five records more than one read may return, so the cut has something to leave out.
    const int n = data::InterventionRepository::kPeriodLimit + 5;
    // A batch accepts a limited number of writes, so the records go in by slices, the last one cut
    // short at n. They are one second apart, which makes the highest number the newest.
    for (int first = 0; first < n; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(n, first + cloud::kMaxBatchWrites); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/interventions/i%1").arg(i, 4, 10, QChar('0'))),
                      record("u1", kRepoBase.addSecs(i)));
        await(batch.commit());
    }
    const auto read = await(repository().fetchAll(std::nullopt, kRepoBase, kRepoBase.addDays(1)));
    ASSERT_EQ(read.items.size(), data::InterventionRepository::kPeriodLimit);
    EXPECT_TRUE(read.tronque);
    EXPECT_EQ(read.items.first().id, QStringLiteral("i%1").arg(n - 1, 4, 10, QChar('0')));
    // The ids run from 0 to n - 1 and the read keeps kPeriodLimit of them from the top, so the
    // oldest one kept is n - kPeriodLimit = 5.
    EXPECT_EQ(read.items.last().id, "i0005");
    // Exactly at the cap: nothing was left out.
    const auto exact = await(repository().fetchAll(std::nullopt, kRepoBase.addSecs(5), kRepoBase.addDays(1)));
    // Starting five seconds later drops i0000 to i0004 and leaves exactly kPeriodLimit records.
    // i0005 sits right on the start and is counted, so the lower bound is inclusive.
    EXPECT_EQ(exact.items.size(), data::InterventionRepository::kPeriodLimit);
    EXPECT_FALSE(exact.tronque);
}

TEST_F(InterventionRepositoryTest, AddStampsTheServerTime)
{
    models::Intervention i;
    i.conversationId = "243810000001";
    i.description = "  Installation  ";
    i.byUid = "u1";
    // A date far in the past, which must not survive: add replaces the time given by the caller.
    i.at = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The stamp is compared with the real clock, with a minute of slack on both sides.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString id = await(repository().add(i));
    const cloud::DocumentSnapshot doc =
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/interventions/") + id).get());
    const models::Intervention back = models::Intervention::fromMap(id, doc.data);
    EXPECT_EQ(back.description, "Installation");
    EXPECT_GE(back.at, before);
    EXPECT_LE(back.at, QDateTime::currentDateTimeUtc().addSecs(60));
}

TEST_F(InterventionRepositoryTest, SettingsMergeOnlyTheGivenValues)
{
    // Without a stored document the notice to the client is on and the template is empty.
    EXPECT_EQ(await(repository().fetchSettings()), (models::InterventionSettings{true, "", ""}));
    // A key the repository does not know, to show that saving merges into the document and does
    // not replace it.
    await(cloud.documents()->doc("tenants/t1/automations/interventions").set({{"other", 1}}));
    std::optional<QString> name = QStringLiteral("suivi");
    std::optional<QString> lang = QStringLiteral("fr");
    // The first save leaves the notice setting out and the second gives only that one, so each
    // must keep what the other wrote.
    await(repository().saveSettings(std::nullopt, name, lang));
    await(repository().saveSettings(false));
    const QVariantMap stored =
        await(cloud.documents()->doc("tenants/t1/automations/interventions").get()).data;
    EXPECT_EQ(stored.value("other"), 1);
    EXPECT_EQ(stored.value("notifyClient"), false);
    EXPECT_EQ(stored.value("templateName"), "suivi");
    EXPECT_EQ(stored.value("templateLang"), "fr");
    // The three settings and the foreign key; a value left out is not written under some other
    // name.
    EXPECT_EQ(stored.size(), 4);
    // The struct takes the language before the name, the reverse of the arguments of saveSettings.
    EXPECT_EQ(await(repository().fetchSettings()), (models::InterventionSettings{false, "fr", "suivi"}));
}

TEST_F(InterventionRepositoryTest, DescriptionsNewestFormOnceBlanksSkipped)
{
    put("1", record("u1", kRepoBase.addDays(1), "réglage wifi"));
    put("2", record("u1", kRepoBase.addDays(2), "   "));
    put("3", record("u1", kRepoBase.addDays(3), " Réglage WiFi "));
    put("4", record("u1", kRepoBase.addDays(4), "Câblage"));
    put("5", record("u2", kRepoBase.addDays(5), "Autre technicien"));
    // Read from the newest: "Câblage", then " Réglage WiFi " trimmed, then the blank one skipped.
    // "réglage wifi" differs only in case from a newer entry, so the newer spelling wins. Record 5
    // belongs to u2.
    EXPECT_EQ(await(repository().myDescriptions("u1")), (QStringList{"Câblage", "Réglage WiFi"}));
}

TEST_F(InterventionRepositoryTest, DeleteRefusesIdsLeavingTheCollection)
{
    put("a", record("u1", kRepoBase));
    // The id becomes part of a document path, so one with slashes would point outside the
    // collection, and an empty one would name no document.
    EXPECT_THROW(await(repository().remove("a/../b")), UserFacingError);
    EXPECT_THROW(await(repository().remove("")), UserFacingError);
    await(repository().remove("a"));
    EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/interventions/a").get()).exists);
}

TEST_F(InterventionRepositoryTest, NoticeFreeTextOrTemplate)
{
    data::InterventionNotice notice;
    notice.conversationId = "243810000001";
    // The line break and double spaces are there on purpose: the template form flattens them and
    // the free text keeps them.
    notice.text = "Bonjour,\n  votre  assistance";
    notice.technicianName = "Jean";
    // Window closed and no template: nothing written.
    EXPECT_FALSE(await(repository().sendNotice(notice)));
    const QString messages = "tenants/t1/conversations/243810000001/messages";
    EXPECT_TRUE(await(cloud.documents()->collection(messages).get()).docs.isEmpty());

    // The window is still closed, so a template name is what makes the notice possible.
    notice.templateName = "suivi";
    EXPECT_TRUE(await(repository().sendNotice(notice)));
    const auto first = await(cloud.documents()->collection(messages).get()).docs;
    ASSERT_EQ(first.size(), 1);
    const QVariantMap m = first.first().data;
    EXPECT_EQ(m.value("type"), "template");
    // No language was set on the notice, so this is the default.
    EXPECT_EQ(m.value("templateLang"), "fr");
    EXPECT_EQ(m.value("text"), "Bonjour, votre assistance");
    const QVariantMap body = m.value("templateComponents").toList().value(0).toMap();
    EXPECT_EQ(body.value("type"), "body");
    // The same flattened text is stored twice, as the text of the message and as the first
    // parameter of the template body.
    EXPECT_EQ(body.value("parameters").toList().value(0).toMap().value("text"), "Bonjour, votre assistance");
    const QVariantMap conv = await(cloud.documents()->doc("tenants/t1/conversations/243810000001").get()).data;
    // The preview is built from the text as given, line break included, and not from the flattened
    // form.
    EXPECT_EQ(conv.value("lastMessagePreview"), "Vous : Bonjour,\n  votre  assistance");
    EXPECT_EQ(conv.value("lastFromMe"), true);

    notice.windowOpen = true;
    // With the window open, free text goes out without any template.
    notice.templateName.clear();
    EXPECT_TRUE(await(repository().sendNotice(notice)));
    // The template message sent earlier is still in the collection, so the filter singles out the
    // new one.
    const auto both = await(cloud.documents()->collection(messages).where("type", cloud::FilterOp::Equal, "text").get()).docs;
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both.first().data.value("text"), notice.text);
    EXPECT_EQ(both.first().data.value("status"), "pending");
}

} // namespace
