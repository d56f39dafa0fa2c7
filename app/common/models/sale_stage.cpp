/*
 * Converts a pipeline step between its stored map and a typed value, and makes modified copies of
 * it. Texts are trimmed on writing only, so a value can differ from what it reads back as until it
 * has been stored once.
 */
#include "common/models/sale_stage.h"

#include "base/values.h"

namespace zerya::models {

namespace {

bool strictFlag(const QVariant& v)
{
    // The type is checked as well as the value, because toBool() alone would accept a stored 1 or
    // a non-empty text.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

} // namespace

SaleStage SaleStage::fromMap(const QString& id, const QVariantMap& map)
{
    SaleStage s;
    s.id = id;
    s.name = values::text(map, QStringLiteral("name"));
    s.order = int(values::integer(map, QStringLiteral("order")));
    s.isWon = strictFlag(map.value(QStringLiteral("isWon")));
    s.isLost = strictFlag(map.value(QStringLiteral("isLost")));
    s.isDosra = strictFlag(map.value(QStringLiteral("isDosra")));
    s.description = values::text(map, QStringLiteral("description"));
    return s;
}

QVariantMap SaleStage::toMap() const
{
    return {{QStringLiteral("name"), name.trimmed()},
            {QStringLiteral("order"), qint64(order)},
            {QStringLiteral("isWon"), isWon},
            {QStringLiteral("isLost"), isLost},
            {QStringLiteral("isDosra"), isDosra},
            {QStringLiteral("description"), description.trimmed()}};
}

SaleStage SaleStage::copyWith(std::optional<QString> name, std::optional<int> order, std::optional<bool> isWon,
                              std::optional<bool> isLost, std::optional<bool> isDosra,
                              std::optional<QString> description) const
{
    // The parameters hide the members, hence the `s.` on each target. An absent argument keeps the
    // field, while a present empty text or false replaces it.
    SaleStage s = *this;
    if (name)
        s.name = *name;
    if (order)
        s.order = *order;
    if (isWon)
        s.isWon = *isWon;
    if (isLost)
        s.isLost = *isLost;
    if (isDosra)
        s.isDosra = *isDosra;
    if (description)
        s.description = *description;
    return s;
}

} // namespace zerya::models
