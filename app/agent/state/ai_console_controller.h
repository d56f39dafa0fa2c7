#pragma once

// The flows of the operator's AI console: what the agent cost across every
// workspace over a period (the last 30 days at first), read again on a new
// period or on demand. The platform's operator alone: for anyone else there
// is no repository and every flow does nothing.

#include "agent/data/super_admin_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

class AiConsoleController : public QObject {
    Q_OBJECT
public:
    // `client`: none, the process's.
    AiConsoleController(const std::optional<models::AppUser>& user, std::optional<data::CallableClient> client,
                        QObject* parent = nullptr);
    ~AiConsoleController() override;

    bool allowed() const { return m_repository.has_value(); }
    // For a workspace's sheet, which writes through it; none: refused.
    const std::optional<data::SuperAdminRepository>& repository() const { return m_repository; }
    bool loading() const { return m_loading; }
    const QString& error() const { return m_error; }
    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }
    const std::optional<data::AiParcOverview>& overview() const { return m_overview; }

    // Reads the overview of the period; only the latest read lands.
    QCoro::Task<void> charger();
    // Reads the overview of that period.
    QCoro::Task<void> choisirPeriode(QDate start, QDate end);

signals:
    // The overview, its read or its error moved.
    void changed();

private:
    std::optional<data::SuperAdminRepository> m_repository; // none: refused
    QDate m_start;
    QDate m_end;
    std::optional<data::AiParcOverview> m_overview;
    bool m_loading = false;
    QString m_error;
    int m_loads = 0;
};

} // namespace zerya::state
