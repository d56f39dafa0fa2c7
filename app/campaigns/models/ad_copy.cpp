/*
 * Reads generated ad texts and image results from reply maps. Missing texts become empty and
 * missing lists stay empty, while a list of the wrong shape throws a FormatError, so a malformed
 * reply is not taken for one without images.
 */
#include "campaigns/models/ad_copy.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString adText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return reading::isNull(v) ? QString() : v.toString();
}

// The first of each pair is the entry's "forme", the second the text under the given key: {forme:
// "a", url: "b"} read with "url" gives ("a", "b").
QList<QPair<QString, QString>> adPairs(const QVariantMap& data, const QString& list, const QString& second)
{
    QList<QPair<QString, QString>> out;
    const QVariant v = data.value(list);
    if (reading::isNull(v))
        return out;
    if (v.typeId() != QMetaType::QVariantList)
        throw FormatError(list, QStringLiteral("une liste"));
    for (const QVariant& element : v.toList()) {
        // One element that is not a map rejects the whole list.
        if (!reading::isMap(element))
            throw FormatError(list, QStringLiteral("une liste de fiches"));
        const QVariantMap entry = values::asMap(element);
        out << qMakePair(adText(entry, QStringLiteral("forme")), adText(entry, second));
    }
    return out;
}

} // namespace

AdCopy AdCopy::fromMap(const QVariantMap& data)
{
    AdCopy c;
    c.id = adText(data, QStringLiteral("id"));
    c.accroche = adText(data, QStringLiteral("accroche"));
    c.whatsapp = adText(data, QStringLiteral("whatsapp"));
    c.objet = adText(data, QStringLiteral("objet"));
    c.courriel = adText(data, QStringLiteral("courriel"));
    return c;
}

AdVisuelsResultat AdVisuelsResultat::fromMap(const QVariantMap& data)
{
    AdVisuelsResultat r;
    r.images = adPairs(data, QStringLiteral("images"), QStringLiteral("url"));
    // Failures come in the same shape as images, with the reason in place of the address.
    r.echecs = adPairs(data, QStringLiteral("echecs"), QStringLiteral("raison"));
    r.avecReference = reading::isTrue(data.value(QStringLiteral("avecReference")));
    r.raisonSansReference = adText(data, QStringLiteral("raisonSansReference"));
    return r;
}

} // namespace zerya::models
