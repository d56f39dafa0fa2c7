/*
 * Checks how a reply about a WhatsApp account, received as nested maps, becomes an EtatWhatsApp,
 * and how that state becomes a seven-item checklist. The first tests cover the reading: which
 * source wins, how loose values become text, and which shapes are rejected with FormatError. The
 * later ones pass replies through fromMap and then exigences, checking each item's state, texts
 * and links. Items are addressed by position, so the order of the checklist is part of what is
 * tested.
 */
#include "templates/models/whatsapp_state.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Base address handed to exigences, which appends its paths to it; the expected links are built
// from the same constant.
const QString kMetaSite = QStringLiteral("https://business.meta.test");

// Keeps the order of the items, so a single comparison covers both the titles and their sequence.
QStringList titlesOf(const QList<ExigenceMeta>& items)
{
    QStringList out;
    for (const ExigenceMeta& e : items)
        out << e.titre;
    return out;
}

} // namespace

TEST(WhatsappState, ReadsTheReplyWithTheCloudsOwnValuesFirst)
{
    // Several facts appear twice with different values, such as quality RED under "numero" and
    // GREEN under "evenements", so that each expectation below shows which source was read.
    // Numbers, nulls and a stray string are mixed in to exercise the conversions.
    const QVariantMap reply{
        {"raccorde", true},
        {"relie", false},
        {"numero", QVariantMap{{"verified_name", "Boutique Awa"},
                               {"display_phone_number", 243900000000LL},
                               {"quality_rating", "RED"},
                               {"name_status", "PENDING_REVIEW"},
                               {"code_verification_status", "VERIFIED"},
                               {"messaging_limit_tier", "TIER_1K"}}},
        {"compte", QVariantMap{{"account_review_status", "PENDING"}, {"country", "CD"}}},
        {"evenements", QVariantMap{{"qualite", "GREEN"}, {"nomStatut", ""}, {"nomDemande", "Awa Shop"},
                                   {"nomMotif", QVariant::fromValue(nullptr)}, {"examen", "APPROVED"}}},
        {"financement", 1000.0},
        {"businessId", "42"},
        {"ligneDeCredit", "propre"},
        {"refuses", QVariantList{QVariantMap{{"quoi", "adresse"}, {"pourquoi", 3}}, "ignoré", QVariantMap{}}},
        {"profil", QVariantMap{{"data", QVariantList{QVariantMap{{"about", "Le meilleur"},
                                                                {"websites", QVariantList{"https://a.cd", 7}},
                                                                {"profile_picture_url", "https://p.cd/l.png"}}}}}},
    };
    const EtatWhatsApp e = EtatWhatsApp::fromMap(reply);
    EXPECT_TRUE(e.raccorde);
    // Optional because false and unknown differ: here the reply says false outright, while the
    // second reply below leaves it unset.
    EXPECT_EQ(e.relie, std::optional<bool>(false));
    EXPECT_EQ(e.nomVerifie, "Boutique Awa");
    // The reply holds this as an integer; it must come out as plain digits, without an exponent or
    // grouping.
    EXPECT_EQ(e.numeroAffiche, "243900000000");
    EXPECT_EQ(e.qualite, "GREEN");             // the cloud's value wins
    EXPECT_EQ(e.nomStatut, "PENDING_REVIEW");  // an empty cloud value falls back
    EXPECT_EQ(e.palier, "TIER_1K");            // so does a missing one
    EXPECT_EQ(e.examen, "APPROVED");
    EXPECT_EQ(e.nomDemande, "Awa Shop");
    // An explicit null reads as an empty text and does not fail the reading.
    EXPECT_EQ(e.nomMotif, "");
    EXPECT_EQ(e.codeVerification, "VERIFIED");
    EXPECT_EQ(e.pays, "CD");
    // A floating 1000.0 becomes "1000", without a decimal part.
    EXPECT_EQ(e.financement, std::optional<QString>("1000"));
    EXPECT_EQ(e.businessId, "42");
    // Three entries come in and two remain: the bare string is skipped, while the empty map is
    // kept with empty fields. The assertion also protects the indexing that follows.
    ASSERT_EQ(e.refuses.size(), 2);
    EXPECT_EQ(e.refuses[0].quoi, "adresse");
    EXPECT_EQ(e.refuses[0].pourquoi, "3");
    EXPECT_EQ(e.refuses[1].quoi, "");
    EXPECT_EQ(e.profil.about, "Le meilleur");
    // Entries that are not text are converted, not dropped, so the number 7 is kept as "7".
    EXPECT_EQ(e.profil.websites, (QStringList{"https://a.cd", "7"}));
    EXPECT_EQ(e.profil.profilePictureUrl, "https://p.cd/l.png");

    // A null "financement" counts as absent. That differs from an empty string, which the
    // checklist reads as no payment method.
    const EtatWhatsApp empty = EtatWhatsApp::fromMap({{"relie", "true"}, {"financement", QVariant::fromValue(nullptr)}});
    EXPECT_FALSE(empty.raccorde);
    EXPECT_FALSE(empty.relie.has_value()); // only a boolean says
    EXPECT_FALSE(empty.financement.has_value());
    EXPECT_TRUE(empty.refuses.isEmpty());
    EXPECT_TRUE(empty.profil.websites.isEmpty());

    // An empty "data" list: the profile map itself is read.
    EXPECT_EQ(ProfilWhatsApp::fromMap({{"data", QVariantList{}}, {"email", "a@b.cd"}}).email, "a@b.cd");
    // A "data" that is not a list is ignored in the same way, and the email is taken from the
    // outer map.
    EXPECT_EQ(ProfilWhatsApp::fromMap({{"data", "x"}, {"email", "a@b.cd"}}).email, "a@b.cd");
}

TEST(WhatsappState, AMemberOfAnotherKindFailsTheWholeReading)
{
    // Each reply has one member of the wrong kind, and the whole reading must throw instead of
    // returning a partly filled state. The last row shows the limit of the tolerance: a non-map
    // inside the profile's "data" list throws, while a non-map inside "refuses" is merely skipped.
    const QList<QVariantMap> replies{
        {{"numero", "x"}},
        {{"compte", 3}},
        {{"evenements", QVariantList{}}},
        {{"profil", "x"}},
        {{"refuses", QVariantMap{}}},
        {{"profil", QVariantMap{{"websites", "https://a.cd"}}}},
        {{"profil", QVariantMap{{"data", QVariantList{"x"}}}}},
    };
    for (const QVariantMap& reply : replies)
        EXPECT_THROW(EtatWhatsApp::fromMap(reply), FormatError) << QVariant(reply).toString().toStdString();
}

TEST(WhatsappState, ChecklistStatesFollowTheAccount)
{
    // Each case looks at one item; the other six may be in any state.
    struct Case {
        const char* name;
        QVariantMap reply;
        int item; // 0-based
        const char* etat;
    };
    // The two profiles differ by the picture alone, which is enough to move item 4 from "manquant"
    // to "ok".
    const QVariantMap withDescription{{"description", "Vente de pagnes"}};
    const QVariantMap complete{{"description", "Vente de pagnes"}, {"profile_picture_url", "https://p.cd/l.png"}};
    // Read these in groups by item number. An empty reply gives "inconnu" for the link, the name
    // and the payment, because nothing was said; "manquant" needs an explicit bad value such as
    // false, EXPIRED or an empty "financement". Status words are matched in any case and may come
    // from either source. The business verification stays "inconnu" even on a linked account.
    const QList<Case> cases{
        {"link unknown", {}, 0, "inconnu"},
        {"link as text", {{"relie", "true"}}, 0, "inconnu"},
        {"linked", {{"relie", true}}, 0, "ok"},
        {"unlinked", {{"relie", false}}, 0, "manquant"},
        {"number verified", {{"numero", QVariantMap{{"code_verification_status", "VERIFIED"}}}}, 1, "ok"},
        {"number pending", {{"numero", QVariantMap{{"code_verification_status", "pending"}}}}, 1, "attente"},
        {"number expired", {{"numero", QVariantMap{{"code_verification_status", "EXPIRED"}}}}, 1, "manquant"},
        {"name unknown", {}, 2, "inconnu"},
        {"name approved in lower case", {{"evenements", QVariantMap{{"nomStatut", "approved"}}}}, 2, "ok"},
        {"name pending review", {{"numero", QVariantMap{{"name_status", "PENDING_REVIEW"}}}}, 2, "attente"},
        {"name declined", {{"numero", QVariantMap{{"name_status", "DECLINED"}}}}, 2, "manquant"},
        {"review done", {{"compte", QVariantMap{{"account_review_status", "APPROVED"}}}}, 3, "ok"},
        {"review pending", {{"evenements", QVariantMap{{"examen", "PENDING"}}}}, 3, "attente"},
        {"profile without picture", {{"profil", withDescription}}, 4, "manquant"},
        {"profile complete", {{"profil", complete}}, 4, "ok"},
        {"payment unknown", {}, 5, "inconnu"},
        {"no card", {{"financement", ""}}, 5, "manquant"},
        {"a card", {{"financement", "VISA"}}, 5, "ok"},
        {"shared credit line", {{"ligneDeCredit", "partagée"}}, 5, "ok"},
        {"business verification", {{"relie", true}}, 6, "inconnu"},
    };
    for (const Case& c : cases) {
        const QList<ExigenceMeta> items = EtatWhatsApp::fromMap(c.reply).exigences(kMetaSite);
        // Stops the test before items[c.item] could run past the end; the highest index used is 6.
        ASSERT_EQ(items.size(), 7) << c.name;
        EXPECT_EQ(items[c.item].etat, c.etat) << c.name;
    }
}

TEST(WhatsappState, ChecklistTextsLinksAndDetails)
{
    // A default state, with nothing read, still yields every item with its title and help text.
    const QList<ExigenceMeta> empty = EtatWhatsApp{}.exigences(kMetaSite);
    EXPECT_EQ(titlesOf(empty), (QStringList{"Compte raccordé à Zerya", "Numéro vérifié", "Nom affiché approuvé",
                                            "Compte examiné par Meta", "Fiche d'entreprise renseignée",
                                            "Moyen de paiement chez Meta", "Entreprise vérifiée chez Meta"}));
    // Without a business identifier the link carries no query at all.
    EXPECT_EQ(empty[5].lien, kMetaSite + "/billing_hub/payment_settings");
    EXPECT_EQ(empty[5].libelleLien, "Enregistrer une carte chez Meta");
    EXPECT_EQ(empty[6].lien, kMetaSite + "/settings/security");
    EXPECT_EQ(empty[6].libelleLien, "Ouvrir la vérification Meta");
    EXPECT_EQ(empty[2].texte, "C'est le nom que vos clients voient en tête de la discussion. Tout changement passe par "
                              "un examen de Meta.");

    // A state with a declined name, a pending review and no card, so that the texts and details
    // that depend on them appear together. The identifier deliberately holds characters that have
    // a meaning in a URL.
    const EtatWhatsApp refused = EtatWhatsApp::fromMap(
        {{"evenements", QVariantMap{{"nomStatut", "DECLINED"}, {"nomDemande", "Awa Shop"}, {"nomMotif", "nom générique"}}},
         {"numero", QVariantMap{{"code_verification_status", "VERIFIED"}}},
         {"compte", QVariantMap{{"account_review_status", "PENDING"}}},
         {"financement", ""},
         {"businessId", "12&x=1 2"}});
    const QList<ExigenceMeta> items = refused.exigences(kMetaSite);
    EXPECT_EQ(items[1].detail, "VERIFIED");
    // The reason given for the refusal replaces the general help text, and the name asked for
    // moves to the detail.
    EXPECT_EQ(items[2].texte, "Meta a refusé le nom demandé : nom générique");
    EXPECT_EQ(items[2].detail, "demandé : Awa Shop");
    EXPECT_EQ(items[3].detail, "PENDING");
    // The identifier stays one query value.
    EXPECT_EQ(items[5].lien, kMetaSite + "/billing_hub/payment_settings?business_id=12%26x%3D1%202");
    EXPECT_EQ(EtatWhatsApp::fromMap({{"evenements", QVariantMap{{"nomStatut", "APPROVED"}}}}).exigences(kMetaSite)[2].detail,
              "APPROVED");

    const EtatWhatsApp card = EtatWhatsApp::fromMap({{"financement", "VISA"}, {"businessId", "42"}});
    EXPECT_EQ(card.exigences(kMetaSite)[5].lien, ""); // nothing left to do there

    // Only the exact spelling means the shared credit line.
    EXPECT_EQ(EtatWhatsApp::fromMap({{"ligneDeCredit", "partagée"}}).exigences(kMetaSite)[5].titre,
              "Conversations prises en charge");
    // With a capital P the value is not recognised, so the item keeps its ordinary payment title.
    EXPECT_EQ(EtatWhatsApp::fromMap({{"ligneDeCredit", "Partagée"}}).exigences(kMetaSite)[5].titre,
              "Moyen de paiement chez Meta");
}
