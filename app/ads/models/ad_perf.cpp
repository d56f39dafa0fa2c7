/*
 * Reads one ad's figures out of an untyped map and derives its ratios per currency. Reading is
 * lenient for figures: a count that is not a number becomes 0, and a table keeps just its numeric
 * entries. The ratios take their amounts through montant, so a currency missing from a table
 * counts as 0, and they return nothing where the divisor is not positive. Nothing is cached, so
 * each ratio follows the fields as they stand.
 */
#include "ads/models/ad_perf.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

using namespace values;

namespace {

// Counts accept any number and keep its integer part.
qint64 adPerfCount(const QVariantMap& data, const QString& key)
{
    // A missing key yields an invalid variant, whose type is not a number type, so it counts as 0.
    const QVariant v = data.value(key);
    return isNumberType(v.typeId()) ? truncatedToInt64(v.toDouble()) : 0;
}

} // namespace

Montants AdPerf::table(const QVariant& value)
{
    Montants out;
    // The type must match exactly; toMap alone would also convert a QVariantHash.
    if (value.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        if (isNumberType(it.value().typeId()))
            out.insert(it.key(), it.value().toDouble());
    }
    return out;
}

AdPerf AdPerf::fromMap(const QVariantMap& data)
{
    AdPerf p;
    p.sourceId = text(data, QStringLiteral("sourceId"));
    p.nom = text(data, QStringLiteral("nom"));
    p.titre = text(data, QStringLiteral("titre"));
    p.city = text(data, QStringLiteral("city"));
    p.declaree = reading::isTrue(data.value(QStringLiteral("declaree")));
    p.depense = table(data.value(QStringLiteral("depense")));
    p.investissement = table(data.value(QStringLiteral("investissement")));
    p.contacts = adPerfCount(data, QStringLiteral("contacts"));
    p.contactsRoutes = adPerfCount(data, QStringLiteral("contactsRoutes"));
    p.enAttente = adPerfCount(data, QStringLiteral("enAttente"));
    p.ventes = adPerfCount(data, QStringLiteral("ventes"));
    p.ca = table(data.value(QStringLiteral("ca")));
    p.encaisse = table(data.value(QStringLiteral("encaisse")));
    p.restantDu = table(data.value(QStringLiteral("restantDu")));
    p.marge = table(data.value(QStringLiteral("marge")));
    p.margeInconnue = adPerfCount(data, QStringLiteral("margeInconnue"));
    return p;
}

std::optional<double> AdPerf::profitNet(const QString& devise) const
{
    const double m = montant(marge, devise);
    const double d = montant(depense, devise);
    // None means that neither amount is known, not that they balance: margin 50 with spend 50
    // gives 0, and margin 0 with spend 20 gives -20.
    if (m == 0 && d == 0)
        return std::nullopt;
    return m - d;
}

std::optional<double> AdPerf::roas(const QString& devise) const
{
    const double d = montant(depense, devise);
    // Written as a negated comparison so that NaN is refused too; d <= 0 would let it through.
    if (!(d > 0))
        return std::nullopt;
    return montant(ca, devise) / d;
}

std::optional<double> AdPerf::coutParContact(const QString& devise) const
{
    const double d = montant(depense, devise);
    if (contacts <= 0 || !(d > 0))
        return std::nullopt;
    return d / double(contacts);
}

std::optional<double> AdPerf::coutParVente(const QString& devise) const
{
    const double d = montant(depense, devise);
    if (ventes <= 0 || !(d > 0))
        return std::nullopt;
    return d / double(ventes);
}

std::optional<double> AdPerf::panierMoyen(const QString& devise) const
{
    // Just the sales count is tested, so sales without revenue in this currency give an average of
    // 0, not none.
    if (ventes < 1)
        return std::nullopt;
    return montant(ca, devise) / double(ventes);
}

std::optional<double> AdPerf::conversion() const
{
    if (contacts < 1)
        return std::nullopt;
    // The product is made in double, so 1 sale for 8 contacts gives 12.5 and not 12.
    return double(ventes) * 100.0 / double(contacts);
}

QString AdPerf::libelle() const
{
    // A name made of spaces alone falls through to the title.
    if (const QString n = nom.trimmed(); !n.isEmpty())
        return n;
    if (const QString t = titre.trimmed(); !t.isEmpty())
        return t;
    return sourceId;
}

QString AdPerf::nomAffiche() const
{
    const QString l = libelle();
    return l.isEmpty() ? QStringLiteral("Sans nom") : l;
}

} // namespace zerya::models
