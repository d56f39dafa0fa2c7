/*
 * Checks the VAT report from an in-memory report to the text read back from its PDF. Two of the
 * tests render the document directly, while the last goes through tvaReportPdf, which writes a
 * file and gives back its path. The amounts are set by hand, so what is tested is how figures are
 * laid out and written, not how VAT is worked out.
 */
#include "operations/services/tva_report_pdf.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::operations;
using zerya::test::OperationsPdfReadBack;

namespace {

// Only `ttc` is derived, as 100 + `tva`: 2.35 gives 102.35. The other amounts are fixed and do not
// follow from the discount or the rate.
TvaLigne tvaPdfLigne(const QString& produit, double remise, double taux, double tva)
{
    TvaLigne l;
    l.date = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
    l.facture = QStringLiteral("F1001");
    l.client = QStringLiteral("Jean Kabila");
    l.operateur = QStringLiteral("Awa");
    l.produit = produit;
    l.qte = 2;
    l.pu = 59;
    l.remise = remise;
    l.ht = 100;
    l.taux = taux;
    l.tva = tva;
    l.ttc = 100 + tva;
    l.devise = QStringLiteral("USD");
    return l;
}

TvaRapport tvaPdfRapport()
{
    TvaRapport r;
    // The lines sit on the edges of the formatting: a discount just under 0.01 and one exactly on
    // it, a rate of zero, and a VAT amount with decimals.
    r.lignes << tvaPdfLigne(QStringLiteral("Panneau"), 0.009, 18, 18) << tvaPdfLigne(QStringLiteral("Câble"), 0.01, 0, 0)
             << tvaPdfLigne(QStringLiteral("Batterie"), 0, 16, 2.35);
    // Indexing the map creates the USD entry that the next line fills: 3 x 100 = 300, 18 + 0 +
    // 2.35 = 20.35, and 320.35 together.
    TvaTotal& usd = r.totaux[QStringLiteral("USD")];
    usd = {QStringLiteral("USD"), 300, 20.35, 320.35};
    return r;
}

OperationsPdfReadBack tvaPdfRead(const TvaRapport& report, const models::InvoiceSettings& settings)
{
    const documents::PdfDocument doc = tvaReportDocument(std::nullopt, QStringLiteral("Goma"),
                                                         QStringLiteral("du 1 mars 2026 au 15 mars 2026"), report,
                                                         settings);
    return OperationsPdfReadBack(doc.build());
}

} // namespace

TEST(TvaReportPdf, LinesTotalsAndPlainNumbers)
{
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kin Énergie");
    const OperationsPdfReadBack pdf = tvaPdfRead(tvaPdfRapport(), settings);
    EXPECT_EQ(pdf.title(), QStringLiteral("Rapport de TVA - Kin Énergie"));
    EXPECT_TRUE(pdf.has("RAPPORT DE TVA"));
    EXPECT_TRUE(pdf.has("Goma"));
    EXPECT_TRUE(pdf.has("du 1 mars 2026 au 15 mars 2026"));
    EXPECT_TRUE(pdf.has("04/03/2026"));
    EXPECT_TRUE(pdf.has("09:05"));
    EXPECT_TRUE(pdf.has("18 (18%)"));
    // Decimals take a comma, while whole amounts such as 18 show none.
    EXPECT_TRUE(pdf.has("2,35 (16%)"));
    // 0.009 is no discount; 0.01 is one. A line without VAT shows "-".
    EXPECT_FALSE(pdf.has("0.009"));
    EXPECT_TRUE(pdf.has("0,01"));
    // The cells in row order: quantity, unit price, discount, amount before tax, VAT, amount with
    // tax and currency.
    EXPECT_TRUE(pdf.has("Câble 2 59 0,01 100 - 100 USD")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("Totaux par devise"));
    EXPECT_TRUE(pdf.has("USD 300 20,35 320,35"));
    EXPECT_TRUE(pdf.has("3 ligne(s) de vente"));
    EXPECT_LT(pdf.at("Panneau"), pdf.at("Batterie"));
}

TEST(TvaReportPdf, EmptyReport)
{
    // A default report has neither lines nor totals: a notice is shown and the section of totals
    // by currency is left out.
    const OperationsPdfReadBack pdf = tvaPdfRead(TvaRapport(), models::InvoiceSettings());
    EXPECT_TRUE(pdf.has("Aucune vente sur cette periode."));
    EXPECT_FALSE(pdf.has("Totaux par devise"));
}

TEST(TvaReportPdf, WrittenWithoutInvoiceSettings)
{
    auto task = tvaReportPdf(QStringLiteral("Toutes les succursales"), QStringLiteral("du 1 mars 2026 au 15 mars 2026"),
                             tvaPdfRapport(), models::InvoiceSettings());
    const QString path = test::await(std::move(task));
    // The branch label goes into the name in lower case with underscores for spaces. More follows
    // it, so only the start is compared.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("rapport_tva_toutes_les_succursales_")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const OperationsPdfReadBack pdf(file.readAll());
    // The default settings have no company name, and the title keeps its separator with nothing
    // after it.
    EXPECT_EQ(pdf.title(), QStringLiteral("Rapport de TVA - "));
    EXPECT_TRUE(pdf.has("Toutes les succursales"));
    // Closed before removal, because Windows does not delete a file that is still open.
    file.close();
    QFile::remove(path);
}
