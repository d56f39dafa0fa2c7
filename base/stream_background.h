#pragma once

// A stream whose values are worked out on the thread pool: large answers
// (a year's records turned into models, sorted) cost the UI thread nothing.

#include "base/background.h"
#include "base/stream.h"

#include <QCoreApplication>

#include <memory>
#include <type_traits>

namespace zerya {

// A stream of fn(value) for each value of `source`, fn run on the thread pool
// (it must not touch objects of the UI thread). The results are given on the
// main thread in the order of the values; one overtaken by a newer result
// already given is dropped. A result that fn cannot make (it throws) becomes
// an error event. An error passes through at once (the results still being
// made are older: dropped); the end waits for the newest result.
template<class T, class F>
auto mapInBackground(const Stream<T>& source, F fn) -> Stream<std::invoke_result_t<F&, const T&>>
{
    using U = std::invoke_result_t<F&, const T&>;
    struct Tickets {
        quint64 asked = 0;
        quint64 given = 0;
        bool ending = false;
    };
    auto core = std::make_shared<detail::StreamCore>();
    auto upstream = std::make_shared<Subscription>();
    std::weak_ptr<detail::StreamCore> weak = core;
    core->onListen = [weak, source, fn = std::move(fn), upstream] {
        auto tickets = std::make_shared<Tickets>();
        *upstream = source.listen(
            [weak, tickets, fn](const T& value) {
                const quint64 ticket = ++tickets->asked;
                auto work = [fn, value]() mutable { return fn(value); };
                deliverTo(QCoreApplication::instance(), startInBackground(std::move(work)),
                          [weak, tickets, ticket](QFuture<U> made) {
                              auto c = weak.lock();
                              if (!c || ticket <= tickets->given)
                                  return;
                              tickets->given = ticket;
                              try {
                                  c->post(detail::dataVisit<U>(made.takeResult()));
                              } catch (...) {
                                  c->postError(std::current_exception());
                              }
                              if (tickets->ending && ticket == tickets->asked)
                                  c->close();
                          });
            },
            [weak, tickets](std::exception_ptr e) {
                tickets->given = tickets->asked;
                if (auto c = weak.lock())
                    c->postError(std::move(e));
            },
            [weak, tickets] {
                tickets->ending = true;
                if (tickets->given < tickets->asked)
                    return;
                if (auto c = weak.lock())
                    c->close();
            });
    };
    core->onCancel = [upstream] { upstream->cancel(); };
    return Stream<U>(core);
}

} // namespace zerya
