#pragma once

// Records of one collection kept in the order of a moment (ms since the
// epoch), then of their identifiers, as the store's reads ordered on that
// field list them; each found again by its identifier when its document is
// rewritten or deleted. For the books' states (kept_book.h).

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <map>
#include <optional>
#include <utility>

namespace zerya::server {

template<class T>
struct ByMoment {
    std::map<std::pair<qint64, QString>, T> items; // (moment ms, id)
    QHash<QString, qint64> momentOf;               // id → moment ms

    // The record of `id` taken out, with its moment, when it was kept.
    std::optional<std::pair<qint64, T>> take(const QString& id)
    {
        const auto was = momentOf.constFind(id);
        if (was == momentOf.cend())
            return std::nullopt;
        const qint64 at = *was;
        momentOf.erase(was);
        auto node = items.extract({at, id});
        if (node.empty())
            return std::nullopt;
        return std::pair<qint64, T>(at, std::move(node.mapped()));
    }
    void put(const QString& id, qint64 at, T record)
    {
        items.insert_or_assign({at, id}, std::move(record));
        momentOf.insert(id, at);
    }
    // The first record at or after `at`.
    auto from(qint64 at) const { return items.lower_bound({at, QString()}); }
};

// The moment of a document's timestamp field; none when the field holds any
// other value, which a read filtered or ordered on it leaves out.
inline std::optional<qint64> storedMoment(const QVariantMap& doc, const QString& field)
{
    const QVariant v = doc.value(field);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime at = v.toDateTime();
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

} // namespace zerya::server
