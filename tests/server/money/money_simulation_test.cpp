// A seeded run of the money queue against the embedded server: sales,
// invoices with an advance, payments on what the invoices still owe, stock
// entries and exits, all made offline and queued as the application queues
// them, then sent by the real drain through the real callable client while
// the network comes and goes, answers are lost after the server applied the
// request and the program is killed and started again on its database. At
// the end, network back and queue empty, the server's books must hold every
// request once: one operation per key, one cash entry per payment, balances
// equal to what was paid, stock levels equal to what moved and to their
// journal, and each invoice owing its total less its payments.
//
// ZERYA_MONEY_SIM_SEED (and ZERYA_MONEY_SIM_STEPS) replays one run;
// ZERYA_MONEY_SIM_LOG=1 adds the drain's log.

#include "tests/server/server_fixture.h"
#include "tests/sync/outbox_sim_support.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/db/connection.h"
#include "common/models/cash_entry.h"
#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "operations/data/operation_repository.h"
#include "stock/data/stock_repository.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "sync/argent_en_file.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/outbox_drain.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <iostream>
#include <random>
#include <stdexcept>

namespace zerya::test {
namespace {

const QString kMoneySimTenant = QStringLiteral("t1");
const QString kMoneySimCity = QStringLiteral("c1");
const QString kMoneySimCityName = QStringLiteral("Gombe");
const QString kMoneySimOpening = QStringLiteral("OUVERTURE");
// The opening count of each product, and the base from which checkStock works out the level it
// expects.
constexpr double kMoneySimStartQty = 1000;
// A run of 150 steps is brought to rest at steps 60 and 120, then once more at its end.
constexpr int kMoneySimQuietEvery = 60;
// Real time after which a run that no longer moves is a fault, not a wait.
constexpr int kMoneySimStuckMs = 60000;

// Prices are whole cents, so that the expected totals are added up in integers: 1275 stands for
// 12.75.
struct MoneySimProduct {
    const char* id;
    const char* name;
    const char* devise;
    qint64 pvCents;
};

// Two currencies on purpose: a sale that mixes them has one total, one possible advance and one
// remaining debt per currency.
constexpr MoneySimProduct kMoneySimProducts[] = {
    {"p1", "Savon", "USD", 250},
    {"p2", "Huile 5 L", "USD", 1275},
    {"p3", "Riz 25 kg", "CDF", 4500000},
};
constexpr int kMoneySimProductCount = int(std::size(kMoneySimProducts));

QString moneySimText(const QVariantMap& data, const QString& key)
{
    return values::text(data, key);
}

QString moneySimPath(const QString& rest)
{
    return QStringLiteral("tenants/t1/") + rest;
}

// Rounds to the nearest cent, so that the small errors of binary fractions do not count as
// differences. checkStock compares quantities the same way, to two decimals.
qint64 moneySimCents(double amount)
{
    return std::llround(amount * 100.0);
}

QString moneySimAmount(qint64 cents, const QString& devise)
{
    return QStringLiteral("%1 %2").arg(double(cents) / 100.0, 0, 'f', 2).arg(devise);
}

// What becomes of one call while the network is up.
enum class MoneySimFate {
    Through,
    LostAnswer, // the server applies it, the answer never comes back
    CutBefore,  // the network goes down before the request leaves
    CutAfter,   // the server applies it, then the network goes down
    KillBefore, // the program dies while the request is on its way
    KillAfter,  // the program dies after the server applied it, before the answer
};

// A call held while the program that made it is killed.
struct MoneySimHold {
    // The held call waits on this gate. Finishing it plainly lets the call go on; finishing it
    // with an exception makes the wait throw, as if the request or its answer had been lost.
    std::shared_ptr<Completion> gate = std::make_shared<Completion>();
    // The program that made the call. It links a held call to the retired drain that is still
    // waiting for it.
    int generation = 0;
    QString key;
    bool applied = false; // the server had the request when the program died
    bool handled = false; // the program was killed
    bool orphan = false;  // its program is gone; the request still reaches the server later
};

// Figures for the summary line at the end of a run. No decision or check depends on them.
struct MoneySimCounts {
    int calls = 0;
    int offlineFailures = 0;
    int lostAnswers = 0;
    int cuts = 0;
    int reconnections = 0;
    int softKills = 0;
    int hardKills = 0;
    int lateArrivals = 0;
    int replays = 0;
};

// The network between the drains and the server. Every fault is drawn from
// the run's own generator, in the order of the calls, never from timing.
struct MoneySimWorld {
    // The simulation's own generator starts from the bare seed. Changing the seed here gives the
    // network a different sequence from the same number.
    explicit MoneySimWorld(quint64 seed) : rng(seed ^ 0x5851f42d4c957f2dULL) {}

    std::mt19937_64 rng;
    // A run begins without a network, so the first requests pile up until a step or a quiet phase
    // restores it.
    bool offline = true;
    int busy = 0; // calls on their way and not held
    QList<std::shared_ptr<MoneySimHold>> holds;
    QHash<QString, int> reached; // key → requests that reached the server
    MoneySimCounts counts;

    // Gives 0 to n - 1; n must be above zero.
    int draw(int n) { return int(rng() % quint64(n)); }

    // Out of 100 calls that find the network up, about 62 go through, 12 lose their answer, 5 are
    // cut before and 5 after the server, 8 are killed before and 8 after. A draw of 80, for
    // instance, gives CutAfter.
    MoneySimFate fate()
    {
        const int r = draw(100);
        if (r < 62)
            return MoneySimFate::Through;
        if (r < 74)
            return MoneySimFate::LostAnswer;
        if (r < 79)
            return MoneySimFate::CutBefore;
        if (r < 84)
            return MoneySimFate::CutAfter;
        if (r < 92)
            return MoneySimFate::KillBefore;
        return MoneySimFate::KillAfter;
    }

    // A failure of the network as the callable client reports it, or as a
    // host's proxy spells it.
    data::CallableException networkFailure()
    {
        // Three spellings of the same trouble. The drain must take each one as "try again later":
        // checkQueue fails the run as soon as one of them is counted as an attempt. Each failure
        // uses up a draw, so the choice is part of the replayable sequence.
        switch (draw(3)) {
        case 0:
            return data::CallableException::networkUnavailable();
        case 1:
            return data::CallableException(QStringLiteral("Service indisponible."), QStringLiteral("UNAVAILABLE"));
        default:
            return data::CallableException(QStringLiteral("Délai dépassé."), QStringLiteral("DEADLINE_EXCEEDED"));
        }
    }

    void goOffline()
    {
        // A cut is counted only when the network was up. Both a step of the run and a call's own
        // fate can come here.
        if (!offline)
            ++counts.cuts;
        offline = true;
    }
};

// Counts a call as on its way while it is not held.
class MoneySimBusy {
public:
    explicit MoneySimBusy(MoneySimWorld& world) : m_world(world) { ++m_world.busy; }
    // Also runs when the call ends by an exception. After a pause the count was already lowered,
    // so it must not be lowered again.
    ~MoneySimBusy()
    {
        if (m_active)
            --m_world.busy;
    }
    // A copy would lower the count a second time when destroyed.
    MoneySimBusy(const MoneySimBusy&) = delete;
    MoneySimBusy& operator=(const MoneySimBusy&) = delete;

    // A held call may wait through many steps. If it still counted as busy, settle would never
    // find the system at rest.
    void pause()
    {
        m_active = false;
        --m_world.busy;
    }
    // Needed before the call goes on, so that the destructor has something to undo. When the wait
    // throws instead, this is skipped and the destructor leaves the count alone.
    void resume()
    {
        m_active = true;
        ++m_world.busy;
    }

private:
    MoneySimWorld& m_world;
    bool m_active = true;
};

// The cloud one program's drain meets: the real repository, whose replays
// go through the callable client to the embedded server, behind the
// simulated network.
class MoneySimCloud final : public ReplaysOnlyCloud {
public:
    MoneySimCloud(std::shared_ptr<MoneySimWorld> world, std::shared_ptr<data::FirestoreChatRepository> inner,
                  int generation)
        : m_world(std::move(world)), m_inner(std::move(inner)), m_generation(generation)
    {
    }

    // The owners' replays (operations', stock's), each behind the simulated
    // network under its request's key.
    sync::OutboxKinds kinds()
    {
        // The payload field that carries the unique key of each kind of request. The world counts
        // arrivals at the server under this key.
        const QHash<QString, QString> keyOf{{db::outbox_kind::registerOperation, QStringLiteral("iu")},
                                            {db::outbox_kind::registerPayment, QStringLiteral("payId")},
                                            {db::outbox_kind::registerStockMoves, QStringLiteral("mu")}};
        QList<sync::OutboxKind> owned = data::OperationRepository::outboxKinds();
        owned << data::StockRepository::outboxKinds();
        sync::OutboxKinds kinds;
        // Taken by copy, because its replay function is replaced below before the kind is added.
        for (sync::OutboxKind kind : owned) {
            // The original function is kept apart first; the new one must call it and not itself.
            const std::function<QCoro::Task<void>(sync::OutboxRequest)> replay = kind.replay;
            const QString key = keyOf.value(kind.kind);
            kind.replay = [this, replay, key](sync::OutboxRequest r) {
                // Builds the real request without starting it. `through` decides whether and when
                // it runs, so a request cut before leaving never touches the server.
                std::function<QCoro::Task<void>()> op = [replay, r] { return replay(r); };
                return through(moneySimText(r.payload, key), std::move(op));
            };
            kinds.add(kind);
        }
        return kinds;
    }

private:
    // Records the call in the world's list with `handled` still false, which is how settle learns
    // that the program has to die at this point.
    std::shared_ptr<MoneySimHold> hold(const QString& key, bool applied)
    {
        auto h = std::make_shared<MoneySimHold>();
        h->generation = m_generation;
        h->key = key;
        h->applied = applied;
        m_world->holds.append(h);
        return h;
    }

    // One request's way over the simulated network. It either fails at once, or reaches the
    // server, and on either side of the server it may be held while its program is killed. The key
    // and the operation are taken by value because the coroutine can stay suspended long after its
    // caller has gone on.
    QCoro::Task<void> through(QString key, std::function<QCoro::Task<void>()> op)
    {
        // A local share of the world, so that it lives as long as this coroutine. It is declared
        // before `busy`, which refers to it and is therefore destroyed first.
        const std::shared_ptr<MoneySimWorld> w = m_world;
        ++w->counts.calls;
        // Offline calls fail before a fate is drawn.
        if (w->offline) {
            ++w->counts.offlineFailures;
            throw w->networkFailure();
        }
        const MoneySimFate fate = w->fate();
        if (fate == MoneySimFate::CutBefore) {
            w->goOffline();
            throw w->networkFailure();
        }
        MoneySimBusy busy(*w);
        // The request is on the wire when the program dies. If the gate opens normally, the code
        // below still sends it, perhaps after a new program has already sent the same key.
        if (fate == MoneySimFate::KillBefore) {
            const std::shared_ptr<MoneySimHold> h = hold(key, false);
            busy.pause();
            co_await Completion::wait(h->gate); // throws when it never arrives
            busy.resume();
            ++w->counts.lateArrivals;
        }
        // Tested before the arrival is added, so the first one is not a replay. A key that reaches
        // the server three times counts two replays.
        if (w->reached.value(key) > 0)
            ++w->counts.replays;
        ++w->reached[key];
        QCoro::Task<void> call = op();
        co_await std::move(call);
        // The server has applied the request by now, yet the drain sees a network failure and will
        // send it again. The second sending must not book anything new, and checkBooks would show
        // it if it did.
        if (fate == MoneySimFate::LostAnswer || fate == MoneySimFate::CutAfter) {
            ++w->counts.lostAnswers;
            if (fate == MoneySimFate::CutAfter)
                w->goOffline();
            throw w->networkFailure();
        }
        if (fate == MoneySimFate::KillAfter) {
            // The same wait after the server's work. An opened gate lets the answer reach the old
            // program; a failed one loses it, and the row is sent again later.
            const std::shared_ptr<MoneySimHold> h = hold(key, true);
            busy.pause();
            co_await Completion::wait(h->gate); // throws when the answer is lost
            busy.resume();
        }
    }

    std::shared_ptr<MoneySimWorld> m_world;
    std::shared_ptr<data::FirestoreChatRepository> m_inner;
    int m_generation;
};

// What the run queued, as the books must end up holding it.
struct MoneySimSale {
    QString iu;
    bool invoice = false;
    QString devise;
    int mode = 1;
    QMap<QString, qint64> totals;           // currency → cents
    QList<QPair<QString, qint64>> advances; // in the order sent, which names the cash entries
    // One entry per product even when two lines of the sale name the same one. Its size gives the
    // number of journal lines expected for the sale.
    QMap<QString, double> quantities;       // product → quantity sold
};

struct MoneySimPayment {
    // Read back from the queued request, since the repository and not the simulation makes this
    // key.
    QString payId;
    QString iu; // the invoice's sale
    QString devise;
    qint64 cents = 0;
    int mode = 1;
};

struct MoneySimStockRequest {
    QString mu;
    QString type; // "entree" or "sortie"
    // The order is kept because the journal lines are numbered after it.
    QList<QPair<QString, double>> lines;
};

// The latest request handed to the queue. payment and stockMove read from it the key that the
// repository generated.
struct MoneySimQueued {
    QString kind;
    QVariantMap request;
};

// The server's books at the end, read in one visit.
struct MoneySimBooks {
    // All four lists are read in one visit to the backend, so they describe the same moment and
    // can be checked against each other.
    QList<cloud::local::StoredDoc> operations;
    QList<cloud::local::StoredDoc> cashEntries;
    QList<cloud::local::StoredDoc> stockMoves;
    QList<cloud::local::StoredDoc> stockLevels;
};

class MoneySimulation {
public:
    MoneySimulation(CloudFixture& cloud, QString serverUrl, quint64 seed, int steps)
        : m_cloud(cloud), m_serverUrl(std::move(serverUrl)), m_seed(seed), m_steps(steps), m_rng(seed)
    {
    }

    // Empty when every check held, else what failed, with the seed and step.
    QString run()
    {
        const std::clock_t cpuStart = std::clock();
        m_showLog = !qEnvironmentVariableIsEmpty("ZERYA_MONEY_SIM_LOG");
        // The sink refers to this object, so run() removes it again before returning, also after a
        // failed run.
        logging::setSink([this](const QString& line) { trace(line); });
        try {
            setUp();
            // Each step is carried to its end and the queue checked before the next one begins, so
            // a fault is reported with the step that set it off.
            for (m_step = 1; m_step <= m_steps; ++m_step) {
                oneStep();
                settle();
                checkQueue();
                if (m_step % kMoneySimQuietEvery == 0)
                    quiet();
            }
            // The books are compared with everything that was queued, so the queue must be empty
            // before checkBooks runs.
            quiet();
            checkBooks();
        } catch (const std::exception& e) {
            // Kept and not passed on: the drains and databases still have to be closed and the
            // summary printed before the failure is returned.
            m_failure = QString::fromUtf8(e.what());
        }
        tearDown();
        logging::setSink({});
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const MoneySimCounts& c = m_world->counts;
        std::cout << QStringLiteral("[argent] graine %1 : %2 pas, %3 s de CPU ; %4 ventes, %5 versements, "
                                    "%6 mouvements de stock ; %7 appels, %8 hors réseau, %9 réponses perdues, "
                                    "%10 coupures, %11 reconnexions, %12 arrêts (%13 brutaux), %14 arrivées "
                                    "tardives, %15 requêtes rejouées au serveur")
                         .arg(m_seed)
                         .arg(std::min(m_step, m_steps))
                         .arg(cpu, 0, 'f', 2)
                         .arg(m_sales.size())
                         .arg(m_payments.size())
                         .arg(m_stock.size())
                         .arg(c.calls)
                         .arg(c.offlineFailures)
                         .arg(c.lostAnswers)
                         .arg(c.cuts)
                         .arg(c.reconnections)
                         .arg(c.softKills + c.hardKills)
                         .arg(c.hardKills)
                         .arg(c.lateArrivals)
                         .arg(c.replays)
                         .toStdString()
                  << std::endl;
        if (m_failure.isEmpty())
            return {};
        // After a complete loop m_step is one above m_steps, which marks a fault of the final
        // phase. A failure in setUp is reported as step 0.
        const QString step = m_step > m_steps ? QStringLiteral("fin") : QStringLiteral("pas %1").arg(m_step);
        return QStringLiteral("graine %1, %2 (ZERYA_MONEY_SIM_SEED=%1 ZERYA_MONEY_SIM_STEPS=%3) : %4")
            .arg(m_seed)
            .arg(step)
            .arg(m_steps)
            .arg(m_failure);
    }

private:
    // The exception ends the current step from whatever depth and is caught in run().
    [[noreturn]] static void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

    void trace(const QString& line) const
    {
        if (m_showLog)
            std::cerr << "pas " << m_step << " : " << line.toStdString() << std::endl;
    }

    int draw(int n) { return int(m_rng() % quint64(n)); }
    // Gives 1 to atMost, never zero; atMost must be at least 1.
    qint64 drawCents(qint64 atMost) { return 1 + qint64(m_rng() % quint64(atMost)); }

    // Setting up ----------------------------------------------------------------------

    void setUp()
    {
        const TestUser user = m_cloud.signInAs(QStringLiteral("tenant_admin"));
        // Points the installed cloud at the embedded server, for the replays made by the drain.
        // The repositories used in the steps get another client, whose address drops each
        // connection.
        settings::AppSettings settings;
        settings.functionsHost = m_serverUrl;
        cloud::installCloudApp(m_cloud.services(), settings);

        const QString profilePath = moneySimPath(QStringLiteral("users/") + user.uid);
        // The existing profile is read first, so that the branch and the name are added to what
        // the sign-in wrote.
        QVariantMap profile = serverDoc(profilePath).value_or(QVariantMap());
        profile.insert(QStringLiteral("cityId"), kMoneySimCity);
        profile.insert(QStringLiteral("displayName"), QStringLiteral("Awa"));
        QList<cloud::Write> writes{
            {cloud::WriteKind::Set, profilePath, profile},
            {cloud::WriteKind::Set, moneySimPath(QStringLiteral("cities/") + kMoneySimCity),
             {{QStringLiteral("name"), kMoneySimCityName}}},
            // Sales without stock are refused: a level gone wrong shows as a refusal too.
            {cloud::WriteKind::Set, moneySimPath(QStringLiteral("automations/stock")),
             {{QStringLiteral("enabled"), true}, {QStringLiteral("blockSaleWithoutStock"), true}}},
        };
        // The catalogue on the server takes its prices from the same table as the sales, so the
        // totals on both sides come from one source.
        for (const MoneySimProduct& p : kMoneySimProducts)
            writes.append({cloud::WriteKind::Set, moneySimPath(QStringLiteral("catalog/") + QString::fromLatin1(p.id)),
                           {{QStringLiteral("name"), QString::fromUtf8(p.name)},
                            {QStringLiteral("nature"), QStringLiteral("produit")},
                            {QStringLiteral("devise"), QString::fromLatin1(p.devise)},
                            {QStringLiteral("pv"), double(p.pvCents) / 100.0},
                            {QStringLiteral("active"), true}}});
        m_cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });

        // The starting quantities are counted once, online, so that the
        // journal explains every level from its first line.
        QVariantList lines;
        // The order of this list numbers the journal lines of the opening: OUVERTURE-0 to
        // OUVERTURE-2, as checkStock expects them.
        for (const MoneySimProduct& p : kMoneySimProducts)
            lines << models::StockMoveLine{QString::fromLatin1(p.id), kMoneySimStartQty, {}, {}}.toMap();
        const QVariantMap opening{{QStringLiteral("tenantId"), kMoneySimTenant},
                                  {QStringLiteral("type"), QStringLiteral("inventaire")},
                                  {QStringLiteral("cityId"), kMoneySimCity},
                                  {QStringLiteral("motif"), QStringLiteral("Ouverture")},
                                  {QStringLiteral("invoiceNumber"), QString()},
                                  {QStringLiteral("mu"), kMoneySimOpening},
                                  {QStringLiteral("lines"), lines}};
        // This client talks to the server directly, outside the simulated network and the queue,
        // so the opening count is in place before the first step.
        const data::CallableClient online(m_serverUrl, m_cloud.auth());
        simAwait(online.call(QStringLiteral("stockRegisterMoves"), opening));

        // Requests are made where the line drops at once: the app's
        // repositories then hand them to the queue, as they do offline. The
        // port stays ours, so no other server can answer on it.
        if (!m_deadEnd.listen(QHostAddress::LocalHost, 0))
            fail(QStringLiteral("aucun port local libre"));
        QObject::connect(&m_deadEnd, &QTcpServer::newConnection, &m_deadEnd, [this] {
            // One signal may stand for several waiting connections, hence the loop. Each is
            // aborted at once, so a request fails quickly instead of waiting for an answer.
            while (QTcpSocket* socket = m_deadEnd.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
        m_deadUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_deadEnd.serverPort());

        m_inner = std::make_shared<data::FirestoreChatRepository>(kMoneySimTenant, QStringLiteral("Awa"),
                                                                   m_cloud.documents(), m_cloud.storage());
        // The drain needs an open database, and the settle that follows fills m_rows for the first
        // time.
        openDatabase();
        startDrain();
        settle();
    }

    void tearDown()
    {
        // Held calls are ended first, with an error. A coroutine left at its gate would keep its
        // drain running, and the wait below would last until its limit. The list is emptied in the
        // same move.
        for (const auto& h : std::exchange(m_world->holds, {}))
            h->gate->finish(std::make_exception_ptr(data::CallableException::networkUnavailable()));
        // The pointers may still be null here, since setUp can fail before the database and the
        // drain exist.
        if (m_drain)
            m_drain->dispose();
        for (const auto& r : m_retired)
            r.drain->dispose();
        // A disposed drain may still be finishing a pass, so the drains are destroyed only after
        // this wait.
        waitUntil(
            [this] {
                return m_world->busy == 0 && (!m_drain || !m_drain->isRunning()) &&
                       std::none_of(m_retired.begin(), m_retired.end(),
                                    [](const MoneySimRetired& r) { return r.drain->isRunning(); });
            },
            kMoneySimStuckMs);
        m_retired.clear();
        m_drain.reset();
        // Only a weak reference is kept: the wait below is for other owners, such as a coroutine
        // that still holds the database, to let go of it.
        if (m_db)
            m_oldDatabases.push_back(m_db);
        m_db.reset();
        // Runs until no database is left open, before the temporary folder that contains the files
        // is removed.
        waitUntil(
            [this] {
                std::erase_if(m_oldDatabases, [](const std::weak_ptr<db::AppDatabase>& w) { return w.expired(); });
                return m_oldDatabases.empty();
            },
            kMoneySimStuckMs);
        drainEvents();
    }

    QString databaseFile() const { return m_dir.filePath(QStringLiteral("zerya-%1.sqlite").arg(m_file)); }

    void openDatabase()
    {
        m_db = db::AppDatabase::open(databaseFile());
        simAwait(m_db->ready());
    }

    // A new program's drain, pointed at the cloud through its own seam.
    void startDrain()
    {
        // The generation is raised first, so that calls held by the new program are never taken
        // for those of an old one.
        ++m_generation;
        auto seam = std::make_shared<MoneySimCloud>(m_world, m_inner, m_generation);
        m_drain = std::make_unique<sync::OutboxDrain>(m_db, kMoneySimTenant, seam, sync::OutboxLimits{},
                                                      seam->kinds());
        // A new program must send what it finds in the file, without waiting for the next request
        // to wake it.
        m_drain->poke();
    }

    // The program dies: its drain stops where it is. A soft stop starts
    // again on the same file, whose outcome the old drain may still write;
    // a hard one on a copy of the file as it was at that instant, so that a
    // row sent at that moment stays "in flight" and nothing the dead program
    // would have written afterwards counts.
    void kill(bool hard)
    {
        hard ? ++m_world->counts.hardKills : ++m_world->counts.softKills;
        trace(hard ? QStringLiteral("[SIM] arrêt brutal") : QStringLiteral("[SIM] arrêt et redémarrage"));
        // The order counts: the drain is stopped first, the file is copied next, and the new
        // program starts last.
        m_drain->dispose();
        // Kept alive and not destroyed, because one of its calls may still be suspended on the
        // wire. settle removes it once it no longer runs.
        m_retired.push_back({std::move(m_drain), m_generation});
        if (hard) {
            const QString copy = m_dir.filePath(QStringLiteral("zerya-%1.sqlite").arg(m_file + 1));
            // SQLite writes a complete, consistent copy into a new file, even while the old one is
            // open. The target must not already hold data, hence the next number in its name.
            simAwait(m_db->connection().execute(QStringLiteral("VACUUM INTO ?"), {copy}));
            ++m_file;
        }
        // The old drain may still own this database after m_db is replaced, so tearDown follows it
        // through a weak reference.
        m_oldDatabases.push_back(m_db);
        m_db.reset();
        openDatabase();
        startDrain();
    }

    // Steps --------------------------------------------------------------------------------

    void oneStep()
    {
        // Out of 100 steps about 22 are sales, 12 payments, 12 stock moves, 14 let time pass, 12
        // switch the network, 6 restart the program, 6 deliver a late request and 16 just wake the
        // drain.
        const int r = draw(100);
        if (r < 22)
            sale();
        else if (r < 34)
            payment();
        else if (r < 46)
            stockMove();
        else if (r < 60) {
            // From half a second to five minutes of virtual time, each equally likely.
            static const qint64 spans[] = {500, 2500, 9000, 30'000, 95'000, 300'000};
            tick(spans[draw(int(std::size(spans)))]);
        } else if (r < 72)
            m_world->offline ? restoreNetwork() : cut();
        else if (r < 78)
            restart();
        else if (r < 84)
            lateArrival();
        else
            m_drain->poke();
    }

    // The function the repositories call when a request cannot be sent. The arguments are moved on
    // into a coroutine that keeps its own copies.
    data::MiseEnFileArgent moneyQueue()
    {
        return [this](QString kind, QVariantMap request) { return queueMoney(std::move(kind), std::move(request)); };
    }

    // The session's queue: the row, then a poke of the drain.
    QCoro::Task<bool> queueMoney(QString kind, QVariantMap request)
    {
        const QString localId = QStringLiteral("argent-%1").arg(++m_serial);
        // The row goes to the database that was current at the call. This share keeps it open even
        // if m_db is replaced while the write is under way.
        const std::shared_ptr<db::AppDatabase> database = m_db;
        const qint64 at = m_clock.nowMs();
        co_await queueMoneyRow(database, kMoneySimTenant, localId, kind, request, at);
        trace(QStringLiteral("[SIM] en file : %1 %2").arg(kind, localId));
        // Set only after the row is written. If the write throws, m_lastQueued stays as it was,
        // and the caller that reset it notices.
        m_lastQueued = MoneySimQueued{kind, request};
        if (m_drain)
            m_drain->poke();
        co_return true;
    }

    data::CallableClient deadClient() const { return data::CallableClient(m_deadUrl, m_cloud.auth()); }

    models::PaymentMode anyMode()
    {
        // Picks one of the first three built-in modes, so that the balances in cash and in other
        // means can both be put to the test.
        const QList<models::PaymentMode> modes = models::PaymentMode::builtIn();
        return modes.at(draw(3));
    }

    // A sale or an invoice of 1 to 3 lines; a sale is paid in full, an
    // invoice carries an advance in some of its currencies.
    void sale()
    {
        MoneySimSale s;
        // The seed and a running number make the key unique within the run, and the number is
        // shared with the queue's row ids.
        s.iu = QStringLiteral("V%1-%2").arg(m_seed).arg(++m_serial);
        s.invoice = draw(100) < 55;
        QList<models::OperationLine> lines;
        const int count = 1 + draw(3);
        for (int i = 0; i < count; ++i) {
            // The same product may come up twice. Its amounts and quantities are then added
            // together, while the request keeps both lines.
            const MoneySimProduct& p = kMoneySimProducts[draw(kMoneySimProductCount)];
            models::OperationLine line;
            line.productId = QString::fromLatin1(p.id);
            line.name = QString::fromUtf8(p.name);
            line.devise = QString::fromLatin1(p.devise);
            line.pv = double(p.pvCents) / 100.0;
            line.qte = 1 + draw(3);
            lines << line;
            s.totals[line.devise] += p.pvCents * line.qte;
            s.quantities[line.productId] += double(line.qte);
        }
        // The first line's currency becomes the main one of the request; the others stay in the
        // totals and in the list of payments.
        s.devise = lines.first().devise;
        const models::PaymentMode mode = anyMode();
        s.mode = mode.code;

        data::RegisterOptions options;
        options.iu = s.iu;
        options.invoiceNumber = QStringLiteral("F%1-%2").arg(m_seed).arg(m_serial);
        options.paymentMode = mode;
        // The map runs through the currencies in alphabetical order, so CDF comes before USD. The
        // advances are sent and noted in that same order, from which checkCash derives the ids of
        // the cash entries.
        for (auto it = s.totals.cbegin(); it != s.totals.cend(); ++it) {
            // A sale is paid to the last cent. An invoice pays nothing in a currency 40 times out
            // of 100, and otherwise 1 cent up to one cent less than the total: for 500, between 1
            // and 499. Each currency of a new invoice therefore still owes something.
            const qint64 paid = !s.invoice ? it.value() : (draw(100) < 40 ? 0 : drawCents(it.value() - 1));
            // A zero advance is not sent, so no payment and no cash entry is expected for it.
            if (paid == 0)
                continue;
            options.payments.append({double(paid) / 100.0, it.key()});
            s.advances.append({it.key(), paid});
        }
        // The request takes one paid amount, in the main currency; advances in other currencies
        // travel in options.payments alone.
        qint64 paidInDevise = 0;
        for (const auto& [devise, cents] : s.advances)
            if (devise == s.devise)
                paidInDevise += cents;
        models::ClientDetails client;
        client.entreprise = QStringLiteral("Client %1").arg(m_serial);

        const data::OperationRepository repository(kMoneySimTenant, m_cloud.documents(), deadClient(), moneyQueue());
        // Builds the request as the repository would and sends nothing. The queue receives it just
        // below.
        const QVariantMap request = repository.registrationRequest(
            client, QString(), s.devise, s.invoice ? models::OperationKind::invoice : models::OperationKind::sale,
            lines, double(s.totals.value(s.devise)) / 100.0, double(paidInDevise) / 100.0, QStringLiteral("email"),
            options);
        // What the repository does with a registration made offline.
        if (!simAwait(queueMoney(db::outbox_kind::registerOperation, request)))
            fail(QStringLiteral("vente non mise en file"));
        trace(QStringLiteral("[SIM] %1 %2").arg(s.invoice ? QStringLiteral("facture") : QStringLiteral("vente"), s.iu));
        // Noted only after the row was queued, since checkBooks expects an operation for each sale
        // in this list.
        m_sales.append(s);
    }

    // A payment on an invoice the server holds, never above what it still
    // owes once the payments still queued here are counted, as the app
    // shows it.
    void payment()
    {
        const QList<cloud::local::StoredDoc> docs = serverList(QStringLiteral("operations"));
        // Holds pointers into `docs`, which is constant and lives until the end of the method.
        QHash<QString, const cloud::local::StoredDoc*> byIu;
        for (const cloud::local::StoredDoc& doc : docs)
            byIu.insert(moneySimText(doc.data, QStringLiteral("iu")), &doc);
        struct Owed {
            qsizetype sale;
            QString operationId;
            QString devise;
            qint64 left;
        };
        QList<Owed> owed;
        for (qsizetype i = 0; i < m_sales.size(); ++i) {
            const MoneySimSale& s = m_sales.at(i);
            const cloud::local::StoredDoc* doc = byIu.value(s.iu);
            // An invoice still waiting in the queue has no operation on the server yet, so there
            // is no id to pay on.
            if (!s.invoice || !doc)
                continue;
            const models::FieldOperation op = models::FieldOperation::fromMap(doc->id, doc->data);
            // The payments the server already lists are included in its remaining amount. Without
            // this set they would be subtracted a second time.
            QSet<QString> booked;
            for (const QVariant& p : values::list(doc->data, QStringLiteral("payments")))
                booked.insert(moneySimText(values::asMap(p), QStringLiteral("payId")));
            const models::MontantsParDevise remaining = op.remainingByCurrency();
            for (const QString& devise : remaining.keys()) {
                qint64 left = moneySimCents(remaining.value(devise));
                // If the server says 10.00 is owed and a payment of 4.00 is still queued, left
                // becomes 600 cents. Payments drawn on this basis never add up to more than the
                // invoice.
                for (const MoneySimPayment& p : m_payments)
                    if (p.iu == s.iu && p.devise == devise && !booked.contains(p.payId))
                        left -= p.cents;
                if (left > 0)
                    owed.append({i, doc->id, devise, left});
            }
        }
        // Common early in a run, before an invoice has reached the server; the step then does
        // nothing.
        if (owed.isEmpty()) {
            trace(QStringLiteral("[SIM] aucune facture à encaisser"));
            return;
        }
        const Owed o = owed.at(draw(int(owed.size())));
        // Thirty times out of 100 the whole remaining amount is paid, so that some invoices are
        // settled during the run.
        const qint64 cents = draw(100) < 30 ? o.left : drawCents(o.left);
        const models::PaymentMode mode = anyMode();
        const data::OperationRepository repository(kMoneySimTenant, m_cloud.documents(), deadClient(), moneyQueue());
        // Cleared so that the check below cannot mistake an earlier request for this one.
        m_lastQueued.reset();
        simAwait(repository.addPayment(o.devise, o.operationId, mode, double(cents) / 100.0));
        if (!m_lastQueued || m_lastQueued->kind != db::outbox_kind::registerPayment)
            fail(QStringLiteral("versement non mis en file"));
        MoneySimPayment p;
        // The key the repository chose. Under it checkCash looks for the cash entry and
        // checkOperation for the payment.
        p.payId = moneySimText(m_lastQueued->request, QStringLiteral("payId"));
        p.iu = m_sales.at(o.sale).iu;
        p.devise = o.devise;
        p.cents = cents;
        p.mode = mode.code;
        trace(QStringLiteral("[SIM] versement %1 sur %2").arg(moneySimAmount(cents, o.devise), p.iu));
        m_payments.append(p);
    }

    // An entry or an exit of one or two products of the branch.
    void stockMove()
    {
        MoneySimStockRequest m;
        const bool exit = draw(100) < 35;
        m.type = exit ? QStringLiteral("sortie") : QStringLiteral("entree");
        const int first = draw(kMoneySimProductCount);
        QList<int> products{first};
        // The step of 1 or 2 positions, taken modulo 3, can never return to the first product.
        // From position 2 it leads to 0 or 1.
        if (draw(2) == 0)
            products << (first + 1 + draw(kMoneySimProductCount - 1)) % kMoneySimProductCount;
        QList<models::StockMoveLine> lines;
        for (const int i : products) {
            // Exits are whole, from 1 to 5. Entries run from 1 to 20, with a half added one time
            // in four, so that fractions go through the queue and the sums too.
            const double qte = exit ? double(1 + draw(5)) : double(1 + draw(20)) + (draw(4) == 0 ? 0.5 : 0.0);
            lines << models::StockMoveLine{QString::fromLatin1(kMoneySimProducts[i].id), qte, {}, {}};
            // Noted in the order sent: the line at position i is expected in the journal as the
            // request's key followed by -i.
            m.lines.append({lines.last().productId, qte});
        }
        const data::StockRepository repository(kMoneySimTenant, m_cloud.documents(), deadClient(), moneyQueue());
        // Same precaution as for a payment: only a request queued by the next call may supply the
        // key.
        m_lastQueued.reset();
        simAwait(repository.registerMoves(kMoneySimCity, QString(), lines,
                                          exit ? QStringLiteral("Casse") : QStringLiteral("Réception fournisseur"),
                                          m.type));
        if (!m_lastQueued || m_lastQueued->kind != db::outbox_kind::registerStockMoves)
            fail(QStringLiteral("mouvement de stock non mis en file"));
        m.mu = moneySimText(m_lastQueued->request, QStringLiteral("mu"));
        trace(QStringLiteral("[SIM] %1 %2").arg(m.type, m.mu));
        m_stock.append(m);
    }

    void cut()
    {
        trace(QStringLiteral("[SIM] coupure du réseau"));
        m_world->goOffline();
    }

    void restoreNetwork()
    {
        // Already up: neither counted as a reconnection nor announced to the drain again.
        if (!m_world->offline)
            return;
        m_world->offline = false;
        ++m_world->counts.reconnections;
        trace(QStringLiteral("[SIM] réseau rétabli"));
        // The drain is told at once that the network is back and need not wait for its next timer.
        m_drain->reseauRetabli();
    }

    // Killed between two calls: idle, or just as a pass starts reading.
    void restart()
    {
        if (draw(2) == 0)
            m_drain->poke();
        // Two restarts out of five are hard ones.
        kill(draw(5) < 2);
    }

    // A request of a program killed outright reaches the server now.
    void lateArrival()
    {
        // The oldest orphan goes first, since held calls are appended in order.
        const auto orphan = std::find_if(m_world->holds.cbegin(), m_world->holds.cend(),
                                         [](const auto& h) { return h->orphan; });
        if (orphan != m_world->holds.cend()) {
            trace(QStringLiteral("[SIM] arrivée tardive de ") + (*orphan)->key);
            release(*orphan, true);
            return;
        }
        // With nothing left on the wire, the step still wakes the drain.
        m_drain->poke();
    }

    void release(std::shared_ptr<MoneySimHold> h, bool through)
    {
        // Taken off the list before its gate opens, so that nothing the resumed call sets off can
        // find it again. The parameter is a copy of the pointer, because removing the list's own
        // item would otherwise destroy what the caller passed.
        m_world->holds.removeOne(h);
        if (through)
            h->gate->finish();
        else
            h->gate->finish(std::make_exception_ptr(data::CallableException::networkUnavailable()));
    }

    // A call was held at the instant its program dies: the program is
    // killed there, then the request arrives late or never, and the answer
    // reaches the dead program or is lost.
    void killAt(std::shared_ptr<MoneySimHold> h)
    {
        // Marked before the kill, so that settle does not pick the same call and kill the new
        // program for it.
        h->handled = true;
        const bool hard = draw(5) < 2;
        trace(QStringLiteral("[SIM] arrêt pendant l'appel %1 (%2)")
                  .arg(h->key, h->applied ? QStringLiteral("déjà appliqué") : QStringLiteral("en route")));
        kill(hard);
        // The request had not reached the server. After a soft kill it arrives now or never. After
        // a hard one it may also stay on the wire as an orphan, and then arrives when the new
        // program may have sent the same key already.
        if (!h->applied) {
            const bool late = draw(2) == 0;
            if (hard && late) {
                h->orphan = true;
                return;
            }
            release(h, late);
            return;
        }
        // The server has already applied the request, so only the answer is at stake. It reaches
        // the old drain in half of the soft kills; after a hard one it is lost, and the condition
        // then makes no draw.
        release(h, !hard && draw(2) == 0);
    }

    // Time moves on, in a few slices, each run to its end.
    void tick(qint64 ms)
    {
        trace(QStringLiteral("[SIM] +%1 ms").arg(ms));
        // One slice for each full two seconds, between 1 and 4. 2500 ms stays whole, while 30 000
        // ms becomes four slices of 7500, so that timers set off by one slice can still act in the
        // next.
        const int slices = int(std::min<qint64>(4, std::max<qint64>(1, ms / 2000)));
        for (int i = 0; i < slices; ++i) {
            m_clock.advance(ms / slices);
            settle();
        }
    }

    // Waiting -------------------------------------------------------------------------------

    bool heldOrphan(int generation) const
    {
        return std::any_of(m_world->holds.cbegin(), m_world->holds.cend(), [generation](const auto& h) {
            return h->orphan && h->generation == generation;
        });
    }

    // Nothing moves: no call on its way, no pass running except those of
    // dead programs whose request is still held on the wire.
    bool still() const
    {
        if (m_world->busy > 0 || (m_drain && m_drain->isRunning()))
            return false;
        // A dead program's drain still counts as movement while it finishes, unless it waits for
        // an orphan, which may take many more steps.
        return std::none_of(m_retired.cbegin(), m_retired.cend(), [this](const MoneySimRetired& r) {
            return r.drain->isRunning() && !heldOrphan(r.generation);
        });
    }

    // Runs what the last action set off until nothing moves, sleeping until
    // each next event; a call held at a program's death kills it there.
    void settle()
    {
        bool stuck = false;
        // Measures real time and not the virtual clock, which stands still while settle runs.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&stuck] { stuck = true; });
        watchdog.start(kMoneySimStuckMs);
        for (;;) {
            // Held calls come before the test for rest. After each kill the search starts again,
            // because the new program may already have a call of its own held.
            const auto killed = std::find_if(m_world->holds.cbegin(), m_world->holds.cend(),
                                             [](const auto& h) { return !h->handled; });
            if (killed != m_world->holds.cend()) {
                killAt(*killed);
                continue;
            }
            if (still())
                break;
            // Sleeps until something happens. The watchdog's timeout is an event too, so the loop
            // wakes up even when nothing else would ever move.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (stuck)
                fail(QStringLiteral("le système ne se stabilise pas : %1 appel(s) en route, file : %2")
                         .arg(m_world->busy)
                         .arg(describeQueue()));
        }
        // A retired drain goes once it has stopped and no orphan of its generation is left. The
        // drain must outlive its suspended call.
        std::erase_if(m_retired, [this](const MoneySimRetired& r) {
            return !r.drain->isRunning() && !heldOrphan(r.generation);
        });
        // The rows are read again from the current database after each settle, since a hard kill
        // may have changed the file. checkQueue and quiet rely on this copy.
        m_rows.clear();
        const QList<db::SqlRow> rows =
            simAwait(m_db->connection().select(QStringLiteral("SELECT * FROM outbox ORDER BY rowid")));
        for (const db::SqlRow& r : rows)
            m_rows << db::OutboxRow::fromRow(r);
    }

    // The network is back for good: the requests of dead programs arrive,
    // and the queue must empty by itself on its timers.
    void quiet()
    {
        for (;;) {
            // Orphans are delivered one by one, each followed to its end. The search is repeated
            // because settling can hold and kill further calls.
            const auto orphan = std::find_if(m_world->holds.cbegin(), m_world->holds.cend(),
                                             [](const auto& h) { return h->orphan; });
            if (orphan == m_world->holds.cend())
                break;
            release(*orphan, true);
            settle();
        }
        restoreNetwork();
        settle();
        // At most 60 virtual minutes in steps of one, which gives the drain's retry timers time to
        // come round. The faults of the network go on meanwhile, so one pass may not be enough.
        for (int minute = 0; minute < 60 && !m_rows.isEmpty(); ++minute) {
            restoreNetwork(); // a call may have cut it again
            tick(60'000);
        }
        if (!m_rows.isEmpty())
            fail(QStringLiteral("la file ne se vide pas, réseau rétabli : ") + describeQueue());
    }

    // Checks ---------------------------------------------------------------------------------

    static QString keyOf(const db::OutboxRow& row)
    {
        // Shows the request's own key, which appears in the server's books too. A row that cannot
        // be read is shown by its local id.
        const std::optional<models::ArgentEnFile> queued = sync::lireArgentEnFile(
            row.createdAt, row.lastError, row.kind, row.localId, row.payloadJson, row.status, row.attempts);
        return queued ? queued->uniqueKey : row.localId;
    }

    QString describeQueue() const
    {
        QStringList out;
        for (const db::OutboxRow& row : m_rows)
            out << QStringLiteral("%1 %2 %3 (%4 échecs, %5)")
                       .arg(row.kind, keyOf(row), row.status)
                       .arg(row.attempts)
                       .arg(row.lastError.value_or(QString()));
        return out.isEmpty() ? QStringLiteral("vide") : out.join(QStringLiteral(" ; "));
    }

    // The server never errs nor refuses these requests: any counted failure
    // is a fault, shown with the server's words.
    void checkQueue() const
    {
        // Network trouble must leave the attempts at zero, however often a row was sent. A counted
        // attempt means that the server's refusal, or a failure wrongly taken for one, reached the
        // row.
        for (const db::OutboxRow& row : m_rows) {
            if (row.attempts > 0 || row.status == db::outbox_status::failed)
                fail(QStringLiteral("%1 %2 : échec compté (%3, %4 tentative(s)) : %5")
                         .arg(row.kind, keyOf(row), row.status)
                         .arg(row.attempts)
                         .arg(row.lastError.value_or(QString())));
        }
    }

    std::optional<QVariantMap> serverDoc(const QString& path)
    {
        return m_cloud.backend->runSync([path](cloud::local::LocalBackend& b) { return b.documents().get(path); });
    }

    QList<cloud::local::StoredDoc> serverList(const QString& collection)
    {
        const QString path = moneySimPath(collection);
        return m_cloud.backend->runSync([path](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = path;
            return b.documents().query(spec);
        });
    }

    MoneySimBooks readBooks()
    {
        return m_cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            const auto all = [&b](const QString& collection) {
                cloud::QuerySpec spec;
                spec.collectionPath = moneySimPath(collection);
                return b.documents().query(spec);
            };
            return MoneySimBooks{all(QStringLiteral("operations")), all(QStringLiteral("cashEntries")),
                                 all(QStringLiteral("stockMoves")), all(QStringLiteral("stockLevels"))};
        });
    }

    void checkBooks()
    {
        const MoneySimBooks books = readBooks();
        // Faults are collected instead of stopping at the first, so that one report shows how far
        // the damage goes.
        QStringList faults;

        // One operation per sale's key, none other.
        QHash<QString, QList<const cloud::local::StoredDoc*>> operationsByIu;
        for (const cloud::local::StoredDoc& doc : books.operations)
            operationsByIu[moneySimText(doc.data, QStringLiteral("iu"))] << &doc;
        QHash<QString, QString> operationOf; // iu → operation id
        for (const MoneySimSale& s : m_sales) {
            const auto found = operationsByIu.value(s.iu);
            // Two operations under one key mean that a replay was booked again; none means that a
            // request was lost.
            if (found.size() != 1)
                faults << QStringLiteral("vente %1 : %2 opération(s) au lieu d'une").arg(s.iu).arg(found.size());
            // Filled even when there are several, so that the cash and stock checks can still name
            // an operation.
            if (!found.isEmpty())
                operationOf.insert(s.iu, found.first()->id);
        }
        // Catches what the loop above cannot see: an operation whose key belongs to no sale of the
        // run.
        if (books.operations.size() != m_sales.size())
            faults << QStringLiteral("%1 opérations pour %2 ventes").arg(books.operations.size()).arg(m_sales.size());

        // Each operation: its total, its payments, what it still owes.
        QHash<QString, QList<const MoneySimPayment*>> paymentsOf;
        for (const MoneySimPayment& p : m_payments)
            paymentsOf[p.iu] << &p;
        for (const MoneySimSale& s : m_sales) {
            const auto found = operationsByIu.value(s.iu);
            // Already reported above, and without exactly one operation there is nothing definite
            // to compare.
            if (found.size() != 1)
                continue;
            checkOperation(s, *found.first(), paymentsOf.value(s.iu), faults);
        }

        checkCash(books, operationOf, faults);
        checkStock(books, operationOf, faults);
        if (!faults.isEmpty())
            fail(faults.join(QStringLiteral(" ; ")));
    }

    void checkOperation(const MoneySimSale& s, const cloud::local::StoredDoc& doc,
                        const QList<const MoneySimPayment*>& payments, QStringList& faults) const
    {
        const models::FieldOperation op = models::FieldOperation::fromMap(doc.id, doc.data);
        // What the books should show as paid, per currency: the advances sent with the sale and
        // the payments made later.
        QMap<QString, qint64> paid;
        for (const auto& [devise, cents] : s.advances)
            paid[devise] += cents;
        for (const MoneySimPayment* p : payments)
            paid[p->devise] += p->cents;

        const models::MontantsParDevise totals = op.totalsByCurrency();
        const models::MontantsParDevise paidOnServer = op.paidByCurrency();
        const models::MontantsParDevise remaining = op.remainingByCurrency();
        // The currencies of both sides together, so that one known only to the server is compared
        // with zero instead of being passed over.
        QSet<QString> codes(s.totals.keyBegin(), s.totals.keyEnd());
        for (const QString& code : totals.keys())
            codes.insert(code);
        bool owes = false;
        for (const QString& code : codes) {
            const qint64 total = s.totals.value(code);
            // With a total of 1275, an advance of 500 and a payment of 775, nothing is left and
            // this currency no longer counts as owing.
            const qint64 left = total - paid.value(code);
            owes = owes || left > 0;
            if (moneySimCents(totals.value(code, 0)) != total)
                faults << QStringLiteral("%1 : total %2 au lieu de %3")
                              .arg(s.iu, moneySimAmount(moneySimCents(totals.value(code, 0)), code),
                                   moneySimAmount(total, code));
            if (moneySimCents(paidOnServer.value(code, 0)) != paid.value(code))
                faults << QStringLiteral("%1 : payé %2 au lieu de %3")
                              .arg(s.iu, moneySimAmount(moneySimCents(paidOnServer.value(code, 0)), code),
                                   moneySimAmount(paid.value(code), code));
            // The server's remaining amount is expected to stop at zero, hence the lower bound on
            // this side.
            if (moneySimCents(remaining.value(code, 0)) != std::max<qint64>(left, 0))
                faults << QStringLiteral("%1 : reste %2 au lieu de %3")
                              .arg(s.iu, moneySimAmount(moneySimCents(remaining.value(code, 0)), code),
                                   moneySimAmount(left, code));
        }
        // A settlement date must be there exactly when nothing is owed in any currency. Equality
        // of the two flags covers both faults: settled while owing, and paid in full without a
        // date.
        if (s.invoice && op.settledAt.has_value() == owes)
            faults << QStringLiteral("facture %1 %2")
                          .arg(s.iu, owes ? QStringLiteral("soldée alors qu'elle doit encore")
                                          : QStringLiteral("payée mais non soldée"));

        // Each payment once in the operation's list, none unknown.
        QHash<QString, int> listed;
        for (const QVariant& p : values::list(doc.data, QStringLiteral("payments")))
            ++listed[moneySimText(values::asMap(p), QStringLiteral("payId"))];
        // The advances are listed under the sale's own key, all with the same one, so their number
        // is compared and not a single presence.
        if (listed.value(s.iu) != s.advances.size())
            faults << QStringLiteral("%1 : %2 versement(s) à l'enregistrement au lieu de %3")
                          .arg(s.iu)
                          .arg(listed.value(s.iu))
                          .arg(s.advances.size());
        // Each key that was checked is taken out; what remains at the end is a payment the run
        // never made.
        listed.remove(s.iu);
        for (const MoneySimPayment* p : payments) {
            if (listed.value(p->payId) != 1)
                faults << QStringLiteral("versement %1 sur %2 listé %3 fois")
                              .arg(p->payId, s.iu)
                              .arg(listed.value(p->payId));
            listed.remove(p->payId);
        }
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            faults << QStringLiteral("%1 : versement inconnu %2").arg(s.iu, it.key());
    }

    void checkCash(const MoneySimBooks& books, const QHash<QString, QString>& operationOf, QStringList& faults) const
    {
        struct Expected {
            QString operationId;
            QString devise;
            qint64 cents;
            int mode;
        };
        QHash<QString, Expected> expected;
        models::CashBalances balances;
        // Adds an amount to the expected balances, in the cash column or in the column of all
        // other modes.
        const auto book = [&balances](const QString& devise, qint64 cents, int mode) {
            const double amount = double(cents) / 100.0;
            balances[devise] += mode == models::PaymentMode::kCash ? models::CashBalance{amount, 0}
                                                                   : models::CashBalance{0, amount};
        };
        for (const MoneySimSale& s : m_sales) {
            for (qsizetype i = 0; i < s.advances.size(); ++i) {
                // The first advance's entry bears the sale's key and the next ones a number: V1-7,
                // then V1-7-1 for an advance in a second currency.
                const QString id = i == 0 ? s.iu : s.iu + QStringLiteral("-%1").arg(i);
                expected.insert(id, {operationOf.value(s.iu), s.advances.at(i).first, s.advances.at(i).second, s.mode});
                book(s.advances.at(i).first, s.advances.at(i).second, s.mode);
            }
        }
        for (const MoneySimPayment& p : m_payments) {
            expected.insert(p.payId, {operationOf.value(p.iu), p.devise, p.cents, p.mode});
            book(p.devise, p.cents, p.mode);
        }

        QList<models::CashEntry> entries;
        for (const cloud::local::StoredDoc& doc : books.cashEntries) {
            entries << models::CashEntry::fromMap(doc.id, doc.data);
            // Refers to the item just added and is used within this turn only, as the list may
            // move its items when it grows.
            const models::CashEntry& entry = entries.last();
            const auto e = expected.constFind(doc.id);
            if (e == expected.cend()) {
                faults << QStringLiteral("écriture de caisse inconnue %1 (%2)")
                              .arg(doc.id, moneySimAmount(moneySimCents(entry.amountIn), entry.deviseIn));
                // Nothing to compare it with, but the entry stays in `entries`, so the balance
                // below shows its effect as well.
                continue;
            }
            // A cash entry must agree on all four points: amount, currency, mode and the operation
            // it belongs to.
            if (moneySimCents(entry.amountIn) != e->cents || entry.deviseIn != e->devise || entry.mode != e->mode ||
                moneySimText(doc.data, QStringLiteral("operationId")) != e->operationId)
                faults << QStringLiteral("écriture %1 : %2 mode %3 sur %4 au lieu de %5 mode %6 sur %7")
                              .arg(doc.id, moneySimAmount(moneySimCents(entry.amountIn), entry.deviseIn))
                              .arg(entry.mode)
                              .arg(moneySimText(doc.data, QStringLiteral("operationId")),
                                   moneySimAmount(e->cents, e->devise))
                              .arg(e->mode)
                              .arg(e->operationId);
        }
        QSet<QString> ids;
        for (const cloud::local::StoredDoc& doc : books.cashEntries)
            ids.insert(doc.id);
        // The other direction: the loop above finds entries too many or wrong, this one finds
        // those that are missing.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (!ids.contains(it.key()))
                faults << QStringLiteral("écriture de caisse absente %1 (%2)")
                              .arg(it.key(), moneySimAmount(it->cents, it->devise));

        // The balances, as the cash book screens sum the entries.
        const models::CashBalances found = models::cashBalances(entries);
        QSet<QString> codes;
        for (const QString& code : found.keys())
            codes.insert(code);
        for (const QString& code : balances.keys())
            codes.insert(code);
        for (const QString& code : codes) {
            const models::CashBalance want = balances.value(code);
            const models::CashBalance got = found.value(code);
            if (moneySimCents(want.cash) != moneySimCents(got.cash) ||
                moneySimCents(want.other) != moneySimCents(got.other))
                faults << QStringLiteral("solde %1 : %2 en espèces et %3 autrement au lieu de %4 et %5")
                              .arg(code, moneySimAmount(moneySimCents(got.cash), code),
                                   moneySimAmount(moneySimCents(got.other), code),
                                   moneySimAmount(moneySimCents(want.cash), code),
                                   moneySimAmount(moneySimCents(want.other), code));
        }
    }

    void checkStock(const MoneySimBooks& books, const QHash<QString, QString>& operationOf, QStringList& faults) const
    {
        // Every journal line named after its request: the opening count,
        // each line of each entry or exit, each product of each sale.
        QSet<QString> expectedMoves;
        // The ids follow the order of the lines in the opening request, starting at 0.
        for (int i = 0; i < kMoneySimProductCount; ++i)
            expectedMoves.insert(kMoneySimOpening + QStringLiteral("-%1").arg(i));
        QMap<QString, double> entries, exits, sold;
        for (const MoneySimStockRequest& m : m_stock) {
            for (qsizetype i = 0; i < m.lines.size(); ++i) {
                expectedMoves.insert(m.mu + QStringLiteral("-%1").arg(i));
                (m.type == u"entree" ? entries : exits)[m.lines.at(i).first] += m.lines.at(i).second;
            }
        }
        for (const MoneySimSale& s : m_sales) {
            // One journal line per distinct product: a sale of soap, oil and soap again expects
            // -v0 and -v1, not three lines.
            for (int i = 0; i < s.quantities.size(); ++i)
                expectedMoves.insert(operationOf.value(s.iu) + QStringLiteral("-v%1").arg(i));
            for (auto it = s.quantities.cbegin(); it != s.quantities.cend(); ++it)
                sold[it.key()] += it.value();
        }
        QSet<QString> moves;
        QMap<QString, QMap<QString, double>> journal; // product → type → quantity
        QMap<QString, int> counts;                    // product → opening counts
        for (const cloud::local::StoredDoc& doc : books.stockMoves) {
            moves.insert(doc.id);
            if (!expectedMoves.contains(doc.id))
                faults << QStringLiteral("ligne de journal inconnue %1 (%2 %3 × %4)")
                              .arg(doc.id, moneySimText(doc.data, QStringLiteral("type")),
                                   moneySimText(doc.data, QStringLiteral("productId")))
                              .arg(values::number(doc.data, QStringLiteral("qte")));
            if (moneySimText(doc.data, QStringLiteral("cityId")) != kMoneySimCity)
                faults << QStringLiteral("ligne de journal %1 hors de la succursale").arg(doc.id);
            const QString product = moneySimText(doc.data, QStringLiteral("productId"));
            const QString type = moneySimText(doc.data, QStringLiteral("type"));
            // Quantities are added by type, and the sign is applied further down, where the
            // journal is compared with the level.
            journal[product][type] += values::number(doc.data, QStringLiteral("qte"));
            if (type == u"inventaire")
                ++counts[product];
        }
        // A missing line is a move that was lost, or one that took the id of another.
        for (const QString& id : expectedMoves)
            if (!moves.contains(id))
                faults << QStringLiteral("ligne de journal absente ") + id;

        QHash<QString, QVariantMap> levels;
        for (const cloud::local::StoredDoc& doc : books.stockLevels)
            levels.insert(doc.id, doc.data);
        const auto differs = [](double a, double b) { return moneySimCents(a) != moneySimCents(b); };
        for (const MoneySimProduct& p : kMoneySimProducts) {
            const QString id = QString::fromLatin1(p.id);
            // A level's id is the branch and the product joined by "~". If it is missing, its
            // quantities read as zero and the comparison reports it.
            const QVariantMap level = levels.value(kMoneySimCity + QLatin1Char('~') + id);
            const double qte = values::number(level, QStringLiteral("qte"));
            // For example 1000 + 20.5 - 5 - 3 = 1012.5. The level's "sorties" holds exits and
            // sales together, so those two are added for the comparison below.
            const double want = kMoneySimStartQty + entries.value(id) - exits.value(id) - sold.value(id);
            if (differs(qte, want) || differs(values::number(level, QStringLiteral("qteInit")), kMoneySimStartQty) ||
                differs(values::number(level, QStringLiteral("entrees")), entries.value(id)) ||
                differs(values::number(level, QStringLiteral("sorties")), exits.value(id) + sold.value(id)))
                faults << QStringLiteral("stock de %1 : %2 (départ %3, entrées %4, sorties %5) au lieu de %6 "
                                         "(départ %7, entrées %8, sorties %9 dont %10 vendus)")
                              .arg(id)
                              .arg(qte)
                              .arg(values::number(level, QStringLiteral("qteInit")))
                              .arg(values::number(level, QStringLiteral("entrees")))
                              .arg(values::number(level, QStringLiteral("sorties")))
                              .arg(want)
                              .arg(kMoneySimStartQty)
                              .arg(entries.value(id))
                              .arg(exits.value(id) + sold.value(id))
                              .arg(sold.value(id));
            // The journal explains the level: one opening count, then what came in and went out.
            const QMap<QString, double> j = journal.value(id);
            // The level worked out a second time, from the journal alone. Cancellations count as
            // goods coming back, though no step of this run makes one.
            const double explained = j.value(QStringLiteral("inventaire")) + j.value(QStringLiteral("entree")) +
                                     j.value(QStringLiteral("annulation")) - j.value(QStringLiteral("sortie")) -
                                     j.value(QStringLiteral("vente"));
            // More than one opening count would mean that the opening was booked again, and the
            // sum would be too high by the starting quantity.
            if (counts.value(id) != 1 || differs(explained, qte))
                faults << QStringLiteral("journal de %1 : %2 comptage(s), il explique %3 pour un niveau de %4")
                              .arg(id)
                              .arg(counts.value(id))
                              .arg(explained)
                              .arg(qte);
        }
    }

    struct MoneySimRetired {
        std::unique_ptr<sync::OutboxDrain> drain;
        int generation = 0;
    };

    CloudFixture& m_cloud;
    const QString m_serverUrl;
    const quint64 m_seed;
    const int m_steps;
    std::mt19937_64 m_rng;
    int m_step = 0;
    int m_serial = 0;
    QString m_failure;
    bool m_showLog = false;

    VirtualClock m_clock;
    // Puts the virtual clock in place for the life of the simulation. Declared before the database
    // and the drain, it is still there when they are destroyed.
    ScopedClock m_scope{m_clock};
    // Declared before m_db, so the folder is removed after the simulation has let go of its
    // database.
    QTemporaryDir m_dir;
    QTcpServer m_deadEnd;
    QString m_deadUrl;
    // Uses m_seed, which must therefore stay declared above it: members are initialised in the
    // order of their declaration.
    std::shared_ptr<MoneySimWorld> m_world = std::make_shared<MoneySimWorld>(m_seed);
    std::shared_ptr<data::FirestoreChatRepository> m_inner;
    int m_generation = 0;
    int m_file = 0;
    std::shared_ptr<db::AppDatabase> m_db;
    std::unique_ptr<sync::OutboxDrain> m_drain;
    std::vector<MoneySimRetired> m_retired; // drains of killed programs still finishing
    std::vector<std::weak_ptr<db::AppDatabase>> m_oldDatabases;
    QList<db::OutboxRow> m_rows; // the outbox at the last settle
    std::optional<MoneySimQueued> m_lastQueued;

    QList<MoneySimSale> m_sales;
    QList<MoneySimPayment> m_payments;
    QList<MoneySimStockRequest> m_stock;
};

class MoneySimulationFixture : public ServerTest {
protected:
    QString simulate(quint64 seed, int steps)
    {
        // A new simulation for each run, with its own clock, folder and generators. The server is
        // the one of the fixture.
        MoneySimulation sim(cloud, server->url(), seed, steps);
        return sim.run();
    }
};

class MoneySimulationTest : public MoneySimulationFixture, public ::testing::WithParamInterface<quint64> {};

} // namespace

TEST_P(MoneySimulationTest, EveryRequestBookedOnceAndTheBooksAgree)
{
    // Reaches two quiet phases on the way, at steps 60 and 120, besides the one at the end.
    const QString failure = simulate(GetParam(), 150);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// Fixed seeds repeat the same draws each time, so a failure seen here can be replayed with the
// seed its message gives.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, MoneySimulationTest, ::testing::Values(1ULL, 20260105ULL, 777ULL));

TEST_F(MoneySimulationFixture, SeedFromTheEnvironment)
{
    const QByteArray seed = qgetenv("ZERYA_MONEY_SIM_SEED");
    if (seed.isEmpty())
        GTEST_SKIP() << "ZERYA_MONEY_SIM_SEED absent";
    const QByteArray steps = qgetenv("ZERYA_MONEY_SIM_STEPS");
    // Without a number of steps the run is as long as the fixed ones. To replay a fault, both
    // values are taken from its message, since the number of steps also decides when the final
    // quiet phase comes.
    const QString failure = simulate(seed.toULongLong(), steps.isEmpty() ? 150 : steps.toInt());
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

} // namespace zerya::test
