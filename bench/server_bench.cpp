// The embedded server as the application meets it: one function's round trip
// on the loopback through the application's callable client (bearer token,
// JSON, one transaction on the backend's worker), a WhatsApp campaign to
// 10 000 contacts sent in the application's batches of 300, the sandbox
// marking the messages as it does in the product, and a year of 10 000 sales
// recorded by three branches' sellers, then the cash report of that year;
// the inbox counters kept through 10 000 conversation writes.

#include "base/clock.h"
#include "cash/data/cash_repository.h"
#include "cash/services/cash_report_pdf.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/catalog_item.h"
#include "common/models/invoice_settings.h"
#include "common/models/tax_totals.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "server/store.h"
#include "server/outbound/templates_store.h"
#include "sync/argent_en_file.h"
#include "tests/fixtures/cloud_fixture.h"
#include "bench/process_io.h"
#include "bench/store_writes.h"
#include "bench/thread_cpu.h"
#include "platform/sqlite/sqlite.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace zerya;

namespace {

constexpr int kBenchContacts = 10'000;
constexpr int kBenchBatch = 300;

struct ServerBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<data::CallableClient> client;

    explicit ServerBenchWorld(int contacts)
    {
        server::ServerOptions options; // the product's delays; no e-mail is kept
        server = server::EmbeddedServer::start(cloud.backend, options);
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("bench"));
        client = std::make_unique<data::CallableClient>(server->url(), cloud.auth());

        QList<cloud::Write> writes;
        writes << cloud::Write{cloud::WriteKind::Set, server::whatsappTemplatesPath(QStringLiteral("bench")) + "/w1",
                               {{"name", "promo"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "MARKETING"}}};
        const QDateTime base = zerya::now().toUTC();
        for (int i = 0; i < contacts; ++i) {
            const QString id = QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0'));
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/bench/conversations/") + id,
                                   {{"contactName", QStringLiteral("Client %1").arg(i)},
                                    {"phone", id},
                                    {"stage", i % 3 == 0 ? "Prospect" : "Client"},
                                    {"lastMessageTime", base.addSecs(-i)},
                                    {"createdAt", base.addDays(-(i % 90))}}};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            for (qsizetype i = 0; i < writes.size(); i += cloud::kMaxBatchWrites)
                b.documents().commit(writes.mid(i, cloud::kMaxBatchWrites));
        });
    }

    QVariantMap call(const QString& name, const QVariantMap& args)
    {
        return test::await(client->call(name, args), -1);
    }
};

// One call after another, as the campaign screens make them; the first call
// after the server started (token issued, the audience book read) apart.
void serverBenchCalls(benchmark::State& state, const QString& name, const QVariantMap& args)
{
    ServerBenchWorld world(int(state.range(0)));
    QElapsedTimer first;
    first.start();
    world.call(name, args);
    state.counters["first_call_ms"] = first.nsecsElapsed() / 1e6;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QVariantMap reply = world.call(name, args);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(reply);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
}

void BM_FunctionRoundTrip(benchmark::State& state)
{
    serverBenchCalls(state, QStringLiteral("countConversations"), {{"breakdown", true}, {"stage", "Prospect"}});
}
// The goal: a median under 5 ms, at every size.
BENCHMARK(BM_FunctionRoundTrip)->Arg(0)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

// The send screen's list of recipients: its first page of 10.
void BM_AudiencePreview(benchmark::State& state)
{
    serverBenchCalls(state, QStringLiteral("previewAudience"), {{"stages", QStringList{"Prospect"}}, {"pageSize", 10}});
}
BENCHMARK(BM_AudiencePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

void BM_Campaign10000(benchmark::State& state)
{
    ServerBenchWorld world(kBenchContacts);
    for (auto _ : state) {
        QVariantMap args{{"templateName", "promo"}, {"templateLang", "fr"}, {"renderedBody", "Promo du mois"},
                         {"createdByName", "Banc d'essai"}, {"batchSize", kBenchBatch}};
        int sent = 0;
        int batches = 0;
        double slowest = 0;
        for (;;) {
            QElapsedTimer timer;
            timer.start();
            const QVariantMap reply = world.call(QStringLiteral("broadcastTemplate"), args);
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
            sent += reply.value("queued").toInt();
            ++batches;
            if (reply.value("remaining").toInt() <= 0)
                break;
            args.insert("campaignId", reply.value("campaignId"));
        }
        if (sent != kBenchContacts)
            state.SkipWithError("la campagne n'a pas atteint tous les contacts");
        state.counters["batches"] = batches;
        state.counters["slowest_batch_ms"] = slowest;
    }
    state.SetItemsProcessed(state.iterations() * kBenchContacts);
}
// One campaign: a second would find the first's messages in place.
BENCHMARK(BM_Campaign10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

constexpr int kBenchSales = 10'000;
constexpr int kBenchProducts = 50;
const QString kSalesBenchTenant = QStringLiteral("bench");
const QStringList kSalesBenchBranches{QStringLiteral("Gombe"), QStringLiteral("Limete"), QStringLiteral("Ngaliema")};

// What the sales bench needs back to date a recorded sale.
struct SalesBenchRecorded {
    QString operationId;
    QString iu;
    QDateTime at;
    int cashEntries = 0; // one per currency paid
    int moves = 0;       // one per product line
};

// A workspace of 50 articles stocked in 3 branches, stock tracking on and
// sales refused without stock, a seller per branch on a device of his own,
// and the administrator who reads the cash book on another. The store is
// the product's, on disk, or the tests' in memory.
struct SalesYearWorld {
    QTemporaryDir dataFolder;
    std::shared_ptr<cloud::local::LocalBackend> backend;
    cloud::local::LocalProvisioning provisioning;
    test::CloudDevice office;
    std::unique_ptr<server::EmbeddedServer> server;
    std::vector<std::unique_ptr<test::CloudDevice>> tills;
    std::vector<std::unique_ptr<data::CallableClient>> sellers;
    QList<models::CatalogItem> catalogue;
    QDate firstDay; // the 365 days before today
    QDate lastDay;
    std::vector<SalesBenchRecorded> recorded;

    explicit SalesYearWorld(bool onDisk)
        : backend(onDisk ? cloud::local::LocalBackend::open(dataFolder.filePath(QStringLiteral("cloud")))
                         : cloud::local::LocalBackend::inMemory(dataFolder.filePath(QStringLiteral("storage")))),
          provisioning(backend, test::kTestPbkdf2Iterations), office(backend, QStringLiteral("bureau"))
    {
        server::ServerOptions options;
        server = server::EmbeddedServer::start(backend, options);
        provisioning.createWorkspace({kSalesBenchTenant, QStringLiteral("Kivu Négoce")});
        office.signIn(salesBenchUser(QStringLiteral("tenant_admin"), 0));
        lastDay = zerya::now().toLocalTime().date().addDays(-1);
        firstDay = lastDay.addDays(-364);

        const QString t = QStringLiteral("tenants/") + kSalesBenchTenant;
        QList<cloud::Write> writes;
        writes << cloud::Write{cloud::WriteKind::Set, t + "/automations/stock",
                               {{"enabled", true}, {"blockSaleWithoutStock", true}}};
        for (int p = 1; p <= kBenchProducts; ++p) {
            models::CatalogItem item;
            item.id = QStringLiteral("p%1").arg(p, 2, 10, QLatin1Char('0'));
            item.name = QStringLiteral("Article %1").arg(p);
            item.idCategorie = QStringLiteral("k%1").arg(p % 6);
            item.barcode = QStringLiteral("61%1").arg(p, 10, 10, QLatin1Char('0'));
            // A few articles priced in francs: some sales pay in two currencies.
            item.devise = p > 44 ? QStringLiteral("CDF") : QStringLiteral("USD");
            item.pv = p > 44 ? 2500.0 * p : 1.5 * p + 0.25;
            item.pa = item.pv * 0.7;
            catalogue << item;
            writes << cloud::Write{cloud::WriteKind::Set, t + "/catalog/" + item.id, item.toMap()};
        }
        for (int b = 0; b < kSalesBenchBranches.size(); ++b) {
            const QString cityId = QStringLiteral("c%1").arg(b + 1);
            writes << cloud::Write{cloud::WriteKind::Set, t + "/cities/" + cityId, {{"name", kSalesBenchBranches.at(b)}}};
            for (const models::CatalogItem& item : catalogue)
                writes << cloud::Write{cloud::WriteKind::Set, t + "/stockLevels/" + cityId + "~" + item.id,
                                       {{"cityId", cityId},
                                        {"cityName", kSalesBenchBranches.at(b)},
                                        {"productId", item.id},
                                        {"productName", item.name},
                                        {"devise", item.devise},
                                        {"qteInit", 100000.0},
                                        {"entrees", 0.0},
                                        {"sorties", 0.0},
                                        {"qte", 100000.0}}};
            const test::TestUser seller = salesBenchUser(QStringLiteral("agent"), b + 1);
            writes << cloud::Write{cloud::WriteKind::Merge, t + "/users/" + seller.uid,
                                   {{"cityId", cityId}, {"displayName", QStringLiteral("Vendeur %1").arg(b + 1)}}};
            tills.push_back(std::make_unique<test::CloudDevice>(backend, QStringLiteral("caisse-%1").arg(b + 1)));
            tills.back()->signIn(seller);
            sellers.push_back(std::make_unique<data::CallableClient>(server->url(), tills.back()->auth));
        }
        backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    test::TestUser salesBenchUser(const QString& role, int n)
    {
        test::TestUser user;
        user.email = QStringLiteral("%1%2@bench.test").arg(role).arg(n);
        user.password = QStringLiteral("motdepasse-%1").arg(n);
        user.tenantId = kSalesBenchTenant;
        user.role = role;
        const QStringList rights = role == u"agent" ? QStringList{QStringLiteral("canRegisterSale")} : QStringList{};
        user.uid = provisioning.createUser({kSalesBenchTenant, user.email, user.password, {}, role, rights});
        return user;
    }

    // Records the year's sales through the function, in date order, each by
    // a branch's seller: 1 to 3 articles, paid in full in each currency.
    // The call times in ms go to `ms` when given; returns the sales refused.
    int record(std::vector<double>* ms)
    {
        int refused = 0;
        QRandomGenerator random(42);
        const data::OperationRepository repository(kSalesBenchTenant, office.documents);
        const models::InvoiceSettings settings;
        const QList<models::PaymentMode>& modes = models::PaymentMode::all();
        recorded.reserve(kBenchSales);
        for (int i = 0; i < kBenchSales; ++i) {
            QList<models::OperationLine> lines;
            QList<int> picked;
            const int count = 1 + int(random.bounded(3));
            while (lines.size() < count) {
                const int p = int(random.bounded(kBenchProducts));
                if (picked.contains(p))
                    continue;
                picked << p;
                const models::CatalogItem& item = catalogue.at(p);
                lines << models::OperationLine::vendue(item, item.pv, 1 + random.bounded(5), settings);
            }
            QList<models::LigneTaxable> taxables;
            for (const models::OperationLine& l : lines)
                taxables << models::LigneTaxable{l.devise, l.pv * double(l.qte), l.tvaPercent.value_or(0)};
            const models::TotauxParDevise totals =
                models::calculerTotaux(taxables, models::RemiseType::aucune, settings.tvaIncluse, 0);
            data::RegisterOptions options;
            for (const QString& code : totals.keys())
                options.payments << data::VersementInitial{totals.value(code).ttc, code};
            // Mostly cash, then card and M-Pesa.
            const int mode = random.bounded(10);
            options.paymentMode = modes.at(mode < 7 ? 0 : (mode < 9 ? 1 : 2));
            const QString devise = lines.first().devise;
            models::ClientDetails client;
            client.entreprise = QStringLiteral("Client %1").arg(i % 400);
            const QVariantMap request =
                repository.registrationRequest(client, {}, devise, models::OperationKind::sale, lines,
                                               totals.value(devise).ttc, totals.value(devise).ttc,
                                               QStringLiteral("auto"), options);

            const data::CallableClient& seller = *sellers.at(random.bounded(int(sellers.size())));
            QElapsedTimer timer;
            timer.start();
            QVariantMap reply;
            try {
                reply = test::await(seller.call(QStringLiteral("registerOperation"), request), -1);
            } catch (const data::CallableException& e) {
                if (refused++ == 0)
                    qWarning("vente refusée : %s", e.what());
                continue;
            }
            if (ms)
                ms->push_back(timer.nsecsElapsed() / 1e6);

            SalesBenchRecorded r;
            r.operationId = reply.value("id").toString();
            r.iu = request.value("iu").toString();
            r.at = QDateTime(firstDay.addDays(qint64(i) * 365 / kBenchSales),
                             QTime(8, 0).addSecs(60 * random.bounded(10 * 60)))
                       .toUTC();
            r.cashEntries = int(options.payments.size());
            r.moves = int(lines.size());
            recorded.push_back(r);
        }
        return refused;
    }

    // The server stamps a sale with the time of its call: one write spreads
    // the operations, their cash entries and stock moves over the year.
    void dateOverYear()
    {
        const QString t = QStringLiteral("tenants/") + kSalesBenchTenant;
        QList<cloud::Write> writes;
        for (const SalesBenchRecorded& r : recorded) {
            writes << cloud::Write{cloud::WriteKind::Update, t + "/operations/" + r.operationId,
                                   {{"createdAt", r.at}, {"deliveredAt", r.at}}};
            for (int e = 0; e < r.cashEntries; ++e)
                writes << cloud::Write{cloud::WriteKind::Update,
                                       t + "/cashEntries/" + (e == 0 ? r.iu : r.iu + u'-' + QString::number(e)),
                                       {{"at", r.at}, {"serverAt", r.at}}};
            for (int m = 0; m < r.moves; ++m)
                writes << cloud::Write{cloud::WriteKind::Update,
                                       t + "/stockMoves/" + r.operationId + "-v" + QString::number(m), {{"at", r.at}}};
        }
        backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }
};

// The recorded year on disk, kept from the sales bench for the report bench;
// made here when the sales bench did not make it. Released before the
// application object goes.
std::unique_ptr<SalesYearWorld>& salesYearSlot()
{
    static std::unique_ptr<SalesYearWorld> world;
    static const bool released = [] {
        qAddPostRoutine([] { salesYearSlot().reset(); });
        return true;
    }();
    (void)released;
    return world;
}

SalesYearWorld& salesYear()
{
    std::unique_ptr<SalesYearWorld>& slot = salesYearSlot();
    if (!slot || slot->backend->isInMemory()) {
        slot = std::make_unique<SalesYearWorld>(true);
        slot->record(nullptr);
        slot->dateOverYear();
    }
    return *slot;
}

double salesBenchMedian(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
}

// Which table or index of the store, and which kind of its pages, each
// page written to its log belongs to now, per sale: where a sale's bytes go.
// Needs SQLite's dbstat table.
void salesBenchPagesByTable(benchmark::State& state, SalesYearWorld& world, const QHash<quint32, qint64>& pages)
{
    QHash<quint32, QString> owners;
    try {
        owners = world.backend->runSync([](cloud::local::LocalBackend& b) {
            QHash<quint32, QString> out;
            sqlite::Statement rows = b.database().prepare(QStringLiteral("SELECT name, pageno, pagetype FROM dbstat"));
            while (rows.step())
                out.insert(quint32(rows.columnInt(1)), rows.columnText(0) + u'_' + rows.columnText(2));
            return out;
        });
    } catch (const sqlite::SqliteError&) {
        return;
    }
    QHash<QString, qint64> byTable;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        byTable[owners.value(it.key(), QStringLiteral("free"))] += it.value();
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it)
        state.counters["pages_" + it.key().toStdString()] = double(it.value()) / kBenchSales;
}

void BM_Sales10000(benchmark::State& state)
{
    const bool onDisk = state.range(0) == 1;
    // Before the store opens its files.
    bench::StoreWrites* store = onDisk ? &bench::StoreWrites::install() : nullptr;
    for (auto _ : state) {
        auto world = std::make_unique<SalesYearWorld>(onDisk);
        std::vector<double> ms;
        QElapsedTimer timer;
        const bench::ProcessWrites before = bench::processWrites();
        const bench::StoreWritesNow storeBefore = store ? store->now() : bench::StoreWritesNow{};
        if (store)
            store->takePages();
        const double uiBefore = bench::threadCpuMs();
        timer.start();
        const int refused = world->record(&ms);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double uiMs = bench::threadCpuMs() - uiBefore;
        const bench::ProcessWrites after = bench::processWrites();
        const bench::StoreWritesNow storeAfter = store ? store->now() : bench::StoreWritesNow{};
        if (refused > 0) {
            state.SkipWithError("des ventes ont été refusées");
            break;
        }
        state.counters["sales_per_s"] = kBenchSales / seconds;
        // Whether a growing store slows the call: the first and last thousand.
        state.counters["first_1000_median_ms"] = salesBenchMedian({ms.begin(), ms.begin() + 1000});
        state.counters["last_1000_median_ms"] = salesBenchMedian({ms.end() - 1000, ms.end()});
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        // On disk: what one sale costs the store (the in-memory store writes nothing).
        state.counters["kb_written_per_sale"] = double(after.bytes - before.bytes) / 1024.0 / kBenchSales;
        state.counters["write_calls_per_sale"] = double(after.calls - before.calls) / kBenchSales;
        state.counters["slowest_ms"] = ms.back();
        state.counters["ui_thread_ms_per_sale"] = uiMs / kBenchSales;
        if (store) {
            // The store's own files alone: its log (a page and its header per
            // frame), the pages copied back into the database, the flushes.
            const double walBytes = double(storeAfter.wal.bytes - storeBefore.wal.bytes);
            const double dbBytes = double(storeAfter.database.bytes - storeBefore.database.bytes);
            state.counters["store_kb_per_sale"] = (walBytes + dbBytes) / 1024.0 / kBenchSales;
            state.counters["store_log_kb_per_sale"] = walBytes / 1024.0 / kBenchSales;
            state.counters["store_write_calls_per_sale"] =
                double(storeAfter.wal.calls - storeBefore.wal.calls + storeAfter.database.calls -
                       storeBefore.database.calls) / kBenchSales;
            state.counters["store_log_pages_per_sale"] = double(storeAfter.frames - storeBefore.frames) / kBenchSales;
            state.counters["store_commits_per_sale"] = double(storeAfter.commits - storeBefore.commits) / kBenchSales;
            state.counters["store_syncs_per_sale"] =
                double(storeAfter.wal.syncs - storeBefore.wal.syncs + storeAfter.database.syncs -
                       storeBefore.database.syncs) / kBenchSales;
            salesBenchPagesByTable(state, *world, store->takePages());
        }
        state.PauseTiming();
        world->dateOverYear();
        salesYearSlot() = std::move(world);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBenchSales);
}
// One year on the tests' store in memory (0) and on the product's on disk (1),
// which the report bench reads afterwards.
BENCHMARK(BM_Sales10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The cash screen's report: its opening balance and the period's entries read
// together, the invoice settings, the lines of the period with the device's
// queue (empty here), then the document.
QCoro::Task<cash::CashReportInput> salesYearReportInput(data::CashRepository repo, data::CatalogRepository catalog,
                                                        QString city, QDate startDay, QDate endDay)
{
    const QDateTime endAt(endDay, QTime(23, 59, 59));
    const QDateTime startAt(startDay, QTime(0, 0));
    QCoro::Task<data::OpeningBalance> openingTask = repo.openingBalance(startAt, city, {});
    QCoro::Task<data::CashPeriod> entriesTask = repo.fetchEntries(city, startAt, endAt, {});
    QCoro::Task<models::InvoiceSettings> invoiceTask = catalog.fetchInvoice();
    const data::OpeningBalance opening = co_await std::move(openingTask);
    const data::CashPeriod period = co_await std::move(entriesTask);
    const models::InvoiceSettings invoice = co_await std::move(invoiceTask);
    QList<models::CashEntry> lines;
    for (const auto& e : sync::journalAvecLaFile(period.lignes.toList(), {})) {
        if (e.at < startAt || e.at > endAt)
            continue;
        if (!city.isEmpty() && e.city != city)
            continue;
        lines << e;
    }
    cash::CashReportInput input;
    input.userName = QStringLiteral("Banc d'essai");
    input.perimetre = city.isEmpty() ? QStringLiteral("Toutes les succursales") : city;
    input.lignes = lines;
    input.tronque = period.tronque;
    input.start = startDay;
    input.settings = invoice;
    input.soldes = opening.soldes;
    input.parVille = opening.parVille;
    input.split = opening.split;
    input.ouvertureTronquee = opening.tronque;
    input.allBranches = city.isEmpty();
    input.end = endAt;
    co_return input;
}

void BM_CashReportYear(benchmark::State& state)
{
    SalesYearWorld& world = salesYear();
    const QString city = state.range(0) == 0 ? kSalesBenchBranches.first() : QString();
    const data::CashRepository repo(kSalesBenchTenant, world.office.documents);
    const data::CatalogRepository catalog(kSalesBenchTenant, world.office.documents);
    double readMs = 0;
    double buildMs = 0;
    qsizetype entries = 0;
    bool capped = false;
    QByteArray pdf;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        cash::CashReportInput input =
            test::await(salesYearReportInput(repo, catalog, city, world.firstDay, world.lastDay), -1);
        readMs += timer.nsecsElapsed() / 1e6;
        entries = input.lignes.size();
        capped = input.tronque;
        timer.restart();
        pdf = test::await(cash::CashReportPdf::buildInBackground(std::move(input)), -1);
        buildMs += timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["entries"] = double(entries);
    state.counters["capped"] = capped ? 1 : 0;
    state.counters["read_ms"] = readMs / double(state.iterations());
    state.counters["build_ms"] = buildMs / double(state.iterations());
    state.counters["kB"] = double(pdf.size()) / 1024.0;
}
// 0: one branch, 1: every branch.
BENCHMARK(BM_CashReportYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

namespace {

constexpr int kBenchCounterWrites = 10'000;
constexpr int kBenchCounterExisting = 10'000;

// Waits for the jobs the server scheduled on the worker so far, within delayMs.
void serverBenchSettled(server::EmbeddedServer& server, int delayMs = 0)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    server.environment().schedule(delayMs, [done](server::Store&) { *done = true; });
    while (!done->load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

QVariantMap serverBenchConversation(int i)
{
    static const char* const cities[] = {"Gombe", "Limete", "Ngaliema", "Kintambo"};
    static const char* const stages[] = {"Prospect", "Client", "Négociation en cours"};
    static const char* const statuses[] = {"open", "pending", "resolved"};
    return {{"contactName", QStringLiteral("Client %1").arg(i)},
            {"city", cities[i % 4]},
            {"stage", stages[i % 3]},
            {"status", statuses[(i / 7) % 3]},
            {"unreadCount", i % 5},
            {"assignedTo", QStringLiteral("agent%1").arg(i % 6)},
            {"lastMessageTime", zerya::now().toUTC()}};
}

// The counters' figure once the server has counted: total of the workspace.
qint64 serverBenchCountedTotal(cloud::local::LocalBackend& backend)
{
    const auto all = backend.runSync([](cloud::local::LocalBackend& b) {
        return b.documents().get(QStringLiteral("tenants/bench/counters/_all"));
    });
    return all ? all->value("total").toLongLong() : -1;
}

void serverBenchWaitForTotal(server::EmbeddedServer& server, cloud::local::LocalBackend& backend, qint64 total)
{
    while (serverBenchCountedTotal(backend) != total)
        serverBenchSettled(server, 5);
}

// 10 000 conversation writes, one commit each as clients send them, over a
// workspace of 10 000: half new conversations, half changes of status,
// unread, stage, branch and assignee. 0: no server (the watch off), 1: the
// embedded server keeping the inbox counters.
void BM_InboxCountersWrites(benchmark::State& state)
{
    const bool withServer = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        test::CloudFixture cloud;
        cloud.ensureWorkspace(QStringLiteral("bench"));
        const QString base = QStringLiteral("tenants/bench/conversations/c");
        QList<cloud::Write> seed;
        for (int i = 0; i < kBenchCounterExisting; ++i)
            seed << cloud::Write{cloud::WriteKind::Set, base + QString::number(i), serverBenchConversation(i)};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(seed); });
        std::unique_ptr<server::EmbeddedServer> server;
        QElapsedTimer startCount;
        startCount.start();
        if (withServer) {
            server = server::EmbeddedServer::start(cloud.backend, {}, false);
            serverBenchWaitForTotal(*server, *cloud.backend, kBenchCounterExisting);
            state.counters["start_count_ms"] = startCount.nsecsElapsed() / 1e6;
        }
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        for (int w = 0; w < kBenchCounterWrites; ++w) {
            const bool create = w % 2 == 0;
            const int i = create ? kBenchCounterExisting + w : w;
            const QList<cloud::Write> one{cloud::Write{cloud::WriteKind::Set, base + QString::number(i),
                                                       serverBenchConversation(create ? i : i + 1)}};
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(one); });
        }
        state.counters["loop_per_write_us"] = timer.nsecsElapsed() / 1e3 / kBenchCounterWrites;
        // The last counters commit comes at most one delay after the last write.
        if (server)
            serverBenchSettled(*server, server->environment().options().countersDelayMs);
        state.counters["per_write_us"] = timer.nsecsElapsed() / 1e3 / kBenchCounterWrites;

        state.PauseTiming();
        if (server) {
            const auto all = cloud.backend->runSync([](cloud::local::LocalBackend& b) {
                return b.documents().get(QStringLiteral("tenants/bench/counters/_all"));
            });
            const qint64 expected = kBenchCounterExisting + kBenchCounterWrites / 2;
            if (!all || all->value("total").toLongLong() != expected)
                state.SkipWithError("les compteurs ne suivent pas les conversations");
        }
        server.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBenchCounterWrites);
}
BENCHMARK(BM_InboxCountersWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

namespace {

// A restart of the server over a workspace of N conversations (1: 10 000,
// 2: 100 000) whose counters were kept by the run before; 0: nothing changed
// meanwhile, 1: a conversation was written while it was stopped. Timed: the
// first client query once the server is ready (its start's jobs handed to
// the worker), and the counters right again.
void BM_InboxCountersRestart(benchmark::State& state)
{
    const bool changed = state.range(0) == 1;
    const int conversations = state.range(1) == 2 ? 100'000 : 10'000;
    test::CloudFixture cloud;
    cloud.ensureWorkspace(QStringLiteral("bench"));
    const QString base = QStringLiteral("tenants/bench/conversations/c");
    QList<cloud::Write> seed;
    for (int i = 0; i < conversations; ++i)
        seed << cloud::Write{cloud::WriteKind::Set, base + QString::number(i), serverBenchConversation(i)};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(seed); });
    seed.clear();
    {
        const auto first = server::EmbeddedServer::start(cloud.backend, {}, false);
        serverBenchWaitForTotal(*first, *cloud.backend, conversations);
    }
    cloud::QuerySpec page;
    page.collectionPath = QStringLiteral("tenants/bench/conversations");
    page.orders = {{QStringLiteral("lastMessageTime"), true}};
    page.limit = 50;
    qint64 total = conversations;
    std::vector<double> firstQuery, counted;
    for (auto _ : state) {
        if (changed) {
            const QList<cloud::Write> one{
                cloud::Write{cloud::WriteKind::Set, base + QString::number(conversations + int(total)),
                             serverBenchConversation(int(total))}};
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(one); });
            ++total;
        }
        QElapsedTimer timer;
        timer.start();
        auto server = server::EmbeddedServer::start(cloud.backend, {}, false);
        cloud.backend->runSync([](cloud::local::LocalBackend&) {}); // the start's own jobs are queued
        QElapsedTimer query;
        query.start();
        const cloud::QuerySnapshot snap = test::await(cloud.documents()->runQuery(page, cloud::Source::Server), -1);
        firstQuery.push_back(query.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(snap.docs.size());
        serverBenchWaitForTotal(*server, *cloud.backend, total);
        counted.push_back(timer.nsecsElapsed() / 1e6);
        server.reset();
    }
    state.counters["first_query_ms"] = salesBenchMedian(firstQuery);
    state.counters["counted_ms"] = salesBenchMedian(counted);
}
BENCHMARK(BM_InboxCountersRestart)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
