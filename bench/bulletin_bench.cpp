// One worker's pay slip of a month of attendance, as its screen gets it:
// the embedded server over the embedded store computes it ("rhBulletinDePaie")
// in a workspace of 300 and 3 000 workers, each with every working day of the
// month clocked and six pay items. Steps: the screen opened to the slip
// painted; "Télécharger PDF" pressed to the document written and handed to
// the viewer (the company's settings read, laid out and painted off the UI
// thread); and the month's statement of every worker ("rhEtatDePaie", each
// worker's slip computed) read through the same repository and built as its
// screen builds it. The application prints no batch of slips: one slip
// at a time, or the statement.
// Counters: wall_ms, what the user waits; ui_cpu_ms, the UI thread's CPU
// time meanwhile; pages; lines, the slip's earnings and deductions shown.
// Run: bulletin_bench --benchmark_filter=BM_Bulletin

#include "attendance/data/presence_repository.h"
#include "attendance/services/etat_paie_pdf.h"
#include "attendance/ui/bulletin_screen.h"
#include "bench/background_build.h"
#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "common/cloud/callable_client.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// March 2026: wholly past, 22 working days from Monday to Friday.
constexpr int kBulletinBenchAnnee = 2026;
constexpr int kBulletinBenchMois = 3;

const char* const kBulletinBenchRubriques[][3] = {
    {"prime", "Prime de rendement", "gain"}, {"logement", "Indemnité de logement", "gain"},
    {"transport", "Transport", "gain"},      {"cnss", "CNSS", "retenue"},
    {"ipr", "IPR", "retenue"},               {"cotisation", "Cotisation syndicale", "retenue"},
};

QString bulletinBenchId(int i)
{
    return QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0'));
}

// The rules, the pay items, the workers and their month clocked in: 08:00 to
// 16:00, a few minutes late one day in seven, an hour of overtime one in ten.
QList<cloud::Write> bulletinBenchSeed(int travailleurs)
{
    QList<cloud::Write> writes;
    const QString base = QStringLiteral("tenants/t1/");
    QVariantMap horaire;
    for (const char* jour : {"lun", "mar", "mer", "jeu", "ven"})
        horaire.insert(jour, QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "16:00"}});
    writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("automations/presence"),
                           {{"horaire", horaire},
                            {"depuis", "2026-01-01"},
                            {"deduireTemps", true},
                            {"payerHeuresSup", true},
                            {"coefHeuresSup", 1.5},
                            {"tauxChange", 2800},
                            {"deviseRestitution", "USD"},
                            {"formuleChange", "diviser"}}};
    int ordre = 0;
    for (const auto& r : kBulletinBenchRubriques)
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("rhRubriques/") + r[0],
                               {{"nom", r[1]}, {"sens", r[2]}, {"ordre", ++ordre}, {"actif", true},
                                {"modeDefaut", "pct"}}};
    for (int i = 0; i < travailleurs; ++i) {
        const QString id = bulletinBenchId(i);
        const bool cdf = i % 3 == 0;
        const QVariantMap rubriques{
            {"prime", QVariantMap{{"mode", "pct"}, {"valeur", 5 + i % 10}}},
            {"logement", QVariantMap{{"mode", "abs"}, {"valeur", cdf ? 50000 : 20}}},
            {"transport", QVariantMap{{"mode", "abs"}, {"valeur", 28000}, {"devise", "CDF"}}},
            {"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 5}}},
            {"ipr", QVariantMap{{"mode", "pct"}, {"valeur", 3}}},
            {"cotisation", QVariantMap{{"mode", "abs"}, {"valeur", cdf ? 2000 : 1}}},
        };
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("rhTravailleurs/") + id,
                               {{"nom", QStringLiteral("Travailleur %1 Mwamba Kabeya").arg(i)},
                                {"posteNom", QStringLiteral("Agent de sécurité et d'accueil")},
                                {"actif", true},
                                {"ville", i % 2 ? "Goma" : "Bukavu"},
                                {"suiviPresence", true},
                                {"salaire", cdf ? 450000 + 1000 * (i % 50) : 250 + i % 200},
                                {"devise", cdf ? "CDF" : "USD"},
                                {"rubriques", rubriques}}};
        for (QDate d(kBulletinBenchAnnee, kBulletinBenchMois, 1); d.month() == kBulletinBenchMois; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const QString jour = d.toString(QStringLiteral("yyyy-MM-dd"));
            const int arrivee = (i + d.day()) % 7 == 0 ? 495 : 480;
            QVariantMap doc{{"travailleurId", id},   {"jour", jour},   {"arriveeMin", arrivee},
                            {"arriveeReelleMin", arrivee}, {"graceMin", 0}, {"deplacements", QVariantList{}},
                            {"sortieMin", (i + d.day()) % 10 == 0 ? 1020 : 960}};
            if ((i + d.day()) % 10 == 0)
                doc.insert("heuresSupValideesMin", 60);
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("rhPresence/") + jour + '_' + id, doc};
        }
    }
    return writes;
}

struct BulletinBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    int travailleurs;

    // The workspace's month on disk first, then the server, as the program starts.
    explicit BulletinBenchWorld(int n)
        : travailleurs(n)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        const QList<cloud::Write> writes = bulletinBenchSeed(n);
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        settings::AppSettings settings;
        settings.functionsHost = server->url();
        cloud::installCloudApp(cloud.services(), settings);
    }

    data::PresenceRepository repository() const
    {
        return data::PresenceRepository(QStringLiteral("t1"), cloud.documents(),
                                        data::CallableClient(server->url(), cloud.auth()));
    }

    // The worker in the middle of the list.
    std::unique_ptr<ui::BulletinScreen> open() const
    {
        const int i = travailleurs / 2;
        ui::BulletinScreen::Deps deps;
        deps.repository = repository();
        deps.travailleur.id = bulletinBenchId(i);
        deps.travailleur.nom = QStringLiteral("Travailleur %1 Mwamba Kabeya").arg(i);
        deps.travailleur.posteNom = QStringLiteral("Agent de sécurité et d'accueil");
        deps.travailleur.ville = i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu");
        deps.travailleur.devise = i % 3 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
        deps.annee = kBulletinBenchAnnee;
        deps.mois = kBulletinBenchMois;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        auto screen = std::make_unique<ui::BulletinScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        return screen;
    }
};

// One world per size, left to the end of the process: the server and the
// cloud connection outlive each step.
BulletinBenchWorld& bulletinBenchWorld(int n)
{
    static auto* worlds = new std::map<int, std::unique_ptr<BulletinBenchWorld>>;
    std::unique_ptr<BulletinBenchWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<BulletinBenchWorld>(n);
    else // the connection of the size asked for
        cloud::installCloudApp(world->cloud.services(), [&] {
            settings::AppSettings settings;
            settings.functionsHost = world->server->url();
            return settings;
        }());
    return *world;
}

bool bulletinBenchPainted(const ui::BulletinScreen& screen)
{
    return !screen.chargement() && screen.findChild<QWidget*>(QStringLiteral("bulletinCorps"));
}

int bulletinBenchLines(const ui::BulletinScreen& screen)
{
    return int(screen.findChildren<QWidget*>(QStringLiteral("bulletinLigne")).size());
}

// From the screen's creation to the slip painted.
void BM_BulletinFirstPaint(benchmark::State& state)
{
    BulletinBenchWorld& world = bulletinBenchWorld(int(state.range(0)));
    bench::timeFirstPaints(
        state, [&world] { return world.open(); }, bulletinBenchPainted,
        [&state](const ui::BulletinScreen& screen) {
            if (!screen.erreur().isEmpty())
                state.SkipWithError(screen.erreur().toStdString().c_str());
            state.counters["lines"] = bulletinBenchLines(screen);
        });
}
BENCHMARK(BM_BulletinFirstPaint)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(20);

// "Télécharger PDF" pressed on a slip shown, to the document handed to the viewer.
void BM_BulletinPdf(benchmark::State& state)
{
    BulletinBenchWorld& world = bulletinBenchWorld(int(state.range(0)));
    const auto screen = world.open();
    while (!bulletinBenchPainted(*screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!screen->erreur().isEmpty()) {
        state.SkipWithError(screen->erreur().toStdString().c_str());
        return;
    }
    auto* bouton = screen->findChild<QPushButton*>(QStringLiteral("bulletinPdf"));
    QString chemin;
    services::setPdfViewer([&chemin](QObject*, QString ecrit, QString, QString) -> QCoro::Task<void> {
        chemin = ecrit;
        co_return;
    });
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        chemin.clear();
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        bouton->click();
        while (chemin.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        while (screen->pdfEnCours())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
    }
    services::setPdfViewer({});
    QFile fichier(chemin);
    if (fichier.open(QIODevice::ReadOnly))
        state.counters["pages"] = double(bench::pdfPageCount(fichier.readAll()));
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BulletinPdf)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The month's statement: every worker's slip computed by the server, then
// the landscape document built off the UI thread.
void BM_BulletinEtatDuMois(benchmark::State& state)
{
    BulletinBenchWorld& world = bulletinBenchWorld(int(state.range(0)));
    const data::PresenceRepository depot = world.repository();
    models::InvoiceSettings reglages;
    reglages.companyName = QStringLiteral("Kivu Négoce");
    double cpu = 0;
    double wall = 0;
    double lire = 0;
    QByteArray pdf;
    qsizetype lignes = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        const QVariantMap etat = QCoro::waitFor(depot.etatDePaie(kBulletinBenchAnnee, kBulletinBenchMois));
        lire += double(clock.nsecsElapsed()) / 1e6;
        pdf = QCoro::waitFor(services::EtatPaiePdf::build(kBulletinBenchAnnee, etat, kBulletinBenchMois, reglages));
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
        lignes = etat.value(QStringLiteral("lignes")).toList().size();
    }
    state.counters["rows"] = double(lignes);
    state.counters["pages"] = double(bench::pdfPageCount(pdf));
    state.counters["read_wall_ms"] = benchmark::Counter(lire, benchmark::Counter::kAvgIterations);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BulletinEtatDuMois)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
