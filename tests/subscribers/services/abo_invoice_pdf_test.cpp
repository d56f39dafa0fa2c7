/*
 * Builds the invoice document, reads the resulting PDF back and looks for the expected wording in
 * its pages' text. aboPdfFacture makes an invoice whose amounts agree with each other,
 * AboInvoicePdf::document lays it out with the subscriber, an optional plan and the settings, and
 * aboPdfTextes turns the built bytes into one string a page. The tests compare an invoice still
 * owed with a settled one, then a long one that runs over several pages.
 */
#include "subscribers/services/abo_invoice_pdf.h"

#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::FactureAbo;
using services::AboInvoicePdf;

namespace {

// The document's pages' texts, white space folded.
QStringList aboPdfTextes(const QByteArray& bytes)
{
    const test::PdfReadBack pdf(bytes);
    QStringList out;
    for (int i = 0; i < pdf.pages(); ++i)
        out << pdf.text(i).simplified();
    return out;
}

// The first line is 2.5 × 10 = 25 and the others 1 × 10, so total has to be 25 plus 10 for each
// further line. With a net of 10 and one line, 15 is already settled.
FactureAbo aboPdfFacture(double net, int lignes = 1)
{
    FactureAbo f;
    f.numero = QStringLiteral("ABO-202503-243810000001");
    for (int i = 0; i < lignes; ++i)
        f.lignes << models::LigneFacture{QStringLiteral("Standard"), i == 0 ? 2.5 : 1, 10, QStringLiteral("Mars 2025")};
    f.total = 25 + (lignes - 1) * 10;
    f.netAPayer = net;
    f.dejaRegle = f.total - net;
    f.devise = QStringLiteral("USD");
    f.date = QDate(2025, 3, 20);
    f.echeance = QDate(2025, 3, 1);
    f.periode = QStringLiteral("Mars 2025");
    return f;
}

} // namespace

TEST(AboInvoicePdf, BandeNetOuSolde)
{
    models::Abonne a;
    a.nom = QStringLiteral("Awa");
    // Just the RCCM and the footer are filled in: the company name must fall back to its default
    // wording, and the ID Nat. label must be left out rather than printed with nothing after it.
    models::InvoiceSettings s;
    s.rccm = QStringLiteral("CD/123");
    s.footer = QStringLiteral("Merci");

    const QStringList du = aboPdfTextes(AboInvoicePdf::document(a, aboPdfFacture(10), std::nullopt, s).build());
    ASSERT_EQ(du.size(), 1);
    const QString p = du.first();
    EXPECT_TRUE(p.contains(QStringLiteral("Votre entreprise")));
    EXPECT_TRUE(p.contains(QStringLiteral("RCCM CD/123"))) << p.toStdString();
    EXPECT_FALSE(p.contains(QStringLiteral("ID Nat.")));
    EXPECT_TRUE(p.contains(QStringLiteral("NET À PAYER")));
    EXPECT_TRUE(p.contains(QStringLiteral("10 $")));
    EXPECT_TRUE(p.contains(QStringLiteral("Déjà réglé")));
    EXPECT_TRUE(p.contains(QStringLiteral("2.5")));
    EXPECT_TRUE(p.contains(QStringLiteral("RÈGLEMENT")));
    EXPECT_FALSE(p.contains(QStringLiteral("Formule")));
    // A document of one page carries no page number.
    EXPECT_FALSE(p.contains(QStringLiteral("1 / 1")));

    FactureAbo solde = aboPdfFacture(0);
    // The helper would give 25 here. Zero is set to check that the "Déjà réglé" row disappears
    // when there is nothing to show in it.
    solde.dejaRegle = 0;
    models::FormuleAbo f;
    f.nom = QStringLiteral("Standard");
    const QString q = aboPdfTextes(AboInvoicePdf::document(a, solde, f, s).build()).first();
    EXPECT_TRUE(q.contains(QStringLiteral("SOLDÉ")));
    EXPECT_FALSE(q.contains(QStringLiteral("NET À PAYER")));
    EXPECT_FALSE(q.contains(QStringLiteral("Déjà réglé")));
    EXPECT_TRUE(q.contains(QStringLiteral("Cette facture est soldée. Aucun versement n'est attendu.")));
    EXPECT_FALSE(q.contains(QStringLiteral("RÈGLEMENT")));
    EXPECT_TRUE(q.contains(QStringLiteral("Formule")));
}

TEST(AboInvoicePdf, PagesSuivantesEtNomDeFichier)
{
    models::Abonne a;
    const QStringList pages = aboPdfTextes(AboInvoicePdf::document(a, aboPdfFacture(10, 90), std::nullopt, {}).build());
    // Must stop the test when it fails, since pages.at(1) below needs a second page.
    ASSERT_GE(pages.size(), 2);
    // Both %1 are replaced by the same argument, so with three pages this reads "3 / 3".
    const QString fin = QStringLiteral("%1 / %1").arg(pages.size());
    EXPECT_TRUE(pages.last().contains(fin)) << pages.last().toStdString();
    EXPECT_TRUE(pages.at(1).startsWith(QStringLiteral("ABO-202503-243810000001 suite"))) << pages.at(1).toStdString();
    EXPECT_EQ(AboInvoicePdf::fileName(aboPdfFacture(0)), QStringLiteral("ABO-202503-243810000001.pdf"));
}
