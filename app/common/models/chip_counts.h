#pragma once

// The inbox counters delivered live by the cloud: the workspace's shared
// counters and the signed-in user's own.

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct ChipCounts {
    std::optional<QMap<QString, qint64>> shared;
    std::optional<QMap<QString, qint64>> personal;

    // The numeric entries of a counters document, as integers.
    static QMap<QString, qint64> numbersOf(const QVariantMap& document);

    // Shared counters; 0 when the key or the shared counters are missing.
    qint64 total() const { return v(QStringLiteral("total")); }
    qint64 unread() const { return v(QStringLiteral("unread")); }
    qint64 pending() const { return v(QStringLiteral("pending")); }
    qint64 resolved() const { return v(QStringLiteral("resolved")); }
    // Any shared counter, e.g. "stage_" + counterKey(stage name).
    qint64 counter(const QString& key) const { return v(key); }
    // The personal counter "mine"; 0 when missing.
    qint64 mine() const;

    bool operator==(const ChipCounts&) const = default;

private:
    qint64 v(const QString& key) const;
};

// The key of a stage's or branch's counter: lower case, French accents
// folded, every run of other characters one "_", none at either end, at
// most 40 characters ("Kinshasa / Gombe" → "kinshasa_gombe").
QString counterKey(const QString& name);

} // namespace zerya::models
