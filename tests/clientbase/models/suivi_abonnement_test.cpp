/*
 * Checks the wording and the reading of subscription follow-up: deadlines in words, outcomes found
 * by their key, gestures turned into one line of text, and the stored file and reminder
 * preferences read from maps. The readers are lenient here: an unknown kind, a bad date or a value
 * of another type falls back to a default instead of throwing. Labels that depend on an age are
 * given a fixed present moment, so the results do not move with the clock.
 */
#include "clientbase/models/suivi_abonnement.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(EcheanceLisible, SaysTheEndInWords)
{
    // Positive days lie ahead and negative ones are past. The values 1, 0 and -1 have words of
    // their own, so the plural form starts at 2 on either side.
    const std::pair<int, const char*> cases[] = {
        {30, "expire dans 30 jours"}, {2, "expire dans 2 jours"}, {1, "expire demain"},
        {0, "expire aujourd'hui"},    {-1, "expiré hier"},        {-2, "expiré depuis 2 jours"},
        {-45, "expiré depuis 45 jours"},
    };
    for (const auto& [days, text] : cases)
        EXPECT_EQ(echeanceLisible(days), QString::fromUtf8(text)) << days;
}

TEST(IssueEchelon, KeysAreTheNamesAndOnlyExactKeysMatch)
{
    // Both arrays follow the order of kIssuesEchelon and are matched to it by index. A change of
    // order there has to be made here too.
    const char* keys[] = {"promesse", "paye", "echelonnement", "difficulte", "injoignable", "refus"};
    const bool stops[] = {false, true, true, false, false, true};
    for (int i = 0; i < 6; ++i) {
        const std::optional<IssueEchelon> issue = issueDepuisCle(QString::fromLatin1(keys[i]));
        // An ASSERT, since the next line dereferences the optional.
        ASSERT_EQ(issue, kIssuesEchelon[i]) << keys[i];
        EXPECT_EQ(infoIssue(*issue).arreteRappels, stops[i]) << keys[i];
    }
    EXPECT_FALSE(issueDepuisCle("Paye").has_value());
    EXPECT_FALSE(issueDepuisCle("").has_value());
}

TEST(GesteEchelon, LibelleTellsKindAuthorAgeAndAnswer)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        QVariantMap map;
        const char* text;
    };
    // From noon, 10:00 is 2 h ago and noon the day before is "hier". An empty or missing author
    // drops the "par" part, an unknown outcome drops the text after the dash, and an unknown kind
    // reads as a note.
    const Case cases[] = {
        {{{"type", "appel"}, {"by", "Awa"}, {"at", "2026-06-15T10:00:00Z"}, {"issue", "promesse"}},
         "☎️ Appelé par Awa, il y a 2 h — a promis de payer"},
        {{{"type", "courrier"}, {"at", "2026-06-14T12:00:00.000Z"}, {"issue", "paye"}},
         "📄 Notification écrite, hier — a payé / réabonné"},
        {{{"type", "inconnu"}, {"by", ""}, {"at", "pas une date"}}, "📝 Noté, date inconnue"},
        {{{"type", "suspension"}, {"issue", "autre"}}, "⛔ Suspension demandée, date inconnue"},
        {{}, "📝 Noté, date inconnue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GesteEchelon::fromMap(c.map).libelle(now), QString::fromUtf8(c.text)) << c.text;
}

TEST(GesteEchelon, EveryKindHasItsLabel)
{
    const char* labels[] = {"Appelé", "WhatsApp", "E-mail", "Visité", "Notification écrite", "Suspension demandée",
                            "Noté"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(nomActionEchelon(kGestesEchelon[i]), QString::fromUtf8(labels[i]));
    // The fallback for an unknown kind is the same word as the last label in the list.
    EXPECT_EQ(nomActionEchelon(""), "Noté");
}

TEST(SuiviAbonnement, ReadsTheFileAndItsGestures)
{
    const SuiviAbonnement empty = SuiviAbonnement::fromMap({});
    EXPECT_TRUE(empty.echelons.isEmpty());
    EXPECT_FALSE(empty.clos);
    EXPECT_FALSE(empty.issue.has_value());
    EXPECT_FALSE(empty.dernierAt.has_value());

    // "J-5" is kept although its date cannot be read, while "J+3" is dropped because it is no map.
    // The text "true" does not close the file, and the number 20260701 is taken as text.
    const SuiviAbonnement s = SuiviAbonnement::fromMap({
        {"echelons", QVariantMap{{"J-5", QVariantMap{{"type", "whatsapp"}, {"at", "demain"}}}, {"J+3", "texte"}}},
        {"clos", "true"},
        {"issue", "refus"},
        {"promisPour", 20260701},
        {"dernierEchelon", "J-5"},
        {"dernierAt", "2026-06-15T10:00:00+01:00"},
    });
    ASSERT_EQ(s.echelons.size(), 1);
    EXPECT_EQ(s.echelons.value("J-5").type, "whatsapp");
    EXPECT_FALSE(s.echelons.value("J-5").at.has_value());
    EXPECT_FALSE(s.clos);
    EXPECT_EQ(s.issue, IssueEchelon::refus);
    EXPECT_EQ(s.promisPour, "20260701");
    ASSERT_TRUE(s.dernierAt.has_value());
    // 10:00 at +01:00 is 09:00 UTC: the offset is honoured before the moment is turned to local
    // time.
    EXPECT_EQ(s.dernierAt->toUTC(), QDateTime(QDate(2026, 6, 15), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(s.dernierAt->timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(SuiviAbonnement::fromMap({{"clos", true}, {"issue", "inconnue"}}).clos);
    EXPECT_FALSE(SuiviAbonnement::fromMap({{"issue", "inconnue"}}).issue.has_value());
}

TEST(RelancePrefs, OnlyAStoredFalseDropsTheButton)
{
    const QVariant stored[] = {QVariant(), QVariant::fromValue(nullptr), "false", 0, false};
    const bool expected[] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i) {
        QVariantMap map{{"templateName", "relance_j5"}};
        // The invalid variant stands for an absent key and is not inserted. The null one is valid,
        // so it is stored and must still leave the button on.
        if (stored[i].isValid())
            map.insert("withButton", stored[i]);
        EXPECT_EQ(RelancePrefs::fromMap(map).withButton, expected[i]) << i;
    }
    const RelancePrefs p = RelancePrefs::fromMap({{"templateName", "relance_j5"}, {"templateLang", "fr"}});
    EXPECT_EQ(p.templateName, "relance_j5");
    EXPECT_EQ(p.rawBody, "");
}
