/*
 * Checks how social conversations, their messages and the results of an import are read from maps
 * and turned into text, links and totals. Conversations and messages fill in defaults for missing
 * keys and refuse many wrongly typed ones, then derive a title, a preview, a reply window, an
 * inbox link or a picture flag. Import batches are read one at a time and added with plus, while
 * name recovery results become a single message. The time is passed in by the caller, so the
 * window cases need no clock set up beforehand.
 */
#include "mail/models/bilan_import_social.h"
#include "mail/models/fil_social.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace zerya;
using models::BilanImportSocial;
using models::FilSocial;
using models::MessageSocial;
using models::NomsRetrouves;

namespace {

const QDateTime kFilNow(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC);

} // namespace

TEST(FilSocialTest, MissingFieldsTakeTheirDefaults)
{
    // Of the flags checked here, dernierEntrant is the one that starts true: without a stored
    // side, the last message is taken as coming from the contact.
    const FilSocial f = FilSocial::fromMap(QStringLiteral("f1"), {});
    EXPECT_EQ(f.id, "f1");
    EXPECT_EQ(f.reseau, "facebook");
    EXPECT_FALSE(f.estInstagram());
    EXPECT_EQ(f.nom, "");
    EXPECT_FALSE(f.dernierA);
    EXPECT_EQ(f.nonLus, 0);
    EXPECT_FALSE(f.repondu);
    EXPECT_FALSE(f.reponduAilleurs);
    EXPECT_FALSE(f.fenetreExpireA);
    EXPECT_EQ(f.compteId, "");
    EXPECT_TRUE(f.dernierEntrant);
    EXPECT_FALSE(f.luParLuiA);

    // Whole numbers stored as doubles are accepted. The account number must come out as plain
    // digits, because it is used as an identifier and ends up in a link.
    const FilSocial g = FilSocial::fromMap(QStringLiteral("f2"), {{"reseau", "instagram"},
                                                                  {"nonLus", 2.0},
                                                                  {"repondu", "true"},
                                                                  {"reponduAilleurs", true},
                                                                  {"compteId", 1029384756.0},
                                                                  {"dernierEntrant", false},
                                                                  {"dernierA", kFilNow}});
    EXPECT_TRUE(g.estInstagram());
    EXPECT_EQ(g.nonLus, 2);
    EXPECT_FALSE(g.repondu); // only the boolean true
    EXPECT_TRUE(g.reponduAilleurs);
    EXPECT_EQ(g.compteId, "1029384756");
    EXPECT_FALSE(g.dernierEntrant);
    // Stops the test if no date was read, since the next line dereferences the optional.
    ASSERT_TRUE(g.dernierA);
    EXPECT_EQ(*g.dernierA, kFilNow);
}

TEST(FilSocialTest, APresentFieldOfAnotherTypeFailsTheRead)
{
    // Dates are taken as date values alone: neither ISO text nor a count of milliseconds is
    // converted. One key per map lets firstKey() name the failing field.
    const QVariantMap bad[] = {
        {{"reseau", 3}},        {{"nom", true}},           {{"photo", 1}},
        {{"dernierMessage", QVariantList{}}}, {{"dernierA", "2026-03-07T10:00:00Z"}},
        {{"fenetreExpireA", 1741341600000LL}}, {{"luParLuiA", "hier"}}, {{"nonLus", "2"}},
    };
    for (const QVariantMap& data : bad)
        EXPECT_THROW(FilSocial::fromMap(QStringLiteral("f"), data), UserFacingError) << data.firstKey().toStdString();
    EXPECT_THROW(MessageSocial::fromMap(QStringLiteral("m"), {{"texte", 5}}), UserFacingError);
    EXPECT_THROW(MessageSocial::fromMap(QStringLiteral("m"), {{"at", 5}}), UserFacingError);
    // compteId and direction accept anything.
    EXPECT_NO_THROW(FilSocial::fromMap(QStringLiteral("f"), {{"compteId", true}}));
    EXPECT_NO_THROW(MessageSocial::fromMap(QStringLiteral("m"), {{"direction", 1}}));
}

TEST(FilSocialTest, TitleAndPreview)
{
    // Name and text are trimmed before use. The "Vous : " prefix marks an outgoing last message,
    // but a blank text gives an empty preview instead of a lone prefix.
    const struct {
        const char* nom;
        const char* dernier;
        bool entrant;
        const char* titre;
        const char* apercu;
    } cases[] = {
        {"  Awa  ", "  Bonjour ", true, "Awa", "Bonjour"},
        {"   ", "Merci", false, "Contact Messenger", "Vous : Merci"},
        {"", "  ", false, "Contact Messenger", ""},
    };
    for (const auto& c : cases) {
        FilSocial f;
        f.nom = QString::fromUtf8(c.nom);
        f.dernierMessage = QString::fromUtf8(c.dernier);
        f.dernierEntrant = c.entrant;
        EXPECT_EQ(f.titre(), QString::fromUtf8(c.titre)) << c.nom;
        EXPECT_EQ(f.apercu(), QString::fromUtf8(c.apercu)) << c.dernier;
    }
}

TEST(FilSocialTest, TheMessagingWindowAndTheTimeLeft)
{
    // The window is open while the expiry is strictly later than now, so equality closes it. The
    // time left is cut down, not rounded: 3599 s give 59 min, and 86340 s give 23 h. One second
    // left reads "0 min" though the window is still open, so the text cannot be used to tell
    // whether it is closed.
    const struct {
        const char* what;
        std::optional<qint64> secondesRestantes;
        bool ouverte;
        const char* reste;
    } cases[] = {
        {"missing", std::nullopt, false, ""},
        {"past", -1, false, ""},
        {"exactly now", 0, false, ""},
        {"one second", 1, true, "0 min"},
        {"59 min 59 s", 59 * 60 + 59, true, "59 min"},
        {"one hour", 3600, true, "1 h"},
        {"23 h 59 min", 23 * 3600 + 59 * 60, true, "23 h"},
    };
    for (const auto& c : cases) {
        FilSocial f;
        if (c.secondesRestantes)
            f.fenetreExpireA = kFilNow.addSecs(*c.secondesRestantes);
        EXPECT_EQ(f.fenetreOuverte(kFilNow), c.ouverte) << c.what;
        EXPECT_EQ(f.resteFenetre(kFilNow), QString::fromUtf8(c.reste)) << c.what;
    }
}

TEST(FilSocialTest, TheBusinessInboxLinkCarriesTheAccountOnlyWhenKnown)
{
    const QString site = QStringLiteral("https://business.example.com");
    // The number is larger than a 32-bit integer can hold, so a narrowing conversion would change
    // the identifier in the link.
    FilSocial numero = FilSocial::fromMap(QStringLiteral("f"), {{"compteId", 102938475601234LL}});
    const QUrl lien = numero.lienBoiteFacebook(site);
    EXPECT_EQ(lien.host(), "business.example.com");
    EXPECT_EQ(lien.path(), "/latest/inbox/all");
    EXPECT_EQ(QUrlQuery(lien).queryItemValue(QStringLiteral("asset_id")), "102938475601234");

    FilSocial vide;
    // A blank identifier drops the query parameter altogether; an empty asset_id would change the
    // compared address.
    vide.compteId = QStringLiteral("   ");
    EXPECT_EQ(vide.lienBoiteFacebook(site).toString(), "https://business.example.com/latest/inbox/all");

    // A hostile identifier stays one query value.
    FilSocial hostile;
    // Left unescaped, "&" would start a second parameter named x and "#" would open a fragment.
    // The outer blanks are trimmed before the value is encoded.
    hostile.compteId = QStringLiteral(" 12&x=1#y ");
    const QUrl lienHostile = hostile.lienBoiteFacebook(site);
    // FullyDecoded is needed here, because the default decoding leaves delimiters such as "&" and
    // "#" in percent form.
    EXPECT_EQ(QUrlQuery(lienHostile).queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), "12&x=1#y");
    EXPECT_FALSE(QUrlQuery(lienHostile).hasQueryItem(QStringLiteral("x")));
    EXPECT_EQ(lienHostile.fragment(), "");
}

TEST(FilSocialTest, MessagesReadTheirDirectionAndPictures)
{
    // A message without a direction counts as incoming, in line with the default of dernierEntrant
    // on the conversation.
    EXPECT_TRUE(MessageSocial::fromMap(QStringLiteral("m"), {}).entrant);
    EXPECT_TRUE(MessageSocial::fromMap(QStringLiteral("m"), {{"direction", "incoming"}}).entrant);
    EXPECT_FALSE(MessageSocial::fromMap(QStringLiteral("m"), {{"direction", "outgoing"}}).entrant);

    // A stated type decides by itself, in any case: "file" is no picture even with a .jpg address.
    // With no type, the extension of the path decides and the query is ignored, so "x.pdf?f=a.png"
    // is not a picture.
    const struct {
        const char* type;
        const char* piece;
        bool image;
    } cases[] = {
        {"IMAGE", "https://cdn/x.bin", true},
        {"Photo", "", true},
        {"file", "https://cdn/x.jpg", false},
        {"", "https://cdn/X.JPG?token=1", true},
        {"", "https://cdn/x.webp", true},
        {"", "https://cdn/x.pdf?f=a.png", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        MessageSocial m;
        m.pieceType = QString::fromUtf8(c.type);
        m.piece = QString::fromUtf8(c.piece);
        EXPECT_EQ(m.pieceEstImage(), c.image) << c.type << " " << c.piece;
    }
}

TEST(BilanImportSocialTest, ReadsCountsAndAddsBatches)
{
    // An empty result counts as finished and holds zeros, so it can serve as the starting point of
    // a sum.
    const BilanImportSocial vide;
    EXPECT_EQ(vide, (BilanImportSocial{0, 0, 0, 0, true}));
    const BilanImportSocial lot = BilanImportSocial::fromMap(
        {{"publications", 2.9}, {"commentaires", 5}, {"fils", 1}, {"messages", 40}, {"fini", "true"}});
    EXPECT_EQ(lot, (BilanImportSocial{2, 5, 1, 40, false}));
    const BilanImportSocial fin = BilanImportSocial::fromMap({{"messages", 3}, {"fini", true}});
    // Counts add up, 0 + 40 + 3 = 43 messages, but fini comes from the batch added last. Combining
    // the flags with "and" would give false here, because lot is unfinished. The order of the
    // calls therefore matters, as the next line shows by swapping them.
    EXPECT_EQ(vide.plus(lot).plus(fin), (BilanImportSocial{2, 5, 1, 43, true}));
    EXPECT_EQ(fin.plus(lot).fini, false);
    EXPECT_THROW(BilanImportSocial::fromMap({{"fils", "3"}}), UserFacingError);
}

TEST(BilanImportSocialTest, NameRecoveryMessageAndBracketedCodes)
{
    // Rows are filled by position: found, missed, total, reason. With nothing found and nothing
    // missed, the fixed sentence replaces everything, the reason included. The "sans nom" part is
    // left out when none were missed, and the separator appears only in front of a reason.
    const struct {
        NomsRetrouves noms;
        const char* separator;
        const char* expected;
    } cases[] = {
        {{0, 0, 9, "ignoré"}, "\n", "Toutes les conversations portent déjà un nom."},
        {{0, 2, 2, ""}, "\n", "0 nom(s) retrouvé(s), 2 sans nom."},
        {{5, 0, 5, "Jeton expiré"}, "\n", "5 nom(s) retrouvé(s).\nJeton expiré"},
        {{3, 2, 5, "Profils privés"}, "\n\n", "3 nom(s) retrouvé(s), 2 sans nom.\n\nProfils privés"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.noms.message(QString::fromUtf8(c.separator)), QString::fromUtf8(c.expected)) << c.expected;

    // A missing total stays 0; it is not worked out from 3 found and 1 missed.
    const NomsRetrouves lu = NomsRetrouves::fromMap({{"trouves", 3.0}, {"manques", 1}, {"raison", "r"}});
    EXPECT_EQ(lu.trouves, 3);
    EXPECT_EQ(lu.manques, 1);
    EXPECT_EQ(lu.total, 0);
    EXPECT_EQ(lu.raison, "r");
    EXPECT_THROW(NomsRetrouves::fromMap({{"raison", 1}}), UserFacingError);

    // A code is removed only when the text starts with "[", up to the first "]" and the blank
    // after it. In "[a] b] c" the second bracket therefore stays, and a text that starts with "]"
    // is left whole.
    const struct {
        const char* text;
        const char* expected;
    } codes[] = {
        {"[unavailable] Réseau absent", "Réseau absent"},
        {"] commence ainsi", "] commence ainsi"},
        {"sans code", "sans code"},
        {"[a] b] c", "b] c"},
    };
    for (const auto& c : codes)
        EXPECT_EQ(models::sansCodeEntreCrochets(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
