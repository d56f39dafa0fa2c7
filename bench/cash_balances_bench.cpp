// The cash book's balances on the UI thread at each live value, over 3 000,
// 10 000 and 100 000 recorded entries and 200 sales still queued on the
// device merged in by their keys. BM_CashBookBalances is the whole
// recomputation (every entry read from its document, merged, summed);
// BM_CashBookKeptBalances the screen's step as it is made: a value where one
// entry changed, applied to the kept entries and totals (the previous value
// still held, as the screen holds it), and the queued lines summed. Goal:
// under 16 ms, one frame, at 100 000.
//
// The screen itself, on the embedded backend and its real repository, on a
// day of 10 000 and 100 000 entries: BM_CashScreenFirstPaint from the
// screen's creation to its first paint with its figures in (goal: under
// 100 ms of wall time, flat), BM_CashScreenNewEntry from an entry written
// elsewhere to its line heading the history with its amount in the
// balances (goal: under 16 ms of UI thread). Both check the figures shown
// against the documents before they count.
//
//   cash_bench --benchmark_filter=CashScreen

#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "cash/data/cash_live_entries.h"
#include "cash/ui/cash_period.h"
#include "cash/ui/cash_screen.h"
#include "common/models/argent_en_file.h"
#include "common/models/cash_entry.h"
#include "common/models/centimes.h"
#include "common/models/montant_texte.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "session/auth_controller.h"
#include "store/app_database.h"
#include "store/local_database.h"
#include "sync/argent_en_file.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVariantMap>

#include <optional>

namespace {

using namespace zerya;

constexpr int kQueued = 200;

QList<QVariantMap> entryDocuments(int kEntries)
{
    const QStringList devises = {QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    QList<QVariantMap> docs;
    docs.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const bool in = i % 3 != 0;
        QVariantMap d{
            {QStringLiteral("kind"), in ? QStringLiteral("vente") : QStringLiteral("depense")},
            {QStringLiteral("city"), i % 2 ? QStringLiteral("Nord") : QStringLiteral("Centre")},
            {QStringLiteral("label"), QStringLiteral("Ligne %1").arg(i)},
            {QStringLiteral("mode"), i % 4 == 0 ? 3 : 1},
            {QStringLiteral("modeLabel"), i % 4 == 0 ? QStringLiteral("Carte") : QStringLiteral("Cash")},
            {QStringLiteral("byUid"), QStringLiteral("u%1").arg(i % 7)},
            {QStringLiteral("byName"), QStringLiteral("Agent %1").arg(i % 7)},
            {QStringLiteral("at"), start.addSecs(i * 60)},
        };
        const QString devise = devises.at(i % devises.size());
        d.insert(in ? QStringLiteral("amountIn") : QStringLiteral("amountOut"), 10.0 + i % 97);
        d.insert(in ? QStringLiteral("deviseIn") : QStringLiteral("deviseOut"), devise);
        // Half of the queued sales have already reached the cloud.
        if (in && i < kQueued)
            d.insert(QStringLiteral("operationIu"), QStringLiteral("iu-%1").arg(i * 2));
        docs << d;
    }
    return docs;
}

QList<models::ArgentEnFile> queuedSales()
{
    QList<models::ArgentEnFile> out;
    const QDateTime at(QDate(2026, 12, 3), QTime(9, 0));
    for (int i = 0; i < kQueued; ++i) {
        models::ArgentEnFile q;
        q.localId = QStringLiteral("q%1").arg(i);
        q.kind = QStringLiteral("register_operation");
        q.uniqueKey = QStringLiteral("iu-%1").arg(i);
        q.amount = 25;
        q.devise = QStringLiteral("USD");
        q.modeLabel = QStringLiteral("Cash");
        q.at = at.addSecs(i * 30);
        q.status = QStringLiteral("pending");
        out << q;
    }
    return out;
}

void BM_CashBookBalances(benchmark::State& state)
{
    const int kEntries = int(state.range(0));
    const QList<QVariantMap> docs = entryDocuments(kEntries);
    const QList<models::ArgentEnFile> queued = queuedSales();
    for (auto _ : state) {
        QList<models::CashEntry> entries;
        entries.reserve(docs.size());
        for (int i = 0; i < docs.size(); ++i)
            entries << models::CashEntry::fromMap(QString::number(i), docs.at(i));
        const QList<models::CashEntry> lines = sync::journalAvecLaFile(entries, queued);
        const models::CashFlows flows = models::cashFlows(lines);
        benchmark::DoNotOptimize(flows.entrees.size() + flows.sorties.size());
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kQueued));
}
BENCHMARK(BM_CashBookBalances)->Unit(benchmark::kMillisecond)->Arg(3000)->Arg(10000)->Arg(100000);

cloud::DocumentSnapshot cashBenchDoc(int i, const QVariantMap& data)
{
    const QString id = QStringLiteral("e%1").arg(i, 6, 10, QLatin1Char('0'));
    return {id, QStringLiteral("tenants/t/cashEntries/") + id, true, data, {}};
}

void BM_CashBookKeptBalances(benchmark::State& state)
{
    const int kEntries = int(state.range(0));
    const QList<QVariantMap> docs = entryDocuments(kEntries);
    const QList<models::ArgentEnFile> queued = queuedSales();
    cloud::QuerySnapshot first;
    for (int i = 0; i < docs.size(); ++i) {
        first.docs << cashBenchDoc(i, docs.at(i));
        first.docChanges << cloud::DocumentChange{cloud::DocumentChangeType::Added, first.docs.last(), -1, i};
    }
    // Two values that differ by the amount of one entry in the middle.
    const int changed = kEntries / 2;
    cloud::QuerySnapshot values[2];
    for (int v = 0; v < 2; ++v) {
        QVariantMap data = docs.at(changed);
        data.insert(QStringLiteral("label"), QStringLiteral("Corrigée %1").arg(v));
        data.insert(data.contains(QStringLiteral("amountIn")) ? QStringLiteral("amountIn") : QStringLiteral("amountOut"),
                    12.35 + v);
        values[v].docs = first.docs;
        values[v].docs[changed] = cashBenchDoc(changed, data);
        values[v].docChanges = {
            {cloud::DocumentChangeType::Modified, values[v].docs.at(changed), changed, changed}};
    }
    data::CashLiveEntries kept;
    kept.apply(first);
    data::CashEntryList held = kept.entries();
    int v = 0;
    for (auto _ : state) {
        kept.apply(values[v]);
        v = 1 - v;
        held = kept.entries();
        QList<models::ArgentEnFile> waiting;
        for (const auto& q : queued)
            if (q.uniqueKey.isEmpty() || !kept.totals().booked(q.uniqueKey))
                waiting << q;
        models::CashFlows flows = kept.totals().flows();
        const models::CashFlows fromQueue = models::cashFlows(sync::journalAvecLaFile({}, waiting));
        models::addBalances(flows.entrees, fromQueue.entrees);
        models::addBalances(flows.sorties, fromQueue.sorties);
        benchmark::DoNotOptimize(flows.entrees.size() + flows.sorties.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CashBookKeptBalances)->Unit(benchmark::kMillisecond)->Arg(3000)->Arg(10000)->Arg(100000);

} // namespace

namespace {

using namespace zerya;

constexpr int kCashBenchDayOfYear = 1000;

// A branch whose day holds `count` entries (`year`: its last 1 000, the
// others spread over the year before), written on the backend with its
// server running, and an administrator signed in with his profile read.
// The screen was opened once
// on the empty book before the entries came, as on the device's first day:
// the store learns then to index the field the book is ordered on, and
// keeps the index as entries are written. A store that never saw the book's
// query reads every entry once at its first opening, a cost of the book's
// first day that the openings timed here do not pay again.
struct CashScreenBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<state::AuthController> auth;
    QList<QVariantMap> docs; // e0, e1, … as written, oldest first
    bool bookIndexed = false; // the store keeps the book's index by `at`

    explicit CashScreenBenchWorld(int count, bool year = false)
    {
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        test::await(database->ready());
        db::setLocalDatabase(database);
        const test::TestUser user = cloud.createUser(QStringLiteral("tenant_admin"));
        const QDateTime start = zerya::now().toUTC().addSecs(-3600);
        const QDateTime dayStart = cash::bornes(cash::Periode::jour, std::nullopt).start.toUTC();
        QList<cloud::Write> writes;
        writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/users/") + user.uid,
                               {{QStringLiteral("displayName"), QStringLiteral("Awa")}}};
        writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/cities/kin"),
                               {{QStringLiteral("name"), QStringLiteral("Kin")}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        while (!(auth->user() && auth->user()->uid == user.uid && auth->user()->displayName == QStringLiteral("Awa")))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        {
            const auto first = open(std::nullopt);
            while (first->isLoading() || !first->ouvertureLue())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        test::drainEvents();
        writes.clear();
        docs = entryDocuments(count);
        for (int i = 0; i < count; ++i) {
            QVariantMap& d = docs[i];
            d.insert(QStringLiteral("city"), QStringLiteral("Kin"));
            const int inDay = year ? std::min(count, kCashBenchDayOfYear) : count;
            const int before = count - inDay;
            if (i < before)
                d.insert(QStringLiteral("at"),
                         dayStart.addSecs(-60 - qint64(before - i) * 365 * 86400 / before));
            else
                d.insert(QStringLiteral("at"), start.addMSecs(qint64(i - before) * 3000000 / inDay));
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/cashEntries/e%1").arg(i), d};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            b.documents().commitUnbounded(writes);
            bookIndexed = b.documents().indexedFields(QStringLiteral("tenants/t1/cashEntries")).contains(QStringLiteral("at"));
        });
        // The server has kept the book since it started; its first answer
        // is asked here so that none of the openings timed reads the book.
        test::await(client().call(QStringLiteral("cashOpeningBalance"),
                                  {{QStringLiteral("city"), QStringLiteral("Kin")},
                                   {QStringLiteral("before"), dayStart.toMSecsSinceEpoch()}}));
    }
    data::CallableClient client() const { return data::CallableClient(server->url(), cloud.auth()); }

    ~CashScreenBenchWorld()
    {
        auth.reset();
        db::setLocalDatabase(nullptr);
    }

    // The screen of the day's branch; `followed`: how many of the day's
    // entries its live view reads at most.
    std::unique_ptr<ui::CashScreen> open(std::optional<int> followed) const
    {
        ui::CashScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.initialCity = QStringLiteral("Kin");
        deps.documents = cloud.documents();
        deps.client = client();
        deps.embedded = true;
        if (followed) {
            data::CashReadLimits limits;
            limits.live = *followed;
            deps.readLimits = limits;
        }
        auto screen = std::make_unique<ui::CashScreen>(std::move(deps));
        screen->resize(1000, 800);
        screen->show();
        return screen;
    }

    // What the screen must show, worked out from the documents: the newest
    // entry it follows heading the history, and the dollars of every mode on
    // its USD card, entries before the day and `centsIn` more included.
    struct Expected {
        QString head;
        qint64 usdCents = 0;
        QString usdTous() const
        {
            return models::montantTexte(models::Centimes::brut(usdCents).montant()) + QStringLiteral(" USD");
        }
    };
    Expected expected(int followed) const
    {
        const cash::Bornes day = cash::bornes(cash::Periode::jour, std::nullopt);
        qint64 cents = 0;
        int inDay = 0;
        QString head;
        for (int i = 0; i < docs.size(); ++i) {
            const models::CashEntry e = models::CashEntry::fromMap(QString(), docs.at(i));
            if (e.at >= day.start && (e.at > day.end || inDay++ >= followed))
                continue;
            if (e.at >= day.start)
                head = QStringLiteral("e%1").arg(i);
            if (e.amountIn > 0 && e.deviseIn == QStringLiteral("USD"))
                cents += models::Centimes::de(e.amountIn).nombre();
            if (e.amountOut > 0 && e.deviseOut == QStringLiteral("USD"))
                cents -= models::Centimes::de(e.amountOut).nombre();
        }
        return {head, cents};
    }
};

// The entry heading the history, once its line is shown: a line built is
// shown, and laid out, by the events it posted.
QString cashScreenHead(const ui::CashScreen& screen)
{
    const auto* line = screen.findChild<QWidget*>(QStringLiteral("cashLine"));
    return line && line->isVisible() ? line->property("entryId").toString() : QString();
}

QString cashScreenUsd(const ui::CashScreen& screen)
{
    const auto* card = screen.findChild<QWidget*>(QStringLiteral("cashCard_USD"));
    const auto* row = card ? card->findChild<QLabel*>(QStringLiteral("cashRow_tous")) : nullptr;
    return row ? row->text() : QString();
}

// A wrong figure is no figure: the bench stops rather than time it.
bool cashScreenShows(benchmark::State& state, const ui::CashScreen& screen, const CashScreenBenchWorld::Expected& want)
{
    if (cashScreenHead(screen) == want.head && cashScreenUsd(screen) == want.usdTous())
        return true;
    state.SkipWithError(QStringLiteral("l'écran montre %1 / %2 au lieu de %3 / %4")
                            .arg(cashScreenHead(screen), cashScreenUsd(screen), want.head, want.usdTous())
                            .toStdString()
                            .c_str());
    return false;
}

// The cash screen of the branch opened on its day, from its creation to its
// first paint with its figures in: the opening balances read, the cards and
// the first page of the history drawn. Second argument 0: the live view at
// the application's limit (a day past it shows its first 3 000 entries and
// says so); 1: raised past the day's entries, every one read and counted.
// Third argument 1: a year of entries, the day's 1 000 last, whose opening
// balances are the server's kept figures over all the others.
// ui_cpu_ms is the UI thread's share of wall_ms.
void BM_CashScreenFirstPaint(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::optional<int> followed = state.range(1) ? std::optional<int>(2 * count) : std::nullopt;
    const CashScreenBenchWorld world(count, state.range(2) != 0);
    if (!world.bookIndexed) {
        state.SkipWithError("le livre n'est pas indexé par date : la première ouverture serait chronométrée");
        return;
    }
    const CashScreenBenchWorld::Expected want = world.expected(followed.value_or(data::CashReadLimits{}.live));
    bench::timeFirstPaints(
        state, [&world, followed] { return world.open(followed); },
        [](const ui::CashScreen& screen) {
            return !screen.isLoading() && screen.ouvertureLue() && !cashScreenUsd(screen).isEmpty()
                   && !cashScreenHead(screen).isEmpty();
        },
        [&state, &want](const ui::CashScreen& screen) { cashScreenShows(state, screen, want); });
}
BENCHMARK(BM_CashScreenFirstPaint)
    ->ArgNames({"entries", "whole_day", "year"})
    ->Args({10000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({10000, 1, 0})
    ->Args({100000, 1, 0})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

namespace {

using namespace zerya;

// The screen of the day's branch, every entry of the day followed live; at
// each step one entry is written on the backend, as another device would,
// and the time is taken until its line heads the history with its amount in
// the balances: wall_ms all of it, ui_cpu_ms the UI thread's share.
void BM_CashScreenNewEntry(benchmark::State& state)
{
    const int count = int(state.range(0));
    const CashScreenBenchWorld world(count);
    const auto screen = world.open(2 * count);
    while (screen->isLoading() || !screen->ouvertureLue() || cashScreenHead(*screen).isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    test::drainEvents();
    CashScreenBenchWorld::Expected want = world.expected(count);
    if (!cashScreenShows(state, *screen, want))
        return;
    double cpu = 0;
    double wall = 0;
    int step = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("new%1").arg(step++);
        const QVariantMap data{{QStringLiteral("kind"), QStringLiteral("entree")},
                               {QStringLiteral("city"), QStringLiteral("Kin")},
                               {QStringLiteral("label"), QStringLiteral("Apport %1").arg(step)},
                               {QStringLiteral("amountIn"), 12.5},
                               {QStringLiteral("deviseIn"), QStringLiteral("USD")},
                               {QStringLiteral("mode"), 1},
                               {QStringLiteral("byUid"), QStringLiteral("u1")},
                               {QStringLiteral("byName"), QStringLiteral("Agent 1")},
                               {QStringLiteral("at"), zerya::now().toUTC()}};
        const QList<cloud::Write> writes{
            {cloud::WriteKind::Set, QStringLiteral("tenants/t1/cashEntries/") + id, data}};
        want.usdCents += 1250;
        const QString usd = want.usdTous();
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        world.cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        while (cashScreenHead(*screen) != id || cashScreenUsd(*screen) != usd)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        screen->repaint();
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}
BENCHMARK(BM_CashScreenNewEntry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
