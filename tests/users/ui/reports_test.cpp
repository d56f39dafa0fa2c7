/*
 * Checks how a stored report is read, worded, written, handled and listed. The first two tests
 * need no backend: they turn maps and hand-built reports into fields and row texts. The others
 * share a fixture with a local cloud, an administrator and an agent. Reports are written through a
 * repository acting for one of these accounts, then read back straight from the backend, so the
 * checks do not depend on the repository's own reading. The screen tests run over the same
 * documents, and the administrator's screen must have received its live list before its rows can
 * be judged.
 */
#include "users/data/report_repository.h"
#include "users/ui/reports_screen.h"

#include "base/errors.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using models::AppReport;

namespace {

// The repository and the screen judge rights by this account object, while the document access
// they are given stays the same. One test can therefore act as agent and as administrator in turn
// without signing in again.
models::AppUser reportsUser(const test::TestUser& u, const QString& name)
{
    return models::AppUser(u.uid, name, u.email, u.tenantId, u.role);
}

TEST(AppReportTest, ReadsEachFieldWithItsDefault)
{
    // A local time that is stored below as UTC. QDateTime compares instants, so the value read
    // back equals this one whatever the machine's time zone.
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime);
    struct Case {
        const char* what;
        QVariantMap data;
        QString status;
        bool traite;
        bool hasTime;
    };
    // Of these texts only "done" makes a report handled. A missing status reads as "open", an
    // unknown one such as "archived" is kept as it is yet still counts as unhandled, and the
    // number 3 becomes the text "3".
    const Case cases[] = {
        {"empty", {}, "open", false, false},
        {"done", {{"status", "done"}, {"createdAt", at.toUTC()}}, "done", true, true},
        {"other status counts as open", {{"status", "archived"}}, "archived", false, false},
        {"status not a text", {{"status", 3}}, "3", false, false},
    };
    for (const Case& c : cases) {
        const AppReport r = AppReport::fromDoc("r1", c.data);
        EXPECT_EQ(r.id, "r1") << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.traite(), c.traite) << c.what;
        EXPECT_EQ(r.createdAt.has_value(), c.hasTime) << c.what;
        EXPECT_EQ(r.contactName, "") << c.what;
    }
    const AppReport full = AppReport::fromDoc(
        "r2", {{"conversationId", "c1"}, {"contactName", "Awa"}, {"motif", "Harcèlement"}, {"note", "x"},
               {"reporterName", "Ben"}, {"createdAt", at.toUTC()}});
    EXPECT_EQ(full.conversationId, "c1");
    EXPECT_EQ(full.motif, "Harcèlement");
    EXPECT_EQ(full.reporterName, "Ben");
    ASSERT_TRUE(full.createdAt);
    EXPECT_EQ(*full.createdAt, at);
}

TEST(AppReportTest, TheRowTexts)
{
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime);
    struct Case {
        AppReport report;
        QString title;
        QString last;
    };
    // Takes each fallback at once: the blank name gives way to the conversation id, the missing
    // reporter to "un agent", and the missing time leaves no stray separator behind.
    AppReport noTime;
    noTime.conversationId = "c9";
    noTime.contactName = "   ";
    AppReport handled;
    handled.contactName = "Awa";
    handled.reporterName = "Ben";
    handled.status = "done";
    handled.createdAt = at;
    AppReport handledNoTime = handled;
    handledNoTime.createdAt.reset();
    const Case cases[] = {
        {noTime, "c9", "Signalé par un agent"},
        {handled, "Awa", "Signalé par Ben · 05/03 14:07 · traité"},
        {handledNoTime, "Awa", "Signalé par Ben · traité"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::ReportsScreen::titleOf(c.report), c.title);
        EXPECT_EQ(ui::ReportsScreen::lastLine(c.report), c.last);
    }
}

class ReportRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        admin = cloud.signInAs("tenant_admin");
        agent = cloud.createUser("agent");
    }

    QVariantMap stored(const QString& path)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) { return b.documents().get(path); })
            .value_or(QVariantMap());
    }

    QString onlyReportId()
    {
        // Gives an empty id unless the collection holds exactly one report, so a test that asserts
        // on it also notices a duplicate write. The fixture is built anew for each test, which
        // keeps earlier reports out of the count.
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = "tenants/t1/reports";
            const auto docs = b.documents().query(spec);
            return docs.size() == 1 ? docs.first().id : QString();
        });
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    test::TestUser agent;
};

TEST_F(ReportRepositoryTest, AReportIsWrittenOpenInTheAccountsName)
{
    const data::ReportRepository reports("t1", reportsUser(agent, "Ben Kaba"), cloud.documents());
    // The note goes in with spaces around it and is expected without them. The reporter's uid and
    // name come from the account, not from these arguments.
    test::await(reports.signaler("c1", "Awa", "Harcèlement", "  insultes  "));
    const QString id = onlyReportId();
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap doc = stored("tenants/t1/reports/" + id);
    EXPECT_EQ(doc.value("conversationId"), "c1");
    EXPECT_EQ(doc.value("contactName"), "Awa");
    EXPECT_EQ(doc.value("motif"), "Harcèlement");
    EXPECT_EQ(doc.value("note"), "insultes");
    EXPECT_EQ(doc.value("reporterUid"), agent.uid);
    EXPECT_EQ(doc.value("reporterName"), "Ben Kaba");
    EXPECT_EQ(doc.value("status"), "open");
    EXPECT_EQ(doc.value("createdAt").typeId(), QMetaType::QDateTime);
}

TEST_F(ReportRepositoryTest, HandlingIsForAdministratorsAndReopeningKeepsTheLastHandling)
{
    const data::ReportRepository byAgent("t1", reportsUser(agent, "Ben"), cloud.documents());
    test::await(byAgent.signaler("c1", "Awa", "Spam", ""));
    const QString id = onlyReportId();

    const data::ReportRepository nobody("t1", std::nullopt, cloud.documents());
    for (const data::ReportRepository* refused : {&byAgent, &nobody}) {
        try {
            test::await(refused->setTraite(id, true));
            // Reached only when the call did not throw; without it a handling that was let through
            // would leave the loop silent.
            ADD_FAILURE() << "handled by a non-administrator";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), "Réservé aux administrateurs de l'entreprise.");
        }
    }
    // The refusal has to come before the write, not merely be reported after it.
    EXPECT_EQ(stored("tenants/t1/reports/" + id).value("status"), "open");

    const data::ReportRepository byAdmin("t1", reportsUser(admin, "Chef"), cloud.documents());
    test::await(byAdmin.setTraite(id, true));
    QVariantMap doc = stored("tenants/t1/reports/" + id);
    EXPECT_EQ(doc.value("status"), "done");
    EXPECT_EQ(doc.value("handledBy"), "Chef");
    // Kept from before the reopening: comparing with it afterwards catches a time that was erased
    // as well as one that was written again.
    const QVariant handledAt = doc.value("handledAt");
    EXPECT_EQ(handledAt.typeId(), QMetaType::QDateTime);

    test::await(byAdmin.setTraite(id, false));
    doc = stored("tenants/t1/reports/" + id);
    EXPECT_EQ(doc.value("status"), "open");
    EXPECT_EQ(doc.value("handledBy"), "Chef");
    EXPECT_EQ(doc.value("handledAt"), handledAt);
}

TEST_F(ReportRepositoryTest, TheScreenFiltersAndHandlesReports)
{
    const data::ReportRepository byAgent("t1", reportsUser(agent, "Ben"), cloud.documents());
    test::await(byAgent.signaler("c1", "Awa", "Spam", "trop de messages"));
    test::await(byAgent.signaler("c2", "", "Harcèlement", ""));
    // The second report is found by its conversation, as signaler() is not asked for an id here.
    // Both writes were awaited, so first() has a document to return.
    const QString done = cloud.backend->runSync([](cloud::local::LocalBackend& b) {
        cloud::QuerySpec spec;
        spec.collectionPath = "tenants/t1/reports";
        spec.filters.append(cloud::Filter{"conversationId", cloud::FilterOp::Equal, "c2"});
        return b.documents().query(spec).first().id;
    });
    test::await(data::ReportRepository("t1", reportsUser(admin, "Chef"), cloud.documents()).setTraite(done, true));

    ui::ReportsScreen::Deps deps;
    deps.tenantId = "t1";
    deps.user = reportsUser(admin, "Chef");
    deps.documents = cloud.documents();
    ui::ReportsScreen screen(std::move(deps));
    screen.resize(900, 700);
    screen.show();
    // reports() holds nothing until the first list arrives, hence the test before size(). With
    // both reports loaded, a single row below can only be the work of the filter.
    ASSERT_TRUE(test::waitUntil([&] { return screen.reports() && screen.reports()->size() == 2; }));

    auto* filter = screen.findChild<QToolButton*>("reportsFilter");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->toolTip(), "Voir aussi les signalements traités");
    ASSERT_EQ(screen.shown().size(), 1);
    EXPECT_EQ(screen.shown().first().conversationId, "c1");
    EXPECT_EQ(screen.findChild<QLabel*>("reportsNote")->text(), "« trop de messages »");
    test::shootWidget(&screen, "reports_screen");

    // The tooltip tells what the next click will do, so it changes along with the filter.
    filter->click();
    EXPECT_EQ(filter->toolTip(), "Ne voir que ceux à traiter");
    EXPECT_EQ(screen.findChildren<QWidget*>("reportsRow").size(), 2);

    // The open one marked handled from its menu: the filter on, nothing is left.
    filter->click();
    auto* actions = screen.findChild<QToolButton*>("reportsActions");
    ASSERT_TRUE(actions && actions->menu());
    ASSERT_EQ(actions->menu()->actions().size(), 1);
    EXPECT_EQ(actions->menu()->actions().first()->text(), "Marquer comme traité");
    actions->menu()->actions().first()->trigger();
    // Both parts are needed: the rows on view run out while the loaded reports stay at two, which
    // shows that the report was filtered out and not deleted.
    ASSERT_TRUE(test::waitUntil([&] { return screen.shown().isEmpty() && screen.reports()->size() == 2; }));
    auto* emptyTitle = screen.findChild<QLabel*>("reportsEmptyTitle");
    ASSERT_TRUE(emptyTitle);
    EXPECT_EQ(emptyTitle->text(), "Aucun signalement à traiter.");
    test::shootWidget(&screen, "reports_screen_empty");
}

} // namespace

namespace {

TEST_F(ReportRepositoryTest, TheScreenIsForAdministratorsOnly)
{
    ui::ReportsScreen::Deps deps;
    deps.tenantId = "t1";
    deps.user = reportsUser(agent, "Ben");
    deps.documents = cloud.documents();
    ui::ReportsScreen screen(std::move(deps));
    test::drainEvents();
    EXPECT_TRUE(screen.findChild<QLabel*>("reportsRefused"));
    // The screen is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the button would appear along with the screen.
    EXPECT_FALSE(screen.findChild<QToolButton*>("reportsFilter")->isVisibleTo(&screen));
    // A refused account gets no list at all, not an empty one.
    EXPECT_FALSE(screen.reports());
}

} // namespace
