/*
 * Checks the VAT report from two sides: the period arithmetic through free functions given a fixed
 * "now", and the whole screen against a local document store. The screen tests share a fixture
 * that fixes the clock at 11 March 2026, writes sales under tenant t1, opens the screen and waits
 * for its loading flag to drop; expectations then find child widgets by object name. The PDF
 * viewer, page opener and range picker are lambdas that fill or read fixture fields. A document
 * has to be written before the load that should show it.
 */
#include "operations/ui/tva_report_screen.h"

#include "base/clock.h"
#include "common/services/file_export.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/document_store.h"
#include "tests/common/services/services_fixture.h"
#include "tests/operations/intervention_world.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <future>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace zerya;
using test::await;
using ui::TvaPeriode;
using ui::TvaReportScreen;

namespace {

// Local time, as the period bounds are; sale() converts to UTC when it stores. h = 0 gives the
// first instant of a day, as a lower bound needs.
QDateTime tvaLocal(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

TEST(TvaReportPeriods, BoundsAndLabels)
{
    struct Case {
        TvaPeriode periode;
        QDateTime now;
        QDateTime debut;
        QDateTime fin;
        const char* libelle;
    };
    const std::optional<ui::DateRange> none;
    // January must step back into the previous year, and 31 March must give 1 to 28 February
    // although February has no 31st. The running month and year end today at 23:59:59, not at
    // their calendar end.
    const QList<Case> cases{
        {TvaPeriode::mois, tvaLocal(2026, 3, 15), tvaLocal(2026, 3, 1, 0), QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)),
         "du 1 mars 2026 au 15 mars 2026"},
        {TvaPeriode::moisDernier, tvaLocal(2026, 1, 20), tvaLocal(2025, 12, 1, 0),
         QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "du 1 déc. 2025 au 31 déc. 2025"},
        {TvaPeriode::moisDernier, tvaLocal(2026, 3, 31), tvaLocal(2026, 2, 1, 0),
         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), "du 1 févr. 2026 au 28 févr. 2026"},
        {TvaPeriode::annee, tvaLocal(2026, 8, 5), tvaLocal(2026, 1, 1, 0), QDateTime(QDate(2026, 8, 5), QTime(23, 59, 59)),
         "du 1 janv. 2026 au 5 août 2026"},
        // Without a range: as this month.
        {TvaPeriode::plage, tvaLocal(2026, 7, 9), tvaLocal(2026, 7, 1, 0), QDateTime(QDate(2026, 7, 9), QTime(23, 59, 59)),
         "du 1 juil. 2026 au 9 juil. 2026"},
    };
    for (const Case& c : cases) {
        const ui::TvaBornes b = ui::tvaBornes(c.periode, none, c.now);
        EXPECT_EQ(b.debut, c.debut) << c.libelle;
        EXPECT_EQ(b.fin, c.fin) << c.libelle;
        EXPECT_EQ(ui::tvaLibellePeriode(b), QString::fromUtf8(c.libelle));
    }
    // The 3rd to the 5th: the whole of both days.
    const ui::DateRange range{tvaLocal(2026, 9, 3, 0), tvaLocal(2026, 9, 5, 0)};
    // now lies in December, outside the range, so the bounds can only come from the picked days.
    // The end goes in as midnight on the 5th and comes out as 23:59:59.
    const ui::TvaBornes b = ui::tvaBornes(TvaPeriode::plage, range, tvaLocal(2026, 12, 1));
    EXPECT_EQ(b.debut, tvaLocal(2026, 9, 3, 0));
    EXPECT_EQ(b.fin, QDateTime(QDate(2026, 9, 5), QTime(23, 59, 59)));
    EXPECT_EQ(ui::tvaLibellePeriode(b), "du 3 sept. 2026 au 5 sept. 2026");
    const QStringList months{"janv.", "févr.", "mars", "avr.", "mai", "juin",
                             "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(ui::tvaDateFr(QDate(2026, m, 2)), QStringLiteral("2 ") + months.at(m - 1) + QStringLiteral(" 2026"));
}

class TvaReportScreenTest : public ::testing::Test, protected test::InterventionWorld {
protected:
    TvaReportScreenTest()
    {
        Clock::setCurrent(&clock);
        // Opens nothing: it notes the call in the same two fields as the page opener, under a
        // fixed name.
        services::setPdfViewer([this](QObject*, QString path, QString title, QString type) -> QCoro::Task<void> {
            opened = QStringLiteral("AttachmentViewerScreen");
            openedParams = {{QStringLiteral("path"), path},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("mimeType"), type}};
            co_return;
        });
        ui::setPageOpener([this](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened = name;
            openedParams = args.params;
            return nullptr;
        });
    }
    ~TvaReportScreenTest() override
    {
        // The screen goes first, while the clock and both hooks still stand; a null pointer is
        // fine for a test that has already closed it. The hooks and the clock pointer follow
        // because they refer to this fixture.
        delete screen;
        ui::setPageOpener({});
        services::setPdfViewer({});
        Clock::setCurrent(nullptr);
    }

    TvaReportScreen* open(std::optional<models::AppUser> user = std::nullopt)
    {
        TvaReportScreen::Deps deps;
        deps.user = user ? user : std::optional<models::AppUser>(admin());
        deps.documents = cloud.documents();
        // picked is read when the picker is called, not when the screen opens, so a test can set
        // it between calls; an empty value stands for a cancelled dialog.
        deps.pickRange = [this](QWidget*, std::optional<ui::DateRange>) -> QCoro::Task<std::optional<ui::DateRange>> {
            const auto copy = picked;
            co_return copy;
        };
        screen = new TvaReportScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        settle();
        return screen;
    }
    // Events run once first so that a load queued by the last action can begin; otherwise
    // isLoading() could still be false and the wait would end too early.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    }
    // One line of 2 × 59 USD at 18 %: 118 net, 21.24 VAT, 139.24 gross. The totals expected below
    // build on these figures.
    void sale(const QString& id, const QString& city, const QDateTime& at, const QString& product = "Kit")
    {
        const QVariantList lines{QVariantMap{{"name", product}, {"pv", 59.0}, {"qte", 2}, {"devise", "USD"},
                                             {"tvaPercent", 18.0}}};
        await(cloud.documents()->doc("tenants/t1/operations/" + id).set(QVariantMap{
            {"kind", "sale"}, {"city", city}, {"devise", "USD"}, {"lines", lines}, {"createdAt", at.toUTC()}}));
    }
    void city(const QString& id, const QString& name)
    {
        await(cloud.documents()->doc("tenants/t1/cities/" + id).set(QVariantMap{{"name", name}}));
    }
    QString message() const
    {
        auto* label = screen->findChild<QLabel*>("tvaMessage");
        return label ? label->text() : QString();
    }
    // Product names sit in column 5. A missing table gives an empty list, the same as a table
    // without rows.
    QStringList products() const
    {
        QStringList out;
        auto* table = screen->findChild<QTableWidget*>("tvaLines");
        for (int r = 0; table && r < table->rowCount(); ++r)
            out << table->item(r, 5)->text();
        return out;
    }

    // Wednesday 11 March 2026.
    VirtualClock clock{tvaLocal(2026, 3, 11, 15).toUTC()};
    std::optional<ui::DateRange> picked;
    TvaReportScreen* screen = nullptr;
    QString opened;
    QVariantMap openedParams;
};

} // namespace

// A sale is stored first, so an empty report can only come from the refusal.
TEST_F(TvaReportScreenTest, OnlyForAdministratorsAndNothingIsRead)
{
    sale("s1", "Goma", tvaLocal(2026, 3, 2));
    models::AppUser agent = admin();
    agent.role = QStringLiteral("agent");
    open(agent);
    QCoreApplication::processEvents();
    auto* denied = screen->findChild<QLabel*>("tvaDenied");
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->text(), "Réservé aux administrateurs de l'entreprise.");
    EXPECT_EQ(screen->findChild<QWidget*>("tvaList"), nullptr);
    // Asked for directly, the load must refuse too; leaving out the list would not be enough.
    await(screen->charger());
    EXPECT_TRUE(screen->rapport().estVide());
    EXPECT_FALSE(screen->settings().has_value());
}

TEST_F(TvaReportScreenTest, BranchFilterCardsAndTable)
{
    city("c1", "Goma");
    city("c2", "Bukavu");
    // The invoice settings exist but carry no tvaEnabled, which is what brings up the notice
    // checked below.
    await(cloud.documents()->doc("tenants/t1/automations/invoice").set(QVariantMap{{"companyName", "Kin"}}));
    sale("s1", "Goma", tvaLocal(2026, 3, 2), "Panneau");
    sale("s2", "Goma ", tvaLocal(2026, 3, 3), "Câble");
    sale("s3", "Bukavu", tvaLocal(2026, 3, 4), "Batterie");
    sale("old", "Goma", tvaLocal(2026, 2, 27), "Ancien");
    open();
    EXPECT_EQ(screen->findChild<QLabel*>("tvaPeriodLabel")->text(), "du 1 mars 2026 au 11 mars 2026");
    EXPECT_EQ(products(), (QStringList{"Panneau", "Câble", "Batterie"}));
    EXPECT_EQ(screen->findChild<QLabel*>("tvaLineCount")->text(), "3 ligne(s)");
    // Three sales of 21.24 VAT make 63.72; with 354 net that is 417.72 gross.
    EXPECT_EQ(screen->findChild<QLabel*>("tvaTotalTva")->text(), "63,72 USD");
    EXPECT_EQ(screen->findChild<QLabel*>("tvaTotalTtc")->text(), "417,72 USD");
    auto* table = screen->findChild<QTableWidget*>("tvaLines");
    EXPECT_EQ(table->item(0, 0)->text(), "2 mars 2026");
    EXPECT_EQ(table->item(0, 8)->text(), "—");
    EXPECT_EQ(table->item(0, 10)->text(), "21,24 (18 %)");
    // No VAT in the settings: the notice says so.
    EXPECT_TRUE(screen->findChild<QLabel*>("tvaNotActive")->isVisibleTo(screen));
    EXPECT_TRUE(screen->findChild<QToolButton*>("tvaExport")->isVisibleTo(screen));
    test::shootWidget(screen, QStringLiteral("tva-report"));

    auto* box = screen->findChild<QComboBox*>("tvaBranch");
    ASSERT_TRUE(box->isVisibleTo(screen));
    EXPECT_EQ(box->itemText(0), "Toutes");
    const int goma = box->findData("Goma");
    ASSERT_GE(goma, 0);
    // QComboBox sends activated only for a user's choice, not for a change made in code, so the
    // test emits it by hand.
    box->activated(goma);
    settle();
    // "Goma " is another branch.
    EXPECT_EQ(products(), (QStringList{"Panneau"}));

    screen->choisirPeriode(TvaPeriode::moisDernier);
    settle();
    EXPECT_EQ(products(), (QStringList{"Ancien"}));
    EXPECT_TRUE(screen->findChild<QPushButton*>("tvaPeriod_moisDernier")->isChecked());

    // A cancelled picker keeps the period and the report.
    picked.reset();
    await(screen->choisirPlage());
    EXPECT_EQ(screen->periode(), TvaPeriode::moisDernier);
    EXPECT_EQ(products(), (QStringList{"Ancien"}));

    // With no branch chosen the export covers them all, as its title says. exporter() ends in the
    // viewer hook set by the constructor.
    screen->choisirSuccursale({});
    settle();
    await(screen->exporter());
    EXPECT_EQ(opened, "AttachmentViewerScreen");
    const QString path = openedParams.value("path").toString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(openedParams.value("mimeType"), "application/pdf");
    EXPECT_TRUE(openedParams.value("title").toString().startsWith("rapport_tva_toutes_les_succursales_"));
    QFile::remove(path);
}

// One city is enough to hide the branch box, tvaEnabled hides the notice, and with no sale there
// is nothing to export.
TEST_F(TvaReportScreenTest, SingleBranchEmptyAndErrorTexts)
{
    city("c1", "Goma");
    await(cloud.documents()->doc("tenants/t1/automations/invoice").set(
        QVariantMap{{"tvaEnabled", true}, {"tvaPercent", 16.0}}));
    open();
    EXPECT_EQ(message(), "Aucune vente sur cette période.");
    EXPECT_FALSE(screen->findChild<QComboBox*>("tvaBranch")->isVisibleTo(screen));
    EXPECT_FALSE(screen->findChild<QLabel*>("tvaNotActive")->isVisibleTo(screen));
    EXPECT_FALSE(screen->findChild<QToolButton*>("tvaExport")->isVisibleTo(screen));

    sale("s1", "Goma", tvaLocal(2026, 3, 2));
    // Both ends are midnight of the same day; the range still covers the sale at 10:00 because the
    // end is stretched to 23:59:59.
    picked = ui::DateRange{tvaLocal(2026, 3, 2, 0), tvaLocal(2026, 3, 2, 0)};
    await(screen->choisirPlage());
    settle();
    EXPECT_EQ(screen->periode(), TvaPeriode::plage);
    EXPECT_EQ(products(), (QStringList{"Kit"}));

    // lines holds text where a list belongs, and noon on 2 March lies inside the picked range. The
    // load then fails with a message rather than quietly dropping this sale.
    await(cloud.documents()->doc("tenants/t1/operations/bad").set(
        QVariantMap{{"kind", "sale"}, {"lines", "Pain"}, {"createdAt", tvaLocal(2026, 3, 2, 12).toUTC()}}));
    screen->charger();
    settle();
    EXPECT_TRUE(message().startsWith("Lecture impossible : ")) << message().toStdString();
    ASSERT_TRUE(screen->errorText().has_value());
}

TEST_F(TvaReportScreenTest, APeriodOverSeveralPagesIsReadWhole)
{
    // One document more than a page: the last sale is on the second page.
    const int count = data::OperationRepository::kPeriodPage + 1;
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i) {
            // Only the first and last documents are sales. The added seconds order the documents
            // by i, so the two sit at opposite ends: whichever way the pages run, the first page
            // alone would miss one.
            const bool sold = i == 0 || i == count - 1;
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/d%1").arg(i, 4, 10, QChar('0'))),
                      QVariantMap{{"kind", sold ? "sale" : "demo"},
                                  {"lines", QVariantList{QVariantMap{{"name", i == 0 ? "Kit" : "Zinc"},
                                                                     {"pv", 10.0}, {"qte", 1}}}},
                                  {"createdAt", tvaLocal(2026, 3, 2).addSecs(i).toUTC()}});
        }
        await(batch.commit());
    }
    open();
    QStringList sold = products();
    sold.sort();
    EXPECT_EQ(sold, (QStringList{"Kit", "Zinc"}));
    EXPECT_EQ(screen->findChild<QLabel*>("tvaTruncated"), nullptr);
}

TEST_F(TvaReportScreenTest, ClosedMidLoadNothingFollows)
{
    // Online, so that the screen asks the server rather than the cache.
    auto connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    network.start();
    ASSERT_TRUE(test::waitUntil([&] { return network.online(); }));
    sale("s1", "Goma", tvaLocal(2026, 3, 2));
    open();
    // The server's worker held busy: the reads wait for it.
    std::promise<void> release;
    // The lambda given to the worker copies this, which a plain std::future would not allow.
    std::shared_future<void> released = release.get_future().share();
    cloud.backend->post([released](cloud::local::LocalBackend&) { released.wait(); }, [](std::exception_ptr) {});
    bool ended = false;
    QCoro::Task<void> running = test::awaitToTheEnd(screen->charger(), &ended);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Proves that the load is really pending; had it finished, closing the screen would test
    // nothing.
    ASSERT_FALSE(ended);
    // The pointer is cleared so that the fixture's destructor does not delete the screen twice.
    // The worker is released only afterwards, so the answers arrive for a screen that no longer
    // exists.
    delete std::exchange(screen, nullptr);
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    test::drainEvents();
}
