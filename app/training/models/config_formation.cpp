/*
 * Converts the settings to and from a stored map, with the same four keys in both directions. The
 * struct's initial values serve as the defaults.
 */
#include "training/models/config_formation.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

ConfigFormation ConfigFormation::fromMap(const std::optional<QVariantMap>& data)
{
    ConfigFormation c;
    // The defaults go back untouched: sessions at fixed dates, reminders off, "whatsapp", 24
    // hours.
    if (!data)
        return c;
    c.mode = modeFormationDepuis(values::text(*data, QStringLiteral("mode")));
    c.rappelsActifs = reading::isTrue(data->value(QStringLiteral("rappelsActifs")));
    c.rappelCanal = values::text(*data, QStringLiteral("rappelCanal"), c.rappelCanal);
    // 24 stays only when no number is read; a 0 that was read is kept, since value_or tests
    // presence and not the value.
    c.rappelHeures = reading::truncatedNumber(*data, QStringLiteral("rappelHeures")).value_or(c.rappelHeures);
    return c;
}

QVariantMap ConfigFormation::toMap() const
{
    return {
        {QStringLiteral("mode"), code(mode)},
        {QStringLiteral("rappelsActifs"), rappelsActifs},
        {QStringLiteral("rappelCanal"), rappelCanal},
        {QStringLiteral("rappelHeures"), rappelHeures},
    };
}

} // namespace zerya::models
