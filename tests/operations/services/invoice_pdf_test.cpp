/*
 * Builds invoices and receipts as PDF and checks what a reader would find: the texts read back
 * from the pages, and the QR code from a rendered picture. invTestOperation makes a base operation
 * from a kind, a total and a paid amount; a test alters what it needs, and invTestBuild awaits the
 * build and returns the document read back. Expected strings are the printed French ones, with
 * decimal commas and spaces between thousands, so a change of wording, number format or reading
 * order within a row shows up here. The log sink is global and has to be removed by the test that
 * sets it.
 */
#include "base/log.h"
#include "operations/services/invoice_pdf.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/test_support.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;
using namespace zerya::operations;
using zerya::test::OperationsPdfReadBack;

namespace {

// Given as local time and then turned into UTC, so a page that prints local time shows 14h30 in
// whatever zone the tests run. Had it been written as UTC, the printed hour would shift with the
// machine's zone.
const QDateTime kInvTestAt = QDateTime(QDate(2025, 3, 5), QTime(14, 30)).toUTC();

// pv is the price of one unit and qte the count: 200 and 2 are expected in print as "Panneau 2 200
// USD 400 USD".
OperationLine invTestLine(const QString& name, double pv, qint64 qte, const QString& devise = QStringLiteral("USD"))
{
    OperationLine line;
    line.name = name;
    line.pv = pv;
    line.qte = qte;
    line.devise = devise;
    return line;
}

// With by left empty, the history row ends after the mode, as in "05/03/2025 · M-Pesa"; with a
// name it goes on with " - Marie".
OperationPayment invTestPayment(double amount, const QString& mode = {}, const QString& by = {})
{
    OperationPayment payment;
    payment.amount = amount;
    payment.devise = QStringLiteral("USD");
    payment.at = kInvTestAt;
    payment.modeLabel = mode;
    payment.byName = by;
    return payment;
}

// The total becomes one line of quantity 1 and the paid amount one payment; a zero gives no line
// or no payment. due and paid are stored as given, so they do not follow when a test later changes
// the lines or the payments.
FieldOperation invTestOperation(OperationKind kind, double total, double paid)
{
    FieldOperation op;
    op.id = QStringLiteral("op1");
    op.kind = kind;
    op.invoiceNumber = QStringLiteral("FAC-2025-0042");
    op.createdAt = kInvTestAt;
    op.contactName = QStringLiteral("Jean Kabila");
    op.phone = QStringLiteral("+243810000000");
    op.userName = QStringLiteral("Agent Mbala");
    op.iu = QStringLiteral("iu-123");
    op.paymentModeLabel = QStringLiteral("Espèces");
    op.devise = QStringLiteral("USD");
    op.due = total;
    op.paid = paid;
    if (total > 0)
        op.lines << invTestLine(QStringLiteral("Groupe électrogène"), total, 1);
    if (paid > 0)
        op.payments << invTestPayment(paid, QStringLiteral("Espèces"), QStringLiteral("Marie"));
    return op;
}

InvoiceSettings invTestSettings()
{
    InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kin Énergie");
    settings.address = QStringLiteral("12, avenue du Commerce, Gombe");
    settings.phone = QStringLiteral("+243 99 000 00 00");
    settings.email = QStringLiteral("contact@kin-energie.cd");
    settings.rccm = QStringLiteral("CD/KIN/RCCM/21-B-001");
    settings.footer = QStringLiteral("Merci pour votre fidélité");
    return settings;
}

// options is a copy, so filling in the logo here leaves the caller's own options as they were. An
// unset logo becomes a set but empty one, while a logo chosen by a test is kept.
OperationsPdfReadBack invTestBuild(const FieldOperation& op, InvoicePdfOptions options = {},
                                   InvoiceSettings settings = invTestSettings())
{
    if (!options.logo)
        options.logo = QByteArray();
    // op, settings and options all live until await returns, so the task may refer to them while
    // it runs.
    auto task = InvoicePdf::build(op, settings, options);
    return OperationsPdfReadBack(test::await(std::move(task)));
}

// Both lists are needed: a page carrying the marks of two states at once would pass on the present
// list alone. The rest due follows from the figures: 100 with 70 paid must print 30 USD.
TEST(InvoicePdf, LabelsMarksAndClosingRowsFollowTheKindAndState)
{
    struct Case {
        const char* name;
        FieldOperation op;
        QStringList present;
        QStringList absent;
    };
    // due is 0 and there are no lines; with the payments cleared too, op.paid is the one field
    // left to supply the 50 USD in the expected sentence.
    FieldOperation demo = invTestOperation(OperationKind::demo, 0, 50);
    demo.lines.clear();
    demo.payments.clear();
    const QList<Case> cases = {
        {"invoice settled", invTestOperation(OperationKind::invoice, 100, 100),
         {"FACTURE ACQUITTÉE", "PAYÉ", "TOTAL PAYÉ", "ÉMISE PAR", "Payé par Espèces", "Réf. iu-123"},
         {"À PAYER", "FACTURE EN ATTENTE", "Déjà versé"}},
        // The payment mode is stored even when nothing came in.
        {"invoice unpaid", invTestOperation(OperationKind::invoice, 100, 0),
         {"FACTURE", "RESTE À PAYER", "100 USD", "Montant restant dû : 100 USD.", "À PAYER"},
         {"Payé par", "Déjà versé", "ACQUITTÉE", "TOTAL PAYÉ"}},
        {"invoice part paid", invTestOperation(OperationKind::invoice, 100, 70),
         {"Déjà versé", "70 USD", "RESTE À PAYER", "30 USD", "FACTURE EN ATTENTE DE RÈGLEMENT",
          "Montant restant dû : 30 USD.", "À PAYER", "Payé par Espèces"},
         {"ACQUITTÉE", "TOTAL PAYÉ"}},
        {"sale", invTestOperation(OperationKind::sale, 100, 100),
         {"REÇU DE VENTE", "ENCAISSÉ PAR", "PAYÉ", "TOTAL PAYÉ"},
         {"À PAYER", "ÉMISE PAR"}},
        {"demo without lines", demo,
         {"REÇU D'AVANCE", "ENCAISSÉ PAR", "AVANCE SUR COMMANDE", "Les frais de démonstration de 50 USD sont"},
         {"AVANCE PAYÉE", "Total", "Sous-total"}},
    };
    for (const auto& c : cases) {
        const OperationsPdfReadBack pdf = invTestBuild(c.op);
        // docLabel is the tested code's own answer, so this checks that label and number stand
        // together. The wording itself is checked by the present lists.
        EXPECT_TRUE(pdf.has(InvoicePdf::docLabel(c.op) + QStringLiteral(" N° FAC-2025-0042"))) << c.name;
        // The document title says Facture for receipts as well; the label on the page is what
        // follows the kind.
        EXPECT_EQ(pdf.title(), QStringLiteral("Facture FAC-2025-0042")) << c.name;
        EXPECT_TRUE(pdf.has(QStringLiteral("05/03/2025 à 14h30"))) << c.name;
        for (const auto& text : c.present)
            EXPECT_TRUE(pdf.has(text)) << c.name << ": " << text.toStdString();
        for (const auto& text : c.absent)
            EXPECT_FALSE(pdf.has(text)) << c.name << ": " << text.toStdString();
    }
}

TEST(InvoicePdf, ADuplicateCarriesItsMarkInPlaceOfTheState)
{
    InvoicePdfOptions options;
    options.watermarkText = QStringLiteral("DUPLICATA");
    // A part-paid invoice carries the "À PAYER" mark, so there is a state for the duplicate's mark
    // to replace.
    const FieldOperation op = invTestOperation(OperationKind::invoice, 100, 70);
    const OperationsPdfReadBack pdf = invTestBuild(op, options);
    EXPECT_TRUE(pdf.has(QStringLiteral("DUPLICATA")));
    // "RESTE À PAYER" stays; the mark is gone.
    EXPECT_EQ(pdf.flat().count(QStringLiteral("À PAYER")), invTestBuild(op).flat().count(QStringLiteral("À PAYER")) - 1);
}

TEST(InvoicePdf, PaymentHistoryShowsFromTwoPayments)
{
    FieldOperation op = invTestOperation(OperationKind::invoice, 100, 40);
    EXPECT_FALSE(invTestBuild(op).has(QStringLiteral("VERSEMENTS")));
    op.payments << invTestPayment(25, QStringLiteral("M-Pesa"), QString());
    // Adding a payment does not touch paid, so it is raised by hand from 40 to 65 to match the
    // extra 25. The rest is then 100 - 65 = 35 USD.
    op.paid = 65;
    const OperationsPdfReadBack pdf = invTestBuild(op);
    EXPECT_TRUE(pdf.has(QStringLiteral("VERSEMENTS")));
    EXPECT_TRUE(pdf.has(QStringLiteral("05/03/2025 · Espèces - Marie")));
    EXPECT_TRUE(pdf.has(QStringLiteral("05/03/2025 · M-Pesa")));
    EXPECT_TRUE(pdf.has(QStringLiteral("RESTE À PAYER")));
    EXPECT_TRUE(pdf.has(QStringLiteral("35 USD")));
}

TEST(InvoicePdf, DiscountTaxAndCurrenciesGetTheirRows)
{
    FieldOperation op = invTestOperation(OperationKind::sale, 0, 0);
    // Expected row amounts: 2 x 200 = 400 USD, 3 x 5000 = 15 000 CDF, 1000 x 0.125 = 125 USD. The
    // last shows that a unit price keeps its third decimal and that a quantity, unlike an amount,
    // has no space between thousands.
    op.lines = {invTestLine(QStringLiteral("Panneau"), 200, 2), invTestLine(QStringLiteral("Câble"), 5000, 3, "CDF"),
                invTestLine(QStringLiteral("Vis"), 0.125, 1000)};
    op.remiseType = RemiseType::pourcentage;
    op.remiseValeur = 12.5;
    // In order: subtotal, discount, net, tax, total. 12.5 % of 400 is 50, 400 - 50 = 350, and 56
    // of tax makes 406. The USD lines above come to 525 with the screws, so the expected figures
    // are these stored ones and not a sum of the lines.
    op.totalsDetail[QStringLiteral("USD")] = TotauxDevise{400, 50, 350, 56, 406};
    op.totalsDetail[QStringLiteral("CDF")] = TotauxDevise{15000, 0, 15000, 0, 15000};
    const OperationsPdfReadBack pdf = invTestBuild(op);
    for (const char* text : {"EN USD", "EN CDF", "Sous-total", "400 USD", "Remise 12,50 %", "-50 USD",
                             "Total hors taxes", "350 USD", "TVA", "56 USD", "Total TTC", "406 USD", "15 000 CDF",
                             "Panneau 2 200 USD 400 USD", "Câble 3 5 000 CDF 15 000 CDF",
                             "Vis 1000 0,125 USD 125 USD"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    // USD is the currency of the operation and of the first line; it must come first although CDF
    // sorts before it.
    EXPECT_LT(pdf.at(QStringLiteral("EN USD")), pdf.at(QStringLiteral("EN CDF")));
    EXPECT_EQ(InvoicePdf::remiseText(op, QStringLiteral("USD")), QStringLiteral("12,50 %"));
    // The PDF was built before this change, so from here on only remiseText is checked. A
    // percentage shows two decimals, an amount shows its currency, and no discount gives an empty
    // text.
    op.remiseType = RemiseType::montant;
    op.remiseValeur = 5000;
    EXPECT_EQ(InvoicePdf::remiseText(op, QStringLiteral("USD")), QStringLiteral("5 000 USD"));
    op.remiseType = RemiseType::aucune;
    EXPECT_EQ(InvoicePdf::remiseText(op, QStringLiteral("USD")), QString());
}

TEST(InvoicePdf, BlankCompanyAndClientStillPrintTheirPlaces)
{
    FieldOperation op = invTestOperation(OperationKind::sale, 10, 10);
    op.contactName.clear();
    op.phone.clear();
    // With no settings and no contact, a fixed company name and the bare word WhatsApp take the
    // empty places, while the RCCM label is dropped altogether.
    const OperationsPdfReadBack pdf = invTestBuild(op, {}, InvoiceSettings{});
    EXPECT_TRUE(pdf.has(QStringLiteral("Votre entreprise")));
    EXPECT_TRUE(pdf.has(QStringLiteral("WhatsApp")));
    EXPECT_FALSE(pdf.has(QStringLiteral("RCCM")));
    // contactName is still empty, so the name has to come from the client record. For the number
    // both sources are filled and differ, and the client's WhatsApp number must win over op.phone.
    op.client.entreprise = QStringLiteral("Société Lualaba");
    op.client.telWhatsapp = QStringLiteral("+243820000000");
    op.phone = QStringLiteral("+243810000000");
    const OperationsPdfReadBack named = invTestBuild(op);
    EXPECT_TRUE(named.has(QStringLiteral("Société Lualaba")));
    EXPECT_TRUE(named.has(QStringLiteral("WhatsApp +243820000000")));
}

TEST(InvoicePdf, ALongInvoiceContinuesWithItsSuiteHeaderAndPageNumbers)
{
    // A single page carries neither a page number nor a continuation header.
    const OperationsPdfReadBack single = invTestBuild(invTestOperation(OperationKind::invoice, 100, 100));
    ASSERT_EQ(single.pages(), 1);
    EXPECT_FALSE(single.has(QStringLiteral("Page 1 sur")));
    EXPECT_FALSE(single.has(QStringLiteral("(suite)")));

    // 60 lines of 10 USD overflow the first page. due stays 0 and no totals are stored, so the 600
    // USD expected on the last page has to come from adding up the lines.
    FieldOperation op = invTestOperation(OperationKind::invoice, 0, 0);
    op.lines.clear();
    for (int i = 1; i <= 60; ++i)
        op.lines << invTestLine(QStringLiteral("Article %1").arg(i, 2, 10, QLatin1Char('0')), 10, 1);
    const OperationsPdfReadBack pdf = invTestBuild(op);
    // With one page the checks for page > 0 would never run, so the test stops here instead.
    ASSERT_GE(pdf.pages(), 2);
    // Page number, column heading and signature notice belong on every page, the client block on
    // the first and the continuation header on all the others. Comparing contains() with a
    // condition checks presence and absence at once.
    for (int page = 0; page < pdf.pages(); ++page) {
        const QString text = pdf.text(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages()))) << page;
        EXPECT_EQ(text.contains(QStringLiteral("FACTURE n° FAC-2025-0042 (suite)")), page > 0) << page;
        EXPECT_EQ(text.contains(QStringLiteral("CLIENT")), page == 0) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("DÉSIGNATION"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Document émis électroniquement, valable sans signature."))) << page;
    }
    EXPECT_TRUE(pdf.text(pdf.pages() - 1).contains(QStringLiteral("600 USD")));
}

TEST(InvoicePdf, EarlierDebtsAreSummedPerCurrencyInTheAccountSituation)
{
    // Leaves 100 - 40 = 60 USD owing.
    FieldOperation first = invTestOperation(OperationKind::invoice, 100, 40);
    first.invoiceNumber = QStringLiteral("FAC-1");
    FieldOperation second = invTestOperation(OperationKind::invoice, 0, 0);
    second.invoiceNumber = QStringLiteral("FAC-2");
    // due and paid are both 0 here, so the debt has to be worked out from the lines, with one
    // amount per currency.
    second.lines = {invTestLine(QStringLiteral("Câble"), 20000, 1, "CDF"), invTestLine(QStringLiteral("Prise"), 15, 1)};
    InvoicePdfOptions options;
    options.dettesAnterieures = {first, second};
    const OperationsPdfReadBack pdf = invTestBuild(invTestOperation(OperationKind::sale, 10, 10), options);
    EXPECT_TRUE(pdf.has(QStringLiteral("SITUATION DE VOTRE COMPTE")));
    EXPECT_TRUE(pdf.has(QStringLiteral("FAC-1 05/03/2025 60 USD")));
    EXPECT_TRUE(pdf.has(QStringLiteral("FAC-2 05/03/2025 20 000 CDF + 15 USD")));
    // Per currency, in the order the currencies first appear.
    EXPECT_TRUE(pdf.has(QStringLiteral("TOTAL DÛ, hors cette pièce 75 USD TOTAL DÛ, hors cette pièce 20 000 CDF")));
}

TEST(InvoicePdf, TheQrCodeCarriesTheInvoiceNumber)
{
    const OperationsPdfReadBack pdf = invTestBuild(invTestOperation(OperationKind::invoice, 100, 100));
    // The whole list is compared, so the page must hold exactly one readable code, and its text
    // must be the bare number.
    EXPECT_EQ(pdf.qrCodes(0), QStringList{QStringLiteral("FAC-2025-0042")});
    EXPECT_TRUE(pdf.has(QStringLiteral("Scannez ce code pour retrouver la pièce n° FAC-2025-0042.")));
    EXPECT_TRUE(pdf.has(QStringLiteral("Merci pour votre fidélité")));
}

TEST(InvoicePdf, AnUnreadableLogoIsLoggedAndLeftOut)
{
    QStringList lines;
    logging::setSink([&](const QString& line) { lines << line; });
    InvoicePdfOptions options;
    // Set and not empty, so invTestBuild leaves it alone and the builder gets bytes that are no
    // picture.
    options.logo = QByteArray("pas une image");
    const OperationsPdfReadBack pdf = invTestBuild(invTestOperation(OperationKind::sale, 10, 10), options);
    // Removed before the checks, because the sink refers to the local list: a failing ASSERT
    // returns at once and would leave it pointing at a destroyed object.
    logging::setSink(nullptr);
    EXPECT_TRUE(pdf.has(QStringLiteral("REÇU DE VENTE")));
    // first() must not be called on an empty list, so this check has to end the test.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Logo facture illisible : ")));
    EXPECT_EQ(InvoicePdf::fileName(invTestOperation(OperationKind::sale, 1, 1)), QStringLiteral("FAC-2025-0042.pdf"));
}

TEST(InvoicePdf, AClosingBlockTallerThanAPageFlowsOverSeveral)
{
    // paid stays 0 while the 45 payments of 10 add up to 450. The 550 USD expected at the end is
    // 1000 - 450, so the rest must take the payments into account and not paid alone.
    FieldOperation op = invTestOperation(OperationKind::invoice, 1000, 0);
    // Numbers are padded to two digits: an unpadded "Versement 1" would also be found inside
    // "Versement 10", and the count below would be wrong.
    for (int i = 1; i <= 45; ++i)
        op.payments << invTestPayment(10, QStringLiteral("Versement %1").arg(i, 2, 10, QLatin1Char('0')));
    InvoicePdfOptions options;
    for (int i = 1; i <= 30; ++i) {
        // Each owes 100 - 50 = 50 USD, which over 30 invoices gives the expected 1 500 USD.
        FieldOperation dette = invTestOperation(OperationKind::invoice, 100, 50);
        dette.invoiceNumber = QStringLiteral("DET-%1").arg(i, 2, 10, QLatin1Char('0'));
        options.dettesAnterieures << dette;
    }
    const OperationsPdfReadBack pdf = invTestBuild(op, options);
    ASSERT_GE(pdf.pages(), 3);
    // Exactly once: a row lost at a page break would give 0, and one drawn on both sides of it
    // would give 2.
    for (int i = 1; i <= 45; ++i)
        EXPECT_EQ(pdf.flat().count(QStringLiteral("· Versement %1").arg(i, 2, 10, QLatin1Char('0'))), 1) << i;
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(pdf.has(QStringLiteral("DET-%1 05/03/2025 50 USD").arg(i, 2, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(pdf.has(QStringLiteral("TOTAL DÛ, hors cette pièce 1 500 USD")));
    EXPECT_TRUE(pdf.has(QStringLiteral("RESTE À PAYER 550 USD")));
    // However many pages the closing block takes, the QR code must end up on the last one.
    EXPECT_EQ(pdf.qrCodes(pdf.pages() - 1), QStringList{QStringLiteral("FAC-2025-0042")});
}

} // namespace
