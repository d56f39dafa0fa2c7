#pragma once

// The attendance sheet of one class (`presences`): the enrolments marked
// present, never the absent ones. One sheet per session, day and start time.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct Presence {
    QString id;
    QString sessionId;
    QString date;
    QString creneau; // the slot's start time, "HH:mm"
    QSet<QString> presents;
    QString par;
    std::optional<QDateTime> at; // local time

    // Throws FormatError on a value of the wrong kind.
    static Presence fromMap(const QString& id, const QVariantMap& data);

    // "{sessionId}__{date}__{creneau without its colons}".
    static QString identifiant(const QString& sessionId, const QString& date, const QString& creneau);

    bool operator==(const Presence&) const = default;
};

} // namespace zerya::models
