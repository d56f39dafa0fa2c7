// A seeded run of the outbox against the embedded backend: sends, edits,
// renames, stage changes and money requests on a few conversations, mixed
// with network cuts, time-outs (some after the server applied the request),
// refusals, database errors and restarts, on the virtual clock. Between
// pauses where the network is back the queue must empty by itself; at the
// end nothing may be lost, applied twice or undone, the last edit wins and
// the local store agrees with the cloud.
//
// ZERYA_SIM_SEED (and ZERYA_SIM_STEPS) replays one run; ZERYA_SIM_LOG=1 adds
// the drain's log.

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "common/cloud/callable_client.h"
#include "common/db/connection.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/drira_duda_repository.h"
#include "store/tables/conversations_table.h"
#include "store/cloud_chat_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/outbox_drain.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "tests/sync/outbox_sim_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <ctime>
#include <iostream>
#include <random>
#include <stdexcept>

using namespace zerya;

namespace {

// simConversationPath spells the same tenant id inside its literal path. The two must agree,
// because the repositories receive this constant while the checks read the documents under that
// path.
const QString kSimTenant = QStringLiteral("t1");
constexpr int kSimConversations = 4;
// A run of 2000 steps pauses after steps 400, 800, 1200, 1600 and 2000, and run() adds one more
// pause after the loop.
constexpr int kSimQuietEvery = 400;

QString simConversationPath(const QString& c)
{
    return QStringLiteral("tenants/t1/conversations/") + c;
}

QString simMessagePath(const QString& c, const QString& id)
{
    return simConversationPath(c) + QStringLiteral("/messages/") + id;
}

// Every event delivered on the main thread, where the work of the drain,
// the repository and the tests resumes.
std::atomic<long> g_simEvents{0};

// Qt calls this hook before it delivers an event. Returning true would tell Qt that the event was
// already handled and would swallow it, so the hook counts and returns false.
bool countSimEvent(void**)
{
    // Events of worker threads are left out, since their number would say nothing about work still
    // to be resumed on the main thread. The instance is tested first because there may be no
    // application object yet or any more.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++g_simEvents;
    return false;
}

long deliveredEvents()
{
    // The function-local static registers the hook once per process, however many simulations run.
    // Events delivered before the first call are not counted, which does no harm because callers
    // compare two readings.
    static const bool registered = QInternal::registerCallback(QInternal::EventNotifyCallback, countSimEvent);
    Q_UNUSED(registered);
    return g_simEvents.load();
}

using test::simAwait;

// What was injected, printed after each run.
struct SimCounts {
    int cuts = 0;
    int internalErrors = 0;
    int slowCalls = 0;
    int lostAcks = 0;
    int refusals = 0;
    int upperCaseNetworkCodes = 0;
    int dbErrors = 0;
    int restarts = 0;
    int deliveries = 0;
    // A repeated request is normal after a lost answer, so it is counted for the report and not
    // treated as a failure. The ledger check decides whether the money is right.
    int moneyDuplicates = 0;
    int calls = 0;
};

// The cloud as the drain meets it: conversation writes go to the real
// repository over the embedded backend, money requests to functions played
// here that keep each request once by its unique key. Every fault is drawn
// from the run's own generator, never from timing.
struct SimWorld {
    // The mixed seed gives the faults a sequence of their own. With the bare seed this generator
    // would repeat the draws of OutboxSimulation::m_rng, and faults would follow the chosen
    // actions in lockstep.
    explicit SimWorld(quint64 seed) : rng(seed ^ 0x9e3779b97f4a7c15ULL) {}

    // Internal fails before the server applies anything, Slow waits before the server sees the
    // call, and LostAck applies the call and then withholds the answer.
    enum class Plan { Normal, Internal, Slow, LostAck };

    std::mt19937_64 rng;
    bool offline = false;
    std::shared_ptr<cloud::local::LocalBackend> backend;
    std::shared_ptr<data::FirestoreChatRepository> inner;
    SimCounts counts;

    // Failures that count toward giving up, per conversation or money key.
    QHash<QString, int> counted;
    QList<std::shared_ptr<Completion>> slow; // held before the server sees them
    QList<std::shared_ptr<Completion>> hung; // applied, the answer never comes
    QHash<QString, double> ledger;           // money key → amount booked
    QSet<QString> refusedKeys;               // money the server refuses for good
    QSet<QString> refusedTexts;              // message ids whose resend the rules refused
    QHash<QString, QString> delivered;       // message id → WhatsApp id

    // Gives 0 to n - 1, so n must be positive. Each use advances the generator, so an added or
    // removed draw changes what a given seed replays.
    int draw(int n) { return int(rng() % quint64(n)); }

    // The next call is held as if the server were slow (a restart then
    // comes while it is on its way).
    bool slowNext = false;

    // One draw from 0 to 99 picks the fate of a call: 0 to 2 is an internal error, 3 to 7 a slow
    // call, 8 to 11 a lost answer, the rest normal. A draw of 7, for instance, fails the first
    // test, passes the second and gives Slow.
    Plan plan()
    {
        // The request is used up by the first call that reads it, and no number is drawn for that
        // call.
        if (std::exchange(slowNext, false))
            return Plan::Slow;
        const int r = draw(100);
        if (r < 3)
            return Plan::Internal;
        if (r < 8)
            return Plan::Slow;
        if (r < 12)
            return Plan::LostAck;
        return Plan::Normal;
    }

    // Reads the document store on the backend's own worker, without going through the repository,
    // and waits for the answer. An empty result means the document does not exist.
    std::optional<QVariantMap> serverDoc(const QString& path)
    {
        return backend->runSync([path](cloud::local::LocalBackend& b) { return b.documents().get(path); });
    }

    // Several documents in one visit to the backend's worker.
    QList<std::optional<QVariantMap>> serverDocs(const QStringList& paths)
    {
        // The results keep the order of the paths, with an empty entry for a missing document,
        // because callers match them by index.
        return backend->runSync([paths](cloud::local::LocalBackend& b) {
            QList<std::optional<QVariantMap>> out;
            for (const QString& path : paths)
                out.append(b.documents().get(path));
            return out;
        });
    }
};

class SimulatedCloud final : public test::ReplaysOnlyCloud {
public:
    explicit SimulatedCloud(std::shared_ptr<SimWorld> world) : m_world(std::move(world)) {}

    // The arguments are taken by value because the coroutine can stay suspended long after the
    // caller's own variables are gone.
    QCoro::Task<void> sendTextAs(QString c, QString messageId, QString text, QDateTime clientAt,
                                 std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                 std::optional<QString> replyToWamid) override
    {
        // The local copy of the pointer keeps the world alive across suspensions, whatever happens
        // to this object meanwhile.
        const std::shared_ptr<SimWorld> w = m_world;
        // The rules let the app write a message only while it is pending.
        if (!w->offline) {
            const auto existing = w->serverDoc(simMessagePath(c, messageId));
            // This happens when a text was applied, its answer was lost, deliver() moved it to
            // "sent", and the drain sends it again. Half of such resends are refused here and the
            // other half go on to the repository, so both outcomes are exercised.
            if (existing && existing->value(QStringLiteral("status")).toString() != QLatin1String("pending") &&
                w->draw(2) == 0) {
                ++w->counts.calls;
                ++w->counts.refusals;
                // The refusal is entered under the conversation, so checkAttempts accepts one more
                // counted failure there.
                ++w->counted[c];
                // checkFinalState accepts a text row that was given up when its message id is in
                // this set.
                w->refusedTexts.insert(messageId);
                throw cloud::FirestoreException(QStringLiteral("permission-denied"),
                                                QStringLiteral("Missing or insufficient permissions."));
            }
        }
        // The write is wrapped in a function and not passed as a task, because a QCoro task starts
        // running as soon as it is created. through() can thus fail or hold the call before the
        // repository has done anything.
        std::function<QCoro::Task<void>()> op = [inner = w->inner, c, messageId, text, clientAt, replyToFromMe,
                                                  replyToText, replyToWamid] {
            return inner->sendTextAs(c, messageId, text, clientAt, replyToFromMe, replyToText, replyToWamid);
        };
        co_await through(c, std::move(op));
    }
    QCoro::Task<bool> messageOnServer(QString c, QString messageId) override
    {
        // The question goes straight to the repository: no fault is drawn for it and it is not
        // added to the call count.
        co_return co_await m_world->inner->messageOnServer(c, messageId);
    }
    QCoro::Task<void> renameContact(QString c, QString name) override
    {
        // The closure holds the repository itself and not this object, so a call held for a long
        // time keeps what it needs.
        std::function<QCoro::Task<void>()> op = [inner = m_world->inner, c, name] {
            return inner->renameContact(c, name);
        };
        co_await through(c, std::move(op));
    }
    QCoro::Task<void> setStage(QString c, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note) override
    {
        std::function<QCoro::Task<void>()> op = [inner = m_world->inner, c, stage, lostReason, note] {
            return inner->setStage(c, stage, lostReason, note);
        };
        co_await through(c, std::move(op));
    }
    QCoro::Task<void> updateCity(QString c, std::optional<QString> city) override
    {
        std::function<QCoro::Task<void>()> op = [inner = m_world->inner, c, city] {
            return inner->updateCity(c, city);
        };
        co_await through(c, std::move(op));
    }
    // The sale and the payment as their owners' replays send them.
    sync::OutboxKinds moneyKinds()
    {
        // The payload names used here, "iu" and "paid" for a sale, "payId" and "amount" for a
        // payment, must match what queueMoney writes and what laneOf reads.
        sync::OutboxKind sale;
        sale.kind = db::outbox_kind::registerOperation;
        // The function keeps a bare pointer to this object, which must therefore outlive the drain
        // that was given it. The simulation declares m_seam before m_drain, so the drain is
        // destroyed first.
        sale.replay = [this](sync::OutboxRequest r) {
            const QVariantMap& p = r.payload;
            return money(p.value(QStringLiteral("iu")).toString(), p.value(QStringLiteral("paid")).toDouble());
        };
        sync::OutboxKind payment;
        payment.kind = db::outbox_kind::registerPayment;
        payment.replay = [this](sync::OutboxRequest r) {
            const QVariantMap& p = r.payload;
            return money(p.value(QStringLiteral("payId")).toString(), p.value(QStringLiteral("amount")).toDouble());
        };
        return {sale, payment};
    }

private:
    // The gate is a by-value parameter, so the suspended coroutine shares its ownership even after
    // the list in SimWorld has let go of it.
    static QCoro::Task<void> hold(std::shared_ptr<Completion> gate) { co_await Completion::wait(gate); }

    // A conversation write: offline, the device's store keeps it until the
    // network is back (the drain's time-out ends the wait).
    QCoro::Task<void> through(QString lane, std::function<QCoro::Task<void>()> op)
    {
        const std::shared_ptr<SimWorld> w = m_world;
        ++w->counts.calls;
        // Offline, no fault is drawn: the operation goes to the repository, whose backend is
        // unreachable by then, and the cut itself is the fault.
        const SimWorld::Plan plan = w->offline ? SimWorld::Plan::Normal : w->plan();
        if (plan == SimWorld::Plan::Internal) {
            ++w->counts.internalErrors;
            // The lane is the conversation id, the same key laneOf derives from the row. With
            // another key checkAttempts would take a genuine server error for a counted network
            // failure.
            ++w->counted[lane];
            throw cloud::FirestoreException(QStringLiteral("internal"), QStringLiteral("Erreur interne du serveur."));
        }
        if (plan == SimWorld::Plan::Slow) {
            ++w->counts.slowCalls;
            auto gate = std::make_shared<Completion>();
            // The operation has not started yet. It reaches the repository when releaseSlowCalls
            // finishes this gate, possibly after a restart or after newer edits were queued.
            w->slow.append(gate);
            co_await hold(gate);
        }
        QCoro::Task<void> call = op();
        co_await std::move(call);
        // The write is already applied here, but the caller stays without an answer until its own
        // time-out. It then has to send the write again, which is how the run tests that a second
        // application changes nothing.
        if (plan == SimWorld::Plan::LostAck) {
            ++w->counts.lostAcks;
            auto gate = std::make_shared<Completion>();
            // Gates in this list are finished in tearDown and nowhere else, so during the run the
            // answer really does not come.
            w->hung.append(gate);
            co_await hold(gate);
        }
    }

    QCoro::Task<void> money(QString key, double amount)
    {
        const std::shared_ptr<SimWorld> w = m_world;
        ++w->counts.calls;
        // Nothing is added to counted on this branch. If the drain counted one of these errors as
        // an attempt, the row would exceed its allowance and checkAttempts would stop the run.
        if (w->offline) {
            // What a cut looks like: no answer at all, or the host's proxy
            // answering with its own status in capitals.
            switch (w->draw(3)) {
            case 0:
                throw data::CallableException::networkUnavailable();
            case 1:
                // The capital spelling matters: the drain has to recognise this as a network
                // failure too, or the row would move toward being given up during a cut.
                ++w->counts.upperCaseNetworkCodes;
                throw data::CallableException(QStringLiteral("Service indisponible."), QStringLiteral("UNAVAILABLE"));
            default:
                ++w->counts.upperCaseNetworkCodes;
                throw data::CallableException(QStringLiteral("Délai dépassé."), QStringLiteral("DEADLINE_EXCEEDED"));
            }
        }
        // The plan is drawn before the refusal is tested, so a refused key uses up a number as
        // well. Its plan is then ignored, and the refusal comes at once.
        const SimWorld::Plan plan = w->plan();
        if (w->refusedKeys.contains(key)) {
            ++w->counts.refusals;
            // Refusals count under the money key, which is also what laneOf returns for such a
            // row.
            ++w->counted[key];
            throw data::CallableException(QStringLiteral("Stock insuffisant."), QStringLiteral("FAILED_PRECONDITION"));
        }
        if (plan == SimWorld::Plan::Internal) {
            ++w->counts.internalErrors;
            ++w->counted[key];
            throw data::CallableException(QStringLiteral("Erreur (500)."), QStringLiteral("INTERNAL"));
        }
        if (plan == SimWorld::Plan::Slow) {
            ++w->counts.slowCalls;
            auto gate = std::make_shared<Completion>();
            w->slow.append(gate);
            co_await hold(gate);
        }
        // The first request under a key books the amount and later ones change nothing. If IU-7
        // books 50 and its answer is lost, the resend raises moneyDuplicates to 1 and the ledger
        // still holds 50.
        if (w->ledger.contains(key))
            ++w->counts.moneyDuplicates;
        else
            w->ledger.insert(key, amount);
        // The amount is in the ledger before the wait begins, so the resend after the time-out
        // takes the duplicate branch above.
        if (plan == SimWorld::Plan::LostAck) {
            ++w->counts.lostAcks;
            auto gate = std::make_shared<Completion>();
            w->hung.append(gate);
            co_await hold(gate);
        }
    }

    std::shared_ptr<SimWorld> m_world;
};

// The text carries a number that is not used twice in a run, so it is enough to find the message
// again, as localMessageId does.
struct SentText {
    QString conversationId;
    QString text;
};

// The key is what the ledger recognises a request by, and the amount is what it must hold for that
// key at the end.
struct QueuedMoney {
    QString localId;
    QString key;
    double amount = 0;
};

// What the user last asked for, updated as soon as the local edit has returned. An empty city
// means that it was taken away, which must also reach the cloud.
struct ConversationExpectation {
    QString name;
    std::optional<QString> stage;
    std::optional<QString> city;
};

class OutboxSimulation {
public:
    OutboxSimulation(quint64 seed, int steps) : m_seed(seed), m_steps(steps), m_rng(seed) {}

    // Empty when every check held, else what failed, with the seed and step.
    QString run()
    {
        // Processor time of the whole process, not elapsed time, so waiting on other threads does
        // not inflate the figure.
        const std::clock_t cpuStart = std::clock();
        // ZERYA_SIM_LOG=1 shows the drain's log, each line after its step.
        m_showLog = !qEnvironmentVariableIsEmpty("ZERYA_SIM_LOG");
        // The sink refers to this object, so it is removed again before run() returns.
        logging::setSink([this](const QString& line) { trace(line); });
        // A failed check throws, so that the run stops at the first fault with m_step still at the
        // guilty step, and tearDown still runs.
        try {
            setUp();
            for (m_step = 1; m_step <= m_steps; ++m_step) {
                oneStep();
                // The settle must come before the checks: it lets the action play out and reloads
                // m_rows, from which checkAttempts and checkRetryArmed read.
                settle();
                checkAttempts();
                checkRetryArmed();
                checkEditsNeverGoBack();
                if (m_step % kSimQuietEvery == 0)
                    quiet();
            }
            // Needed for step counts that are no multiple of 400, and it guarantees
            // checkFinalState a queue without unsent rows. With 500 steps, for example, the last
            // hundred have had no pause yet.
            quiet();
            checkFinalState();
        } catch (const std::exception& e) {
            m_failure = QString::fromUtf8(e.what());
        }
        tearDown();
        logging::setSink({});
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const SimCounts& c = m_world->counts;
        // The step is capped in the report because the loop leaves m_step one past the end: a full
        // run of 2000 stops at 2001. A failed run shows the step it reached.
        std::cout << QStringLiteral("[simulation] graine %1 : %2 pas, %3 s de CPU, %4 appels ; coupures %5, "
                                    "erreurs serveur %6, appels lents %7, accusés perdus %8, refus %9, "
                                    "codes réseau en capitales %10, erreurs de base %11, redémarrages %12, "
                                    "remises WhatsApp %13, argent reçu deux fois %14")
                         .arg(m_seed)
                         .arg(std::min(m_step, m_steps))
                         .arg(cpu, 0, 'f', 2)
                         .arg(c.calls)
                         .arg(c.cuts)
                         .arg(c.internalErrors)
                         .arg(c.slowCalls)
                         .arg(c.lostAcks)
                         .arg(c.refusals)
                         .arg(c.upperCaseNetworkCodes)
                         .arg(c.dbErrors)
                         .arg(c.restarts)
                         .arg(c.deliveries)
                         .arg(c.moneyDuplicates)
                         .toStdString()
                  << std::endl;
        if (m_failure.isEmpty())
            return {};
        // A step beyond the last means that the closing pause or the final checks failed. A
        // failure in setUp is reported as step 0.
        const QString step = m_step > m_steps ? QStringLiteral("fin") : QStringLiteral("pas %1").arg(m_step);
        // The failure text is inserted last, because a later arg() call would replace any place
        // marker that the text itself contains.
        return QStringLiteral("graine %1, %2 (ZERYA_SIM_SEED=%1 ZERYA_SIM_STEPS=%3) : %4")
            .arg(m_seed)
            .arg(step)
            .arg(m_steps)
            .arg(m_failure);
    }

private:
    // The exception text is UTF-8, which run() reads back as such. Since this does not return,
    // callers can dereference an optional right after testing it.
    [[noreturn]] static void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

    void trace(const QString& line) const
    {
        if (m_showLog)
            std::cerr << "pas " << m_step << " : " << line.toStdString() << std::endl;
    }

    // Chooses the user's actions and is separate from SimWorld::draw, which chooses the faults.
    // The range is 0 to n - 1.
    int draw(int n) { return int(m_rng() % quint64(n)); }
    QString conversation(int i) const { return QStringLiteral("24381000000%1").arg(i + 1); }
    QString anyConversation() { return conversation(draw(kSimConversations)); }

    void setUp()
    {
        // The order below matters: the repository needs the signed-in backend, the seam needs the
        // repository, and openDatabase hands the seam to the local repository.
        m_cloud.signInAs(QStringLiteral("tenant_admin"));
        m_world->backend = m_cloud.backend;
        m_world->inner = std::make_shared<data::FirestoreChatRepository>(kSimTenant, QStringLiteral("Awa"),
                                                                         m_cloud.documents(), m_cloud.storage());
        m_seam = std::make_shared<SimulatedCloud>(m_world);
        openDatabase();
        for (int i = 0; i < kSimConversations; ++i) {
            const QString c = conversation(i);
            // The starting name and city carry no number. checkEditsNeverGoBack reads "Client A"
            // and "Goma" as 0, so the first numbered edit counts as newer.
            ConversationExpectation e{QStringLiteral("Client %1").arg(QChar(u'A' + i)), QStringLiteral("Nouveau"),
                                      QStringLiteral("Goma")};
            m_expected.insert(c, e);
            const QVariantMap doc{{QStringLiteral("contactName"), e.name},
                                  {QStringLiteral("contactNameLower"), e.name.toLower()},
                                  {QStringLiteral("stage"), *e.stage},
                                  {QStringLiteral("city"), *e.city},
                                  {QStringLiteral("status"), QStringLiteral("open")}};
            // The starting state is written directly to both sides, without the outbox, so that
            // they agree before the first step and the queue begins empty.
            simAwait(m_cloud.documents()->doc(simConversationPath(c)).set(doc));
            db::ConversationsCompanion row = db::ConversationsCompanion::insert(c, kSimTenant, m_clock.nowMs());
            row.set(db::conversations::contactName, e.name);
            row.set(db::conversations::contactNameLower, e.name.toLower());
            row.set(db::conversations::stage, e.stage);
            row.set(db::conversations::city, e.city);
            const auto [sql, args] = row.insertSql(db::Companion::OnConflict::Fail);
            simAwait(m_db->connection().execute(sql, args));
        }
        test::drainEvents();
        // Must run before the drain starts, since it measures what a database wait costs while
        // nothing else is going on.
        calibrate();
        startDrain();
        settle();
    }

    void tearDown()
    {
        // The list is emptied before the gates are finished, because a resumed call can lead to a
        // new one that adds to the same list while the loop is running. The error ends the held
        // call instead of letting it go on to the server.
        for (const auto& gate : std::exchange(m_world->slow, {}))
            gate->finish(std::make_exception_ptr(data::CallableException::networkUnavailable()));
        for (const auto& gate : std::exchange(m_world->hung, {}))
            gate->finish(std::make_exception_ptr(data::CallableException::networkUnavailable()));
        if (m_drain)
            m_drain->dispose();
        m_cloud.faults()->clear();
        m_world->offline = false;
        test::drainEvents();
        // The drain is destroyed after its current pass has ended. The faults were lifted just
        // above so that the pass does not keep waiting on an unreachable backend.
        test::waitUntil([this] { return !m_drain || !m_drain->isRunning(); });
        m_drain.reset();
        m_repo.reset();
        m_db.reset();
        // Calls left over from earlier restarts may still hold their database. They must let go of
        // it before the temporary directory that contains the file is removed.
        test::waitUntil([this] { return liveOldDatabases() == 0; });
        test::drainEvents();
    }

    // A database error on every outbox update or deletion while armed:
    // a trigger of this connection only.
    void openDatabase()
    {
        // The path is the same at each opening, so after a restart the new process finds the rows
        // that the old one left in the queue.
        m_db = db::AppDatabase::open(m_dir.filePath(QStringLiteral("zerya.sqlite")));
        simAwait(m_db->ready());
        // Nothing here needs to survive a power cut.
        simAwait(m_db->connection().executeScript(QStringLiteral(
            "PRAGMA synchronous = OFF;"
            "CREATE TEMP TABLE panne(active INTEGER NOT NULL);"
            "INSERT INTO panne VALUES (0);"
            "CREATE TEMP TRIGGER panne_maj BEFORE UPDATE ON main.outbox WHEN (SELECT active FROM temp.panne) = 1 "
            "BEGIN SELECT RAISE(ABORT, 'disque plein (simulé)'); END;"
            "CREATE TEMP TRIGGER panne_sup BEFORE DELETE ON main.outbox WHEN (SELECT active FROM temp.panne) = 1 "
            "BEGIN SELECT RAISE(ABORT, 'disque plein (simulé)'); END;")));
        data::ChatSyncHooks hooks;
        // The drain is looked up when the hook fires, not when it is made: the repository exists
        // before the drain does, both in setUp and in restart.
        hooks.pokeOutbox = [this] {
            if (m_drain)
                m_drain->poke();
        };
        m_repo = std::make_shared<data::DriraDudaRepository>(kSimTenant, m_db, m_seam, QStringLiteral("Awa"), hooks);
    }

    void startDrain()
    {
        m_drain = std::make_unique<sync::OutboxDrain>(m_db, kSimTenant, m_seam, sync::OutboxLimits{},
                                                      m_seam->moneyKinds());
        // Rows may already be waiting in the file from before a restart, and no new edit would
        // wake the drain for them.
        m_drain->poke();
    }

    int liveOldDatabases()
    {
        // The entries whose database is gone are dropped first, so the result counts those that
        // something still holds, such as a call on its way.
        std::erase_if(m_oldDatabases, [](const std::weak_ptr<db::AppDatabase>& w) { return w.expired(); });
        return int(m_oldDatabases.size());
    }

    // Runs everything the last action set off until nothing moves: a round
    // waits for the backend's worker and for every open database's queue,
    // then for the answers they posted; the system is still when a round
    // delivers no more events than an idle one.
    void settle()
    {
        // The bound turns an endless exchange of events, such as a drain retrying without pause,
        // into a reported failure instead of a hanging test.
        for (int round = 0; round < 1000; ++round) {
            if (quietRound()) {
                // This snapshot is what the checks and queueEmpty read until the next settle. The
                // order by rowid keeps the rows in a stable order.
                m_rows = simAwait(m_db->connection().select(QStringLiteral("SELECT * FROM outbox ORDER BY rowid")));
                return;
            }
        }
        fail(QStringLiteral("le système ne se stabilise pas"));
    }

    bool quietRound()
    {
        // The round compares the events delivered with those its own waits account for. With one
        // open database and one event per wait, the two waits explain 2 events; a third means
        // something else moved, and another round is needed.
        const long before = deliveredEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // An empty job on the backend's worker returns once the jobs queued before it have run.
        // The answers they posted are then delivered by the next line.
        m_cloud.backend->runSync([](cloud::local::LocalBackend&) {});
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        long own = 0;
        // Databases from before a restart are included, because an old drain's work there can
        // still post events to the main thread.
        for (const auto& weak : m_oldDatabases) {
            if (auto old = weak.lock())
                own += barrier(*old);
        }
        own += barrier(*m_db);
        return deliveredEvents() - before <= own;
    }

    // Waits for every job queued on the database, the writer's then the
    // reader's (reads and live queries have their own handle); the events
    // these waits delivered themselves.
    long barrier(db::AppDatabase& database)
    {
        db::Connection& connection = database.connection();
        long own = waitFor([&connection] { return connection.execute(QStringLiteral("SELECT 1")); });
        // This lambda is itself a coroutine and reads its capture from the lambda object, not from
        // its own frame. waitFor keeps that object as a parameter until the job is done, so the
        // reference stays valid.
        own += waitFor([&connection]() -> QCoro::Task<void> { co_await connection.select(QStringLiteral("SELECT 1")); });
        return own;
    }

    // Runs one database job to its end; the events its wait delivered
    // itself (none when it was done before it could wait).
    template<class Start>
    long waitFor(Start start)
    {
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await start();
            done = true;
        };
        // The task must be kept in a variable while the loop runs. It starts at once, and done may
        // already be true here if nothing made it wait.
        auto runner = run();
        if (done)
            return 0;
        // The loop blocks until an event arrives instead of spinning, and handles the other events
        // that come in meanwhile.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The calibrated figure is returned, not the number of events just seen. A measured count
        // would include events of other work and make quietRound take a busy system for a still
        // one.
        return m_eventsPerWait;
    }

    // How many events a database wait delivers on an idle system.
    void calibrate()
    {
        // waitFor returns this value when it had to wait, and the loop below recognises a real
        // wait by a result above 0. It must therefore be positive before the first measurement.
        m_eventsPerWait = 1;
        long fewest = 1000;
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const long before = deliveredEvents();
            db::Connection& connection = m_db->connection();
            // Jobs that finished without waiting are skipped. The smallest of the other readings
            // is kept because stray events can only add to it: 3, 2 and 2 give 2.
            if (waitFor([&connection] { return connection.execute(QStringLiteral("SELECT 1")); }) > 0)
                fewest = std::min(fewest, deliveredEvents() - before);
        }
        // The starting value of 1000 still in place means that none of the twenty jobs had to
        // wait, and the default of 1 stays.
        if (fewest < 1000)
            m_eventsPerWait = fewest;
    }

    // Network failures never count toward giving up: a row's counted
    // failures are never more than the server's errors and refusals.
    void checkAttempts()
    {
        // The failures of the rows still queued are summed by lane. The server's tally is not
        // reduced when a row succeeds and leaves, so the sum may be lower but not higher: with 2
        // errors given, a sum of 3 means a cut was counted.
        QHash<QString, qint64> attempts;
        for (const db::SqlRow& r : m_rows) {
            const qint64 n = r.value(u"attempts").toLongLong();
            if (n > 0)
                attempts[laneOf(db::OutboxRow::fromRow(r))] += n;
        }
        for (auto it = attempts.cbegin(); it != attempts.cend(); ++it) {
            if (it.value() > m_world->counted.value(it.key()))
                fail(QStringLiteral("%1 échec(s) compté(s) pour %2, le serveur n'en a donné que %3 : une panne de "
                                    "réseau a été comptée")
                         .arg(it.value())
                         .arg(it.key())
                         .arg(m_world->counted.value(it.key())));
        }
    }

    // An idle drain with rows still to send has its next pass on a timer.
    void checkRetryArmed()
    {
        // The test applies to an idle drain. It is skipped while a pass is running, while a
        // database from before a restart is still held, or while a slow call has not been let
        // through.
        if (!m_drain || m_drain->isRunning() || liveOldDatabases() > 0 || !m_world->slow.isEmpty())
            return;
        for (const db::SqlRow& r : m_rows) {
            const db::OutboxRow row = db::OutboxRow::fromRow(r);
            // Rows marked failed have been given up and need no timer. For the others, one pending
            // timer on the virtual clock is enough.
            if (row.status != db::outbox_status::failed && m_clock.pendingTimers() == 0)
                fail(QStringLiteral("file à l'arrêt sans reprise programmée : %1").arg(describeQueue()));
        }
    }

    // Names and cities carry increasing numbers: the cloud never goes back
    // to an older one.
    void checkEditsNeverGoBack()
    {
        // The stage is not listed because its values carry no number and may rightly return to an
        // earlier one. checkFinalState compares it at the end.
        static const char* const fields[] = {"contactName", "city"};
        QStringList paths;
        for (int i = 0; i < kSimConversations; ++i)
            paths << simConversationPath(conversation(i));
        const QList<std::optional<QVariantMap>> docs = m_world->serverDocs(paths);
        for (int i = 0; i < kSimConversations; ++i) {
            const QString c = conversation(i);
            const QVariantMap doc = docs.at(i).value_or(QVariantMap());
            for (const char* field : fields) {
                const QString key = QString::fromLatin1(field);
                const QVariant value = doc.value(key);
                if (!value.isValid() || value.isNull())
                    continue; // a city taken away carries no number
                // The last word is the number: "Nom 57" gives 57 and "Goma 58" gives 58. A word
                // that is no number gives 0.
                const int serial = value.toString().section(QLatin1Char(' '), -1).toInt();
                const int seen = m_cloudSerials.value(c + QLatin1Char('/') + key);
                // An equal number passes, since the value is usually unchanged from the step
                // before. If 57 was seen and the cloud now shows 52, an old write has overwritten
                // a newer one.
                if (serial < seen)
                    fail(QStringLiteral("modification défaite dans le cloud pour %1 : %2 « %3 » après le n° %4")
                             .arg(c, key, value.toString())
                             .arg(seen));
                m_cloudSerials[c + QLatin1Char('/') + key] = serial;
            }
        }
    }

    // Must return the same key under which SimulatedCloud counts its errors: the request's unique
    // key for money, the conversation id for the rest.
    QString laneOf(const db::OutboxRow& row) const
    {
        if (row.kind == db::outbox_kind::registerOperation || row.kind == db::outbox_kind::registerPayment) {
            const QVariantMap p = QJsonDocument::fromJson(row.payloadJson.toUtf8()).object().toVariantMap();
            const QString iu = p.value(QStringLiteral("iu")).toString();
            // A sale carries "iu" and a payment "payId", so an empty first value means the row is
            // a payment.
            return iu.isEmpty() ? p.value(QStringLiteral("payId")).toString() : iu;
        }
        return row.conversationId.value_or(QString());
    }

    // Time moves on. Calls the server is slow to take arrive first: a call
    // is never held past its own time-out.
    void tick(qint64 ms)
    {
        trace(QStringLiteral("[SIM] +%1 ms").arg(ms));
        // One slice per two seconds, at least 1 and at most 4. So 200 ms is a single slice, 5000
        // ms two of 2500, and 300000 ms four of 75000.
        const int slices = int(std::min<qint64>(4, std::max<qint64>(1, ms / 2000)));
        for (int i = 0; i < slices; ++i) {
            releaseSlowCalls();
            m_clock.advance(ms / slices);
            // Calls started by a timer in this slice must be under way before the next one begins,
            // so that releaseSlowCalls can find those that are held.
            settle();
        }
    }

    // One at a time, in the order they came.
    void releaseSlowCalls()
    {
        while (!m_world->slow.isEmpty()) {
            trace(QStringLiteral("[SIM] appel lent reçu par le serveur"));
            // The gate leaves the list before it is finished, since finishing can resume the
            // drain, whose next call may append a gate of its own. The loop then lets that one
            // through as well.
            m_world->slow.takeFirst()->finish();
            settle();
        }
    }

    void cut()
    {
        if (m_world->offline)
            return;
        ++m_world->counts.cuts;
        trace(QStringLiteral("[SIM] coupure du réseau"));
        // The flag governs the money functions played here and the fixture's fault governs the
        // repository. They must change together, or half of the cloud would stay reachable.
        m_world->offline = true;
        m_cloud.faults()->setUnreachable(true);
    }

    void restoreNetwork()
    {
        if (!m_world->offline)
            return;
        m_world->offline = false;
        m_cloud.faults()->setUnreachable(false);
        trace(QStringLiteral("[SIM] réseau rétabli"));
        // Told last, because the drain may send at once and would otherwise still meet the cut.
        m_drain->reseauRetabli();
    }

    void oneStep()
    {
        // The limits are cumulative: 20 in 100 steps send a text, the next 13 rename, and so on
        // down to the last 9, which just wake the drain. Moving a limit or adding a draw changes
        // the run that a known seed produces.
        const int r = draw(100);
        if (r < 20)
            sendText();
        else if (r < 33)
            rename(anyConversation());
        else if (r < 42)
            stage();
        else if (r < 49)
            city(anyConversation());
        else if (r < 58)
            queueMoney();
        else if (r < 72) {
            // From a fraction of a second to five minutes, so that steps fall both inside and well
            // beyond short waits.
            static const qint64 spans[] = {200, 1500, 5000, 9000, 30'000, 95'000, 300'000};
            tick(spans[draw(7)]);
        } else if (r < 77)
            m_world->offline ? restoreNetwork() : cut();
        else if (r < 82)
            deliver();
        else if (r < 86)
            databaseError();
        else if (r < 88)
            restart();
        else if (r < 91)
            releaseSlowCalls();
        else
            m_drain->poke();
    }

    void sendText()
    {
        const QString c = anyConversation();
        const QString text = QStringLiteral("Message %1").arg(++m_serial);
        simAwait(m_repo->sendText(c, text));
        m_texts.append({c, text});
        // The id is made by the repository, so it is read back from the local row. deliver() uses
        // the pair to look for the text in the cloud.
        if (const auto id = localMessageId(m_texts.last()))
            m_undelivered << c + QLatin1Char('/') + *id;
    }

    void rename(const QString& c)
    {
        const QString name = QStringLiteral("Nom %1").arg(++m_serial);
        trace(QStringLiteral("[SIM] renommage %1 « %2 »").arg(c, name));
        simAwait(m_repo->renameContact(c, name));
        // Recorded after the local write has returned, while the cloud may learn of it much later
        // or after several failures.
        m_expected[c].name = name;
    }

    void stage()
    {
        // The values repeat, so going back from "Gagné" to "Devis" is a legitimate edit and the
        // last one made is what counts.
        static const char* const stages[] = {"Nouveau", "Devis", "Négociation", "Gagné"};
        const QString c = anyConversation();
        const QString s = QString::fromUtf8(stages[draw(4)]);
        simAwait(m_repo->setStage(c, s, std::nullopt, std::nullopt));
        m_expected[c].stage = s;
    }

    void city(const QString& c)
    {
        static const char* const cities[] = {"Goma", "Bukavu", "Kinshasa", ""};
        const QString name = QString::fromUtf8(cities[draw(4)]);
        // The empty entry stands for removing the city and uses no number. The other cities get
        // the next one, for example "Bukavu 12", so that a repeated city can still be told apart
        // by age.
        const std::optional<QString> value =
            name.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("%1 %2").arg(name).arg(++m_serial));
        trace(QStringLiteral("[SIM] ville %1 « %2 »").arg(c, value.value_or(QStringLiteral("-"))));
        simAwait(m_repo->updateCity(c, value));
        m_expected[c].city = value;
    }

    void queueMoney()
    {
        // Two requests in three are sales, the others payments.
        const bool sale = draw(3) != 0;
        const QString key = (sale ? QStringLiteral("IU-%1") : QStringLiteral("PAY-%1")).arg(++m_serial);
        // Whole numbers from 5 to 204, which a double holds exactly, so the final check can
        // compare them with plain equality.
        const double amount = 5 + draw(200);
        // One request in twenty is refused for good. The key is entered before the row is queued,
        // so the refusal holds from the first attempt on.
        if (draw(20) == 0)
            m_world->refusedKeys.insert(key);
        const QVariantMap payload = sale ? QVariantMap{{QStringLiteral("iu"), key}, {QStringLiteral("paid"), amount}}
                                         : QVariantMap{{QStringLiteral("payId"), key}, {QStringLiteral("amount"), amount}};
        const QString id = QStringLiteral("argent-%1").arg(m_serial);
        simAwait(test::queueMoneyRow(m_db, kSimTenant, id,
                                     sale ? db::outbox_kind::registerOperation : db::outbox_kind::registerPayment,
                                     payload, m_clock.nowMs()));
        m_money.append({id, key, amount});
        // The row was put into the outbox without the repository, whose hook would otherwise have
        // woken the drain.
        m_drain->poke();
    }

    // The server hands the texts it has to WhatsApp: their status and
    // WhatsApp id are the server's from then on.
    void deliver()
    {
        QStringList waiting;
        QList<cloud::Write> writes;
        QStringList paths;
        // An entry is "conversation/id": the part before the first slash names the conversation
        // and the rest the message. The paths keep the order of m_undelivered, since the loop
        // below uses one index for both.
        for (const QString& key : std::as_const(m_undelivered))
            paths << simMessagePath(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1));
        const QList<std::optional<QVariantMap>> docs = m_world->serverDocs(paths);
        for (qsizetype i = 0; i < m_undelivered.size(); ++i) {
            const QString& key = m_undelivered.at(i);
            const QString id = key.section(QLatin1Char('/'), 1);
            const QString& path = paths.at(i);
            const auto& doc = docs.at(i);
            // A text that has not reached the cloud yet stays on the list for a later delivery.
            if (!doc || doc->value(QStringLiteral("status")).toString() != QLatin1String("pending")) {
                waiting << key;
                continue;
            }
            const QString wamid = QStringLiteral("wamid.HBg%1").arg(++m_serial);
            // An update limited to the two fields the server owns, leaving the text as the app
            // wrote it. A later resend from the app must not put them back.
            writes.append({cloud::WriteKind::Update, path,
                           {{QStringLiteral("status"), QStringLiteral("sent")}, {QStringLiteral("wamid"), wamid}}});
            // Remembered so that checkFinalState can verify that this exact id is still there
            // after later resends.
            m_world->delivered.insert(id, wamid);
            ++m_world->counts.deliveries;
        }
        m_undelivered = waiting;
        if (!writes.isEmpty())
            m_cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    std::optional<QString> localMessageId(const SentText& t)
    {
        const auto r = simAwait(m_db->connection().selectOne(
            QStringLiteral("SELECT id FROM messages WHERE tenant_id = ? AND conversation_id = ? AND message_text = ?"),
            {kSimTenant, t.conversationId, t.text}));
        if (!r)
            return std::nullopt;
        return r->text(u"id");
    }

    void databaseError()
    {
        ++m_world->counts.dbErrors;
        trace(QStringLiteral("[SIM] erreurs de base armées"));
        // From here on the drain can still read the queue and call the cloud, but it cannot record
        // the result: updates and deletions of outbox rows abort, while new rows could still be
        // added.
        simAwait(m_db->connection().execute(QStringLiteral("UPDATE temp.panne SET active = 1")));
        m_drain->poke();
        // Half the time the clock also moves by 1000 to 4999 ms, so that timers due in that span
        // fire while the database is failing.
        if (draw(2) == 0)
            m_clock.advance(1000 + draw(4000));
        // The drain must meet the errors before they are switched off, so the system is brought to
        // rest while they are still armed.
        settle();
        simAwait(m_db->connection().execute(QStringLiteral("UPDATE temp.panne SET active = 0")));
    }

    // The process starts again on the same file while the old drain's call
    // may still be on its way.
    void restart()
    {
        ++m_world->counts.restarts;
        // Half the time the user edits a conversation just before and just
        // after, and the first edit is still on its way when the process
        // starts again.
        const bool aroundAnEdit = !m_world->offline && draw(2) == 0;
        // The conversation and the kind of edit are fixed once, so that both edits around the
        // restart touch the same field and the second one must win.
        const QString c = anyConversation();
        const bool renaming = draw(2) == 0;
        if (aroundAnEdit) {
            m_world->slowNext = true;
            renaming ? rename(c) : city(c);
            settle();
            // The edit may not have led to a call, for instance if the drain was waiting to retry.
            // A request left standing would then hold back some unrelated later call.
            m_world->slowNext = false;
        }
        trace(QStringLiteral("[SIM] redémarrage (%1 appel(s) lent(s) en cours)").arg(m_world->slow.size()));
        m_drain.reset();
        // Kept as a weak pointer before the last strong ones held here are dropped. The old
        // drain's unfinished call may keep the database open, and quietRound and tearDown need to
        // know.
        m_oldDatabases.push_back(m_db);
        m_repo.reset();
        m_db.reset();
        openDatabase();
        startDrain();
        if (aroundAnEdit) {
            settle();
            // The first edit may still be held as a slow call while this one is sent. If it
            // reached the cloud afterwards and took effect, the number there would drop and
            // checkEditsNeverGoBack would report it.
            renaming ? rename(c) : city(c);
        }
    }

    // The network is back and nothing new is queued: the queue must empty
    // by itself, on its timers.
    void quiet()
    {
        releaseSlowCalls();
        restoreNetwork();
        settle();
        // Up to thirty virtual minutes pass without a wake-up from here, so the drain has to rely
        // on its own timers. A queue that empties sooner ends the loop.
        for (int minute = 0; minute < 30 && !queueEmpty(); ++minute)
            tick(60'000);
        if (!queueEmpty())
            fail(QStringLiteral("la file ne se vide pas, réseau rétabli : %1").arg(describeQueue()));
    }

    // Rows given up do not count, since nothing more will be sent for them. The answer comes from
    // the snapshot in m_rows and is as recent as the last settle.
    bool queueEmpty() const
    {
        for (const db::SqlRow& r : m_rows) {
            if (db::OutboxRow::fromRow(r).status != db::outbox_status::failed)
                return false;
        }
        return true;
    }

    QString describeQueue() const
    {
        QStringList out;
        for (const db::SqlRow& r : m_rows) {
            const db::OutboxRow row = db::OutboxRow::fromRow(r);
            out << QStringLiteral("%1 %2 %3 (%4 échecs, %5)")
                       .arg(row.kind, laneOf(row), row.status)
                       .arg(row.attempts)
                       .arg(row.lastError.value_or(QString()));
        }
        return out.join(QStringLiteral(" ; "));
    }

    // Relies on the pause just before it: any row still in m_rows has been given up, so each must
    // be explained by a refusal.
    void checkFinalState()
    {
        // Rows given up: only those the server refused for good.
        for (const db::SqlRow& r : m_rows) {
            const db::OutboxRow row = db::OutboxRow::fromRow(r);
            const bool refusedMoney = m_world->refusedKeys.contains(laneOf(row));
            // A refused resend is no loss, because the text was already in the cloud. The checks
            // on texts further down confirm it.
            const bool refusedText = row.kind == db::outbox_kind::sendText &&
                                     m_world->refusedTexts.contains(row.optimisticMessageId.value_or(QString()));
            if (!refusedMoney && !refusedText)
                fail(QStringLiteral("écriture perdue : %1 %2 abandonnée (%3)")
                         .arg(row.kind, laneOf(row), row.lastError.value_or(QString())));
        }

        // Money: each request booked once, none refused booked.
        for (const QueuedMoney& m : m_money) {
            const bool refused = m_world->refusedKeys.contains(m.key);
            if (refused && m_world->ledger.contains(m.key))
                fail(QStringLiteral("argent refusé enregistré : ") + m.key);
            // A missing key reads as -1, which can equal no amount, as the smallest is 5. The same
            // test thus finds both a request that was never booked and one booked with a wrong
            // amount.
            if (!refused && m_world->ledger.value(m.key, -1) != m.amount)
                fail(QStringLiteral("argent perdu : ") + m.key);
        }

        // Conversations: the last edit wins, here and in the cloud.
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
            const QString& c = it.key();
            const ConversationExpectation& e = it.value();
            const QVariantMap cloudDoc = m_world->serverDoc(simConversationPath(c)).value_or(QVariantMap());
            const auto local = simAwait(m_db->connection().selectOne(
                QStringLiteral("SELECT contact_name, stage, city FROM conversations WHERE tenant_id = ? AND id = ?"),
                {kSimTenant, c}));
            if (!local)
                fail(QStringLiteral("conversation locale disparue : ") + c);
            // An absent field and a null one both become an empty optional, so a removed city
            // matches the expectation whichever way it is stored.
            const auto cloudText = [&cloudDoc](const char* key) -> std::optional<QString> {
                const QVariant v = cloudDoc.value(QString::fromLatin1(key));
                return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
            };
            const auto localText = [&local](const char* key) -> std::optional<QString> {
                const QVariant v = local->value(QString::fromLatin1(key));
                return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
            };
            const struct {
                const char* what;
                std::optional<QString> expected, cloud, local;
            } fields[] = {
                {"nom", e.name, cloudText("contactName"), localText("contact_name")},
                {"étape", e.stage, cloudText("stage"), localText("stage")},
                {"ville", e.city, cloudText("city"), localText("city")},
            };
            for (const auto& f : fields) {
                // Both sides are compared with the user's last edit and not just with each other,
                // since they could agree on an older value.
                if (f.cloud != f.expected || f.local != f.expected)
                    fail(QStringLiteral("%1 de %2 : attendu « %3 », cloud « %4 », local « %5 »")
                             .arg(QString::fromUtf8(f.what), c, f.expected.value_or("-"), f.cloud.value_or("-"),
                                  f.local.value_or("-")));
            }
        }

        // Texts: each once in the cloud, what the server recorded kept, and
        // none shown as failed here while the cloud has it.
        QHash<QString, int> perConversation;
        for (const SentText& t : m_texts) {
            const std::optional<QString> id = localMessageId(t);
            if (!id)
                fail(QStringLiteral("message local disparu : ") + t.text);
            ++perConversation[t.conversationId];
            const auto doc = m_world->serverDoc(simMessagePath(t.conversationId, *id));
            // Looked up under the local id: the message must be in the cloud under the very id the
            // app gave it.
            if (!doc)
                fail(QStringLiteral("message perdu : ") + t.text);
            if (doc->value(QStringLiteral("text")).toString() != t.text)
                fail(QStringLiteral("texte altéré : ") + t.text);
            // Applies to texts that deliver() handed over. A resend that put "pending" back or
            // dropped the id would show here.
            if (const auto wamid = m_world->delivered.constFind(*id); wamid != m_world->delivered.constEnd()) {
                if (doc->value(QStringLiteral("status")).toString() != QLatin1String("sent") ||
                    doc->value(QStringLiteral("wamid")).toString() != *wamid)
                    fail(QStringLiteral("état du serveur défait pour « %1 » : statut « %2 », wamid « %3 »")
                             .arg(t.text, doc->value(QStringLiteral("status")).toString(),
                                  doc->value(QStringLiteral("wamid")).toString()));
            }
            const auto status = simAwait(m_db->connection().selectOne(
                QStringLiteral("SELECT status FROM messages WHERE tenant_id = ? AND id = ?"), {kSimTenant, *id}));
            // A resend may have been refused and its row given up, yet the text did arrive, so the
            // user must not see it as failed.
            if (status && status->text(u"status") == QLatin1String("failed"))
                fail(QStringLiteral("« %1 » marqué en échec ici alors que le cloud l'a").arg(t.text));
        }
        for (int i = 0; i < kSimConversations; ++i) {
            const QString c = conversation(i);
            const QString path = simConversationPath(c) + QStringLiteral("/messages");
            const qint64 inCloud = m_cloud.backend->runSync([path](cloud::local::LocalBackend& b) {
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                return b.documents().count(spec);
            });
            // The loop above found each text by its id, so a higher count betrays a copy under
            // another id: 3 texts sent and 4 documents found, for example.
            if (inCloud != perConversation.value(c))
                fail(QStringLiteral("%1 message(s) dans le cloud pour %2 au lieu de %3")
                         .arg(inCloud)
                         .arg(c)
                         .arg(perConversation.value(c)));
        }
    }

    const quint64 m_seed;
    const int m_steps;
    std::mt19937_64 m_rng;
    int m_step = 0;
    // One counter for texts, names, cities, money keys and WhatsApp ids. It is not reset by
    // restart(), so numbers stay unique and a larger one always means a later action.
    int m_serial = 0;
    QString m_failure;
    bool m_showLog = false;

    VirtualClock m_clock;
    // Declared right after the clock and before the fixture, the database and the drain, so that
    // these are created and destroyed while the virtual clock is in place.
    ScopedClock m_scope{m_clock};
    QTemporaryDir m_dir;
    test::CloudFixture m_cloud;
    // The initialiser reads m_seed, which must therefore stay declared earlier.
    std::shared_ptr<SimWorld> m_world = std::make_shared<SimWorld>(m_seed);
    std::shared_ptr<SimulatedCloud> m_seam;
    std::shared_ptr<db::AppDatabase> m_db;
    std::vector<std::weak_ptr<db::AppDatabase>> m_oldDatabases;
    std::shared_ptr<data::DriraDudaRepository> m_repo;
    std::unique_ptr<sync::OutboxDrain> m_drain;
    QList<db::SqlRow> m_rows; // the outbox at the last settle
    long m_eventsPerWait = 1;

    QHash<QString, ConversationExpectation> m_expected;
    QHash<QString, int> m_cloudSerials; // "conversation/field" → number last seen in the cloud
    QStringList m_undelivered; // message ids the server has not handed to WhatsApp
    QList<SentText> m_texts;
    QList<QueuedMoney> m_money;
};

class OutboxSimulationTest : public ::testing::TestWithParam<quint64> {};

} // namespace

TEST_P(OutboxSimulationTest, NothingLostDoubledOrUndone)
{
    // Each seed builds its own simulation, with its own directory, backend and clock, so the cases
    // do not influence one another.
    OutboxSimulation sim(GetParam(), 2000);
    const QString failure = sim.run();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// Fixed seeds make the ordinary test run repeat the same three scenarios. Other seeds go through
// the environment test below.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, OutboxSimulationTest, ::testing::Values(1ULL, 20260105ULL, 424242ULL));

TEST(OutboxSimulationReplay, SeedFromTheEnvironment)
{
    const QByteArray seed = qgetenv("ZERYA_SIM_SEED");
    // Without a seed the test is reported as skipped, not as passed.
    if (seed.isEmpty())
        GTEST_SKIP() << "ZERYA_SIM_SEED absent";
    const QByteArray steps = qgetenv("ZERYA_SIM_STEPS");
    // The seed is read as a decimal number, and text that is no number becomes 0. An unreadable
    // step count also gives 0, which leaves the set-up, one pause and the final checks.
    OutboxSimulation sim(seed.toULongLong(), steps.isEmpty() ? 2000 : steps.toInt());
    const QString failure = sim.run();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}
