/*
 * Runs the expense budget screen against seeded ledger entries and reads the result back from its
 * widgets. A test seeds entries, opens the screen for an administrator or an agent, waits for the
 * load, then compares cell texts, the caption, the body message or the export outcome. The fixture
 * keeps the current screen in one pointer, and its helpers read that pointer, so open must come
 * before them.
 */
#include "cash/ui/expense_budget_screen.h"

#include "tests/cash/ledger_world.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using ui::ExpenseBudgetScreen;

namespace {

class ExpenseBudgetScreenTest : public ::testing::Test, protected test::LedgerWorld {
protected:
    ExpenseBudgetScreen* open(models::AppUser user)
    {
        // The pointer is overwritten without deleting what it held, so a test that opens twice
        // deletes the first screen itself.
        screen = new ExpenseBudgetScreen(deps(std::move(user)), &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    void type(const QString& text)
    {
        auto* field = screen->findChild<ui::ZeryaSearchField*>("expenseBudgetSearch");
        field->lineEdit()->setText(text);
        // QLineEdit emits textEdited only for user input, not for setText, so the signal is raised
        // by hand to imitate typing.
        emit field->lineEdit()->textEdited(text);
    }
    // Each line of the table as its cells, header first, total last.
    QList<QStringList> table() const
    {
        QList<QStringList> out;
        auto* table = screen->findChild<QWidget*>("expenseBudgetTable");
        // findChildren returns nested widgets too, in child order, so the names pick out the lines
        // and their order on screen is kept.
        for (QWidget* row : table->findChildren<QWidget*>()) {
            const QString name = row->objectName();
            if (name == "expenseBudgetHeader" || name == "expenseBudgetRow" || name == "expenseBudgetTotal")
                out << labelsOf(row);
        }
        return out;
    }
    QStringList categories() const
    {
        QStringList out;
        const QList<QStringList> lines = table();
        // Drops the header and the total: six lines give mid(1, 4), the four category rows. With
        // two lines or fewer the result is empty.
        for (const QStringList& row : lines.mid(1, lines.size() - 2))
            out << row.first();
        return out;
    }

    ExpenseBudgetScreen* screen = nullptr;
};

TEST_F(ExpenseBudgetScreenTest, CategoriesByCurrencyLargestFirst)
{
    seedCities({QStringLiteral("Goma")});
    // The two "Dépense" entries must merge into one row of 1000 + 500 = 1500 with a count of 2.
    // The entry with no category gets its own label, and the income must not reach any total.
    seed({expense(QStringLiteral("Goma"), QStringLiteral("Transport à l'étranger"), 400),
          expense(QStringLiteral("Goma"), QStringLiteral("Dépenses transport"), 600),
          expense(QStringLiteral("Goma"), QStringLiteral("Dépense"), 1000),
          expense(QStringLiteral("Goma"), QStringLiteral("Dépense"), 500),
          expense(QStringLiteral("Goma"), QString(), 12.5, QStringLiteral("CDF")),
          income(QStringLiteral("Goma"), 9999)});
    open(admin());
    waitLoaded(screen);

    // An administrator always has the bar, "Toutes" first.
    EXPECT_TRUE(screen->findChild<QWidget*>("expenseBudgetBranchBar")->isVisibleTo(screen));
    EXPECT_TRUE(screen->findChild<QPushButton*>("expenseBudgetBranchAll")->isChecked());
    EXPECT_EQ(textOf(screen, "expenseBudgetCaption"), "Toutes les succursales · Ce mois");
    const QList<QStringList> expected{
        {"Catégorie", "Nb", "USD", "CDF"},
        {"Dépense", "2", "1 500", "—"},
        {"Dépenses transport", "1", "600", "—"},
        {"Transport à l'étranger", "1", "400", "—"},
        {"(sans catégorie)", "1", "—", "12,50"},
        {"TOTAL", "5", "2 500", "12,50"},
    };
    EXPECT_EQ(table(), expected);

    // Contains, accents and case ignored; totals follow the search.
    type(QStringLiteral("transp"));
    EXPECT_EQ(categories(), (QStringList{"Dépenses transport", "Transport à l'étranger"}));
    // 600 + 400 = 1000 over two entries. The CDF column is gone because neither matching category
    // has an amount in that currency.
    EXPECT_EQ(table().value(table().size() - 1), (QStringList{"TOTAL", "2", "1 000"}));
    type(QStringLiteral("DEPENSE"));
    EXPECT_EQ(categories(), (QStringList{"Dépense", "Dépenses transport"}));
    type(QStringLiteral("sans cat"));
    EXPECT_EQ(categories(), (QStringList{"(sans catégorie)"}));
    type(QStringLiteral("loyer"));
    EXPECT_EQ(bodyMessage(screen, "expenseBudget"), QStringLiteral("Aucune catégorie ne correspond à « loyer »."));
    // With no row left by the search there is nothing to export, so the button is disabled.
    EXPECT_FALSE(screen->findChild<QToolButton*>("expenseBudgetExport")->isEnabled());
}

TEST_F(ExpenseBudgetScreenTest, BranchRulesForAgents)
{
    seed({expense(QStringLiteral("Goma"), QStringLiteral("Loyer"), 10),
          expense(QStringLiteral("Bukavu"), QStringLiteral("Eau"), 20)});
    open(agent({QStringLiteral("Goma")}));
    waitLoaded(screen);
    // isVisibleTo tells whether the bar would show if the screen were shown, so the answer does
    // not depend on the host window. An agent with a single branch gets no bar.
    EXPECT_FALSE(screen->findChild<QWidget*>("expenseBudgetBranchBar")->isVisibleTo(screen));
    EXPECT_EQ(categories(), (QStringList{"Loyer"}));
    EXPECT_EQ(textOf(screen, "expenseBudgetCaption"), "Goma · Ce mois");
    delete screen;

    // An agent without any branch must see nothing, even though two expenses are stored.
    open(agent({}));
    waitLoaded(screen);
    EXPECT_EQ(bodyMessage(screen, "expenseBudget"), QStringLiteral("Aucune dépense sur cette période."));
    EXPECT_TRUE(screen->entries().isEmpty());
}

TEST_F(ExpenseBudgetScreenTest, ExportOpensTheWrittenDocument)
{
    seed({expense(QStringLiteral("Goma"), QStringLiteral("Loyer"), 10)});
    open(agent({QStringLiteral("Goma")}));
    waitLoaded(screen);
    screen->findChild<QToolButton*>("expenseBudgetExport")->click();
    // The document arrives some time after the click. The assertion stops the test here if none
    // comes, since first() needs a non-empty list.
    ASSERT_TRUE(test::waitUntil([&] { return !viewed.isEmpty(); }));
    const QString path = viewed.first().value("path").toString();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(viewed.first().value("title").toString(), QFileInfo(path).fileName());
    EXPECT_EQ(viewed.first().value("mimeType").toString(), "application/pdf");
}

} // namespace
