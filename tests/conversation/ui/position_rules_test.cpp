/*
 * Runs one table of inputs through coordonneesDe, which reads a pair from typed text or a link,
 * and erreurDuLien, which explains why there is none. Both get the same text and must agree: a
 * pair comes with an empty error, a refusal with a message. Blank text is the exception, giving
 * neither.
 */
#include "conversation/ui/position_rules.h"

#include <gtest/gtest.h>

using namespace zerya;
namespace position = zerya::ui::position;
using position::Coordonnees;

namespace {

const QString kNoCoordinates =
    QStringLiteral("Aucune coordonnée là-dedans. Collez le lien Maps du lieu, ou tapez « latitude, longitude ».");
// Expected for shortened links, whose text holds no coordinates to read; the host is matched
// whatever its case.
const QString kShortLink =
    QStringLiteral("Ce lien est raccourci : ouvrez-le dans Maps, puis recopiez le lien complet de la barre d'adresse.");

} // namespace

TEST(PositionRules, CoordinatesAndWhyNot)
{
    struct Case {
        QString text;
        std::optional<Coordonnees> found;
        QString error;
    };
    // Two decimals are refused but three pass, as "-90.000" shows, and the range check still
    // applies: 180.0001 is just outside.
    const Case cases[] = {
        {"-4.3276, 15.3136", Coordonnees{-4.3276, 15.3136}, ""},
        {"-4.3276,15.3136", Coordonnees{-4.3276, 15.3136}, ""},
        {"  -4.3276 ,\t15.3136  ", Coordonnees{-4.3276, 15.3136}, ""},
        {"https://maps.google.com/?q=-4.3276,15.3136", Coordonnees{-4.3276, 15.3136}, ""},
        {"https://www.google.com/maps/place/Gombe/@-4.3000,15.3000,17z/data=!3d-4.3276!4d15.3136",
         Coordonnees{-4.3, 15.3}, ""}, // the first pair
        {"-4.32,15.31", std::nullopt, kNoCoordinates},  // two decimals only
        {"95.3276,15.3136", std::nullopt, kNoCoordinates}, // latitude out of range
        {"-90.000,-180.000", Coordonnees{-90, -180}, ""},  // bounds included
        {"90.000,180.0001", std::nullopt, kNoCoordinates},
        {"-4,3276, 15,3136", std::nullopt, kNoCoordinates}, // decimal commas are no coordinates
        {"https://maps.app.goo.gl/AbCdEf", std::nullopt, kShortLink},
        {"HTTPS://GOO.GL/maps/xyz", std::nullopt, kShortLink},
        {"bonjour", std::nullopt, kNoCoordinates},
        {"", std::nullopt, ""},
        {"   ", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Names the input in any failure, since all cases share the same two checks.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(position::coordonneesDe(c.text), c.found);
        EXPECT_EQ(position::erreurDuLien(c.text), c.error);
    }
}
