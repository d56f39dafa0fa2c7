#pragma once

// Work that must not hold the UI thread (file copies, file parsing, document
// building) runs on the process's thread pool; the coroutine awaiting it
// resumes on its own thread with the value, or the exception, of the work.
// The work must not touch objects of the awaiting thread. With GCC 12, pass
// it as a named local.
//
// Outside a coroutine, deliverTo hands the result to an object that may be
// gone by then. QFuture::then with a context object is not used: in Qt 6.4
// it reads the context from the worker thread and calls into it once it is
// destroyed.

#include "base/log.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace zerya {

template<class F>
QFuture<std::invoke_result_t<F&>> startInBackground(F work)
{
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

namespace detail {
inline void logBackgroundFailure(const std::exception_ptr& error)
{
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QStringLiteral(" : ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    zlog("[FOND]", QStringLiteral("travail en arrière-plan en échec") + what);
}
} // namespace detail

// Calls done on owner's thread once `future` has finished, unless owner is
// destroyed first: then done never runs. done takes either the finished
// QFuture<T> (to read a failure itself) or the value; in the second form a
// failure of the work is logged and done is not called. done may destroy
// owner.
template<class T, class F>
void deliverTo(QObject* owner, QFuture<T> future, F done)
{
    // The watcher dies with its owner, and with it the connection: a result
    // arriving later finds no one to call.
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        // Out of the owner's children first, so that done may destroy it.
        watcher->setParent(nullptr);
        watcher->deleteLater();
        QFuture<T> finished = watcher->future();
        if constexpr (std::is_invocable_v<F&, QFuture<T>>) {
            done(std::move(finished));
        } else if constexpr (std::is_void_v<T>) {
            try {
                finished.waitForFinished(); // rethrows the work's failure
            } catch (...) {
                detail::logBackgroundFailure(std::current_exception());
                return;
            }
            done();
        } else {
            std::optional<T> value;
            try {
                value.emplace(finished.takeResult());
            } catch (...) {
                detail::logBackgroundFailure(std::current_exception());
                return;
            }
            done(std::move(*value));
        }
    });
    watcher->setFuture(std::move(future));
}

template<class F>
QCoro::Task<std::invoke_result_t<F&>> inBackground(F work)
{
    using R = std::invoke_result_t<F&>;
    QFuture<R> future = startInBackground(std::move(work));
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        // Awaited as done, then taken: awaiting the value copies it out of
        // the future, and a long list's copy (and the original's freeing
        // with the future) would fall on the awaiting thread.
        // A named future: GCC 12 mishandles a temporary awaited across a suspension.
        const QFuture<void> done(future);
        co_await done;
        co_return future.takeResult();
    }
}

// Large values (a year's records, a long reply) are let go on the thread
// pool: freeing them would hold the UI thread about as long as making them.
template<class... T>
void releaseInBackground(T... values)
{
    startInBackground([held = std::tuple<T...>(std::move(values)...)] { Q_UNUSED(held); });
}

} // namespace zerya
