/*
 * Checks how a social comment goes from a stored map to what a reader sees: typed fields, author
 * and post titles, threads and a short age. A flat list goes through filDesCommentaires, which
 * returns threads of one root and its replies, and the thread then answers for its unread count,
 * waiting state and latest date. The helpers build comments at offsets from one fixed instant and
 * flatten threads to text, so order and grouping are compared in one string.
 */
#include "mail/models/commentaire_social.h"

#include "base/errors.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::CommentaireSocial;
using models::FilCommentaire;
using models::PublicationSociale;

namespace {

const QDateTime kComNow(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);

// A positive minutesAvant lies in the past: 50 gives kComNow minus 3000 s. With nullopt, recuA
// stays unset, which is how undated comments are made. Comments start as read, so a thread sorts
// by date unless a case asks for unread.
CommentaireSocial comDe(const char* id, const char* parent, std::optional<int> minutesAvant, bool lu = true)
{
    CommentaireSocial c;
    c.commentId = QString::fromLatin1(id);
    c.parentId = QString::fromLatin1(parent);
    if (minutesAvant)
        c.recuA = kComNow.addSecs(-60 * *minutesAvant);
    c.lu = lu;
    return c;
}

// "root(reply reply) root()" in order.
QString comShape(const QList<FilCommentaire>& fils)
{
    QStringList out;
    for (const FilCommentaire& f : fils) {
        QStringList reponses;
        for (const CommentaireSocial& r : f.reponses)
            reponses << r.commentId;
        out << f.racine.commentId + QLatin1Char('(') + reponses.join(u' ') + QLatin1Char(')');
    }
    return out.join(u' ');
}

} // namespace

TEST(CommentaireSocialTest, ReadsDefaultsAndFailsOnAWrongType)
{
    // Numeric identifiers must become plain digits, with no decimal part. 3.8 reactions are cut to
    // 3, not rounded, and the text "true" does not count as the boolean.
    const CommentaireSocial c = CommentaireSocial::fromMap({{"commentId", 123456.0}, {"parentId", 77}, {"reactions", 3.8},
                                                            {"lu", "true"}, {"deNous", true}});
    EXPECT_EQ(c.commentId, "123456");
    EXPECT_EQ(c.parentId, "77");
    EXPECT_EQ(c.reseau, "facebook");
    EXPECT_EQ(c.reactions, 3);
    EXPECT_FALSE(c.lu);
    EXPECT_TRUE(c.deNous);
    EXPECT_FALSE(c.recuA);
    EXPECT_FALSE(c.reponses);

    // One key per map, so firstKey() in the failure message names the field that was wrongly
    // accepted.
    const QVariantMap bad[] = {{{"message", 1}}, {{"reseau", true}}, {{"recuA", "hier"}},
                               {{"reactions", "2"}}, {{"reponses", QVariantList{}}}, {{"reponseCanal", 0}}};
    for (const QVariantMap& data : bad)
        EXPECT_THROW(CommentaireSocial::fromMap(data), UserFacingError) << data.firstKey().toStdString();
    EXPECT_THROW(PublicationSociale::fromMap(QStringLiteral("p"), {{"commentaires", "3"}}), UserFacingError);
    EXPECT_THROW(PublicationSociale::fromMap(QStringLiteral("p"), {{"vignette", 3}}), UserFacingError);
}

TEST(CommentaireSocialTest, AuthorShownAndPostTitle)
{
    // A blank name falls back to "Visiteur" plus the last four digits of the identifier, letters
    // skipped: "ab1234cd567" holds 1234567 and gives 4567. "u-123" has three digits, too few for a
    // suffix.
    const struct {
        const char* nom;
        const char* auteurId;
        const char* affiche;
    } authors[] = {
        {"  Awa K. ", "1234", "Awa K."},
        {"  ", "u-123", "Visiteur"},
        {"", "ab1234cd567", "Visiteur ·4567"},
        {"", "", "Visiteur"},
    };
    for (const auto& a : authors) {
        CommentaireSocial c;
        c.auteurNom = QString::fromUtf8(a.nom);
        c.auteurId = QString::fromUtf8(a.auteurId);
        EXPECT_EQ(c.auteurAffiche(), QString::fromUtf8(a.affiche)) << a.auteurId;
    }

    // Runs of spaces and line breaks collapse to one space, so a message of blanks counts as no
    // text; illisible then chooses between the two fallback titles.
    const struct {
        const char* message;
        bool illisible;
        const char* titre;
    } posts[] = {
        {"  Soldes\n  de   mars ", false, "Soldes de mars"},
        {" \n ", true, "Publication indisponible"},
        {"", false, "Publication sans texte"},
    };
    for (const auto& p : posts) {
        PublicationSociale pub;
        pub.message = QString::fromUtf8(p.message);
        pub.illisible = p.illisible;
        EXPECT_EQ(pub.titre(), QString::fromUtf8(p.titre)) << p.message;
    }
}

TEST(CommentaireSocialTest, ThreadsFileRepliesUnderTheRootOfTheirChain)
{
    const QList<CommentaireSocial> comments{
        comDe("r1", "", 50),
        comDe("a", " r1 ", 40), // blanks around the parent
        comDe("b", "a", 30),    // a reply to a reply
        comDe("c", "b", std::nullopt),
        comDe("orphan", "gone", 20), // parent outside the list
        comDe("x", "y", 10), comDe("y", "x", 15), // a loop: both stand alone
        comDe("self", "self", 5),
    };
    // c climbs through b and a to r1, so the chain is flattened under one root. Roots go newest
    // first: 5, 10, 15, 20, then 50 minutes old. Replies go oldest first, with undated c at the
    // end.
    EXPECT_EQ(comShape(models::filDesCommentaires(comments)), "self() x() y() orphan() r1(a b c)");
}

TEST(CommentaireSocialTest, ThreadOrderUnreadFirstThenNewestMissingDatesLast)
{
    // The unread root is a year old yet must lead. Both tied pairs are listed b before a, so
    // keeping the input order would fail.
    const QList<CommentaireSocial> comments{
        comDe("lu-recent", "", 1),
        comDe("non-lu-ancien", "", 60 * 24 * 365, false),
        comDe("sans-date-b", "", std::nullopt),
        comDe("sans-date-a", "", std::nullopt),
        comDe("lu-ancien", "", 100),
        comDe("egal-b", "", 50),
        comDe("egal-a", "", 50),
        // Replies: by date, undated last, ties by identifier.
        comDe("r2", "lu-ancien", 90), comDe("r3", "lu-ancien", std::nullopt), comDe("r1", "lu-ancien", 95),
        comDe("r0", "lu-ancien", 95),
    };
    EXPECT_EQ(comShape(models::filDesCommentaires(comments)),
              "non-lu-ancien() lu-recent() egal-a() egal-b() lu-ancien(r0 r1 r2 r3) sans-date-a() sans-date-b()");
}

TEST(CommentaireSocialTest, UnreadAndWaitingIgnoreThePagesOwnComments)
{
    // The root is unread but already answered: it adds to nonLus without making the thread wait.
    CommentaireSocial racine = comDe("r", "", 10, false);
    racine.repondu = true;
    // Left unread on purpose: if deNous were ignored, nonLus would be 2 instead of 1.
    CommentaireSocial nous = comDe("n", "r", 5, false);
    nous.deNous = true;
    CommentaireSocial visiteur = comDe("v", "r", 3, true);
    CommentaireSocial supprime = comDe("s", "r", 2, true);
    supprime.supprime = true;

    const FilCommentaire seul{racine, {nous}};
    EXPECT_EQ(seul.nonLus(), 1);
    EXPECT_FALSE(seul.enAttente());
    EXPECT_EQ(seul.tous().size(), 2);
    EXPECT_EQ(*seul.derniereA(), kComNow.addSecs(-300));

    // The visitor's reply is read but unanswered, and that alone makes the thread wait. A deleted
    // reply in the same state does not.
    const FilCommentaire attend{racine, {nous, visiteur}};
    EXPECT_TRUE(attend.enAttente());
    const FilCommentaire efface{racine, {supprime}};
    EXPECT_FALSE(efface.enAttente());
    const FilCommentaire sansDate{comDe("z", "", std::nullopt), {}};
    EXPECT_FALSE(sansDate.derniereA());
}

TEST(CommentaireSocialTest, Ages)
{
    // The unit is chosen on raw minutes, then the value is rounded to the nearest: 89 min is 1 h,
    // 90 is 2 h, and 1439 still counts in hours as 24 h. In days, 2160 / 1440 = 1.5 gives 2 j. A
    // future date reads as just now.
    const struct {
        std::optional<qint64> minutes;
        const char* age;
    } cases[] = {
        {std::nullopt, ""}, {-30, "à l'instant"}, {0, "à l'instant"}, {1, "1 min"}, {59, "59 min"},
        {60, "1 h"},        {89, "1 h"},           {90, "2 h"},        {1439, "24 h"}, {1440, "1 j"},
        {2159, "1 j"},      {2160, "2 j"},
    };
    for (const auto& c : cases) {
        std::optional<QDateTime> at;
        if (c.minutes)
            at = kComNow.addSecs(-60 * *c.minutes);
        EXPECT_EQ(models::ageDuCommentaire(at, kComNow), QString::fromUtf8(c.age)) << c.age;
    }
}
