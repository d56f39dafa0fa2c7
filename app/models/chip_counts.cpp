/*
 * Keeps the finite numeric entries of a counters document as 64-bit integers and drops the others,
 * so a text or an infinity leaves no key behind.
 */
#include "models/chip_counts.h"

#include "core/values.h"

#include <cmath>

namespace zerya::models {

QMap<QString, qint64> ChipCounts::numbersOf(const QVariantMap& document)
{
    QMap<QString, qint64> out;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (values::isNumberType(it.value().typeId()) && std::isfinite(it.value().toDouble()))
            out.insert(it.key(), values::truncatedToInt64(it.value().toDouble()));
    }
    return out;
}

} // namespace zerya::models
