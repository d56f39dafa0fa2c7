/*
 * Turns counter documents into integer maps, answers lookups in them with 0 for anything absent,
 * and builds the normalised keys under which stage and branch counters are found.
 */
#include "common/models/chip_counts.h"

#include "base/values.h"

#include <cmath>

namespace zerya::models {

QMap<QString, qint64> ChipCounts::numbersOf(const QVariantMap& document)
{
    QMap<QString, qint64> out;
    for (auto it = document.begin(); it != document.end(); ++it) {
        // Entries that are not finite numbers are skipped rather than stored as 0; an infinity or
        // NaN has no integer form.
        if (values::isNumberType(it.value().typeId()) && std::isfinite(it.value().toDouble()))
            out.insert(it.key(), values::truncatedToInt64(it.value().toDouble()));
    }
    return out;
}

qint64 ChipCounts::v(const QString& key) const
{
    return shared ? shared->value(key, 0) : 0;
}

qint64 ChipCounts::mine() const
{
    return personal ? personal->value(QStringLiteral("mine"), 0) : 0;
}

QString counterKey(const QString& name)
{
    static const struct {
        const char16_t* from;
        char16_t to;
    } kFolds[] = {
        {u"àâä", u'a'}, {u"éèêë", u'e'}, {u"îï", u'i'}, {u"ôö", u'o'}, {u"ùûü", u'u'}, {u"ç", u'c'},
    };
    QString key;
    key.reserve(name.size());
    bool inRun = false;
    for (QChar ch : name.toLower()) {
        char16_t c = ch.unicode();
        // Folding comes before the a-z test, otherwise "é" would count as a separator and become
        // "_".
        for (const auto& fold : kFolds) {
            if (QStringView(fold.from).contains(QChar(c))) {
                c = fold.to;
                break;
            }
        }
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept) {
            key.append(QChar(c));
            inRun = false;
        } else if (!inRun) {
            // Only the first character of a run writes: " Été 2024 !" gives "_ete_2024_", trimmed
            // below to "ete_2024". A name without letters or digits ends up empty.
            key.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    while (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('_')))
        key.chop(1);
    return key.left(40);
}

} // namespace zerya::models
