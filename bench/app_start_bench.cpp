// The start, two ways.
// As a real process (BM_Process*), what the user waits: from the launch of
// the `zerya` program on the embedded backend to its first frames
// (ZERYA_FIRST_PAINTS=1) on an X display (xcb), each beside the launch of a
// bare QWidget in the same iteration, alternating; the counters give the
// bare window's time, the ratio and the program's peak resident memory at
// that frame. Without a display the bench starts an Xvfb of its own.
// Goals: the login within 1.5x the bare window, the home's list within 2x.
// Warm, in this process (BM_Warm*), with the library and the fonts already
// loaded: from the library's start (cloud connection opened, root view
// built) to the first frame of the login screen for a new device, and of the
// home shell for a returning user whose session is cached, with 10 000
// conversations in the local store.

#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/local/local_provisioning.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "platform/sqlite/sqlite.h"
#include "shell/ui/zerya_app.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "store/tables/conversations_table.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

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

void BM_WarmFirstFrameOfLogin(benchmark::State& state)
{
    QTemporaryDir dir;
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    timeStarts(state, dir, QStringLiteral("login"));
}
BENCHMARK(BM_WarmFirstFrameOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WarmFirstFrameOfHomeWithCachedSession(benchmark::State& state)
{
    QTemporaryDir dir;
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    // A session the backend knows, signed in once as the login screen would:
    // a cached session it does not know goes back to the login.
    {
        settings::AppSettings settings;
        settings.dataFolder = dir.filePath(QStringLiteral("data"));
        cloud::CloudServices services = cloud::openCloud(settings);
        cloud::local::LocalProvisioning provisioning(services.localBackend);
        provisioning.createWorkspace({QStringLiteral("boutique"), QStringLiteral("Boutique du banc")});
        const QString email = QStringLiteral("awa@boutique.test");
        const QString password = QStringLiteral("Banc-d-essai-2026");
        provisioning.createUser({QStringLiteral("boutique"), email, password, QStringLiteral("Awa Diop"),
                                 QStringLiteral("tenant_admin"), {}});
        QCoro::waitFor(services.auth->signInWithEmailAndPassword(email, password));
    }
    timeStarts(state, dir, QStringLiteral("home"));
}
BENCHMARK(BM_WarmFirstFrameOfHomeWithCachedSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Real processes ---------------------------------------------------------

constexpr int kAppStartLaunchTimeoutMs = 60000;
const QString kAppStartTenant = QStringLiteral("bench");
const QString kAppStartEmail = QStringLiteral("awa@bench.test");
const QString kAppStartPassword = QStringLiteral("Banc-d-essai-2026");

qint64 appStartSteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString appStartProgram(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// The X display the launched programs draw on: the session's, else an Xvfb
// started for the bench on the first free display number, stopped with it.
class AppStartDisplay {
public:
    static AppStartDisplay& shared()
    {
        static AppStartDisplay display;
        return display;
    }
    QString name() const { return m_name; }

    ~AppStartDisplay()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }

private:
    AppStartDisplay()
    {
        m_name = qEnvironmentVariable("DISPLAY");
        if (!m_name.isEmpty())
            return;
        for (int n = 90; n < 200; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_xvfb.setStandardOutputFile(QProcess::nullDevice());
            m_xvfb.setStandardErrorFile(QProcess::nullDevice());
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                                  QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_xvfb.waitForStarted(5000))
                return;
            QDeadlineTimer deadline(10000);
            while (!QFile::exists(socket) && m_xvfb.state() == QProcess::Running && !deadline.hasExpired())
                QThread::msleep(10);
            if (QFile::exists(socket)) {
                m_name = QStringLiteral(":%1").arg(n);
                return;
            }
            m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }

    QProcess m_xvfb;
    QString m_name;
};

// A home of its own (configuration, local store, fonts' cache) and a data
// folder, so that nothing of this machine's own Zerya is read or written.
struct AppStartFolder {
    QTemporaryDir dir;

    QString dataFolder() const { return dir.filePath(QStringLiteral("data")); }
    // The data folder named keeps the device's store too.
    QString localStore() const { return QDir(dataFolder()).filePath(QStringLiteral("zerya.sqlite")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg-config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("ZERYA_BACKEND"), QStringLiteral("local"));
        env.insert(QStringLiteral("ZERYA_DATA_DIR"), dataFolder());
        env.insert(QStringLiteral("ZERYA_FIRST_PAINTS"), QStringLiteral("1"));
        env.remove(QStringLiteral("ZERYA_FUNCTIONS_HOST"));
        // A real window on an X server, as the user's.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), AppStartDisplay::shared().name());
        return env;
    }

    bool tool(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(appStartProgram(QStringLiteral("zerya-local")),
                QStringList{QStringLiteral("--data-dir"), dataFolder()} + args);
        return p.waitForFinished(kAppStartLaunchTimeoutMs) && p.exitStatus() == QProcess::NormalExit
               && p.exitCode() == 0;
    }
};

// A launched program, read until it tells its first frames.
class AppStartLaunch {
public:
    AppStartLaunch(const QString& program, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setReadChannel(QProcess::StandardError);
        m_startNs = appStartSteadyNs();
        m_process.start(program, {});
    }

    ~AppStartLaunch()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // What it wrote meanwhile, dropped (its pipe must not fill).
    void drain() { m_process.readAllStandardError(); }

    // Nanoseconds from the launch to the frame `key`; none when it never came.
    std::optional<qint64> waitFor(const QString& key)
    {
        QDeadlineTimer deadline(kAppStartLaunchTimeoutMs);
        while (true) {
            while (m_process.canReadLine()) {
                const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
                if (words.size() >= 3 && words[0] == "zerya-paint") {
                    m_paints.insert(QString::fromLatin1(words[1]), words[2].toLongLong() - m_startNs);
                    if (words.size() >= 4)
                        m_rows = words[3].toInt();
                }
            }
            if (m_paints.contains(key)) {
                m_peakRssKb = peakRssKb();
                return m_paints.value(key);
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // Every frame told so far, and the rows of the last list told.
    const QHash<QString, qint64>& paints() const { return m_paints; }
    int rows() const { return m_rows; }
    // The most memory the process held so far (VmHWM), in kB, read when the
    // awaited frame came.
    qint64 peakRss() const { return m_peakRssKb; }

private:
    qint64 peakRssKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }

    QProcess m_process;
    qint64 m_startNs = 0;
    QHash<QString, qint64> m_paints;
    int m_rows = -1;
    qint64 m_peakRssKb = 0;
};

std::optional<qint64> appStartTime(const QString& program, const QProcessEnvironment& env, const QString& key,
                                   QHash<QString, double>* framesMs = nullptr)
{
    AppStartLaunch launch(program, env);
    const std::optional<qint64> ns = launch.waitFor(key);
    if (framesMs) {
        for (auto it = launch.paints().cbegin(); it != launch.paints().cend(); ++it)
            (*framesMs)[it.key() + QStringLiteral("_ms")] += double(it.value()) / 1e6;
        if (launch.rows() >= 0)
            (*framesMs)[QStringLiteral("rows")] += launch.rows();
        (*framesMs)[QStringLiteral("peak_rss_mb")] += double(launch.peakRss()) / 1024.0;
    }
    return ns;
}

// Each iteration launches the bare window and then the program; the manual
// time is the program's.
void timeProcessStarts(benchmark::State& state, const AppStartFolder& folder, const QString& key)
{
    const QProcessEnvironment env = folder.environment();
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        state.SkipWithError("no X display, and no Xvfb could be started");
        return;
    }
    const QString zerya = appStartProgram(QStringLiteral("zerya"));
    const QString bare = appStartProgram(QStringLiteral("bare_window_probe"));
    double bareMs = 0;
    double appMs = 0;
    QHash<QString, double> frames; // the earlier frames, for where the time goes
    for (auto _ : state) {
        const auto bareNs = appStartTime(bare, env, QStringLiteral("bare"));
        const auto appNs = appStartTime(zerya, env, key, &frames);
        if (!bareNs || !appNs) {
            state.SkipWithError("a frame never came");
            return;
        }
        bareMs += double(*bareNs) / 1e6;
        appMs += double(*appNs) / 1e6;
        state.SetIterationTime(double(*appNs) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = appMs / bareMs;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it)
        state.counters[it.key().toStdString()] = it.value() / n;
}

void BM_ProcessFirstPaintOfLogin(benchmark::State& state)
{
    AppStartFolder folder;
    // A first start makes the device's files; the timed ones find them.
    if (!appStartTime(appStartProgram(QStringLiteral("zerya")), folder.environment(), QStringLiteral("login"))) {
        state.SkipWithError("the login never showed");
        return;
    }
    timeProcessStarts(state, folder, QStringLiteral("login"));
}
BENCHMARK(BM_ProcessFirstPaintOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The workspace's 10 000 conversations, as zerya-local imports them.
bool importAppStartConversations(const AppStartFolder& folder)
{
    QJsonObject documents;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'780'000'000, QTimeZone::utc());
    for (int i = 0; i < 10000; ++i) {
        const QString phone = QStringLiteral("2217%1").arg(i, 8, 10, QLatin1Char('0'));
        QJsonObject c;
        c.insert(QStringLiteral("contactName"), QStringLiteral("Client %1").arg(i));
        c.insert(QStringLiteral("phone"), phone);
        c.insert(QStringLiteral("lastMessagePreview"), QStringLiteral("Bonjour, le prix svp ?"));
        c.insert(QStringLiteral("unreadCount"), i % 7 == 0 ? 1 : 0);
        c.insert(QStringLiteral("lastMessageTime"),
                 QJsonObject{{QStringLiteral("$timestamp"), base.addSecs(i * 60).toString(Qt::ISODate)}});
        documents.insert(QStringLiteral("tenants/%1/conversations/%2").arg(kAppStartTenant, phone), c);
    }
    const QString path = folder.dir.filePath(QStringLiteral("conversations.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(documents).toJson(QJsonDocument::Compact));
    file.close();
    return folder.tool({QStringLiteral("import"), QStringLiteral("--file"), path});
}

// Signs the device in through the backend's own sign-in, as the login
// screen would: the program then restores that session at start.
bool signInAppStartDevice(const AppStartFolder& folder)
{
    settings::AppSettings settings;
    settings.dataFolder = folder.dataFolder();
    try {
        cloud::CloudServices services = cloud::openCloud(settings);
        QCoro::waitFor(services.auth->signInWithEmailAndPassword(kAppStartEmail, kAppStartPassword));
        return services.auth->currentUser().has_value();
    } catch (const std::exception&) {
        return false;
    }
}

qint64 appStartLocalConversations(const AppStartFolder& folder)
{
    if (!QFile::exists(folder.localStore()))
        return 0;
    try {
        sqlite::Database db(folder.localStore());
        auto count = db.prepare(QStringLiteral("SELECT count(*) FROM conversations"));
        return count.step() ? count.columnInt(0) : 0;
    } catch (const std::exception&) {
        return 0; // not made yet, or busy: asked again
    }
}

void BM_ProcessFirstPaintOfHomeList(benchmark::State& state)
{
    AppStartFolder folder;
    const bool made = folder.tool({QStringLiteral("create-workspace"), QStringLiteral("--id"), kAppStartTenant,
                                   QStringLiteral("--name"), QStringLiteral("Boutique du banc")})
                      && folder.tool({QStringLiteral("create-user"), QStringLiteral("--workspace"), kAppStartTenant,
                                      QStringLiteral("--email"), kAppStartEmail, QStringLiteral("--password"),
                                      kAppStartPassword, QStringLiteral("--name"), QStringLiteral("Awa Diop"),
                                      QStringLiteral("--role"), QStringLiteral("tenant_admin")})
                      && importAppStartConversations(folder) && signInAppStartDevice(folder);
    if (!made) {
        state.SkipWithError("the workspace could not be made");
        return;
    }
    // A returning device: a first start brings the 10 000 conversations into
    // the local store; the timed starts read them there.
    {
        AppStartLaunch first(appStartProgram(QStringLiteral("zerya")), folder.environment());
        if (!first.waitFor(QStringLiteral("home-list"))) {
            state.SkipWithError("the home's list never showed");
            return;
        }
        QDeadlineTimer deadline(kAppStartLaunchTimeoutMs);
        while (appStartLocalConversations(folder) < 10000 && !deadline.hasExpired()) {
            first.drain();
            QThread::msleep(100);
        }
        if (deadline.hasExpired()) {
            state.SkipWithError("the local store never held the 10 000 conversations");
            return;
        }
    }
    timeProcessStarts(state, folder, QStringLiteral("home-list"));
}
BENCHMARK(BM_ProcessFirstPaintOfHomeList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
