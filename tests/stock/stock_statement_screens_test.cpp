/*
 * Opens the product statement, the agent statement and the user's own stock against a fixture
 * cloud and a fake functions server, and checks who may read them, how balances follow from stored
 * movements, and what is printed or sent. A test signs in first, because the opening helpers hand
 * the session's raw pointer to the screen. It then stores its documents, opens one screen at a
 * time and waits for the loading to finish. Results are read both from the screen's own accessors
 * and from child widgets found by object name.
 */
#include "stock/register.h"
#include "stock/ui/my_stock_screen.h"
#include "stock/ui/statements/agent_statement_screen.h"
#include "stock/ui/statements/product_statement_screen.h"

#include "base/clock.h"
#include "common/documents/document_text.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

class StockStatementScreensTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Nobody is signed in here: each test picks its role and profile through signIn before opening
    // a screen.
    StockStatementScreensTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    // The order matters. The screen holds a raw pointer to `auth`, so it goes before the session
    // is reset. The viewer and the page opener are global and may hold lambdas that refer to
    // variables of the finished test, so they are cleared before another test can call them.
    ~StockStatementScreensTest() override
    {
        delete screen.data();
        closeSheets();
        services::setPdfViewer({});
        ui::setPageOpener({});
        auth.reset();
        cloud::resetCloudApp();
    }

    // Returns once the write is complete, so a screen opened afterwards finds the document.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    // Writes a movement of product p1 in branch "kin", the pair openProduct asks for. `newQte` is
    // stored as given and not worked out from `qte`, which lets a test plant a level that does not
    // add up. Entries in `more` replace the defaults of the same name.
    void move(const QString& id, const QString& type, double qte, double newQte, const QDateTime& at,
              const QVariantMap& more = {})
    {
        QVariantMap d{{"cityId", "kin"}, {"productId", "p1"}, {"productName", "Savon"}, {"type", type},
                      {"qte", qte}, {"newQte", newQte}, {"at", at.toUTC()}};
        d.insert(more);
        put("stockMoves/" + id, d);
    }

    // The profile is stored before the device signs in, so the controller finds it when it starts
    // following the user. The display name is "Awa" even if the profile gives another one.
    void signIn(const QString& role, const QVariantMap& profile = {})
    {
        const test::TestUser user = cloud.createUser(role);
        uid = user.uid;
        QVariantMap doc = profile;
        doc.insert("displayName", "Awa");
        put("users/" + user.uid, doc);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        // The store handle is copied into the lambda, because the controller goes on using it
        // after this helper has returned.
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->displayName == "Awa"; }));
        // Rights depend on the branch, so the test may not go on before it is known. Without a
        // cityId in the profile, the expected value is simply empty.
        ASSERT_TRUE(waitUntil([&] { return auth->user()->cityId == profile.value("cityId").toString(); }));
    }

    // Records the screen before showing it, so label(), column() and the destructor can reach it
    // even if the test stops early. The concrete type is returned so that tests can call the
    // screen's own methods. An earlier screen must be deleted first, as `screen` follows a single
    // one.
    template<class S>
    S* show(S* s)
    {
        screen = s;
        s->resize(host.size());
        s->show();
        drainEvents();
        return s;
    }

    ui::ProductStatementScreen* openProduct(std::optional<ui::DateRange> picked = std::nullopt)
    {
        ui::ProductStatementScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        deps.tenantId = "t1";
        deps.cityId = "kin";
        deps.cityName = "Gombe";
        deps.productId = "p1";
        deps.productName = "Savon";
        // Stands in for the range picker and answers at once with the range given by the test, or
        // with no range. It is copied into the lambda because the screen asks for it after
        // openProduct has returned.
        deps.pickRange = [picked](QWidget*, std::optional<ui::DateRange>) -> QCoro::Task<std::optional<ui::DateRange>> {
            co_return picked;
        };
        return show(new ui::ProductStatementScreen(std::move(deps), &host));
    }

    // The name is the same for any uid, so the texts and the file name that contain it can be
    // predicted.
    ui::AgentStatementScreen* openAgent(const QString& agentUid)
    {
        ui::AgentStatementScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        deps.tenantId = "t1";
        deps.uid = agentUid;
        deps.agentName = "Jean Mbala";
        return show(new ui::AgentStatementScreen(std::move(deps), &host));
    }

    ui::MyStockScreen* openMine()
    {
        ui::MyStockScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        return show(new ui::MyStockScreen(std::move(deps), &host));
    }

    // The marker keeps a missing label apart from one that is present but empty.
    QString label(const QString& name) const
    {
        auto* l = screen->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<absent>");
    }
    // Column texts of the table's rows.
    QStringList column(int c) const
    {
        // The rows include the opening and total lines, not just the movements, so the expected
        // lists are longer than the statement's own lines.
        auto* table = screen->findChild<QTableWidget*>("statementTable");
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, c)->text();
        return out;
    }
    // Returns the first visible match, or null after the wait, which callers must check. The cast
    // also gives null for a window that is not a dialog.
    QDialog* dialog(const QString& name) const
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top->isVisible() && top->objectName() == name)
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    std::unique_ptr<state::AuthController> auth;
    QString uid;
    QPointer<QWidget> screen;
};

TEST_F(StockStatementScreensTest, EachScreenChecksItsRight)
{
    // His branch is the one openProduct uses, so the refusal comes from the missing stock right
    // and not from a different branch.
    signIn("agent", {{"cityId", "kin"}});
    EXPECT_TRUE(openProduct()->refused());
    EXPECT_EQ(label("statementRefusedText"),
              "Le relevé de stock est réservé aux gestionnaires du stock de cette succursale.");
    delete screen.data();
    EXPECT_TRUE(openAgent("someone_else")->refused());
    EXPECT_EQ(label("statementRefusedText"), "Ce relevé est réservé aux gestionnaires du stock et à l'agent concerné.");
    delete screen.data();
    // His own statement is his to read.
    EXPECT_FALSE(openAgent(uid)->refused());
}

TEST_F(StockStatementScreensTest, ManagerHeldToHisBranchForProductStatements)
{
    // The right is there but the branch is "lubu", while openProduct asks for "kin". The same
    // right is enough to read another agent's statement, which is not held to a branch here.
    signIn("agent", {{"cityId", "lubu"}, {"canManageStock", true}});
    EXPECT_TRUE(openProduct()->refused());
    delete screen.data();
    EXPECT_FALSE(openAgent("someone_else")->refused());
}

TEST_F(StockStatementScreensTest, ProductStatementOverACustomRange)
{
    signIn("tenant_admin");
    const QDateTime feb1(QDate(2025, 2, 1), QTime(0, 0));
    const QDateTime mar1(QDate(2025, 3, 1), QTime(0, 0));
    // Before the range, the level was last set to 20, then allocations followed.
    move("before", "entree", 20, 20, feb1.addDays(-3));
    // These seven lie one to seven minutes before the range, closer to it than the real entry, and
    // carry a level of 99. The opening must skip them and reach back three days to find 20.
    for (int i = 1; i <= 7; ++i)
        move(QStringLiteral("alloc%1").arg(i), "affectation", 1, 99, feb1.addSecs(-i * 60));
    move("in", "entree", 5, 25, feb1.addDays(2), {{"motif", "achat"}, {"byName", "Awa"}});
    // Falls on the last millisecond of 28 February, so it belongs to the range, while the next
    // movement, one millisecond later, does not. The link to op1 supplies the client, and its user
    // name "Paul" replaces "Caisse".
    move("sold", "vente", 3, 22, mar1.addMSecs(-1), {{"operationId", "op1"}, {"byName", "Caisse"}});
    move("next_day", "sortie", 9, 13, mar1); // the midnight after the last day
    put("operations/op1", {{"contactName", "Marie"}, {"phone", "0812"}, {"userName", "Paul"}});

    // The picked end is the midnight that starts 28 February. The screen has to stretch it to
    // 23:59:59.999, or the sale of that day would be lost.
    auto* s = openProduct(ui::DateRange{feb1, QDateTime(QDate(2025, 2, 28), QTime(0, 0))});
    // Lets the period shown at opening finish loading before another one is chosen.
    ASSERT_TRUE(waitUntil([&] { return s->ready(); }));
    await(s->choisirPlage());
    // ready() was already true for the first period, so the number of lines is what shows that the
    // new range has arrived.
    ASSERT_TRUE(waitUntil([&] { return s->ready() && s->statement().lines.size() == 2; }));
    EXPECT_EQ(s->bornes().fin, QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59, 999)));
    EXPECT_EQ(*s->ouverture(), 20);
    // The client's name comes from the operation document and not from the movement, so it is
    // waited for separately from the lines.
    ASSERT_TRUE(waitUntil([&] { return s->statement().lines.last().client == "Marie · 0812"; }));
    drainEvents();
    EXPECT_EQ(s->findChild<QPushButton*>("statementCustom")->text(), "01/02 → 28/02");
    EXPECT_EQ(label("statementSummaryTitle"), "Gombe · solde 22");
    EXPECT_EQ(label("statementSummaryText"), "Report 20 · entrées 5 · sorties 3");
    EXPECT_FALSE(s->findChild<QLabel*>("statementTruncated")->isVisible());
    EXPECT_EQ(column(0).first(), "—");
    // The running balance: opening 20, then 20 + 5 = 25, then 25 − 3 = 22. The totals row has no
    // balance, and the last row repeats 22.
    EXPECT_EQ(column(4), (QStringList{"20", "25", "22", "", "22"}));
    // Skips the opening row and the two movements to reach the totals row and the final balance.
    EXPECT_EQ(column(1).mid(3), (QStringList{"2 mouvements", "Report + entrées − sorties"}));
    EXPECT_EQ(s->statement().lines.last().par, "Paul");

    // "Tout": no opening read, every move but the allocations.
    s->choisirPeriode(stock::PeriodeReleve::tout);
    // Eleven movements are stored and seven are allocations, which leaves the first entry, the
    // February entry, the sale and the 1 March exit.
    ASSERT_TRUE(waitUntil([&] { return s->ready() && s->statement().lines.size() == 4; }));
    EXPECT_EQ(*s->ouverture(), 0);
}

TEST_F(StockStatementScreensTest, AgentStatementAndItsPdf)
{
    signIn("tenant_admin");
    const QDateTime t(QDate(2025, 3, 5), QTime(9, 0));
    // The quantity in hand is stored on its own and agrees with the movements below, 10 received
    // less 6 sold. These are written without `newQte`, so the balances in the table have to be
    // computed from the quantities.
    put("stockAgents/kin_u9_p1", {{"uid", "u9"}, {"productId", "p1"}, {"productName", "Savon"}, {"qte", 4}});
    put("stockMoves/a1", {{"agentUid", "u9"}, {"productId", "p1"}, {"productName", "Savon"}, {"type", "affectation"},
                          {"qte", 10}, {"at", t.toUTC()}});
    put("stockMoves/a2", {{"agentUid", "u9"}, {"productId", "p1"}, {"productName", "Savon"}, {"type", "vente"},
                          {"qte", 6}, {"at", t.addSecs(60).toUTC()}});
    QString shownPath;
    QString shownTitle;
    // Takes the place of the PDF viewer: it notes the path and the title and finishes at once, so
    // the export can be awaited without a window to close.
    services::setPdfViewer([&](QObject*, QString path, QString title, QString) -> QCoro::Task<void> {
        shownPath = path;
        shownTitle = title;
        co_return;
    });
    auto* s = openAgent("u9");
    ASSERT_TRUE(waitUntil([&] { return s->lines().size() == 2; }));
    drainEvents();
    EXPECT_EQ(label("statementHoldings"), "En main aujourd'hui : 4 Savon");
    // In this table the balance is in column 5, against column 4 for a product: 10, then 10 − 6 =
    // 4, then the final row.
    EXPECT_EQ(column(5), (QStringList{"10", "4", "4"}));
    EXPECT_EQ(column(0).last(), "SOLDE FINAL");
    EXPECT_TRUE(s->pdfEnabled());
    await(s->exporter());
    ASSERT_FALSE(shownPath.isEmpty());
    // The space in the agent's name becomes an underscore. What follows the prefix is left
    // unchecked.
    EXPECT_TRUE(shownTitle.startsWith("releve_stock_Jean_Mbala_"));
    QFile file(shownPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const test::PdfReadBack pdf(file.readAll());
    EXPECT_TRUE(pdf.has(documents::printable("SOLDE FINAL Savon 4")));
}

TEST_F(StockStatementScreensTest, AgentWithoutMovesHasNothingToPrint)
{
    signIn("tenant_admin");
    auto* s = openAgent("u0");
    // Waiting for zero lines would succeed before anything had loaded, so ready() is the condition
    // here.
    ASSERT_TRUE(waitUntil([&] { return s->ready(); }));
    drainEvents();
    EXPECT_EQ(label("statementEmpty"), "Aucun mouvement : rien n'a encore été confié à Jean Mbala.");
    EXPECT_FALSE(s->pdfEnabled());
}

TEST_F(StockStatementScreensTest, MyStockAcceptsAndRefusesHandOvers)
{
    signIn("agent");
    // Stored in UTC but shown in local time, so the expected texts below are converted instead of
    // being written out.
    const QDateTime handedAt(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    // Has no branch, giver or reason, so its subtitle is reduced to the date. The second one has
    // them all and shows the full order of the parts.
    put("stockHandovers/h1", {{"agentUid", uid}, {"status", "pending"}, {"qte", 2.5}, {"productName", "Savon"},
                              {"at", handedAt}});
    put("stockHandovers/h2", {{"agentUid", uid}, {"status", "pending"}, {"qte", 3}, {"productName", "Riz"},
                              {"cityName", "Gombe"}, {"byName", "Marc"}, {"motif", "tournée"},
                              {"at", handedAt.addSecs(60)}});
    // A negative share stays visible as "-2", while the zero share that follows is left out: one
    // share is held out of two documents.
    put("stockAgents/a1", {{"uid", uid}, {"productName", "Bic"}, {"cityName", "Gombe"}, {"qte", -2}});
    put("stockAgents/a2", {{"uid", uid}, {"productName", "Cahier"}, {"qte", 0}});
    auto* s = openMine();
    ASSERT_TRUE(waitUntil([&] { return s->handovers().size() == 2 && s->held().size() == 1; }));
    drainEvents();
    EXPECT_EQ(label("myStockPendingHeadingTitle"), "📤 À confirmer (2)");
    test::shootWidget(s, QStringLiteral("my-stock"));
    QStringList subtitles;
    for (auto* l : s->findChildren<QLabel*>("myStockHandoverSubtitle"))
        subtitles << l->text();
    const auto when = [](const QDateTime& at) {
        return at.toLocalTime().toString("dd/MM") + " à " + at.toLocalTime().toString("HH:mm");
    };
    EXPECT_TRUE(subtitles.contains("affecté le " + when(handedAt)));
    EXPECT_TRUE(subtitles.contains("Gombe · remis par Marc · affecté le " + when(handedAt.addSecs(60)) + " · tournée"));
    EXPECT_EQ(s->findChildren<QWidget*>("myStockShare").size(), 1);
    EXPECT_EQ(label("myStockShareQte"), "-2");

    // Reads the server's requests again at each call, so the same lambda serves after the first
    // answer and after the second.
    const auto sent = [&] {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            out << r.data.toMap();
        return out;
    };
    server.on("stockConfirmHandover", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    // Picked by id, so the test does not depend on the order of the list. It is a copy and remains
    // valid if the list is reloaded between the two answers.
    const models::StockHandover h1 = s->handovers().last().id == "h1" ? s->handovers().last() : s->handovers().first();
    ASSERT_EQ(h1.id, "h1");
    EXPECT_EQ(s->findChildren<QPushButton*>("myStockAccept").size(), 2);
    // The task is kept and not awaited yet: it pauses on the dialog, and awaiting it before the
    // confirm button is pressed would block the test.
    QCoro::Task<void> accepting = s->repondre(h1, "accept");
    QDialog* d = dialog("myStockAnswerDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("myStockAnswerText")->text(),
              "Vous déclarez avoir reçu 2,50 × Savon. Cette quantité entrera dans votre part de stock, et vous en "
              "répondrez.");
    EXPECT_EQ(d->findChild<QPlainTextEdit*>(), nullptr);
    d->findChild<QPushButton*>("myStockAnswerConfirm")->click();
    await(std::move(accepting));
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].value("handoverId").toString(), "h1");
    EXPECT_EQ(sent()[0].value("verdict").toString(), "accept");
    ASSERT_NE(ui::SnackBar::current(s), nullptr);
    EXPECT_EQ(ui::SnackBar::current(s)->message(), "Réception confirmée ✅ — la marchandise est dans votre part.");

    // A refusal with nothing typed sends an empty reason; the server's refusal shows in red.
    server.on("stockConfirmHandover",
              [](const auto&) { return Reply::error("failed-precondition", "Remise déjà traitée.", 400); });
    // The same hand-over can be answered twice because the fake server confirmed the first answer
    // without changing the document.
    QCoro::Task<void> refusing = s->repondre(h1, "refuse");
    d = dialog("myStockAnswerDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->findChild<QPlainTextEdit*>("myStockAnswerReason"), nullptr);
    d->findChild<QPushButton*>("myStockAnswerConfirm")->click();
    await(std::move(refusing));
    // The refused call counts too: the request went out, and the error came back as its reply.
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[1].value("verdict").toString(), "refuse");
    EXPECT_EQ(sent()[1].value("reason").toString(), "");
    ASSERT_NE(ui::SnackBar::current(s), nullptr);
    EXPECT_EQ(ui::SnackBar::current(s)->message(), "Remise déjà traitée.");
    EXPECT_EQ(ui::SnackBar::current(s)->kind(), ui::SnackKind::Failure);
}

TEST_F(StockStatementScreensTest, MyStockOpensTheUsersOwnStatement)
{
    signIn("agent");
    QString opened;
    QVariantMap params;
    // Notes which page is asked for and creates none. The null result means that the screen must
    // not rely on getting a page back.
    ui::setPageOpener([&](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
        opened = name;
        params = args.params;
        return nullptr;
    });
    auto* s = openMine();
    ASSERT_NE(s->optionsMenu(), nullptr);
    // The statement has to stay the first entry of the menu, since it is found by position and not
    // by its text.
    s->optionsMenu()->actions().first()->trigger();
    EXPECT_EQ(opened, "AgentStatementScreen");
    EXPECT_EQ(params.value("uid").toString(), uid);
    EXPECT_EQ(params.value("userName").toString(), "Awa");

    // The names the settings hub and the stock screen open lead here.
    registerStock();
    // Only the session is given, without a uid or a product, so each page must be able to open
    // with these arguments missing.
    ui::ScreenArgs args;
    args.context.auth = auth.get();
    for (const char* name : {"MyStockScreen", "AgentStatementScreen", "ProductStatementScreen"}) {
        // Deleted at the end of each turn. Qt then takes the page off its parent `host`, so it is
        // not deleted a second time.
        std::unique_ptr<QWidget> page(ui::createScreen(QString::fromLatin1(name), args, &host));
        EXPECT_FALSE(page->objectName().startsWith("placeholder_")) << name;
    }
}

} // namespace
