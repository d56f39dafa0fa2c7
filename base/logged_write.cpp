/*
 * Awaits a write inside a try block, so that its exception becomes a log line and a return value.
 */
#include "base/logged_write.h"

#include "base/errors.h"
#include "base/log.h"

#include <exception>
#include <utility>

namespace zerya {

QCoro::Task<std::optional<QString>> loggedWrite(QCoro::Task<void> work)
{
    std::optional<QString> failure;
    try {
        co_await std::move(work);
    } catch (...) {
        // Kept because it is worded twice: errorText for the log, failureText for the person.
        const std::exception_ptr error = std::current_exception();
        zlog("[ECRITURE]", errorText(error));
        failure = failureText(error);
    }
    co_return failure;
}

// Inside this body the parameter hides the failureText function.
QCoro::Task<bool> loggedWrite(QCoro::Task<void> work, QString failureText)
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

} // namespace zerya
