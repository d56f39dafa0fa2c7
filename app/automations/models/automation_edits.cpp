/*
 * Pure helpers for the automatic replies form: they take the current values and return new ones or
 * a verdict, without storing anything.
 */
#include "automations/models/automation_edits.h"

#include <algorithm>

namespace zerya::models {

QList<int> toggleOpeningDay(QList<int> days, int day, bool selected)
{
    // Filled before the change is applied, so deselecting 3 from "every day" leaves 1, 2, 4, 5, 6,
    // 7 instead of removing from nothing.
    if (days.isEmpty())
        days = {1, 2, 3, 4, 5, 6, 7};
    if (selected) {
        // Selecting a day twice must not list it twice.
        if (!days.contains(day))
            days << day;
    } else {
        days.removeAll(day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

QStringList splitKeywords(const QString& text)
{
    QStringList keywords;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty())
            keywords << keyword;
    }
    return keywords;
}

bool keywordRuleAcceptable(const QStringList& keywords, const AutoMessageContent& reply, const QString& applyStage)
{
    // Keywords are required in both cases; a stage alone is enough without a reply.
    return !keywords.isEmpty() && (reply.isValid() || !applyStage.isEmpty());
}

} // namespace zerya::models
