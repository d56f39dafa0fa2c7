#pragma once

// A branch of the workspace ("succursale"): a document of
// "tenants/{tenantId}/cities". Conversations, operations and reminders name
// their branch by its name.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// A person attached to a branch, with an optional daily slot in whole hours
// of the branch's offset (start after end: the slot runs past midnight).
struct CityAgent {
    QString uid;
    QString name;
    std::optional<int> start;
    std::optional<int> end;

    // Throws FormatError when uid or name is not text, or start or end not a number.
    static CityAgent fromMap(const QVariantMap& map);
    // uid and name always; start and end only when set.
    QVariantMap toMap() const;

    bool operator==(const CityAgent&) const = default;
};

struct City {
    QString id; // empty for a branch not stored yet
    QString name;
    QList<CityAgent> agents;    // on duty, in turns
    QList<CityAgent> relations; // client-relation officers
    QList<CityAgent> cashiers;
    QString idSuc; // the branch at the mobile-money gateway
    QStringList adIds;
    QStringList keywords;
    int utcOffsetHours = 1;
    QString sectorId;
    QString sectorName;

    // Missing keys give the defaults above; elements of a person list that
    // are not maps are dropped. Throws FormatError when a present value has
    // the wrong type.
    static City fromMap(const QString& id, const QVariantMap& map);
    // The 13 stored keys (never the identifier), with the uid lists beside
    // the person lists; keywords trimmed and lower-cased.
    QVariantMap toMap() const;

    // The uid of each person, in order, duplicates and blanks included.
    QStringList agentUids() const;
    QStringList relationUids() const;
    QStringList cashierUids() const;

    bool operator==(const City&) const = default;
};

} // namespace zerya::models
