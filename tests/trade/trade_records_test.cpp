/*
 * Checks how trade documents and suppliers are read from stored maps, written back and totalled,
 * and how document numbers are built and drawn. Most tests work on plain values: a map goes
 * through fromMap, the fields are compared, and totals() is recomputed from the lines. The last
 * test also replaces two things shared by the whole process, the clock and the preferences file,
 * because drawn numbers depend on what was drawn before as well as on the time.
 */
#include "trade/data/trade_repository.h"
#include "trade/models/trade.h"

#include "base/clock.h"
#include "platform/prefs/preferences.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zerya;
using models::TradeDoc;
using models::TradeDocType;
using models::TradeLine;

namespace {

// Sets just the three fields that totals are computed from; everything else in the line keeps its
// default.
TradeLine tradeLine(const QString& devise, double price, double qte)
{
    TradeLine l;
    l.devise = devise;
    l.price = price;
    l.qte = qte;
    return l;
}

TEST(TradeTotals, PerCurrencyInFirstSeenOrder)
{
    struct Case {
        const char* name;
        QList<TradeLine> lines;
        models::TradeTotals expected;
    };
    // Currencies are expected in the order of their first line, not by name or amount. In the
    // mixed case CDF comes first with 1000 x 3 + 500 x 1 = 3500, then USD with 4 x 0.5 = 2. In the
    // last case 0.125 x 1000 is 125 and 0.125 x 3 = 0.375 becomes 0.38, which makes 125.38;
    // rounding the unit price to 0.13 first would give 130 for the first line alone.
    const QList<Case> cases{
        {"none", {}, {}},
        {"one currency summed", {tradeLine("USD", 10, 2), tradeLine("USD", 2.5, 1)}, {{"USD", 22.5}}},
        {"two currencies, never converted",
         {tradeLine("CDF", 1000, 3), tradeLine("USD", 4, 0.5), tradeLine("CDF", 500, 1)},
         {{"CDF", 3500}, {"USD", 2}}},
        {"fractional quantities", {tradeLine("USD", 0.1, 3)}, {{"USD", 0.3}}},
        // The unit price keeps its digits; each line's total is to the cent.
        {"line totals to the cent", {tradeLine("USD", 0.125, 1000), tradeLine("USD", 0.125, 3)}, {{"USD", 125.38}}},
    };
    for (const Case& c : cases) {
        TradeDoc doc;
        doc.lines = c.lines;
        EXPECT_EQ(doc.totals(), c.expected) << c.name;
    }
}

TEST(TradeRecords, ReadingRules)
{
    const QDateTime created(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // Mixes valid, partial and wrongly typed entries, since one bad value must not make the whole
    // document unreadable. The price is an integer in one line and a double in another, and both
    // must read as numbers.
    const QVariantMap stored{
        {"number", "PF1772445600"},
        {"partyName", "Kin Bureau"},
        {"lines",
         QVariantList{QVariantMap{{"productId", "p1"}, {"name", "Rame A4"}, {"price", qint64(5)}},  // no qte, no devise
                      QString("not a map"),
                      QVariantMap{{"name", "Stylo"}, {"devise", "CDF"}, {"qte", 2.5}},            // no price
                      QVariantMap{{"name", "Total ignored"}, {"price", 1.0}, {"qte", 1}, {"total", 999.0}}}},
        {"totals", QVariantMap{{"USD", 12345.0}}},
        {"validUntil", QString("2026-03-16")},
        {"sentAt", created},
        {"createdAt", created},
    };
    const TradeDoc doc = TradeDoc::fromMap("d1", stored, TradeDocType::proforma);
    EXPECT_EQ(doc.id, "d1");
    EXPECT_EQ(doc.type, TradeDocType::proforma);
    EXPECT_EQ(doc.iu, "");
    // The text entry is dropped and the three maps keep their order, so index 1 is the pen. A
    // missing qte reads as 1, a missing devise as USD and a missing price as 0. The totals below
    // follow from that: 5 x 1 + 1 x 1 = 6 USD, with the stored 999 and 12345 playing no part, and
    // CDF still listed at 0.
    ASSERT_EQ(doc.lines.size(), 3);
    EXPECT_EQ(doc.lines[0].qte, 1);
    EXPECT_EQ(doc.lines[0].devise, "USD");
    EXPECT_EQ(doc.lines[0].price, 5);
    EXPECT_EQ(doc.lines[1].price, 0);
    EXPECT_EQ(doc.lines[1].qte, 2.5);
    EXPECT_FALSE(doc.validUntil) << "a text is not a date";
    ASSERT_TRUE(doc.sentAt);
    EXPECT_EQ(doc.createdAt, created);
    // Stored totals are not read back.
    EXPECT_EQ(doc.totals(), (models::TradeTotals{{"USD", 6}, {"CDF", 0}}));

    const TradeDoc bare = TradeDoc::fromMap("d2", {{"lines", QString("x")}}, TradeDocType::po);
    EXPECT_TRUE(bare.lines.isEmpty());
    // The five seconds leave room for the time that passes between reading the document and this
    // comparison.
    EXPECT_LE(qAbs(bare.createdAt.secsTo(QDateTime::currentDateTime())), 5) << "no createdAt: now";
}

TEST(TradeRecords, StoredMapTrimsAndRoundTrips)
{
    TradeDoc doc;
    doc.type = TradeDocType::po;
    doc.number = "BC1";
    doc.partyName = "  Grossiste  ";
    doc.partyAddress = " Av. 1 ";
    doc.note = "  à livrer \n";
    doc.lines = {tradeLine("USD", 1000, 2.5)};
    const QVariantMap m = doc.toMap();
    EXPECT_EQ(m.value("partyName").toString(), "Grossiste");
    EXPECT_EQ(m.value("partyAddress").toString(), "Av. 1");
    EXPECT_EQ(m.value("note").toString(), "à livrer");
    // Dates that were not set leave no key at all. The validUntil check is looser: isNull holds
    // both for a missing key and for a null value.
    EXPECT_FALSE(m.contains("createdAt"));
    EXPECT_FALSE(m.contains("sentAt"));
    EXPECT_TRUE(m.value("validUntil").isNull());
    EXPECT_EQ(m.value("lines").toList().value(0).toMap().value("total").toDouble(), 2500);
    EXPECT_EQ(m.value("totals").toMap().value("USD").toDouble(), 2500);
    const TradeDoc back = TradeDoc::fromMap("x", m, TradeDocType::po);
    EXPECT_EQ(back.partyName, "Grossiste");
    EXPECT_EQ(back.lines.value(0).price, 1000);

    // Aggregate order is id, name, phone, email, address, note. The id is not part of the map and
    // comes back as the first argument of fromMap.
    const models::Supplier s{"", " Bralima ", " +243 81 ", " a@b.cd ", " Gombe ", " vendredi "};
    EXPECT_EQ(s.toMap(), (QVariantMap{{"name", "Bralima"},
                                      {"phone", "+243 81"},
                                      {"email", "a@b.cd"},
                                      {"address", "Gombe"},
                                      {"note", "vendredi"}}));
    EXPECT_EQ(models::Supplier::fromMap("s1", {}).name, "");
}

TEST(TradeNumbers, PrefixAndSecondsSameWithinASecond)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1772445600);
    EXPECT_EQ(models::tradeNumber(TradeDocType::po, at), "BC1772445600");
    // Milliseconds are cut off, not rounded: 999 ms later still gives the same number, 1000 ms
    // later gives the next one.
    EXPECT_EQ(models::tradeNumber(TradeDocType::proforma, at.addMSecs(999)), "PF1772445600");
    EXPECT_EQ(models::tradeNumber(TradeDocType::proforma, at.addMSecs(1000)), "PF1772445601");
    EXPECT_TRUE(data::TradeRepository::newNumber(TradeDocType::po).startsWith("BC"));
    EXPECT_EQ(models::tradeTypeFromParam("purchase_order"), TradeDocType::po);
    EXPECT_EQ(models::tradeTypeFromParam("proforma"), TradeDocType::proforma);
    // An unknown parameter gives an empty result instead of falling back to one of the two types.
    EXPECT_FALSE(models::tradeTypeFromParam("contrat"));
}

TEST(TradeNumbers, DrawnNumbersNeverRepeatNorGoBackWithTheClock)
{
    QTemporaryDir dir;
    // Draws are kept apart from the real preferences. dir deletes its folder when destroyed, so it
    // has to outlive the draws below.
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    VirtualClock clock(QDateTime::fromSecsSinceEpoch(1772445600, Qt::UTC));
    // Declared after clock, so it is destroyed first, while the clock it refers to still exists.
    ScopedClock scoped(clock);
    // A drawn number is the prefix, ten digits of seconds and three more digits. The value of
    // those last three is left open here.
    const QRegularExpression pattern(QStringLiteral("^(BC|PF)([0-9]{10})[0-9]{3}$"));
    for (const TradeDocType type : {TradeDocType::po, TradeDocType::proforma}) {
        QStringList drawn;
        for (int i = 0; i < 3; ++i) {
            drawn << data::TradeRepository::newNumber(type);
            // The clock goes back an hour after each draw, yet the seconds part must still rise by
            // one: 1772445600, then 1772445601, then 1772445602.
            clock.setNow(clock.now().addSecs(-3600));
        }
        for (int i = 0; i < drawn.size(); ++i) {
            const QRegularExpressionMatch m = pattern.match(drawn[i]);
            ASSERT_TRUE(m.hasMatch()) << drawn[i].toStdString();
            EXPECT_EQ(m.captured(1), models::tradeKind(type).prefix);
            EXPECT_EQ(m.captured(2).toLongLong(), 1772445600 + i) << drawn[i].toStdString();
        }
        // Back to the starting time for the second type. Its first number is expected at
        // 1772445600 again, not at 1772445603, so each type counts on its own.
        clock.setNow(QDateTime::fromSecsSinceEpoch(1772445600, Qt::UTC));
    }
    prefs::Preferences::useFile(QString());
}

} // namespace
