#pragma once

// Which branch-tagged records (operations, reminders, cash-in notices) a
// user may see. A user on duty in at least one branch is walled: they see
// their own branches, records without a branch or of a branch nobody
// staffs, and elsewhere only their own records. Everyone else, and the
// empty scope given to administrators, sees everything.

#include "base/stream.h"
#include "common/models/city.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class CityScope {
public:
    // The empty scope: restricts nothing.
    CityScope() = default;

    static CityScope from(const QList<models::City>& cities, const QString& uid);
    // One scope per snapshot of the branches; an unreadable branch gives an
    // error event and no scope. An empty uid emits the empty scope once and
    // ends. Null documents: the process's cloud connection.
    static Stream<CityScope> watch(const QString& tenantId, const QString& uid,
                                   std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Branch names compare trimmed and case-folded: records carry the name as
    // typed, which may differ from the stored one in case or spaces.
    static QString key(const QString& branchName);

    const QString& uid() const { return m_uid; }
    // Folded names (see key) of the branches where uid is on duty, and of
    // those with anyone on duty.
    const QSet<QString>& ownCities() const { return m_ownCities; }
    const QSet<QString>& staffedCities() const { return m_staffedCities; }

    bool isWalled() const { return !m_uid.isEmpty() && !m_ownCities.isEmpty(); }
    bool allows(const QString& recordBranch, const QString& ownerUid) const;

    bool operator==(const CityScope&) const = default;

private:
    QString m_uid;
    QSet<QString> m_ownCities;
    QSet<QString> m_staffedCities;
};

} // namespace zerya::data
