/*
 * Tests six-digit codes that change every thirty seconds and the QR text that carries them.
 * Published HMAC vectors pin the primitive first; then come the slice number, the code made from a
 * secret and a slice, and the share of the slice still left. The later tests build a station
 * payload, read scanned payloads back into either a code or a minute, and turn such a minute into
 * a local date.
 */
#include "common/models/code_pointage.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

QDateTime pointageMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

struct PointageHmacCas {
    QByteArray cle;
    QByteArray message;
    const char* empreinte;
};

struct PointageCodeCas {
    QString secret;
    qint64 ms;
    const char* code;
};

} // namespace

// RFC 4231, cases 1, 2 and 6 (a key longer than the block is hashed first).
TEST(CodePointage, HmacSha256MatchesRfc4231)
{
    // Qt's hash takes the message first and the key second, so a swapped pair would fail these
    // vectors.
    const PointageHmacCas cas[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(QMessageAuthenticationCode::hash(c.message, c.cle, QCryptographicHash::Sha256).toHex(),
                  QByteArray(c.empreinte));
}

TEST(CodePointage, SlicesOfThirtySecondsTruncatedTowardZero)
{
    // The division drops its fraction toward zero, so slice 0 spans -29999 to 29999 ms and -30000
    // already belongs to slice -1. For 1700000000000 the quotient 56666666.67 becomes 56666666.
    EXPECT_EQ(tranchePointage(0), 0);
    EXPECT_EQ(tranchePointage(29999), 0);
    EXPECT_EQ(tranchePointage(30000), 1);
    EXPECT_EQ(tranchePointage(1700000000000), 56666666);
    EXPECT_EQ(tranchePointage(-1), 0);
    EXPECT_EQ(tranchePointage(-30000), -1);
}

// Codes computed with Python's hmac over the slice number's decimal text.
TEST(CodePointage, CodesMatchAnIndependentHmac)
{
    // The secret must be encoded as UTF-8: in Latin-1 these characters would take 40 bytes, stay
    // under the 64-byte block and give other codes.
    const QString longue = QString(40, QChar(0xe9)); // 80 UTF-8 bytes: hashed as a key
    // 0 and 29999 share slice 0 and so one code, while 30000 opens the next. Codes are compared as
    // text because 079975 would lose its leading zero as a number.
    const PointageCodeCas cas[] = {
        {QStringLiteral("s3cr3t-poste"), 0, "142213"},
        {QStringLiteral("s3cr3t-poste"), 29999, "142213"},
        {QStringLiteral("s3cr3t-poste"), 30000, "556433"},
        {QStringLiteral("s3cr3t-poste"), 1700000000000, "079975"}, // below 100 000
        {longue, 0, "067413"},
        {longue, 30000, "892443"},
        {longue, 1700000000000, "814959"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(codePointage(c.secret, pointageMs(c.ms)), QString::fromLatin1(c.code)) << c.ms;
}

TEST(CodePointage, SameCodeInEveryTimeZone)
{
    const qint64 ms = 1700000000000;
    // The same instant shown five hours ahead must give the same code, so the slice has to come
    // from epoch milliseconds and not from the displayed hour.
    const QDateTime ailleurs = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 5 * 3600);
    EXPECT_EQ(codePointage(QStringLiteral("s3cr3t-poste"), ailleurs), QStringLiteral("079975"));
}

TEST(CodePointage, RemainingFractionOfTheSlice)
{
    // The fraction is what remains of 30000 ms: 1700000000000 is 20000 ms into its slice, which
    // leaves 10000 / 30000. Here -1 counts as 29999 ms into a slice, although tranchePointage puts
    // it in slice 0 together with 0.
    const struct {
        qint64 ms;
        double fraction;
    } cas[] = {
        {0, 1.0}, {30000, 1.0}, {15000, 0.5}, {29999, 1.0 / 30000}, {-1, 1.0 / 30000}, {1700000000000, 1.0 / 3},
    };
    for (const auto& c : cas)
        EXPECT_DOUBLE_EQ(fractionRestante(pointageMs(c.ms)), c.fraction) << c.ms;
}

TEST(CodePointage, MinuteTextFollowsLocalTime)
{
    const QDateTime local(QDate(2025, 3, 7), QTime(8, 5, 59), Qt::LocalTime);
    // The 59 seconds are dropped, not rounded up to 08:06. The UTC form of the same moment must be
    // converted back to local time first.
    EXPECT_EQ(horodatageQr(local), QStringLiteral("2025-03-07 08:05"));
    EXPECT_EQ(horodatageQr(local.toUTC()), QStringLiteral("2025-03-07 08:05"));
}

// The station's QR carries its current code, never the minute alone, and
// reads back as that code.
TEST(CodePointage, StationPayloadCarriesTheCurrentCode)
{
    const QString secret = QStringLiteral("s3cr3t-poste");
    const QDateTime moment = pointageMs(1700000000000);
    const QString charge = chargeQr(QStringLiteral("t1"), secret, moment);
    EXPECT_EQ(charge, QStringLiteral("zerya-presence:t1:079975"));
    const auto lue = lireChargeQr(charge);
    ASSERT_TRUE(lue);
    EXPECT_EQ(lue->code, codePointage(secret, moment));
    EXPECT_FALSE(lue->quand);
    EXPECT_EQ(lue->tenantId, QStringLiteral("t1"));
    // Ten seconds later is exactly the start of slice 56666667, so the payload has to be computed
    // for the moment given.
    EXPECT_EQ(chargeQr(QStringLiteral("t1"), secret, pointageMs(1700000010000)),
              QStringLiteral("zerya-presence:t1:") + codePointage(secret, pointageMs(1700000010000)));
}

TEST(CodePointage, ReadsScannedPayloads)
{
    const auto minute = [](const char* q) {
        return ChargeQrLue{std::nullopt, QString::fromLatin1(q), QStringLiteral("ws1")};
    };
    const auto code = [](const char* c) { return ChargeQrLue{QString::fromLatin1(c), std::nullopt, QStringLiteral("ws1")}; };
    // Outer spaces are trimmed, and a numeric part after a six-digit code is accepted and dropped,
    // but an empty one is refused. The prefix is case-sensitive, the tenant id may be neither
    // empty nor contain a colon, and a minute must be a real date and time.
    const struct {
        const char* texte;
        std::optional<ChargeQrLue> lue;
    } cas[] = {
        {"zerya-presence:ws1:2025-03-07 08:05", minute("2025-03-07 08:05")},
        {"  zerya-presence:ws1:2025-03-07 08:05\n", minute("2025-03-07 08:05")},
        {"zerya-presence:ws1:2025-02-30 08:00", std::nullopt},
        {"zerya-presence:ws1:2025-03-07 24:00", std::nullopt},
        {"zerya-presence:ws1:123456", code("123456")},
        {"zerya-presence:ws1:012345:56666666", code("012345")},
        {" zerya-presence:ws1:123456 ", code("123456")},
        {"zerya-presence:ws1:12345", std::nullopt},
        {"zerya-presence:ws1:1234567", std::nullopt},
        {"zerya-presence:ws1:123456:", std::nullopt},
        {"ZERYA-PRESENCE:ws1:2025-03-07 08:05", std::nullopt},
        {"ZERYA-PRESENCE:ws1:123456", std::nullopt},
        {"zerya-presence:ws:1:2025-03-07 08:05", std::nullopt},
        {"zerya-presence:ws:1:123456", std::nullopt},
        {"zerya-presence::123456", std::nullopt},
        {"zerya-presence:ws1:2025-03-07 08:05:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lireChargeQr(QString::fromLatin1(c.texte)), c.lue) << c.texte;
    EXPECT_FALSE(lireChargeQr(QString()));
}

TEST(CodePointage, StationMinuteBackToALocalDate)
{
    const QDateTime attendu(QDate(2025, 3, 7), QTime(8, 5), Qt::LocalTime);
    EXPECT_EQ(instantDuQr(QStringLiteral("2025-03-07 08:05")), attendu);
    EXPECT_EQ(instantDuQr(QStringLiteral(" 2025-03-07 08:05 ")), attendu);
    EXPECT_EQ(instantDuQr(QStringLiteral("2024-02-29 23:59")),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::LocalTime));
    // Fixed widths, the single space and the calendar ranges are all required: 2025 has no 29
    // February, unlike 2024 above, and 24:00 is not taken as the next midnight.
    for (const char* refuse : {"2025-02-30 08:00", "2025-02-29 08:00", "2025-03-07 24:00", "2025-03-07 08:60",
                               "2025-13-01 08:00", "2025-00-01 08:00", "2025-03-00 08:00", "2025-03-07T08:05",
                               "2025-3-07 08:05", "2025-03-07 8:05", "", "demain"})
        EXPECT_FALSE(instantDuQr(QString::fromLatin1(refuse))) << refuse;
    EXPECT_FALSE(instantDuQr(QString()));
}
