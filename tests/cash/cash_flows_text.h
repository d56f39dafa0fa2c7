#pragma once

// Cash flows as one text, to compare two computations of them: per currency
// "code in cash/other out cash/other" ("-" for a side without it), sorted by
// code whatever the order of their keys.

#include "common/models/cash_entry.h"

#include <QStringList>

#include <algorithm>

namespace zerya::test {

inline QString cashFlowsText(const models::CashFlows& flows)
{
    QStringList codes = flows.entrees.keys();
    for (const QString& code : flows.sorties.keys())
        if (!codes.contains(code))
            codes << code;
    std::sort(codes.begin(), codes.end());
    QStringList out;
    for (const QString& code : codes) {
        const auto side = [&](const models::CashBalances& b) {
            return b.contains(code)
                       ? QStringLiteral("%1/%2").arg(b.value(code).cash, 0, 'f', 2).arg(b.value(code).other, 0, 'f', 2)
                       : QStringLiteral("-");
        };
        out << code + QLatin1Char(' ') + side(flows.entrees) + QLatin1Char(' ') + side(flows.sorties);
    }
    return out.join(QStringLiteral("; "));
}

} // namespace zerya::test
