/*
 * Runs the stock move sheet against a document store and a functions server set up by the
 * fixtures, and checks what the user is told as well as what was sent. A test opens the sheet for
 * a given user, product and settings, fills its fields by object name, saves, then reads the snack
 * bar and the last request recorded. The server's request list grows through a test, so a check
 * that nothing was sent compares its size before and after the save. The cloud app must be
 * installed before a sheet is built and outlive it.
 */
#include "stock/ui/stock_move_sheet.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::SnackKind;
using ui::StockMoveSheet;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// Role and stock right are set apart because the sheet treats them apart: a tenant_admin without
// the right is still offered the four kinds, while an agent needs it. Tenant "t1" and city "kin"
// match the arguments that open() gives the sheet.
models::AppUser moveSheetUser(const QString& role, bool manager = true)
{
    models::AppUser u;
    u.uid = QStringLiteral("u1");
    u.tenantId = QStringLiteral("t1");
    u.role = role;
    u.canManageStock = manager;
    u.cityId = QStringLiteral("kin");
    return u;
}

class StockMoveSheetTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The server member is already built when this body runs, so its address can go into the
    // settings before the cloud app is installed. The account signed in here stays an
    // administrator; the role under test is that of the user passed to open().
    StockMoveSheetTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // An empty reply means success with neither "pending" nor "crmSynced", hence the plain
        // "enregistrée ✅" messages. A test wanting another answer registers its own handler over
        // this one.
        server.on("stockRegisterMoves", [](const auto&) { return Reply::ok(QVariantMap{}); });
    }
    // The sheet goes first, while the cloud app it was built on is still installed. Deleting a
    // null pointer does nothing, so a sheet that is already gone is no special case.
    ~StockMoveSheetTest() override
    {
        delete sheet.data();
        closeSheets();
        cloud::resetCloudApp();
    }

    // Replaces the previous sheet, so a case never inherits typed text or a chosen kind. `allowed`
    // lists the products agents may enter and `approval` makes their entries wait; the product is
    // "p1" throughout, so {"p1"} opens it to agents and {"p2"} does not.
    StockMoveSheet* open(const models::AppUser& user, const QStringList& allowed = {}, bool approval = false)
    {
        delete sheet.data();
        StockMoveSheet::Deps deps{{}, data::StockRepository("t1", cloud.documents(), data::CallableClient(server.url(), nullptr)),
                                  user, {}};
        deps.args.tenantId = "t1";
        deps.args.product.id = "p1";
        deps.args.product.name = "Riz 25 kg";
        deps.args.product.pa = 12.5;
        deps.args.product.pv = 15;
        deps.args.city.id = "kin";
        deps.args.city.name = "Kinshasa";
        deps.args.settings.agentEntryProductIds = allowed;
        deps.args.settings.entryNeedsApproval = approval;
        sheet = new StockMoveSheet(std::move(deps), &host, &host);
        sheet->show();
        drainEvents();
        return sheet;
    }
    template<class W>
    W* find(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }
    void type(const QString& name, const QString& text) { find<QLineEdit>(name)->setText(text); }
    // Records and gives the snack bar's message ("" when none).
    QString submit()
    {
        // A message left by an earlier save would otherwise be taken for the answer to this one.
        if (auto* bar = ui::SnackBar::current(&host))
            bar->dismiss();
        await(sheet->enregistrer());
        drainEvents();
        auto* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }
    // Call it once a message is known to be up, since the current bar is used without a null
    // check.
    SnackKind lastKind() const { return ui::SnackBar::current(&host)->kind(); }
    // Needs at least one recorded request. If that request has no "lines", value(0) yields an
    // invalid variant and the result is an empty map.
    QVariantMap lastLine() const
    {
        return server.requests().last().data.toMap().value("lines").toList().value(0).toMap();
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QPointer<StockMoveSheet> sheet;
};

} // namespace

TEST_F(StockMoveSheetTest, EachUserIsOfferedTheKindsHeMayRecord)
{
    struct Case {
        const char* name;
        models::AppUser user;
        QStringList allowed;
        bool approval;
        QStringList kinds;
        bool locked;
        // An empty text stands for a hidden label: the check below reads a label that would not
        // show as "".
        QString help;
    };
    // Approval changes the help text of a manager, not his kinds, and changes nothing for the
    // administrator. With {"p2"} allowed, "p1" is closed to agents: "entree" drops out,
    // "affectation" is the one kind left and the list is locked.
    const QList<Case> cases = {
        {"administrator", moveSheetUser("tenant_admin", false), {}, true,
         {"entree", "sortie", "inventaire", "affectation"}, false, ""},
        {"manager, product open, approval", moveSheetUser("agent"), {"p1"}, true, {"entree", "affectation"}, false,
         "Votre entrée attendra la validation de l'administrateur avant d'entrer en stock."},
        {"manager, product open", moveSheetUser("agent"), {"p1"}, false, {"entree", "affectation"}, false,
         "Sorties et inventaires : administrateur uniquement."},
        {"manager, product closed", moveSheetUser("agent"), {"p2"}, false, {"affectation"}, true,
         "Entrées, sorties et inventaires : administrateur uniquement."},
    };
    for (const Case& c : cases) {
        open(c.user, c.allowed, c.approval);
        EXPECT_EQ(sheet->kinds(), c.kinds) << c.name;
        EXPECT_EQ(sheet->op(), c.kinds.first()) << c.name;
        auto* kind = find<ui::DropDown>("stockMoveKind");
        EXPECT_EQ(kind->count(), c.kinds.size()) << c.name;
        EXPECT_EQ(kind->isEnabled(), !c.locked) << c.name;
        auto* help = find<QLabel>("stockMoveKindHelp");
        EXPECT_EQ(help->isVisibleTo(sheet) ? help->text() : QString(), c.help) << c.name;
        // A kind not offered cannot be forced.
        sheet->setOp("sortie");
        // Compares two booleans, so it covers both outcomes: the administrator's sheet moves to
        // "sortie", while a manager's stays on the kind it had.
        EXPECT_EQ(sheet->op() == "sortie", c.kinds.contains("sortie")) << c.name;
    }
    // No level: 0 in the header.
    EXPECT_EQ(find<QLabel>("stockMoveHeader")->text(), "Kinshasa · 0 en stock");
}

TEST_F(StockMoveSheetTest, QuantityAndReasonAreCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* op;
        const char* qte;
        const char* reason;
        QString message;
        std::optional<double> sent; // the quantity sent, none when nothing is
    };
    const QString invalid = "Quantité invalide.";
    const QList<Case> cases = {
        {"entree", "abc", "", invalid, std::nullopt},
        {"entree", "0", "", invalid, std::nullopt},
        {"entree", "-2", "", invalid, std::nullopt},
        {"entree", " 1,5 ", "", "Entrée enregistrée ✅", 1.5},
        {"entree", "1e5", "", invalid, std::nullopt},
        {"entree", "inf", "", invalid, std::nullopt},
        {"entree", "1,000", "", invalid, std::nullopt},
        {"entree", "1 250,5", "", "Entrée enregistrée ✅", 1250.5},
        {"inventaire", "0", "", "Inventaire enregistré ✅", 0.0},
        {"sortie", "2", "   ",
         "Le motif est obligatoire pour une sortie hors vente (casse, don, péremption, correction…).", std::nullopt},
        {"sortie", "2", " casse ", "Sortie enregistrée ✅", 2.0},
        {"affectation", "2", "", "Choisissez l'agent.", std::nullopt},
    };
    for (const Case& c : cases) {
        open(moveSheetUser("tenant_admin"));
        sheet->setOp(c.op);
        type("stockMoveQte", c.qte);
        find<QTextEdit>("stockMoveReason")->setPlainText(c.reason);
        const qsizetype before = server.requests().size();
        EXPECT_EQ(submit(), c.message) << c.op << " " << c.qte;
        EXPECT_EQ(lastKind(), c.sent ? SnackKind::Success : SnackKind::Failure) << c.op << " " << c.qte;
        // An assertion rather than an expectation: without a new request, last() below would read
        // the one sent by an earlier case.
        ASSERT_EQ(server.requests().size(), before + (c.sent ? 1 : 0)) << c.op << " " << c.qte;
        if (c.sent) {
            const QVariantMap sent = server.requests().last().data.toMap();
            EXPECT_EQ(sent.value("type").toString(), c.op);
            EXPECT_EQ(sent.value("motif").toString(), QString(c.reason).trimmed());
            EXPECT_DOUBLE_EQ(lastLine().value("qte").toDouble(), *c.sent);
        }
    }
}

TEST_F(StockMoveSheetTest, OnlyAnAdministratorsEntryCarriesTheReadablePrices)
{
    open(moveSheetUser("tenant_admin"));
    // The fields start from the catalogue's prices: 12.5 is shown with two decimals and 15, being
    // whole, with none.
    EXPECT_EQ(find<QLineEdit>("stockMovePa")->text(), "12,50");
    EXPECT_EQ(find<QLineEdit>("stockMovePv")->text(), "15");
    type("stockMovePa", "");
    type("stockMovePv", "16,5");
    type("stockMoveQte", "3");
    type("stockMoveInvoice", " fa-12 ");
    submit();
    // Map equality also compares the keys, so this proves that the emptied purchase price left no
    // "pa" at all, not even a zero.
    EXPECT_EQ(lastLine(), (QVariantMap{{"productId", "p1"}, {"qte", 3.0}, {"pv", 16.5}}));
    EXPECT_EQ(server.requests().last().data.toMap().value("invoiceNumber"), "fa-12");

    // An exit by the administrator: no prices, no invoice.
    open(moveSheetUser("tenant_admin"));
    sheet->setOp("sortie");
    type("stockMoveQte", "1");
    // The invoice number is typed on an exit to show that it is dropped: the request carries an
    // empty one.
    type("stockMoveInvoice", "FA-9");
    find<QTextEdit>("stockMoveReason")->setPlainText("don");
    submit();
    EXPECT_EQ(lastLine(), (QVariantMap{{"productId", "p1"}, {"qte", 1.0}}));
    EXPECT_EQ(server.requests().last().data.toMap().value("invoiceNumber"), "");

    // A manager's entry, though the catalogue has prices; the server keeps it waiting.
    server.on("stockRegisterMoves", [](const auto&) {
        return Reply::ok(QVariantMap{{"pending", true}, {"crmDetail", "À valider"}});
    });
    open(moveSheetUser("agent"), {"p1"}, true);
    EXPECT_FALSE(find<QWidget>("stockMovePa")->isVisibleTo(sheet));
    type("stockMoveQte", "4");
    EXPECT_EQ(submit(), "⏳ Entrée en attente de validation.\nÀ valider");
    EXPECT_EQ(lastKind(), SnackKind::Partial);
    // The product still has 12.5 and 15 as prices, yet neither "pa" nor "pv" may be in a manager's
    // line.
    EXPECT_EQ(lastLine(), (QVariantMap{{"productId", "p1"}, {"qte", 4.0}}));

    server.on("stockRegisterMoves", [](const auto&) { return Reply::ok(QVariantMap{{"crmSynced", true}}); });
    open(moveSheetUser("tenant_admin"));
    type("stockMoveQte", "1");
    EXPECT_EQ(submit(), "Entrée enregistrée ✅ — recopié dans Dosra");

    // A refusal leaves the sheet as typed and usable.
    server.on("stockRegisterMoves",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Succursale inconnue.", 400); });
    open(moveSheetUser("tenant_admin"));
    type("stockMoveQte", "7");
    EXPECT_EQ(submit(), "Succursale inconnue.");
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(find<QLineEdit>("stockMoveQte")->text(), "7");
    EXPECT_TRUE(find<QPushButton>("stockMoveSave")->isEnabled());
}

TEST_F(StockMoveSheetTest, ARefusedPriceIsSaidAndNothingIsSent)
{
    const struct {
        const char* field;
        const char* typed;
        QString message;
    } cases[] = {
        {"stockMovePa", "1e5", "Prix d'achat : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
        {"stockMovePv", "-3", "Prix de vente : Le montant ne peut pas être négatif."},
        {"stockMovePv", "1,000",
         "Prix de vente : Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des "
         "décimales, pas plus de 2 chiffres après la virgule."},
    };
    for (const auto& c : cases) {
        open(moveSheetUser("tenant_admin"));
        // A valid quantity leaves the price as the one thing that can stop the save.
        type("stockMoveQte", "3");
        type(c.field, c.typed);
        const qsizetype before = server.requests().size();
        EXPECT_EQ(submit(), c.message) << c.field << " " << c.typed;
        EXPECT_EQ(server.requests().size(), before) << c.field << " " << c.typed;
    }
    open(moveSheetUser("tenant_admin"));
    type("stockMoveQte", "3");
    type("stockMovePv", "1 250,5");
    EXPECT_EQ(submit(), "Entrée enregistrée ✅");
    EXPECT_DOUBLE_EQ(lastLine().value("pv").toDouble(), 1250.5);
}

TEST_F(StockMoveSheetTest, AllocationsListEveryUserAndTellWhatTheServerDid)
{
    // Three ways to name a user: by displayName, by email when there is no name, and by a dash
    // when there is neither. The sheet must list them in that order of labels: Alice, bob, dash.
    await(cloud.documents()->doc("tenants/t1/users/b").set({{"displayName", "bob"}}, false));
    await(cloud.documents()->doc("tenants/t1/users/a").set({{"email", "Alice@x.cd"}}, false));
    await(cloud.documents()->doc("tenants/t1/users/z").set({{"role", "agent"}}, false));
    bool pending = true;
    // The flag is captured by reference and read at the time of the request, so a case sets the
    // reply by assigning `pending` before it submits.
    server.on("stockAllocate", [&pending](const auto&) { return Reply::ok(QVariantMap{{"pending", pending}}); });

    struct Case {
        bool takeBack;
        bool pending;
        QString message;
        SnackKind kind;
    };
    // A take-back ignores the pending flag: its message says it is done although the reply says
    // true. A hand-over follows the flag, since a pending one joins the agent's share once he has
    // confirmed.
    const QList<Case> cases = {
        {true, true, "Part reprise à l'agent ✅", SnackKind::Partial},
        {false, true,
         "📤 Remise enregistrée — elle entrera dans la part de l'agent quand il aura confirmé l'avoir reçue.",
         SnackKind::Partial},
        {false, false, "Stock affecté à l'agent ✅", SnackKind::Success},
    };
    for (const Case& c : cases) {
        // With no product opened to agents, the manager's sheet starts on "affectation", so no
        // kind is set here.
        open(moveSheetUser("agent"));
        // Among them the signed-in administrator of the fixture.
        ASSERT_TRUE(waitUntil([&] { return sheet->agents().size() >= 3; }));
        // Filtering keeps the sheet's own order, so the comparison below checks the sorting as
        // well as the names.
        QList<std::pair<QString, QString>> ours;
        for (const auto& agent : sheet->agents())
            if (QStringList{"a", "b", "z"}.contains(agent.second))
                ours << agent;
        EXPECT_EQ(ours, (QList<std::pair<QString, QString>>{{"Alice@x.cd", "a"}, {"bob", "b"}, {"—", "z"}}));
        type("stockMoveQte", "2");
        auto* agent = find<ui::DropDown>("stockMoveAgent");
        agent->setCurrentIndex(agent->findData("b"));
        find<QCheckBox>("stockMoveTakeBack")->setChecked(c.takeBack);
        pending = c.pending;
        EXPECT_EQ(submit(), c.message);
        EXPECT_EQ(lastKind(), c.kind);
        const QVariantMap sent = server.requests().last().data.toMap();
        EXPECT_EQ(sent.value("agentUid"), "b");
        EXPECT_EQ(sent.value("direction"), c.takeBack ? "return" : "give");
    }
}

TEST_F(StockMoveSheetTest, AUserWhoMayNotManageStockGetsNoSheetAndNoRequest)
{
    models::AppUser seller = moveSheetUser("agent", false);
    StockMoveSheet::Deps deps{{}, data::StockRepository("t1", cloud.documents(), data::CallableClient(server.url(), nullptr)),
                              seller, {}};
    // The opener refuses before there is a sheet; `deps` is passed as a copyable value and used
    // again below.
    await(StockMoveSheet::ouvrir(&host, deps));
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "Accès refusé : il faut le droit « Gérer le stock ».");

    // Built anyway, its requests stop at the repository.
    deps.args.product.id = "p1";
    sheet = new StockMoveSheet(deps, &host, &host);
    type("stockMoveQte", "2");
    auto* agent = find<ui::DropDown>("stockMoveAgent");
    // An agent is added by hand so that the "Choisissez l'agent." check is passed and the save
    // gets as far as the rights check.
    agent->addItem("Bob", "b");
    agent->setCurrentIndex(0);
    EXPECT_EQ(submit(), "Accès refusé : il faut le droit « Gérer le stock ».");
    EXPECT_TRUE(server.requests().isEmpty());
}
