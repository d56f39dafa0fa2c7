/*
 * Drives the supplier list, the document list and the document editor as real widgets over the
 * test world's cloud, then checks both what the user sees and what is stored. A test usually saves
 * its records through the repository, shows a screen, waits for the rows to appear, acts on the
 * widgets found by object name, and reads the collections back. Screens load and save
 * asynchronously, so a wait or a drain of the event loop has to come between an action and its
 * check. Refusals are set on a cloud path and stay in force until cleared. The theme is shared by
 * the whole process.
 */
#include "tests/trade/trade_world.h"

#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "tests/support/widget_shots.h"
#include "trade/ui/suppliers_screen.h"
#include "trade/ui/trade_doc_editor_screen.h"
#include "trade/ui/trade_docs_screen.h"
#include "widgets/basics/formatters.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace zerya;
using test::await;
using ui::SnackBar;
using ui::SnackKind;
using models::TradeDoc;
using models::TradeDocType;
using ui::SuppliersScreen;
using ui::TradeDocEditorScreen;
using ui::TradeDocsScreen;

namespace {

// Holds one screen at a time through a raw pointer that it owns. A test that destroys the screen
// early must also set the pointer to null, or the destructor would delete it a second time.
class TradeScreensTest : public ::testing::Test, protected test::TradeWorld {
protected:
    // Runs before the TradeWorld base is destroyed, so the screen goes while the cloud and the
    // rest of its dependencies still exist. Deleting null does nothing, which covers tests that
    // closed their screen.
    ~TradeScreensTest() override { delete screen; }

    // Takes ownership of w and returns it with its own type, so that the test can call the
    // screen's methods. It does not delete a screen shown before: the test does that first.
    template<class W>
    W* show(W* w)
    {
        screen = w;
        w->resize(host.size());
        w->show();
        return w;
    }
    // Looks through every top-level window, as the bar need not belong to the screen itself. Empty
    // means that no window has a current bar.
    QString snack() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (SnackBar* bar = SnackBar::current(top))
                return bar->message();
        return {};
    }
    // A missing label, a hidden one and one without text all give an empty string, so comparing
    // with "" means that the user sees no such message.
    QString label(const char* name) const
    {
        const auto* l = screen->findChild<QLabel*>(name);
        return l && l->isVisibleTo(screen) ? l->text() : QString();
    }
    // Clicks the confirmation dialog's button once it shows.
    void answer(const QString& objectName)
    {
        QPushButton* button = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // Once a button is found the remaining windows are skipped, so the first match in a
            // visible window wins.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!button && top->isVisible())
                    button = top->findChild<QPushButton*>(objectName);
            return button != nullptr;
        }));
        button->click();
    }
    // Reads the stored document directly, not through the repository, so the number checked is the
    // one in the cloud.
    QString poNumberOf(const QString& id)
    {
        return await(cloud.documents()->doc("tenants/t1/purchaseOrders/" + id).get()).data.value("number").toString();
    }

    // Where the shown labels of that name start, across the screen.
    QList<int> shownAt(const char* name) const
    {
        QList<int> out;
        for (QLabel* fact : screen->findChildren<QLabel*>(name))
            if (fact->isVisibleTo(screen))
                out << fact->mapTo(screen, QPoint()).x();
        return out;
    }
    // At each width, the facts named stand in one column across the rows
    // when wide, and are hidden, the stacked line shown instead, when narrow.
    void expectColumns(const QStringList& facts, const char* stacked, int rows)
    {
        for (const auto& [width, wide] : QList<std::pair<int, bool>>{{1400, true}, {700, false}}) {
            SCOPED_TRACE(width);
            screen->resize(width, 800);
            // The resize takes effect through posted events; without this the positions read would
            // be those of the former width.
            test::drainEvents();
            for (const QString& fact : facts) {
                const QList<int> at = shownAt(qPrintable(fact));
                if (!wide) {
                    EXPECT_TRUE(at.isEmpty()) << fact.toStdString();
                    continue;
                }
                ASSERT_EQ(at.size(), rows) << fact.toStdString();
                // Counts how often the first x occurs. With two rows, {300, 300} gives 2 and
                // passes, while {300, 310} gives 1 and fails.
                EXPECT_EQ(at.count(at.value(0)), rows) << fact.toStdString();
            }
            EXPECT_EQ(shownAt(stacked).size(), wide ? 0 : rows);
        }
    }

    // The screen on show, owned by the fixture, or null before show() and after a test has deleted
    // it.
    QWidget* screen = nullptr;
};

TEST_F(TradeScreensTest, SuppliersListSearchAndForm)
{
    const data::TradeRepository repo = repository();
    await(repo.saveSupplier({"", "Bralima", "243810000001", "ventes@bralima.cd", "Gombe", "note"}));
    await(repo.saveSupplier({"", "Émeraude SARL", "", "", "", ""}));
    auto* s = show(new SuppliersScreen(deps()));
    ASSERT_TRUE(test::waitUntil([&] { return s->findChildren<QLabel*>("supplierTitle").size() == 2; }));
    EXPECT_EQ(s->findChildren<QToolButton*>("supplierDelete").size(), 2);

    struct Case {
        QString typed;
        int rows;
    };
    // The search trims and ignores case, and looks in name, phone and e-mail. The address is not
    // searched, so "gombe" finds nothing, and accents count, so "emeraude" does not find
    // "Émeraude". A blank search shows every row again.
    for (const Case& c : QList<Case>{{"  BRAL ", 1}, {"0000001", 1}, {"VENTES@", 1}, {"gombe", 0}, {"emeraude", 0},
                                     {"   ", 2}}) {
        s->findChild<QLineEdit*>()->setText(c.typed);
        // setText does not emit textEdited, which Qt keeps for edits made by the user, so the test
        // emits it to stand in for typing.
        emit s->findChild<QLineEdit*>()->textEdited(c.typed);
        test::drainEvents();
        EXPECT_EQ(s->findChildren<QLabel*>("supplierTitle").size(), c.rows) << c.typed.toStdString();
    }
    EXPECT_EQ(label("suppliersEmpty"), "");
    s->findChild<QLineEdit*>()->setText("Gombe");
    emit s->findChild<QLineEdit*>()->textEdited("Gombe");
    test::drainEvents();
    // The message quotes the search as it was applied, in lower case, not as it was typed.
    EXPECT_EQ(label("suppliersEmpty"), "Aucun fournisseur ne correspond à « gombe ».");

    // A blank name is refused; a typed one is saved trimmed.
    auto editing = s->edit(std::nullopt);
    // edit() was started but not awaited: it is waiting on this sheet, and awaiting it here would
    // block the test. The refused submit leaves the sheet open for the second one, after which the
    // edit can finish.
    ui::SupplierForm* form = openedSheet<ui::SupplierForm>();
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>("supplierName")->setText("   ");
    await(form->submit());
    EXPECT_TRUE(form->findChild<QLabel*>("supplierNameError")->isVisibleTo(form));
    form->findChild<QLineEdit*>("supplierName")->setText(" Kin Import ");
    form->findChild<QLineEdit*>("supplierPhone")->setText(" +243 99 ");
    await(form->submit());
    await(std::move(editing));
    EXPECT_EQ(snack(), "Fournisseur enregistré ✅");
    const QList<models::Supplier> all = await(repo.fetchSuppliers());
    ASSERT_EQ(all.size(), 3);
    // Saved last but expected in the middle, between Bralima and Émeraude. This is plain code
    // point order, where É comes after K.
    EXPECT_EQ(all[1].name, "Kin Import");
    EXPECT_EQ(all[1].phone, "+243 99");
}

TEST_F(TradeScreensTest, SupplierDeletionRefusedShowsWhy)
{
    await(repository().saveSupplier({"", "Bralima", "", "", "", ""}));
    auto* s = show(new SuppliersScreen(deps()));
    ASSERT_TRUE(test::waitUntil([&] { return s->findChild<QToolButton*>("supplierDelete") != nullptr; }));
    cloud.faults()->refuse("permission-denied", "tenants/t1/suppliers");
    auto deleting = s->confirmDelete(await(repository().fetchSuppliers()).value(0));
    // The deletion is started first, then answered, then awaited, since it cannot end before its
    // dialog gets a reply.
    answer("supplierRemoveConfirm");
    await(std::move(deleting));
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_EQ(SnackBar::current(s)->kind(), SnackKind::Failure);
    // The refusal is lifted before reading back, so that the count shows what the failed deletion
    // left in place.
    cloud.faults()->clear();
    EXPECT_EQ(await(repository().fetchSuppliers()).size(), 1);

    delete screen;
    // show() is about to replace the pointer; nulling it here also keeps the destructor right if
    // the new screen fails to be built.
    screen = nullptr;
    auto* clerk = show(new SuppliersScreen(deps("agent")));
    // Waits for the edit button so that the row is known to be built. Without that, a missing
    // delete button could just mean that the list is still loading.
    ASSERT_TRUE(test::waitUntil([&] { return clerk->findChild<QToolButton*>("supplierEdit") != nullptr; }));
    EXPECT_EQ(clerk->findChild<QToolButton*>("supplierDelete"), nullptr);
}

TEST_F(TradeScreensTest, TradeDocsListSearchAndDeletion)
{
    const data::TradeRepository repo = repository();
    TradeDoc a;
    a.type = TradeDocType::proforma;
    a.number = "PF1001";
    a.partyName = "Kin Bureau";
    a.byName = "Awa";
    a.sentChannel = "email";
    models::TradeLine l;
    l.price = 2.5;
    l.qte = 4;
    l.devise = "USD";
    a.lines = {l};
    await(repo.saveDoc(a));
    // b starts as a copy of a, lines included; clearing its channel below makes it the unsent one,
    // which is why a single "sent" mark is expected among two rows.
    TradeDoc b = a;
    b.number = "PF2002";
    b.partyName = "Lubum Market";
    b.sentChannel.clear();
    await(repo.saveDoc(b));

    auto* s = show(new TradeDocsScreen(deps(), TradeDocType::proforma));
    EXPECT_EQ(s->findChild<QPushButton*>("tradeDocsNew"), nullptr) << "proformas are made from a conversation";
    ASSERT_TRUE(test::waitUntil([&] { return s->findChildren<QLabel*>("tradeDocTitle").size() == 2; }));
    EXPECT_EQ(s->findChildren<QLabel*>("tradeDocSent").size(), 1);
    // The first part of the subtitle is the total, 2.5 x 4 = 10 USD. The date in the middle is not
    // compared, as it depends on the day of the run.
    EXPECT_EQ(TradeDocsScreen::subtitleOf(a).section(" · ", 0, 0), "10 USD");
    EXPECT_TRUE(TradeDocsScreen::subtitleOf(a).endsWith(" · par Awa · envoyé (e-mail)"));
    // Changes the copy in memory, not the stored document: subtitleOf works on the document it is
    // given. An "sms" channel is worded as WhatsApp.
    b.sentChannel = "sms";
    EXPECT_TRUE(TradeDocsScreen::subtitleOf(b).endsWith("envoyé (WhatsApp)"));

    // Number and party name are both searched by part of the text, trimmed and without regard to
    // case; an empty query matches.
    for (const auto& [query, expected] : QList<std::pair<QString, bool>>{
             {" PF10 ", true}, {"kin bu", true}, {"lubum", false}, {"", true}})
        EXPECT_EQ(TradeDocsScreen::matches(a, query), expected) << query.toStdString();

    emit s->findChild<QLineEdit*>()->textEdited("  ZZZ ");
    test::drainEvents();
    EXPECT_EQ(label("tradeDocsEmpty"), "Rien ne correspond à « zzz ».");

    const auto raw = docs("tenants/t1/proformas");
    cloud.faults()->refuse("permission-denied", "tenants/t1/proformas");
    // Rebuilt from the stored record so that it carries the id under which it was saved, which
    // tells the deletion which of the two documents to remove.
    const TradeDoc stored = TradeDoc::fromMap(raw.value(0).id, raw.value(0).data, TradeDocType::proforma);
    auto deleting = s->confirmDelete(stored);
    answer("tradeDocRemoveConfirm");
    await(std::move(deleting));
    EXPECT_EQ(SnackBar::current(s)->kind(), SnackKind::Failure);
    cloud.faults()->clear();
    EXPECT_EQ(docs("tenants/t1/proformas").size(), 2);

    // answer() takes the first matching button in a visible window, so whatever the first attempt
    // left open is closed before the second dialog asks.
    closeSheets();
    auto again = s->confirmDelete(stored);
    answer("tradeDocRemoveConfirm");
    await(std::move(again));
    EXPECT_EQ(docs("tenants/t1/proformas").size(), 1);
}

// On a wide list each fact of a document stands in its own column, at the
// same place on every row; on a narrow one they share the grey line.
TEST_F(TradeScreensTest, TradeDocsStandInColumnsOnAWideList)
{
    const data::TradeRepository repo = repository();
    TradeDoc a;
    a.type = TradeDocType::proforma;
    a.number = "PF1001";
    a.partyName = "Kin Bureau";
    a.byName = "Awa";
    a.sentChannel = "email";
    models::TradeLine l;
    l.price = 2.5;
    l.qte = 4;
    l.devise = "USD";
    a.lines = {l};
    await(repo.saveDoc(a));
    TradeDoc b = a;
    // The name, author and amount are longer than in the first row (2.5 x 400 = 1000 USD against
    // 10), so columns sized by each row's own content would not line up.
    b.number = "PF2002";
    b.partyName = "Lubumbashi Market International";
    b.byName = "Jean-Pierre";
    b.sentChannel.clear();
    b.lines[0].qte = 400;
    await(repo.saveDoc(b));

    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    auto* s = show(new TradeDocsScreen(deps(), TradeDocType::proforma));
    ASSERT_TRUE(test::waitUntil([&] { return s->findChildren<QLabel*>("tradeDocTitle").size() == 2; }));
    expectColumns({"tradeDocTotal", "tradeDocDate", "tradeDocBy", "tradeDocState"}, "tradeDocSubtitle", 2);
    // expectColumns ends at the narrow width of 700, so the list is widened again for the picture.
    s->resize(1400, 800);
    test::drainEvents();
    QStringList states;
    for (QLabel* state : s->findChildren<QLabel*>("tradeDocState"))
        states << state->text();
    // Sorted because the order of the rows is not what is checked here.
    states.sort();
    EXPECT_EQ(states, QStringList({"Envoyé (e-mail)", "Non envoyé"}));
    test::shootWidget(s, QStringLiteral("trade_docs"));
}

// Suppliers' phones, e-mails and addresses in columns on a wide list.
TEST_F(TradeScreensTest, SuppliersStandInColumnsOnAWideList)
{
    const data::TradeRepository repo = repository();
    await(repo.saveSupplier({"", "Bralima", "243810000001", "ventes@bralima.cd", "Gombe", ""}));
    // This supplier has no e-mail, yet expectColumns wants the e-mail label shown on both rows: an
    // empty fact keeps its place, or the address after it would shift.
    await(repo.saveSupplier({"", "Émeraude SARL Kinshasa", "243990000002", "", "Limete, 7e rue", ""}));
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    auto* s = show(new SuppliersScreen(deps()));
    ASSERT_TRUE(test::waitUntil([&] { return s->findChildren<QLabel*>("supplierTitle").size() == 2; }));
    expectColumns({"supplierRowPhone", "supplierRowEmail", "supplierRowAddress"}, "supplierSubtitle", 2);
    test::shootWidget(s, QStringLiteral("suppliers"));
}

// The rows of an open list take the greys of a new theme.
TEST_F(TradeScreensTest, AThemeChangeReachesTheOpenList)
{
    TradeDoc a;
    a.type = TradeDocType::proforma;
    a.number = "PF1001";
    a.partyName = "Kin Bureau";
    a.byName = "Awa";
    await(repository().saveDoc(a));
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // With equal greys the checks after the change would pass even if the open list kept its old
    // colours.
    ASSERT_NE(light.hint, dark.hint);
    theme::ZeryaTheme::apply(light, false);
    auto* s = show(new TradeDocsScreen(deps(), TradeDocType::proforma));
    ASSERT_TRUE(test::waitUntil([&] { return s->findChild<QLabel*>("tradeDocSubtitle") != nullptr; }));
    test::drainEvents();
    // Finds the labels anew at each call, so it holds whether a theme change recolours the rows or
    // rebuilds them.
    const auto looks = [&](const theme::ThemeData& t) {
        // The glyph's colour: its most opaque pixel.
        const QImage glyph = s->findChild<QLabel*>("tradeDocUnsent")->pixmap().toImage();
        // Starts at alpha 0 and moves on a strictly higher alpha, so it ends on the first of the
        // most opaque pixels. Faint pixels at the edge of the glyph are a poor measure of its
        // colour.
        QColor unsent(Qt::transparent);
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (glyph.pixelColor(x, y).alpha() > unsent.alpha())
                    unsent = glyph.pixelColor(x, y);
        EXPECT_EQ(s->findChild<QLabel*>("tradeDocSubtitle")->palette().color(QPalette::WindowText), t.hint);
        EXPECT_EQ(s->findChild<QLabel*>("tradeDocState")->palette().color(QPalette::WindowText), t.hint);
        // The mask drops alpha and compares red, green and blue alone, as even the most opaque
        // pixel may not be fully opaque.
        EXPECT_EQ(unsent.rgb() & 0xffffff, t.hint.rgb() & 0xffffff);
    };
    looks(light);
    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    looks(dark);
    test::shootWidget(s, QStringLiteral("trade_docs_dark"));
    // The theme outlives this test, so the light one is put back for those that follow.
    theme::ZeryaTheme::apply(light, false);
}

TEST_F(TradeScreensTest, EmptyPurchaseOrdersOfferCreationAndHandOverToSending)
{
    std::optional<TradeDoc> handed;
    TradeDocsScreen::Hooks hooks;
    // Stands in for the editor and returns a finished order at once, without opening anything.
    hooks.newPurchaseOrder = [](QWidget*) -> QCoro::Task<std::optional<TradeDoc>> {
        TradeDoc d;
        d.number = "BC9";
        co_return d;
    };
    // Records the document instead of sending it. The click below leads to newPurchaseOrder, and
    // the order it returns is passed on here, so seeing "BC9" in handed proves both steps. handed
    // is captured by reference and must outlive the click.
    hooks.send = [&handed](QWidget*, TradeDoc d) -> QCoro::Task<void> {
        handed = d;
        co_return;
    };
    auto* s = show(new TradeDocsScreen(deps(), TradeDocType::po, hooks));
    ASSERT_TRUE(test::waitUntil([&] { return !label("tradeDocsEmpty").isEmpty(); }));
    EXPECT_EQ(label("tradeDocsEmpty"),
              "Aucun bon de commande.\nLe bouton « Nouveau bon » en crée un vers un fournisseur.");
    s->findChild<QPushButton*>("tradeDocsNew")->click();
    ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }));
    EXPECT_EQ(handed->number, "BC9");
}

TEST(TradeEditorRules, NumbersPricesAndOffers)
{
    // Comma and dot both mark decimals, spaces may group digits, and whatever is refused reads as
    // 0. "1,000" is refused because it could mean one or one thousand, while "0,125" can only be a
    // decimal since no grouped number starts with 0. Five decimals, exponents, "inf" and negative
    // numbers are refused too.
    for (const auto& [text, value] : QList<std::pair<QString, double>>{
             {"2,5", 2.5}, {" 3 ", 3}, {"abc", 0}, {"", 0}, {"1.25", 1.25}, {"1e5", 0}, {"inf", 0}, {"1,000", 0},
             {"-3", 0}, {"1 250,5", 1250.5}, {"0,125", 0.125}, {"0,12345", 0}})
        EXPECT_EQ(TradeDocEditorScreen::readNumber(text), value) << text.toStdString();
    EXPECT_EQ(TradeDocEditorScreen::priceText(15), "15");
    EXPECT_EQ(TradeDocEditorScreen::priceText(12.5), "12,50");
    EXPECT_EQ(TradeDocEditorScreen::priceText(0.125), "0,125");
    // Written with a fourth decimal because "1,125" would have the same shape as the refused
    // "1,000". The text put in a price field must read back as the same price, as the next line
    // checks.
    EXPECT_EQ(TradeDocEditorScreen::priceText(1.125), "1,1250");
    EXPECT_EQ(TradeDocEditorScreen::readNumber("1,1250"), 1.125);

    QList<models::CatalogItem> items;
    for (int i = 0; i < 40; ++i) {
        models::CatalogItem item;
        // Two digits, from "Article 00" to "Article 39". "article 3" then matches 30 to 39, ten
        // items; without the padding "Article 3" would match as well and make eleven.
        item.name = QString("Article %1").arg(i, 2, 10, QChar('0'));
        items << item;
    }
    // A blank query matches all 40 items, and the list offered stops at 30.
    EXPECT_EQ(TradeDocEditorScreen::offersFor(items, "  ").size(), 30);
    EXPECT_EQ(TradeDocEditorScreen::offersFor(items, " ARTICLE 3").size(), 10);
}

TEST_F(TradeScreensTest, EditorRetryResumesTheSameDocumentAndNumber)
{
    await(repository().saveSupplier({"", "Bralima", "243810000001", "", "Gombe", ""}));
    put("tenants/t1/catalog/p1", {{"name", "Rame A4"}, {"pa", 4.5}, {"pv", 6.0}, {"devise", "USD"}, {"active", true}});
    put("tenants/t1/catalog/p2", {{"name", "Stylo"}, {"pa", 500.0}, {"devise", "CDF"}});
    put("tenants/t1/catalog/p3", {{"name", "Retiré"}, {"pa", 1.0}, {"active", false}});
    TradeDocEditorScreen::Inputs inputs;
    inputs.type = TradeDocType::po;
    auto* e = show(new TradeDocEditorScreen(deps(), inputs));
    ASSERT_TRUE(test::waitUntil([&] { return !e->loading(); }));
    ASSERT_EQ(e->suppliers().size(), 1);

    // Checks run in a fixed order, supplier first and then lines, so each save here meets the next
    // missing thing.
    await(e->save());
    EXPECT_EQ(snack(), "Choisissez le fournisseur.");
    e->chooseSupplier(0);
    await(e->save());
    EXPECT_EQ(snack(), "Ajoutez au moins un article, quantités valides.");

    models::CatalogItem rame;
    rame.id = "p1";
    rame.name = "Rame A4";
    rame.pa = 4.5;
    models::CatalogItem stylo;
    stylo.id = "p2";
    stylo.name = "Stylo";
    stylo.devise = "CDF";
    stylo.pa = 500;
    e->addItem(rame);
    e->addItem(stylo);
    // The price field is filled from pa, the field set on the item above, and a whole-cent price
    // is written with two decimals.
    EXPECT_EQ(e->findChildren<QLineEdit*>("tradeLinePrice").value(0)->text(), "4,50");
    e->findChildren<QLineEdit*>("tradeLineQty").value(0)->setText("2,5");
    // 2.5 x 4.5 = 11.25 USD. The pen was left at its starting quantity of 1, hence 500 CDF. Each
    // currency has its own total, in the order of the lines.
    EXPECT_EQ(e->totalsText(), "Total USD : 11,25   ·   Total CDF : 500");
    e->findChildren<QLineEdit*>("tradeLineQty").value(1)->setText("zéro");
    await(e->save());
    EXPECT_EQ(snack(), "Stylo, quantité : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    // An empty quantity gets the general message, unlike unreadable text, which is refused by
    // naming the article and the field.
    e->findChildren<QLineEdit*>("tradeLineQty").value(1)->setText("");
    await(e->save());
    EXPECT_EQ(snack(), "Ajoutez au moins un article, quantités valides.");
    e->removeLine(1);
    EXPECT_EQ(e->totalsText(), "Total USD : 11,25");
    // A refused price is said, not saved as a free line.
    e->findChildren<QLineEdit*>("tradeLinePrice").value(0)->setText("1e5");
    await(e->save());
    EXPECT_EQ(snack(), "Rame A4, prix : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    EXPECT_TRUE(docs("tenants/t1/purchaseOrders").isEmpty());
    // Typed with a dot this time, which reads as the same 4.5.
    e->findChildren<QLineEdit*>("tradeLinePrice").value(0)->setText("4.50");

    // The upload is refused: the document exists, without its PDF.
    cloud.faults()->refuse("permission-denied", "tenants/t1/config/purchase_orders");
    await(e->save());
    EXPECT_TRUE(snack().startsWith("Enregistrement impossible : ")) << snack().toStdString();
    EXPECT_FALSE(e->saving());
    // One document is already there after the failure: the order is stored before its PDF is made
    // available, so the retry must find it again instead of adding a second.
    auto first = docs("tenants/t1/purchaseOrders");
    ASSERT_EQ(first.size(), 1);
    const QString id = first[0].id;
    const QString number = first[0].data.value("number").toString();
    EXPECT_TRUE(number.startsWith("BC"));
    EXPECT_TRUE(first[0].data.value("pdfUrl").toString().isEmpty());

    // The retry lands on the same document, with the same number.
    cloud.faults()->clear();
    QList<TradeDoc> saved;
    // Connected after the failed attempt, so the list counts what the retry emits. e is also the
    // context object, so the connection ends with the editor.
    QObject::connect(e, &TradeDocEditorScreen::saved, e, [&saved](const TradeDoc& d) { saved << d; });
    await(e->save());
    ASSERT_EQ(saved.size(), 1);
    const auto after = docs("tenants/t1/purchaseOrders");
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].id, id);
    EXPECT_EQ(poNumberOf(id), number);
    EXPECT_FALSE(after[0].data.value("pdfUrl").toString().isEmpty());
    // The address was not typed in the editor; it comes from the chosen supplier.
    EXPECT_EQ(after[0].data.value("partyAddress").toString(), "Gombe");
    EXPECT_EQ(after[0].data.value("supplierId").toString(), e->suppliers()[0].id);
    const TradeDoc handed = saved.first();
    EXPECT_EQ(handed.id, id);
    EXPECT_EQ(handed.number, number);
    // Two saves reached the cloud but a single PDF was shown, so the failed one opened nothing.
    // The file is named after the document's number.
    ASSERT_EQ(shown->size(), 1);
    EXPECT_TRUE(shown->first().endsWith(number + ".pdf"));
}

// The document is the workspace's: closed mid-save, the editor still leaves it
// stored with its PDF, and its call ends without showing anything.
TEST_F(TradeScreensTest, AnEditorClosedWhileSavingStillStoresTheDocument)
{
    await(repository().saveSupplier({"", "Bralima", "243810000001", "", "Gombe", ""}));
    TradeDocEditorScreen::Inputs inputs;
    inputs.type = TradeDocType::po;
    auto* e = show(new TradeDocEditorScreen(deps(), inputs));
    ASSERT_TRUE(test::waitUntil([&] { return !e->loading() && e->suppliers().size() == 1; }));
    e->chooseSupplier(0);
    models::CatalogItem rame;
    rame.id = "p1";
    rame.name = "Rame A4";
    rame.pa = 4.5;
    e->addItem(rame);

    // The save runs up to its first wait and is then left pending, so the editor is destroyed
    // while the work is under way.
    auto saving = e->save();
    // exchange nulls the fixture's pointer in the same step, which keeps the destructor from
    // deleting the editor again.
    delete std::exchange(screen, nullptr);
    // The caller's task ends with OwnerGone because the widget it belonged to no longer exists.
    // The storing goes on without the editor, so the order and its PDF link are still found below.
    EXPECT_THROW(await(std::move(saving)), OwnerGone);
    const auto stored = docs("tenants/t1/purchaseOrders");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0].data.value("pdfUrl").toString().isEmpty());
    EXPECT_TRUE(shown->isEmpty());
}

} // namespace

namespace {

TEST_F(TradeScreensTest, EditorKeepsTypedUnitPricesAndRefusesNegativeQuantities)
{
    await(repository().saveSupplier({"", "Bralima", "243810000001", "", "Gombe", ""}));
    TradeDocEditorScreen::Inputs inputs;
    inputs.type = TradeDocType::po;
    auto* e = show(new TradeDocEditorScreen(deps(), inputs));
    ASSERT_TRUE(test::waitUntil([&] { return !e->loading(); }));
    e->chooseSupplier(0);
    models::CatalogItem vis;
    vis.id = "p1";
    vis.name = "Vis";
    // A price below the cent: rounded to 0.13 it would make 130 for 1000 pieces instead of 125.
    vis.pa = 0.125;
    e->addItem(vis);
    // Both fields belong to the single line of this editor and are reused to the end, so the line
    // must not be removed in between.
    auto* price = e->findChild<QLineEdit*>("tradeLinePrice");
    auto* qty = e->findChild<QLineEdit*>("tradeLineQty");
    EXPECT_EQ(price->text(), "0,125");
    qty->setText("1000");
    EXPECT_EQ(e->totalsText(), "Total USD : " + models::montantTexte(125));

    // A negative quantity lowers nothing and is refused by the button itself.
    qty->setText("-1000");
    // 1000 x 0.125 with a minus sign would be -125; the line counts as 0 instead.
    EXPECT_EQ(e->totalsText(), "Total USD : " + models::montantTexte(0));
    // Goes through the button, not save(), to cover the path a user takes. A click gives no task
    // to await, so the test waits for the message.
    e->findChild<QPushButton*>("tradeEditorSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Vis, quantité : une quantité ne peut pas être négative.");
    test::shootWidget(e, "trade-editor-negative-quantity");
    EXPECT_FALSE(e->saving());
    EXPECT_TRUE(docs("tenants/t1/purchaseOrders").isEmpty());

    qty->setText("1000");
    price->setText("0,125");
    QList<TradeDoc> saved;
    QObject::connect(e, &TradeDocEditorScreen::saved, e, [&saved](const TradeDoc& d) { saved << d; });
    // The same editor is used after the refusal, so this also checks that a refused save leaves it
    // ready for another.
    e->findChild<QPushButton*>("tradeEditorSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !saved.isEmpty(); }));
    const auto stored = docs("tenants/t1/purchaseOrders");
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap line = stored[0].data.value("lines").toList().value(0).toMap();
    // The stored unit price keeps its three decimals, while the line total and the document total
    // are both 1000 x 0.125 = 125.
    EXPECT_EQ(line.value("price").toDouble(), 0.125);
    EXPECT_EQ(line.value("total").toDouble(), 125);
    EXPECT_EQ(stored[0].data.value("totals").toMap().value("USD").toDouble(), 125);
}

} // namespace
