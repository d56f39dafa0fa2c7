/*
 * Runs the operations screen against a test cloud and checks what it lists, totals, filters,
 * exports and lays out. A test writes its documents first, then opens the screen, which waits for
 * the first load, then acts through widgets found by object name or through the screen's setters,
 * and compares the model, the labels and the files. The cloud app, preferences file, save dialog
 * and PDF viewer are process-wide hooks, installed before a screen exists and put back after it is
 * gone. The last test skips the screen and questions the repository directly about many branches.
 */
#include "operations/ui/collections/operations_screen.h"

#include "base/clock.h"
#include "common/models/write_target.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "operations/ui/collections/operations_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/stream_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <tuple>

using namespace zerya;
using data::OperationRepository;
using data::OperationsLues;
using models::ArgentEnFile;
using ui::OperationsScreen;

namespace {

// Paid and due are the same amount and the single line sells one unit at that price, so an
// operation's collected figure equals the number passed in. The contact name derives from the
// city, "Client Goma" for Goma, which the campaign test relies on as a fallback name.
QVariantMap opsScreenDoc(const QString& kind, const QString& city, double paid, const QDateTime& at,
                         const QString& uid = QStringLiteral("u-other"))
{
    return {{"kind", kind},     {"city", city}, {"devise", "USD"}, {"paid", paid},       {"due", paid},
            {"userUid", uid},   {"userName", "Agent"},             {"createdAt", at.toUTC()},
            {"contactName", QStringLiteral("Client ") + city},
            {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"name", "Savon"}, {"pv", paid}, {"qte", 1}}}}};
}

// The SheetHost base provides the host widget that parents the screen, and closeSheets for the
// teardown.
class OperationsScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The hooks must be in place before open() builds a screen. Preferences go to a file in this
    // test's temporary directory, so a flag stored by one test does not reach the next.
    OperationsScreenTest()
    {
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        prefs::Preferences::useFile(prefsDir.filePath("prefs.ini"));
        files::setSaveDialog(&saveDialog);
        // Records the path and completes at once, so a PDF export can be awaited without a viewer
        // appearing.
        services::setPdfViewer([this](QObject*, QString path, QString, QString) -> QCoro::Task<void> {
            shownPdfs << path;
            co_return;
        });
    }
    // The body runs while the members are still alive, which is why the screen is deleted here:
    // its parent belongs to a base class, destroyed after the queue, the cloud and the other
    // members the screen was given.
    ~OperationsScreenTest() override
    {
        // The pointer is null when a test never opened a screen or the screen is already gone, and
        // deleting null does nothing.
        delete screen.data();
        closeSheets();
        services::setPdfViewer({});
        files::setSaveDialog(nullptr);
        prefs::Preferences::useFile(QString());
        cloud::resetCloudApp();
    }

    // Blocks until the write has completed, so a document put before open() is there for the
    // screen's first read.
    void put(const QString& path, const QVariantMap& data) { test::await(cloud.documents()->doc(path).set(data)); }

    // Call it after the documents are written and after buildSpreadsheet is set, since the
    // dependencies are filled in here. The queue and the save dialog can still be fed afterwards,
    // because the screen reaches them through the stream and the registered pointer.
    OperationsScreen* open(const test::TestUser& who, const QString& role)
    {
        OperationsScreen::Deps deps;
        deps.user = models::AppUser(who.uid, QStringLiteral("Awa"), who.email, who.tenantId, role);
        // Granted whatever the role, so what the agent test sees depends on branches and not on
        // this permission.
        deps.user->canViewOperations = true;
        deps.documents = cloud.documents();
        // Keeps the tenant the screen asked for, then hands over the stream that queue.add() feeds
        // later in the test.
        deps.file = [this](const QString& tenantId) {
            askedQueueOf = tenantId;
            return queue.stream();
        };
        // Answers the report form question immediately with the summary form, so exportPdf() does
        // not wait for a dialog.
        deps.pickForm = [](QWidget*, bool) -> QCoro::Task<std::optional<operations::FormeRapportVente>> {
            co_return operations::FormeRapportVente::synthese;
        };
        // Copied now: assigning the member after open() would not reach this screen. Left empty,
        // the export still produces a workbook, as the first test shows.
        deps.buildSpreadsheet = buildSpreadsheet;
        screen = new OperationsScreen(std::move(deps), &host);
        screen->resize(900, 700);
        screen->show();
        // EXPECT is used because ASSERT macros need a function returning void. A load that times
        // out is reported here and the test goes on with the screen as it is.
        EXPECT_TRUE(test::waitUntil([&] { return screen->loaded(); }));
        return screen;
    }

    // Keeps the model's order, so comparing against a list of ids checks the sorting as well as
    // the content.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const models::FieldOperation& op : screen->model().shown())
            ids << op.id;
        return ids;
    }

    test::CloudFixture cloud;
    QTemporaryDir prefsDir;
    // Registered by address in the constructor. It returns the path in answer and notes each
    // suggested file name.
    test::RecordingSaveDialog saveDialog;
    QStringList shownPdfs;
    // Stands for the operations queued on the device that have not reached the cloud yet.
    StreamController<QList<ArgentEnFile>> queue;
    QString askedQueueOf;
    std::function<QByteArray(const QList<models::FieldOperation>&)> buildSpreadsheet;
    // Becomes null by itself if the screen is destroyed through its parent, which keeps the
    // destructor from deleting it twice.
    QPointer<OperationsScreen> screen;
};

// Follows one admin session from the first list to both exports. The steps build on each other, so
// a filter set by one has to be undone before the next.
TEST_F(OperationsScreenTest, AdminListsFiltersTotalsAndExports)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    const QDateTime now = zerya::now();
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/cities/c2", {{"name", "Bukavu"}});
    put("tenants/t1/operations/o1", opsScreenDoc("sale", "Goma", 10, now.addSecs(-3600)));
    put("tenants/t1/operations/o2", opsScreenDoc("demo", "Bukavu", 5, now.addSecs(-7200)));
    // Before the 30 days.
    put("tenants/t1/operations/o3", opsScreenDoc("sale", "Goma", 99, now.addDays(-40)));
    open(admin, "tenant_admin");
    // Newest first: o1 is one hour old and o2 two hours old, while o3 at 40 days falls outside the
    // default period.
    EXPECT_EQ(shownIds(), (QStringList{"o1", "o2"}));
    EXPECT_EQ(askedQueueOf, "t1") << "only the signed-in workspace's queue";
    EXPECT_FALSE(screen->tronque());

    // A queued sale of this period raises the collected figure.
    ArgentEnFile sale;
    // The queued entry has no document in the cloud. It reaches the totals through the stream
    // alone.
    sale.kind = "register_operation";
    sale.amount = 7;
    sale.devise = "USD";
    sale.at = now.toLocalTime().addSecs(-60);
    sale.status = "pending";
    sale.payload = {{"kind", "sale"}, {"devise", "USD"}, {"paid", 7.0}, {"client", QVariantMap{}}};
    queue.add({sale});
    // 10 from o1, 5 from o2 and 7 from the queue make 22; the 99 of o3 stays out. The stream
    // delivers through the event loop, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return screen->model().totaux().encaisse.value("USD") == 22; }));
    auto* encaisse = screen->findChild<QLabel*>("operationsEncaisse");
    ASSERT_NE(encaisse, nullptr);
    EXPECT_TRUE(encaisse->text().contains("22 USD"));
    auto* ventes = screen->findChild<QLabel*>("operationsVentes");
    ASSERT_NE(ventes, nullptr);
    EXPECT_TRUE(ventes->text().contains("Chiffre d'affaires HT : ")) << ventes->text().toStdString();
    test::shootWidget(screen.data(), QStringLiteral("collections-totals"));

    auto* demoChip = screen->findChild<QPushButton*>("operationsKind_demo");
    ASSERT_NE(demoChip, nullptr);
    demoChip->click();
    EXPECT_EQ(shownIds(), QStringList{"o2"});
    // The chip is looked up again instead of reusing demoChip, so the check holds even if the
    // click rebuilt the row of chips.
    EXPECT_TRUE(screen->findChild<QPushButton*>("operationsKind_demo")->isChecked());
    EXPECT_EQ(screen->model().totaux().encaisse.value("USD"), 5) << "a queued sale is not a demo";
    // The chosen chip clicked again stays chosen, kinds and branches alike.
    screen->findChild<QPushButton*>("operationsKind_demo")->click();
    EXPECT_TRUE(screen->findChild<QPushButton*>("operationsKind_demo")->isChecked());
    // Back to all kinds, otherwise the demo filter would hide o1 and the Goma result would be
    // empty.
    screen->setKind("tout");
    for (int click = 0; click < 2; ++click)
        screen->findChild<QPushButton*>("operationsBranch_Goma")->click();
    EXPECT_TRUE(screen->findChild<QPushButton*>("operationsBranch_Goma")->isChecked());
    EXPECT_FALSE(screen->findChild<QPushButton*>("operationsBranch_")->isChecked());
    EXPECT_EQ(shownIds(), QStringList{"o1"});
    EXPECT_TRUE(screen->findChild<QLabel*>("operationsSummary")->text().contains("Goma"));
    // The exports follow the filters in force. The PDF below is expected to read "Toutes les
    // succursales", so the branch has to be cleared first.
    screen->setBranch(QString());

    // Spreadsheet: saved where the dialog says.
    saveDialog.answer = prefsDir.filePath("export.xlsx");
    test::await(screen->exportExcel());
    ASSERT_EQ(saveDialog.suggested.size(), 1);
    EXPECT_TRUE(saveDialog.suggested.first().startsWith("encaissements_"));
    EXPECT_TRUE(QFile::exists(prefsDir.filePath("export.xlsx")));
    EXPECT_FALSE(screen->busy());

    // PDF: built and shown.
    test::await(screen->exportPdf());
    ASSERT_EQ(shownPdfs.size(), 1);
    QFile pdf(shownPdfs.first());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The finished file is parsed back to text, so the checks cover what a reader would find in it
    // and not just that it exists.
    const test::OperationsPdfReadBack read(pdf.readAll());
    EXPECT_TRUE(read.has("ENCAISSEMENTS"));
    EXPECT_TRUE(read.has("Toutes les succursales"));
    EXPECT_TRUE(read.has("Totaux de la periode"));
}

// The builder and the test meet at two points. The builder publishes its thread and then blocks on
// the semaphore; the test sees that thread, inspects the busy screen, and releases it.
TEST_F(OperationsScreenTest, TheSpreadsheetIsBuiltOnThePoolWhileTheScreenShowsItIsBusy)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/operations/o1", opsScreenDoc("sale", "Goma", 10, zerya::now().addSecs(-60)));
    QThread* const ui = QThread::currentThread();
    // Written by the worker and polled by the test's thread, so it must be atomic.
    std::atomic<QThread*> builtOn{nullptr};
    QSemaphore finish;
    buildSpreadsheet = [&](const QList<models::FieldOperation>& rows) {
        builtOn = QThread::currentThread();
        // Without this guard, a builder run on the interface thread would block the very thread
        // that has to call release(), and the test would hang instead of failing on the thread
        // comparison.
        if (QThread::currentThread() != ui) // held there until the busy screen is seen
            finish.acquire();
        return operations::classeurOperations(rows);
    };
    open(admin, "tenant_admin");
    saveDialog.answer = prefsDir.filePath("export.xlsx");

    // The task starts running at the call and returns at its first suspension. It is kept rather
    // than awaited so the screen can be examined halfway through.
    QCoro::Task<void> exporting = screen->exportExcel();
    ASSERT_TRUE(test::waitUntil([&] { return builtOn.load() != nullptr; }));
    EXPECT_NE(builtOn.load(), ui);
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(screen->findChild<QPushButton*>("operationsExcel")->isEnabled());
    // Must come before the await: the export cannot finish while the builder is still waiting for
    // the semaphore.
    finish.release();
    test::await(std::move(exporting));
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(QFile::exists(prefsDir.filePath("export.xlsx")));
}

// Adds filters one after another to reach each empty message, then checks that a single link
// removes them together.
TEST_F(OperationsScreenTest, EmptyMessagesAndClearingTheFilters)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/operations/o1", opsScreenDoc("sale", "Goma", 10, zerya::now().addSecs(-60)));
    open(admin, "tenant_admin");
    auto* empty = screen->findChild<QLabel*>("operationsEmpty");
    screen->setSearch("  introuvable ");
    EXPECT_TRUE(shownIds().isEmpty());
    // The search is quoted without the spaces typed around it.
    EXPECT_TRUE(empty->text().startsWith("Rien ne correspond à « introuvable » sur cette période."));
    screen->setSearch(QString());
    screen->setBranch("Bukavu");
    EXPECT_EQ(empty->text(), "Aucun encaissement sur cette période pour Bukavu. Choisissez « Toutes les "
                             "succursales » pour voir le reste.");
    // Choosing a product also moves the kind filter to "produit", so clearing has to reset both.
    screen->setProduct(operations::ProduitFiltre{"p1", "Savon"});
    EXPECT_EQ(screen->model().filtres().kind, "produit");

    // The panel closed with filters on: the link clears them all.
    auto* toggle = screen->findChild<QToolButton*>("operationsFilterToggle");
    // The panel starts open, so one click closes it and stores false as the user's choice.
    toggle->click();
    EXPECT_EQ(prefs::Preferences::instance().flag("operations_filtres_ouverts"), std::optional<bool>(false));
    auto* clearAll = screen->findChild<QPushButton*>("operationsClearAll");
    ASSERT_TRUE(clearAll->isVisibleTo(screen));
    clearAll->click();
    // o1 does contain product p1, so it was the Bukavu branch that hid it. Its return shows the
    // branch was cleared as well as the product.
    EXPECT_EQ(shownIds(), QStringList{"o1"});
    EXPECT_EQ(screen->model().filtres().kind, "tout");
    EXPECT_FALSE(screen->model().filtres().produit.has_value());
    EXPECT_FALSE(clearAll->isVisibleTo(screen));
}

TEST_F(OperationsScreenTest, TheCampaignWritesToTheShownClients)
{
    QString opened;
    QVariantMap params;
    // Captures the page name and its arguments instead of opening anything; returning null tells
    // the caller there is no page.
    ui::setPageOpener([&](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
        opened = name;
        params = args.params;
        return nullptr;
    });
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    QVariantMap withClient = opsScreenDoc("sale", "Goma", 10, zerya::now().addSecs(-60));
    // The client block competes with the document's own contactName and phone. The expected target
    // is "Kivu SARL" with 243990000001, so the block wins; o2 has no such block and falls back to
    // "Client Goma".
    withClient.insert("client", QVariantMap{{"entreprise", "Kivu SARL"}, {"telWhatsapp", "243990000001"}});
    withClient.insert("phone", "243810000000");
    put("tenants/t1/operations/o1", withClient);
    put("tenants/t1/operations/o2", opsScreenDoc("demo", "Goma", 5, zerya::now().addSecs(-120)));
    open(admin, "tenant_admin");
    auto* campaign = screen->findChild<QPushButton*>("operationsCampaign");
    campaign->click();
    // Lets work queued by the click run before the captured values are read.
    test::drainEvents();
    EXPECT_EQ(opened, "WriteToClientCampaign");
    EXPECT_TRUE(params.value("audienceLabel").toString().startsWith(
        "Encaissements · Tous les encaissements · Toutes les succursales · "));
    const QVariantList targets = params.value("targets").toList();
    // Targets follow the list's order: o1 is 60 seconds old and comes before o2 at 120 seconds.
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(models::WriteTarget::fromMap(targets.at(0).toMap()).name, "Kivu SARL");
    EXPECT_EQ(models::WriteTarget::fromMap(targets.at(0).toMap()).phone, "243990000001");
    EXPECT_EQ(models::WriteTarget::fromMap(targets.at(1).toMap()).name, "Client Goma");

    // Cleared so that the emptiness check below can only be satisfied by the second click opening
    // nothing.
    opened.clear();
    screen->setSearch("personne");
    campaign->click();
    test::drainEvents();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_NE(ui::SnackBar::current(screen), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Aucune opération affichée : rien à qui écrire.");
    // The opener holds references to this test's locals and the fixture does not reset it, so it
    // has to be removed before they go out of scope.
    ui::setPageOpener({});
}

// A branch belongs to the agents listed in its city document: the signed-in agent is on Goma's
// list and the other user on Bukavu's.
TEST_F(OperationsScreenTest, AWalledUserReadsOnlyTheirBranches)
{
    const test::TestUser other = cloud.createUser(QStringLiteral("agent"));
    const test::TestUser agent = cloud.signInAs(QStringLiteral("agent"));
    put("tenants/t1/cities/c1", {{"name", "Goma"}, {"agents", QVariantList{QVariantMap{{"uid", agent.uid}, {"name", "A"}}}}});
    put("tenants/t1/cities/c2",
        {{"name", "Bukavu"}, {"agents", QVariantList{QVariantMap{{"uid", other.uid}, {"name", "B"}}}}});
    const QDateTime now = zerya::now();
    put("tenants/t1/operations/g1", opsScreenDoc("sale", "Goma", 10, now.addSecs(-60)));
    put("tenants/t1/operations/b1", opsScreenDoc("sale", "Bukavu", 20, now.addSecs(-60)));
    // Their own sale in another branch: allowed by the scope, yet not read.
    put("tenants/t1/operations/b2", opsScreenDoc("sale", "Bukavu", 30, now.addSecs(-60), agent.uid));
    put("tenants/t1/operations/e1", opsScreenDoc("sale", "", 40, now.addSecs(-60)));
    open(agent, "agent");
    ASSERT_TRUE(test::waitUntil([&] { return shownIds() == QStringList{"g1"}; }));
    // What came from the cloud, not only what is shown.
    QStringList read;
    // operations() is what was read, while shown() is what remains after filtering. Checking both
    // catches a screen that fetches other branches and merely hides them.
    for (const models::FieldOperation& op : screen->model().operations())
        read << op.id;
    EXPECT_EQ(read, QStringList{"g1"});
    EXPECT_TRUE(screen->findChild<QLabel*>("operationsBranchNote")->text().contains("Succursale de Goma"));
}

// Runs the same two rows through a wide and a narrow window, recomputing the row layout from the
// rectangles the list really gives them.
TEST_F(OperationsScreenTest, AWideListShowsItsFactsInAlignedColumnsAndANarrowOneStacksThem)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    const QDateTime now = zerya::now();
    put("tenants/t1/operations/o1", opsScreenDoc("sale", "Goma", 10, now.addSecs(-3600)));
    // City and amount are much longer than in o1, so columns sized from a row's own content would
    // not line up between the two.
    put("tenants/t1/operations/o2", opsScreenDoc("sale", "Kinshasa-Gombe", 12500, now.addSecs(-7200)));
    open(admin, "tenant_admin");
    auto* list = screen->findChild<QListView*>("operationsList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    struct Case {
        int width;
        bool columns;
    };
    for (const Case& c : {Case{1400, true}, Case{700, false}}) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 800);
        // The viewport follows the resize through the event loop. The 80 pixels allow for margins
        // and a scroll bar: the wait ends above 1320 for the wide case and above 620 for the
        // narrow one.
        ASSERT_TRUE(test::waitUntil([&] { return list->viewport()->width() > c.width - 80; }));
        const auto first = operations::operationRowLayout(list->visualRect(list->model()->index(0, 0)));
        const auto second = operations::operationRowLayout(list->visualRect(list->model()->index(1, 0)));
        EXPECT_EQ(first.columns, c.columns);
        EXPECT_EQ(second.columns, c.columns);
        // The actions keep a readable measure rather than spanning a wide window.
        const int actionsEnd =
            screen->findChild<QToolButton*>("operationsFilterToggle")->geometry().right() + 1;
        // QRect::right() is the last pixel inside the rectangle, hence the added 1 for the true
        // edge. That edge is then mapped to the screen's coordinates, where the limit is the left
        // space plus the readable width.
        EXPECT_LE(screen->findChild<QWidget*>("operationsHead")->mapTo(screen, QPoint(actionsEnd, 0)).x(),
                  theme::space::m + theme::kReadableWidth);
        auto* header = screen->findChild<QWidget*>("operationsListHeader");
        ASSERT_NE(header, nullptr);
        // The header widget exists at both widths and is hidden when the rows are stacked.
        EXPECT_TRUE(test::waitUntil([&] { return header->isVisible() == c.columns; }));
        if (c.columns) {
            // Each title stands over its column, as wide as it.
            const std::initializer_list<std::tuple<const char*, const char*, QRect>> titles{
                {"operationsColumnDate", "Date", first.date},   {"operationsColumnClient", "Client", first.text},
                {"operationsColumnTotal", "Total", first.total}, {"operationsColumnPaid", "Payé", first.paid},
                {"operationsColumnState", "État", first.state}};
            for (const auto& [name, text, column] : titles) {
                SCOPED_TRACE(name);
                auto* title = header->findChild<QLabel*>(name);
                ASSERT_NE(title, nullptr);
                EXPECT_EQ(title->text(), QString::fromUtf8(text));
                // The title and the column have different parents, so both positions are mapped to
                // the screen before they are compared.
                EXPECT_EQ(title->mapTo(screen, QPoint(0, 0)).x(),
                          list->viewport()->mapTo(screen, column.topLeft()).x());
                EXPECT_EQ(title->width(), column.width());
            }
            EXPECT_LE(header->geometry().bottom(), list->geometry().top()) << "above the rows";

            // Each fact starts where it starts on the row above, left to right.
            for (auto part : {&operations::OperationRowLayout::date, &operations::OperationRowLayout::text,
                              &operations::OperationRowLayout::total, &operations::OperationRowLayout::paid,
                              &operations::OperationRowLayout::state}) {
                EXPECT_EQ((first.*part).left(), (second.*part).left());
                EXPECT_EQ((first.*part).width(), (second.*part).width());
            }
            // right() is inclusive, so a strict comparison means no overlap: a column starting at
            // 10 and 20 wide ends at 29, and the next may start at 30.
            EXPECT_LT(first.date.right(), first.text.left());
            EXPECT_LT(first.text.right(), first.total.left());
            EXPECT_LT(first.total.right(), first.paid.left());
            EXPECT_LT(first.paid.right(), first.state.left());
            EXPECT_LT(first.state.right(), first.quick.left());
            EXPECT_GE(first.text.width(), 200) << "room for the client's name";
        } else {
            // Stacked rows have no separate columns to compare; what matters is that the text
            // stops before the quick actions and keeps a usable width.
            EXPECT_LT(first.text.right(), first.quick.left());
            EXPECT_GT(first.text.width(), 300);
        }
    }
    test::shootWidget(screen.data(), QStringLiteral("collections-list"));
}

TEST_F(OperationsScreenTest, AThemeChangeReachesTheOpenScreen)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/operations/o1", opsScreenDoc("sale", "Goma", 10, zerya::now().addSecs(-3600)));
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // The two themes must differ in the colours checked below, or a screen that ignored the change
    // would still pass.
    ASSERT_NE(light.hint, dark.hint);
    ASSERT_NE(light.divider, dark.divider);
    theme::ZeryaTheme::apply(light, false);
    open(admin, "tenant_admin");
    screen->resize(1400, 800);
    // The branch chip may appear after the first load, and looks() dereferences it without
    // checking.
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QPushButton*>("operationsBranch_Goma"); }));
    // The four widgets carry their colour in different ways: a style sheet, a palette or markup
    // inside the label's text. They are looked up on each call, so rebuilt widgets are covered
    // too.
    const auto looks = [&](const theme::ThemeData& t) {
        auto* chip = screen->findChild<QPushButton*>("operationsBranch_Goma");
        EXPECT_TRUE(chip->styleSheet().contains(theme::css(t.divider))) << chip->styleSheet().toStdString();
        EXPECT_EQ(screen->findChild<QLabel*>("operationsSummary")->palette().color(QPalette::WindowText), t.hint);
        auto* header = screen->findChild<QWidget*>("operationsListHeader");
        EXPECT_TRUE(header->styleSheet().contains(theme::css(t.divider))) << header->styleSheet().toStdString();
        auto* ventes = screen->findChild<QLabel*>("operationsVentes");
        EXPECT_TRUE(ventes->text().contains(theme::css(t.hint))) << ventes->text().toStdString();
    };
    looks(light);
    test::shootWidget(screen.data(), QStringLiteral("collections-light"));
    theme::ZeryaTheme::apply(dark, false);
    // Gives the open screen the chance to restyle itself before it is examined again.
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen.data(), QStringLiteral("collections-dark"));
    // The theme is shared by the whole process, so the light one is put back for the tests that
    // follow.
    theme::ZeryaTheme::apply(light, false);
}

TEST_F(OperationsScreenTest, ACappedListKeepsTheWholePeriodsFigures)
{
    // 600 sales of 1 USD: 400 in Goma, 200 in Bukavu, the oldest beyond the list's 500.
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/cities/c2", {{"name", "Bukavu"}});
    const QDateTime now = zerya::now();
    const int count = 600;
    // Writes are split to respect the batch limit, and the last batch stops at count. With a limit
    // of 500, the batches would cover 0 to 499 and 500 to 599.
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        // One index in three goes to Bukavu (2, 5, up to 599), giving 200 against 400 for Goma.
        // Operation i is i + 1 seconds old, so x0 is the newest and x599 the oldest.
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/x%1").arg(i)),
                      opsScreenDoc("sale", i % 3 == 2 ? "Bukavu" : "Goma", 1, now.addSecs(-i - 1)));
        test::await(batch.commit());
    }
    std::optional<int> exported;
    // Counts the rows and returns a token content, since this test does not look at the workbook.
    // The count is read after the export has been awaited, so it needs no synchronisation.
    buildSpreadsheet = [&](const QList<models::FieldOperation>& rows) {
        exported = int(rows.size());
        return QByteArray("x");
    };
    open(admin, "tenant_admin");
    EXPECT_TRUE(screen->tronque());
    EXPECT_EQ(screen->model().operations().size(), OperationRepository::kBetweenLimit);
    // The list is capped, so the figures come from a separate read of the whole period that may
    // finish after the list is loaded.
    ASSERT_TRUE(test::waitUntil([&] { return screen->wholeReady() && screen->figures().complet(); }));
    EXPECT_EQ(screen->figures().totaux().encaisse.value("USD"), count);
    auto* encaisse = screen->findChild<QLabel*>("operationsEncaisse");
    ASSERT_NE(encaisse, nullptr);
    EXPECT_TRUE(encaisse->text().contains("600 USD")) << encaisse->text().toStdString();
    EXPECT_EQ(screen->findChild<QPushButton*>("operationsKind_tout")->text(), "Tout (600)");
    auto* note = screen->findChild<QLabel*>("operationsTronque");
    EXPECT_TRUE(note->isVisibleTo(screen));
    EXPECT_TRUE(note->text().contains("portent sur toute la période")) << note->text().toStdString();

    // A branch's figures are the whole period's too.
    screen->setBranch("Bukavu");
    // Changing the branch calls for new figures, which are complete again only after a while.
    ASSERT_TRUE(test::waitUntil([&] { return screen->figures().complet(); }));
    EXPECT_EQ(screen->figures().totaux().encaisse.value("USD"), 200);

    // The export holds every operation of the period, not the list's page.
    saveDialog.answer = prefsDir.filePath("export.xlsx");
    test::await(screen->exportExcel());
    // The 500 newest operations hold 166 Bukavu sales, from x2 to x497. Finding 200 proves the
    // export went past the list's page.
    EXPECT_EQ(exported, 200);
    test::shootWidget(screen.data(), QStringLiteral("collections-capped"));
}

// Uses its own cloud and no screen, so it installs and resets the cloud app itself.
TEST(OperationsBranchQuery, ManyBranchesAreAskedInGroupsAndMerged)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    cloud::installCloudApp(cloud.services(), settings::AppSettings());
    // A fixed instant in UTC keeps the ranges independent of the clock and the local time zone.
    const QDateTime t0(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
    QStringList branches;
    for (int i = 0; i < 35; ++i)
        branches << QStringLiteral("B%1").arg(i);
    // B0 and B34 sit at the two ends of the branch list, so they fall into different groups once
    // it is split. "out" lies between them in time but its city is not in the list, so its absence
    // shows the branch filter at work.
    test::await(cloud.documents()->doc("tenants/t1/operations/first").set(opsScreenDoc("sale", "B0", 1, t0)));
    test::await(cloud.documents()->doc("tenants/t1/operations/last").set(
        opsScreenDoc("sale", "B34", 1, t0.addSecs(10))));
    test::await(cloud.documents()->doc("tenants/t1/operations/out").set(
        opsScreenDoc("sale", "Ailleurs", 1, t0.addSecs(5))));
    const OperationRepository repository(QStringLiteral("t1"), cloud.documents());
    // The first value emitted must already contain the results of all the groups, merged and
    // sorted newest first.
    const OperationsLues lues = test::firstValue(repository.watchBetween(t0.addSecs(-1), t0.addSecs(60), branches));
    QStringList ids;
    for (const models::FieldOperation& op : lues.operations)
        ids << op.id;
    EXPECT_EQ(ids, (QStringList{"last", "first"}));
    EXPECT_FALSE(lues.tronque);
    EXPECT_TRUE(test::firstValue(repository.watchBetween(t0, t0.addSecs(60), {})).operations.isEmpty());

    // The whole period's read of the same branches, oldest first.
    ids.clear();
    for (const models::FieldOperation& op : test::await(repository.fetchPeriod(t0.addSecs(-1), t0.addSecs(60), branches)).operations)
        ids << op.id;
    EXPECT_EQ(ids, (QStringList{"first", "last"}));
    // An empty branch list means no branches, not all of them: "out" and "last" lie inside this
    // range at 5 and 10 seconds, yet nothing comes back.
    EXPECT_TRUE(test::await(repository.fetchPeriod(t0, t0.addSecs(60), QStringList())).operations.isEmpty());
    cloud::resetCloudApp();
}

} // namespace
