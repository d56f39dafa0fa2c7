#include "cash/ui/cash_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "cash/services/cash_report_pdf.h"
#include "common/models/centimes.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/local_database.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::CashScreen;

namespace {

struct OpenedSheet {
    QString kind;
    QString city;
    QString uid;
    QString name;
    bool isAdmin = false;
};

struct ShownPdf {
    QString path;
    QString title;
    QString type;
};

class CashScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    CashScreenTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        database = db::AppDatabase::open(dbDir.filePath("zerya.sqlite"));
        await(database->ready());
        db::setLocalDatabase(database);
        services::setPdfViewer([this](QObject*, QString path, QString title, QString type) -> QCoro::Task<void> {
            shownPdfs.push_back({path, title, type});
            co_return;
        });
    }
    ~CashScreenTest() override
    {
        delete screen.data();
        closeSheets();
        services::setPdfViewer({});
        auth.reset();
        db::setLocalDatabase(nullptr);
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data, true)); }
    QVariantMap stored(const QString& path)
    {
        return await(cloud.documents()->doc(path).get(cloud::Source::Server)).data;
    }
    void branch(const QString& id, const QString& name) { put("tenants/t1/cities/" + id, {{"name", name}}); }
    void entry(const QString& id, QVariantMap data)
    {
        if (!data.contains("at"))
            data.insert("at", zerya::now().toUTC());
        put("tenants/t1/cashEntries/" + id, data);
    }
    void queueSale(const QString& localId, const QString& iu, double paid)
    {
        const QString payload = QStringLiteral(R"({"iu":"%1","paid":%2,"devise":"USD","paymentMode":1,"lines":[]})")
                                    .arg(iu)
                                    .arg(paid);
        const qint64 at = zerya::now().toMSecsSinceEpoch();
        await(database->outboxDao().enqueue(
            db::OutboxCompanion::insert(localId, "t1", db::outbox_kind::registerOperation, payload, at, at)));
    }

    void signIn(const QString& role, const QVariantMap& profile = {})
    {
        const test::TestUser user = cloud.createUser(role);
        uid = user.uid;
        QVariantMap doc = profile;
        doc.insert("displayName", "Awa");
        put("tenants/t1/users/" + user.uid, doc);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->uid == user.uid; }));
        const QStringList cities = profile.value("cashCities").toStringList();
        ASSERT_TRUE(waitUntil([&] {
            return auth->user()->displayName == "Awa" && auth->user()->cashCities == cities
                   && auth->user()->canSeeCashTotals == profile.value("canSeeCashTotals", true).toBool();
        }));
    }

    CashScreen* open(const QString& city = {})
    {
        CashScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.initialCity = city;
        deps.documents = documents ? documents : cloud.documents();
        const auto record = [this](const char* kind) {
            return [this, kind](QWidget*, ui::CashSheetArgs args) -> QCoro::Task<bool> {
                opened.push_back({QString::fromLatin1(kind), args.city, args.uid, args.name, args.isAdmin});
                co_return false;
            };
        };
        deps.depense = record("depense");
        deps.entree = record("entree");
        deps.change = record("change");
        deps.embedded = embedded;
        screen = new CashScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->hasRepository() && !screen->isLoading(); }));
        drainEvents();
        return screen;
    }

    template<class W>
    W* find(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<absent>");
    }
    bool shown(const QString& name) const
    {
        auto* w = find<QWidget>(name);
        return w && w->isVisibleTo(screen);
    }
    // A widget of that name in any window standing over the host.
    template<class W>
    W* over(const QString& name)
    {
        W* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (found || !top->isVisible())
                    continue;
                if (top->objectName() == name)
                    found = qobject_cast<W*>(top);
                for (W* w : top->findChildren<W*>(name))
                    if (!found && w->isVisible())
                        found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    QStringList lineTitles() const
    {
        QStringList out;
        for (auto* row : screen->findChildren<QWidget*>("cashLine"))
            if (auto* t = row->findChild<QLabel*>("cashLineTitle"))
                out << t->text();
        return out;
    }
    void search(const QString& text)
    {
        auto* edit = find<ui::ZeryaSearchField>("cashSearch")->lineEdit();
        edit->setText(text);
        emit edit->textEdited(text);
        drainEvents();
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QTemporaryDir dbDir;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<state::AuthController> auth;
    QPointer<CashScreen> screen;
    QString uid;
    std::vector<OpenedSheet> opened;
    std::vector<ShownPdf> shownPdfs;
    std::optional<bool> embedded;
    std::shared_ptr<cloud::DocumentStore> documents; // null: the fixture's
};

TEST_F(CashScreenTest, AnAdministratorSeesEveryBranchAndTheOptions)
{
    branch("c1", "Kin");
    branch("c2", " Goma ");
    branch("c3", "  ");
    signIn("tenant_admin");
    for (const char* id : {"p1", "p2"})
        put(QStringLiteral("tenants/t1/pendingExpenses/") + id,
            {{"status", "pending"}, {"byUid", "u9"}, {"city", "Kin"}, {"amount", 5}, {"at", zerya::now().toUTC()}});
    open();

    EXPECT_EQ(screen->villes(), (QStringList{"Goma", "Kin"})) << "trimmed, blanks left out, by name";
    EXPECT_EQ(find<ui::ZeryaAppBar>("cashAppBar")->title(), "Caisse - Toutes les succursales");
    auto* all = find<QToolButton>("cashChipAll");
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(screen->findChildren<QToolButton*>("cashChip").size(), 2);
    EXPECT_TRUE(shown("cashOptions"));
    EXPECT_TRUE(find<QToolButton>("cashReport")->isEnabled());
    EXPECT_TRUE(shown("cashActions"));
    EXPECT_TRUE(shown("cashHistory"));

    // The options menu, worked out at each opening.
    QMenu* menu = find<QToolButton>("cashOptions")->menu();
    drainEvents();
    emit menu->aboutToShow();
    QStringList keys;
    for (QAction* a : menu->actions())
        keys << a->data().toString();
    EXPECT_EQ(keys, (QStringList{"attente", "reglages"}));
    auto* attente = qobject_cast<QWidgetAction*>(menu->actions().first());
    QStringList texts;
    for (auto* l : attente->defaultWidget()->findChildren<QLabel*>())
        if (!l->text().isEmpty() && l->objectName() != "attenteBadge")
            texts << l->text();
    EXPECT_EQ(texts, (QStringList{"Dépenses à valider", "2 dépense(s) en attente"}));
    auto* badge = attente->defaultWidget()->findChild<QLabel*>("attenteBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "2");
    const int windows = int(QApplication::topLevelWidgets().size());
    attente->trigger();
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows + 1) << "the approvals open as a page";
    closeSheets();

    // Two branches and none chosen: the form asks which drawer.
    find<QPushButton>("cashDepense")->click();
    QWidget* sheet = over<QWidget>("cashBranchSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>("cashBranchNote")->text(),
              "Une écriture appartient toujours à un tiroir précis — c'est lui qu'on comptera ce soir.");
    const auto rows = sheet->findChildren<QPushButton*>("cashBranchRow");
    ASSERT_EQ(rows.size(), 2);
    rows.at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front().kind, "depense");
    EXPECT_EQ(opened.front().city, "Kin");
    EXPECT_EQ(opened.front().name, "Awa");
    EXPECT_TRUE(opened.front().isAdmin);

    // Choosing a branch's chip narrows the scope.
    screen->findChildren<QToolButton*>("cashChip").at(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->ville(), "Goma");
    EXPECT_EQ(find<ui::ZeryaAppBar>("cashAppBar")->title(), "Caisse - Goma");
}

TEST_F(CashScreenTest, ACashierWithOneBranchWritesThereWithoutBeingAsked)
{
    branch("c1", "Kin");
    branch("c2", "Goma");
    signIn("agent", {{"cashCities", QStringList{"Kin"}}});
    entry("e1", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 10}, {"deviseIn", "USD"}});
    queueSale("L1", "IU-1", 5);
    open("Goma"); // a preset outside the user's branches is not kept
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 2; }));
    EXPECT_FALSE(find<QToolButton>("cashLineDelete")) << "administrators only";
    EXPECT_FALSE(find<QPushButton>("cashLineWithdraw")) << "administrators only";

    EXPECT_EQ(screen->ville(), "Kin");
    EXPECT_EQ(find<ui::ZeryaAppBar>("cashAppBar")->title(), "Caisse - Kin");
    EXPECT_FALSE(find<QWidget>("cashBranchChips")) << "one branch: no chips";
    EXPECT_FALSE(shown("cashOptions"));
    for (const char* name : {"cashEntree", "cashChange", "cashDepense"}) {
        find<QPushButton>(name)->click();
        drainEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 3; }));
    for (const OpenedSheet& o : opened) {
        EXPECT_EQ(o.city, "Kin") << o.kind.toStdString();
        EXPECT_EQ(o.uid, uid);
        EXPECT_FALSE(o.isAdmin);
    }
    EXPECT_EQ(opened.at(0).kind, "entree");
    EXPECT_EQ(opened.at(1).kind, "change");
    EXPECT_EQ(opened.at(2).kind, "depense");
    EXPECT_EQ(screen->ville(), "Kin") << "the branch stays selected";

    // Not an administrator: the approvals are not opened from here either.
    const int before = int(QApplication::topLevelWidgets().size());
    screen->ouvrirAttente();
    drainEvents();
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
}

TEST_F(CashScreenTest, WithoutTheTotalsRightOnlyTheButtonsAndRequestsShow)
{
    signIn("agent", {{"cashCities", QStringList{"Kin"}}, {"canSeeCashTotals", false}});
    open();
    EXPECT_TRUE(shown("cashActions"));
    EXPECT_FALSE(shown("cashHistory"));
    EXPECT_FALSE(find<QWidget>("cashNoMovement"));
    EXPECT_TRUE(screen->findChildren<QWidget*>(QRegularExpression("^cashCard_")).isEmpty());
    EXPECT_FALSE(find<QToolButton>("cashReport")->isEnabled());
}

TEST_F(CashScreenTest, WithoutABranchOnlyTheNoteShows)
{
    signIn("agent");
    open();
    EXPECT_TRUE(shown("cashNoBranch"));
    EXPECT_EQ(text("cashNoBranch"),
              "Aucune succursale. Créez-en une dans Réglages → Succursales : une caisse se tient toujours quelque part.");
    EXPECT_FALSE(shown("cashActions"));
    EXPECT_FALSE(shown("cashHistory"));
    EXPECT_FALSE(find<QWidget>("cashNoMovement"));
    EXPECT_FALSE(find<QToolButton>("cashReport")->isEnabled());
}

// On the embedded backend a sale's payments enter the drawer as it is
// recorded: the empty drawer must not send the reader to Dosra.
TEST_F(CashScreenTest, AnEmptyDrawerSaysWhenSalesEnterIt)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    const struct {
        bool embedded;
        const char* text;
    } cases[] = {
        {true, "Aucun mouvement. Les ventes entrent en caisse dès leur enregistrement."},
        {false, "Aucun mouvement. Les ventes entrent en caisse une fois envoyées vers Dosra."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.embedded);
        embedded = c.embedded;
        open("Kin");
        EXPECT_TRUE(shown("cashNoMovement"));
        EXPECT_EQ(text("cashNoMovementText"), QString::fromUtf8(c.text));
        if (c.embedded)
            test::shootWidget(screen, "cash-empty-drawer");
        delete screen;
    }
}

TEST_F(CashScreenTest, AQueuedSaleCountsUntilItsEntryIsRecordedThenOnce)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    queueSale("L1", "IU-1", 700);
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return screen->enFile().size() == 1; }));
    drainEvents();
    EXPECT_EQ(lineTitles(), QStringList{"Vente"}) << "a queued sale without line name takes its kind's label";
    EXPECT_EQ(text("cashLineQueued"), "Sur cet appareil — part dès le retour du réseau");
    EXPECT_TRUE(find<QPushButton>("cashLineWithdraw")) << "an administrator may withdraw it";
    EXPECT_FALSE(find<QToolButton>("cashLineDelete")) << "nothing recorded to delete yet";
    EXPECT_EQ(text("cashRow_entrees"), "+700 (dont 700 espèces)") << "counted whatever the branch";

    entry("e1", {{"kind", "vente"},
                 {"city", "Kin"},
                 {"amountIn", 700},
                 {"deviseIn", "USD"},
                 {"operationIu", "IU-1"},
                 {"byUid", "cloud"},
                 {"byName", "Serveur"}});
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("cashLineQueued") == nullptr; }));
    EXPECT_EQ(lineTitles(), QStringList{"Vente"});
    EXPECT_EQ(text("cashRow_entrees"), "+700 (dont 700 espèces)") << "counted once";
}

TEST_F(CashScreenTest, AnAdministratorWithdrawsAQueuedSale)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    queueSale("L1", "IU-1", 1250.5);
    open();
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("cashLineWithdraw") != nullptr; }));

    find<QPushButton>("cashLineWithdraw")->click();
    auto* question = over<QLabel>("cashWithdrawText");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().startsWith("Cette pièce de 1 250,50 USD n'est jamais partie au serveur"));
    over<QPushButton>("cashWithdrawCancel")->click();
    drainEvents();
    EXPECT_EQ(screen->enFile().size(), 1) << "kept";

    find<QPushButton>("cashLineWithdraw")->click();
    over<QPushButton>("cashWithdrawConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return screen->enFile().isEmpty(); }));
    EXPECT_TRUE(await(database->outboxDao().nextBatch("t1")).isEmpty());
    auto* said = ui::SnackBar::current(screen);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->message(), "Pièce retirée. Elle ne partira pas.");
    EXPECT_EQ(text("cashHistoryEmpty"), "Aucun mouvement sur cette période.");
}

TEST_F(CashScreenTest, ACashierCorrectsHisOwnWrongEntryByACounterEntry)
{
    branch("c1", "Kin");
    signIn("agent", {{"cashCities", QStringList{"Kin"}}});
    entry("good", {{"kind", "entree"}, {"city", "Kin"}, {"label", "Apport"}, {"amountIn", 62.62}, {"deviseIn", "USD"},
                   {"byUid", "someone-else"}, {"byName", "Chris"}});
    entry("slip", {{"kind", "entree"}, {"city", "Kin"}, {"label", "Recette"}, {"amountIn", 900000000},
                   {"deviseIn", "USD"}, {"byUid", uid}, {"byName", "Awa"}});
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 2; }));
    // Only his own line offers the correction.
    const auto corrections = screen->findChildren<QToolButton*>("cashLineCorrect");
    ASSERT_EQ(corrections.size(), 1);
    QWidget* line = corrections.first()->parentWidget();
    EXPECT_EQ(line->property("entryId").toString(), QStringLiteral("slip"));

    corrections.first()->click();
    auto* question = over<QLabel>("cashCorrectText");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().startsWith("« Recette » reste dans la caisse, et une écriture inverse (-"))
        << question->text().toStdString();
    over<QPushButton>("cashCorrectConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 3; }));
    EXPECT_EQ(lineTitles().first(), "Correction : Recette");
    auto* said = ui::SnackBar::current(screen);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->message(), "Contre-écriture enregistrée : le solde est corrigé.");
    // Back to the cents that were there before the slip.
    ASSERT_TRUE(waitUntil([&] { return text("cashRow_especes").startsWith("62"); }));
    EXPECT_EQ(models::Centimes::de(models::cashBalances(screen->lignes()).value("USD").cash).nombre(), 6262);
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_correction"));
}

TEST_F(CashScreenTest, BalancesCardsAndHistory)
{
    branch("c1", "Kin");
    branch("c2", "Goma");
    signIn("tenant_admin");
    const QDateTime yesterday = zerya::now().addDays(-1).toUTC();
    const QDateTime morning(zerya::now().date(), QTime(10, 0));
    const auto at = [&](int minute) { return morning.addSecs(60 * minute).toUTC(); };
    entry("old", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 1000}, {"deviseIn", "USD"}, {"at", yesterday}});
    entry("in1", {{"kind", "entree"},
                  {"at", at(0)},
                  {"city", "Kin"},
                  {"label", "Apport"},
                  {"amountIn", 1500},
                  {"deviseIn", "USD"},
                  {"byUid", "u1"},
                  {"byName", "Bintou"}});
    entry("in2", {{"kind", "entree"},
                  {"at", at(1)},
                  {"city", "Kin"},
                  {"label", "Virement"},
                  {"amountIn", 500},
                  {"deviseIn", "USD"},
                  {"mode", 2},
                  {"modeLabel", "Banque"}});
    entry("out", {{"kind", "depense"},
                  {"at", at(2)},
                  {"city", "Kin"},
                  {"label", "Carburant"},
                  {"category", "Transport"},
                  {"beneficiary", "Station Total"},
                  {"pieceNumber", "R-12"},
                  {"amountOut", 200},
                  {"deviseOut", "USD"},
                  {"operationId", "op-9"},
                  {"byUid", "u2"},
                  {"byName", "Chris"}});
    entry("chg", {{"kind", "change"},
                  {"at", at(3)},
                  {"city", "Kin"},
                  {"amountOut", 100},
                  {"deviseOut", "USD"},
                  {"amountIn", 280000},
                  {"deviseIn", "CDF"}});
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 4 && !screen->ouverture().isEmpty(); }));
    drainEvents();

    auto* usd = find<QWidget>("cashCard_USD");
    ASSERT_TRUE(usd);
    const auto row = [&](QWidget* card, const char* key) {
        return card->findChild<QLabel*>(QStringLiteral("cashRow_") + key)->text();
    };
    EXPECT_EQ(row(usd, "especes"), "2 200 USD");
    EXPECT_EQ(row(usd, "tous"), "2 700 USD");
    EXPECT_EQ(row(usd, "report"), "1 000 USD");
    EXPECT_EQ(row(usd, "entrees"), "+2 000 (dont 1 500 espèces)");
    EXPECT_EQ(row(usd, "sorties"), "-300 (dont 300 espèces)");
    auto* cdf = find<QWidget>("cashCard_CDF");
    ASSERT_TRUE(cdf);
    EXPECT_EQ(row(cdf, "report"), "0 CDF");
    EXPECT_EQ(row(cdf, "entrees"), "+280 000 (dont 280 000 espèces)");
    // Nothing went out: no sign before the zero.
    EXPECT_EQ(row(cdf, "sorties"), "0 (dont 0 espèces)");
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_balances"));

    // Newest first; an exchange shows both currencies.
    EXPECT_EQ(lineTitles().first(), "Change");
    QStringList amounts;
    for (auto* l : screen->findChildren<QLabel*>("cashLineAmount"))
        amounts << l->text();
    EXPECT_TRUE(amounts.contains("-100 USD  →  +280 000 CDF"));
    EXPECT_TRUE(amounts.contains("-200 USD"));

    // Two authors: agent chips.
    EXPECT_TRUE(find<QToolButton>("cashAgentAll"));

    // The search looks at texts, not at amounts or kinds.
    search("  STATION ");
    EXPECT_EQ(lineTitles(), QStringList{"Carburant"});
    QString detail;
    for (auto* l : screen->findChildren<QLabel*>("cashLineDetail"))
        detail = l->text();
    EXPECT_TRUE(detail.startsWith("Dépense · Transport · Station Total · pièce R-12 · Cash · ")) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(" · par Chris")) << detail.toStdString();
    search("bintou");
    EXPECT_EQ(lineTitles(), QStringList{"Apport"});
    search("280000");
    EXPECT_TRUE(lineTitles().isEmpty());
    EXPECT_EQ(text("cashHistoryEmpty"), "Aucun mouvement sur cette période.");
    search("");

    // An agent's filter narrows the lines and the scope, and goes when the
    // next branch has nothing of that agent.
    find<QToolButton>("cashAgent_u1")->click();
    EXPECT_EQ(find<ui::ZeryaAppBar>("cashAppBar")->title(), "Caisse - Kin / Bintou");
    EXPECT_EQ(lineTitles(), QStringList{"Apport"});
    screen->choisirVille("Goma");
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->agentUid().isEmpty());
    EXPECT_EQ(find<ui::ZeryaAppBar>("cashAppBar")->title(), "Caisse - Goma");
    screen->choisirVille("Kin");
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 4; }));
    search("carburant");

    // Deleting: the dialog says where a sale's line comes from; cancelling calls nothing.
    server.on("deleteCashEntry", [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    find<QToolButton>("cashLineDelete")->click();
    auto* dialogText = over<QLabel>("cashDeleteText");
    ASSERT_TRUE(dialogText);
    EXPECT_EQ(dialogText->text(),
              "Carburant\n\nLe solde de la caisse sera recalculé sans elle. L'opération est définitive, mais une "
              "trace en est conservée pour pouvoir expliquer un écart plus tard.\n\nCette ligne vient d'une vente : "
              "la supprimer ne supprime pas la vente, seulement son entrée en caisse.");
    over<QPushButton>("cashDeleteCancel")->click();
    drainEvents();
    EXPECT_EQ(server.callCount("deleteCashEntry"), 0);
    find<QToolButton>("cashLineDelete")->click();
    over<QPushButton>("cashDeleteConfirm")->click();
    EXPECT_TRUE(waitUntil([&] { return server.callCount("deleteCashEntry") == 1; }));
}

TEST_F(CashScreenTest, OwnRequestsShowWaitingAndRefusedOnes)
{
    branch("c1", "Kin");
    signIn("agent", {{"cashCities", QStringList{"Kin"}}});
    const QDateTime at = zerya::now().toUTC();
    put("tenants/t1/pendingExpenses/p1", {{"status", "pending"},
                                          {"byUid", uid},
                                          {"city", "Kin"},
                                          {"amount", 1500},
                                          {"devise", "USD"},
                                          {"motif", "Gardiennage"},
                                          {"at", at}});
    put("tenants/t1/pendingExpenses/p2", {{"status", "rejected"},
                                          {"byUid", uid},
                                          {"city", "Kin"},
                                          {"amount", 20},
                                          {"devise", "USD"},
                                          {"category", "Transport"},
                                          {"reviewReason", " Pas de reçu "},
                                          {"reviewedByName", "Awa"},
                                          {"reviewedAt", at},
                                          {"at", at}});
    open();
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("cashMineTitle") != nullptr; }));
    EXPECT_EQ(text("cashMineTitle"), "Mes dépenses en attente (2)");
    EXPECT_EQ(screen->findChildren<QToolButton*>("cashMineDismiss").size(), 1) << "refused ones only";
    EXPECT_EQ(text("cashMineReason"), "« Pas de reçu » — Awa");
    QStringList amounts;
    for (auto* l : screen->findChildren<QLabel*>("cashMineAmount"))
        amounts << l->text();
    EXPECT_TRUE(amounts.contains(QStringLiteral("\u22121 500 USD")));

    find<QToolButton>("cashMineDismiss")->click();
    auto* question = over<QLabel>("cashDismissText");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), "« Transport » ne s'affichera plus chez vous. La demande et son motif de refus restent "
                                "enregistrés pour l'entreprise.");
    over<QPushButton>("cashDismissCancel")->click();
}

TEST_F(CashScreenTest, SettingsAreSavedByAnAdministratorOnly)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    open();

    QCoro::Task<void> first = screen->ouvrirReglages();
    auto* approval = over<ui::ToggleSwitch>("cashSettingsApproval");
    ASSERT_TRUE(approval);
    EXPECT_FALSE(approval->isChecked());
    approval->click();
    over<QPushButton>("cashSettingsSave")->click();
    await(std::move(first));
    EXPECT_TRUE(waitUntil([&] { return stored("tenants/t1/automations/cash").value("expenseNeedsApproval") == true; }));
    auto* done = ui::SnackBar::current(screen);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->message(), "Réglages de la caisse enregistrés ✅");

    // Signed out while the sheet is open: nothing is written.
    QCoro::Task<void> second = screen->ouvrirReglages();
    auto* save = over<QPushButton>("cashSettingsSave");
    ASSERT_TRUE(save);
    over<ui::ToggleSwitch>("cashSettingsPiece")->click();
    await(auth->signOut());
    ASSERT_TRUE(waitUntil([&] { return !auth->user(); }));
    save->click();
    drainEvents();
    auto* refused = ui::SnackBar::current(save);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Enregistrement impossible : réservé aux administrateurs.");
    EXPECT_EQ(refused->kind(), ui::SnackKind::Failure);
    EXPECT_NE(stored("tenants/t1/automations/cash").value("pieceRequired"), true);
    closeSheets();
    await(std::move(second));
}

TEST_F(CashScreenTest, TheReportIsWrittenUnderItsSafeNameAndShown)
{
    branch("c1", "Centre Ville");
    signIn("tenant_admin");
    open("Centre Ville");

    // Cancelled at the period: nothing written, nothing shown.
    QCoro::Task<void> cancelled = screen->rapport();
    over<QPushButton>("cashReportAll")->click();
    over<QPushButton>("cashReportCancel")->click();
    await(std::move(cancelled));
    EXPECT_TRUE(shownPdfs.empty());

    QCoro::Task<void> report = screen->rapport();
    auto* variantTitle = over<QLabel>("cashReportVariantTitle");
    ASSERT_TRUE(variantTitle);
    EXPECT_EQ(variantTitle->text(), "Quel rapport de caisse ?");
    test::shootWidget(variantTitle->parentWidget(), "cash-report-variant");
    over<QPushButton>("cashReportCash")->click();
    auto* dialog = over<QDialog>("cashReportPeriodDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Rapport espèces : période");
    const QDate today = zerya::now().date();
    EXPECT_EQ(dialog->findChild<QPushButton*>("cashReportStart")->property("day").toDate(), today);
    over<QPushButton>("cashReportGenerate")->click();
    await(std::move(report));
    ASSERT_EQ(shownPdfs.size(), 1u);
    const QString name = cash::cashReportFileName("Centre Ville", today, today, true);
    EXPECT_EQ(shownPdfs.front().title, name);
    EXPECT_TRUE(shownPdfs.front().path.endsWith("/" + name));
    EXPECT_TRUE(QFile::exists(shownPdfs.front().path));
    EXPECT_EQ(shownPdfs.front().type, "application/pdf");
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "cashReportProgress" && top->isVisible()) << "the wait is over";
}

TEST_F(CashScreenTest, ClosedWhileTheReportIsMadeTheWaitGoesWithIt)
{
    branch("c1", "Centre Ville");
    signIn("tenant_admin");
    open("Centre Ville");
    bool ended = false;
    QCoro::Task<void> report = test::awaitToTheEnd(screen->rapport(), &ended);
    over<QPushButton>("cashReportCash")->click();
    ASSERT_TRUE(over<QDialog>("cashReportPeriodDialog"));
    // The server's worker held busy: the report's reads wait for it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    cloud.backend->post([released](cloud::local::LocalBackend&) { released.wait(); }, [](std::exception_ptr) {});
    over<QPushButton>("cashReportGenerate")->click();
    ASSERT_TRUE(over<QDialog>("cashReportProgress"));
    ASSERT_FALSE(ended);
    delete screen.data();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    drainEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "cashReportProgress" && top->isVisible()) << "the wait went with the screen";
    EXPECT_TRUE(shownPdfs.empty());
}

TEST_F(CashScreenTest, TheReportsWaitShowsItsProgressAndCancelsIt)
{
    branch("c1", "Centre Ville");
    signIn("tenant_admin");
    open("Centre Ville");
    bool ended = false;
    QCoro::Task<void> report = test::awaitToTheEnd(screen->rapport(), &ended);
    over<QPushButton>("cashReportAll")->click();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    cloud.backend->post([released](cloud::local::LocalBackend&) { released.wait(); }, [](std::exception_ptr) {});
    over<QPushButton>("cashReportGenerate")->click();
    auto* wait = over<QDialog>("cashReportProgress");
    ASSERT_TRUE(wait);
    auto* bar = wait->findChild<QProgressBar*>("cashReportProgressBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 0);
    auto* stop = wait->findChild<QPushButton*>("cashReportProgressCancel");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), "Annuler");
    // Drawn by hand: shootWidget settles the held backend first.
    if (const QString shots = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !shots.isEmpty()) {
        for (const int width : {1400, 700}) {
            wait->resize(width, wait->sizeHint().height());
            QCoreApplication::processEvents();
            wait->grab().save(QStringLiteral("%1/cash-report-progress-%2.png").arg(shots).arg(width));
        }
    }
    stop->click();
    EXPECT_FALSE(wait->isVisible());
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    drainEvents();
    // Nothing shown, nothing said: the user stopped it.
    EXPECT_TRUE(shownPdfs.empty());
    EXPECT_FALSE(ui::SnackBar::current(screen));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "cashReportProgress") << "the wait is gone";
}

TEST_F(CashScreenTest, APeriodIsKeptWhenTheRangeIsCancelledAndProposedToTheReport)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    open();

    QCoro::Task<void> week = screen->choisirPeriode();
    over<QPushButton>("cashPeriod_1")->click();
    await(std::move(week));
    EXPECT_EQ(screen->periode(), cash::Periode::semaine);
    EXPECT_EQ(text("cashPeriodText"), "Cette semaine");

    // "Entre deux dates", then the picker cancelled: the week stays.
    QCoro::Task<void> range = screen->choisirPeriode();
    over<QPushButton>("cashPeriod_3")->click();
    ui::DateRangeDialog* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ui::DateRangeDialog*>(top); d && d->isVisible())
                picker = d;
        return picker != nullptr;
    }));
    picker->cancelButton()->click();
    await(std::move(range));
    EXPECT_EQ(screen->periode(), cash::Periode::semaine);
    EXPECT_FALSE(screen->plage());

    // The report proposes this week's Monday to today.
    QCoro::Task<void> report = screen->rapport();
    over<QPushButton>("cashReportAll")->click();
    auto* dialog = over<QDialog>("cashReportPeriodDialog");
    ASSERT_TRUE(dialog);
    const QDate today = zerya::now().date();
    EXPECT_EQ(dialog->findChild<QPushButton*>("cashReportStart")->property("day").toDate(),
              today.addDays(1 - today.dayOfWeek()));
    EXPECT_EQ(dialog->findChild<QPushButton*>("cashReportEnd")->property("day").toDate(), today);

    // An end picked before the start brings the start with it.
    const QDate earlier = today.addDays(-(today.dayOfWeek() + 3));
    QTimer::singleShot(0, [earlier] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* calendar = top->findChild<QCalendarWidget*>("datePicker"); calendar && calendar->isVisible()) {
                calendar->setSelectedDate(earlier);
                if (auto* picker = qobject_cast<QDialog*>(calendar->window()))
                    picker->accept();
                return;
            }
    });
    dialog->findChild<QPushButton*>("cashReportEnd")->click();
    EXPECT_EQ(dialog->findChild<QPushButton*>("cashReportEnd")->property("day").toDate(), earlier);
    EXPECT_EQ(dialog->findChild<QPushButton*>("cashReportStart")->property("day").toDate(), earlier);
    EXPECT_EQ(dialog->findChild<QLabel*>("cashReportStartDay")->text(), cash::jour(earlier));
    over<QPushButton>("cashReportCancel")->click();
    await(std::move(report));
    EXPECT_TRUE(shownPdfs.empty());
}

} // namespace

TEST_F(CashScreenTest, ALongHistoryIsBuiltAsThePageScrollsDown)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    const QDateTime morning(zerya::now().date(), QTime(0, 1));
    cloud::WriteBatch batch = cloud.documents()->batch();
    for (int i = 0; i < 150; ++i) {
        const QVariantMap data{{"kind", "entree"},
                               {"city", "Kin"},
                               {"label", QStringLiteral("Ligne %1").arg(i)},
                               {"amountIn", 1},
                               {"deviseIn", "USD"},
                               {"at", morning.addSecs(i).toUTC()}};
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/h%1").arg(i)), data);
    }
    await(batch.commit());
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return !lineTitles().isEmpty(); }));
    EXPECT_EQ(lineTitles().size(), ui::kRowsPerPage);
    EXPECT_EQ(lineTitles().first(), "Ligne 149"); // newest first

    auto* scroll = find<QScrollArea>("cashScroll");
    ASSERT_TRUE(scroll);
    for (int round = 0; round < 5 && lineTitles().size() < 150; ++round) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        drainEvents();
    }
    EXPECT_EQ(lineTitles().size(), 150);
    EXPECT_EQ(lineTitles().last(), "Ligne 0");
}

// A look switched while the screen is open reaches what it built: the
// hint's colour and size, the chips' and the lines' borders.
TEST_F(CashScreenTest, AThemeChangeReachesTheOpenScreen)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    entry("in1", {{"kind", "entree"}, {"city", "Kin"}, {"label", "Apport"}, {"amountIn", 15}, {"deviseIn", "USD"}});
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return lineTitles().size() == 1; }));
    drainEvents();

    const auto looks = [&](const theme::ThemeData& t) {
        auto* period = find<QLabel>("cashPeriodText");
        auto* detail = find<QLabel>("cashLineDetail");
        auto* chip = find<QToolButton>("cashChipAll");
        auto* line = find<QWidget>("cashLine");
        EXPECT_EQ(period->palette().color(QPalette::WindowText), t.hint);
        EXPECT_EQ(period->font().pixelSize(), theme::text::hint);
        EXPECT_EQ(detail->palette().color(QPalette::WindowText), t.hint);
        EXPECT_TRUE(chip->styleSheet().contains(theme::css(t.divider))) << chip->styleSheet().toStdString();
        EXPECT_TRUE(line->styleSheet().contains(theme::css(t.divider))) << line->styleSheet().toStdString();
        // The screen names its bar after itself; the bar keeps its look.
        EXPECT_EQ(find<QLabel>("appBarTitle")->palette().color(QPalette::WindowText), t.appBarForeground);
    };
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    ASSERT_NE(light.hint, dark.hint);
    ASSERT_NE(light.divider, dark.divider);
    looks(light);
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_light"));

    theme::ZeryaTheme::apply(dark, false);
    drainEvents();
    looks(dark);
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_dark"));
    theme::ZeryaTheme::apply(light, false);
}

// On a wide window the page keeps a readable column, its row of three
// buttons centred; on a narrow one the column takes the width.
TEST_F(CashScreenTest, AWideWindowKeepsAReadableColumn)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    open("Kin");
    auto* actions = find<QWidget>("cashActions");
    ASSERT_TRUE(actions);
    for (const int width : {1400, 700}) {
        screen->resize(width, 900);
        drainEvents();
        const QRect row(actions->mapTo(screen.data(), QPoint(0, 0)), actions->size());
        if (width == 1400) {
            EXPECT_LE(row.width(), theme::kReadableWidth);
            EXPECT_NEAR(row.center().x(), width / 2, 12) << "centred";
        } else {
            EXPECT_GE(row.width(), width - 48) << "the full width, less the margins";
        }
    }
}

namespace {

// The history's rows, top to bottom, once scrolled to the end: entries by
// their identifier, queued lines by theirs.
QStringList cashScreenRowKeys(CashScreen* screen)
{
    auto* scroll = screen->findChild<QScrollArea*>("cashScroll");
    for (int before = -1, now = 0; before != now;) {
        before = int(screen->findChildren<QWidget*>("cashLine").size());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        drainEvents();
        now = int(screen->findChildren<QWidget*>("cashLine").size());
    }
    QStringList out;
    for (auto* row : screen->findChildren<QWidget*>("cashLine"))
        out << row->property("entryId").toString();
    return out;
}

} // namespace

// The history read a page at a time, with the queued lines merged in and
// only the agent's lines or a search's kept, shows the book's lines newest
// first, as the list read whole would.
TEST_F(CashScreenTest, TheHistoryReadByPagesShowsTheBookNewestFirst)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    queueSale("L1", "IU-1", 5);
    queueSale("L2", "IU-2", 7);
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return screen->enFile().size() == 2; }));
    // Entries before, between and at the very instants of the queued sales.
    QList<QDateTime> ats;
    for (const auto& q : screen->enFile())
        ats << q.at.toUTC();
    const QDateTime first = std::min(ats.at(0), ats.at(1));
    cloud::WriteBatch batch = cloud.documents()->batch();
    for (int i = 0; i < 2 * ui::kRowsPerPage + 7; ++i) {
        const QDateTime at = i % 9 == 0 ? ats.at(i % 2) : first.addMSecs(qint64(i - 40) * 1000);
        const QVariantMap data{{"kind", "entree"},
                               {"city", "Kin"},
                               {"label", QStringLiteral("Ligne %1").arg(i)},
                               {"amountIn", 1},
                               {"deviseIn", "USD"},
                               {"byUid", i % 3 ? "u1" : "u2"},
                               {"byName", i % 3 ? "Ali" : "Bea"},
                               {"at", at}};
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/p%1").arg(i, 2, 10, QChar('0'))),
                  data);
    }
    await(batch.commit());
    ASSERT_TRUE(waitUntil([&] { return screen->lignes().size() == 2 * ui::kRowsPerPage + 9; }));
    drainEvents();
    EXPECT_EQ(screen->findChildren<QWidget*>("cashLine").size(), ui::kRowsPerPage) << "a page first";
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_history_pages"));

    const struct {
        const char* name;
        QString agent;
        QString searched;
    } cases[] = {
        {"the whole book", {}, {}},
        {"one agent's lines and the queued ones", "u2", {}},
        {"a search", {}, "ligne 1"},
        {"a search in one agent's lines", "u1", "LIGNE 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->filtreAgent(c.agent, c.agent.isEmpty() ? QString() : "Agent");
        search(c.searched);
        QStringList expected;
        const QList<models::CashEntry> book = screen->lignes();
        for (auto it = book.crbegin(); it != book.crend(); ++it)
            if (it->label.contains(c.searched.trimmed(), Qt::CaseInsensitive))
                expected << it->id;
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(cashScreenRowKeys(screen).join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

// A new value builds only the rows of the entries that came or changed;
// the others stay as they were, in the book's order.
TEST_F(CashScreenTest, ANewValueKeepsTheRowsOfUnchangedEntries)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    const QDateTime morning(zerya::now().date(), QTime(0, 1));
    const auto line = [&](const QString& id, const QString& label, int second) {
        entry(id, {{"kind", "entree"},
                   {"city", "Kin"},
                   {"label", label},
                   {"amountIn", 1},
                   {"deviseIn", "USD"},
                   {"at", morning.addSecs(second).toUTC()}});
    };
    line("a", "Premier", 0);
    line("b", "Deuxième", 1);
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return lineTitles() == QStringList{"Deuxième", "Premier"}; }));
    const auto rowOf = [&](const QString& id) -> QWidget* {
        for (auto* row : screen->findChildren<QWidget*>("cashLine"))
            if (row->property("entryId").toString() == id)
                return row;
        return nullptr;
    };
    const QPointer<QWidget> a = rowOf("a");
    const QPointer<QWidget> b = rowOf("b");

    line("c", "Troisième", 2);
    line("b", "Deuxième corrigée", 1);
    ASSERT_TRUE(waitUntil([&] { return lineTitles() == QStringList{"Troisième", "Deuxième corrigée", "Premier"}; }));
    EXPECT_TRUE(a && rowOf("a") == a) << "unchanged, kept";
    EXPECT_NE(rowOf("b"), b.data()) << "changed, built again";
}

namespace {

// The history's rows as built, top to bottom: entries by their identifier,
// queued lines by their queue row.
QStringList cashScreenBuiltKeys(CashScreen* screen)
{
    QStringList out;
    for (auto* row : screen->findChildren<QWidget*>("cashLine"))
        out << row->property("entryId").toString() + u'|' + row->property("queueId").toString();
    return out;
}

// The book newest first, as the history lists it: the agent filter is in
// the book lines, the search is applied here.
QStringList cashScreenBookKeys(CashScreen* screen, const QString& searched)
{
    QStringList out;
    const QList<models::CashEntry> book = screen->lignes();
    for (auto it = book.crbegin(); it != book.crend(); ++it) {
        bool kept = searched.isEmpty();
        for (const QString* f :
             {&it->label, &it->category, &it->beneficiary, &it->motif, &it->pieceNumber, &it->byName})
            kept = kept || f->toLower().contains(searched);
        if (kept)
            out << it->id + u'|' + it->queueId;
    }
    return out;
}

// The dollars of every mode, worked out again from the book and the opening.
QString cashScreenUsdRecounted(CashScreen* screen)
{
    models::Centimes total = models::Centimes::de(screen->ouverture().value("USD").cash)
                             + models::Centimes::de(screen->ouverture().value("USD").other);
    for (const auto& e : screen->lignes()) {
        if (e.amountIn > 0 && e.deviseIn == "USD")
            total += models::Centimes::de(e.amountIn);
        if (e.amountOut > 0 && e.deviseOut == "USD")
            total -= models::Centimes::de(e.amountOut);
    }
    return models::montantTexte(total.montant()) + " USD";
}

} // namespace

// Entries that come, change, move and go while the screen is open reach
// the rows where the book puts them, a queued sale's line first at its
// instant, the rows of the others left as they are; those below the rows
// built only move the page's edge; the balances follow, equal to the book
// counted again.
TEST_F(CashScreenTest, LiveChangesReachTheRowsWhereTheBookPutsThem)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    queueSale("L1", "IU-1", 5);
    const QDateTime day(zerya::now().date(), QTime(0, 1));
    const auto line = [&](const QString& id, int seconds, QVariantMap more = {}) {
        QVariantMap data{{"kind", "entree"},
                         {"city", "Kin"},
                         {"label", "Ligne " + id},
                         {"amountIn", 1},
                         {"deviseIn", "USD"},
                         {"byUid", id.back().digitValue() % 2 ? "u1" : "u2"},
                         {"byName", id.back().digitValue() % 2 ? "Ali" : "Bea"},
                         {"at", day.addSecs(seconds).toUTC()}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            data.insert(it.key(), it.value());
        return data;
    };
    cloud::WriteBatch batch = cloud.documents()->batch();
    for (int i = 0; i < 40; ++i)
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/p%1").arg(i, 2, 10, QChar('0'))),
                  line(QStringLiteral("p%1").arg(i, 2, 10, QChar('0')), 60 * i));
    await(batch.commit());
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return screen->enFile().size() == 1 && screen->lignes().size() == 41; }));
    drainEvents();
    // A page: the queued line and the 29 newest entries, p11 the last.
    ASSERT_EQ(cashScreenBuiltKeys(screen).size(), ui::kRowsPerPage);
    const QDateTime queuedAt = screen->enFile().first().at.toUTC();
    const auto rowOf = [&](const QString& id) -> QWidget* {
        for (auto* row : screen->findChildren<QWidget*>("cashLine"))
            if (row->property("entryId").toString() == id)
                return row;
        return nullptr;
    };
    auto* rowsBox = rowOf("p30")->parentWidget();
    const auto lineOf = [&](const QString& id) {
        for (const auto& e : screen->lignes())
            if (e.id == id)
                return e;
        return models::CashEntry();
    };

    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> reached;
        const char* untouched; // an entry whose row stays as it was, not even moved
        bool sameCards;        // the balance cards are not built again
    } steps[] = {
        {"the newest, under the queued line", [&] { entry("p40", line("p40", 2700)); },
         [&] { return screen->lignes().size() == 42; }, "p30", false},
        {"at the queued line's very instant, after it", [&] { entry("p41", line("p41", 0, {{"at", queuedAt}})); },
         [&] { return screen->lignes().size() == 43; }, "p30", false},
        {"a label corrected in place", [&] { entry("p39", line("p39", 60 * 39, {{"label", "Corrigée"}})); },
         [&] { return lineOf("p39").label == "Corrigée"; }, "p30", true},
        {"moved up", [&] { entry("p20", line("p20", 2760)); },
         [&] { return lineOf("p20").at == day.addSecs(2760); }, "p30", true},
        {"removed", [&] { await(cloud.documents()->doc("tenants/t1/cashEntries/p38").remove()); },
         [&] { return screen->lignes().size() == 42; }, "p30", false},
        {"below the rows, changed and come", [&] {
             entry("p05", line("p05", 300, {{"amountIn", 50}}));
             entry("o2", line("o2", -30));
         },
         [&] { return lineOf("p05").amountIn == 50 && lineOf("o2").id == "o2"; }, "p30", false},
        {"just above the page's edge", [&] { entry("e1", line("e1", 60 * 10 + 30)); },
         [&] { return screen->lignes().size() == 44; }, "p30", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QPointer<QWidget> kept = rowOf(step.untouched);
        ASSERT_TRUE(kept);
        const int keptAt = rowsBox->layout()->indexOf(kept);
        QLayoutItem* keptItem = rowsBox->layout()->itemAt(keptAt);
        const QPointer<QWidget> card = find<QWidget>("cashCard_USD");
        const QPointer<QWidget> agents = find<QWidget>("cashAgentChips");
        step.change();
        ASSERT_TRUE(waitUntil(step.reached));
        drainEvents();
        const QStringList built = cashScreenBuiltKeys(screen);
        EXPECT_EQ(built.join(' ').toStdString(),
                  cashScreenBookKeys(screen, {}).mid(0, built.size()).join(' ').toStdString());
        EXPECT_EQ(text("cashRow_tous"), cashScreenUsdRecounted(screen));
        EXPECT_TRUE(kept && rowOf(step.untouched) == kept);
        EXPECT_EQ(rowsBox->layout()->itemAt(rowsBox->layout()->indexOf(kept)), keptItem) << "not placed again";
        EXPECT_EQ(card.data() == find<QWidget>("cashCard_USD"), step.sameCards);
        EXPECT_TRUE(agents && agents == find<QWidget>("cashAgentChips")) << "the same two authors";
    }
    test::shootWidget(screen.data(), QStringLiteral("cash_screen_live"));
    // A new author among them: the agent chips follow.
    entry("n1", line("n1", 2800, {{"byUid", "u3"}, {"byName", "Chris"}}));
    ASSERT_TRUE(waitUntil([&] { return find<QToolButton>("cashAgent_u3") != nullptr; }));

    // Many at once, one agent's lines searched: read again, the same book.
    screen->filtreAgent("u2", "Bea");
    search("ligne");
    cloud::WriteBatch many = cloud.documents()->batch();
    for (int i = 0; i < 2 * ui::kRowsPerPage; ++i)
        many.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/m%1").arg(i, 2, 10, QChar('0'))),
                 line(QStringLiteral("m%1").arg(i, 2, 10, QChar('0')), 2900 + i));
    await(many.commit());
    ASSERT_TRUE(waitUntil([&] { return lineOf("m58").id == "m58"; }));
    drainEvents();
    cashScreenRowKeys(screen); // every row built
    EXPECT_EQ(cashScreenBuiltKeys(screen).join(' ').toStdString(),
              cashScreenBookKeys(screen, "ligne").join(' ').toStdString());
}

namespace {

// Holds the opening balance read of one branch until let go.
class CashHeldOpening final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    QString heldCity;
    std::shared_ptr<Completion> release = std::make_shared<Completion>();
    int held = 0;
    int answered = 0;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        const auto is = [&](const QString& field, cloud::FilterOp op) {
            return std::any_of(query.filters.cbegin(), query.filters.cend(),
                               [&](const cloud::Filter& f) { return f.field == field && f.op == op; });
        };
        const bool opening = query.collectionPath.endsWith("cashEntries") && is("at", cloud::FilterOp::Less);
        const bool ofHeld = std::any_of(query.filters.cbegin(), query.filters.cend(), [&](const cloud::Filter& f) {
            return f.field == "city" && f.value.toString() == heldCity;
        });
        if (!(opening && ofHeld))
            co_return co_await ForwardingStore::runQuery(std::move(query), source);
        ++held;
        co_await Completion::wait(release);
        cloud::QuerySnapshot snap = co_await ForwardingStore::runQuery(std::move(query), source);
        ++answered;
        co_return snap;
    }
};

} // namespace

// The opening balances of a branch left behind, arriving after those of the
// branch now shown, are not shown under it.
TEST_F(CashScreenTest, ALateOpeningBalanceOfAnotherBranchIsNotShown)
{
    branch("c1", "Kin");
    branch("c2", "Goma");
    signIn("tenant_admin");
    const QDateTime yesterday = zerya::now().addDays(-1).toUTC();
    entry("k0", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 1000}, {"deviseIn", "USD"}, {"at", yesterday}});
    entry("g0", {{"kind", "entree"}, {"city", "Goma"}, {"amountIn", 50}, {"deviseIn", "USD"}, {"at", yesterday}});
    auto held = std::make_shared<CashHeldOpening>(cloud.documents());
    held->heldCity = "Kin";
    documents = held;
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return held->held == 1; }));
    EXPECT_FALSE(screen->ouvertureLue());
    screen->choisirVille("Goma");
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->ouvertureLue(); }));
    EXPECT_EQ(text("cashRow_report"), "50 USD");
    held->release->finish();
    ASSERT_TRUE(waitUntil([&] { return held->answered == 1; }));
    drainEvents();
    EXPECT_EQ(text("cashRow_report"), "50 USD");
    // Kin's own, asked again, is shown.
    screen->choisirVille("Kin");
    ASSERT_TRUE(waitUntil([&] { return screen->ouvertureLue() && text("cashRow_report") == "1 000 USD"; }));
}

namespace {

// The history as the first paint that shows one of its rows finds it: the
// rows built, top to bottom, and how far down the viewport the last reaches.
class CashFirstRowsPainted final : public QObject {
public:
    explicit CashFirstRowsPainted(QScrollArea* scroll) : m_scroll(scroll) { qApp->installEventFilter(this); }
    ~CashFirstRowsPainted() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QStringList keys;
    int bottom = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (seen || event->type() != QEvent::Paint || watched->objectName() != "cashLine")
            return false;
        seen = true;
        for (auto* row : m_scroll->findChildren<QWidget*>("cashLine")) {
            keys << row->property("entryId").toString() + u'|' + row->property("queueId").toString();
            bottom = std::max(bottom, row->mapTo(m_scroll->viewport(), QPoint(0, row->height())).y());
        }
        return false;
    }

private:
    QScrollArea* m_scroll;
};

} // namespace

// A day of many entries coming into the open screen: its first paint shows
// the newest lines down to the viewport's end, in the book's order; the rest
// of the page follows, whatever the window's height (a short one has the
// history below the fold).
TEST_F(CashScreenTest, TheFirstPaintFillsTheScreenAndThePageFollows)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    const QDateTime day(zerya::now().date(), QTime(0, 1));
    for (const int height : {300, 900, 1400}) {
        SCOPED_TRACE(height);
        host.resize(900, height);
        open("Kin");
        ASSERT_TRUE(waitUntil([&] { return find<QLabel>("cashHistoryEmpty") != nullptr; }));
        auto* scroll = find<QScrollArea>("cashScroll");
        CashFirstRowsPainted painted(scroll);
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = 0; i < 2 * ui::kRowsPerPage; ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/h%1_%2").arg(height).arg(i, 2, 10, QChar('0'))),
                      QVariantMap{{"kind", "entree"},
                                  {"city", "Kin"},
                                  {"label", QStringLiteral("Ligne %1 d'un libellé assez long pour passer à la ligne "
                                                           "dans une fenêtre étroite")
                                                .arg(i)},
                                  {"amountIn", 1},
                                  {"deviseIn", "USD"},
                                  {"byName", "Ali"},
                                  {"at", day.addSecs(60 * i + height).toUTC()}});
        await(batch.commit());
        ASSERT_TRUE(waitUntil([&] { return screen->lignes().size() == 2 * ui::kRowsPerPage; }));
        drainEvents();
        const QStringList book = cashScreenBookKeys(screen, {});
        if (height > 300) {
            ASSERT_TRUE(painted.seen);
            EXPECT_EQ(painted.keys.join(' ').toStdString(), book.mid(0, painted.keys.size()).join(' ').toStdString());
            EXPECT_GE(painted.bottom, scroll->viewport()->height() - theme::space::xl)
                << "rows down to the page's bottom margin";
        }
        EXPECT_EQ(cashScreenBuiltKeys(screen).join(' ').toStdString(),
                  book.mid(0, ui::kRowsPerPage).join(' ').toStdString())
            << "the whole first page";
        delete screen.data();
        drainEvents();
        // The next window's day starts empty again.
        cloud::WriteBatch clear = cloud.documents()->batch();
        for (int i = 0; i < 2 * ui::kRowsPerPage; ++i)
            clear.remove(cloud.documents()->doc(
                QStringLiteral("tenants/t1/cashEntries/h%1_%2").arg(height).arg(i, 2, 10, QChar('0'))));
        await(clear.commit());
    }
}

// Entries in one currency, then in a new one: each card shows its currency
// counted again from the book; a card whose figures did not move stays.
TEST_F(CashScreenTest, TheCardsFollowEachCurrencyOfTheBook)
{
    branch("c1", "Kin");
    signIn("tenant_admin");
    entry("u0", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 10}, {"deviseIn", "USD"}});
    entry("c0", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 5000}, {"deviseIn", "CDF"}});
    open("Kin");
    ASSERT_TRUE(waitUntil([&] { return screen->lignes().size() == 2 && screen->ouvertureLue(); }));
    drainEvents();
    const auto recounted = [&](const QString& devise) {
        models::Centimes total = models::Centimes::de(screen->ouverture().value(devise).cash)
                                 + models::Centimes::de(screen->ouverture().value(devise).other);
        for (const auto& e : screen->lignes()) {
            if (e.amountIn > 0 && e.deviseIn == devise)
                total += models::Centimes::de(e.amountIn);
            if (e.amountOut > 0 && e.deviseOut == devise)
                total -= models::Centimes::de(e.amountOut);
        }
        return models::montantTexte(total.montant()) + " " + devise;
    };
    const auto tous = [&](const QString& devise) {
        auto* card = find<QWidget>("cashCard_" + devise);
        auto* row = card ? card->findChild<QLabel*>("cashRow_tous") : nullptr;
        return row ? row->text() : QStringLiteral("<absent>");
    };
    const struct {
        const char* name;
        QString id;
        QVariantMap data;
        QStringList devises; // the cards, in order
        QString kept;        // a card left as it was
    } steps[] = {
        {"a dollar income", "u1", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 2.5}, {"deviseIn", "USD"}},
         {"CDF", "USD"}, "CDF"},
        {"a franc expense", "c1", {{"kind", "depense"}, {"city", "Kin"}, {"amountOut", 700}, {"deviseOut", "CDF"}},
         {"CDF", "USD"}, "USD"},
        {"an exchange into euros", "x1",
         {{"kind", "change"}, {"city", "Kin"}, {"amountOut", 3}, {"deviseOut", "USD"}, {"amountIn", 2.75},
          {"deviseIn", "EUR"}},
         {"CDF", "EUR", "USD"}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const qsizetype before = screen->lignes().size();
        const QPointer<QWidget> kept = step.kept.isEmpty() ? nullptr : find<QWidget>("cashCard_" + step.kept);
        entry(step.id, step.data);
        ASSERT_TRUE(waitUntil([&] { return screen->lignes().size() == before + 1; }));
        drainEvents();
        QStringList cards;
        for (auto* card : find<QWidget>("cashCard_USD")->parentWidget()->findChildren<QWidget*>(
                 QRegularExpression("^cashCard_"), Qt::FindDirectChildrenOnly))
            cards << card->objectName().mid(QStringLiteral("cashCard_").size());
        EXPECT_EQ(cards, step.devises);
        for (const QString& d : step.devises)
            EXPECT_EQ(tous(d), recounted(d)) << d.toStdString();
        if (!step.kept.isEmpty()) {
            EXPECT_TRUE(kept && kept == find<QWidget>("cashCard_" + step.kept)) << "not built again";
        }
    }
}
