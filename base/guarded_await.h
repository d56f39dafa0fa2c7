#pragma once

// Awaiting from an object that may be destroyed while it waits: a screen
// closed mid-load, a sheet dismissed while its call is out.
//
//     const Rows rows = co_await guarded(this, repository.load());
//     m_list->show(rows); // `this` is alive here, or we never got here
//
// `guarded` gives the task's value when its owner still exists at the end of
// the wait; when the owner is gone it throws OwnerGone instead (the task's own
// failure, if any, is dropped with it), ending the calling coroutine before it
// touches the owner again.
//
// OwnerGone is on purpose not a std::exception: the usual
// `catch (const std::exception&)` that shows a failure on the owner lets it
// pass. It unwinds to whoever started the coroutine; QCoro::connect(task,
// owner, …), the starter of widgets' tasks, drops it as it drops any failure.
// A coroutine awaiting the ended one ends with it, unless it catches
// OwnerGone: a caller that relies on a screen's call completing even once the
// screen is gone (another object's flow, a test) catches it there, or the
// call keeps its check by hand. Never wrap a guarded await in `catch (...)`:
// take `attempt`, whose outcome holds the task's failure, and test that.
// The coroutine's locals are destroyed as it unwinds: none may touch the
// owner then.
//
//     const auto sent = co_await attempt(this, chat->send(text));
//     if (!sent)
//         showFailure(this, failureText(sent.error()));
//
// A task runs up to its first wait as soon as it is made, before `guarded`
// starts watching: when that first stretch can destroy the owner, make the
// task first, check with `endIfGone`, then await it guarded.

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zerya {

// Thrown into a coroutine whose owner was destroyed while it waited.
struct OwnerGone {};

// The outcome of a task: its value, or the failure it ended with.
template<class T>
class Attempt {
public:
    static Attempt success(T value)
    {
        Attempt a;
        a.m_value.emplace(std::move(value));
        return a;
    }
    static Attempt failure(std::exception_ptr error)
    {
        Attempt a;
        a.m_error = std::move(error);
        return a;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    // Empty on success.
    const std::exception_ptr& error() const { return m_error; }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

template<>
class Attempt<void> {
public:
    static Attempt success() { return {}; }
    static Attempt failure(std::exception_ptr error)
    {
        Attempt a;
        a.m_error = std::move(error);
        return a;
    }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const std::exception_ptr& error() const { return m_error; }

private:
    std::exception_ptr m_error;
};

// The task's value, or its failure rethrown, while `owner` exists; OwnerGone
// once it is gone. The task is taken by value so that it lives as long as
// the wait.
template<class T>
QCoro::Task<T> guarded(const QObject* owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> watch(owner);
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!watch)
                throw OwnerGone{};
            throw;
        }
        if (!watch)
            throw OwnerGone{};
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            if (!watch)
                throw OwnerGone{};
            throw;
        }
        if (!watch)
            throw OwnerGone{};
        co_return std::move(*value);
    }
}

// Like guarded, with the task's failure kept in the outcome instead of
// thrown: for the callers that would otherwise need `catch (...)`.
template<class T>
QCoro::Task<Attempt<T>> attempt(const QObject* owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> watch(owner);
    std::optional<Attempt<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.emplace(Attempt<T>::success());
        } else {
            outcome.emplace(Attempt<T>::success(co_await std::move(task)));
        }
    } catch (...) {
        outcome.emplace(Attempt<T>::failure(std::current_exception()));
    }
    if (!watch)
        throw OwnerGone{};
    co_return std::move(*outcome);
}

// For a wait that is not a task (a signal, a dialog's answer): ends the
// calling coroutine if `owner` is gone. Take the QPointer before the wait.
template<class O>
void endIfGone(const QPointer<O>& owner)
{
    if (!owner)
        throw OwnerGone{};
}

// For a flow that goes on once its owner is gone (a deletion under way, a
// renewal others wait on, a message to the window): the owner's own part of
// it runs only while the owner exists, and the flow goes on either way.
//
//     ifAlive(self, [&] { setBusy(false); });
//     done->finish();
//
// A part that waits is a task, awaited: an OwnerGone it ends with (its owner
// gone meanwhile) ends that part only.
//
//     co_await ifAlive(self, [&] { return charger(); });
template<class O, class Part>
    requires std::is_void_v<std::invoke_result_t<Part&>>
void ifAlive(const QPointer<O>& owner, Part&& part)
{
    if (owner)
        part();
}

template<class O, class Part>
    requires std::is_same_v<std::invoke_result_t<Part&>, QCoro::Task<void>>
QCoro::Task<void> ifAlive(QPointer<O> owner, Part part)
{
    if (!owner)
        co_return;
    try {
        co_await part();
    } catch (const OwnerGone&) {
    }
}

} // namespace zerya
