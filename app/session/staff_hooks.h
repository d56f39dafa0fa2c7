#pragma once

// What subsystems low in the order read of the staff that upper ones own:
// the workspace's workers (provided by human resources, read by the
// composer's contact cards) and its pay items (provided by attendance, read
// by the worker sheet). A hook nobody provides gives an empty list.

#include "common/models/rubrique_paie.h"
#include "common/models/travailleur.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace zerya::session {

// A one-shot read its owner provides at start-up.
template<class T, class... Args>
class StaffHook {
public:
    using Fetch = std::function<QCoro::Task<QList<T>>(Args...)>;

    void provide(Fetch fetch) const { m_fetch = std::move(fetch); }
    bool provided() const { return bool(m_fetch); }
    // The owner's read (its failure reaches the caller), or an empty list.
    QCoro::Task<QList<T>> fetch(Args... args) const
    {
        if (!m_fetch)
            return emptyList();
        return m_fetch(std::move(args)...);
    }

private:
    static QCoro::Task<QList<T>> emptyList() { co_return QList<T>(); }

    mutable Fetch m_fetch;
};

// Every worker of a workspace, ordered by name. The hr module provides it.
inline const StaffHook<models::Travailleur, QString> staffDirectory;
// Every pay item of a workspace, ordered by `ordre`, active or not. The
// attendance module provides it.
inline const StaffHook<models::RubriquePaie, QString> payItems;

} // namespace zerya::session
