/*
 * Holds the period, the loading flag, the error and the last overview shown by the console. The
 * constructor sets the period, charger() reads it, and choisirPeriode() moves the bounds before
 * reading again. changed() goes out when a read starts and when it lands.
 */
#include "agent/state/ai_console_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"

#include <QDateTime>

namespace zerya::state {

AiConsoleController::AiConsoleController(const std::optional<models::AppUser>& user,
                                         std::optional<data::CallableClient> client, QObject* parent)
    : QObject(parent)
{
    if (!user || !user->isSuperAdmin())
        return;
    m_repository.emplace(&*user, client ? *client : data::CallableClient());
    // The last 30 days, today included.
    const QDateTime opened = zerya::now();
    // Opened on 30 March, the period runs from 1 to 30 March: 29 days back, plus today.
    m_start = opened.addSecs(-29 * 24 * 3600).toLocalTime().date();
    m_end = opened.toLocalTime().date();
    m_loading = true; // until the first read lands
}

AiConsoleController::~AiConsoleController() = default;

QCoro::Task<void> AiConsoleController::charger()
{
    if (!m_repository)
        co_return;
    const int number = ++m_loads;
    m_loading = true;
    m_error.clear();
    emit changed();
    const data::SuperAdminRepository repository = *m_repository;
    const Attempt<data::AiParcOverview> read =
        co_await attempt(this, repository.aiOverview(dayKey(m_start), dayKey(m_end)));
    // A newer call has raised m_loads: the loading flag and the error are now its own to settle.
    if (number != m_loads)
        co_return;
    if (read)
        m_overview = *read;
    else
        m_error = failureText(read.error());
    m_loading = false;
    emit changed();
}

QCoro::Task<void> AiConsoleController::choisirPeriode(QDate start, QDate end)
{
    if (!m_repository)
        co_return;
    m_start = start;
    m_end = end;
    co_await charger();
}

} // namespace zerya::state
