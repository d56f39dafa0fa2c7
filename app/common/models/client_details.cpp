#include "common/models/client_details.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QStringList>

#include <cmath>

namespace zerya::models {

namespace {

// Integers, and reals without a fraction (JSON may carry integers as reals).
bool isWholeNumber(const QVariant& v)
{
    if (!values::isNumberType(v.typeId()))
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::trunc(d);
}

// The text form of any value: numbers and flags as written, other values as
// Qt converts them ("" for lists and maps).
QString textForm(const QVariant& v)
{
    if (reading::isNull(v))
        return {};
    const QString t = values::asText(v);
    return t.isEmpty() ? v.toString() : t;
}

std::optional<double> finite(double d)
{
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

std::optional<double> parseReal(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? finite(d) : std::nullopt;
}

// A number as it is; anything else through its text form.
std::optional<double> amount(const QVariant& v)
{
    if (values::isNumberType(v.typeId()))
        return finite(v.toDouble());
    return parseReal(textForm(v));
}

// As amount, but a comma is taken for the decimal mark, and only non-zero
// values within ±bound count.
std::optional<double> coordinate(const QVariant& v, double bound)
{
    std::optional<double> d;
    if (values::isNumberType(v.typeId()))
        d = finite(v.toDouble());
    else
        d = parseReal(textForm(v).replace(u',', u'.'));
    if (!d || *d == 0.0 || *d < -bound || *d > bound)
        return std::nullopt;
    return d;
}

// A date-time as it is; an integer as epoch milliseconds; a cloud timestamp
// map; else the text form as an ISO date-time (a date alone, or a space
// before the time, accepted too).
std::optional<QDateTime> flexibleDate(const QVariant& v)
{
    if (reading::isNull(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime at = v.toDateTime();
        return at.isValid() ? std::optional(at) : std::nullopt;
    }
    if (isWholeNumber(v)) {
        // QDateTime's range is far inside ±1e16 ms.
        if (std::abs(v.toDouble()) > 1e16)
            return std::nullopt;
        const bool real = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
        return QDateTime::fromMSecsSinceEpoch(real ? qint64(v.toDouble()) : v.toLongLong());
    }
    if (reading::isMap(v))
        return reading::cloudTimestamp(v);
    const QString t = textForm(v).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid() && t.size() > 10 && t.at(10) == u' ')
        at = QDateTime::fromString(QString(t).replace(10, 1, u'T'), Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    return at.isValid() ? std::optional(at) : std::nullopt;
}

QVariant optionalNumber(const std::optional<double>& d)
{
    return d ? QVariant(*d) : QVariant();
}

} // namespace

ClientDetails ClientDetails::fromMap(const QVariantMap& map)
{
    const auto text = [&map](const QString& key) { return reading::text(map, key).value_or(QString()); };

    ClientDetails d;
    d.entreprise = text(QStringLiteral("entreprise"));
    d.telAppel = text(QStringLiteral("telAppel"));
    d.telWhatsapp = text(QStringLiteral("telWhatsapp"));
    d.adresse = text(QStringLiteral("adresse"));
    d.secteur = text(QStringLiteral("secteur"));
    d.email = text(QStringLiteral("email"));
    d.rccm = text(QStringLiteral("rccm"));
    d.idNat = text(QStringLiteral("idNat"));
    d.numImpot = text(QStringLiteral("numImpot"));
    d.idmClient = textForm(map.value(u"idmClient"_qs));
    d.finAbonnement = text(QStringLiteral("finAbonnement"));
    d.montantAbonnement = amount(map.value(u"montantAbonnement"_qs));
    d.hasBrevlo = reading::isTrue(map.value(u"hasBrevlo"_qs));
    d.brevloSince = text(QStringLiteral("brevloSince"));
    d.digestOptOut = reading::isTrue(map.value(u"digestOptOut"_qs));
    d.pays = text(QStringLiteral("pays"));
    d.ville = text(QStringLiteral("ville"));
    d.etat = text(QStringLiteral("etat"));
    d.latitude = coordinate(map.value(u"latitude"_qs), 90);
    d.longitude = coordinate(map.value(u"longitude"_qs), 180);
    d.dosraSyncAt = flexibleDate(map.value(u"dosraSyncAt"_qs));
    return d;
}

QVariantMap ClientDetails::toMap() const
{
    QVariantMap m{
        {u"entreprise"_qs, entreprise.trimmed()},
        {u"telAppel"_qs, telAppel.trimmed()},
        {u"telWhatsapp"_qs, telWhatsapp.trimmed()},
        {u"adresse"_qs, adresse.trimmed()},
        {u"secteur"_qs, secteur.trimmed()},
        {u"email"_qs, email.trimmed()},
        {u"rccm"_qs, rccm.trimmed()},
        {u"idNat"_qs, idNat.trimmed()},
        {u"numImpot"_qs, numImpot.trimmed()},
        {u"idmClient"_qs, idmClient.trimmed()},
        {u"finAbonnement"_qs, finAbonnement.trimmed()},
        {u"montantAbonnement"_qs, optionalNumber(montantAbonnement)},
        {u"hasBrevlo"_qs, hasBrevlo},
        {u"brevloSince"_qs, brevloSince.trimmed()},
        {u"digestOptOut"_qs, digestOptOut},
        {u"pays"_qs, pays.trimmed()},
        {u"ville"_qs, ville.trimmed()},
        {u"etat"_qs, etat.trimmed()},
        {u"latitude"_qs, optionalNumber(latitude)},
        {u"longitude"_qs, optionalNumber(longitude)},
    };
    if (dosraSyncAt)
        m.insert(u"dosraSyncAt"_qs, *dosraSyncAt);
    return m;
}

QString ClientDetails::lieu() const
{
    QStringList parts;
    for (const QString* piece : {&ville, &etat, &pays}) {
        if (!piece->isEmpty())
            parts.append(*piece);
    }
    return parts.join(u", ");
}

} // namespace zerya::models
