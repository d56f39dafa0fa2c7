/*
 * Builds cash reports from in-memory input and reads the PDF text back, with no store or screen
 * involved. rptInput() gives a bare report for January 2026, and rptBusyInput() adds movements and
 * opening balances whose sums the tests can work out by hand. Most of the checks look for printed
 * text, some compare positions to prove an order, and the long reports go through
 * buildInBackground. The last test covers the file name alone, including branch names that contain
 * path characters.
 */
#include "cash/services/cash_report_pdf.h"
#include "common/services/file_export.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::cash;
using zerya::models::CashEntry;
using zerya::models::CashKind;
using zerya::test::PdfReadBack;

namespace {

CashEntry rptEntry(const QString& city, const QString& label, int mode, double in, const QString& deviseIn,
                   double out = 0, const QString& deviseOut = {})
{
    CashEntry e;
    // The kind follows from the amounts: both positive is an exchange, incoming alone an income,
    // and the rest an expense.
    e.kind = in > 0 && out > 0 ? CashKind::change : (in > 0 ? CashKind::entree : CashKind::depense);
    e.city = city;
    e.label = label;
    e.mode = mode;
    // Mode 1 is the one the cash-only report keeps; any other number gets the mobile label here.
    e.modeLabel = mode == 1 ? QStringLiteral("Cash") : QStringLiteral("Mobile money");
    e.amountIn = in;
    e.deviseIn = deviseIn;
    e.amountOut = out;
    e.deviseOut = deviseOut;
    e.at = QDateTime(QDate(2026, 1, 10), QTime(8, 5));
    return e;
}

CashReportInput rptInput()
{
    CashReportInput in;
    in.userName = QStringLiteral("Awa Diallo");
    in.perimetre = QStringLiteral("Toutes les succursales");
    in.start = QDate(2026, 1, 1);
    // The end carries a time so that it takes in the last day up to 23:59:59, while the start is a
    // plain date.
    in.end = QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59));
    in.settings.companyName = QStringLiteral("Kivu Négoce");
    in.settings.address = QStringLiteral("12 avenue du Lac");
    in.settings.phone = QStringLiteral("+243 990 000 000");
    in.allBranches = true;
    return in;
}

// Two branches and one entry without a branch; USD opening 100.25 in cash and
// 50 elsewhere; a bank mode seen only before the period.
CashReportInput rptBusyInput(bool cashOnly)
{
    CashReportInput in = rptInput();
    in.cashOnly = cashOnly;
    in.lignes = {
        rptEntry(QStringLiteral("Nord"), QStringLiteral("Apport — caisse…"), 1, 1000, QStringLiteral("USD")),
        rptEntry(QStringLiteral("Nord"), QStringLiteral("Vente mobile"), 3, 200, QStringLiteral("USD")),
        rptEntry(QStringLiteral("Sud"), QStringLiteral("Change du jour"), 1, 250000, QStringLiteral("CDF"), 100,
                 QStringLiteral("USD")),
        rptEntry(QStringLiteral("  "), QStringLiteral("Carburant"), 1, 0, {}, 5000, QStringLiteral("CDF")),
    };
    // Each pair is the cash part, then the rest. This opening is told three times, in `soldes`,
    // `parVille` and `split`, and the three must agree: 100.25 + 50 = 150.25 USD.
    in.soldes[QStringLiteral("USD")] = {100.25, 50};
    // A currency that is present but zero, to show that it gets no columns.
    in.soldes[QStringLiteral("EUR")] = {0, 0};
    in.parVille[QStringLiteral("Nord")][QStringLiteral("USD")] = {100.25, 50};
    in.split.entrees[QStringLiteral("USD")][1] = 100.25;
    in.split.entrees[QStringLiteral("USD")][2] = 50;
    // No entry uses mode 2, so its name can reach the summary from here alone.
    in.split.labels[2] = QStringLiteral("Banque");
    return in;
}

TEST(CashReportPdf, AnEmptyPeriodGivesTheHeaderTheNoticeAndTheNotesOnly)
{
    CashReportInput in = rptInput();
    // Without a company name the header falls back to "Votre entreprise".
    in.settings.companyName.clear();
    // Bytes that do not decode as an image must not stop the report: the rest of the header still
    // has to print.
    in.logo = QByteArray("not a picture");
    in.tronque = true;
    // Two separate warnings: this flag concerns the opening balance, the one above the entries of
    // the period.
    in.ouvertureTronquee = true;
    PdfReadBack pdf(CashReportPdf::build(in));

    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_EQ(pdf.title(), QStringLiteral("Rapport de caisse - Toutes les succursales"));
    for (const char* text : {"Votre entreprise", "12 avenue du Lac", "+243 990 000 000", "RAPPORT DE CAISSE",
                             "du 01/01/2026 au 31/01/2026", "Tous moyens de paiement", "Édité par Awa Diallo",
                             "Aucun mouvement de caisse sur cette période.",
                             "Attention : le report d'ouverture a été calculé",
                             "ATTENTION : cette période compte plus d'écritures",
                             "Son solde final ne correspond PAS au comptage du tiroir",
                             "Rapport produit par Zerya - rien n'y est saisi à la main.", "Page 1 sur 1"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    // With no movement and no opening balance, neither the table nor the summaries are drawn.
    EXPECT_FALSE(pdf.has(QStringLiteral("REPORT - solde")));
    EXPECT_FALSE(pdf.has(QStringLiteral("RÉCAPITULATIF")));
    // The warnings come before the closing note.
    EXPECT_LT(pdf.all().indexOf(QStringLiteral("ATTENTION")), pdf.all().indexOf(QStringLiteral("Ce document")));
}

TEST(CashReportPdf, AnOpeningBalanceAloneKeepsItsColumnsAndTotals)
{
    CashReportInput in = rptInput();
    in.allBranches = false;
    // The opening line adds both parts when all modes count: 1234.5 + 10 = "1 244,50". With
    // nothing moving, the entry and exit totals stay at "0,00".
    in.soldes[QStringLiteral("USD")] = {1234.5, 10};
    in.soldes[QStringLiteral("CDF")] = {0, 0};
    PdfReadBack pdf(CashReportPdf::build(in));

    for (const char* text : {"Entrée USD", "Sortie USD", "Solde USD", "REPORT - solde au 01/01/2026", "TOTAUX",
                             "1 244,50", "0,00"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(pdf.has(QStringLiteral("Solde CDF")));
    EXPECT_FALSE(pdf.has(QStringLiteral("Succursale")));
    // A non-zero opening is enough to draw the table, so the empty-period notice must not appear.
    EXPECT_FALSE(pdf.has(QStringLiteral("Aucun mouvement")));
}

TEST(CashReportPdf, TheGlobalReportCarriesEveryModeAndBothSummaries)
{
    PdfReadBack pdf(CashReportPdf::build(rptBusyInput(false)));

    // The entry whose branch is only spaces is listed as "- sans succursale" in the branch summary
    // instead of being dropped.
    for (const char* text : {
             "Succursale", "Entrée CDF", "Solde CDF", "Entrée USD", "Solde USD",
             "REPORT - solde au 01/01/2026",
             "150,25",     // USD opening: cash and other
             "Vente mobile", "Apport - caisse...", "10/01/2026", "08:05",
             "1 250,25",   // USD at the end: 150.25 + 1000 + 200 - 100
             "245 000,00", // CDF at the end: 250000 - 5000
             "RÉCAPITULATIF PAR MOYEN DE PAIEMENT", "Moyen de paiement - USD", "Moyen de paiement - CDF", "Banque",
             "Mobile money", "TOTAL USD", "La ligne « Cash » est la seule qui se compte dans un tiroir.",
             "RÉCAPITULATIF PAR SUCCURSALE", "Succursale - USD", "Succursale - CDF", "- sans succursale",
             "Chaque ligne est le rapport de cette succursale",
             "Ce document retient tous les moyens de paiement."})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    // A currency with a zero opening and no movement has no columns.
    EXPECT_FALSE(pdf.has(QStringLiteral("Solde EUR")));
    // The typographic signs of a label were made plain before the layer saw them.
    EXPECT_FALSE(pdf.has(QStringLiteral("Apport \u2014")));

    const QString all = pdf.all();
    EXPECT_LT(all.indexOf(QStringLiteral("TOTAUX")), all.indexOf(QStringLiteral("RÉCAPITULATIF PAR MOYEN")));
    EXPECT_LT(all.indexOf(QStringLiteral("RÉCAPITULATIF PAR MOYEN")), all.indexOf(QStringLiteral("RÉCAPITULATIF PAR SUCCURSALE")));
    // CDF comes before USD although the first entry is in USD, so the currencies do not follow
    // first occurrence here.
    EXPECT_LT(all.indexOf(QStringLiteral("Moyen de paiement - CDF")), all.indexOf(QStringLiteral("Moyen de paiement - USD")));
}

TEST(CashReportPdf, TheCashOnlyReportLeavesOtherModesOut)
{
    // Same input as the global report, with the mode 3 sale and the non-cash part of the opening
    // left out. The 100 USD exit is the cash side of the exchange.
    PdfReadBack pdf(CashReportPdf::build(rptBusyInput(true)));

    for (const char* text : {"Espèces seulement", "100,25", // the opening's cash part only
                             "1 000,25",                    // 100.25 + 1000 - 100
                             "RÉCAPITULATIF PAR SUCCURSALE",
                             "Ce document ne retient que les mouvements en espèces"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(text))) << text;
    // Both balances of the global report must be gone, as must the summary by payment means, while
    // the one by branch stays.
    for (const char* text : {"Vente mobile", "150,25", "1 250,25", "RÉCAPITULATIF PAR MOYEN DE PAIEMENT", "Banque",
                             "Tous moyens de paiement"})
        EXPECT_FALSE(pdf.has(QString::fromUtf8(text))) << text;
}

TEST(CashReportPdf, OneBranchNameOnlyGivesNoBranchSummary)
{
    CashReportInput in = rptInput();
    // "Nord" and " Nord " are one branch once trimmed, and the opening balance names the same one.
    // The input still asks for all branches, so the lack of a second name is what drops the
    // summary.
    in.lignes = {rptEntry(QStringLiteral("Nord"), QStringLiteral("Apport"), 1, 10, QStringLiteral("USD")),
                 rptEntry(QStringLiteral(" Nord "), QStringLiteral("Retrait"), 1, 0, {}, 4, QStringLiteral("USD"))};
    in.parVille[QStringLiteral("Nord")][QStringLiteral("USD")] = {1, 0};
    PdfReadBack pdf(CashReportPdf::build(in));
    EXPECT_TRUE(pdf.has(QStringLiteral("RÉCAPITULATIF PAR MOYEN DE PAIEMENT")));
    EXPECT_FALSE(pdf.has(QStringLiteral("RÉCAPITULATIF PAR SUCCURSALE")));
}

TEST(CashReportPdf, ALongPeriodFlowsOverPagesWithTheFooterOnEach)
{
    CashReportInput in = rptBusyInput(false);
    // The opening balances of the busy input stay; only its movements are replaced by 150 sales.
    in.lignes.clear();
    for (int i = 1; i <= 150; ++i)
        in.lignes << rptEntry(QStringLiteral("Nord"), QStringLiteral("Vente %1").arg(i), 1, i, QStringLiteral("USD"));
    const QByteArray bytes = test::await(CashReportPdf::buildInBackground(in));
    PdfReadBack pdf(bytes);

    // Fatal, because the checks after the loop read the second page, at index 1.
    ASSERT_GT(pdf.pages(), 1);
    for (int page = 0; page < pdf.pages(); ++page) {
        // Pages are indexed from 0 but numbered from 1 in the footer.
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages()))) << page;
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("rien n'y est saisi à la main"))) << page;
    }
    // The header and the heading row are printed once.
    EXPECT_FALSE(pdf.text(1).contains(QStringLiteral("RAPPORT DE CAISSE")));
    EXPECT_FALSE(pdf.text(1).contains(QStringLiteral("Date et heure")));
    EXPECT_TRUE(pdf.has(QStringLiteral("Vente 150")));
}

TEST(CashReportPdf, AYearOfEntriesKeepsEachRowsRunningBalance)
{
    // Enough entries for their cells to be written by several threads.
    CashReportInput in = rptInput();
    in.allBranches = false;
    const int count = 4001;
    for (int i = 1; i <= count; ++i)
        in.lignes << rptEntry(QStringLiteral("Nord"), QStringLiteral("Vente %1").arg(i), 1, 1, QStringLiteral("USD"));
    PdfReadBack pdf(test::await(CashReportPdf::buildInBackground(in)));

    const QString all = pdf.all();
    // Where the label of entry i is ("Vente 20" is not "Vente 2001").
    const auto label = [&all](int i) {
        const QString text = QStringLiteral("Vente %1").arg(i);
        for (qsizetype at = all.indexOf(text); at >= 0; at = all.indexOf(text, at + 1)) {
            // A digit right after the match means a longer number, so the search moves on; the end
            // of the text also closes a label.
            if (at + text.size() >= all.size() || !all.at(at + text.size()).isDigit())
                return at;
        }
        return qsizetype(-1);
    };
    // The ends of the list and three neighbours around its middle.
    for (int i : {1, 2000, 2001, 2002, count}) {
        const qsizetype row = label(i);
        ASSERT_GE(row, 0) << i;
        // The balance must be found before the next label, or before the totals for the last
        // entry, so that it belongs to this row.
        const qsizetype next = i < count ? label(i + 1) : all.indexOf(QStringLiteral("TOTAUX"));
        // Thousands are set apart by a space and the remainder padded to three digits: 2001 gives
        // "2 001,00". Below 1000 the plain form is used instead.
        const QString balance = QString::number(i / 1000) + QLatin1Char(' ')
                                + QStringLiteral("%1,00").arg(i % 1000, 3, 10, QLatin1Char('0'));
        const qsizetype at = all.indexOf(i < 1000 ? QStringLiteral("%1,00").arg(i) : balance, row);
        EXPECT_GT(at, row) << i;
        EXPECT_LT(at, next) << i;
    }
}

TEST(CashReportFileName, NamesTheBranchThePeriodAndTheVariantWithinTheFolder)
{
    const QDate start(2026, 1, 1);
    const QDate end(2026, 1, 31);
    const struct {
        QString city;
        bool cashOnly;
        QString name;
    } cases[] = {
        {QStringLiteral("Centre Ville"), false, QStringLiteral("caisse_centre ville_20260101_20260131.pdf")},
        {QString(), true, QStringLiteral("caisse_toutes_20260101_20260131_especes.pdf")},
        {QStringLiteral("Nord"), true, QStringLiteral("caisse_nord_20260101_20260131_especes.pdf")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cashReportFileName(c.city, start, end, c.cashOnly), c.name) << c.city.toStdString();

    // Whatever the branch holds, the name must stay a single path component, with its prefix and
    // period intact.
    for (const QString& city : {QStringLiteral("../x/y"), QStringLiteral("..\\..\\etc"), QStringLiteral("/")}) {
        const QString name = cashReportFileName(city, start, end, false);
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('\\'))) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("caisse_"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral("_20260101_20260131.pdf"))) << name.toStdString();
        // The shared file name filter must leave the name unchanged, so a later pass through it
        // gives the same file.
        EXPECT_EQ(services::nomDeFichierSur(name), name);
    }
}

} // namespace
