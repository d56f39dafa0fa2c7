#pragma once

// Strict reads of what the cloud hands back (function results, the module's
// settings): a flag holds only for the boolean true, a number is a number
// (truncated), never a text that looks like one.

#include "base/values.h"

#include <QVariantMap>

#include <algorithm>
#include <limits>
#include <optional>

namespace zerya::models {

inline bool vraiSeulement(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::Bool && valeur.toBool();
}

// Nothing when the value is not a number.
inline std::optional<int> entierSiNombre(const QVariant& valeur)
{
    if (!values::isNumberType(valeur.typeId()))
        return std::nullopt;
    const qint64 n = values::isIntegerType(valeur.typeId()) ? valeur.toLongLong()
                                                            : values::truncatedToInt64(valeur.toDouble());
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline int entierLu(const QVariantMap& donnees, const QString& cle, int defaut = 0)
{
    return entierSiNombre(donnees.value(cle)).value_or(defaut);
}

} // namespace zerya::models
