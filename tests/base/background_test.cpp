#include "base/background.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

using namespace zerya;

TEST(Background, WorkRunsOffTheCallersThreadAndItsOutcomeComesBack)
{
    QThread* const caller = QThread::currentThread();
    QThread* ranOn = nullptr;
    QThread* resumedOn = nullptr;
    auto run = [&]() -> QCoro::Task<int> {
        auto work = [&ranOn] {
            ranOn = QThread::currentThread();
            return 42;
        };
        const int value = co_await inBackground(std::move(work));
        resumedOn = QThread::currentThread();
        co_return value;
    };
    EXPECT_EQ(test::await(run()), 42);
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(resumedOn, caller);

    auto failing = [] {
        throw std::runtime_error("illisible");
        return 0;
    };
    try {
        test::await(inBackground(std::move(failing)));
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illisible");
    }
}
