/*
 * Checks how the HR settings pass from and to a map, and how the sending actions pass to and from
 * their names. Reading puts up with bad values, while writing is limited to what the device may
 * change.
 */
#include "hr/models/file_envoi.h"
#include "hr/models/reglages_extrait.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::ReglagesRh;

TEST(ReglagesRhTest, MissingOrIllTypedValuesGiveTheDefaults)
{
    EXPECT_EQ(ReglagesRh::fromMap({}), ReglagesRh{});
    // Texts are not turned into booleans or numbers, so "true" gives false and "3" gives 0. A
    // fraction is cut, 7.9 to 7, and a null language falls back to fr.
    const ReglagesRh r = ReglagesRh::fromMap({{"extraitActif", "true"},
                                              {"extraitHeure", 7.9},
                                              {"extraitTemplateLang", QVariant()},
                                              {"tours", "3"},
                                              {"dernierJour", "lundi 2 mars"}});
    EXPECT_FALSE(r.extraitActif);
    EXPECT_EQ(r.extraitHeure, 7);
    EXPECT_EQ(r.extraitTemplateLang, "fr");
    EXPECT_EQ(r.tours, 0);
    EXPECT_EQ(r.dernierJour, "lundi 2 mars");
    EXPECT_TRUE(ReglagesRh::fromMap({{"extraitActif", true}}).extraitActif);
}

TEST(ReglagesRhTest, TheDeviceWritesOnlyItsFourFields)
{
    ReglagesRh r;
    // These three fields are not the device's to write; they are set here to show that none of
    // them reaches the map.
    r.dernierTitre = "Article 1 — Objet";
    r.tours = 4;
    r.manuelOrigineNom = "manuel.docx";
    EXPECT_EQ(r.toMap(), (QVariantMap{{"extraitActif", false},
                                      {"extraitHeure", 8},
                                      {"extraitTemplate", ""},
                                      {"extraitTemplateLang", "fr"}}));
}

TEST(ActionEnvoiTest, EachActionHasItsCloudName)
{
    const struct {
        models::ActionEnvoi action;
        const char* texte;
    } cas[] = {
        {models::ActionEnvoi::Morceau, "morceau"}, {models::ActionEnvoi::Article, "article"},
        {models::ActionEnvoi::Oublier, "oublier"}, {models::ActionEnvoi::Reculer, "reculer"},
        {models::ActionEnvoi::Debut, "debut"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(models::toText(c.action), c.texte);
        EXPECT_EQ(models::fromText(QString(c.texte), models::ActionEnvoi::Debut), c.action);
    }
}
