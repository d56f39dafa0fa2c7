#pragma once

// What the clock-in station shows and the worker's device reads: a six-digit
// code renewed every 30 seconds, keyed by the station secret, and the QR
// payload. Pure functions; local times follow the device's time zone.

#include <QDateTime>
#include <QString>

#include <optional>

namespace zerya::models {

// Whole 30-second slices since the epoch (truncated toward zero).
qint64 tranchePointage(qint64 ms);

// HMAC-SHA-256 of the slice number's decimal text under the secret, cut as
// HOTP does: six digits, leading zeros kept. The server hashes the same text
// (not RFC 6238's eight-byte counter).
QString codePointage(const QString& secret, const QDateTime& moment);

// The part of the moment's slice still to run: 1.0 at its first millisecond,
// 1/30000 at its last, never 0.
double fractionRestante(const QDateTime& moment);

// "2025-03-07 08:05": the moment's local minute.
QString horodatageQr(const QDateTime& moment);

// What the station's QR carries: "zerya-presence:" + workspace + ":" + the
// current code. The workspace identifier is public, so a payload of the
// minute alone could be forged by anyone; the code proves the screen was seen.
QString chargeQr(const QString& tenantId, const QString& secret, const QDateTime& moment);

// A minute text back to a local date-time; none when its form is wrong or
// it names no real day and time (30 February, 24:00).
std::optional<QDateTime> instantDuQr(const QString& texte);

// A scanned clock-in payload: exactly one of `code` and `quand` is set.
struct ChargeQrLue {
    std::optional<QString> code;  // six digits: the code form, the one stations emit
    std::optional<QString> quand; // minute text: the minute form, still read
    QString tenantId;

    bool operator==(const ChargeQrLue&) const = default;
};

// None when the text (trimmed, case-sensitive) is not a clock-in payload.
std::optional<ChargeQrLue> lireChargeQr(const QString& texte);

} // namespace zerya::models
