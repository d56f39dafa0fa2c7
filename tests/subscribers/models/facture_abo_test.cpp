/*
 * Checks how an invoice is composed from a subscriber, a plan, the account's state and the
 * period's services: its lines, its amounts, its number and the name of its period.
 * factureComposer works out the state and the invoice at one fixed instant, 20 March 2025 at noon,
 * so its results don't move with the day the tests run. The amounts hang together: the net is the
 * balance held between zero and the total of the lines, and the settled part is the total less the
 * net, rounded.
 */
#include "subscribers/models/facture_abo.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

QDateTime factureMidi(int y, int m, int j)
{
    return QDateTime(QDate(y, m, j), QTime(12, 0));
}

FormuleAbo factureFormule(double montant, ModeAbo mode = ModeAbo::fixe)
{
    FormuleAbo f;
    f.id = QStringLiteral("f1");
    f.nom = QStringLiteral("Standard");
    f.montantFixe = montant;
    f.mode = mode;
    return f;
}

// Starting on 15 January, a monthly plan has three periods due by 20 March: January, February and
// March. At 10 a month that makes 30 owed, to which report adds and from which paye is taken.
Abonne factureAbonne(double report, double paye, const QString& id = QStringLiteral("243810000001"))
{
    Abonne a;
    a.id = id;
    a.debut = QDate(2025, 1, 15).startOfDay();
    a.reportInitial = report;
    a.totalPaye = paye;
    return a;
}

// The state and the invoice must be given the same plan and the same instant, or the balance and
// the lines could count different periods.
FactureAbo factureComposer(const Abonne& a, const std::optional<FormuleAbo>& f, const QList<Prestation>& ps = {})
{
    const QDateTime now = factureMidi(2025, 3, 20);
    return composerFacture(a, etatAbonne(a, f, now, 7), f, now, ps);
}

// Label and detail are joined with a bar so that one list comparison checks the number of lines,
// their order and their texts.
QStringList factureDetails(const FactureAbo& f)
{
    QStringList out;
    for (const LigneFacture& l : f.lignes)
        out << l.libelle + QLatin1Char('|') + l.detail;
    return out;
}

} // namespace

TEST(FactureAbo, MontantFixeNetDejaRegleEtReport)
{
    struct Cas {
        const char* nom;
        double report, paye;
        QStringList lignes;
        double total, net, deja;
    };
    // First case: 5 of report and three months at 10 make 35 owed, less 25 paid leaves 10. The
    // report and March are listed, 15 in all, so 5 reads as settled. In the last case 30 less 5
    // leaves 25, and January, though partly paid, keeps its line at the full amount.
    const Cas cas[] = {
        {"deux periodes payees", 5, 25,
         {"Report de solde antérieur|Dû avant l'entrée dans le suivi", "Standard|Mars 2025"}, 15, 10, 5},
        // Paid ahead: the solde is negative, nothing to pay, the report
        // line stays and counts as settled.
        {"paye d'avance", 5, 45, {"Report de solde antérieur|Dû avant l'entrée dans le suivi"}, 5, 0, 5},
        {"rien paye", 0, 0, {"Standard|Janvier 2025", "Standard|Février 2025", "Standard|Mars 2025"}, 30, 30, 0},
        // More owed than the lines show: the net is held to the total.
        {"report deja couvert en partie", 0, 5, {"Standard|Janvier 2025", "Standard|Février 2025", "Standard|Mars 2025"},
         30, 25, 5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const FactureAbo f = factureComposer(factureAbonne(c.report, c.paye), factureFormule(10));
        EXPECT_EQ(factureDetails(f), c.lignes);
        EXPECT_DOUBLE_EQ(f.total, c.total);
        EXPECT_DOUBLE_EQ(f.netAPayer, c.net);
        EXPECT_DOUBLE_EQ(f.dejaRegle, c.deja);
        // The period follows the invoice's date, not its lines: the case that lists nothing but
        // the report is still named for March.
        EXPECT_EQ(f.periode, QStringLiteral("Mars 2025"));
        EXPECT_EQ(f.date, QDate(2025, 3, 20));
    }
}

TEST(FactureAbo, NetBorneAuTotalEtDejaRegleArrondi)
{
    // The state says 100 owed, the lines add up to 30: never more than 30.
    Abonne a = factureAbonne(0, 0);
    EtatAbonne e = etatAbonne(a, factureFormule(10), factureMidi(2025, 3, 20), 7);
    // Overwritten after the state is computed, so that balance and lines disagree; factureComposer
    // cannot bring that about.
    e.solde = 100;
    FactureAbo f = composerFacture(a, e, factureFormule(10), factureMidi(2025, 3, 20), {});
    EXPECT_DOUBLE_EQ(f.netAPayer, 30);
    EXPECT_DOUBLE_EQ(f.dejaRegle, 0);

    e.solde = 29.995;
    f = composerFacture(a, e, factureFormule(10), factureMidi(2025, 3, 20), {});
    EXPECT_DOUBLE_EQ(f.dejaRegle, 0); // 0.005 reads as nothing settled
    // A credit of 3 gives a net of 0, not -3, and the invoice counts as settled.
    e.solde = -3;
    f = composerFacture(a, e, factureFormule(10), factureMidi(2025, 3, 20), {});
    EXPECT_DOUBLE_EQ(f.netAPayer, 0);
    EXPECT_TRUE(f.estSoldee());

    // A plan of no amount: no period line, at most the report.
    EXPECT_TRUE(factureComposer(factureAbonne(0, 0), factureFormule(0)).lignes.isEmpty());
    EXPECT_EQ(factureComposer(factureAbonne(4, 0), factureFormule(0)).lignes.size(), 1);
    // No plan: "Abonnement" would label the lines, but without an amount
    // there are none.
    EXPECT_TRUE(factureComposer(factureAbonne(0, 0), std::nullopt).lignes.isEmpty());
}

TEST(FactureAbo, SelonLesPrestations)
{
    Abonne a = factureAbonne(2, 0);
    const FormuleAbo f = factureFormule(0, ModeAbo::prestation);
    Prestation p1;
    p1.nom = QStringLiteral("Lavage");
    p1.qte = 2;
    p1.prixUnitaire = 4;
    p1.at = factureMidi(2025, 3, 18);
    Prestation p2;
    p2.qte = 1;
    p2.prixUnitaire = 3;
    p2.at = factureMidi(2025, 3, 3);

    // Owed: 2 of report and 16 of services, 18 in all. This period's two services come to 2 × 4 +
    // 1 × 3 = 11, and the remaining 7 goes on a single earlier line placed first.
    a.totalPresta = 11 + 5; // 5 from earlier periods
    FactureAbo fa = factureComposer(a, f, {p1, p2});
    EXPECT_EQ(factureDetails(fa), (QStringList{"Solde antérieur|Prestations et reports des périodes précédentes",
                                        "Lavage|18/03/2025", "Prestation|03/03/2025"}));
    EXPECT_DOUBLE_EQ(fa.lignes.first().prixUnitaire, 7);
    EXPECT_DOUBLE_EQ(fa.total, 18);

    a.reportInitial = 0;
    a.totalPresta = 11; // du equals the period's services: no earlier line
    EXPECT_EQ(factureComposer(a, f, {p1, p2}).lignes.size(), 2);

    a.totalPresta = 9; // nothing this period, 9 unpaid from before
    fa = factureComposer(a, f, {});
    ASSERT_EQ(fa.lignes.size(), 1);
    EXPECT_EQ(fa.lignes.first().libelle, QStringLiteral("Solde antérieur"));
}

TEST(FactureAbo, Numerotation)
{
    struct Cas {
        QString id;
        QDate date;
        Periodicite p;
        const char* numero;
    };
    // Letters are dropped from the identifier and what is left is padded with zeros to four
    // digits: "a7b" gives 0007, "XyZ" gives 0000, while longer ones are kept whole. Weeks take the
    // ISO week's year, not the date's: 30 December 2024 is the Monday of week 1 of 2025.
    const Cas cas[] = {
        // Every digit of the identifier: two subscribers ending alike differ.
        {"243810000001", QDate(2025, 3, 20), Periodicite::mois, "ABO-202503-243810000001"},
        {"243990000001", QDate(2025, 3, 20), Periodicite::mois, "ABO-202503-243990000001"},
        {"a7b", QDate(2025, 3, 20), Periodicite::mois, "ABO-202503-0007"},
        {"XyZ", QDate(2025, 3, 20), Periodicite::mois, "ABO-202503-0000"},
        {"12345", QDate(2025, 3, 7), Periodicite::jour, "ABO-20250307-12345"},
        {"1234", QDate(2025, 11, 15), Periodicite::trimestre, "ABO-2025T4-1234"},
        // The week across the new year is one invoice number, in 2025.
        {"1234", QDate(2024, 12, 30), Periodicite::semaine, "ABO-2025S01-1234"},
        {"1234", QDate(2025, 1, 3), Periodicite::semaine, "ABO-2025S01-1234"},
        {"1234", QDate(2024, 1, 3), Periodicite::semaine, "ABO-2024S01-1234"},
    };
    for (const Cas& c : cas) {
        Abonne a;
        a.id = c.id;
        EXPECT_EQ(numeroFacture(a, c.date, c.p), QString::fromLatin1(c.numero)) << c.id.toStdString();
    }
    // Same subscriber, same period: same number, whatever the lines.
    EXPECT_EQ(factureComposer(factureAbonne(0, 0), factureFormule(10)).numero,
              factureComposer(factureAbonne(5, 25), factureFormule(10)).numero);
}

TEST(FactureAbo, NomsDePeriode)
{
    EXPECT_EQ(nomPeriode(QDate(2025, 3, 7), Periodicite::jour), QStringLiteral("07/03/2025"));
    // 7 March 2025 is a Friday; the week is named after its Monday, the 3rd.
    EXPECT_EQ(nomPeriode(QDate(2025, 3, 7), Periodicite::semaine), QStringLiteral("Semaine du 03/03/2025"));
    EXPECT_EQ(nomPeriode(QDate(2025, 8, 31), Periodicite::mois), QStringLiteral("Août 2025"));
    EXPECT_EQ(nomPeriode(QDate(2025, 2, 7), Periodicite::trimestre), QStringLiteral("1er trimestre 2025"));
    EXPECT_EQ(nomPeriode(QDate(2025, 9, 30), Periodicite::trimestre), QStringLiteral("3e trimestre 2025"));
}
