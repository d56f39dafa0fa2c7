/*
 * Builds thermal receipts and reads the PDF bytes back to check their wording, order, page size
 * and QR codes. Small helpers assemble an operation from lines and payments, and ticketTestBuild
 * awaits the build and parses its result, so a test mostly alters the operation before that call.
 * Amounts stay apart by currency: a line in CDF brings a second total, not a conversion. The
 * read-back joins the page's text, so one expected string can span several cells of a row.
 */
#include "operations/services/thermal_receipt_pdf.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;
using namespace zerya::operations;
using zerya::test::OperationsPdfReadBack;

namespace {

// Given as local time and stored in UTC. The ticket is expected to show 14h30, so it must convert
// back to local time, and the tests hold in whatever zone they run.
const QDateTime kTicketTestAt = QDateTime(QDate(2025, 3, 5), QTime(14, 30)).toUTC();

// `pv` is the price of one unit: 1500 with a quantity of 2 prints as 3 000.
OperationLine ticketTestLine(const QString& name, double pv, qint64 qte, const QString& devise = QStringLiteral("USD"))
{
    OperationLine line;
    line.name = name;
    line.pv = pv;
    line.qte = qte;
    line.devise = devise;
    return line;
}

// `byName` is what the ticket shows beside "Agent"; left empty, the payment names nobody.
OperationPayment ticketTestPayment(double amount, const QString& devise, const QString& by = {})
{
    OperationPayment payment;
    payment.amount = amount;
    payment.devise = devise;
    payment.at = kTicketTestAt;
    payment.byName = by;
    return payment;
}

// The total is written twice, in `due` and as the price of the only line, and `paid` is doubled by
// a payment in USD. A test that replaces the lines or payments leaves `due` and `paid` as they
// were, so it must keep the figures in step itself where that matters.
FieldOperation ticketTestOperation(OperationKind kind, double total, double paid)
{
    FieldOperation op;
    op.id = QStringLiteral("op1");
    op.kind = kind;
    op.invoiceNumber = QStringLiteral("VTE-0007");
    op.createdAt = kTicketTestAt;
    op.contactName = QStringLiteral("Jean Kabila");
    op.phone = QStringLiteral("+243810000000");
    op.city = QStringLiteral("Gombe");
    op.paymentModeLabel = QStringLiteral("Espèces");
    op.due = total;
    op.paid = paid;
    op.lines << ticketTestLine(QStringLiteral("Ampoule LED"), total, 1);
    // An unpaid operation gets an empty payment list rather than a payment of zero.
    if (paid > 0)
        op.payments << ticketTestPayment(paid, QStringLiteral("USD"), QStringLiteral("Marie"));
    return op;
}

InvoiceSettings ticketTestSettings()
{
    InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kin Énergie");
    settings.phone = QStringLiteral("+243 99 000 00 00");
    settings.footer = QStringLiteral("Garantie 6 mois");
    return settings;
}

// The logo is left empty, so these receipts are built without a picture.
OperationsPdfReadBack ticketTestBuild(const FieldOperation& op, const QList<FieldOperation>& dettes = {},
                                      bool duplicata = false)
{
    auto task = ThermalReceiptPdf::build(op, ticketTestSettings(), dettes, duplicata, QByteArray());
    return OperationsPdfReadBack(test::await(std::move(task)));
}

TEST(ThermalReceiptPdf, TitlesAndJobNames)
{
    // Only the amount paid separates these two: 100 of 100 earns "ACQUITTÉE", 70 of 100 leaves the
    // plain title.
    FieldOperation settled = ticketTestOperation(OperationKind::invoice, 100, 100);
    FieldOperation open = ticketTestOperation(OperationKind::invoice, 100, 70);
    EXPECT_EQ(ThermalReceiptPdf::titre(settled), QStringLiteral("FACTURE ACQUITTÉE"));
    EXPECT_EQ(ThermalReceiptPdf::titre(open), QStringLiteral("FACTURE"));
    EXPECT_EQ(ThermalReceiptPdf::titre(ticketTestOperation(OperationKind::sale, 1, 1)), QStringLiteral("REÇU DE VENTE"));
    EXPECT_EQ(ThermalReceiptPdf::titre(ticketTestOperation(OperationKind::demo, 1, 1)), QStringLiteral("REÇU D'AVANCE"));
    EXPECT_EQ(ThermalReceiptPdf::fileName(open), QStringLiteral("VTE-0007-ticket.pdf"));
    EXPECT_EQ(ThermalReceiptPdf::fileName(open, true), QStringLiteral("VTE-0007-duplicata-ticket.pdf"));
    // An empty number is not replaced by anything: only the suffix remains as the file name.
    open.invoiceNumber.clear();
    EXPECT_EQ(ThermalReceiptPdf::fileName(open), QStringLiteral("-ticket.pdf"));

    const OperationsPdfReadBack duplicate = ticketTestBuild(settled, {}, true);
    EXPECT_TRUE(duplicate.has(QStringLiteral("DUPLICATA")));
    // The duplicate mark takes the title's place instead of joining it, since this settled invoice
    // would otherwise bear that title.
    EXPECT_FALSE(duplicate.has(QStringLiteral("FACTURE ACQUITTÉE")));
    EXPECT_EQ(duplicate.title(), QStringLiteral("Reçu VTE-0007"));
}

TEST(ThermalReceiptPdf, ContentComesInTicketOrder)
{
    FieldOperation op = ticketTestOperation(OperationKind::sale, 0, 3000);
    // Replaces the free line made from the total of 0. Two at 1 500 make 3 000, which equals the
    // amount paid, so the ticket ends on "PAYÉ".
    op.lines = {ticketTestLine(QStringLiteral("Ampoule LED"), 1500, 2)};
    const OperationsPdfReadBack pdf = ticketTestBuild(op);
    const QStringList order = {"Kin Énergie", "Tél : +243 99 000 00 00", "REÇU DE VENTE", "N.", "VTE-0007",
                               "05/03/2025 14h30", "Client", "Jean Kabila", "Tél", "+243810000000",
                               "Succursale", "Gombe", "Paiement", "Espèces", "Agent", "Marie", "Ampoule LED",
                               "2 x 1 500 USD 3 000 USD", "TOTAL", "Payé", "Solde", "PAYÉ", "Garantie 6 mois",
                               "Merci de votre confiance", "Ticket édité le "};
    qsizetype previous = -1;
    for (const QString& text : order) {
        // Each search starts just past the start of the previous match, so a label that comes
        // back, such as "Tél", is found at its next place. A missing text gives -1, which is never
        // above `previous`, and the ASSERT stops there because later positions would mean nothing.
        const qsizetype at = pdf.flat().indexOf(text, previous + 1);
        ASSERT_GT(at, previous) << text.toStdString();
        previous = at;
    }
    // The code stands on the last page and holds the bare invoice number.
    EXPECT_EQ(pdf.qrCodes(pdf.pages() - 1, 5), QStringList{QStringLiteral("VTE-0007")});
}

TEST(ThermalReceiptPdf, OnePageAtTheRollsWidthWithItsAccents)
{
    FieldOperation op = ticketTestOperation(OperationKind::invoice, 100, 70);
    // Adds 37.5 to the lines. With 70 paid against at least 100, something is still owed and the
    // "RESTE À PAYER" row appears.
    op.lines << ticketTestLine(QStringLiteral("Câble électrique"), 12.5, 3);
    const OperationsPdfReadBack pdf = ticketTestBuild(op);
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_NEAR(pdf.size(0).width(), 229.606, 0.5) << "81 mm";
    // 841.89 points are 297 mm, the height of an A4 sheet.
    EXPECT_LT(pdf.size(0).height(), 841.89) << "as long as the receipt, not an A4 sheet";
    // The text is there to read back: the page is text, not a picture.
    for (const char* text : {"FACTURE", "Tél : ", "Câble électrique", "Payé", "RESTE À PAYER", "Ticket édité le ",
                             " à "})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
}

TEST(ThermalReceiptPdf, TotalsEndWithWhatIsLeftAndComeByCurrency)
{
    const OperationsPdfReadBack open = ticketTestBuild(ticketTestOperation(OperationKind::invoice, 100, 70));
    EXPECT_TRUE(open.has(QStringLiteral("RESTE À PAYER")));
    // 100 - 70 = 30. An open balance changes the label as well, so "Solde" must be absent.
    EXPECT_TRUE(open.has(QStringLiteral("30 USD")));
    EXPECT_FALSE(open.has(QStringLiteral("Solde")));

    FieldOperation two = ticketTestOperation(OperationKind::sale, 10, 0);
    two.lines << ticketTestLine(QStringLiteral("Câble"), 5000, 1, QStringLiteral("CDF"));
    // `paid` stays 0 here, so the paid amounts by currency can only come from these payments. Each
    // one settles the line of its own currency.
    two.payments = {ticketTestPayment(10, QStringLiteral("USD")), ticketTestPayment(5000, QStringLiteral("CDF"))};
    const OperationsPdfReadBack pdf = ticketTestBuild(two);
    EXPECT_EQ(pdf.flat().count(QStringLiteral("TOTAL")), 2);
    // The CDF block comes first although the USD line was added first: the blocks do not follow
    // the order of the lines.
    EXPECT_TRUE(pdf.has(QStringLiteral("TOTAL 5 000 CDF Payé 5 000 CDF Solde PAYÉ TOTAL 10 USD Payé 10 USD Solde PAYÉ")));

    FieldOperation none = ticketTestOperation(OperationKind::demo, 0, 20);
    // With no line to list, the ticket falls back on a "Prestation" row.
    none.lines.clear();
    none.due = 80;
    EXPECT_TRUE(ticketTestBuild(none).has(QStringLiteral("Prestation")));
}

TEST(ThermalReceiptPdf, DiscountAndTaxRowsWhenTheDetailHasThem)
{
    FieldOperation op = ticketTestOperation(OperationKind::sale, 400, 406);
    op.remiseType = RemiseType::montant;
    op.remiseValeur = 50;
    // In order: 400 before discount, 50 off, 350 before tax, 56 of VAT (16% of 350) and 406 to
    // pay. The line alone tells only 400, so the other rows rest on this detail.
    op.totalsDetail[QStringLiteral("USD")] = TotauxDevise{400, 50, 350, 56, 406};
    const OperationsPdfReadBack pdf = ticketTestBuild(op);
    for (const char* text : {"Sous-total", "Remise 50 USD", "-50 USD", "Hors taxes", "350 USD", "TVA", "56 USD",
                             "406 USD"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
}

TEST(ThermalReceiptPdf, EarlierDebtsLengthenTheOnePageWithTheirTotals)
{
    QList<FieldOperation> dettes;
    // Each debt leaves 100 - 90 = 10 USD. The eighth also has a CDF line that no payment covers,
    // so it owes in two currencies.
    for (int i = 1; i <= 8; ++i) {
        FieldOperation dette = ticketTestOperation(OperationKind::invoice, 100, 90);
        dette.invoiceNumber = QStringLiteral("FAC-%1").arg(i);
        if (i == 8)
            dette.lines << ticketTestLine(QStringLiteral("Câble"), 2500, 1, QStringLiteral("CDF"));
        dettes << dette;
    }
    const OperationsPdfReadBack shortOne = ticketTestBuild(ticketTestOperation(OperationKind::sale, 10, 10));
    const OperationsPdfReadBack pdf = ticketTestBuild(ticketTestOperation(OperationKind::sale, 10, 10), dettes);
    // A roll is cut to length: never a second page, longer paper instead.
    ASSERT_EQ(pdf.pages(), 1);
    // Both tickets carry the same sale, so the extra height, over 100 points or about 35 mm, is
    // due to the debts alone.
    EXPECT_GT(pdf.size(0).height(), shortOne.size(0).height() + 100);
    EXPECT_GT(pdf.size(0).height(), 323.15) << "longer than the 114 mm the pages used to be cut at";
    EXPECT_TRUE(pdf.has(QStringLiteral("SITUATION DE VOTRE COMPTE")));
    EXPECT_TRUE(pdf.has(QStringLiteral("FAC-8 05/03/2025 reste 10 USD reste 2 500 CDF")));
    // One for each of the eight USD balances and one for the CDF balance of FAC-8.
    EXPECT_EQ(pdf.flat().count(QStringLiteral("reste")), 9);
    // 8 x 10 = 80 USD, with the 2 500 CDF kept on a row of its own.
    EXPECT_TRUE(pdf.has(QStringLiteral("TOTAL DÛ (hors ce jour) 80 USD TOTAL DÛ (hors ce jour) 2 500 CDF")));
    EXPECT_LT(pdf.at(QStringLiteral("SITUATION DE VOTRE COMPTE")), pdf.at(QStringLiteral("Merci de votre confiance")));
    // Only the sale's own number is encoded; the debts' numbers get no code.
    EXPECT_EQ(pdf.qrCodes(0, 5), QStringList{QStringLiteral("VTE-0007")});
}

TEST(ThermalReceiptPdf, NoInvoiceNumberMeansNoQrCode)
{
    FieldOperation op = ticketTestOperation(OperationKind::sale, 10, 10);
    // The QR code holds the invoice number, so an empty number leaves nothing to encode. The rest
    // of the ticket must still be printed down to its closing line.
    op.invoiceNumber.clear();
    const OperationsPdfReadBack pdf = ticketTestBuild(op);
    for (int page = 0; page < pdf.pages(); ++page)
        EXPECT_TRUE(pdf.qrCodes(page, 5).isEmpty()) << page;
    EXPECT_TRUE(pdf.has(QStringLiteral("Merci de votre confiance")));
}

} // namespace
