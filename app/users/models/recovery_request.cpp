/*
 * Turns one loosely typed row from the recovery functions into a RecoveryRequest: texts are
 * trimmed, the id is read from a number or a text, and dates go through parseMoment(). Missing or
 * unreadable values become defaults or empty fields, so no row is rejected.
 */
#include "users/models/recovery_request.h"

#include "base/values.h"

#include <cmath>

namespace zerya::models {

namespace {

QString recoveryRowText(const QVariantMap& row, const char* key)
{
    return values::asText(row.value(QLatin1String(key))).trimmed();
}

// A non-finite real gives 0. Text must be an integer as a whole once trimmed: " 42 " gives 42,
// "42a" gives 0.
qint64 recoveryId(const QVariant& v)
{
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        return std::isfinite(d) ? values::truncatedToInt64(d) : 0;
    }
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    bool ok = false;
    const qint64 id = values::asText(v).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

std::optional<QDateTime> RecoveryRequest::parseMoment(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1String("0000")))
        return std::nullopt;
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        t[blank] = QLatin1Char('T');
    const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // Text without an offset was read as local time and keeps its clock value; text with one, such
    // as a final Z, is converted here.
    return at.toLocalTime();
}

RecoveryRequest RecoveryRequest::fromMap(const QVariantMap& row)
{
    RecoveryRequest r;
    r.id = recoveryId(row.value(QStringLiteral("id")));
    r.nom = recoveryRowText(row, "nom");
    r.entreprise = recoveryRowText(row, "entreprise");
    r.telephone = recoveryRowText(row, "telephone");
    r.email = recoveryRowText(row, "email");
    r.statut = recoveryRowText(row, "statut");
    // Keeps isDone() and the status chip working on a named status.
    if (r.statut.isEmpty())
        r.statut = QStringLiteral("nouveau");
    r.dateCreation = parseMoment(recoveryRowText(row, "date_creation"));
    r.agentEmail = recoveryRowText(row, "agent_email");
    r.agentNom = recoveryRowText(row, "agent_nom");
    r.prisEnChargeAt = parseMoment(recoveryRowText(row, "pris_en_charge_at"));
    r.canalContact = recoveryRowText(row, "canal_contact");
    r.note = recoveryRowText(row, "note");
    return r;
}

} // namespace zerya::models
