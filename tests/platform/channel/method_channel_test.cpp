/*
 * Channels that share a name on one LocalMessenger reach each other: one sets the handler, another
 * calls it. Replies arrive only once events are processed, so the tests wait for them through
 * callAndWait, waitUntil or a coroutine. The cases cover success, error and not-implemented
 * replies, late and repeated ones, values that can't be sent, and channels with no handler or no
 * messenger.
 */
#include "platform/channel/method_channel.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QSize>

using namespace zerya::channel;

namespace {

// The callback writes to a local by reference, so the wait comes before the return. ASSERT macros
// can't be used in a function that returns a value; a timeout records a failure and hands back an
// empty optional.
std::optional<MethodResult> callAndWait(const MethodChannel& channel, const QString& method, const QVariant& args = {})
{
    std::optional<MethodResult> result;
    channel.invokeMethod(method, args, [&](MethodResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "replies must be asynchronous";
    EXPECT_TRUE(zerya::test::waitUntil([&] { return result.has_value(); }));
    return result;
}

} // namespace

TEST(MethodChannel, CallsReachTheHandlerAndEveryReplyKindComesBack)
{
    LocalMessenger messenger;
    const MethodChannel host(&messenger, "org.morvane.zerya/test");
    std::vector<MethodCall> seen;
    // Keeps a responder past the handler's return, so that call stays open until the test answers
    // it.
    std::optional<MethodResponder> later;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResponder responder) {
        seen.push_back(call);
        if (call.method == "echo")
            responder.success(call.arguments);
        else if (call.method == "fail")
            responder.error("bad_args", "Arguments manquants", QVariantMap{{"k", 1}});
        else if (call.method == "later")
            later = responder;
        else if (call.method == "forget")
            return; // dropped without a reply
        else
            responder.notImplemented();
    });

    const MethodChannel library(&messenger, "org.morvane.zerya/test");
    const QVariantMap args{{"bytes", QByteArray("%PDF")}, {"jobName", "Reçu"}};
    auto echo = callAndWait(library, "echo", args);
    ASSERT_TRUE(echo && echo->isSuccess());
    EXPECT_EQ(echo->value, QVariant(args));

    auto fail = callAndWait(library, "fail");
    ASSERT_TRUE(fail && fail->isError());
    EXPECT_EQ(fail->errorCode, "bad_args");
    EXPECT_EQ(fail->errorMessage, "Arguments manquants");
    EXPECT_EQ(fail->errorDetails, QVariant(QVariantMap{{"k", 1}}));

    // An explicit notImplemented() and a responder dropped unanswered look the same to the caller.
    EXPECT_TRUE(callAndWait(library, "print")->isNotImplemented());
    EXPECT_TRUE(callAndWait(library, "forget")->isNotImplemented());

    std::optional<MethodResult> deferred;
    library.invokeMethod("later", {}, [&](MethodResult r) { deferred = std::move(r); });
    ASSERT_TRUE(zerya::test::waitUntil([&] { return later.has_value(); }));
    // Gives a premature reply the chance to arrive before checking that none did.
    zerya::test::drainEvents();
    EXPECT_FALSE(deferred.has_value());
    later->success(false);
    later->success(true); // only the first reply counts
    ASSERT_TRUE(zerya::test::waitUntil([&] { return deferred.has_value(); }));
    EXPECT_EQ(deferred->value, QVariant(false));
    EXPECT_EQ(seen.size(), 5u);
}

TEST(MethodChannel, MissingHandlerAndBadValuesAreAnswered)
{
    LocalMessenger messenger;
    const MethodChannel nobody(&messenger, "personne");
    EXPECT_TRUE(callAndWait(nobody, "warmup")->isNotImplemented());

    const MethodChannel host(&messenger, "hote");
    // QSize can't be encoded, so this handler's success reaches the caller as an error instead of
    // leaving it waiting.
    host.setMethodCallHandler([](const MethodCall&, MethodResponder r) { r.success(QVariant::fromValue(QSize())); });
    auto badReplyValue = callAndWait(host, "x");
    EXPECT_TRUE(badReplyValue->isError());
    auto badArgument = callAndWait(host, "x", QVariant::fromValue(QSize()));
    EXPECT_TRUE(badArgument->isError());
    EXPECT_EQ(badArgument->errorCode, "bad_value");

    const MethodChannel detached(nullptr, "hote");
    EXPECT_TRUE(callAndWait(detached, "warmup")->isNotImplemented());
}

TEST(MethodChannel, CanBeAwaitedFromACoroutine)
{
    LocalMessenger messenger;
    const MethodChannel host(&messenger, "hote");
    host.setMethodCallHandler([](const MethodCall& call, MethodResponder r) { r.success(call.method == "warmup"); });
    const MethodChannel library(&messenger, "hote");
    // The coroutine reads its captures through the closure after each suspension, so the closure
    // is a named local that outlives the wait.
    auto task = [&]() -> QCoro::Task<bool> {
        const MethodResult first = co_await library.call("warmup");
        const MethodResult second = co_await library.call("autre");
        co_return first.value.toBool() && !second.value.toBool();
    };
    EXPECT_TRUE(QCoro::waitFor(task()));
}
