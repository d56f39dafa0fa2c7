/*
 * Checks the printed pay slip by building the PDF and reading its text back. Small builders make
 * the lines, a full slip and a company, and bpTexte() composes them and returns the page text for
 * the tests to search. The amount form, file name, line label and explanation sentence are tested
 * directly, without a PDF. The last test goes through the asynchronous build() and checks the page
 * size and the title's position.
 */
#include "attendance/services/bulletin_pdf.h"

#include "attendance/services/entete_paie.h"
#include "common/models/montant_texte.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::Bulletin;
using models::LigneBulletin;
using services::BulletinPdf;

namespace {

LigneBulletin bpLigne(const QString& nom, double montant, std::optional<double> pourcentage = std::nullopt,
                      double saisi = 0, const QString& devise = {})
{
    LigneBulletin l;
    l.nom = nom;
    l.montant = montant;
    l.pourcentage = pourcentage;
    l.montantSaisi = saisi;
    l.deviseSaisie = devise;
    return l;
}

Bulletin bpComplet()
{
    Bulletin b;
    b.base = 300;
    b.baseGains = 300;
    b.baseRetenues = 350;
    b.remuneration = {bpLigne("Salaire de base", 300), bpLigne("Prime", 37.5, 12.5),
                      bpLigne("Transport", 12.5, std::nullopt, 5000, "CDF")};
    b.totalRemuneration = 350;
    b.retenues = {bpLigne("CNSS", 17.5, 5)};
    b.totalRetenues = 17.5;
    // Deliberately not 350 less 17.5: the slip must print the amount it is given without working
    // it out again, and this one also shows the grouping of thousands.
    b.resteAPayer = 1234567.5;
    return b;
}

models::InvoiceSettings bpSociete()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Morvane SARL");
    s.address = QStringLiteral("12 avenue du Lac, Goma");
    s.rccm = QStringLiteral("CD/GOM/123");
    s.idNational = QStringLiteral("5-678");
    return s;
}

QString bpTexte(const Bulletin& b, const QString& poste = {}, const QVariantMap& situation = {},
                const models::InvoiceSettings& settings = bpSociete(), int annee = 2025, int mois = 3)
{
    // The last argument is left empty, so these slips are composed without a logo.
    const QByteArray pdf =
        BulletinPdf::compose(annee, mois, b, QStringLiteral("Amani Kahindo"), poste, settings, situation, {}).build();
    return test::PdfReadBack(pdf).flat();
}

} // namespace

TEST(BulletinPdf, AmountsTakeThePayrollForm)
{
    // The cases the slip relies on, through the one shared amount form.
    const std::pair<double, const char*> cas[] = {
        {1234567.5, "1 234 567,50"}, {-0.004, "0"}, {2500, "2 500"}, {150.5, "150,50"}, {12.5, "12,50"},
        {0, "0"},                    {-1500, "-1 500"}, {0.005, "0,01"}, {-0.005, "-0,01"}, {99.999, "100"},
    };
    for (const auto& [valeur, attendu] : cas)
        EXPECT_EQ(models::montantTexte(valeur), QString::fromUtf8(attendu)) << valeur;
}

TEST(BulletinPdf, FileNameKeepsOnlyLettersAndDigits)
{
    struct Cas {
        const char* nom;
        int annee;
        int mois;
        const char* attendu;
    };
    // Each run of other characters becomes one dash, so "/../" can't put a path into the name.
    // Accented letters count as other characters: "Équipe B" starts with a dash, next to the one
    // after "Bulletin". An empty name leaves those two dashes together.
    const Cas cas[] = {
        {"Nom Prénom", 2025, 3, "Bulletin-Nom-Pr-nom-2025-03.pdf"},
        {"Équipe B", 2024, 12, "Bulletin--quipe-B-2024-12.pdf"},
        {"Jean  --  Luc/../x", 2026, 1, "Bulletin-Jean-Luc-x-2026-01.pdf"},
        {"", 2025, 7, "Bulletin--2025-07.pdf"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(BulletinPdf::nomFichier(QString::fromUtf8(c.nom), c.annee, c.mois), QString::fromUtf8(c.attendu))
            << c.nom;
}

TEST(BulletinPdf, ALineEnteredInAnotherCurrencySaysSo)
{
    // The label has two spaces before the bracket and writes 5000 without grouping, as the line's
    // own text does.
    EXPECT_EQ(BulletinPdf::libelle(bpLigne("Transport", 2, std::nullopt, 5000, "CDF")), "Transport  (5000 CDF)");
    // A currency without an entered amount adds nothing.
    EXPECT_EQ(BulletinPdf::libelle(bpLigne("Transport", 2, std::nullopt, 0, "CDF")), "Transport");
    EXPECT_EQ(BulletinPdf::libelle(bpLigne("Transport", 2)), "Transport");
}

TEST(BulletinPdf, TheExplanationNamesTheExchangeOnlyWhenApplied)
{
    Bulletin b;
    b.devise = QStringLiteral("CDF");
    b.baseGains = 250000;
    b.baseRetenues = 262500.5;
    // Gains are explained from baseGains and deductions from baseRetenues, so the two figures must
    // not be swapped.
    const QString deux = "Les pourcentages de rémunération se calculent sur le salaire de base (250 000 CDF) ; "
                         "ceux des retenues sur le total de rémunération (262 500,50 CDF).";
    EXPECT_EQ(BulletinPdf::explication(b), deux);
    b.taux = 2850;
    EXPECT_EQ(BulletinPdf::explication(b), deux); // a rate alone is not an exchange
    b.applique = true;
    // The formula was not set, so its default is the one named: division.
    EXPECT_EQ(BulletinPdf::explication(b), deux + " Montants ramenés en CDF au taux de 2 850 (division).");
    b.formule = QStringLiteral("multiplier");
    EXPECT_EQ(BulletinPdf::explication(b), deux + " Montants ramenés en CDF au taux de 2 850 (multiplication).");
}

TEST(BulletinPdf, AFullSlipPrintsEveryBlock)
{
    Bulletin b = bpComplet();
    b.applique = true;
    b.taux = 2850;
    const QString t = bpTexte(b, "Caissier", {{"joursPresents", 20}, {"joursOuvres", 22}});
    // Percentages keep a decimal point while amounts take a comma. The texts have single spaces
    // because the page is read back flat, so the two spaces of the transport label become one.
    for (const char* attendu : {
             "Morvane SARL", "12 avenue du Lac, Goma", "RCCM CD/GOM/123 · Id. Nat. 5-678", "BULLETIN DE PAIE",
             "mars 2025", "Nom et prénom Amani Kahindo", "Poste Caissier", "Période mars 2025",
             "Présence 20 jours sur 22", "ÉLÉMENTS DE RÉMUNÉRATION", "Libellé Pourcentage Montant",
             "Salaire de base 300", "Prime 12.5 % 37,50", "Transport (5000 CDF) 12,50",
             "TOTAL RÉMUNÉRATION 350 USD", "RETENUES ET CHARGES", "CNSS 5 % 17,50", "TOTAL RETENUES ET CHARGES 17,50 USD",
             "NET À PAYER 1 234 567,50 USD", "Montants ramenés en USD au taux de 2 850 (division).", "L'employeur",
             "L'employé, pour réception"}) {
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    }
    EXPECT_FALSE(t.contains("Avance supérieure"));
    // The first "RETENUES ET CHARGES" is the heading of that block, so this compares the end of
    // one table with the start of the next. A missing text would give -1, but the loop above has
    // already checked that both are there.
    EXPECT_LT(t.indexOf("TOTAL RÉMUNÉRATION"), t.indexOf("RETENUES ET CHARGES"));
    EXPECT_LT(t.indexOf("NET À PAYER"), t.indexOf("Les pourcentages"));
}

TEST(BulletinPdf, EmptyListsPrintADashRowAndZeroTotals)
{
    Bulletin b;
    const QString t = bpTexte(b);
    // The reader joins a lone "-" to the next word: compared without spaces.
    const QString serre = QString(t).remove(QLatin1Char(' '));
    // The dash stands between the column titles and the total, which shows that an empty table
    // still has one row.
    EXPECT_TRUE(serre.contains("LibelléPourcentageMontant-TOTALRÉMUNÉRATION0USD")) << t.toStdString();
    EXPECT_TRUE(serre.contains("LibelléPourcentageMontant-TOTALRETENUESETCHARGES0USD")) << t.toStdString();
    EXPECT_TRUE(t.contains("NET À PAYER 0 USD"));
    // Without an exchange, the two first sentences only.
    EXPECT_TRUE(t.contains("ceux des retenues sur le total de rémunération (0 USD)."));
    EXPECT_FALSE(t.contains("Montants ramenés"));
}

TEST(BulletinPdf, TheAdvanceSentenceOnlyAboveZero)
{
    // A negative carry-over counts as none, just like zero.
    for (const double report : {0.0, -20.0}) {
        Bulletin b;
        b.reportAvance = report;
        EXPECT_FALSE(bpTexte(b).contains("Avance supérieure")) << report;
    }
    Bulletin b;
    b.reportAvance = 150.5;
    EXPECT_TRUE(bpTexte(b).contains(
        "Avance supérieure au net : 150,50 USD restent à récupérer sur le mois suivant."));
}

TEST(BulletinPdf, PostAndAttendanceOnlyWhenKnown)
{
    const Bulletin b;
    // A post made only of spaces counts as none, and working days without days present print no
    // attendance.
    const QString sans = bpTexte(b, "  ", {{"joursOuvres", 22}});
    EXPECT_FALSE(sans.contains("Poste"));
    EXPECT_FALSE(sans.contains("Présence"));
    const QString nul = bpTexte(b, {}, {{"joursPresents", QVariant::fromValue(nullptr)}, {"joursOuvres", 22}});
    EXPECT_FALSE(nul.contains("Présence"));
    // Zero days present is a known figure and is printed, unlike the null above.
    EXPECT_TRUE(bpTexte(b, {}, {{"joursPresents", 0}, {"joursOuvres", 21}}).contains("Présence 0 jours sur 21"));
}

TEST(BulletinPdf, ABlankCompanyPrintsEntrepriseAndDropsItsLines)
{
    const QString t = bpTexte(Bulletin(), {}, {}, models::InvoiceSettings(), 2024, 12);
    // With no post or attendance in play, the text starts with the fallback name, then the title
    // and the month, with nothing between them.
    EXPECT_TRUE(t.startsWith("Entreprise BULLETIN DE PAIE décembre 2024")) << t.toStdString();
    EXPECT_FALSE(t.contains("RCCM"));
    EXPECT_FALSE(t.contains("Id. Nat."));
    models::InvoiceSettings seul;
    seul.idNational = QStringLiteral("5-678");
    // A lone identifier prints without the dot that separates it from the RCCM number on a full
    // slip.
    EXPECT_TRUE(bpTexte(Bulletin(), {}, {}, seul).contains("Entreprise Id. Nat. 5-678 BULLETIN DE PAIE"));
}

TEST(BulletinPdf, BuiltOffTheUiThreadOnOneA4Page)
{
    // No logo address: no fetch, no logo.
    const QByteArray pdf = test::await(BulletinPdf::build(2025, 3, bpComplet(), QStringLiteral("Amani Kahindo"),
                                                          QStringLiteral("Caissier"), bpSociete(),
                                                          {{"joursPresents", 20}, {"joursOuvres", 22}}));
    const test::PdfReadBack lu(pdf);
    ASSERT_EQ(lu.pages(), 1);
    // A4 is 210 by 297 mm, which is 595.28 by 841.89 points; one point of difference is allowed
    // for rounding.
    EXPECT_NEAR(lu.size(0).width(), 595.28, 1);
    EXPECT_NEAR(lu.size(0).height(), 841.89, 1);
    EXPECT_TRUE(lu.has("NET À PAYER 1 234 567,50 USD"));
    // The title column stands at the right margin (36 points).
    EXPECT_NEAR(lu.right(0, "BULLETIN DE PAIE"), 595.28 - 36, 3);
    lu.shoot(0, QStringLiteral("bulletin-pdf"));
}
