#pragma once

// Work that must not hold the UI thread (file copies, file parsing, document
// building) runs on the process's thread pool; the coroutine awaiting it
// resumes on its own thread with the value, or the exception, of the work.
// The work must not touch objects of the awaiting thread. With GCC 12, pass
// it as a named local.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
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

template<class F>
QCoro::Task<std::invoke_result_t<F&>> inBackground(F work)
{
    QFuture<std::invoke_result_t<F&>> future = startInBackground(std::move(work));
    co_return co_await future;
}

// Large values (a year's records, a long reply) are let go on the thread
// pool: freeing them would hold the UI thread about as long as making them.
template<class... T>
void releaseInBackground(T... values)
{
    startInBackground([held = std::tuple<T...>(std::move(values)...)] { Q_UNUSED(held); });
}

} // namespace zerya
