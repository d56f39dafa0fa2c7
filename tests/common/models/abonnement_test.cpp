/*
 * Checks the subscription rules from the calendar up to the displayed text. Period functions cut
 * time into days, Monday weeks, months and quarters; the state of a subscriber is then computed
 * from a start date, a plan, the amounts paid and a moment of viewing, and the last tests cover
 * its wording and the reading and writing of records. The helpers build a monthly plan and a
 * subscriber with fixed dates, so expected days can be worked out by hand. Tables name the failing
 * row through a scoped trace or by the values printed.
 */
#include "common/models/abonnement.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

QDate aboDate(int y, int m, int j)
{
    return QDate(y, m, j);
}

QDateTime aboMidi(int y, int m, int j)
{
    return QDateTime(QDate(y, m, j), QTime(12, 0));
}

// Leaves the periodicity, mode, currency and alert threshold at their defaults, so tests that use
// it also depend on those: a monthly, fixed-amount plan in USD.
FormuleAbo aboMensuelle(double montant)
{
    FormuleAbo f;
    f.id = QStringLiteral("f1");
    f.nom = QStringLiteral("Standard");
    f.montantFixe = montant;
    return f;
}

Abonne aboAbonne(QDate debut, double report, double paye)
{
    Abonne a;
    a.id = QStringLiteral("243810000001");
    // The start is stored as a date and time, at the first instant of the day in local time.
    a.debut = debut.startOfDay();
    a.reportInitial = report;
    a.totalPaye = paye;
    return a;
}

} // namespace

TEST(AboCalendrier, DebutSuivanteEtAvancer)
{
    struct Cas {
        QDate date;
        Periodicite p;
        // All three are first days of a period, never the date moved by a length of time. For 15
        // November 2025 by quarter: 1 October, then 1 January 2026, and three quarters after
        // October, 1 July 2026.
        QDate debut, suivante, plusTrois;
    };
    const Cas cas[] = {
        {aboDate(2025, 3, 7), Periodicite::jour, aboDate(2025, 3, 7), aboDate(2025, 3, 8), aboDate(2025, 3, 10)},
        {aboDate(2024, 12, 31), Periodicite::jour, aboDate(2024, 12, 31), aboDate(2025, 1, 1), aboDate(2025, 1, 3)},
        // A Wednesday: its Monday, the next Monday.
        {aboDate(2025, 3, 5), Periodicite::semaine, aboDate(2025, 3, 3), aboDate(2025, 3, 10), aboDate(2025, 3, 24)},
        {aboDate(2025, 1, 2), Periodicite::semaine, aboDate(2024, 12, 30), aboDate(2025, 1, 6), aboDate(2025, 1, 20)},
        {aboDate(2025, 3, 9), Periodicite::semaine, aboDate(2025, 3, 3), aboDate(2025, 3, 10), aboDate(2025, 3, 24)},
        {aboDate(2025, 1, 31), Periodicite::mois, aboDate(2025, 1, 1), aboDate(2025, 2, 1), aboDate(2025, 4, 1)},
        {aboDate(2024, 11, 15), Periodicite::mois, aboDate(2024, 11, 1), aboDate(2024, 12, 1), aboDate(2025, 2, 1)},
        {aboDate(2024, 2, 29), Periodicite::mois, aboDate(2024, 2, 1), aboDate(2024, 3, 1), aboDate(2024, 5, 1)},
        {aboDate(2025, 11, 15), Periodicite::trimestre, aboDate(2025, 10, 1), aboDate(2026, 1, 1), aboDate(2026, 7, 1)},
        {aboDate(2025, 3, 31), Periodicite::trimestre, aboDate(2025, 1, 1), aboDate(2025, 4, 1), aboDate(2025, 10, 1)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.date.toString(Qt::ISODate) + QLatin1Char(' ') + cle(c.p)).toStdString());
        EXPECT_EQ(debutPeriode(c.date, c.p), c.debut);
        EXPECT_EQ(periodeSuivante(c.date, c.p), c.suivante);
        EXPECT_EQ(avancerPeriodes(c.date, c.p, 3), c.plusTrois);
        // Advancing by zero still snaps to the start of the period, so it must agree with
        // debutPeriode rather than return the date given.
        EXPECT_EQ(avancerPeriodes(c.date, c.p, 0), c.debut);
    }
}

TEST(AboCalendrier, NombreDePeriodes)
{
    struct Cas {
        QDate debut, date;
        Periodicite p;
        // Counts calendar periods touched, both ends included, not elapsed time. From 10 February
        // 2024 to 15 November 2025 there are four quarters in each year, so 8. A date in an
        // earlier period than the start gives 0, but 31 January to 1 January still gives 1 because
        // both lie in the same month.
        int n;
    };
    const Cas cas[] = {
        {aboDate(2025, 3, 7), aboDate(2025, 3, 7), Periodicite::jour, 1},
        {aboDate(2024, 12, 30), aboDate(2025, 1, 2), Periodicite::jour, 4},
        {aboDate(2025, 3, 8), aboDate(2025, 3, 7), Periodicite::jour, 0},
        // Same week across the new year.
        {aboDate(2024, 12, 30), aboDate(2025, 1, 5), Periodicite::semaine, 1},
        {aboDate(2024, 12, 29), aboDate(2025, 1, 5), Periodicite::semaine, 2},
        {aboDate(2025, 1, 15), aboDate(2025, 3, 20), Periodicite::mois, 3},
        {aboDate(2024, 11, 30), aboDate(2025, 1, 1), Periodicite::mois, 3},
        {aboDate(2025, 1, 31), aboDate(2025, 1, 1), Periodicite::mois, 1},
        {aboDate(2025, 2, 1), aboDate(2025, 1, 31), Periodicite::mois, 0},
        {aboDate(2024, 12, 31), aboDate(2025, 1, 1), Periodicite::trimestre, 2},
        {aboDate(2024, 2, 10), aboDate(2025, 11, 15), Periodicite::trimestre, 8},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.debut.toString(Qt::ISODate) + QLatin1Char(' ') + c.date.toString(Qt::ISODate) +
                     QLatin1Char(' ') + cle(c.p)).toStdString());
        EXPECT_EQ(nbPeriodes(c.debut, c.date, c.p), c.n);
    }
}

TEST(AboCalendrier, CleDePeriode)
{
    struct Cas {
        QDate date;
        Periodicite p;
        // Weeks are numbered the ISO way, so the year in the key can differ from the year of the
        // date. The number has two digits: week 1 of 2025 starts on 30 December 2024, and eight
        // weeks later 24 February opens S09, which holds the 26th. Quarters come from the month,
        // November giving T4.
        const char* cle;
    };
    const Cas cas[] = {
        {aboDate(2025, 3, 7), Periodicite::jour, "2025-03-07"},
        {aboDate(2025, 3, 7), Periodicite::mois, "2025-03"},
        {aboDate(2024, 12, 31), Periodicite::mois, "2024-12"},
        {aboDate(2025, 2, 26), Periodicite::semaine, "2025-S09"},
        // The week of Monday 30 December 2024 belongs to 2025 (its Thursday):
        // the same key on both sides of the new year, none shared with
        // January 2024.
        {aboDate(2024, 12, 30), Periodicite::semaine, "2025-S01"},
        {aboDate(2025, 1, 2), Periodicite::semaine, "2025-S01"},
        {aboDate(2024, 1, 1), Periodicite::semaine, "2024-S01"},
        // And the other way: 1 January 2021 (a Friday) is in 2020's week 53.
        {aboDate(2021, 1, 1), Periodicite::semaine, "2020-S53"},
        {aboDate(2027, 1, 3), Periodicite::semaine, "2026-S53"},
        {aboDate(2025, 11, 15), Periodicite::trimestre, "2025-T4"},
        {aboDate(2025, 1, 1), Periodicite::trimestre, "2025-T1"},
        {aboDate(2025, 6, 30), Periodicite::trimestre, "2025-T2"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.date.toString(Qt::ISODate)).toStdString());
        EXPECT_EQ(clePeriode(c.date, c.p), QString::fromLatin1(c.cle));
    }
}

TEST(AboEtat, MontantFixe)
{
    struct Cas {
        const char* nom;
        double paye;
        // The carried-over amount is owed on top of the periods and is settled first. Three months
        // are touched between 15 January and 20 March, so 5 + 3 x 10 = 35 is due in every row, and
        // the balance is 35 minus what was paid; a negative balance is credit.
        double report;
        // What is left after the carry-over buys whole periods, counted from the first day of the
        // starting month. With 25 paid, 20 is left, which covers January and February, so the due
        // date is 1 March, 19 days before the viewing date. With 3 paid the carry-over is not even
        // covered: no period is bought and the due date stays at 1 January.
        QDate echeance;
        int jours;
        StatutAbo statut;
        double du, solde;
    };
    // 10 $ a month from 15 January, seen on 20 March.
    const Cas cas[] = {
        {"deux periodes payees", 25, 5, aboDate(2025, 3, 1), -19, StatutAbo::expire, 35, 10},
        {"paye d'avance", 45, 5, aboDate(2025, 5, 1), 42, StatutAbo::aJour, 35, -10},
        {"paye sous le report", 3, 5, aboDate(2025, 1, 1), -78, StatutAbo::expire, 35, 32},
        {"couvert jusqu'au 31 mars", 35, 5, aboDate(2025, 4, 1), 12, StatutAbo::aJour, 35, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const EtatAbonne e = etatAbonne(aboAbonne(aboDate(2025, 1, 15), c.report, c.paye), aboMensuelle(10), aboMidi(2025, 3, 20), 7);
        EXPECT_EQ(e.echeance, c.echeance);
        EXPECT_EQ(e.joursRestants, c.jours);
        EXPECT_EQ(e.statut, c.statut);
        EXPECT_DOUBLE_EQ(e.du, c.du);
        EXPECT_DOUBLE_EQ(e.solde, c.solde);
        // Neither helper sets a currency, so this is the default one.
        EXPECT_EQ(e.devise, QStringLiteral("USD"));
    }
}

TEST(AboEtat, SeuilsDeStatut)
{
    // Due on 1 April (35 paid); the date seen moves towards it.
    struct Cas {
        QDate vu;
        int seuil;
        // Empty means the plan has no threshold of its own and the general one applies. The limit
        // is inclusive: with 7, a due date 7 days away is already soon due, and 8 days away is
        // not. With the plan's 3, 25 March is still up to date while 29 March, 3 days before, is
        // not.
        std::optional<int> seuilFormule;
        StatutAbo statut;
    };
    const Cas cas[] = {
        {aboDate(2025, 3, 24), 7, {}, StatutAbo::aJour},      // 8 days
        {aboDate(2025, 3, 25), 7, {}, StatutAbo::bientot},    // 7 days
        {aboDate(2025, 3, 31), 7, {}, StatutAbo::bientot},    // 1 day
        {aboDate(2025, 4, 1), 7, {}, StatutAbo::expire},      // due date itself
        {aboDate(2025, 3, 31), 0, {}, StatutAbo::aJour},      // threshold 0: never soon due
        {aboDate(2025, 3, 25), 7, 3, StatutAbo::aJour},       // the plan's threshold wins
        {aboDate(2025, 3, 29), 7, 3, StatutAbo::bientot},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.vu.toString(Qt::ISODate)).toStdString());
        FormuleAbo f = aboMensuelle(10);
        f.seuilAlerte = c.seuilFormule;
        // One minute before midnight shows that days are counted between dates, not as elapsed
        // hours. On 24 March at 23:59 barely more than 7 times 24 hours remain, yet the count must
        // be 8 and the status up to date.
        const EtatAbonne e = etatAbonne(aboAbonne(aboDate(2025, 1, 15), 5, 35), f, QDateTime(c.vu, QTime(23, 59)), c.seuil);
        EXPECT_EQ(e.statut, c.statut);
    }
}

TEST(AboEtat, SansDebutSansFormuleEtPrestation)
{
    // No start stored: starts today, owes one period, expired today.
    Abonne neuf = Abonne::fromMap(QStringLiteral("x"), {});
    FormuleAbo jour = aboMensuelle(2);
    jour.periodicite = Periodicite::jour;
    // The missing start falls back to the real current day, so this case has to be seen from the
    // real clock instead of a fixed date.
    const QDateTime maintenant = QDateTime::currentDateTime();
    EtatAbonne e = etatAbonne(neuf, jour, maintenant, 7);
    // Nothing is paid, so no day is covered and the due date is the start itself. Reaching the due
    // date already counts as expired.
    EXPECT_EQ(e.echeance, maintenant.date());
    EXPECT_EQ(e.statut, StatutAbo::expire);
    EXPECT_DOUBLE_EQ(e.du, 2);

    // Without a plan, or with a plan of no amount: paid up to this period.
    Abonne a = aboAbonne(aboDate(2025, 1, 15), 0, 0);
    a.devise = QStringLiteral("CDF");
    // With no plan there is no price to turn payments into periods. The current month is taken as
    // covered, so the due date is the first of the next one, and the currency comes from the
    // subscriber.
    e = etatAbonne(a, std::nullopt, aboMidi(2025, 3, 20), 7);
    EXPECT_EQ(e.echeance, aboDate(2025, 4, 1));
    EXPECT_EQ(e.statut, StatutAbo::aJour);
    EXPECT_EQ(e.devise, QStringLiteral("CDF"));
    // A zero price takes the same path, and the alert threshold still applies: on 31 March one day
    // is left, so the status is soon due.
    EXPECT_EQ(etatAbonne(a, aboMensuelle(0), aboMidi(2025, 3, 31), 7).statut, StatutAbo::bientot);

    FormuleAbo p = aboMensuelle(0);
    p.mode = ModeAbo::prestation;
    p.devise = QStringLiteral("EUR");
    // In this mode the debt is the total of the services minus the payments, and the due date is
    // the next period start whatever is owed. A remainder of 0.005 is below what counts as a debt,
    // so the status stays up to date although 5 days is within the threshold of 7.
    a.totalPresta = 3.005;
    a.totalPaye = 3;
    e = etatAbonne(a, p, aboMidi(2025, 3, 27), 7); // 5 days left, 0.005 owed
    EXPECT_EQ(e.statut, StatutAbo::aJour);
    EXPECT_EQ(e.echeance, aboDate(2025, 4, 1));
    // The subscriber still holds CDF from above, which shows that the currency of the plan comes
    // first.
    EXPECT_EQ(e.devise, QStringLiteral("EUR"));
    a.totalPresta = 6;
    // Now 3 is really owed with 5 days left, so the threshold applies. With a threshold of 0, as
    // in the next check, the same debt gives no warning even on the last day.
    EXPECT_EQ(etatAbonne(a, p, aboMidi(2025, 3, 27), 7).statut, StatutAbo::bientot);
    EXPECT_EQ(etatAbonne(a, p, aboMidi(2025, 3, 31), 0).statut, StatutAbo::aJour);
}

TEST(AboTextes, MontantAbo)
{
    struct Cas {
        const char* devise;
        double montant;
        // Decimals appear only when the rounded amount has cents, and then with two digits.
        // Rounding comes before that choice: 999.999 becomes 1000.00 and so prints without
        // decimals, with its thousands grouped. USD is shown as a sign, the other currencies by
        // their code.
        const char* texte;
    };
    const Cas cas[] = {
        {"USD", 1234567.5, "1 234 567,50 $"}, {"CDF", 15000, "15 000 CDF"}, {"USD", 20, "20 $"},
        {"USD", 0, "0 $"},                      {"USD", -10, "-10 $"},       {"EUR", 999.999, "1 000 EUR"},
        {"USD", 0.5, "0,50 $"},                 {"USD", -1234.25, "-1 234,25 $"}, {"USD", 100, "100 $"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(montantAbo(QString::fromLatin1(c.devise), c.montant), QString::fromUtf8(c.texte));
}

TEST(AboTextes, PhraseEcheance)
{
    struct Cas {
        int jours;
        const char* phrase;
    };
    const Cas cas[] = {
        {0, "Expire aujourd'hui"},  {1, "Expire demain"},       {2, "Expire dans 2 jours"},
        {14, "Expire dans 14 jours"}, {15, "Couvert jusqu'au 30/04"}, {-1, "Expiré depuis 1 jour"},
        {-2, "Expiré depuis 2 jours"},
    };
    for (const Cas& c : cas) {
        EtatAbonne e;
        e.joursRestants = c.jours;
        // The due date is the first day not covered, so the sentence names the day before: 1 May
        // gives 30/04. The date is used from 15 days on; below that the day count alone decides
        // the wording, with a singular for one day.
        e.echeance = aboDate(2025, 5, 1);
        EXPECT_EQ(phraseEcheance(e), QString::fromUtf8(c.phrase));
    }
}

TEST(AboRecords, LectureParDefautEtTitres)
{
    // Unknown enum keys fall back to monthly and fixed amount instead of failing, a fractional
    // threshold is truncated, and list items that are not text are converted to text.
    const FormuleAbo f = FormuleAbo::fromMap(QStringLiteral("f"), {{"periodicite", "annee"}, {"mode", "autre"},
                                                                   {"seuilAlerte", 3.9}, {"services", QVariantList{"a", 2}}});
    EXPECT_EQ(f.periodicite, Periodicite::mois);
    EXPECT_EQ(f.mode, ModeAbo::fixe);
    EXPECT_EQ(f.seuilAlerte, 3);
    EXPECT_EQ(f.services, (QStringList{"a", "2"}));
    EXPECT_EQ(f.devise, QStringLiteral("USD"));
    // The identifier is passed beside the map when reading, and is likewise kept out of the map
    // when writing.
    EXPECT_FALSE(f.toMap().contains("id"));
    // Clearing the threshold has its own flag in the copy, and the key then disappears from the
    // map.
    EXPECT_FALSE(f.copyWith({.effacerSeuil = true}).toMap().contains("seuilAlerte"));
    EXPECT_EQ(f.copyWith({.montantFixe = 25}).resume(), QStringLiteral("25 $ par mois"));
    EXPECT_EQ(f.copyWith({.mode = ModeAbo::prestation}).resume(), QStringLiteral("Selon les prestations, facturé par mois"));

    // Each value tests a trap: the text "false" is not a boolean, so the default of true stays;
    // zero milliseconds is a real date, not an absent one; an unreadable start becomes today.
    const Abonne a = Abonne::fromMap(QStringLiteral("id"), {{"actif", "false"}, {"totalPaye", 12},
                                                             {"dernierPaiementAt", qint64(0)}, {"debut", "texte"}});
    EXPECT_TRUE(a.actif);
    EXPECT_EQ(a.titre(), QStringLiteral("Sans nom"));
    // With no name, the initials come from the fallback title "Sans nom".
    EXPECT_EQ(a.initiales(), QStringLiteral("SN"));
    ASSERT_TRUE(a.dernierPaiementAt);
    EXPECT_EQ(a.dernierPaiementAt->toMSecsSinceEpoch(), 0);
    EXPECT_EQ(a.debut, QDate::currentDate().startOfDay());
    // The totals and the last payment date are read from a record but left out when it is written,
    // so saving a subscriber does not carry these values back.
    const QVariantMap stocke = a.toMap();
    EXPECT_FALSE(stocke.contains("totalPaye"));
    EXPECT_FALSE(stocke.contains("totalPresta"));
    EXPECT_FALSE(stocke.contains("dernierPaiementAt"));
    EXPECT_FALSE(Abonne::fromMap("i", {{"actif", false}}).actif);

    // Extra spaces are ignored and the first two words count. A single word gives one letter, and
    // the capital keeps its accent.
    EXPECT_EQ(a.copyWith({.nom = QStringLiteral("  jean   paul marie ")}).initiales(), QStringLiteral("JP"));
    EXPECT_EQ(a.copyWith({.nom = QStringLiteral("élodie")}).initiales(), QStringLiteral("É"));
    // The phone number stands in for an empty name and is shown as stored, leading space included.
    EXPECT_EQ(a.copyWith({.telephone = QStringLiteral(" +243 81")}).titre(), QStringLiteral(" +243 81"));

    const ReglagesAbo r = ReglagesAbo::fromMap({});
    EXPECT_EQ(r.seuilAlerte, 7);
    EXPECT_EQ(r.rappelTemplateLang, QStringLiteral("fr"));
    // Defaults are written out too, so even settings read from an empty map store every key.
    EXPECT_EQ(r.toMap().size(), 7);
    // The amount is missing here and is worked out from quantity and unit price: 2.5 x 4 = 10. A
    // missing quantity counts as 1.
    EXPECT_EQ(Prestation::fromMap("p", {{"qte", 2.5}, {"prixUnitaire", 4}}).toMap().value("montant").toDouble(), 10);
    EXPECT_EQ(Prestation::fromMap("p", {}).qte, 1);
}
