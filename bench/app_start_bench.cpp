// From the library's start (cloud connection opened, root view built) to the
// first frame: of the login screen for a new device, and of the home shell
// for a returning user whose session is cached, with 10 000 conversations
// in the local store. Goal: under 500 ms to the first frame.

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "shell/ui/zerya_app.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "store/tables/conversations_table.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The local store of a device that already synchronised 10 000 conversations.
struct Device {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;

    Device()
    {
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        QCoro::waitFor(database->ready());
        for (int start = 0; start < 10000; start += 500) {
            QList<db::ConversationsCompanion> batch;
            for (int i = start; i < start + 500; ++i) {
                db::ConversationsCompanion c = db::ConversationsCompanion::insert(
                    QStringLiteral("2217%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("boutique"),
                    1'700'000'000'000 + qint64(i) * 1000);
                const QString name = QStringLiteral("Client %1").arg(i);
                c.set(db::conversations::contactName, name);
                c.set(db::conversations::contactNameLower, name.toLower());
                c.set(db::conversations::hasUnread, i % 7 == 0);
                batch << c;
            }
            QCoro::waitFor(database->conversationDao().upsertBatch(QStringLiteral("boutique"), batch));
        }
    }
};

void openCloudIn(const QString& folder)
{
    settings::AppSettings settings;
    settings.dataFolder = folder;
    cloud::installCloudApp(cloud::openCloud(settings), settings);
}

// Builds the root in a window, lets it reach the expected screen (the
// session is decided from the event loop) and paints that screen's first
// frame. False when the screen did not come within 5 s.
bool firstFrame(QMainWindow& window, const QString& expectedKey)
{
    auto* root = new ui::ZeryaApp;
    window.setCentralWidget(root);
    window.show();
    QDeadlineTimer deadline(5000);
    while (root->currentKey() != expectedKey && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.grab();
    return root->currentKey() == expectedKey;
}

// Times `iterations` cold starts of the root over the same device.
void timeStarts(benchmark::State& state, const QTemporaryDir& dir, const QString& expectedKey)
{
    Device device;
    db::setLocalDatabase(device.database);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        openCloudIn(dir.filePath(QStringLiteral("data")));
        QMainWindow window;
        window.resize(1280, 800);
        const bool reached = firstFrame(window, expectedKey);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!reached) {
            state.SkipWithError("the expected screen never showed");
            break;
        }
        state.PauseTiming();
        window.close();
        settle();
        cloud::resetCloudApp();
        state.ResumeTiming();
    }
    db::setLocalDatabase(nullptr);
    prefs::Preferences::useFile({});
}

void BM_FirstFrameOfLogin(benchmark::State& state)
{
    QTemporaryDir dir;
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    timeStarts(state, dir, QStringLiteral("login"));
}
BENCHMARK(BM_FirstFrameOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstFrameOfHomeWithCachedSession(benchmark::State& state)
{
    QTemporaryDir dir;
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(QStringLiteral("auth_uid"), QStringLiteral("u-awa"));
    prefs.setValue(QStringLiteral("auth_tenant"), QStringLiteral("boutique"));
    prefs.setValue(QStringLiteral("auth_role"), QStringLiteral("tenant_admin"));
    timeStarts(state, dir, QStringLiteral("home"));
}
BENCHMARK(BM_FirstFrameOfHomeWithCachedSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
