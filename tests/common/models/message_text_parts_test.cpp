#include "common/models/message_text_parts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using zerya::models::kWhatsappTextLimit;
using zerya::models::splitForWhatsapp;
using zerya::models::textTooLongForOneMessage;

namespace {

QStringList parts(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

// Small limits keep the cases readable; the rules are those of 4 096.
TEST(MessageTextParts, CutsWhereAReaderPausesAndKeepsFrenchSignsWithTheirWord)
{
    struct Case {
        const char* text;
        int limit;
        QStringList expected;
    } cases[] = {
        {"  Bonjour Awa  ", 20, parts({"Bonjour Awa"})},
        {"   ", 20, {}},
        // A paragraph break before a later line break, sentence or space.
        {"Votre commande est prête.\n\nLivraison demain. Merci", 40,
         parts({"Votre commande est prête.", "Livraison demain. Merci"})},
        {"Ligne une assez longue\nLigne deux. Et la suite", 30, parts({"Ligne une assez longue", "Ligne deux. Et la suite"})},
        // The end of a sentence before a later space.
        {"Un colis part. Le reste suit demain", 25, parts({"Un colis part.", "Le reste suit demain"})},
        // A closing guillemet stays with its sentence.
        {"Il a écrit « c'est reçu. » Puis plus rien du tout", 28,
         parts({"Il a écrit « c'est reçu. »", "Puis plus rien du tout"})},
        // No part starts with the sign a space keeps apart, nor ends with «.
        {"Votre colis arrive ? Oui", 18, parts({"Votre colis", "arrive ? Oui"})},
        {"Il a dit « bonjour » hier", 12, parts({"Il a dit", "« bonjour »", "hier"})},
        // A title's dot ends no sentence.
        {"Signé par M. Kabila ce matin", 20, parts({"Signé par M. Kabila", "ce matin"})},
        // Without any boundary, a hard cut.
        {"aaaaaaaaaabbbbbbbbbbcccc", 10, parts({"aaaaaaaaaa", "bbbbbbbbbb", "cccc"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitForWhatsapp(QString::fromUtf8(c.text), c.limit), c.expected) << c.text;
    }
}

TEST(MessageTextParts, ALongFrenchTextGoesInFullPartsThatEachFitAndNeverBreakAnEmoji)
{
    QString text;
    for (int i = 0; text.size() < 3 * kWhatsappTextLimit; ++i)
        text += QStringLiteral("Bonjour %1, votre facture n° %1 est prête ! Merci de passer « au dépôt » 😀. ").arg(i);
    EXPECT_TRUE(textTooLongForOneMessage(text));
    const QStringList split = splitForWhatsapp(text);
    ASSERT_EQ(split.size(), 4);
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString joined;
    for (const QString& part : split) {
        EXPECT_LE(part.size(), kWhatsappTextLimit);
        EXPECT_FALSE(textTooLongForOneMessage(part));
        EXPECT_TRUE(part.endsWith(u'.') || part.endsWith(u'!')) << "each part ends a sentence: " << part.right(20).toStdString();
        EXPECT_FALSE(part.back().isHighSurrogate());
        joined += part;
    }
    EXPECT_EQ(joined.remove(blanks), QString(text).remove(blanks)) << "nothing lost, nothing added";

    // Emojis only: a part never ends inside a surrogate pair.
    const QString emojis = QString(QStringLiteral("😀")).repeated(15);
    for (const QString& part : splitForWhatsapp(emojis, 7)) {
        EXPECT_LE(part.size(), 7);
        EXPECT_FALSE(part.back().isHighSurrogate());
        EXPECT_FALSE(part.front().isLowSurrogate());
    }
}
