/*
 * Checks the totals and budget sums behind the cash ledger, then the journal and budget PDFs made
 * from them. The two plain tests feed hand-built entries to totauxParDevise and budgetParCategorie
 * and compare order as well as amounts. The fixture tests export into a temporary folder, compare
 * the returned path, then open that file with PdfReadBack and look for text. Absent text matters
 * as much as present text, because the columns depend on the journal's kind and on whether it
 * covers all branches.
 */
#include "cash/services/cash_ledger_pdf.h"
#include "platform/paths/standard_paths.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::cash;
using zerya::models::CashEntry;
using zerya::models::CashKind;
using zerya::test::PdfReadBack;

namespace {

// The fixed time lets a test expect the printed "05/03/2026 14:07". The label stays empty unless a
// test sets it.
CashEntry ledgerOut(const QString& category, double amount, const QString& devise)
{
    CashEntry e;
    e.kind = CashKind::depense;
    e.category = category;
    e.amountOut = amount;
    e.deviseOut = devise;
    e.at = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    return e;
}

CashEntry ledgerIn(double amount, const QString& devise)
{
    CashEntry e;
    e.kind = CashKind::entree;
    e.amountIn = amount;
    e.deviseIn = devise;
    return e;
}

// Insertion order is what is tested here: sorted keys would put CDF before USD on the way in and
// EUR before USD on the way out.
TEST(TotauxParDevise, SumsEachSideInOrderOfFirstOccurrence)
{
    // One entry with both sides filled, so it counts once in each map: 100 USD out and 250000 CDF
    // in.
    CashEntry exchange = ledgerOut({}, 100, QStringLiteral("USD"));
    exchange.amountIn = 250000;
    exchange.deviseIn = QStringLiteral("CDF");
    const QList<CashEntry> entries = {
        ledgerIn(10, QStringLiteral("USD")), exchange, ledgerIn(5.5, QStringLiteral("USD")),
        ledgerOut({}, 7, QStringLiteral("EUR")),
        ledgerIn(0, QStringLiteral("GBP")), ledgerIn(-3, QStringLiteral("USD")), ledgerIn(4, QString()),
    };
    const TotauxDevise totaux = totauxParDevise(entries);
    EXPECT_EQ(totaux.entrees.keys(), (QList<QString>{QStringLiteral("USD"), QStringLiteral("CDF")}));
    // 10 + 5.5. The -3 USD entry is skipped rather than subtracted, and the zero GBP amount and
    // the 4 without a currency create no key.
    EXPECT_DOUBLE_EQ(totaux.entrees.value(QStringLiteral("USD")), 15.5);
    EXPECT_DOUBLE_EQ(totaux.entrees.value(QStringLiteral("CDF")), 250000);
    EXPECT_EQ(totaux.sorties.keys(), (QList<QString>{QStringLiteral("USD"), QStringLiteral("EUR")}));
    EXPECT_DOUBLE_EQ(totaux.sorties.value(QStringLiteral("EUR")), 7);
}

TEST(BudgetParCategorie, GroupsExpensesLargestCurrencyAndLineFirst)
{
    // Categories are trimmed before grouping, so "  achats " joins "achats" (60000 + 40000). A
    // blank and a null category share the "(sans catégorie)" line.
    const QList<CashEntry> entries = {
        ledgerOut(QStringLiteral("Loyer"), 300, QStringLiteral("USD")),
        ledgerOut(QStringLiteral("Carburant"), 100000, QStringLiteral("CDF")),
        ledgerOut(QStringLiteral("  achats "), 60000, QStringLiteral("CDF")),
        ledgerOut(QStringLiteral("achats"), 40000, QStringLiteral("CDF")),
        ledgerOut(QStringLiteral("   "), 200000, QStringLiteral("CDF")),
        ledgerOut(QString(), 12.5, QStringLiteral("USD")),
        ledgerIn(99, QStringLiteral("CDF")),               // no outgoing amount
        ledgerOut(QStringLiteral("Divers"), 5, QString()), // no currency
    };
    const BudgetParCategorie budget = budgetParCategorie(entries);

    // Currencies go by total, largest first: 400000 CDF before 312.5 USD, with no conversion
    // between them, although USD occurs first in the list.
    EXPECT_EQ(budget.devises, (QList<QString>{QStringLiteral("CDF"), QStringLiteral("USD")}));
    EXPECT_DOUBLE_EQ(budget.totaux.value(QStringLiteral("CDF")), 400000);
    EXPECT_DOUBLE_EQ(budget.totaux.value(QStringLiteral("USD")), 312.5);
    EXPECT_EQ(budget.totaux.keys().first(), QStringLiteral("USD")); // the totals keep first occurrence

    // By CDF amount; achats and Carburant tie, lower case decides; Loyer has no CDF.
    const struct {
        const char* categorie;
        int nombre;
        double cdf;
        double usd;
    } expected[] = {
        {"(sans catégorie)", 2, 200000, 12.5},
        {"achats", 2, 100000, 0},
        {"Carburant", 1, 100000, 0},
        {"Loyer", 1, 0, 300},
    };
    // Fatal on purpose: the loop below indexes four lines and would run past the end of a shorter
    // list.
    ASSERT_EQ(budget.lignes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const LigneBudget& ligne = budget.lignes.at(i);
        EXPECT_EQ(ligne.categorie, QString::fromUtf8(expected[i].categorie)) << i;
        EXPECT_EQ(ligne.nombre, expected[i].nombre) << i;
        EXPECT_DOUBLE_EQ(ligne.montants.value(QStringLiteral("CDF")), expected[i].cdf) << i;
        EXPECT_DOUBLE_EQ(ligne.montants.value(QStringLiteral("USD")), expected[i].usd) << i;
    }
    // value() gives 0 for a missing key too, so contains() is what shows that no CDF amount was
    // stored for Loyer.
    EXPECT_FALSE(budget.lignes.at(3).montants.contains(QStringLiteral("CDF")));

    // A counter-entry takes its expense back out, down to no line at all.
    CashEntry correction = ledgerIn(40000, QStringLiteral("CDF"));
    // An expense with an incoming amount is a counter-entry: it lowers both the sum and the count
    // of its category. Here achats goes from 100000 to 60000 CDF and from 2 entries to 1.
    correction.kind = CashKind::depense;
    correction.category = QStringLiteral("achats");
    CashEntry loyerCorrige = ledgerIn(300, QStringLiteral("USD"));
    loyerCorrige.kind = CashKind::depense;
    loyerCorrige.category = QStringLiteral("Loyer");
    const BudgetParCategorie corrected = budgetParCategorie(QList<CashEntry>(entries) << correction << loyerCorrige);
    // 400000 - 40000 CDF, and 312.5 - 300 USD below.
    EXPECT_DOUBLE_EQ(corrected.totaux.value(QStringLiteral("CDF")), 360000);
    EXPECT_DOUBLE_EQ(corrected.totaux.value(QStringLiteral("USD")), 12.5);
    ASSERT_EQ(corrected.lignes.size(), 3);
    // With 60000 left, achats no longer ties with Carburant at 100000 and drops to last place.
    EXPECT_EQ(corrected.lignes.at(2).categorie, QStringLiteral("achats"));
    EXPECT_EQ(corrected.lignes.at(2).nombre, 1);
    EXPECT_DOUBLE_EQ(corrected.lignes.at(2).montants.value(QStringLiteral("CDF")), 60000);
    for (const LigneBudget& ligne : corrected.lignes)
        EXPECT_NE(ligne.categorie, QStringLiteral("Loyer"));

    const BudgetParCategorie empty = budgetParCategorie({});
    EXPECT_TRUE(empty.devises.isEmpty());
    EXPECT_TRUE(empty.lignes.isEmpty());
}

class CashLedgerPdfTest : public ::testing::Test {
protected:
    // `folder` must be declared before `temporary`, whose initialiser asks it for a path.
    // Destruction runs the other way, so the folder override goes before the directory does.
    CashLedgerPdfTest() : temporary(paths::Folder::Temporary, folder.filePath(QStringLiteral("tmp"))) {}

    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    QString inTemporary(const QString& name) const
    {
        return QDir(folder.filePath(QStringLiteral("tmp"))).absoluteFilePath(name);
    }

    QTemporaryDir folder;
    paths::ScopedFolder temporary;
};

TEST_F(CashLedgerPdfTest, TheExpenseJournalOfAllBranches)
{
    CashEntry fuel = ledgerOut(QStringLiteral("Carburant"), 250, QStringLiteral("USD"));
    fuel.label = QStringLiteral("Plein du camion");
    fuel.beneficiary = QStringLiteral("Station Lac");
    fuel.city = QStringLiteral("Nord");
    fuel.byName = QStringLiteral("Awa");
    CashEntry paper = ledgerOut(QStringLiteral("Bureau"), 12.5, QStringLiteral("CDF"));
    paper.kind = CashKind::annulation; // the journal's kind decides the columns
    paper.modeLabel = QStringLiteral("Mobile money");

    // The first flag adds the "Succursale" column, and the last one the notice that the period
    // holds too many entries.
    const QString path = test::await(journalPdf(true, CashKind::depense, {fuel, paper},
                                                QStringLiteral("Toutes les succursales"), QStringLiteral("Ce mois"), true));
    // The name comes from the journal's title and the perimeter, in lower case, with "_" for the
    // spaces and for the accented letter: "Dépenses" becomes "d_penses".
    EXPECT_EQ(path, inTemporary(QStringLiteral("d_penses_toutes_les_succursales_%1.pdf").arg(today())));
    PdfReadBack pdf(PdfReadBack::FromFile{}, path);

    // Whole amounts print without decimals and others with two: "250 USD" but "12,50 CDF".
    for (const char* text : {"Dépenses", "Toutes les succursales", "Période : Ce mois", "édité le ",
                             "Période trop chargée : ce rapport ne porte que sur les premières écritures.",
                             "Date", "Libellé", "Catégorie", "Bénéficiaire", "Succursale", "Par", "Sortie", "Moyen",
                             "05/03/2026 14:07", "Plein du camion", "Annulation", // an empty label: the entry's kind
                             "Station Lac", "Nord", "250 USD", "12,50 CDF", "Mobile money",
                             "Total de la période", "Devise", "Entrées", "Sorties", "2 écriture(s)"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(pdf.has(QStringLiteral("Taux")));
    EXPECT_EQ(pdf.title(), QStringLiteral("Dépenses - Toutes les succursales"));
}

TEST_F(CashLedgerPdfTest, TheColumnsFollowTheJournalsKind)
{
    CashEntry exchange = ledgerOut({}, 100, QStringLiteral("USD"));
    exchange.kind = CashKind::change;
    // The amounts agree with the rate: 100 USD at 2850 gives 285000 CDF.
    exchange.amountIn = 285000;
    exchange.deviseIn = QStringLiteral("CDF");
    exchange.rate = 2850;
    exchange.city = QStringLiteral("Nord");
    const QString change = test::await(journalPdf(false, CashKind::change, {exchange}, QStringLiteral("Nord"),
                                                  QStringLiteral("Aujourd'hui"), false));
    PdfReadBack exchangePdf(PdfReadBack::FromFile{}, change);
    for (const char* text : {"Opérations de change", "Taux", "2 850", "100 USD", "285 000 CDF", "1 écriture(s)"})
        EXPECT_TRUE(exchangePdf.has(QString::fromUtf8(text))) << text;
    // A journal of one branch has no branch column, and a change journal shows the rate instead of
    // the payment means and the category.
    for (const char* text : {"Succursale", "Moyen", "Catégorie", "Période trop chargée"})
        EXPECT_FALSE(exchangePdf.has(QString::fromUtf8(text))) << text;

    // A currency with exits only shows 0 under "Entrées".
    const QString income = test::await(journalPdf(false, CashKind::entree, {}, QStringLiteral("Sud"),
                                                  QStringLiteral("Ce mois"), false));
    EXPECT_EQ(QFileInfo(income).fileName(), QStringLiteral("entr_es_hors_vente_sud_%1.pdf").arg(today()));
    PdfReadBack incomePdf(PdfReadBack::FromFile{}, income);
    for (const char* text : {"Entrées hors vente", "Entrée", "Moyen", "0 écriture(s)"})
        EXPECT_TRUE(incomePdf.has(QString::fromUtf8(text))) << text;
    for (const char* text : {"Succursale", "Bénéficiaire", "Taux"})
        EXPECT_FALSE(incomePdf.has(QString::fromUtf8(text))) << text;
}

TEST_F(CashLedgerPdfTest, TheBudgetDocumentAndItsFile)
{
    const QList<CashEntry> entries = {
        ledgerOut(QStringLiteral("Loyer"), 300, QStringLiteral("USD")),
        ledgerOut(QStringLiteral("Carburant"), 500000, QStringLiteral("CDF")),
        ledgerOut(QString(), 12.5, QStringLiteral("USD")),
        ledgerIn(7, QStringLiteral("USD")),
    };
    const QString first = test::await(budgetPdf({}, QStringLiteral("Nord"), QStringLiteral("Ce mois"), false));
    EXPECT_EQ(first, inTemporary(QStringLiteral("budget_depenses_nord_%1.pdf").arg(today())));
    // Read now, because the second export below writes to the same path.
    EXPECT_TRUE(PdfReadBack(PdfReadBack::FromFile{}, first).has(QStringLiteral("Aucune dépense sur cette période.")));

    // A second export the same day replaces the first.
    const QString second = test::await(budgetPdf(entries, QStringLiteral("Nord"), QStringLiteral("Ce mois"), true));
    // The name depends on the perimeter and the day, not on the entries or the notice flag.
    EXPECT_EQ(second, first);
    PdfReadBack pdf(PdfReadBack::FromFile{}, second);
    EXPECT_EQ(pdf.title(), QStringLiteral("Budget des dépenses - Nord"));
    // "312,50" is the USD total, 300 + 12.5. The 7 USD that came in is no expense and stays out of
    // it.
    for (const char* text : {"Budget des dépenses", "Nord",
                             "Période trop chargée : ces totaux ne portent que sur les premières écritures.",
                             "Catégorie", "Nombre", "(sans catégorie)", "Loyer", "500 000", "312,50", "12,50", "TOTAL"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(pdf.has(QStringLiteral("Aucune dépense")));
    const QString all = pdf.all();
    // 500000 CDF outweighs 312.5 USD, so CDF is the first currency column. Lines sort on that
    // column, which puts Carburant before Loyer, as Loyer has no CDF.
    EXPECT_LT(all.indexOf(QStringLiteral("CDF")), all.indexOf(QStringLiteral("USD")));
    EXPECT_LT(all.indexOf(QStringLiteral("Carburant")), all.indexOf(QStringLiteral("Loyer")));

    // A perimeter ending in a sign leaves a doubled "_" before the date.
    const QString odd = test::await(budgetPdf({}, QStringLiteral("Nord / Sud!"), QStringLiteral("Ce mois"), false));
    // The run " / " shrinks to one "_", the "!" gives another, and the separator before the date
    // adds the second of the pair.
    EXPECT_EQ(QFileInfo(odd).fileName(), QStringLiteral("budget_depenses_nord_sud__%1.pdf").arg(today()));
}

} // namespace
