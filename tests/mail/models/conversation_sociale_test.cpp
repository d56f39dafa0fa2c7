/*
 * Checks how a social conversation list is filtered and searched, and how one conversation's
 * messages become display rows. composerLaConversation takes messages, an unread count and the
 * current time, and returns day rows, an optional line for new messages, and message rows marked
 * where a breath opens or closes. The breath rule and the day labels are tested alone first, then
 * seen together in the composed rows. Rows are flattened to a short string, so that order,
 * separators and breath marks are compared at once.
 */
#include "mail/models/conversation_sociale.h"

#include "base/text.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::FilSocial;
using models::FiltreFil;
using models::GenreLigne;
using models::LigneConversation;
using models::MessageSocial;

namespace {

// Local time, not UTC, because day changes and labels depend on the local calendar day. Second and
// year come last so that most cases can leave them out.
QDateTime convLocal(int month, int day, int hour, int minute, int second = 0, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

MessageSocial convMessage(const QString& id, bool entrant, std::optional<QDateTime> at)
{
    MessageSocial m;
    m.id = id;
    m.entrant = entrant;
    m.at = std::move(at);
    return m;
}

// One letter per row: J day, N the new line, then the message id with its
// breath marks: "[" opens, "]" closes.
QString convShape(const QList<LigneConversation>& lignes)
{
    QStringList out;
    for (const LigneConversation& l : lignes) {
        if (l.genre == GenreLigne::jour)
            out << QStringLiteral("J:") + l.libelle;
        else if (l.genre == GenreLigne::nouveaux)
            out << QStringLiteral("N");
        else
            out << (l.debutDeSouffle ? QStringLiteral("[") : QString()) + l.message->id +
                       (l.finDeSouffle ? QStringLiteral("]") : QString());
    }
    return out.join(u' ');
}

class ConversationSocialeTest : public ::testing::Test {
protected:
    // Must stay declared before now: members are built in declaration order, and now is a local
    // time that belongs to this zone.
    test::LocalZone zone{"Europe/Paris"};
    const QDateTime now = convLocal(3, 7, 12, 0); // a Saturday
};

} // namespace

TEST_F(ConversationSocialeTest, FoldingKeepsLigaturesAndLowersCapitals)
{
    // Accents go and capitals are lowered, but ligatures are not split: "Œ" becomes "œ", not "oe",
    // and "ß" stays. Digits, currency signs and punctuation pass through unchanged.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ÇA ÉTÉ Ñandú", "ca ete nandu"}, {"Œuvre Æther ß", "œuvre æther ß"},
        {"àâäáã ýÿ ÎÏ", "aaaaa yy ii"},   {"12,5 € — ok ?", "12,5 € — ok ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sansAccentNiCasse(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ConversationSocialeTest, FilterAndSearch)
{
    const auto fil = [](const char* id, const char* nom, const char* dernier, int nonLus, bool entrant, bool repondu) {
        FilSocial f;
        f.id = QString::fromLatin1(id);
        f.nom = QString::fromUtf8(nom);
        f.dernierMessage = QString::fromUtf8(dernier);
        f.nonLus = nonLus;
        f.dernierEntrant = entrant;
        f.repondu = repondu;
        return f;
    };
    // The rows differ in what the filters look at. Threads a and d end on an unanswered incoming
    // message, b ends on an outgoing one, and c is marked answered. Threads b and d have no usable
    // name, so they can be found by their fallback title.
    const QList<FilSocial> fils{
        fil("a", "Hélène Dupré", "Bonjour", 0, true, false),
        fil("b", "", "Prix du sac ?", 2, false, false),
        fil("c", "Koffi", "Déjà payé", 1, true, true),
        fil("d", "  ", "", 0, true, false),
    };
    // Joining the identifiers checks the order of the result as well as its content.
    const auto ids = [](const QList<FilSocial>& list) {
        QString out;
        for (const FilSocial& f : list)
            out += f.id;
        return out;
    };
    // The search text is trimmed and folded, so " helene " finds "Hélène" and "deja" finds "Déjà
    // payé" in the last message. Filter and search both have to match: "contact" fits the fallback
    // title of b and d, but b is not waiting for an answer, so d is left.
    const struct {
        FiltreFil filtre;
        const char* recherche;
        const char* expected;
    } cases[] = {
        {FiltreFil::tous, "   ", "abcd"},     {FiltreFil::nonLus, "", "bc"},
        {FiltreFil::aRepondre, "", "ad"},     {FiltreFil::tous, " helene ", "a"},
        {FiltreFil::tous, "MESSENGER", "bd"}, {FiltreFil::tous, "deja", "c"},
        {FiltreFil::aRepondre, "contact", "d"}, {FiltreFil::nonLus, "sac", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(models::filtrerLesFils(fils, c.filtre, QString::fromUtf8(c.recherche))), c.expected)
            << int(c.filtre) << " " << c.recherche;
}

TEST_F(ConversationSocialeTest, BreathsAreOneSideOneDayWithinFiveMinutes)
{
    // The limit is inclusive: 300 s stay together, 301 s split. The gap has no sign, so swapping
    // the messages changes nothing. Three minutes across midnight still split, since the day
    // differs. Two undated messages join, but an undated one does not join a dated one.
    const struct {
        const char* what;
        MessageSocial a;
        MessageSocial b;
        bool meme;
    } cases[] = {
        {"300 s", convMessage("a", true, convLocal(3, 7, 10, 0)), convMessage("b", true, convLocal(3, 7, 10, 5)), true},
        {"301 s", convMessage("a", true, convLocal(3, 7, 10, 0)), convMessage("b", true, convLocal(3, 7, 10, 5, 1)),
         false},
        {"either order", convMessage("a", true, convLocal(3, 7, 10, 5)), convMessage("b", true, convLocal(3, 7, 10, 0)),
         true},
        {"other side", convMessage("a", true, convLocal(3, 7, 10, 0)), convMessage("b", false, convLocal(3, 7, 10, 1)),
         false},
        {"across midnight", convMessage("a", true, convLocal(3, 6, 23, 58)),
         convMessage("b", true, convLocal(3, 7, 0, 1)), false},
        {"both undated", convMessage("a", true, std::nullopt), convMessage("b", true, std::nullopt), true},
        {"one undated", convMessage("a", true, std::nullopt), convMessage("b", true, convLocal(3, 7, 10, 0)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::memeSouffle(c.a, c.b), c.meme) << c.what;
}

TEST_F(ConversationSocialeTest, DayLabels)
{
    // Each case has its own now because some need another moment. "Hier" follows calendar days:
    // 23:59 is yesterday one minute later. The year appears when it differs from that of now, and
    // a day ahead gets its full name. In Paris, 29 March 2026 lasts 23 hours, so counting 24-hour
    // blocks between midnights would find no day at all.
    const struct {
        std::optional<QDateTime> at;
        QDateTime now;
        const char* expected;
    } cases[] = {
        {std::nullopt, now, ""},
        {convLocal(3, 7, 0, 0), now, "Aujourd'hui"},
        {convLocal(3, 7, 23, 0), now, "Aujourd'hui"}, // later today
        {convLocal(3, 6, 23, 59), convLocal(3, 7, 0, 0), "Hier"},
        {convLocal(3, 5, 9, 0), now, "jeudi 5 mars"},
        {convLocal(3, 9, 9, 0), now, "lundi 9 mars"}, // a clock running behind
        {convLocal(12, 31, 9, 0, 0, 2025), now, "mercredi 31 décembre 2025"},
        {convLocal(8, 15, 9, 0), now, "samedi 15 août"},
        // Across the spring change of hour, yesterday is still yesterday.
        {convLocal(3, 29, 20, 0), convLocal(3, 30, 12, 0), "Hier"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::libelleDuJour(c.at, c.now), QString::fromUtf8(c.expected)) << c.expected;
}

TEST_F(ConversationSocialeTest, TheNewMessagesLine)
{
    // Four incoming messages with the outgoing 2 among them, each a minute apart, so a change of
    // side or the new-messages line is what breaks a breath here.
    const QList<MessageSocial> messages{
        convMessage("1", true, convLocal(3, 7, 9, 0)),   convMessage("2", false, convLocal(3, 7, 9, 1)),
        convMessage("3", true, convLocal(3, 7, 9, 2)),   convMessage("4", true, convLocal(3, 7, 9, 3)),
        convMessage("5", true, convLocal(3, 7, 9, 4)),
    };
    const QList<MessageSocial> sortants{convMessage("1", false, convLocal(3, 7, 9, 0)),
                                        convMessage("2", false, convLocal(3, 7, 9, 1))};
    // The unread count runs backwards over incoming messages: 3 puts the line before message 3,
    // and 2 puts it before 4, cutting the breath 3 4 5 in two. A count of 5 exceeds the four
    // incoming messages, so the line goes before the first. With outgoing messages alone there is
    // no line, whatever the count.
    const struct {
        const QList<MessageSocial>* messages;
        int nonLus;
        const char* shape;
    } cases[] = {
        {&messages, 0, "J:Aujourd'hui [1] [2] [3 4 5]"},
        {&messages, 3, "J:Aujourd'hui [1] [2] N [3 4 5]"},
        {&messages, 2, "J:Aujourd'hui [1] [2] [3] N [4 5]"},
        {&messages, 5, "J:Aujourd'hui N [1] [2] [3 4 5]"},
        {&sortants, 2, "J:Aujourd'hui [1 2]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convShape(models::composerLaConversation(*c.messages, c.nonLus, now)), QString::fromUtf8(c.shape))
            << c.shape;
    // No messages means no rows, even if the unread count says 3.
    EXPECT_TRUE(models::composerLaConversation({}, 3, now).isEmpty());
    // The line opens and closes a breath of its own, so neighbouring messages cannot join across
    // it.
    const LigneConversation& ligne = LigneConversation::nouveaux();
    EXPECT_EQ(ligne.libelle, "Nouveaux messages");
    EXPECT_TRUE(ligne.debutDeSouffle && ligne.finDeSouffle && !ligne.message);
}

TEST_F(ConversationSocialeTest, DaysAndUndatedMessages)
{
    const QList<MessageSocial> messages{
        convMessage("u1", true, std::nullopt),
        convMessage("u2", true, std::nullopt),
        convMessage("a", true, convLocal(3, 6, 23, 58)),
        convMessage("b", true, convLocal(3, 7, 0, 1)),
        convMessage("c", false, convLocal(3, 7, 0, 2)),
    };
    // Undated messages share a day row whose label is empty, hence "J:" followed directly by a
    // space. Messages a and b are three minutes apart, yet the day row between them closes one
    // breath and opens another.
    EXPECT_EQ(convShape(models::composerLaConversation(messages, 0, now)), "J: [u1 u2] J:Hier [a] J:Aujourd'hui [b] [c]");
}
