/*
 * Checks the profit report from its amount texts up to the file on disk. prpBuild makes the
 * document in memory with a fixed company, branch and period, and its text is read back to verify
 * totals per currency, daily rows and optional lines. The last test goes through the asynchronous
 * writer instead, to cover the file name and the heading repeated over pages.
 */
#include "dashboard/services/profit_report_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QFileInfo>

using namespace zerya;
using dashboard::LigneProfit;

namespace {

QDateTime prpDay(int d)
{
    return QDateTime(QDate(2025, 3, d), QTime(0, 0));
}

// tronque stands for a reading that was cut short; it makes the report carry its warning.
QByteArray prpBuild(const QList<LigneProfit>& rows, bool tronque = false)
{
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kivu Énergie");
    const documents::PdfDocument doc = dashboard::profitReportDocument(
        std::nullopt, rows, QStringLiteral("Toutes les succursales"), QStringLiteral("Du 1 mars 2025 au 14 mars 2025"),
        settings, tronque);
    return doc.build();
}

TEST(ProfitReportPdf, AmountTexts)
{
    // Covers the awkward amounts: a negative zero must print as "0" without a sign, whole numbers
    // lose their decimals, and 1234.5 gets a thousands space and two decimals. The label's em dash
    // is folded while its accent stays.
    const QHash<QString, double> sommes{{"CDF", 4000}, {"USD", 2.5}, {"EUR", -0.0}, {"XAF", -1234.5}};
    EXPECT_EQ(dashboard::ligneTotal("Coût — total", {"CDF", "USD", "EUR", "XAF"},
                                    [&](const QString& d) { return sommes.value(d); }),
              (QStringList{"Coût - total", "4 000", "2,50", "0", "-1 234,50"}));
}

TEST(ProfitReportPdf, TotalsAndDaysReadBack)
{
    // Rows in USD then CDF: the totals' columns are ascending all the same.
    const QList<LigneProfit> rows{
        {prpDay(14), "USD", 150, 80, 30, 500, 20},
        {prpDay(14), "CDF", 7500, 3000, 0, 0.009, 0},
        {prpDay(12), "USD", 10, 0, 70, 0, 0},
    };
    const test::PdfReadBack pdf(prpBuild(rows));
    EXPECT_EQ(pdf.title(), "Profit - Kivu Énergie");
    EXPECT_TRUE(pdf.has("PROFIT"));
    EXPECT_TRUE(pdf.has("Toutes les succursales"));
    EXPECT_TRUE(pdf.has("Du 1 mars 2025 au 14 mars 2025"));
    EXPECT_FALSE(pdf.has("Periode trop large"));
    // Compares positions in the text: the currency headings must come before the first total.
    EXPECT_LT(pdf.at("CDF USD"), pdf.at("Ventes hors taxes"));
    // Totals are kept per currency over all days: 150 + 10 gives 160 USD, beside 7 500 CDF.
    EXPECT_TRUE(pdf.has("Ventes hors taxes 7 500 160"));
    EXPECT_TRUE(pdf.has("Cout de la marchandise -3 000 -80"));
    EXPECT_TRUE(pdf.has("MARGE BRUTE 4 500 80"));
    EXPECT_TRUE(pdf.has("dont remises accordees 0 -20"));
    EXPECT_TRUE(pdf.has("Charges 0 -100"));
    // For USD, sales of 160 less a cost of 80 leave 80, and charges of 30 + 70 bring that to -20.
    // Investments stay out of it.
    EXPECT_TRUE(pdf.has("MARGE NETTE (brut - charges) 4 500 -20"));
    // In the totals 0.009 is rounded to 0,01; the 500 USD is enough to have the line printed.
    EXPECT_TRUE(pdf.has("Investissements (hors calcul) 0,01 500"));
    EXPECT_TRUE(pdf.has("Date Devise Ventes H.T. Coût march. Marge brute Charges Marge nette Investis."));
    EXPECT_TRUE(pdf.has("14/03/2025 USD 150 80 70 30 40 500"));
    // 0.009 of investment: an empty cell.
    EXPECT_TRUE(pdf.has("14/03/2025 CDF 7 500 3 000 4 500 0 4 500 12/03/2025"));
    EXPECT_TRUE(pdf.has("12/03/2025 USD 10 0 10 70 -60"));
    EXPECT_TRUE(pdf.has("La TVA ne figure pas dans ces chiffres"));
}

TEST(ProfitReportPdf, OptionalRowsEmptyAndTruncated)
{
    // With 0.009 invested and 0.005 discounted as the sole amounts, both optional lines are left
    // out. The net margin is 10 - 4 - 1 = 5.
    const test::PdfReadBack plain(prpBuild({{prpDay(3), "USD", 10, 4, 1, 0.009, 0.005}}));
    EXPECT_FALSE(plain.has("dont remises"));
    EXPECT_FALSE(plain.has("Investissements (hors calcul)"));
    EXPECT_TRUE(plain.has("MARGE NETTE (brut - charges) 5"));

    // The warning even without rows.
    const test::PdfReadBack empty(prpBuild({}, true));
    EXPECT_TRUE(empty.has("Periode trop large : tout n'a pas ete lu, les totaux sont incomplets. Resserrez les dates."));
    EXPECT_TRUE(empty.has("Aucune vente ni depense sur cette periode."));
    EXPECT_FALSE(empty.has("Totaux de la periode"));
}

TEST(ProfitReportPdf, LongReportRepeatsItsHeadingAndIsWrittenUnderItsName)
{
    QList<LigneProfit> rows;
    // The remainder keeps the days within 1 to 28 March, and the currencies take turns.
    for (int i = 0; i < 300; ++i)
        rows << LigneProfit{prpDay(1 + i % 28), QStringList{"CDF", "EUR", "USD"}.at(i % 3), 100.0 + i, 40, 5, 0, 0};
    models::InvoiceSettings settings;
    settings.companyName = "Kin";
    const QString path = test::await(dashboard::profitReportPdf(rows, QStringLiteral("Gombé"),
                                                               QStringLiteral("Du 1 mars 2025 au 28 mars 2025"),
                                                               settings, false));
    // The branch name is lower-cased and its accented letter does not survive: "Gombé" ends up as
    // "gomb" followed by two underscores.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("profit_gomb__")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QDate::currentDate().toString("yyyyMMdd") + ".pdf"));
    const test::PdfReadBack pdf(test::PdfReadBack::FromFile{}, path);
    ASSERT_GE(pdf.pages(), 3);
    // Every page the day table runs over starts with its heading.
    for (int p = 0; p < pdf.pages(); ++p)
        if (pdf.text(p).contains("/03/2025")) {
            EXPECT_TRUE(pdf.text(p).contains("Marge nette")) << p;
        }
    // A4 in points, compared after rounding to whole points so that small fractions don't matter.
    EXPECT_EQ(pdf.size(0).toSize(), QSizeF(595.28, 841.89).toSize());
    QFile::remove(path);
}

} // namespace
