#pragma once

// Shared pieces of the sync tests: a workspace in the embedded backend, a
// real local store, device preferences in a temporary file, a virtual clock
// and a way to run tasks whose pauses sit on that clock.

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include "base/clock.h"
#include "platform/prefs/preferences.h"
#include "store/app_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zerya::test {

// A task started now and followed to its end.
template<class T>
class Running {
public:
    explicit Running(QCoro::Task<T>&& task) : m_state(std::make_shared<Outcome>())
    {
        m_runner = run(std::move(task), m_state);
    }
    bool done() const { return m_state->done; }
    T result() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return *m_state->value;
    }

private:
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<Outcome> out)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                out->value.emplace(co_await std::move(task));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }

    std::shared_ptr<Outcome> m_state;
    QCoro::Task<void> m_runner;
};

class SyncTest : public ::testing::Test {
protected:
    SyncTest()
    {
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
        db = db::AppDatabase::open(dbDir.filePath(QStringLiteral("zerya.sqlite")));
        await(db->ready());
    }
    ~SyncTest() override
    {
        cloud.faults()->clear();
        drainEvents();
        prefs::Preferences::useFile({});
    }

    // Runs the event loop until the condition holds, moving the virtual clock
    // by `stepMs` whenever nothing else is left to do. False after patienceMs() of real time.
    bool pump(const std::function<bool()>& condition, qint64 stepMs = 50)
    {
        QDeadlineTimer deadline(patienceMs());
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (condition())
                return true;
            // The backend's worker ends what it holds before virtual time moves
            // on: on a slow or busy machine its answer would otherwise arrive
            // after a virtual deadline.
            for (const auto* wait : settleHooks())
                (*wait)();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (condition())
                return true;
            QThread::usleep(200);
            if (stepMs > 0)
                clock.advance(stepMs);
        }
        return true;
    }
    template<class T>
    T finish(Running<T>& running, qint64 stepMs = 50)
    {
        EXPECT_TRUE(pump([&] { return running.done(); }, stepMs));
        return running.result();
    }

    QStringList logLines(const QString& part) const { return m_log.linesWith(part); }

    VirtualClock clock;
    ScopedClock clockScope{clock};
    QTemporaryDir prefsDir;
    QTemporaryDir dbDir;
    CloudFixture cloud;
    // Writes the "server" side: this device's cache does not see them.
    std::unique_ptr<CloudDevice> writer = cloud.addDevice();
    std::shared_ptr<db::AppDatabase> db;

private:
    LogCapture m_log;
};

} // namespace zerya::test
