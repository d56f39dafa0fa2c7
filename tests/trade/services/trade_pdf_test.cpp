/*
 * Composes trade documents into PDF bytes, then reads the text, title and page count back to check
 * what a reader of the document would see. Most tests go through a synchronous helper without a
 * logo; the last one awaits the full build. Amount formatting is checked separately, since the
 * printed totals rely on the same style.
 */
#include "trade/services/trade_pdf.h"

#include "common/documents/pdf_document.h"
#include "common/models/montant_texte.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::PdfReadBack;
using models::TradeDoc;
using models::TradeDocType;
using services::TradePdf;

namespace {

// Repeats one line of 1000 USD × 2.5, that is 2 500 USD each, so the line count alone controls the
// length of the document. The creation date is fixed because it is printed.
TradeDoc tradePdfDoc(TradeDocType type, int lines = 1)
{
    TradeDoc d;
    d.type = type;
    d.number = type == TradeDocType::po ? "BC1772445600" : "PF1772445600";
    d.partyName = "Kin Bureau";
    d.partyPhone = "243810000001";
    d.byName = "Awa";
    d.createdAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    models::TradeLine l;
    l.name = "Rame A4";
    l.devise = "USD";
    l.price = 1000;
    l.qte = 2.5;
    for (int i = 0; i < lines; ++i)
        d.lines << l;
    return d;
}

// Passes an empty image as the logo, which lets the document be composed without waiting for a
// download.
QByteArray tradePdfBuilt(const TradeDoc& d, const models::InvoiceSettings& s = {})
{
    return TradePdf::compose(d, s, QImage()).build();
}

TEST(TradePdfAmounts, GroupedWithADecimalComma)
{
    // Decimals appear only when there is a fraction, and then with two digits: 1500 gives "1 500"
    // but 1234.5 gives "1 234,50". The minus sign stays attached to the first group.
    const QList<std::pair<double, QString>> cases{
        {3, "3"}, {1500, "1 500"}, {1234.5, "1 234,50"}, {2.5, "2,50"}, {1234567, "1 234 567"}, {0, "0"}, {-1500, "-1 500"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(models::montantTexte(value), text) << value;
}

TEST(TradePdf, PurchaseOrderContent)
{
    TradeDoc d = tradePdfDoc(TradeDocType::po);
    d.partyAddress = "Av. du Commerce 12";
    d.validUntil = QDateTime(QDate(2026, 3, 16), QTime(10, 0)); // never printed on a purchase order
    // A second currency must get its own total instead of being added to the first: 2.5 × 1000 = 2
    // 500 USD and 3 × 500 = 1 500 CDF.
    models::TradeLine cdf;
    cdf.name = "Stylo";
    cdf.devise = "CDF";
    cdf.price = 500;
    cdf.qte = 3;
    d.lines << cdf;
    d.note = "Livrer vendredi";
    models::InvoiceSettings s;
    s.companyName = "Zerya Demo";
    s.rccm = "CD/KIN/1";
    s.footer = "Merci de votre confiance";
    const PdfReadBack pdf(tradePdfBuilt(d, s));
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_EQ(pdf.title(), "BON DE COMMANDE BC1772445600");
    for (const QString& expected :
         {QString("Zerya Demo"), QString("RCCM CD/KIN/1"), QString("N° BC1772445600"), QString("02/03/2026"),
          QString("FOURNISSEUR"), QString("Kin Bureau"), QString("Av. du Commerce 12"), QString("PU achat"),
          QString("2,50"), QString("1 000 USD"), QString("2 500 USD"), QString("TOTAL USD : 2 500"),
          QString("TOTAL CDF : 1 500"), QString("Note : Livrer vendredi"), QString("Émis par"),
          QString("Merci de votre confiance"), QString("Document émis électroniquement, valable sans signature.")})
        EXPECT_TRUE(pdf.has(expected)) << expected.toStdString() << "\n" << pdf.flat().toStdString();
    EXPECT_FALSE(pdf.has("Valable jusqu'au"));
    // Page numbers are left out when the document has a single page.
    EXPECT_FALSE(pdf.has("Page 1 sur"));
}

TEST(TradePdf, ProformaValidityEmptySettingsAndPageNumbers)
{
    // Ninety lines are enough to need more than one page, which brings in the page numbers.
    TradeDoc d = tradePdfDoc(TradeDocType::proforma, 90);
    d.partyName.clear();
    d.partyPhone.clear();
    d.validUntil = QDateTime(QDate(2026, 3, 16), QTime(10, 0));
    const PdfReadBack pdf(tradePdfBuilt(d));
    ASSERT_GE(pdf.pages(), 2);
    const int total = pdf.pages();
    for (int i = 0; i < total; ++i)
        EXPECT_TRUE(pdf.text(i).simplified().contains(QString("Page %1 sur %2").arg(i + 1).arg(total))) << i;
    // With default settings a generic company name takes the place of the missing one, and a
    // client without name or phone is printed as a dash.
    EXPECT_TRUE(pdf.has("Votre entreprise"));
    EXPECT_TRUE(pdf.has("FACTURE PROFORMA"));
    EXPECT_TRUE(pdf.has("Valable jusqu'au 16/03/2026"));
    EXPECT_TRUE(pdf.has("CLIENT -"));
    EXPECT_TRUE(pdf.has("Proforma sans valeur comptable"));

    // A proforma without a validity date must drop the whole phrase, not print it with an empty
    // date.
    TradeDoc noValidity = tradePdfDoc(TradeDocType::proforma);
    const PdfReadBack plain(tradePdfBuilt(noValidity));
    EXPECT_FALSE(plain.has("Valable jusqu'au"));
}

TEST(TradePdf, BuildWithoutLogoAddress)
{
    // Covers the awaited entry point, which the other tests bypass; only the opening bytes of a
    // PDF file are checked.
    const QByteArray bytes = test::await(TradePdf::build(tradePdfDoc(TradeDocType::po), {}));
    EXPECT_TRUE(bytes.startsWith("%PDF"));
}

} // namespace
