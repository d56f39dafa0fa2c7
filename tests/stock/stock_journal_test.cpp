/*
 * Drives the stock journal tab as a user would: choosing a period or a range, searching, reading
 * the rows and cancelling a move. Moves are written to a test store before open() builds the tab,
 * and the list is then awaited because it loads asynchronously. The range picker is replaced by a
 * function that notes the range it was offered and returns what the test has set in picked. Calls
 * go to a fake functions server, whose requests show what a cancellation sends.
 */
#include "stock/ui/stock_moves_tab.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::DateRange;
using ui::StockMovesTab;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

QDateTime journalLocal(int month, int day, int h = 0, int m = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(h, m, s, ms));
}

// Both ends are midnights in June, the last day's too; it is for bornes to stretch the end to
// cover that whole day.
DateRange journalRange(int firstDay, int lastDay)
{
    return {journalLocal(6, firstDay), journalLocal(6, lastDay)};
}

class StockJournalTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The cloud app is installed globally for the test and taken down in the destructor. Its
    // settings point at the fake server, as does the client that open() gives the tab.
    StockJournalTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~StockJournalTest() override
    {
        // The tab is a child of host, which belongs to a base class and so outlives the store and
        // the server declared here. Deleting it first keeps it from outliving them. When no tab
        // was opened, the pointer is null and the delete does nothing.
        delete tab.data();
        closeSheets();
        cloud::resetCloudApp();
    }

    void move(const QString& id, const QVariantMap& more)
    {
        QVariantMap d{{"type", "entree"}, {"cityId", "kin"}, {"cityName", "Kinshasa"}, {"productName", "Riz"},
                      {"qte", 2.5}, {"newQte", 12}, {"byName", "Awa"}};
        // Values in more replace the defaults of the same name. The date has no default, so each
        // test gives its own.
        d.insert(more);
        await(cloud.documents()->doc("tenants/t1/stockMoves/" + id).set(d, false));
    }
    StockMovesTab* open(bool mayCancel)
    {
        tab = new StockMovesTab(data::StockRepository("t1", cloud.documents(), data::CallableClient(server.url(), nullptr)),
                                mayCancel, &host);
        // An empty picked plays the user closing the picker without choosing.
        tab->setRangePicker([this](QWidget*, DateRange initial) -> QCoro::Task<std::optional<DateRange>> {
            offered = initial;
            const auto copy = picked;
            co_return copy;
        });
        tab->setBranch("kin");
        tab->show();
        return tab;
    }
    // Keeps the tab's own order, newest first, which the tests rely on.
    QStringList ids() const
    {
        QStringList out;
        for (const auto& m : tab->moves())
            out << m.id;
        return out;
    }
    // Gives null while the row is not there, so it can be polled in waitUntil.
    QWidget* row(const QString& id) const
    {
        for (auto* r : tab->findChildren<QWidget*>("stockMoveRow"))
            if (r->property("moveId").toString() == id)
                return r;
        return nullptr;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QPointer<StockMovesTab> tab;
    std::optional<DateRange> picked;
    std::optional<DateRange> offered;
};

} // namespace

TEST(StockJournalBounds, EachPeriodStartsAtLocalMidnightAndACustomRangeEndsWithItsLastDay)
{
    const QDateTime now = journalLocal(6, 10, 15, 30);
    struct Case {
        const char* period;
        std::optional<DateRange> range;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
    };
    // Today counts in each span: from 10 June, the week goes back 6 days to 4 June and the month
    // 29 days to 12 May. A range given with "all" is ignored, and "custom" without a range is open
    // at both ends.
    const QList<Case> cases = {
        {"day", std::nullopt, journalLocal(6, 10), std::nullopt},
        {"week", std::nullopt, journalLocal(6, 4), std::nullopt},
        {"month", std::nullopt, journalLocal(5, 12), std::nullopt},
        {"all", journalRange(3, 5), std::nullopt, std::nullopt},
        {"custom", std::nullopt, std::nullopt, std::nullopt},
        {"custom", journalRange(3, 5), journalLocal(6, 3), journalLocal(6, 5, 23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        const StockMovesTab::Bounds b = StockMovesTab::bornes(c.period, c.range, now);
        EXPECT_EQ(b.first, c.from) << c.period;
        EXPECT_EQ(b.second, c.to) << c.period;
    }
}

TEST_F(StockJournalTest, ThePeriodChoosesTheMovesAndTheSearchFiltersThem)
{
    // The moves have fixed dates, so the clock is held at 10 June 2025; with the real date they
    // would fall out of "day" and "month".
    VirtualClock clock(journalLocal(6, 10, 15, 0));
    ScopedClock scoped(clock);
    move("today", {{"at", journalLocal(6, 10, 8)}, {"invoiceNumber", "FAC-12"}});
    move("sixth", {{"at", journalLocal(6, 6, 0, 0)}});
    move("fifth", {{"at", journalLocal(6, 5, 23, 59)}});
    move("third", {{"at", journalLocal(6, 3, 0, 0)}, {"agentName", "Bea"}});
    move("old", {{"at", journalLocal(4, 1)}});
    move("goma", {{"at", journalLocal(6, 10, 9)}, {"cityId", "goma"}});
    open(false);

    // "30 jours" at first.
    EXPECT_EQ(tab->period(), "month");
    // Four of the six: old is from 1 April, before the 12 May bound, and goma belongs to another
    // branch.
    ASSERT_TRUE(waitUntil([&] { return ids().size() == 4; })) << ids().join(',').toStdString();
    EXPECT_EQ(ids(), (QStringList{"today", "sixth", "fifth", "third"}));
    EXPECT_TRUE(tab->findChild<QToolButton*>("stockJournalChip_month")->isChecked());

    tab->choisirPeriode("day");
    ASSERT_TRUE(waitUntil([&] { return ids() == QStringList{"today"}; }));
    tab->choisirPeriode("all");
    ASSERT_TRUE(waitUntil([&] { return ids().size() == 5; }));

    // A range from the 3rd to the 5th: the 5th whole, not the 6th's midnight.
    picked = journalRange(3, 5);
    await(tab->choisirPlage());
    // No range has been chosen yet, so the picker is offered the range of the day.
    EXPECT_EQ(offered, ui::plageDuJour());
    ASSERT_TRUE(waitUntil([&] { return ids() == (QStringList{"fifth", "third"}); })) << ids().join(',').toStdString();
    EXPECT_EQ(tab->findChild<QToolButton*>("stockJournalChip_custom")->text(), "03/06 → 05/06");
    // Leaving the range keeps it for the picker; the chip reads "Période…" meanwhile.
    tab->choisirPeriode("all");
    EXPECT_EQ(tab->findChild<QToolButton*>("stockJournalChip_custom")->text(), "Période…");
    picked.reset();
    // Closing the picker changes nothing: the period stays on "all", though the range offered is
    // the earlier one, 3 to 5 June.
    await(tab->choisirPlage());
    EXPECT_EQ(offered, journalRange(3, 5));
    EXPECT_EQ(tab->period(), "all");

    // The search filters what is loaded, so the full list must be back first; the range's two
    // moves do not include today, which "fac-12" looks for.
    ASSERT_TRUE(waitUntil([&] { return ids().size() == 5; }));
    tab->setQuery("fac-12");
    EXPECT_EQ(ids(), QStringList{"today"});
    tab->setQuery("bea");
    EXPECT_EQ(ids(), QStringList{"third"});
    tab->setQuery("personne");
    EXPECT_EQ(tab->findChild<QLabel*>("stockJournalEmpty")->text(), "Aucun mouvement sur cette période.");
}

TEST_F(StockJournalTest, RowsTellTheMoveAndOnlyAnAllBranchesManagerCancels)
{
    // The clock is the real one here, so the test switches to "all"; the 30 days shown at first
    // would leave these dates out once they are past.
    const QDateTime at(QDate(2025, 6, 2), QTime(9, 5));
    move("e1", {{"at", at}, {"motif", "Arrivage"}, {"crmSynced", true}});
    move("s1", {{"at", at.addSecs(-60)}, {"type", "sortie"}, {"crmError", "Dépôt fermé"}});
    move("a1", {{"at", at.addSecs(-120)}, {"type", "affectation"}, {"agentName", "Bea"},
                {"receivedAt", at.addDays(1)}, {"invoiceNumber", "F-1"}});
    move("i1", {{"at", at.addSecs(-180)}, {"type", "inventaire"}, {"qte", 3}});
    move("v1", {{"at", at.addSecs(-240)}, {"type", "vente"}});
    open(false);
    tab->choisirPeriode("all");
    ASSERT_TRUE(waitUntil([&] { return tab->findChildren<QWidget*>("stockMoveRow").size() == 5; }));
    EXPECT_TRUE(tab->findChildren<QToolButton*>("stockMoveDelete").isEmpty());

    const auto sub = [&](const QString& id) { return row(id)->findChild<QLabel*>("stockMoveSubtitle"); };
    EXPECT_EQ(row("e1")->findChild<QLabel*>("stockMoveTitle")->property("fullText").toString(),
              "Entrée · Riz — 2,50");
    // An entry without an invoice is flagged in words and in orange. The sortie s1 has no invoice
    // either, yet gets neither.
    EXPECT_EQ(sub("e1")->text(), "par Awa · 02/06 09:05 · Motif : Arrivage · SANS FACTURE · Reste : 12");
    EXPECT_EQ(sub("e1")->property("couleur").toString(), theme::warningOrange().name());
    EXPECT_EQ(sub("s1")->text(), "par Awa · 02/06 09:04 · Reste : 12");
    EXPECT_NE(sub("s1")->property("couleur").toString(), theme::warningOrange().name());
    // Once received, the allocation shows the date of receipt, a day after e1's date, in place of
    // its own 02/06 09:03.
    EXPECT_EQ(sub("a1")->text(), "→ Bea · par Awa · reçu le 03/06 09:05 · Facture F-1 · Reste : 12");
    EXPECT_EQ(row("e1")->findChild<QLabel*>("stockMoveCloud")->toolTip(), "Recopié dans Dosra");
    EXPECT_EQ(row("s1")->findChild<QLabel*>("stockMoveCloud")->toolTip(), "Dosra : Dépôt fermé");
    // The mark appears when the copy succeeded or failed; v1 has neither crmSynced nor crmError
    // and so shows none.
    EXPECT_EQ(row("v1")->findChild<QLabel*>("stockMoveCloud"), nullptr);

    // The first tab must go before open() overwrites the pointer, since the destructor deletes
    // only the tab it still points to.
    delete tab.data();
    open(true);
    tab->choisirPeriode("all");
    ASSERT_TRUE(waitUntil([&] { return tab->findChildren<QWidget*>("stockMoveRow").size() == 5; }));
    for (const char* id : {"e1", "s1", "a1"})
        EXPECT_NE(row(id)->findChild<QToolButton*>("stockMoveDelete"), nullptr) << id;
    // Even with the right to cancel, counts and sales get no button; entries, sorties and
    // allocations do.
    for (const char* id : {"i1", "v1"})
        EXPECT_EQ(row(id)->findChild<QToolButton*>("stockMoveDelete"), nullptr) << id;
}

TEST_F(StockJournalTest, CancellingAMoveAsksForAReasonAndSendsItTrimmed)
{
    server.on("stockDeleteMove", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    // Dated now, so it falls within the 30 days shown at first and no period needs choosing.
    move("e1", {{"at", QDateTime::currentDateTime()}});
    open(true);
    ASSERT_TRUE(waitUntil([&] { return row("e1") != nullptr; }));
    row("e1")->findChild<QToolButton*>("stockMoveDelete")->click();
    QDialog* dialog = nullptr;
    // The dialog is a top-level window, not a child found through the tab, so it is looked for by
    // name among the visible ones.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "stockCancelMoveDialog" && w->isVisible())
                dialog = static_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    // Only the first line of the text is compared. The quantity is written 2.5 here, where the
    // row's title has 2,50.
    EXPECT_EQ(dialog->findChild<QLabel*>("stockCancelMoveText")->text().section('\n', 0, 0),
              "Entrée de 2.5 × Riz (Kinshasa).");
    auto* reason = dialog->findChild<QLineEdit*>("stockCancelMoveReason");
    auto* confirm = dialog->findChild<QPushButton*>("stockCancelMoveConfirm");
    EXPECT_FALSE(confirm->isEnabled());
    // Spaces alone do not count as a reason.
    reason->setText("   ");
    EXPECT_FALSE(confirm->isEnabled());
    reason->setText("  retour fournisseur ");
    // Must hold before the click, because a disabled button ignores it and the wait for the call
    // would then fail with a less telling message.
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return server.callCount("stockDeleteMove") == 1; }));
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("moveId"), "e1");
    EXPECT_EQ(sent.value("motif"), "retour fournisseur");
    EXPECT_FALSE(sent.value("mu").toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(&host) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "Mouvement annulé, stock rendu ✅");
}
