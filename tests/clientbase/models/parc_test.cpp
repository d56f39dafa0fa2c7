/*
 * Checks the client park: parsing its dates and records, joining the pieces of a snapshot, reading
 * the follow-up marks, and sorting clients by how recently they sold or were active. States, tiers
 * and age texts are worked out against a moment passed in as an argument, so the tests use a fixed
 * one and do not depend on the clock. Dates that cannot be read become absent, while wrong kinds
 * for amounts, counts and containers throw FormatError. The two helpers build a record from ages
 * in days and list the tiers it falls in.
 */
#include "clientbase/models/parc.h"

#include "common/models/record_reading.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// A fixed local time, from which all the ages below are counted back.
const QDateTime kPtNow(QDate(2025, 6, 15), QTime(12, 0));

// An absent age leaves the date unset, which is not the same as an age of 0. Days are counted as
// 86400 seconds each, so ages are exact even across a change of clock.
ParcFiche ptFiche(std::optional<qint64> venteJours, std::optional<qint64> activiteJours)
{
    ParcFiche f;
    if (venteJours)
        f.vente = kPtNow.addSecs(-*venteJours * 86400);
    if (activiteJours)
        f.activite = kPtNow.addSecs(-*activiteJours * 86400);
    return f;
}

// Tiers overlap, so a record can be in several. They are listed in the order of tous(), and the
// expected lists must follow it.
QStringList ptPaliers(const ParcFiche& f, const QDateTime& now = kPtNow)
{
    QStringList out;
    for (const ParcPalier& p : ParcPalier::tous()) {
        if (p.test(f, now))
            out << p.cle;
    }
    return out;
}

} // namespace

TEST(ParcDates, FileTextsAreTrimmedAndLocalWithoutAZone)
{
    zerya::test::LocalZone zone("Africa/Kinshasa");
    struct Case {
        QVariant value;
        std::optional<QDateTime> at;
    };
    // A text without a zone is taken as local time, one with a zone comes back in UTC: 09:15 at
    // +01:00 is 08:15 UTC. Blank text, words and impossible dates such as month 13 give no date
    // rather than an error.
    const Case cases[] = {
        {"2025-03-04 09:15:00", QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::LocalTime)},
        {"  2025-03-04T09:15:00  ", QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::LocalTime)},
        {"2025-03-04", QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::LocalTime)},
        {"2025-03-04T09:15:00Z", QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC)},
        {"2025-03-04T09:15:00+01:00", QDateTime(QDate(2025, 3, 4), QTime(8, 15), Qt::UTC)},
        {"2025-03-04 09:15:00.250Z", QDateTime(QDate(2025, 3, 4), QTime(9, 15, 0, 250), Qt::UTC)},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {QVariant(), std::nullopt},
        {"bientôt", std::nullopt},
        {"2025-13-40", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> got = parcDate(c.value, true);
        ASSERT_EQ(got.has_value(), c.at.has_value()) << c.value.toString().toStdString();
        if (c.at) {
            EXPECT_EQ(*got, *c.at) << c.value.toString().toStdString();
            // Qt compares two date-times by instant, so equal values may still differ in zone
            // kind; that needs its own check.
            EXPECT_EQ(got->timeSpec(), c.at->timeSpec()) << c.value.toString().toStdString();
        }
    }
    // The head's date and a mark's are not trimmed.
    EXPECT_FALSE(parcDate(" 2025-03-04T09:15:00Z", false));
    EXPECT_TRUE(parcDate("2025-03-04T09:15:00Z", false));
}

TEST(ParcFicheFromMap, TextsTakeAnyValueAndTheAmountMustBeANumber)
{
    const QVariantMap data{{"id", "c1"},    {"idm", 4521},       {"nom", "Boutique Awa"}, {"phone", 243810000000LL},
                           {"fin", "2025-07-01"}, {"montant", 25.5}, {"vente", "2025-03-04 09:15:00"},
                           {"activite", "   "}, {"creation", "pas une date"}, {"source", QVariantList{1}}};
    const ParcFiche f = ParcFiche::fromMap(data);
    EXPECT_EQ(f.id, "c1");
    EXPECT_EQ(f.idm, "4521");
    EXPECT_EQ(f.phone, "243810000000");
    EXPECT_EQ(f.email, "");
    // The end date stays as text, unlike the sale, activity and creation dates, which are parsed.
    EXPECT_EQ(f.fin, "2025-07-01");
    ASSERT_TRUE(f.vente);
    EXPECT_EQ(*f.vente, QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::LocalTime));
    // A blank date and an unreadable one both leave the field absent, and the rest of the record
    // is still read.
    EXPECT_FALSE(f.activite);
    EXPECT_FALSE(f.creation);
    // An amount given as text throws instead of counting as zero, even though the other fields are
    // lenient.
    EXPECT_THROW(ParcFiche::fromMap({{"montant", "25"}}), FormatError);
}

TEST(ParcSnapshot, PiecesInOrderAndTheHeadsFigures)
{
    const QVariantMap tete{{"morceaux", 3}, {"releveA", "2025-06-15T02:00:00Z"}, {"erreurDosra", 503},
                           {"dosraClients", 41.7}};
    const QVariantMap p0{{"fiches", QVariantList{QVariantMap{{"nom", "A"}}, 7, "texte"}}};
    const QVariantMap p2{{"fiches", QVariantList{QVariantMap{{"nom", "C"}}, QVariantMap{{"nom", "D"}}}}};
    // The second piece is absent and the last has no records: both add nothing, and neither stops
    // the others from being joined in order. Entries in a piece that are not maps are dropped too.
    const ParcSnapshot s = ParcSnapshot::depuisMorceaux(tete, {p0, std::nullopt, p2, QVariantMap{}});
    QStringList noms;
    for (const ParcFiche& f : s.fiches)
        noms << f.nom;
    EXPECT_EQ(noms, (QStringList{"A", "C", "D"}));
    EXPECT_EQ(s.erreurDosra, "503");
    EXPECT_EQ(s.dosraClients, 41);
    ASSERT_TRUE(s.releveA);
    EXPECT_EQ(*s.releveA, QDateTime(QDate(2025, 6, 15), QTime(2, 0), Qt::UTC));

    // The announced number of pieces is cut to a whole number, and a head without it announces
    // none. A text such as "3" throws.
    EXPECT_EQ(ParcSnapshot::morceauxAnnonces({{"morceaux", 2.9}}), 2);
    EXPECT_EQ(ParcSnapshot::morceauxAnnonces({}), 0);
    EXPECT_THROW(ParcSnapshot::morceauxAnnonces({{"morceaux", "3"}}), FormatError);
    EXPECT_THROW(ParcSnapshot::depuisMorceaux({{"dosraClients", "4"}}, {}), FormatError);
    EXPECT_THROW(ParcSnapshot::depuisMorceaux({}, {QVariantMap{{"fiches", "liste"}}}), FormatError);
    EXPECT_TRUE(ParcSnapshot::vide().estVide());
}

TEST(ParcActions, MapsOfMarksOnly)
{
    const QVariantMap outreach{
        {"actions", QVariantMap{{"c1", QVariantMap{{"type", "appel"}, {"by", "Awa"}, {"at", "2025-06-15T10:00:00Z"}}},
                                {"c2", "pas une table"}}}};
    // "c2" is dropped because its mark is not a map, without losing "c1". No document and no
    // actions key both give an empty result, but an actions value of the wrong kind throws.
    const QMap<QString, ParcAction> marks = parcActions(outreach);
    ASSERT_EQ(marks.keys(), QStringList{"c1"});
    EXPECT_EQ(marks["c1"].by, "Awa");
    EXPECT_TRUE(parcActions(std::nullopt).isEmpty());
    EXPECT_TRUE(parcActions(QVariantMap{}).isEmpty());
    EXPECT_THROW(parcActions(QVariantMap{{"actions", QVariantList{}}}), FormatError);
}

TEST(ParcFicheEtat, FromTheSaleAndTheActivity)
{
    struct Case {
        std::optional<qint64> vente;
        std::optional<qint64> activite;
        UsageEtat etat;
    };
    // The older of the known dates decides. A sale 2 days ago with activity 15 days ago is
    // abandonne, and activity today does not rescue a sale 15 days old. Up to 7 days is actif, 8
    // to 14 is decrochage, and beyond that abandonne. A missing date is ignored if the other is
    // there; with neither, the state is jamais.
    const Case cases[] = {
        {2, 15, UsageEtat::abandonne},
        {7, 0, UsageEtat::actif},
        {8, 0, UsageEtat::decrochage},
        {14, 0, UsageEtat::decrochage},
        {15, 0, UsageEtat::abandonne},
        {std::nullopt, 3, UsageEtat::actif},
        {std::nullopt, std::nullopt, UsageEtat::jamais},
        {10, std::nullopt, UsageEtat::decrochage},
        {20, std::nullopt, UsageEtat::abandonne},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptFiche(c.vente, c.activite).etat(kPtNow).libelle(), c.etat.libelle())
            << c.vente.value_or(-1) << "/" << c.activite.value_or(-1);
}

TEST(ParcPalierTous, EightTiersAndWhoBelongs)
{
    QStringList cles;
    for (const ParcPalier& p : ParcPalier::tous())
        cles << p.cle;
    EXPECT_EQ(cles, (QStringList{"jour", "j3", "j7", "d3", "d7", "a14", "a30", "jamais"}));
    // Compares addresses, not contents: each call must return a reference to the same list.
    EXPECT_EQ(&ParcPalier::tous(), &ParcPalier::tous());

    // Thirty hours cannot be written with ptFiche, which takes whole days. It falls just outside
    // "jour" but still inside "j3".
    ParcFiche trenteHeures;
    trenteHeures.vente = kPtNow.addSecs(-30 * 3600);
    struct Case {
        const char* name;
        ParcFiche fiche;
        QStringList paliers;
    };
    // The tiers a14 and a30 look at the activity alone and take a missing one as very old, so a
    // sale 30 hours ago without activity is in them as well as in j3 and j7. Activity 10 days ago
    // keeps a client out of a14 even when its sale is 20 days old, and that sale also keeps it out
    // of d7, which is how a client can be in no tier.
    const Case cases[] = {
        {"within 24 h", ptFiche(0, 0), {"jour", "j3", "j7"}},
        {"sale 30 h ago, no activity", trenteHeures, {"j3", "j7", "a14", "a30"}},
        {"3 days", ptFiche(3, 3), {"j7", "d3"}},
        {"6 days", ptFiche(6, 6), {"j7", "d3"}},
        {"7 and 7", ptFiche(7, 7), {"j7", "d7"}},
        {"14 days, no activity", ptFiche(14, std::nullopt), {"d7", "a14", "a30"}},
        {"15 days", ptFiche(15, 15), {"a14"}},
        {"sale 10 days, activity 20", ptFiche(10, 20), {"a14"}},
        {"activity 31 days", ptFiche(31, 31), {"a14", "a30"}},
        {"in no tier", ptFiche(20, 10), {}},
        {"never used", ptFiche(std::nullopt, std::nullopt), {"a14", "a30", "jamais"}},
        {"activity only, 2 days", ptFiche(std::nullopt, 2), {"j3", "j7"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptPaliers(c.fiche), c.paliers) << c.name;
}

TEST(ParcFicheDepuis, TheAgeInWords)
{
    struct Case {
        qint64 secondes;
        const char* texte;
    };
    const qint64 jour = 86400;
    // Values are cut down, not rounded: 150 seconds read as 2 minutes. One minute is the least
    // shown, even for a moment in the future such as -3600. Months start at 31 days, and 351 days
    // already read as a year.
    const Case cases[] = {
        {-3600, "il y a 1 minute"},       {89, "il y a 1 minute"},        {100, "il y a 1 minute"},
        {150, "il y a 2 minutes"},        {59 * 60, "il y a 59 minutes"}, {3600, "il y a 1 heure"},
        {23 * 3600, "il y a 23 heures"},  {jour, "il y a 1 jour"},        {30 * jour, "il y a 30 jours"},
        {31 * jour, "il y a 1 mois"},     {350 * jour, "il y a 11 mois"}, {351 * jour, "il y a 1 an"},
        {800 * jour, "il y a 2 ans"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParcFiche::depuis(kPtNow.addSecs(-c.secondes), kPtNow), QString::fromUtf8(c.texte)) << c.secondes;
    EXPECT_EQ(ParcFiche::depuis(std::nullopt, kPtNow), "jamais");
}

TEST(ParcActionLibelle, VerbAuthorAndAge)
{
    ParcAction a;
    a.type = "rappel";
    a.at = kPtNow;
    // Without an author the "par" part is left out entirely.
    EXPECT_EQ(a.libelle(kPtNow), "Suivi il y a 1 minute");
    a.type = "appel";
    a.by = "Awa";
    a.at = kPtNow.addDays(-2);
    EXPECT_EQ(a.libelle(kPtNow), "Appelé par Awa il y a 2 jours");
    a.type = "email";
    a.at.reset();
    // A mark without a date still gets its verb and author, and the age becomes "jamais", the same
    // word that depuis gives for an absent date.
    EXPECT_EQ(a.libelle(kPtNow), "Écrit par Awa jamais");
}
