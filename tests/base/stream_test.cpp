/*
 * Checks the event stream used between objects: a controller queues values, errors and the end,
 * and the event loop of the listener's thread hands them out in order. Because delivery is
 * delayed, adding and receiving are separate steps, and each test drains the loop between them. A
 * Subscription owns its listener, so cancelling, dropping or overwriting it must stop even events
 * that are already queued. Callbacks capture locals by reference; those that cancel a subscription
 * name one declared before the listen call.
 */
#include "base/stream.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

using namespace zerya;
using zerya::test::drainEvents;

TEST(Stream, DeliversAsynchronouslyInOrder)
{
    StreamController<int> controller;
    std::vector<int> seen;
    Subscription sub = controller.stream().listen([&](const int& v) { seen.push_back(v); });
    controller.add(1);
    controller.add(2);
    controller.add(3);
    EXPECT_TRUE(seen.empty()) << "delivery must wait for the event loop";
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Stream, NothingArrivesAfterCancelOrDestruction)
{
    StreamController<int> controller;
    int cancelled = 0, dropped = 0;
    Subscription a = controller.stream().listen([&](const int&) { ++cancelled; });
    {
        Subscription b = controller.stream().listen([&](const int&) { ++dropped; });
        controller.add(1); // queued while b is alive
    }
    // The 1 was queued while this listener was active, so the cancel must also hold for events
    // already on their way.
    a.cancel();
    a.cancel(); // idempotent
    EXPECT_FALSE(a.isActive());
    drainEvents();
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(dropped, 0);
}

TEST(Stream, MoveAssignmentCancelsThePreviousListener)
{
    StreamController<int> controller;
    int first = 0, second = 0;
    Subscription sub = controller.stream().listen([&](const int&) { ++first; });
    // The right side is evaluated first: for a moment both listeners exist, then the assignment
    // drops the first one.
    sub = controller.stream().listen([&](const int&) { ++second; });
    controller.add(7);
    drainEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(Stream, ListenerCancelledDuringDeliveryIsSkipped)
{
    StreamController<int> controller;
    std::vector<QString> log;
    // Declared before first, whose callback has to name it, but filled in later so that first is
    // served before it.
    Subscription second;
    Subscription first = controller.stream().listen([&](const int& v) {
        log.push_back(QStringLiteral("first %1").arg(v));
        // Runs while 1 is being handed out, so second must miss that very value and not only the
        // 2.
        second.cancel();
    });
    second = controller.stream().listen([&](const int& v) { log.push_back(QStringLiteral("second %1").arg(v)); });
    controller.add(1);
    controller.add(2);
    drainEvents();
    EXPECT_EQ(log, (std::vector<QString>{"first 1", "first 2"}));
}

TEST(Stream, ListenerCancellingItselfStopsAtOnce)
{
    StreamController<int> controller;
    std::vector<int> seen;
    Subscription sub;
    sub = controller.stream().listen([&](const int& v) {
        seen.push_back(v);
        // The 2 is already queued when this runs and must still not arrive.
        sub.cancel();
    });
    controller.add(1);
    controller.add(2);
    drainEvents();
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(Stream, ListenerAddedDuringDeliveryGetsOnlyLaterEvents)
{
    StreamController<int> controller;
    std::vector<int> late;
    Subscription lateSub;
    Subscription sub = controller.stream().listen([&](const int& v) {
        if (v == 1) {
            // Joins in the middle of the delivery of 1, so it must not get that value, only the 2
            // added after it.
            lateSub = controller.stream().listen([&](const int& x) { late.push_back(x); });
            controller.add(2); // added from inside a delivery
        }
    });
    controller.add(1);
    drainEvents();
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Stream, ErrorsDoneAndLateListeners)
{
    auto controller = std::make_unique<StreamController<int>>();
    QString error;
    int done = 0;
    std::vector<int> seen;
    Subscription sub = controller->stream().listen(
        [&](const int& v) { seen.push_back(v); },
        [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::runtime_error& ex) {
                error = QString::fromUtf8(ex.what());
            }
        },
        [&] { ++done; });
    controller->add(1);
    controller->addError(std::make_exception_ptr(std::runtime_error("panne")));
    // The end is queued behind the value and the error, so both still arrive before done is
    // called.
    controller->close();
    controller->add(2); // after close: dropped
    drainEvents();
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(error, "panne");
    EXPECT_EQ(done, 1);
    // The end of the stream also ends the subscription, without a cancel.
    EXPECT_FALSE(sub.isActive());

    int lateDone = 0;
    Subscription late = controller->stream().listen([](const int&) {}, {}, [&] { ++lateDone; });
    // Even on a stream already closed, the end is not announced from inside listen: the caller
    // gets its Subscription first.
    EXPECT_EQ(lateDone, 0);
    drainEvents();
    EXPECT_EQ(lateDone, 1);

    // Destroying a controller ends its stream for listeners still there.
    auto other = std::make_unique<StreamController<QString>>();
    int otherDone = 0;
    Subscription otherSub = other->stream().listen([](const QString&) {}, {}, [&] { ++otherDone; });
    // No close() was called; the destructor alone has to bring the end to the listener.
    other.reset();
    drainEvents();
    EXPECT_EQ(otherDone, 1);
}

TEST(Stream, ListenAndCancelHooks)
{
    StreamController<int> controller;
    int listens = 0, cancels = 0;
    controller.setOnListen([&] { ++listens; });
    controller.setOnCancel([&] { ++cancels; });
    Subscription a = controller.stream().listen([](const int&) {});
    Subscription b = controller.stream().listen([](const int&) {});
    // The hook marks the change from no listener to one, so the second listener does not trigger
    // it again.
    EXPECT_EQ(listens, 1);
    a.cancel();
    // b is still listening; the cancel hook waits for the last one to leave.
    EXPECT_EQ(cancels, 0);
    b.cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(controller.hasListener());
}

TEST(Stream, ValuesAddedFromAnotherThreadArriveOnTheOwnerThread)
{
    StreamController<int> controller;
    std::vector<int> seen;
    QThread* deliveredOn = nullptr;
    Subscription sub = controller.stream().listen([&](const int& v) {
        seen.push_back(v);
        deliveredOn = QThread::currentThread();
    });
    // The thread uses the controller by reference, so wait() below must return before the
    // controller can go.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 100; ++i)
            controller.add(i);
    }));
    worker->start();
    // All 100 values are added by now, but none has been delivered: this thread's event loop has
    // not run since.
    worker->wait();
    ASSERT_TRUE(zerya::test::waitUntil([&] { return seen.size() == 100; }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(Stream, MappedStreamFollowsItsSourceWhileListened)
{
    // Held by pointer so that the test can destroy the source while a mapped stream still listens
    // to it.
    auto source = std::make_unique<StreamController<int>>();
    int listens = 0, cancels = 0;
    source->setOnListen([&] { ++listens; });
    source->setOnCancel([&] { ++cancels; });

    std::vector<QString> seen;
    QString error;
    bool done = false;
    // The mapped stream is a temporary: the subscription keeps it alive.
    Subscription sub = source->stream().map([](const int& v) { return QString::number(v * 2); }).listen(
        [&](const QString& v) { seen.push_back(v); },
        [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::runtime_error& ex) {
                error = QString::fromUtf8(ex.what());
            }
        },
        [&] { done = true; });
    // Listening to the mapped stream counts as one listener on the source.
    EXPECT_EQ(listens, 1);
    source->add(1);
    source->add(21);
    source->addError(std::make_exception_ptr(std::runtime_error("panne")));
    drainEvents();
    // 1 becomes "2" and 21 becomes "42"; the error passes through without going to the map
    // function.
    EXPECT_EQ(seen, (std::vector<QString>{"2", "42"}));
    EXPECT_EQ(error, "panne");

    sub.cancel();
    EXPECT_EQ(cancels, 1) << "the source is released with the last listener";

    // done is still false here, since sub was cancelled before any end; only this new listener can
    // set it.
    Subscription again = source->stream().map([](const int& v) { return v; }).listen([](const int&) {}, {}, [&] {
        done = true;
    });
    source.reset(); // the source ends: so does the mapped stream
    drainEvents();
    EXPECT_TRUE(done);
}

TEST(Stream, AValueTheMapCannotTakeBecomesAnErrorAndLaterValuesGoOn)
{
    StreamController<int> source;
    std::vector<int> seen;
    QStringList errors;
    bool done = false;
    Subscription sub = source.stream()
                           .map([](const int& v) {
                               // Stands for a value that cannot be converted: -1 and -2 throw,
                               // while 1, 2 and 3 give 10, 20 and 30.
                               if (v < 0)
                                   throw std::invalid_argument("négatif");
                               return v * 10;
                           })
                           .listen([&](const int& v) { seen.push_back(v); },
                                   [&](std::exception_ptr e) {
                                       try {
                                           // An exception_ptr can only be examined by rethrowing
                                           // it.
                                           std::rethrow_exception(e);
                                       } catch (const std::invalid_argument& ex) {
                                           errors << QString::fromUtf8(ex.what());
                                       } catch (...) {
                                           // Would show that the exception arrived with its type
                                           // changed, which the comparison of errors then reports.
                                           errors << QStringLiteral("autre");
                                       }
                                   },
                                   [&] { done = true; });
    source.add(1);
    source.add(-1);
    source.add(2);
    source.add(-2);
    source.add(3);
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30})) << "in order, the throwing ones left out";
    EXPECT_EQ(errors, (QStringList{"négatif", "négatif"}));
    EXPECT_FALSE(done) << "a throwing map does not end the stream";
    // A failure of the map must leave the listener subscribed as well as the stream open.
    EXPECT_TRUE(sub.isActive());
}

TEST(StreamOf, GivesEachListenerTheOneValue)
{
    // There is no controller here to add the value: the stream itself gives it to each new
    // listener.
    const zerya::Stream<int> s = zerya::streamOf(7);
    QList<int> a, b;
    const zerya::Subscription first = s.listen([&](int v) { a << v; });
    const zerya::Subscription second = s.listen([&](int v) { b << v; });
    // One pass of the event loop is enough for both, and the first listener does not use up the
    // value for the second.
    QCoreApplication::processEvents();
    EXPECT_EQ(a, QList<int>{7});
    EXPECT_EQ(b, QList<int>{7});
}
