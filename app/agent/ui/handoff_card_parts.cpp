/*
 * Keeps the icons already drawn in a cache shared by its callers, and makes translucent variants
 * of a colour.
 */
#include "agent/ui/handoff_card_parts.h"

#include <QHash>

namespace zerya::ui {

QIcon handoffsIcon(QStringView name, const QColor& colour, int size)
{
    static QHash<QString, QIcon> cache;
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(colour.rgba()).arg(size);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, icons::icon(name, colour, size));
    return *it;
}

QColor handoffsTint(const QColor& c, int alpha)
{
    // An alpha already in c is replaced, not multiplied.
    return QColor(c.red(), c.green(), c.blue(), alpha);
}

} // namespace zerya::ui
