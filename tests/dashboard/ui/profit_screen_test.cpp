/*
 * Exercises the profit screen against a local cloud fixture and a virtual clock standing at 11
 * March 2026. The fixture signs in, installs the cloud app and swaps the PDF viewer for a
 * recorder; a test then seeds documents, or hands the screen a reader of its own, and opens it.
 * After a change of period or branch the test lets the load finish through settle, then compares
 * label texts, the list of days and the exported PDF. Loads are coroutines driven by the event
 * loop, so figures mean something once isLoading has gone false.
 */
#include "dashboard/ui/profit_screen.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using test::await;
using ui::ProfitScreen;
using Periode = dashboard::profit::Periode;

namespace {

// Built in the machine's own zone, so a record falls on the calendar day written in the test
// wherever it runs. The helpers that store it convert to UTC.
QDateTime psLocal(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

class ProfitScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    ProfitScreenTest()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        Clock::setCurrent(&clock);
        // Exports end here instead of in a real viewer, and the path and type are kept for the
        // checks. The lambda holds this, which is why the destructor puts an empty viewer back.
        services::setPdfViewer([this](QObject*, QString path, QString, QString type) -> QCoro::Task<void> {
            openedPath = path;
            openedType = type;
            co_return;
        });
    }
    ~ProfitScreenTest() override
    {
        // The screen goes first, while the clock, the host and the cloud app it works with still
        // exist; deleting null is harmless when no screen is open. The clock is unset before the
        // member it points to dies with the fixture.
        delete screen;
        services::setPdfViewer({});
        Clock::setCurrent(nullptr);
        closeSheets();
        cloud::resetCloudApp();
    }

    // The role is set in this model alone: the cloud session stays that of a tenant_admin, so
    // asking for "agent" tests what the screen decides from its user.
    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId, role);
    }
    // Returns once the first load has ended, so the caller can check figures at once. With an
    // empty lire the screen does its own reading; without who it gets the administrator.
    ProfitScreen* open(ProfitScreen::Lecteur lire = {}, std::optional<models::AppUser> who = std::nullopt)
    {
        ProfitScreen::Deps deps;
        deps.user = who ? who : std::optional<models::AppUser>(user());
        deps.documents = cloud.documents();
        if (server)
            deps.functions = data::CallableClient(server->url(), cloud.auth());
        deps.lire = std::move(lire);
        screen = new ProfitScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        settle();
        return screen;
    }
    // Events are processed once before the wait, so that work queued by the caller can start, and
    // drained after it, so that labels updated by queued events are up to date.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
        test::drainEvents();
    }
    // Paths are relative to tenant t1. The screen's user carries signedIn.tenantId, and the two
    // must agree for the seeded data to show.
    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc("tenants/t1/" + path).set(data)); }
    void sale(const QString& id, const QString& city, const QDateTime& at, double pa, double pv, qint64 qte,
              const QString& devise = "USD")
    {
        const QVariantList lines{QVariantMap{{"name", "Kit"}, {"pa", pa}, {"pv", pv}, {"qte", qte}, {"devise", devise}}};
        put("operations/" + id, {{"kind", "sale"}, {"city", city}, {"lines", lines}, {"createdAt", at.toUTC()}});
    }
    void expense(const QString& id, const QString& city, const QDateTime& at, double amount, const QString& category)
    {
        put("cashEntries/" + id, {{"kind", "depense"}, {"city", city}, {"amountOut", amount}, {"deviseOut", "USD"},
                                  {"category", category}, {"at", at.toUTC()}});
    }
    // A missing label gives an empty string rather than a crash, so the comparison with the
    // expected text fails and the test goes on.
    QString text(const char* name) const
    {
        auto* label = screen->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // The amounts of the currency cards come in one flat list, six to a card: the first six are
    // the USD card, which the callers cut out with mid(0, 6).
    QStringList totalAmounts() const
    {
        QStringList out;
        for (QLabel* l : screen->findChildren<QLabel*>("profitTotalAmount"))
            out << l->text();
        return out;
    }

    // Declared before the server, which runs on this fixture's backend: members are destroyed in
    // reverse order, so the server ends first.
    test::CloudFixture cloud;
    test::TestUser signedIn;
    // None: the screen reads the period itself, as on a computer without the workspace's server.
    std::unique_ptr<server::EmbeddedServer> server;
    // Wednesday 11 March 2026.
    VirtualClock clock{psLocal(2026, 3, 11, 15).toUTC()};
    ProfitScreen* screen = nullptr;
    QString openedPath;
    QString openedType;
};

} // namespace

TEST_F(ProfitScreenTest, OnlyForAnAdministratorAndNothingIsRead)
{
    int reads = 0;
    open([&reads](QString, ui::ProfitDemande) -> QCoro::Task<ui::ProfitLu> {
        ++reads;
        co_return ui::ProfitLu();
    }, user(QStringLiteral("agent")));
    EXPECT_EQ(text("profitDenied"), "Réservé à l'administrateur.");
    EXPECT_EQ(screen->findChild<QWidget*>("profitList"), nullptr);
    // Loading and exporting are called directly, past the controls a refused user does not see, to
    // show that the methods themselves stop before the reader.
    await(screen->charger());
    await(screen->exporter());
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(openedPath.isEmpty());
}

TEST_F(ProfitScreenTest, FiguresFromOperationsAndExpensesThenTheReport)
{
    put("cities/c1", {{"name", "Goma"}});
    put("cities/c2", {{"name", "Bukavu"}});
    put("expenseCategories/k1", {{"name", "Loyer"}, {"nature", "charge"}});
    put("expenseCategories/k2", {{"name", "Groupe"}, {"nature", "investissement"}});
    put("automations/invoice", {{"companyName", "Kin"}});
    sale("s1", "Goma", psLocal(2026, 3, 10), 40, 100, 2);
    sale("s2", "Bukavu", psLocal(2026, 3, 9), 1000, 2500, 3, "CDF");
    // The demo lies inside the period and in Goma: counted as a sale, it would lift the 200 USD
    // sold to 1100.
    put("operations/d1", {{"kind", "demo"}, {"city", "Goma"}, {"createdAt", psLocal(2026, 3, 10).toUTC()},
                          {"lines", QVariantList{QVariantMap{{"pa", 1.0}, {"pv", 900.0}, {"qte", 1}}}}});
    sale("old", "Goma", psLocal(2026, 2, 27), 1, 5, 1);
    // An expense names its category, and the category's nature decides where it goes: Loyer is a
    // charge and lowers the net, Groupe is an investment and stays out of it.
    expense("e1", "Goma", psLocal(2026, 3, 10, 12), 250, "Loyer");
    expense("e2", "Goma", psLocal(2026, 3, 8, 12), 900, "Groupe");
    expense("e3", "Bukavu", psLocal(2026, 3, 9, 12), 10.5, "Loyer");
    // Read by the device, then summed by the workspace's server: the same screen.
    for (const bool withServer : {false, true}) {
        SCOPED_TRACE(withServer ? "server" : "device");
        if (withServer)
            server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        // The exchange leaves null behind, so the destructor cannot delete the same screen twice
        // if the test stops before open has made the next one. On the first pass there is nothing
        // to delete.
        delete std::exchange(screen, nullptr);
        open();

        EXPECT_EQ(text("profitPeriodLabel"), "Du 1 mars 2026 au 11 mars 2026");
        EXPECT_TRUE(screen->findChild<QPushButton*>("profitPeriod_mois")->isChecked());
        // The 8th has an expense, the 9th and 10th a sale and an expense each; the sale of 27
        // February falls before the period. Days without any movement get no entry.
        ASSERT_EQ(screen->jours().size(), 3);
        EXPECT_EQ(text("profitTotalHeading"), "BÉNÉFICE NET USD");
        // USD: 200 sold, 80 of goods, 260.5 of charges; 900 invested, apart.
        const QStringList usd = totalAmounts().mid(0, 6);
        // The net is 120 of margin less 250 + 10.5 of charges, which is -140.50. The CDF sale is
        // kept out of these six amounts, on its own card.
        EXPECT_EQ(usd, (QStringList{"200 USD", "-80 USD", "120 USD", "-260,50 USD", "-140,50 USD", "900 USD"}));
        EXPECT_EQ(screen->findChild<QLabel*>("profitTotalNet")->text(), "-140,50");
        EXPECT_NE(screen->findChild<QFrame*>("profitTotal_CDF"), nullptr);
        EXPECT_EQ(text("profitDaysHeading"), "JOUR PAR JOUR");
        EXPECT_TRUE(screen->findChild<QToolButton*>("profitExport")->isVisibleTo(screen));
        test::shootWidget(screen, QStringLiteral("profit-screen"));

        auto* box = screen->findChild<QComboBox*>("profitBranch");
        ASSERT_TRUE(box->isVisibleTo(screen));
        EXPECT_EQ(box->itemText(0), "Toutes");
        // QComboBox emits activated for a choice made by the user, not for an index set by code,
        // so the signal is raised by hand. Bukavu's 10.5 then leaves the charges: 120 - 250 =
        // -130.
        box->activated(box->findData("Goma"));
        settle();
        EXPECT_EQ(screen->succursale(), "Goma");
        ASSERT_EQ(screen->jours().size(), 2);
        EXPECT_EQ(totalAmounts().mid(0, 6),
                  (QStringList{"200 USD", "-80 USD", "120 USD", "-250 USD", "-130 USD", "900 USD"}));

        await(screen->exporter());
        EXPECT_FALSE(screen->isLoading());
        EXPECT_EQ(openedType, "application/pdf");
        EXPECT_TRUE(QFileInfo(openedPath).fileName().startsWith("profit_goma_")) << openedPath.toStdString();
        const test::PdfReadBack pdf(test::PdfReadBack::FromFile{}, openedPath);
        EXPECT_EQ(pdf.title(), "Profit - Kin");
        EXPECT_TRUE(pdf.has("Du 1 mars 2026 au 11 mars 2026"));
        // After the currency the row gives sales, goods, margin, charges and net. The row of the
        // 8th goes one column further, to the investment: 900 there and a net of 0.
        EXPECT_TRUE(pdf.has("10/03/2026 USD 200 80 120 250 -130"));
        EXPECT_TRUE(pdf.has("08/03/2026 USD 0 0 0 0 0 900"));
        QFile::remove(openedPath);

        // Nothing on this day: the empty text, and no export.
        screen->choisirPeriode(Periode::jour);
        settle();
        EXPECT_EQ(text("profitPeriodLabel"), "11 mars 2026");
        EXPECT_EQ(text("profitMessage"), "Aucune vente ni dépense sur cette période.");
        EXPECT_FALSE(screen->findChild<QToolButton*>("profitExport")->isVisibleTo(screen));
    }
}

TEST_F(ProfitScreenTest, AStaleLoadIsDroppedAndAFailureKeepsTheDays)
{
    // The month's read answers late; the day's at once.
    int calls = 0;
    bool failNext = false;
    open([&](QString, ui::ProfitDemande demande) -> QCoro::Task<ui::ProfitLu> {
        // Calls are told apart by number: 1 is the opening load, 2 the slow reload with 1000, 3
        // the load of the day with 7. An amount of 1000 on the screen would therefore betray the
        // stale answer.
        const int call = ++calls;
        if (failNext)
            throw std::runtime_error("Réseau indisponible");
        ui::ProfitLu lu;
        models::FieldOperation op;
        op.kind = models::OperationKind::sale;
        // One hour after the start of the period asked for, so the sale falls inside the month as
        // well as inside the day.
        op.createdAt = demande.from.toUTC().addSecs(3600);
        models::OperationLine line;
        line.pv = call == 2 ? 1000 : 7;
        op.lines << line;
        lu.operations << op;
        if (call == 2)
            co_await pause(5000);
        co_return lu;
    });
    ASSERT_EQ(calls, 1);
    bool monthEnded = false;
    // Started but not awaited: its pause ends when the virtual clock moves, so awaiting it here
    // would block before the period could change. The flag tells when it has ended.
    QCoro::Task<void> month = test::awaitToTheEnd(screen->charger(), &monthEnded);
    screen->choisirPeriode(Periode::jour);
    settle();
    ASSERT_EQ(calls, 3);
    ASSERT_EQ(screen->jours().size(), 1);
    EXPECT_DOUBLE_EQ(screen->jours()[0].ventes.value("USD"), 7);
    // The month's figures come after: dropped.
    clock.advance(5000);
    // The slow load must have run to its end before the checks, or they would pass merely because
    // its answer had not arrived.
    ASSERT_TRUE(test::waitUntil([&] { return monthEnded; }));
    test::drainEvents();
    EXPECT_EQ(screen->periode(), Periode::jour);
    EXPECT_DOUBLE_EQ(screen->jours()[0].ventes.value("USD"), 7);
    EXPECT_FALSE(screen->isLoading());

    failNext = true;
    // The reader now throws inside its coroutine. The screen turns the error into a message and
    // keeps the day already shown, which is still there to export.
    await(screen->charger());
    EXPECT_EQ(text("profitMessage"), "Lecture impossible : Réseau indisponible");
    EXPECT_EQ(screen->jours().size(), 1);
    EXPECT_TRUE(screen->findChild<QToolButton*>("profitExport")->isVisibleTo(screen));
}

TEST_F(ProfitScreenTest, ACappedReadWarnsAboveTheFigures)
{
    open([](QString, ui::ProfitDemande demande) -> QCoro::Task<ui::ProfitLu> {
        ui::ProfitLu lu;
        models::CashEntry e;
        e.amountOut = 40;
        e.deviseOut = "CDF";
        e.at = demande.from.toUTC();
        lu.depenses << e;
        lu.depensesTronquees = true;
        co_return lu;
    });
    ASSERT_TRUE(screen->isTruncated());
    EXPECT_EQ(text("profitTruncatedText"),
              "Période trop large : tout n'a pas été lu, les totaux sont incomplets. Resserrez les dates.");
    // Charges only: the net below 0, in red on the card.
    EXPECT_EQ(screen->findChild<QLabel*>("profitTotalNet")->text(), "-40");
    test::shootWidget(screen, QStringLiteral("profit-truncated"));
}
