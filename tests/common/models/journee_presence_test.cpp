/*
 * Checks how a day of presence is worked out from minutes of the day, and how outings and day
 * lines are read from maps. The computed days come from situationDuJour and are compared whole
 * with an expected SituationJour, so a figure that must stay zero is checked too. The reading
 * tests go through fromMap, where a missing key gives the default.
 */
#include "common/models/journee_presence.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Takes its values unchecked, so a test can build an outing that ends before it starts or runs
// outside the day.
Deplacement journeeSortie(int debut, std::optional<int> fin, bool paye)
{
    Deplacement d;
    d.debutMin = debut;
    d.finMin = fin;
    d.paye = paye;
    return d;
}

SituationJour journeeAttendue(int retard, int avance, int sup, int partiTot, int travail, int absence,
                              std::optional<int> retenue)
{
    // The leading true marks a day with an arrival. Six plain integers follow by position, so two
    // swapped values would still compile.
    return SituationJour{true, retard, avance, sup, partiTot, travail, absence, retenue};
}

} // namespace

TEST(JourneePresence, DaySituations)
{
    const std::optional<int> rien;
    const QList<Deplacement> nonPayee{journeeSortie(600, 645, false)};
    // Late case: 495 less 10 of grace gives a retained arrival of 485, 5 past 480, while work runs
    // from the real arrival, 1050 - 495 = 555. Absence adds lateness and unpaid outings, 5 + 45 =
    // 50 when there is no exit yet. A negative grace counts as 0, and work stops at 0 when outings
    // exceed it, though absence keeps the full 1440.
    const struct {
        const char* cas;
        SituationJour obtenue;
        SituationJour attendue;
    } cas[] = {
        {"late after the grace, overtime", situationDuJour(495, 480, 1020, 10, 1050),
         journeeAttendue(5, 0, 30, 0, 555, 5, 485)},
        {"early", situationDuJour(470, 480, 1020, 10, 1050), journeeAttendue(0, 10, 30, 0, 580, 0, 460)},
        {"no exit yet", situationDuJour(495, 480, 1020, 10, rien, nonPayee), journeeAttendue(5, 0, 0, 0, 0, 50, 485)},
        {"left early", situationDuJour(480, 480, 1020, 0, 960), journeeAttendue(0, 0, 0, 60, 480, 60, 480)},
        {"unpaid outing", situationDuJour(480, 480, 1020, 0, 1020, nonPayee),
         journeeAttendue(0, 0, 0, 0, 495, 45, 480)},
        {"paid outing", situationDuJour(480, 480, 1020, 0, 1020, {journeeSortie(600, 645, true)}),
         journeeAttendue(0, 0, 0, 0, 540, 0, 480)},
        {"outing not back", situationDuJour(480, 480, 1020, 0, 1020, {journeeSortie(600, rien, false)}),
         journeeAttendue(0, 0, 0, 0, 540, 0, 480)},
        {"not planned", situationDuJour(540, rien, rien, 10, 720, nonPayee), journeeAttendue(0, 0, 0, 0, 135, 45, 530)},
        {"half planned", situationDuJour(540, 480, rien, 0, 720), journeeAttendue(0, 0, 0, 0, 180, 0, 540)},
        {"negative grace", situationDuJour(495, 480, 1020, -10, 1020), journeeAttendue(15, 0, 0, 0, 525, 15, 495)},
        {"no arrival, planned", situationDuJour(rien, 480, 1020, 10, rien), SituationJour{false, 0, 0, 0, 0, 0, 540, rien}},
        {"no arrival, not planned", situationDuJour(rien, rien, rien, 10, 600), SituationJour{}},
        {"outings beyond the day's work", situationDuJour(480, rien, rien, 0, 540, {journeeSortie(0, 1440, false)}),
         journeeAttendue(0, 0, 0, 0, 0, 1440, 480)},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.obtenue, c.attendue) << c.cas;
}

TEST(JourneePresence, OutingReadWithItsDefaults)
{
    const Deplacement vide = Deplacement::fromMap({});
    EXPECT_EQ(vide, Deplacement{});
    EXPECT_EQ(vide.statut, QStringLiteral("attente"));
    EXPECT_EQ(vide.dureeMin(), 0);

    // Numbers may arrive as doubles or 64-bit integers; 600.9 is cut to 600, not rounded to 601.
    const Deplacement d = Deplacement::fromMap({{"id", "d1"}, {"motif", "Banque"}, {"debutMin", 600.9},
                                                {"finMin", qint64(645)}, {"paye", 1}, {"statut", "valide"}});
    EXPECT_EQ(d.debutMin, 600);
    EXPECT_EQ(d.finMin, 645);
    EXPECT_FALSE(d.paye); // only a stored true
    EXPECT_EQ(d.statut, QStringLiteral("valide"));
    EXPECT_EQ(d.dureeMin(), 45);
    EXPECT_TRUE(Deplacement::fromMap({{"paye", true}}).paye);

    // An end before the start gives 0 rather than -100. The next span, 2100 minutes as written,
    // gives one whole day of 1440, and an outing without an end has no length yet.
    EXPECT_EQ(journeeSortie(700, 600, false).dureeMin(), 0);
    EXPECT_EQ(journeeSortie(-100, 2000, false).dureeMin(), 1440);
    EXPECT_EQ(journeeSortie(600, std::nullopt, false).dureeMin(), 0);
}

TEST(JourneePresence, LineReadWithItsSituationAndOutings)
{
    const LigneJournee vide = LigneJournee::fromMap({});
    EXPECT_FALSE(vide.arriveeMin);
    EXPECT_FALSE(vide.sortieMin);
    EXPECT_EQ(vide.graceMin, 0);
    EXPECT_EQ(vide.situation, SituationJour{});
    EXPECT_TRUE(vide.deplacements.isEmpty());

    const QVariantList sorties{QVariantMap{{"id", "a"}, {"debutMin", 600}, {"finMin", 615}},
                               QVariantMap{{"id", "b"}, {"debutMin", 700}}};
    // The figures of the situation lie flat in the line's own map, while the outings are a nested
    // list. A null sortieMin reads like a missing one.
    const LigneJournee l = LigneJournee::fromMap({{"travailleurId", "w1"}, {"nom", "Amani"}, {"posteNom", "Caisse"},
                                                  {"arriveeMin", 485}, {"arriveeReelleMin", 495.5},
                                                  {"sortieMin", QVariant()}, {"graceMin", 10}, {"pointe", true},
                                                  {"retardMin", 5}, {"travailMin", 30}, {"retenueMin", 485},
                                                  {"deplacements", sorties}});
    EXPECT_EQ(l.travailleurId, QStringLiteral("w1"));
    EXPECT_EQ(l.nom, QStringLiteral("Amani"));
    EXPECT_EQ(l.posteNom, QStringLiteral("Caisse"));
    EXPECT_EQ(l.arriveeMin, 485);
    EXPECT_EQ(l.arriveeReelleMin, 495);
    EXPECT_FALSE(l.sortieMin);
    EXPECT_EQ(l.graceMin, 10);
    // The outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(l.situation, (SituationJour{true, 5, 0, 0, 0, 30, 0, 485}));
    // ASSERT ends the test on a wrong size, because the next checks index the list.
    ASSERT_EQ(l.deplacements.size(), 2);
    EXPECT_EQ(l.deplacements[0].id, QStringLiteral("a"));
    EXPECT_EQ(l.deplacements[0].dureeMin(), 15);
    EXPECT_FALSE(l.deplacements[1].finMin);
}
