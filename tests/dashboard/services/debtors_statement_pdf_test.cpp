/*
 * Renders debtor invoices to PDF bytes and reads the text back, so the assertions bear on what a
 * reader of the page would find. dspDebt builds an unpaid invoice with a single line, and the
 * tests add lines, payments or a WhatsApp number to it. One test checks the wording and amounts on
 * a single page, the other what must be repeated when the table runs over several.
 */
#include "dashboard/services/debtors_statement_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::FieldOperation;

namespace {

// Without a due date the operation's dueDate is left as constructed. The creation date is fixed at
// 5 March 2025, which the DATE column is checked against.
FieldOperation dspDebt(const QString& client, double total, const QString& devise, std::optional<QDate> due)
{
    FieldOperation op;
    op.kind = models::OperationKind::invoice;
    op.contactName = client;
    op.phone = "+243810000000";
    op.createdAt = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    models::OperationLine line;
    line.name = "Pompe";
    line.pv = total;
    line.devise = devise;
    op.lines << line;
    if (due)
        op.dueDate = QDateTime(*due, QTime(0, 0));
    return op;
}

} // namespace

TEST(DebtorsStatementPdf, RowsHeaderAndFooter)
{
    // The name holds a curly apostrophe, an ellipsis character, an en dash and an em dash, the
    // signs the statement must turn into plain ones.
    FieldOperation two = dspDebt("L’atelier… Kivu – Nord — Sud", 150, "USD", QDate(2025, 4, 1));
    models::OperationLine cdf;
    cdf.name = "Filtre";
    cdf.pv = 20000.5;
    cdf.devise = "CDF";
    two.lines << cdf;
    // Differs from the phone set by dspDebt, so finding it proves which number the WHATSAPP column
    // prints.
    two.client.telWhatsapp = "+243999";
    models::OperationPayment part;
    part.amount = 20;
    part.devise = "USD";
    FieldOperation paidPart = dspDebt("Awa", 100, "USD", std::nullopt);
    paidPart.payments << part;

    const QByteArray bytes = test::await(dashboard::debtorsPdf({two, paidPart}, 2025));
    const test::PdfReadBack pdf(bytes);
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_EQ(pdf.title(), "Créances 2025");
    EXPECT_TRUE(pdf.has("Clients debiteurs")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("2025"));
    EXPECT_TRUE(pdf.has("Edite le " + QDate::currentDate().toString("dd/MM/yyyy")));
    for (const char* heading : {"CLIENT", "WHATSAPP", "PAYE", "RESTE", "DATE", "ECHEANCE"})
        EXPECT_TRUE(pdf.has(heading)) << heading;
    EXPECT_TRUE(pdf.has("L'atelier... Kivu - Nord - Sud")) << "typographic signs folded";
    EXPECT_TRUE(pdf.has("+243999"));
    // Amounts in different currencies are joined, not added up. Decimals appear when there are
    // some: 150 stays bare, 20000.5 becomes 20 000,50.
    EXPECT_TRUE(pdf.has("150 USD + 20 000,50 CDF"));
    EXPECT_TRUE(pdf.has("20 USD"));
    // Awa owes 100 and has paid 20, which leaves 80.
    EXPECT_TRUE(pdf.has("80 USD"));
    EXPECT_TRUE(pdf.has("05/03/2025"));
    EXPECT_TRUE(pdf.has("01/04/2025"));
    EXPECT_TRUE(pdf.has("2 client(s) debiteur(s)."));
    EXPECT_TRUE(pdf.has("Page 1 sur 1"));
    pdf.shoot(0, "debtors-statement");

    EXPECT_EQ(dashboard::debtorsText("a’b…c–d—e"), "a'b...c-d-e");
    EXPECT_EQ(dashboard::debtorsFileName(2025), "creances_2025.pdf");
}

TEST(DebtorsStatementPdf, HeaderAndHeadingOnEveryPage)
{
    QList<FieldOperation> rows;
    // Numbers are padded to two digits, from "Client 00" to "Client 89", so the last name sought
    // below proves that the final row was printed.
    for (int i = 0; i < 90; ++i)
        rows << dspDebt(QStringLiteral("Client %1").arg(i, 2, 10, QChar('0')), 10, "USD", std::nullopt);
    const QByteArray bytes = test::await(dashboard::debtorsPdf(rows, 2024));
    const test::PdfReadBack pdf(bytes);
    // With a single page the loop below would prove nothing about repetition, so the test stops
    // here.
    ASSERT_GE(pdf.pages(), 2);
    for (int page = 0; page < pdf.pages(); ++page) {
        EXPECT_TRUE(pdf.text(page).contains("Clients debiteurs")) << page;
        EXPECT_TRUE(pdf.text(page).contains("ECHEANCE")) << page;
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages())))
            << page;
    }
    EXPECT_TRUE(pdf.has("90 client(s) debiteur(s)."));
    EXPECT_TRUE(pdf.has("Client 89"));
}
