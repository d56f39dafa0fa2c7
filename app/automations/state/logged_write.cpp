/*
 * Awaits one write and turns its outcome into a bool: an exception ends here as a log line, with
 * what() in parentheses when it is a std::exception.
 */
#include "automations/state/logged_write.h"

#include "base/log.h"

#include <exception>
#include <utility>

namespace zerya::automations {

QCoro::Task<bool> writeLogged(QCoro::Task<void> work, QString failureText)
{
    try {
        co_await std::move(work);
        co_return true;
    } catch (const std::exception& e) {
        zlog("[ECRITURE]", failureText + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QStringLiteral(")"));
    } catch (...) {
        zlog("[ECRITURE]", failureText);
    }
    co_return false;
}

} // namespace zerya::automations
