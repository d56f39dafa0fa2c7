/*
 * Checks the printable statement of what a team of commercial agents is owed, at two levels. The
 * helpers that prepare the figures (fileName, devises, totalReste and postes) are called directly.
 * The document itself is composed, built into bytes and read back as text or pixels through
 * PdfReadBack, so those checks cover what a reader of the page sees. The two levels can differ, as
 * with the em dash of a note, which is printed as a hyphen.
 */
#include "pay/services/decompte_pdf.h"

#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::DecompteCommercial;
using services::DecomptePdf;
using test::PdfReadBack;

namespace {

models::InvoiceSettings dpReglages()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Kivu Négoce");
    s.address = QStringLiteral("12 avenue du Lac, Goma");
    return s;
}

// Only the identity and the amounts due are set. Counters, payments and pay items keep their
// defaults, so a row prints zeros and a test adds just what it is about.
DecompteCommercial dpAgent(const QString& nom, QList<std::pair<QString, double>> du)
{
    DecompteCommercial d;
    d.uid = nom;
    d.nom = nom;
    for (const auto& [devise, montant] : du)
        d.du.insert(devise, montant);
    return d;
}

// Both the period and the date of issue are passed in, so the printed dates do not depend on the
// day the tests run.
QByteArray dpPdf(const QList<DecompteCommercial>& decomptes, bool partiel = false, const QImage& logo = {})
{
    return DecomptePdf::compose(decomptes, QDate(2025, 3, 3), QDate(2025, 3, 7), partiel, dpReglages(), logo,
                                QDate(2025, 3, 8))
        .build();
}

// The cells of the table's TOTAL row, read back: what stands after "TOTAL"
// up to the detail's heading.
QString dpLigneTotal(const PdfReadBack& pdf)
{
    const QString flat = pdf.flat();
    const qsizetype debut = flat.indexOf(QStringLiteral("TOTAL"));
    const qsizetype fin = flat.indexOf(QStringLiteral("LE DÉTAIL"));
    // A missing "TOTAL", or a heading that is absent or comes first, gives an empty string, which
    // matches no expected row. The first "TOTAL" in the text is taken, so an agent's name must not
    // contain that word in capitals.
    return debut < 0 || fin < debut ? QString() : flat.mid(debut, fin - debut).trimmed();
}

} // namespace

TEST(DecomptePdf, FileName)
{
    // Dates are in year-month-day order, unlike the day-first dates printed on the page.
    EXPECT_EQ(DecomptePdf::fileName(QDate(2025, 3, 3), QDate(2025, 3, 7)),
              "Traitement-commerciaux-2025-03-03_2025-03-07.pdf");
}

TEST(DecomptePdf, HeaderTitleAndLetterhead)
{
    const PdfReadBack pdf(dpPdf({dpAgent("Amani", {{"USD", 10}})}));
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_EQ(pdf.title(), "Traitement des commerciaux");
    for (const char* texte : {"Kivu Négoce", "12 avenue du Lac, Goma", "TRAITEMENT DES COMMERCIAUX",
                              "Du 03/03/2025 au 07/03/2025", "Édité le 08/03/2025", "Montants par devise.", "1 / 1",
                              "LE DÉTAIL, AGENT PAR AGENT", "Établi par", "Approuvé par", "Caisse"})
        EXPECT_TRUE(pdf.has(QString::fromUtf8(texte))) << texte << "\n" << pdf.flat().toStdString();
    // The warning depends on the partiel flag, which dpPdf leaves false by default.
    EXPECT_FALSE(pdf.has("PÉRIODE TROP LARGE"));
}

TEST(DecomptePdf, CurrencyColumnsSortedAndZeroWhenNotDue)
{
    const QList<DecompteCommercial> d{dpAgent("Amani", {{"USD", 100}}), dpAgent("Bora", {{"USD", 50}, {"CDF", 45000}}),
                                      dpAgent("Chiku", {{"CDF", 1234.5}})};
    // Columns are sorted by currency code and gather those due to any agent: CDF comes first
    // although the first agent has only USD.
    EXPECT_EQ(DecomptePdf::devises(d), (QStringList{"CDF", "USD"}));
    const PdfReadBack pdf(dpPdf(d));
    EXPECT_TRUE(pdf.has("Agent Jours Visites Démos Ventes Dû (CDF) Dû (USD)")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("Amani 0 0 0 0 0 100"));
    EXPECT_TRUE(pdf.has("Bora 0 0 0 0 45 000 50"));
    // Thousands are set apart by a space, and decimals appear only when there are some, always
    // two: 1234.5 prints as 1 234,50 but 100 as 100.
    EXPECT_TRUE(pdf.has("Chiku 0 0 0 0 1 234,50 0"));
    // Nothing has been paid here, so the total equals the sum due: 45 000 + 1 234,50 in CDF and
    // 100 + 50 in USD.
    EXPECT_EQ(dpLigneTotal(pdf), "TOTAL 46 234,50 150");
}

TEST(DecomptePdf, TotalAddsWhatIsLeftToPayNotWhatIsDue)
{
    DecompteCommercial amani = dpAgent("Amani", {{"USD", 300}, {"CDF", 60000}});
    amani.paye.insert(QStringLiteral("fixe|USD"), 100);
    amani.paye.insert(QStringLiteral("transport|CDF"), 60000);
    DecompteCommercial bora = dpAgent("Bora", {{"USD", 200}});
    bora.paye.insert(QStringLiteral("fixe|USD"), 250); // paid above what was due: counts as nothing left
    DecompteCommercial chiku = dpAgent("Chiku", {{"USD", 0.1}});
    chiku.paye.insert(QStringLiteral("commission|USD"), 0.05);
    const QList<DecompteCommercial> d{amani, bora, chiku};

    const models::MontantsParDevise reste = DecomptePdf::totalReste(d);
    EXPECT_EQ(reste.keys(), QStringList{"USD"});
    // In USD: 300 - 100 = 200 for Amani, nothing for Bora, 0.1 - 0.05 = 0.05 for Chiku. Letting
    // Bora's overpayment of 50 count against the others would give 150.05.
    EXPECT_DOUBLE_EQ(reste.value("USD"), 200.05);

    const PdfReadBack pdf(dpPdf(d));
    // Each row still shows what was due; the TOTAL what the cash desk pays out.
    EXPECT_TRUE(pdf.has("Amani 0 0 0 0 60 000 300"));
    // CDF is fully paid and absent from totalReste, but its column remains because columns follow
    // what is due; the total there prints 0.
    EXPECT_EQ(dpLigneTotal(pdf), "TOTAL 0 200,05");
}

TEST(DecomptePdf, NoCurrencyDueGivesTheFiveColumnsAndAnEmptyTotal)
{
    const PdfReadBack pdf(dpPdf({dpAgent("Amani", {})}));
    // The first agent's name directly after "Ventes" shows that no amount column was added.
    EXPECT_TRUE(pdf.has("Agent Jours Visites Démos Ventes Amani"));
    EXPECT_FALSE(pdf.has("Dû ("));
    EXPECT_EQ(dpLigneTotal(pdf), "TOTAL");
}

TEST(DecomptePdf, ExpectedVisitsAndSales)
{
    DecompteCommercial a = dpAgent("Amani", {});
    a.jours = 5;
    // Expected visits are the daily target times the days worked, 4 × 5 = 20, while the monthly
    // sales target of 30 is printed as it stands.
    a.visitesJour = 4;
    a.visites = 17;
    a.ventes = 3;
    a.ventesMois = 30;
    a.demos = 2;
    DecompteCommercial b = dpAgent("Bora", {});
    b.jours = 5;
    b.visites = 9;
    b.ventes = 1;
    const PdfReadBack pdf(dpPdf({a, b}));
    EXPECT_TRUE(pdf.has("Amani 5 17 / 20 2 3 / 30")) << pdf.flat().toStdString();
    // Without targets the counts stand alone, with no slash.
    EXPECT_TRUE(pdf.has("Bora 5 9 0 1 TOTAL"));
}

TEST(DecomptePdf, PayItemsOfTheDetail)
{
    DecompteCommercial d = dpAgent("Amani", {{"CDF", 45000}});
    d.jours = 15;
    d.transportTotal = 45000;
    d.transportPlafond = 60000;
    d.transportMontantJour = 3000;
    d.transportDevise = QStringLiteral("CDF");
    d.transportCondition = QStringLiteral("prorata");
    d.transportIndicateur = QStringLiteral("visites");
    d.transportDeborde = true;
    d.fixePlafond = 300;
    d.fixeMontant = 300;
    d.fixeCondition = QStringLiteral("integrale");
    d.fixeObjectif = 30;
    d.fixeFait = 31;
    d.commissionTotal = 25;
    // Each entry is an amount, a product name and a number of units. The units decide what the
    // note lists: the product with 0 units is left out, while the one with 2 units and an amount
    // of 0 is kept.
    d.commissionDetail = {{25, QStringLiteral("Tablette A8"), 5}, {0, QStringLiteral("Routeur"), 0},
                          {0, QStringLiteral("Clé 4G"), 2}};
    const QList<DecomptePdf::Poste> postes = DecomptePdf::postes(d);
    ASSERT_EQ(postes.size(), 3);
    EXPECT_EQ(postes[0], (DecomptePdf::Poste{"Transport", "45 000 / 60 000 CDF",
                                             "3 000 CDF par jour ouvré, au prorata des visites du jour, dépassement "
                                             "compris — 15 jour(s)"}));
    // The currency was not set on this statement; USD is the default for the fixed salary, as it
    // is for the commission.
    EXPECT_EQ(postes[1], (DecomptePdf::Poste{"Salaire fixe", "300 / 300 USD",
                                             "entier seulement si l'objectif est atteint — 31 vente(s) sur 30"}));
    EXPECT_EQ(postes[2], (DecomptePdf::Poste{"Commission", "25 USD", "Tablette A8 × 5 · Clé 4G × 2"}));

    const PdfReadBack pdf(dpPdf({d}));
    EXPECT_TRUE(pdf.has("Transport 45 000 / 60 000 CDF 3 000 CDF par jour ouvré, au prorata des visites du jour, "
                        "dépassement compris - 15 jour(s)"))
        << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("Salaire fixe 300 / 300 USD entier seulement si l'objectif est atteint - 31 vente(s) sur 30"));
    EXPECT_TRUE(pdf.has("Commission 25 USD Tablette A8 × 5 · Clé 4G × 2"));
    EXPECT_FALSE(pdf.has("—")) << "the em dash comes out as \"-\"";
}

TEST(DecomptePdf, CommissionNotes)
{
    DecompteCommercial vide = dpAgent("A", {});
    // A commission total without any product detail gets a general wording in place of the list.
    vide.commissionTotal = 10;
    EXPECT_EQ(DecomptePdf::postes(vide).value(0).note, "à l'unité vendue");
    DecompteCommercial zero = dpAgent("B", {});
    // Once a detail exists, the general wording is not used, even if no product in it has a unit
    // sold.
    zero.commissionDetail = {{0, QStringLiteral("Routeur"), 0}};
    EXPECT_EQ(DecomptePdf::postes(zero).value(0).note, "");
    DecompteCommercial rien = dpAgent("C", {});
    // A daily rate with neither total nor ceiling, and a fixed amount without a ceiling, bring in
    // no pay item.
    rien.transportMontantJour = 3000;
    rien.fixeMontant = 100;
    EXPECT_TRUE(DecomptePdf::postes(rien).isEmpty());
}

TEST(DecomptePdf, PaymentsAndCollectionsLines)
{
    DecompteCommercial partiel = dpAgent("Amani", {{"USD", 300}, {"CDF", 60000}});
    partiel.paye.insert(QStringLiteral("fixe|USD"), 100.5);
    partiel.encaisse.insert(QStringLiteral("USD"), 1500);
    partiel.encaisse.insert(QStringLiteral("CDF"), 20000);
    DecompteCommercial solde = dpAgent("Bora", {{"USD", 200}});
    solde.paye.insert(QStringLiteral("fixe|USD"), 200);
    const PdfReadBack pdf(dpPdf({partiel, solde}));
    // The remainder is 300 - 100,50 = 199,50 in USD, with CDF untouched. Currencies are joined in
    // the order they were inserted, not sorted as the table's columns are.
    EXPECT_TRUE(pdf.has("Déjà versé 100,50 USD - reste 199,50 USD + 60 000 CDF")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("Encaissé par ses ventes : 1 500 USD + 20 000 CDF"));
    // When nothing is left, a settled line with the amount takes the place of the paid and
    // remaining figures.
    EXPECT_TRUE(pdf.has("Bora Déjà soldé : 200 USD"));
}

TEST(DecomptePdf, WarningOnlyAtTheStartAndShortHeaderOnLaterPages)
{
    QList<DecompteCommercial> d;
    // Forty agents with two pay items each make the document long enough for at least three pages,
    // which the checks on later pages need.
    for (int i = 0; i < 40; ++i) {
        DecompteCommercial a = dpAgent(QStringLiteral("Agent %1").arg(i), {{"USD", 100 + i}});
        a.fixePlafond = 300;
        a.fixeMontant = 100 + i;
        a.transportTotal = 3000;
        a.transportPlafond = 60000;
        d << a;
    }
    const QByteArray bytes = dpPdf(d, true);
    const PdfReadBack pdf(bytes);
    ASSERT_GE(pdf.pages(), 3);
    EXPECT_TRUE(pdf.text(0).contains("PÉRIODE TROP LARGE : le calcul a été borné et ces chiffres sont incomplets."));
    EXPECT_TRUE(pdf.has("Ne payez rien sur cette base - resserrez la période."));
    EXPECT_EQ(pdf.count("PÉRIODE TROP LARGE"), 1);
    // The comparison is case-sensitive: the first page has the title in capitals, later pages
    // carry it in lower case in their short header.
    EXPECT_FALSE(pdf.text(0).contains("Traitement des commerciaux")) << "the first page has the full letterhead";
    const int n = pdf.pages();
    for (int p = 0; p < n; ++p) {
        // The page count appears on every page, so the numbering has to know the total, not just
        // the current page.
        EXPECT_TRUE(pdf.text(p).contains(QStringLiteral("%1 / %2").arg(p + 1).arg(n))) << p;
        EXPECT_TRUE(pdf.text(p).contains("Montants par devise.")) << p;
        if (p > 0) {
            EXPECT_TRUE(pdf.text(p).contains("Traitement des commerciaux")) << p;
            EXPECT_TRUE(pdf.text(p).contains("Kivu Négoce")) << p;
            EXPECT_FALSE(pdf.text(p).contains("TRAITEMENT DES COMMERCIAUX")) << p;
        }
    }
    pdf.shoot(0, QStringLiteral("pay-decompte-pdf-1"), 2);
    pdf.shoot(1, QStringLiteral("pay-decompte-pdf-2"), 2);
}

TEST(DecomptePdf, LogoInTheLetterhead)
{
    QImage logo(80, 80, QImage::Format_RGB32);
    logo.fill(QColor(0x20, 0x40, 0xE0));
    const QByteArray avec = dpPdf({dpAgent("Amani", {{"USD", 10}})}, false, logo);
    const QByteArray sans = dpPdf({dpAgent("Amani", {{"USD", 10}})});
    // The logo's blue must cover more than 4800 pixels; the same page without a logo has none, so
    // the colour can only come from the image.
    EXPECT_GT(test::pixelsOf(PdfReadBack(avec).render(0, 2), QColor(0x20, 0x40, 0xE0), 20), 40 * 40 * 3);
    EXPECT_EQ(test::pixelsOf(PdfReadBack(sans).render(0, 2), QColor(0x20, 0x40, 0xE0), 20), 0);
    // The company name moves right of the logo's box.
    EXPECT_GT(PdfReadBack(avec).left(0, "Kivu"), PdfReadBack(sans).left(0, "Kivu") + 40);
}

TEST(DecomptePdf, BuiltOffTheUiThreadWithoutALogo)
{
    // build takes neither logo nor date of issue, unlike compose, so the checks stay with the page
    // count and the agent's name.
    const QByteArray bytes = test::await(DecomptePdf::build({dpAgent("Amani", {{"USD", 10}})}, QDate(2025, 3, 3),
                                                            QDate(2025, 3, 7), false, dpReglages()));
    const PdfReadBack pdf(bytes);
    EXPECT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.has("Amani"));
}
