// The administrator's sheets and screens of the stock: the settings sheet
// and the review of entries waiting for approval.

#include "stock/ui/pending_stock_entries_screen.h"
#include "stock/ui/stock_settings_sheet.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::SnackKind;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// Only the role varies: both stock rights are switched on whatever the role. When the tests below
// see an "agent" turned away, it is therefore the role that decided, since the rights alone would
// have let him through.
models::AppUser reviewUser(const QString& role)
{
    models::AppUser u;
    u.uid = QStringLiteral("u1");
    u.tenantId = QStringLiteral("t1");
    u.role = role;
    u.canManageStock = true;
    u.canManageStockAll = true;
    return u;
}

models::CatalogItem reviewProduct(const QString& id, const QString& name)
{
    models::CatalogItem p;
    p.id = id;
    p.name = name;
    return p;
}

class StockReviewTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The fake server is a member, so it exists before this body runs and its address can go into
    // the settings. The cloud app must be installed before a test builds a sheet or a screen.
    StockReviewTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    // The widget goes first, while the cloud and the server it works with still exist. Left to its
    // parent `host`, which belongs to the base class, it would outlive both members. Deleting a
    // null pointer is harmless, so a test may leave `widget` unset.
    ~StockReviewTest() override
    {
        delete widget.data();
        closeSheets();
        cloud::resetCloudApp();
    }
    // Each call builds a new repository over the same fixture store and the same fake server, so
    // documents a test writes directly are the ones the screens read.
    data::StockRepository repo() const
    {
        return data::StockRepository("t1", cloud.documents(), data::CallableClient(server.url(), nullptr));
    }
    // An empty string means that no bar is showing, which lets a test wait for a message to
    // appear.
    QString snack() const
    {
        auto* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }
    // Waits for a visible top-level window with this object name and returns null if none comes in
    // time, so callers assert on the result before using it. Visibility matters because the
    // approval and the refusal use the same dialog name. The static cast requires that only a
    // QDialog carries the name.
    QDialog* dialog(const QString& name) const
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible())
                    found = static_cast<QDialog*>(w);
            return found != nullptr;
        });
        return found;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    // Becomes null when Qt deletes the widget by another route, so the destructor cannot delete it
    // twice.
    QPointer<QWidget> widget;
};

} // namespace

TEST_F(StockReviewTest, TheSettingsSheetWritesItsFourKeysWithTheReferencesSorted)
{
    ui::StockSettingsSheet::Deps deps{{}, repo(), reviewUser("tenant_admin")};
    deps.args.tenantId = "t1";
    deps.args.settings.agentEntryProductIds = {"gone"};
    // The order is neither sorted by id nor by text, so the sorted list expected in the document
    // cannot come from the display order.
    deps.args.products = {reviewProduct("p9", "Huile"), reviewProduct("p10", "Riz"), reviewProduct("a1", "Sel")};
    auto* sheet = new ui::StockSettingsSheet(deps, &host, &host);
    widget = sheet;
    sheet->show();
    const auto boxes = sheet->findChildren<QCheckBox*>("stockSettingsProduct");
    ASSERT_EQ(boxes.size(), 3);
    auto* count = sheet->findChild<QLabel*>("stockSettingsCount");
    auto* all = sheet->findChild<QPushButton*>("stockSettingsAll");
    // A stored reference no longer listed still counts.
    EXPECT_EQ(count->text(), "1 référence(s) ouverte(s) sur 3");

    // Stock management off: the rest cannot be changed.
    EXPECT_FALSE(boxes[0]->isEnabled());
    EXPECT_FALSE(sheet->findChild<QCheckBox*>("stockSettingsApproval")->isEnabled());
    // The enabled state is checked straight after this, without running the event loop: the sheet
    // has to react to the toggle at once.
    sheet->findChild<QCheckBox*>("stockSettingsEnabled")->setChecked(true);
    EXPECT_TRUE(boxes[0]->isEnabled());
    EXPECT_TRUE(sheet->findChild<QCheckBox*>("stockSettingsBlock")->isEnabled());

    all->click(); // "Tout cocher" drops the stale one
    EXPECT_EQ(count->text(), "3 référence(s) ouverte(s) sur 3");
    EXPECT_EQ(all->text(), "Tout décocher");
    // Emptying the choice makes the loop below start from zero, so the saved list holds exactly
    // the boxes ticked there, in a known order of ticking.
    all->click();
    EXPECT_EQ(count->text(), "0 référence(s) ouverte(s) sur 3");
    EXPECT_EQ(all->text(), "Tout cocher");
    for (QCheckBox* box : boxes)
        box->setChecked(true); // p9, p10, a1 in that order
    // Approval is ticked and the sale block is left alone, so the document must show one key true
    // and the other false. Two swapped keys would be caught.
    sheet->findChild<QCheckBox*>("stockSettingsApproval")->setChecked(true);

    await(sheet->enregistrer());
    EXPECT_EQ(snack(), "Réglages du stock enregistrés ✅");
    // Read from the store itself rather than through the repository, so the path and the key names
    // are checked as they are stored.
    const cloud::DocumentSnapshot doc = await(cloud.documents()->doc("tenants/t1/automations/stock").get());
    ASSERT_TRUE(doc.exists);
    // The sort is by text, not by number: "p10" comes before "p9" because '1' sorts before '9'.
    EXPECT_EQ(doc.data.value("agentEntryProductIds").toStringList(), (QStringList{"a1", "p10", "p9"}));
    EXPECT_EQ(doc.data.value("enabled"), true);
    EXPECT_EQ(doc.data.value("blockSaleWithoutStock"), false);
    EXPECT_EQ(doc.data.value("entryNeedsApproval"), true);
    EXPECT_TRUE(doc.data.contains("updatedAt"));
}

TEST_F(StockReviewTest, OnlyAnAdministratorReachesTheSettingsOrTheReview)
{
    ui::StockSettingsSheet::Deps deps{{}, repo(), reviewUser("agent")};
    // The await ends without anybody closing a sheet: a refused user gets the message and the task
    // completes.
    await(ui::StockSettingsSheet::ouvrir(&host, deps));
    EXPECT_EQ(snack(), "Accès refusé : réservé à l'administrateur.");

    ui::PendingStockEntriesScreen::Deps pending;
    pending.user = reviewUser("agent");
    pending.repo = repo();
    widget = new ui::PendingStockEntriesScreen(pending, &host);
    // Looked for without showing the screen or waiting, so the refusal must already be built by
    // the constructor.
    EXPECT_NE(widget->findChild<QWidget*>("pendingRefused"), nullptr);
    EXPECT_FALSE(static_cast<ui::PendingStockEntriesScreen*>(widget.data())->loaded());
    // Deleted before `widget` is given another screen, because the pointer would otherwise lose
    // track of this one and the destructor could not remove it in time.
    delete widget.data();

    // With no user at all the screen gives its own message, distinct from the one for a wrong
    // role.
    widget = new ui::PendingStockEntriesScreen({}, &host);
    EXPECT_EQ(widget->findChild<QLabel*>("pendingNoSessionText")->text(), "Aucune session.");
}

TEST_F(StockReviewTest, WaitingEntriesAreApprovedOrRefusedFromTheirCards)
{
    server.on("stockReviewEntry", [](const auto& request) {
        const bool approve = request.data.toMap().value("approve").toBool();
        return Reply::ok(QVariantMap{{"crmSynced", approve}});
    });
    const auto put = [&](const QString& id, const QVariantMap& d) {
        await(cloud.documents()->doc("tenants/t1/stockPendingEntries/" + id).set(d, false));
    };
    // Local time, like the text on the cards, so "09:05" is expected whatever the time zone of the
    // machine.
    const QDateTime at(QDate(2025, 6, 2), QTime(9, 5));
    // The two lines add up to 2 + 0.5, shown in the title as "2,50" with a decimal comma.
    put("e1", {{"status", "pending"}, {"cityName", "Goma"}, {"byName", "Awa"}, {"motif", "Arrivage"},
               {"invoiceNumber", "FF-9"}, {"at", at},
               {"lines", QVariantList{QVariantMap{{"name", "Riz"}, {"qte", 2}}, QVariantMap{{"name", "Sel"}, {"qte", 0.5}}}}});
    // One minute before e1, hence "09:04" on the second card. Its status still counts as waiting,
    // while e3, already approved, gets no card: two cards for three documents.
    put("e2", {{"status", "approving"}, {"cityName", "Kin"}, {"at", at.addSecs(-60)}});
    put("e3", {{"status", "approved"}, {"cityName", "Kin"}, {"at", at.addSecs(60)}});

    ui::PendingStockEntriesScreen::Deps deps;
    deps.user = reviewUser("tenant_admin");
    deps.repo = repo();
    auto* screen = new ui::PendingStockEntriesScreen(deps, &host);
    widget = screen;
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->findChildren<QWidget*>("pendingCard").size() == 2; }));
    // These pointers are used until both answers are given. That holds because the fake server
    // changes no document when it replies, so the list of waiting entries stays the same until e1
    // is rewritten at the end.
    const auto cards = screen->findChildren<QWidget*>("pendingCard");
    EXPECT_EQ(cards[0]->findChild<QLabel*>("pendingCardTitle")->text(), "Goma — 2,50 article(s)");
    EXPECT_EQ(cards[0]->findChild<QLabel*>("pendingCardInfo")->text(), "saisi par Awa · 02/06 à 09:05 · Arrivage");
    EXPECT_EQ(cards[0]->findChild<QLabel*>("pendingCardInvoice")->text(), "Facture fournisseur FF-9");
    // Without author nor motif, the date alone (the server dates every entry).
    EXPECT_EQ(cards[1]->findChild<QLabel*>("pendingCardInfo")->text(), "02/06 à 09:04");
    EXPECT_EQ(cards[1]->findChild<QLabel*>("pendingCardInvoice"), nullptr);

    cards[0]->findChild<QPushButton*>("pendingApprove")->click();
    QDialog* approve = dialog("pendingReviewDialog");
    ASSERT_NE(approve, nullptr);
    EXPECT_EQ(approve->findChild<QLabel*>("pendingReviewText")->text(),
              "La marchandise entrera dans le stock de Goma, au nom de Awa. Les prix retenus seront ceux du catalogue AU "
              "JOUR D'AUJOURD'HUI.");
    EXPECT_EQ(approve->findChild<QTextEdit*>(), nullptr);
    approve->findChild<QPushButton*>("pendingReviewConfirm")->click();
    // The request has to arrive before its content can be read. The message needs a wait of its
    // own below, since it depends on the reply.
    ASSERT_TRUE(waitUntil([&] { return server.callCount("stockReviewEntry") == 1; }));
    QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("pendingId"), "e1");
    EXPECT_EQ(sent.value("approve"), true);
    EXPECT_EQ(sent.value("reason"), "");
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Entrée validée ✅ — marchandise en stock, recopiée dans Dosra.");
    ui::SnackBar::current(&host)->dismiss();

    // An entry already being approved can be answered again; an empty reason is sent empty.
    cards[1]->findChild<QPushButton*>("pendingRefuse")->click();
    QDialog* refuse = dialog("pendingReviewDialog");
    ASSERT_NE(refuse, nullptr);
    // Spaces alone are trimmed away, so the server receives "" and not three blanks.
    refuse->findChild<QTextEdit*>("pendingReviewReason")->setPlainText("   ");
    refuse->findChild<QPushButton*>("pendingReviewConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return server.callCount("stockReviewEntry") == 2; }));
    sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("pendingId"), "e2");
    EXPECT_EQ(sent.value("approve"), false);
    EXPECT_EQ(sent.value("reason"), "");
    ASSERT_TRUE(waitUntil([&] { return snack() == "Entrée refusée."; }));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), SnackKind::Partial);

    // Reviewed by the server: the card goes by itself.
    put("e1", {{"status", "approved"}, {"cityName", "Goma"}, {"at", at}});
    // One card remains, that of e2: its document still says "approving", because the refusal was
    // answered by the fake server without touching the store.
    ASSERT_TRUE(waitUntil([&] { return screen->findChildren<QWidget*>("pendingCard").size() == 1; }));
}
