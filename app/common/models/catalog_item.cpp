/*
 * Converts catalogue items between their stored map and the struct, builds their search text and
 * draws new codes. Reading starts from a default item, so a missing key leaves that field's
 * default, while a key of the wrong type may throw out of the whole read. Writing trims the free
 * texts and leaves the id out, which is why fromMap takes it separately.
 */
#include "common/models/catalog_item.h"

#include "common/models/record_reading.h"

#include <QRandomGenerator>

namespace zerya::models {

QString CatalogItem::searchIndex() const
{
    // An empty field still keeps its separator: "Sac" without barcode, product "12", category "7"
    // gives "sac  12 7", with two spaces.
    return QStringList{name, barcode, idProduit, idCategorie}.join(u' ').toLower();
}

CatalogItem CatalogItem::fromMap(const QString& id, const QVariantMap& data)
{
    using namespace reading;
    CatalogItem item;
    item.id = id;
    item.nature = text(data, QStringLiteral("nature")).value_or(item.nature);
    item.name = text(data, QStringLiteral("name")).value_or(QString());
    item.idCategorie = text(data, QStringLiteral("idCategorie")).value_or(QString());
    item.categoryName = text(data, QStringLiteral("categoryName")).value_or(QString());
    item.idProduit = text(data, QStringLiteral("idProduit")).value_or(QString());
    item.barcode = text(data, QStringLiteral("barcode")).value_or(QString());
    item.devise = text(data, QStringLiteral("devise")).value_or(item.devise);
    item.pa = number(data, QStringLiteral("pa")).value_or(0);
    item.pv = number(data, QStringLiteral("pv")).value_or(0);
    // No value_or here: a missing rate must stay distinct from 0, which means exempt.
    item.tvaPercent = number(data, QStringLiteral("tvaPercent"));
    const QVariant active = data.value(QStringLiteral("active"));
    // Only a stored boolean false deactivates the item; a missing key, the number 0 or the text
    // "false" leaves it active.
    item.active = !(active.typeId() == QMetaType::Bool && !active.toBool());
    item.qte = truncatedNumber(data, QStringLiteral("qte")).value_or(0);
    item.crmId = text(data, QStringLiteral("crmId")).value_or(QString());
    item.inCrm = isTrue(data.value(QStringLiteral("inCrm")));
    item.photoUrl = text(data, QStringLiteral("photoUrl")).value_or(QString());
    return item;
}

QVariantMap CatalogItem::toMap() const
{
    QVariantMap m{
        {QStringLiteral("nature"), nature},
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("idCategorie"), idCategorie.trimmed()},
        {QStringLiteral("categoryName"), categoryName.trimmed()},
        {QStringLiteral("idProduit"), idProduit.trimmed()},
        {QStringLiteral("barcode"), barcode.trimmed()},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("pa"), pa},
        {QStringLiteral("pv"), pv},
        {QStringLiteral("active"), active},
        {QStringLiteral("qte"), qte},
        {QStringLiteral("crmId"), crmId.trimmed()},
        {QStringLiteral("inCrm"), inCrm},
        {QStringLiteral("photoUrl"), photoUrl.trimmed()},
    };
    // Tests presence, not value, so an exempt item still writes its 0.
    if (tvaPercent)
        m.insert(QStringLiteral("tvaPercent"), *tvaPercent);
    return m;
}

QString CatalogItem::newCode()
{
    QRandomGenerator* random = QRandomGenerator::system();
    QString code;
    code.reserve(12);
    // The upper bound is exclusive, so this draws 1 to 9 and the code never starts with 0. Nothing
    // here checks that the code is still free.
    code += QChar(u'0' + random->bounded(1, 10));
    for (int i = 0; i < 11; ++i)
        code += QChar(u'0' + random->bounded(0, 10));
    return code;
}

} // namespace zerya::models
