/*
 * Builds account statements as PDF bytes, in the A4 and the thermal form, and reads their text
 * back to check it. One helper makes the debtor for all cases, with amounts in two currencies and
 * characters that a PDF font may lack. The checks cover wording, number format, currency order,
 * the file name and the flow over several pages.
 */
#include "debts/services/statement_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using debts::StatementPdf;
using test::PdfReadBack;

namespace {

// The overall totals are fixed and do not follow the number of invoices: 1234.5 USD less 40 paid
// leaves 1194.5 even with 30 of them. Checks on totals thus cannot be matched by an invoice's own
// 100, 40 and 60 USD.
models::Debtor stmtDebtor(int invoices = 1)
{
    QVariantList factures;
    for (int i = 0; i < invoices; ++i)
        factures.append(QVariantMap{{"invoiceNumber", QStringLiteral("FA-%1").arg(i)},
                                    {"createdAt", i == 0 ? QVariant() : QVariant(qint64(1700000000000))},
                                    {"totals", QVariantMap{{"USD", 100}, {"CDF", 3000}}},
                                    {"paid", QVariantMap{{"USD", 40}}},
                                    {"reste", QVariantMap{{"USD", 60}, {"CDF", 3000}}},
                                    {"lines", QVariantList{QVariantMap{{"name", "Riz — sac “luxe” 😀"},
                                                                       {"qte", 2.5},
                                                                       {"pv", 40},
                                                                       {"devise", "USD"}}}}});
    return models::Debtor::fromMap({{"entreprise", "Étoile & Fils"},
                                    {"phone", "24381"},
                                    {"factures", factures},
                                    {"du", QVariantMap{{"USD", 1234.5}, {"CDF", 3000}}},
                                    {"paye", QVariantMap{{"USD", 40}}},
                                    {"reste", QVariantMap{{"USD", 1194.5}, {"CDF", 3000}}}});
}

} // namespace

TEST(StatementPdf, FileNameKeepsOnlyPlainLettersAndDigits)
{
    EXPECT_EQ(StatementPdf::fileName(stmtDebtor()), "situation-_toile___Fils.pdf");
    // A fraction is written with two decimals and a comma, a whole quantity with none.
    EXPECT_EQ(StatementPdf::quantite(2.5), "2,50");
    EXPECT_EQ(StatementPdf::quantite(3), "3");
}

TEST(StatementPdf, BothFormsReadBack)
{
    models::InvoiceSettings settings;
    settings.companyName = "Kin Market";
    settings.phone = "+243 81";
    // The image bytes are deliberately unreadable: a bad logo must not keep the statement from
    // being built.
    const QByteArray a4 = test::await(StatementPdf::buildA4(stmtDebtor(), QByteArray("not an image"), settings));
    const PdfReadBack doc(a4);
    EXPECT_TRUE(doc.has("SITUATION DE COMPTE"));
    // Either spelling passes, so the check does not depend on whether the accent survives in the
    // text read back.
    EXPECT_TRUE(doc.has("Etoile & Fils") || doc.has("Étoile & Fils"));
    EXPECT_TRUE(doc.has("1 234,50 USD"));
    EXPECT_TRUE(doc.has("3 000 CDF"));
    EXPECT_TRUE(doc.has("DÉTAIL DES FACTURES OUVERTES"));
    // The long dash becomes a hyphen and the curly quotes straight ones. The match stops before
    // the emoji, so it says nothing about what replaces that.
    EXPECT_TRUE(doc.has("Riz - sac \"luxe\""));
    EXPECT_TRUE(doc.has("x2,50"));
    // CDF comes first although the invoice maps name USD first. Both were found above, so neither
    // index is the -1 of a missing text.
    EXPECT_LT(doc.flat().indexOf("CDF"), doc.flat().indexOf("USD"));

    // An empty array here means no logo at all, the other case besides an unreadable one.
    const QByteArray ticket = test::await(StatementPdf::buildThermal(stmtDebtor(), QByteArray(), settings));
    const PdfReadBack t(ticket);
    EXPECT_TRUE(t.has("RESTE A PAYER CDF"));
    EXPECT_TRUE(t.has("RESTE A PAYER USD"));
    EXPECT_TRUE(t.has("Merci de votre confiance"));
    EXPECT_LT(t.flat().indexOf("TOTAL FACTURE CDF"), t.flat().indexOf("TOTAL FACTURE USD"));
}

TEST(StatementPdf, LongStatementsFlowOverPagesWithoutARepeatedHeader)
{
    models::InvoiceSettings settings;
    settings.companyName = "Kin Market";
    const PdfReadBack doc(test::await(StatementPdf::buildA4(stmtDebtor(30), QByteArray(), settings)));
    // An assertion rather than an expectation, because the next check reads a further page that
    // must exist.
    ASSERT_GT(doc.pages(), 1);
    EXPECT_FALSE(doc.text(1).contains("SITUATION DE COMPTE"));
    const PdfReadBack ticket(test::await(StatementPdf::buildThermal(stmtDebtor(30), QByteArray(), settings)));
    EXPECT_GT(ticket.pages(), 1);
}
