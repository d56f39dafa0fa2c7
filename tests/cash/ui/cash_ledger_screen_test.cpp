#include "cash/ui/cash_ledger_screen.h"

#include "platform/paths/standard_paths.h"
#include "tests/cash/ledger_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QToolButton>

using namespace zerya;
using models::CashEntry;
using models::CashKind;
using ui::CashLedgerScreen;

namespace {

TEST(CashLedgerTexts, EachKindHasItsOwnWords)
{
    const struct {
        CashKind kind;
        const char* title;
        const char* empty;
        const char* hint;
    } cases[] = {
        {CashKind::depense, "Dépenses", "Aucune dépense sur cette période.", "Motif, bénéficiaire, catégorie, montant…"},
        {CashKind::entree, "Entrées hors vente", "Aucune entrée hors vente sur cette période.",
         "Libellé, motif, auteur, montant…"},
        {CashKind::change, "Opérations de change", "Aucun change sur cette période.", "Devise, montant, auteur…"},
        {CashKind::vente, "Journal de caisse", "Aucune écriture sur cette période.", "Libellé, motif, auteur, montant…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CashLedgerScreen::titre(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(CashLedgerScreen::vide(c.kind), QString::fromUtf8(c.empty));
        EXPECT_EQ(CashLedgerScreen::indice(c.kind), QString::fromUtf8(c.hint));
    }
}

TEST(CashLedgerTexts, TimeOfAnEntry)
{
    const QDateTime now(QDate(2025, 3, 9), QTime(18, 0));
    EXPECT_EQ(CashLedgerScreen::quand(QDateTime(QDate(2025, 3, 9), QTime(8, 5)), now), "08:05");
    EXPECT_EQ(CashLedgerScreen::quand(QDateTime(QDate(2025, 3, 5), QTime(14, 7)), now), "05/03 14:07");
    EXPECT_EQ(CashLedgerScreen::quand(QDateTime(QDate(2024, 3, 9), QTime(14, 7)), now), "09/03 14:07");
}

class CashLedgerScreenTest : public ::testing::Test, protected test::LedgerWorld {
protected:
    CashLedgerScreen* open(models::AppUser user, CashKind kind = CashKind::depense)
    {
        screen = new CashLedgerScreen(deps(std::move(user)), kind, &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    void type(const QString& text)
    {
        auto* field = screen->findChild<ui::ZeryaSearchField*>("cashLedgerSearch");
        field->lineEdit()->setText(text);
        emit field->lineEdit()->textEdited(text);
    }
    QList<QWidget*> rows() const { return screen->findChildren<QWidget*>("cashLedgerRow"); }
    QString label(const QString& name) const { return textOf(screen, name); }
    QPushButton* chip(const QString& name) const { return screen->findChild<QPushButton*>(name); }

    CashLedgerScreen* screen = nullptr;
};

TEST_F(CashLedgerScreenTest, AdministratorSeesEveryBranchThenNarrowsBySearchAndBranch)
{
    seedCities({QStringLiteral("Goma"), QStringLiteral(" Bukavu "), QStringLiteral("  ")});
    CashEntry rent = expense(QStringLiteral("Goma"), QStringLiteral("Dépense"), 1500);
    rent.beneficiary = QStringLiteral("Bailleur");
    CashEntry fuel = expense(QStringLiteral("Bukavu"), QStringLiteral("Carburant"), 12.5, QStringLiteral("CDF"));
    fuel.modeLabel = QStringLiteral("M-Pesa");
    seed({rent, fuel, income(QStringLiteral("Goma"), 300)});

    open(admin());
    waitLoaded(screen);
    EXPECT_EQ(screen->findChild<ui::ZeryaAppBar*>("cashLedgerAppBar")->title(), "Dépenses");
    // Branch chips: "Toutes" first, then the trimmed names, blanks dropped.
    EXPECT_TRUE(screen->findChild<QWidget*>("cashLedgerBranchBar")->isVisibleTo(screen));
    EXPECT_EQ(screen->branches(), (QStringList{"Bukavu", "Goma"}));
    EXPECT_TRUE(chip("cashLedgerBranchAll")->isChecked());
    EXPECT_TRUE(chip("cashLedgerPeriod_mois")->isChecked());

    // Only expenses, newest first, each naming its branch.
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(labelsOf(rows().at(0)).contains(QStringLiteral("Dépense · Bailleur")));
    EXPECT_TRUE(labelsOf(rows().at(0)).contains(QStringLiteral("\u2212 1 500 USD")));
    EXPECT_TRUE(labelsOf(rows().at(1)).contains(QStringLiteral("\u2212 12,50 CDF")));
    const QString meta = rows().at(1)->findChild<QLabel*>("cashLedgerRowMeta")->text();
    EXPECT_TRUE(meta.endsWith(QStringLiteral(" · Bukavu · Awa · M-Pesa"))) << meta.toStdString();
    EXPECT_EQ(label("cashLedgerTotals"), QStringLiteral("\u2212 1 500 USD   ·   \u2212 12,50 CDF"));
    EXPECT_EQ(label("cashLedgerCount"), QStringLiteral("Toutes les succursales · Ce mois  ·  2 écritures"));
    EXPECT_TRUE(screen->findChild<QToolButton*>("cashLedgerExport")->isEnabled());

    // The search ignores accents and case, and only acts on what is loaded.
    type(QStringLiteral("  DEPENSE "));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(label("cashLedgerCount"), QStringLiteral("Toutes les succursales · Ce mois  ·  1 écriture trouvées"));
    EXPECT_EQ(label("cashLedgerTotals"), QStringLiteral("\u2212 1 500 USD"));
    type(QStringLiteral("cdf"));
    ASSERT_EQ(rows().size(), 1);
    type(QStringLiteral("zzz"));
    EXPECT_EQ(bodyMessage(screen, "cashLedger"), QStringLiteral("Aucun résultat pour « zzz »."));
    EXPECT_FALSE(screen->findChild<QToolButton*>("cashLedgerExport")->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>("cashLedgerSummary")->isVisibleTo(screen));
    type({});

    // One branch: its rows no longer repeat the branch.
    chip("cashLedgerBranch_Goma")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading() && rows().size() == 1; }));
    EXPECT_FALSE(chip("cashLedgerBranchAll")->isChecked());
    EXPECT_TRUE(chip("cashLedgerBranch_Goma")->isChecked());
    EXPECT_FALSE(rows().at(0)->findChild<QLabel*>("cashLedgerRowMeta")->text().contains(QStringLiteral("Goma")));
    EXPECT_EQ(label("cashLedgerCount"), QStringLiteral("Goma · Ce mois  ·  1 écriture"));
}

TEST_F(CashLedgerScreenTest, AWideListShowsItsFactsInAlignedColumnsAndANarrowOneStacksThem)
{
    seedCities({QStringLiteral("Goma")});
    CashEntry rent = expense(QStringLiteral("Goma"), QStringLiteral("Loyer du dépôt principal"), 1500);
    seed({rent, expense(QStringLiteral("Goma"), QStringLiteral("Eau"), 12.5, QStringLiteral("CDF"))});
    open(admin());
    waitLoaded(screen);
    ASSERT_TRUE(test::waitUntil([&] { return rows().size() == 2; }));
    const auto xOf = [&](QWidget* w) { return w->mapTo(screen, QPoint(0, 0)).x(); };
    const auto yIn = [](QWidget* w, QWidget* row) { return w->mapTo(row, QPoint(0, 0)).y(); };
    struct Case {
        int width;
        bool columns;
    };
    for (const Case& c : {Case{1400, true}, Case{480, false}}) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 800);
        ASSERT_TRUE(test::waitUntil([&] {
            return rows().size() == 2 &&
                   (rows().at(0)->findChild<QWidget*>("cashLedgerRowAmounts") != nullptr) == c.columns;
        }));
        test::drainEvents();
        const QList<QWidget*> shown = rows();
        for (QWidget* row : shown) {
            auto* title = row->findChild<QLabel*>("cashLedgerRowTitle");
            auto* meta = row->findChild<QLabel*>("cashLedgerRowMeta");
            ASSERT_TRUE(title && meta);
            if (c.columns) {
                EXPECT_GT(xOf(meta), xOf(title) + title->width() - 1) << "beside the title";
            } else {
                EXPECT_EQ(xOf(meta), xOf(title));
                EXPECT_GT(yIn(meta, row), yIn(title, row)) << "under the title";
            }
        }
        if (c.columns) {
            // Each fact starts where it starts on the other row.
            for (const char* fact : {"cashLedgerRowTitle", "cashLedgerRowMeta", "cashLedgerRowAmounts"}) {
                SCOPED_TRACE(fact);
                QWidget* first = shown.at(0)->findChild<QWidget*>(fact);
                QWidget* second = shown.at(1)->findChild<QWidget*>(fact);
                EXPECT_EQ(xOf(first), xOf(second));
                EXPECT_EQ(first->width(), second->width());
            }
        }
    }
    test::shootWidget(screen, QStringLiteral("cash-ledger-columns"));
}

TEST_F(CashLedgerScreenTest, ExchangeRowsShowBothAmountsAndTheRate)
{
    CashEntry ex;
    ex.kind = CashKind::change;
    ex.city = QStringLiteral("Goma");
    ex.amountOut = 100;
    ex.deviseOut = QStringLiteral("USD");
    ex.amountIn = 280000;
    ex.deviseIn = QStringLiteral("CDF");
    ex.rate = 2800;
    seed({ex});
    open(agent({QStringLiteral("Goma")}), CashKind::change);
    waitLoaded(screen);
    ASSERT_EQ(rows().size(), 1);
    const QStringList texts = labelsOf(rows().at(0));
    EXPECT_EQ(texts.indexOf(QStringLiteral("\u2212 100 USD")) + 1, texts.indexOf(QStringLiteral("+ 280 000 CDF")));
    EXPECT_TRUE(texts.contains(QStringLiteral("taux 2 800")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Change"))); // no label: the kind's
    EXPECT_FALSE(rows().at(0)->findChild<QLabel*>("cashLedgerRowMeta")->text().contains(QStringLiteral("Cash")));
    // Both sides count.
    EXPECT_EQ(label("cashLedgerTotals"), QStringLiteral("\u2212 100 USD   ·   + 280 000 CDF"));
    // A one-branch agent has no branch bar.
    EXPECT_FALSE(screen->findChild<QWidget*>("cashLedgerBranchBar")->isVisibleTo(screen));
    EXPECT_EQ(screen->selectedBranch(), "Goma");
}

TEST_F(CashLedgerScreenTest, AgentWithoutBranchReadsNothing)
{
    seed({expense(QStringLiteral("Goma"), QStringLiteral("Loyer"), 10)});
    open(agent({}));
    waitLoaded(screen);
    EXPECT_EQ(bodyMessage(screen, "cashLedger"),
              QStringLiteral("Aucune succursale ne vous est rattachée. Votre administrateur doit vous en attribuer une "
                             "dans Paramètres → Utilisateurs."));
    EXPECT_TRUE(screen->entries().isEmpty());
    EXPECT_FALSE(screen->findChild<QWidget*>("cashLedgerSummary")->isVisibleTo(screen));
}

TEST_F(CashLedgerScreenTest, AFullPeriodWarns)
{
    QList<CashEntry> many;
    for (int i = 0; i < 3001; ++i)
        many << expense(QStringLiteral("Goma"), QStringLiteral("Petit"), 1);
    seed(many);
    open(agent({QStringLiteral("Goma")}));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->isTruncated());
    EXPECT_EQ(screen->entries().size(), 3000);
    EXPECT_TRUE(screen->findChild<QLabel*>("cashLedgerWarning")->isVisibleTo(screen));
    // Rows are built as the list scrolls, not all at once.
    EXPECT_LT(rows().size(), 3000);
}

TEST_F(CashLedgerScreenTest, ExportOpensTheWrittenDocumentOrSaysWhyNot)
{
    seed({expense(QStringLiteral("Goma"), QStringLiteral("Loyer"), 10)});
    open(agent({QStringLiteral("Goma")}));
    waitLoaded(screen);
    screen->findChild<QToolButton*>("cashLedgerExport")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !viewed.isEmpty(); }));
    const QString path = viewed.first().value("path").toString();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(viewed.first().value("title").toString(), QFileInfo(path).fileName());
    EXPECT_EQ(viewed.first().value("mimeType").toString(), "application/pdf");

    // A temporary folder that cannot be made: the red message, no viewer.
    QTemporaryFile blocker;
    ASSERT_TRUE(blocker.open());
    const paths::ScopedFolder unwritable(paths::Folder::Temporary, blocker.fileName() + QStringLiteral("/sous"));
    viewed.clear();
    screen->findChild<QToolButton*>("cashLedgerExport")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(ui::SnackBar::current(screen)->message().startsWith(QStringLiteral("Génération impossible : ")))
        << ui::SnackBar::current(screen)->message().toStdString();
    EXPECT_TRUE(viewed.isEmpty());
}

} // namespace
