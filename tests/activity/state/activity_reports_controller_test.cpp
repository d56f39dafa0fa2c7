/*
 * Runs an ActivityReportsController against a local cloud backend, a fake functions server and a
 * virtual clock set to 10:00 on 6 May 2026. The fixture stores one sale by user u1 in tenant t1,
 * and make() builds the controller for that same user, so the report has something to read. The
 * tests await its tasks, then check the file names, PDF bytes, notices and server calls that come
 * out. The controller has to go before the cloud app and the clock it was built on.
 */
#include "activity/state/activity_reports_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "hr/services/fiche_poste_pdf.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zerya;
using state::ActivityReportsController;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

class ActivityReportsControllerTest : public ::testing::Test {
protected:
    ActivityReportsControllerTest()
    {
        // The clock is installed before the sale below is dated from it: one hour before 10:00 is
        // 09:00 the same day, inside the range that today() gives.
        Clock::setCurrent(&clock);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = QStringLiteral("ops");
        cloud::installCloudApp(cloud.services(), settings);
        server.on("salesResults", [](const FakeFunctionsServer::Request&) {
            return Reply::ok(QVariantMap{{"results", QVariantMap{}}});
        });
        put(QStringLiteral("tenants/t1/operations/op1"),
            {{"userUid", "u1"},
             {"kind", "vente"},
             {"createdAt", zerya::now().addSecs(-3600)},
             {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"name", "Filtre"}, {"qty", 2}, {"pu", 50}}}}});
    }
    ~ActivityReportsControllerTest() override
    {
        // The controller goes first, and the queue is drained while the cloud app and the clock
        // are still installed, so tasks woken by its end still find them. The clock is a member
        // about to be destroyed, hence the last line.
        controller.reset();
        test::drainEvents();
        cloud::resetCloudApp();
        Clock::setCurrent(nullptr);
    }

    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // Replaces the held controller, so a reference from an earlier call must not be used again.
    ActivityReportsController& make(const QString& tenantId = QStringLiteral("t1"),
                                    const QString& role = QStringLiteral("agent"))
    {
        const models::AppUser ama(QStringLiteral("u1"), QStringLiteral("Ama"), QString(), tenantId, role);
        controller = std::make_unique<ActivityReportsController>(
            models::ActivityIdentity::from(ama), cloud.documents(), data::CallableClient(server.url(), nullptr));
        return *controller;
    }
    static state::RapportDemande today()
    {
        state::RapportDemande demande;
        demande.start = QDate(2026, 5, 6);
        demande.end = QDate(2026, 5, 6);
        return demande;
    }

    // Wednesday 6 May 2026, 10:00.
    VirtualClock clock{QDateTime(QDate(2026, 5, 6), QTime(10, 0), Qt::LocalTime).toUTC()};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::unique_ptr<ActivityReportsController> controller;
};

TEST_F(ActivityReportsControllerTest, ReportCoversWholeDaysAndIsWrittenUnderItsName)
{
    const auto [from, to] = ActivityReportsController::bornes(QDate(2026, 5, 1), QDate(2026, 5, 6));
    EXPECT_EQ(from, QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    // The end day counts to its last second: 6 May closes at 23:59:59, not at the midnight where
    // it begins.
    EXPECT_EQ(to, QDateTime(QDate(2026, 5, 6), QTime(23, 59, 59)));

    ActivityReportsController& c = make();
    const state::RapportEcrit written = test::await(c.rapport(today()));
    EXPECT_EQ(written.name, QStringLiteral("rapport_20260506_20260506.pdf"));
    EXPECT_EQ(QFileInfo(written.path).fileName(), written.name);
    QFile file(written.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    // The period's own count was asked; a failure there only leaves it out.
    EXPECT_EQ(server.callCount("salesResults"), 1);
}

TEST_F(ActivityReportsControllerTest, ReportLeavesOutThePartsItCannotRead)
{
    server.on("salesResults", [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Comptage indisponible."), 500);
    });
    server.on("commercialDecompte", [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Décompte indisponible."), 500);
    });
    // With the commercial role the report also asks for commercialDecompte, so one run meets both
    // failures and must still write its file.
    ActivityReportsController& c = make(QStringLiteral("t1"), QStringLiteral("commercial"));
    const state::RapportEcrit written = test::await(c.rapport(today()));
    EXPECT_EQ(server.callCount("salesResults"), 1);
    EXPECT_EQ(server.callCount("commercialDecompte"), 1);
    EXPECT_EQ(written.name, QStringLiteral("rapport_20260506_20260506.pdf"));
    EXPECT_TRUE(QFileInfo::exists(written.path));
}

TEST_F(ActivityReportsControllerTest, JobDescriptionAndManualSayWhyThereIsNone)
{
    EXPECT_FALSE(make(QString()).peutSortir());
    ActivityReportsController& c = make();
    EXPECT_TRUE(c.peutSortir());

    struct Case {
        const char* name;
        QVariantMap poste; // none: no worker linked
        QString notice;
    };
    const Case cases[] = {
        {"aucun travailleur rattaché", {},
         "Aucune fiche de poste ne vous est rattachée. Demandez à l'administration de relier votre compte à un "
         "poste dans Ressources humaines."},
        {"poste sans fiche", {{"titre", "Vendeur"}, {"fiche", "  "}},
         "Le poste « Vendeur » vous est bien rattaché, mais sa fiche n'a pas encore été rédigée."},
        {"fiche rédigée", {{"titre", "Vendeur"}, {"fiche", "Vendre les filtres de la succursale."}}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases build on each other: the first must run before worker w1 exists, and the later
        // ones write w1 and p1 again, so the last replaces the blank sheet. A sheet made of two
        // spaces counts as not written.
        if (!k.poste.isEmpty()) {
            put(QStringLiteral("tenants/t1/rhTravailleurs/w1"), {{"uid", "u1"}, {"nom", "Ama"}, {"posteId", "p1"}});
            put(QStringLiteral("tenants/t1/rhPostes/p1"), k.poste);
        }
        const state::DocumentSorti doc = test::await(c.ficheDePoste());
        EXPECT_EQ(doc.notice, k.notice);
        // Bytes and notice exclude each other: a document comes with an empty notice, a notice
        // with no bytes.
        EXPECT_EQ(doc.bytes.isEmpty(), !k.notice.isEmpty());
        if (k.notice.isEmpty()) {
            EXPECT_TRUE(doc.bytes.startsWith("%PDF"));
            EXPECT_EQ(doc.name, hr::FichePostePdf::fileName(models::Poste::fromMap("p1", k.poste)));
            const QString path = test::await(c.ecrire(doc.bytes, doc.name));
            EXPECT_EQ(QFileInfo(path).fileName(), doc.name);
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }

    const state::DocumentSorti manuel = test::await(c.manuel());
    EXPECT_EQ(manuel.notice, QStringLiteral("Le manuel de votre entreprise est vide."));
    EXPECT_TRUE(manuel.bytes.isEmpty());
}

TEST_F(ActivityReportsControllerTest, DestroyedWhileComposingEndsTheTask)
{
    ActivityReportsController& c = make();
    // QCoro starts a task as soon as it is called, so the report is already under way when its
    // controller is destroyed. The wait must then end in OwnerGone and not resume inside a dead
    // object.
    QCoro::Task<state::RapportEcrit> composing = c.rapport(today());
    controller.reset();
    EXPECT_THROW(test::await(std::move(composing)), OwnerGone);
}

} // namespace
