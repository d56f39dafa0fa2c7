/*
 * Derives a six-digit code from a secret and a 30-second slice of time, wraps it in a QR text and
 * takes such texts apart again. The code and the remaining fraction rest on the same slice length,
 * so a countdown runs out just as the code changes. Reading checks the form alone: comparing the
 * code with an expected one is left to the caller.
 */
#include "common/models/code_pointage.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace zerya::models {

namespace {

constexpr qint64 kPointageTrancheMs = 30000;
// Both patterns in lireChargeQr spell this prefix out again, so the three must change together or
// emitted payloads would no longer be read.
const QString kPointagePrefixe = QStringLiteral("zerya-presence:");

} // namespace

qint64 tranchePointage(qint64 ms)
{
    return ms / kPointageTrancheMs;
}

QString codePointage(const QString& secret, const QDateTime& moment)
{
    const QByteArray message = QByteArray::number(tranchePointage(moment.toMSecsSinceEpoch()));
    const QByteArray d =
        QMessageAuthenticationCode::hash(message, secret.toUtf8(), QCryptographicHash::Sha256);
    const auto octet = [&d](int i) { return static_cast<quint32>(static_cast<unsigned char>(d.at(i))); };
    // The low four bits of the last byte choose an offset from 0 to 15, so the four bytes read
    // next end at index 18 at most, within the 32 of SHA-256.
    const int o = static_cast<int>(octet(static_cast<int>(d.size()) - 1) & 0x0f);
    const quint32 v = ((octet(o) & 0x7f) << 24) | (octet(o + 1) << 16) | (octet(o + 2) << 8) | octet(o + 3);
    return QStringLiteral("%1").arg(v % 1000000, 6, 10, QLatin1Char('0'));
}

double fractionRestante(const QDateTime& moment)
{
    // The remainder takes the sign of the dividend, so an instant before 1970 is shifted back into
    // range: -1 becomes 29999, which leaves 1/30000.
    qint64 reste = moment.toMSecsSinceEpoch() % kPointageTrancheMs;
    if (reste < 0)
        reste += kPointageTrancheMs;
    return static_cast<double>(kPointageTrancheMs - reste) / static_cast<double>(kPointageTrancheMs);
}

QString horodatageQr(const QDateTime& moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString chargeQr(const QString& tenantId, const QString& secret, const QDateTime& moment)
{
    return kPointagePrefixe + tenantId + u':' + codePointage(secret, moment);
}

std::optional<QDateTime> instantDuQr(const QString& texte)
{
    static const QRegularExpression forme(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = forme.match(texte.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int an = m.captured(1).toInt();
    const int mois = m.captured(2).toInt();
    const int jour = m.captured(3).toInt();
    const int heure = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    if (mois < 1 || mois > 12 || jour < 1 || heure > 23 || minute > 59)
        return std::nullopt;
    // QDate refuses a day past the end of its month.
    const QDate date(an, mois, jour);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime instant(date, QTime(heure, minute), Qt::LocalTime);
    // The second test refuses a result that landed on another day than the one read, as a clock
    // change around midnight can cause.
    if (!instant.isValid() || instant.date() != date)
        return std::nullopt;
    return instant;
}

std::optional<ChargeQrLue> lireChargeQr(const QString& texte)
{
    static const QRegularExpression formeMinute(
        QStringLiteral("^zerya-presence:([^:]+):([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2})$"));
    // A trailing ":" and digits are accepted but not captured: "zerya-presence:abc:012345:7" reads
    // as workspace "abc" and code "012345".
    static const QRegularExpression formeCode(QStringLiteral("^zerya-presence:([^:]+):([0-9]{6})(?::[0-9]+)?$"));
    const QString t = texte.trimmed();
    if (const QRegularExpressionMatch m = formeMinute.match(t); m.hasMatch()) {
        if (!instantDuQr(m.captured(2)))
            return std::nullopt;
        // The values go in by position, and `code` and `quand` share a type, so reordering them in
        // the struct would swap the two forms without a compile error.
        return ChargeQrLue{std::nullopt, m.captured(2), m.captured(1)};
    }
    if (const QRegularExpressionMatch m = formeCode.match(t); m.hasMatch())
        return ChargeQrLue{m.captured(2), std::nullopt, m.captured(1)};
    return std::nullopt;
}

} // namespace zerya::models
