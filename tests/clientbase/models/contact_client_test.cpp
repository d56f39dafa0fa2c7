/*
 * Exercises the reading of two kinds of stored data: the extra digest numbers of a client and the
 * messages exchanged with it. The number list is read leniently, so entries that cannot be used
 * are dropped and the rest keep their order. A message also gets defaults for what is missing, but
 * a timestamp of the wrong kind stops its reading with an error.
 */
#include "clientbase/models/contact_client.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using zerya::models::Echange;
using zerya::models::LigneNumero;
using zerya::models::lignesDigestExtra;

TEST(LignesDigestExtra, KeepsTheMapsWithDigitsInStoredOrder)
{
    const QVariantList stored{
        QStringLiteral("243990000009"),                                         // not a map
        QVariantMap{{"nom", "Sans numéro"}},                                    // no phone
        QVariantMap{{"phone", "+ ( )"}, {"nom", "Vide"}},                       // no digit
        QVariantMap{{"phone", "+243 99 000 0001"}, {"nom", "  Gérant  "}},
        QVariantMap{{"phone", qint64(243990000002)}},                          // a whole number
        QVariantMap{{"phone", 243990000003.0}, {"nom", 7}},                     // a real, a number as name
        QVariantMap{{"phone", "243990000001"}, {"nom", "Caisse"}},              // a repeat stays
    };
    // Of the seven stored entries the first three are dropped. The real 243990000003.0 must come
    // out with all its digits and no exponent, and the name 7 becomes the text "7".
    const QList<LigneNumero> expected{
        {QStringLiteral("Gérant"), QStringLiteral("243990000001")},
        {QString(), QStringLiteral("243990000002")},
        {QStringLiteral("7"), QStringLiteral("243990000003")},
        {QStringLiteral("Caisse"), QStringLiteral("243990000001")},
    };
    EXPECT_EQ(lignesDigestExtra(stored), expected);
}

TEST(LignesDigestExtra, AnythingButAListGivesNoLine)
{
    // A lone map with a good phone gives nothing either: it has to sit inside a list to be read.
    for (const QVariant& v : {QVariant(), QVariant(QStringLiteral("243990000001")),
                              QVariant(QVariantMap{{"phone", "243990000001"}}), QVariant(12)})
        EXPECT_TRUE(lignesDigestExtra(v).isEmpty());
}

TEST(EchangeFromMap, ReadsEachMessage)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(10, 30), Qt::UTC);
    struct Case {
        QVariantMap data;
        bool sortant;
        const char* texte;
        const char* agent;
        bool date;
    };
    // Without text, the type in brackets takes its place, as in "(image)", and with neither the
    // result is "(vide)". The direction is matched with its case, so "OUTGOING" counts as
    // incoming. A time may come as a date or as a map of seconds and nanoseconds.
    const Case cases[] = {
        {{{"direction", "outgoing"}, {"text", "  Bonjour  "}, {"timestamp", at}, {"agentName", " Marie "}}, true,
         "Bonjour", "Marie", true},
        {{{"direction", "incoming"}, {"type", "image"}, {"timestamp", at}}, false, "(image)", "", true},
        {{{"text", "   "}}, false, "(vide)", "", false},
        {{{"direction", "OUTGOING"}, {"text", "x"}, {"timestamp", QVariantMap{{"seconds", 1772700000}, {"nanoseconds", 0}}}},
         false, "x", "", true},
    };
    for (const Case& c : cases) {
        const Echange e = Echange::fromMap(c.data);
        EXPECT_EQ(e.sortant, c.sortant) << c.texte;
        EXPECT_EQ(e.texte, QString::fromUtf8(c.texte));
        EXPECT_EQ(e.agent, QString::fromUtf8(c.agent));
        EXPECT_EQ(e.heure.has_value(), c.date) << c.texte;
    }
    EXPECT_EQ(Echange::fromMap({{"timestamp", at}}).heure->toUTC(), at);
}

TEST(EchangeFromMap, ATimestampOfAnotherKindFailsTheRead)
{
    // An ISO text and a bare count both throw, whereas a message with no timestamp at all is read
    // and just has no time.
    for (const QVariant& v : {QVariant(QStringLiteral("2026-03-05T10:30:00Z")), QVariant(qint64(1772700000000))})
        EXPECT_THROW(Echange::fromMap({{"timestamp", v}}), zerya::models::FormatError);
}
