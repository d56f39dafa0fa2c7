/*
 * Checks that a coroutine waiting on behalf of a QObject does not go on once that object is
 * deleted. Each held call stops on a Completion, so a test can delete the owner while the call is
 * pending and only then let it answer or fail. The outcome is read in three ways: through flags
 * the coroutine would have set, through OwnerGone thrown to a caller that awaits, or through an
 * Attempt that keeps a failure as a value. The deletion must come before finish(), or the owner
 * would still be there when the answer arrives.
 */
#include "base/guarded_await.h"

#include "base/completion.h"
#include "base/errors.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace zerya;

namespace {

// A call held open until the test releases it, then answering 7 or failing.
QCoro::Task<int> guardedHeldCall(std::shared_ptr<Completion> release, bool fail)
{
    // The shared pointer is a by-value parameter, so the coroutine's frame keeps the Completion
    // alive while it waits. If it was finished beforehand, the call goes straight on.
    co_await Completion::wait(release);
    if (fail)
        throw std::runtime_error("refusé");
    co_return 7;
}

QCoro::Task<void> guardedHeldVoid(std::shared_ptr<Completion> release)
{
    co_await Completion::wait(release);
}

// What a screen's coroutine does: waits, then writes into its owner; a
// failure is shown on the owner too.
struct GuardedProbe {
    // Empty means that the code writing it never ran, which tells an abandoned coroutine from one
    // that answered or failed.
    std::optional<int> value;
    std::optional<QString> failure;
    bool ended = false;
};

// The probe is held by reference and must outlive the coroutine, even one that is never resumed.
QCoro::Task<void> guardedScreenLike(QObject* owner, std::shared_ptr<Completion> release, bool fail, GuardedProbe& probe)
{
    try {
        const int v = co_await guarded(owner, guardedHeldCall(release, fail));
        owner->setProperty("value", v); // would touch a dead owner
        probe.value = v;
    } catch (const std::exception& e) {
        // Would touch a dead owner as well. With the owner gone, neither this branch nor the line
        // that sets ended may run, even when the call itself fails.
        owner->setObjectName(QString::fromUtf8(e.what()));
        probe.failure = QString::fromUtf8(e.what());
    }
    probe.ended = true;
}

// One row of the table: fail and deleteOwner set up the run, while value, failure and ended are
// what the probe must hold afterwards.
struct GuardedCase {
    const char* name;
    bool fail;
    bool deleteOwner;
    std::optional<int> value;
    std::optional<QString> failure;
    bool ended;
};

class GuardedAwait : public ::testing::TestWithParam<GuardedCase> {};

TEST_P(GuardedAwait, ResumesOnlyWhileTheOwnerExists)
{
    const GuardedCase c = GetParam();
    auto* owner = new QObject;
    auto release = std::make_shared<Completion>();
    GuardedProbe probe;
    QObject context;
    // The task starts at once and runs up to the held call, so it is already waiting when the
    // owner may be deleted below.
    QCoro::connect(guardedScreenLike(owner, release, c.fail, probe), &context, [] {});
    if (c.deleteOwner)
        delete owner;
    release->finish();
    // Gives a coroutine resumed through the event loop the time to run, so that an unwanted
    // resumption would show in the probe.
    test::drainEvents();
    EXPECT_EQ(probe.value, c.value);
    EXPECT_EQ(probe.failure, c.failure);
    EXPECT_EQ(probe.ended, c.ended);
    if (!c.deleteOwner) {
        if (c.value) {
            EXPECT_EQ(owner->property("value").toInt(), *c.value);
        }
        delete owner;
    }
}

// The last argument turns each row's name into part of the test's name, where GoogleTest accepts
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, GuardedAwait,
                         ::testing::Values(GuardedCase{"Answers", false, false, 7, std::nullopt, true},
                                           GuardedCase{"Fails", true, false, std::nullopt, QStringLiteral("refusé"), true},
                                           GuardedCase{"GoneBeforeAnswer", false, true, std::nullopt, std::nullopt, false},
                                           GuardedCase{"GoneBeforeFailure", true, true, std::nullopt, std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuardedAwaitEnd, TheAwaitingParentEndsAndTheStarterDropsIt)
{
    auto* owner = new QObject;
    auto release = std::make_shared<Completion>();
    bool childResumed = false;
    bool parentResumed = false;
    bool started = false;
    bool reachedStarter = false;
    auto child = [&]() -> QCoro::Task<void> {
        co_await guarded(owner, guardedHeldVoid(release));
        childResumed = true;
    };
    auto parent = [&]() -> QCoro::Task<void> {
        started = true;
        // The parent has no guard of its own: it stays behind only because the child it awaits
        // never completes normally.
        co_await child();
        parentResumed = true;
    };
    QObject context;
    QCoro::connect(parent(), &context, [&] { reachedStarter = true; });
    // Shows that the parent ran before the owner is deleted; without this, the three false flags
    // below could also mean that nothing ever started.
    ASSERT_TRUE(started);
    delete owner;
    release->finish();
    test::drainEvents();
    EXPECT_FALSE(childResumed);
    EXPECT_FALSE(parentResumed);
    EXPECT_FALSE(reachedStarter);
}

TEST(GuardedAwaitEnd, AnAwaitingCallerSeesOwnerGone)
{
    auto* owner = new QObject;
    auto release = std::make_shared<Completion>();
    // The call is pending but nobody awaits it yet, so the owner's end has to be kept in the task
    // until await asks for it.
    auto task = guarded(owner, guardedHeldCall(release, false));
    delete owner;
    release->finish();
    EXPECT_THROW(test::await(std::move(task)), OwnerGone);
}

TEST(GuardedAttempt, KeepsTheFailureWhileTheOwnerExists)
{
    QObject owner;
    auto failed = std::make_shared<Completion>();
    // Finished in advance, so one Completion serves the three calls below and none of them is held
    // up.
    failed->finish();
    const Attempt<int> refused = test::await(attempt(&owner, guardedHeldCall(failed, true)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(errorText(refused.error()), QStringLiteral("refusé"));

    const Attempt<int> answered = test::await(attempt(&owner, guardedHeldCall(failed, false)));
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, 7);
    // A success carries a null exception_ptr, which tests as false.
    EXPECT_FALSE(answered.error());

    const Attempt<void> done = test::await(attempt(&owner, guardedHeldVoid(failed)));
    EXPECT_TRUE(done.ok());
}

TEST(GuardedAttempt, EndsWhenTheOwnerIsGoneEvenOnFailure)
{
    for (const bool fail : {false, true}) {
        auto* owner = new QObject;
        auto release = std::make_shared<Completion>();
        auto task = attempt(owner, guardedHeldCall(release, fail));
        delete owner;
        release->finish();
        // Both rounds expect OwnerGone: when the call fails too, the missing owner wins over
        // "refusé" and no Attempt comes back.
        EXPECT_THROW(test::await(std::move(task)), OwnerGone) << fail;
    }
}

TEST(GuardedEndIfGone, EndsOnlyOnceTheOwnerIsGone)
{
    auto* owner = new QObject;
    // A QPointer turns null when its object is destroyed, so it can be tested safely after the
    // delete.
    const QPointer<QObject> watch(owner);
    EXPECT_NO_THROW(endIfGone(watch));
    delete owner;
    EXPECT_THROW(endIfGone(watch), OwnerGone);
}

// The owner's part of a flow that goes on without it: run while the owner
// exists, skipped once it is gone; a part that waits and loses its owner
// meanwhile ends alone, and the flow goes on.
TEST(GuardedIfAlive, RunsTheOwnersPartOnlyWhileItExists)
{
    auto* owner = new QObject;
    const QPointer<QObject> watch(owner);
    int ran = 0;
    ifAlive(watch, [&] { ++ran; });
    EXPECT_EQ(ran, 1);

    auto release = std::make_shared<Completion>();
    bool after = false;
    QCoro::Task<void> waiting = ifAlive(watch, [&]() -> QCoro::Task<void> {
        // This guard ends the inner part once the owner is gone, so after stays false; the
        // awaiting flow below sees no exception from it.
        co_await guarded(owner, guardedHeldVoid(release));
        after = true;
    });
    delete owner;
    release->finish();
    EXPECT_NO_THROW(test::await(std::move(waiting)));
    EXPECT_FALSE(after);

    ifAlive(watch, [&] { ++ran; });
    // The part is not called, yet the caller still gets a task it can await like a real one.
    QCoro::Task<void> skipped = ifAlive(watch, [&]() -> QCoro::Task<void> {
        ++ran;
        co_return;
    });
    test::await(std::move(skipped));
    // Still 1 from the first call: neither the plain part nor the coroutine ran after the delete.
    EXPECT_EQ(ran, 1);
}

} // namespace
