/*
 * Checks what the print service sends over its channel and how it reads the answer, with an
 * in-process messenger playing the host. A test installs the host's answer with serve(), calls the
 * service, then inspects the recorded calls. Without a host, or with an answer other than true,
 * printing reports false instead of throwing.
 */
#include "common/services/print_service.h"

#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using services::PrintService;

namespace {

class PrintServiceTest : public ::testing::Test {
protected:
    // The service keeps a pointer to the messenger, which is declared before it and so is
    // destroyed after it.
    PrintServiceTest() { service.setMessenger(&messenger); }

    // The host answers every call with `answer` and keeps what it received.
    void serve(std::function<void(const channel::MethodResponder&)> answer)
    {
        // The channel object is a temporary; the handler it registers stays with the messenger.
        // Calling serve() again puts a new answer in place of the previous one.
        channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
            .setMethodCallHandler([this, answer](const channel::MethodCall& call, channel::MethodResponder r) {
                // The call is recorded before it is answered, so it is seen even when `answer`
                // does nothing.
                calls << call;
                answer(r);
            });
    }

    channel::LocalMessenger messenger;
    PrintService service;
    QList<channel::MethodCall> calls;
};

TEST_F(PrintServiceTest, WithoutAHostPrintingIsFalseAndNeverThrows)
{
    // The messenger is connected here but no handler is registered on it.
    EXPECT_FALSE(test::await(service.printPdfBytes(QByteArray("%PDF"), QStringLiteral("f.pdf"))));
    EXPECT_FALSE(test::await(service.printFile(QStringLiteral("/tmp/f.pdf"), QStringLiteral("f.pdf"))));
    test::await(service.warmup());

    // This one has no messenger at all, a separate case with the same result.
    PrintService detached;
    EXPECT_FALSE(test::await(detached.printPdfBytes(QByteArray("%PDF"), QStringLiteral("f.pdf"))));
}

// Success without a value counts as not printed, like a cancelled job, a host error or a method
// the host doesn't know.
TEST_F(PrintServiceTest, OnlyATrueAnswerMeansThePrintRan)
{
    struct Case {
        const char* label;
        std::function<void(const channel::MethodResponder&)> answer;
        bool printed;
    };
    const Case cases[] = {
        {"ran", [](const channel::MethodResponder& r) { r.success(true); }, true},
        {"cancelled", [](const channel::MethodResponder& r) { r.success(false); }, false},
        {"no answer value", [](const channel::MethodResponder& r) { r.success(); }, false},
        {"bad pdf",
         [](const channel::MethodResponder& r) { r.error(QStringLiteral("bad_pdf"), QStringLiteral("illisible")); },
         false},
        {"not implemented", [](const channel::MethodResponder& r) { r.notImplemented(); }, false},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since the cases share one expectation.
        SCOPED_TRACE(c.label);
        serve(c.answer);
        EXPECT_EQ(test::await(service.printPdfBytes(QByteArray("%PDF-1.7"), QStringLiteral("facture.pdf"))),
                  c.printed);
    }
}

TEST_F(PrintServiceTest, SendsBytesOrAPathWithTheJobName)
{
    serve([](const channel::MethodResponder& r) { r.success(true); });
    EXPECT_TRUE(test::await(service.printPdfBytes(QByteArray("%PDF-1.7"), QStringLiteral("facture.pdf"))));
    EXPECT_TRUE(test::await(service.printFile(QStringLiteral("/tmp/recu.pdf"), QStringLiteral("recu.pdf"))));
    test::await(service.warmup());

    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].method, QStringLiteral("printPdf"));
    const QVariantMap bytes = calls[0].arguments.toMap();
    EXPECT_EQ(bytes.value(QStringLiteral("bytes")).toByteArray(), QByteArray("%PDF-1.7"));
    EXPECT_EQ(bytes.value(QStringLiteral("jobName")).toString(), QStringLiteral("facture.pdf"));
    // Bytes and path exclude each other: the host receives one or the other, with the job name
    // beside it.
    EXPECT_FALSE(bytes.contains(QStringLiteral("path")));
    const QVariantMap path = calls[1].arguments.toMap();
    EXPECT_EQ(path.value(QStringLiteral("path")).toString(), QStringLiteral("/tmp/recu.pdf"));
    EXPECT_FALSE(path.contains(QStringLiteral("bytes")));
    EXPECT_EQ(calls[2].method, QStringLiteral("warmup"));
}

} // namespace

TEST_F(PrintServiceTest, AWarmUpStartedAndForgottenReachesTheHost)
{
    // The host holds its answer back: the start-up's warm-up waits for nothing.
    serve([](const channel::MethodResponder&) {});
    service.startWarmup();
    // startWarmup() gives back nothing to await, so the test runs the event loop until the call
    // arrives. The host never answers it.
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].method, QStringLiteral("warmup"));
}
