/*
 * Checks the argument maps built for writing, rewriting and illustrating ad copy, and the reading
 * of a reply that carries visuals. No server takes part: the static builders of AdCopyRepository
 * are called directly and their maps compared with literals, then AdVisuelsResultat::fromMap gets
 * hand-written maps, some of them malformed.
 */
#include "campaigns/data/ad_copy_repository.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::AdCopyRepository;

TEST(AdCopyArguments, OnlyWhatIsGivenIsSent)
{
    data::AdCopyRequest fromArticle;
    fromArticle.articleId = QStringLiteral("100000000001");
    fromArticle.objectif = QStringLiteral("vente");
    fromArticle.langue = QStringLiteral("fr");
    fromArticle.mediaUrl = QStringLiteral("https://x/y.jpg");
    // The whole map is compared, so a surplus key, such as an empty article, fails the test just
    // as a missing one does.
    EXPECT_EQ(AdCopyRepository::genererArgs(fromArticle),
              (QVariantMap{{"articleId", "100000000001"}, {"objectif", "vente"}, {"langue", "fr"},
                           {"mediaUrl", "https://x/y.jpg"}}))
        << "no description, no branch, and no size while it is 0";

    data::AdCopyRequest described;
    described.article = QStringLiteral("Terminal TPE-100");
    described.ville = QStringLiteral("Gombe");
    described.mediaSize = 2048;
    described.objectif = QStringLiteral("notoriete");
    const QVariantMap args = AdCopyRepository::genererArgs(described);
    EXPECT_EQ(args.value("article"), "Terminal TPE-100");
    EXPECT_FALSE(args.contains("articleId"));
    EXPECT_EQ(args.value("ville"), "Gombe");
    EXPECT_EQ(args.value("mediaSize").toLongLong(), 2048);
    EXPECT_EQ(args.value("langue"), "") << "the language is always sent";

    models::AdCopy current;
    current.accroche = QStringLiteral("Payez sans contact");
    const QVariantMap again = AdCopyRepository::reprendreArgs("Plus court", "fr", current);
    // Only accroche was filled in, yet the three other texts go out as empty strings: the previous
    // version travels with its four keys.
    EXPECT_EQ(again.value("precedent").toMap(),
              (QVariantMap{{"accroche", "Payez sans contact"}, {"whatsapp", ""}, {"objet", ""}, {"courriel", ""}}));

    // Called with {}, the builder names the three shapes itself and adds no other key.
    EXPECT_EQ(AdCopyRepository::visuelsArgs({}),
              (QVariantMap{{"formes", QStringList{"carre", "portrait", "paysage"}}}));
}

TEST(AdVisuelsReading, PairsReferenceAndFailures)
{
    // The second image has no url and avecReference is a text instead of a boolean. Neither stops
    // the read; the checks below fix what they become.
    const QVariantMap result{
        {"images", QVariantList{QVariantMap{{"forme", "carre"}, {"url", "https://x/c.png"}},
                                QVariantMap{{"forme", "portrait"}}}},
        {"echecs", QVariantList{QVariantMap{{"forme", "paysage"}, {"raison", "Refusé"}}}},
        {"avecReference", "true"},
        {"raisonSansReference", "Pas de photo"},
    };
    const models::AdVisuelsResultat r = models::AdVisuelsResultat::fromMap(result);
    ASSERT_EQ(r.images.size(), 2);
    EXPECT_EQ(r.images[0], qMakePair(QStringLiteral("carre"), QStringLiteral("https://x/c.png")));
    EXPECT_EQ(r.images[1].second, "") << "an image without url";
    EXPECT_EQ(r.echecs.value(0).second, "Refusé");
    EXPECT_FALSE(r.avecReference) << "only the boolean true";
    EXPECT_EQ(r.raisonSansReference, "Pas de photo");
    // Wrong shapes are refused, not skipped: first a list entry that is no map, then a text where
    // a list belongs.
    EXPECT_THROW(models::AdVisuelsResultat::fromMap({{"images", QVariantList{"x"}}}), models::FormatError);
    EXPECT_THROW(models::AdVisuelsResultat::fromMap({{"images", "x"}}), models::FormatError);
}
