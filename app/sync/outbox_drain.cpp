#include "sync/outbox_drain.h"

#include "sync/chat_outbox_kinds.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/subscription.h"
#include "base/timeout.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/network_service.h"
#include "common/db/connection.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/outbox_table.h"
#include "store/cloud_chat_repository.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace zerya::sync {

namespace ostatus = db::outbox_status;

namespace {

// What a call ended with, kept while it cannot be written.
struct Outcome {
    bool delivered = false;
    qint64 attempts = 0;
    QString error;
    QString status;
    db::OutboxRow row;
};

// Shared by every drain of one local database. Passes take turns, so a
// drain disposed at sign-out that still waits on the cloud with a row in
// flight writes what became of it before the next drain's pass puts
// "in_flight" rows back to "pending" and sends them again. Outcomes that
// could not be written (the database failed) wait here for the next pass
// of any drain, so a call that went through is not made twice.
struct DatabaseTurns {
    bool held = false;
    std::deque<std::shared_ptr<Completion>> waiting;
    QHash<QPair<QString, QString>, Outcome> unwritten; // (workspace, local id)
};

// One file, one set of turns: a store opened again on the same file (a
// restart of the session while a call of the old one is still out) waits
// like the same store would.
QString turnsKey(const db::AppDatabase* database)
{
    const QString& path = database->path();
    if (path.isEmpty() || path == u":memory:")
        return QStringLiteral("memoire:%1").arg(quintptr(database));
    return QFileInfo(path).absoluteFilePath();
}

std::shared_ptr<DatabaseTurns> turnsFor(const db::AppDatabase* database)
{
    static QHash<QString, std::weak_ptr<DatabaseTurns>> turns;
    for (auto it = turns.begin(); it != turns.end();)
        it = it.value().expired() ? turns.erase(it) : std::next(it);
    const QString key = turnsKey(database);
    std::shared_ptr<DatabaseTurns> found = turns.value(key).lock();
    if (!found) {
        found = std::make_shared<DatabaseTurns>();
        turns.insert(key, found);
    }
    return found;
}

QCoro::Task<void> takeTurn(std::shared_ptr<DatabaseTurns> turns)
{
    if (!turns->held) {
        turns->held = true;
        co_return;
    }
    auto mine = std::make_shared<Completion>();
    turns->waiting.push_back(mine);
    co_await Completion::wait(mine); // handed over still held
}

// Ends the turn when the pass ends, however it ends.
class Turn {
public:
    explicit Turn(std::shared_ptr<DatabaseTurns> turns) : m_turns(std::move(turns)) {}
    ~Turn()
    {
        if (m_turns->waiting.empty()) {
            m_turns->held = false;
            return;
        }
        const std::shared_ptr<Completion> next = m_turns->waiting.front();
        m_turns->waiting.pop_front();
        next->finish();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    std::shared_ptr<DatabaseTurns> m_turns;
};

} // namespace

struct OutboxDrain::State {
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<DatabaseTurns> turns;
    QString tenantId;
    OutboxKinds kinds;
    OutboxLimits limits;
    Subscription retryTimer;
    bool running = false;
    bool disposed = false;
    // A poke came while the pass was reading: it must look once more.
    bool pokedDuringPass = false;
    // Passes in a row cut short by an error (the database failing): the
    // next one waits as a row does after as many failures.
    int passFailures = 0;
    // Network failures per row since its last counted failure. Kept in
    // memory only: they pace the retries, never the giving up, and a
    // restart or the network's return tries such rows again at once.
    QHash<QString, int> networkFailures;
    // When each row last failed here, on the monotonic clock: its retry is
    // paced from that, so a clock set back does not hold it for as long.
    QHash<QString, qint64> failedAt;
    // Rows of a kind no owner declared, told once in the log.
    QSet<QString> unknownSeen;
};

namespace {

using DrainState = OutboxDrain::State;

void outboxLog(const QString& message)
{
    zlog(LogTag::outbox, message);
}

// The row as its kind sends it again; fails when its stored request cannot be read.
OutboxRequest requestOf(const db::OutboxRow& row)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(row.payloadJson.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        failRow(QStringLiteral("charge illisible : ") + row.kind);
    return OutboxRequest{doc.object().toVariantMap(), row.conversationId.value_or(QString()),
                         row.optimisticMessageId.value_or(QString())};
}

QCoro::Task<void> dispatch(std::shared_ptr<DrainState> s, db::OutboxRow row)
{
    OutboxRequest request = requestOf(row);
    const OutboxKind* kind = s->kinds.find(row.kind);
    if (!kind)
        failRow(QStringLiteral("opération inconnue : ") + row.kind);
    QCoro::Task<void> replayed = kind->replay(std::move(request));
    co_await std::move(replayed);
}

void startPass(const std::shared_ptr<DrainState>& s);

void programmerReprise(const std::shared_ptr<DrainState>& s, qint64 delayMs)
{
    std::weak_ptr<DrainState> weak = s;
    std::function<void()> fire = [weak] {
        if (auto st = weak.lock())
            startPass(st);
    };
    s->retryTimer = Clock::current().singleShot(std::max(delayMs, OutboxDrain::kMinRetryDelayMs), std::move(fire));
}

QCoro::Task<void> rendreEchecVisible(std::shared_ptr<DrainState> s, db::OutboxRow row)
{
    const QString messageId = row.optimisticMessageId.value_or(QString());
    const QString conversationId = row.conversationId.value_or(QString());
    if (messageId.isEmpty() || conversationId.isEmpty())
        co_return;
    try {
        // A message whose server copy came back (sent, delivered, read) was
        // not lost: a refusal of a later try does not make it fail.
        const QVariantList args{s->tenantId, conversationId, messageId};
        co_await s->db->connection().execute(
            QStringLiteral("UPDATE messages SET status = 'failed' WHERE tenant_id = ? AND conversation_id = ? "
                           "AND id = ? AND status = 'pending'"),
            args);
    } catch (const std::exception& e) {
        outboxLog(QStringLiteral("message ") + messageId + QStringLiteral(" non marqué en échec : ") +
                  QString::fromUtf8(e.what()));
    }
}

// Writes what became of a call; when the database fails, keeps it for the
// next pass (which then rewrites it before anything else) and fails the pass.
QCoro::Task<void> ecrireIssue(std::shared_ptr<DrainState> s, Outcome outcome)
{
    const QPair<QString, QString> key{s->tenantId, outcome.row.localId};
    s->turns->unwritten.insert(key, outcome);
    db::OutboxDao& dao = s->db->outboxDao();
    if (outcome.delivered)
        co_await dao.deleteOne(s->tenantId, outcome.row.localId);
    else
        co_await dao.recordFailure(s->tenantId, outcome.row.localId, outcome.attempts, outcome.error,
                                   outcome.status);
    s->turns->unwritten.remove(key);
    if (!outcome.delivered && outcome.status == ostatus::failed)
        co_await rendreEchecVisible(s, outcome.row);
}

// Outcomes of this workspace that an earlier pass could not write.
QCoro::Task<void> ecrireIssuesEnAttente(std::shared_ptr<DrainState> s)
{
    QList<Outcome> left;
    for (auto it = s->turns->unwritten.cbegin(); it != s->turns->unwritten.cend(); ++it) {
        if (it.key().first == s->tenantId)
            left << it.value();
    }
    for (Outcome& outcome : left)
        co_await ecrireIssue(s, std::move(outcome));
}

// A refused row whose kind finds it on the server all the same; a failure to tell is a no.
QCoro::Task<bool> dejaSurLeServeur(const OutboxKind* kind, db::OutboxRow row)
{
    if (!kind || !kind->surLeServeur)
        co_return false;
    try {
        OutboxRequest request = requestOf(row);
        QCoro::Task<bool> asked = kind->surLeServeur(std::move(request));
        co_return co_await std::move(asked);
    } catch (const std::exception&) {
        co_return false;
    }
}

// A row of no conversation is a subsystem's request: sent only through the
// replay its owner declared, else left as it is for a build that knows it.
bool envoyable(const std::shared_ptr<DrainState>& s, const db::OutboxRow& row)
{
    if (!row.conversationId.value_or(QString()).isEmpty() || s->kinds.find(row.kind))
        return true;
    if (row.status == ostatus::pending && !s->unknownSeen.contains(row.localId)) {
        s->unknownSeen.insert(row.localId);
        outboxLog(row.kind + QStringLiteral(" en attente : aucun module de cette version ne l'envoie"));
    }
    return false;
}

QCoro::Task<void> executer(std::shared_ptr<DrainState> s, db::OutboxRow row)
{
    db::OutboxDao& dao = s->db->outboxDao();
    co_await dao.markInFlight(s->tenantId, row.localId);

    const OutboxKind* owned = s->kinds.find(row.kind);
    const bool money = owned && !owned->conversation;
    const qint64 timeoutMs = money ? s->limits.moneyTimeoutMs : s->limits.callTimeoutMs;
    std::exception_ptr error;
    try {
        QCoro::Task<void> call = dispatch(s, row);
        co_await withDeadline(std::move(call), timeoutMs);
    } catch (...) {
        error = std::current_exception();
    }

    const QString conversationId = row.conversationId.value_or(QString());
    const QString head = QStringLiteral("%1 %2").arg(row.kind, conversationId);
    if (!error) {
        const int networkFailures = s->networkFailures.take(row.localId);
        s->failedAt.remove(row.localId);
        outboxLog(head + QStringLiteral(" ok (tentative %1)").arg(row.attempts + networkFailures + 1));
        Outcome done;
        done.delivered = true;
        done.row = row;
        co_await ecrireIssue(s, std::move(done));
        co_return;
    }

    const QString text = OutboxDrain::texteEchec(error);
    // An earlier try reached the server (its answer was lost): a money
    // request repeating its key, or a message the server already holds, is
    // no failure of this one.
    const bool dejaApplique = owned && owned->dejaAppliquePar(text);
    const bool refus = owned ? owned->refusDefinitifPar(text) : OutboxDrain::estRefusDefinitif(text);
    if (dejaApplique || (refus && co_await dejaSurLeServeur(owned, row))) {
        s->networkFailures.remove(row.localId);
        s->failedAt.remove(row.localId);
        outboxLog(head + (dejaApplique ? QStringLiteral(" déjà enregistré sur le serveur : ")
                                       : QStringLiteral(" refusé mais déjà sur le serveur : ")) + text);
        Outcome done;
        done.delivered = true;
        done.row = row;
        co_await ecrireIssue(s, std::move(done));
        co_return;
    }
    const bool reseau = !refus && services::estPanneReseau(error);
    qint64 attempts = row.attempts;
    bool abandon = refus;
    if (reseau) {
        ++s->networkFailures[row.localId];
    } else {
        ++attempts;
        abandon = refus || (!money && attempts >= s->limits.maxAttempts);
    }
    const qint64 tryNumber = attempts + s->networkFailures.value(row.localId);
    outboxLog(head + QStringLiteral(" tentative %1").arg(tryNumber) +
              (abandon ? QStringLiteral(" — ABANDON") : QString()) + QStringLiteral(" : ") + text);
    if (abandon) {
        s->networkFailures.remove(row.localId);
        s->failedAt.remove(row.localId);
    } else {
        s->failedAt.insert(row.localId, Clock::current().monotonicMs());
    }
    Outcome failed;
    failed.attempts = attempts;
    failed.error = text;
    failed.status = abandon ? ostatus::failed : ostatus::pending;
    failed.row = row;
    co_await ecrireIssue(s, std::move(failed));
}

QCoro::Task<void> passBody(std::shared_ptr<DrainState> s)
{
    db::OutboxDao& dao = s->db->outboxDao();
    const QString tenantId = s->tenantId;

    co_await ecrireIssuesEnAttente(s);
    // Rows left "in_flight" by a pass that was cut off (the app closed). No
    // other pass of this database runs now: none of them is being sent.
    co_await dao.resetInFlight(tenantId);

    const QList<db::OutboxRow> failedMoney = co_await dao.argentEchoue(tenantId);
    int rearmed = 0;
    for (const db::OutboxRow& row : failedMoney) {
        const QString lastError = row.lastError.value_or(QString());
        const OutboxKind* owned = s->kinds.find(row.kind);
        if (owned ? owned->dejaAppliquePar(lastError) : OutboxDrain::estDejaApplique(lastError)) {
            // Given up by an earlier version on the answer to a repeated key:
            // the server had booked it.
            co_await dao.deleteOne(tenantId, row.localId);
            outboxLog(row.kind + QStringLiteral(" déjà enregistré sur le serveur, retiré de la file : ") + lastError);
            continue;
        }
        if (owned ? owned->refusDefinitifPar(lastError) : OutboxDrain::estRefusDefinitif(lastError))
            continue;
        co_await dao.relancerUne(tenantId, row.localId);
        ++rearmed;
    }
    if (rearmed > 0)
        outboxLog(QStringLiteral("%1 opération(s) d'argent reprise(s)").arg(rearmed));

    while (!s->disposed) {
        s->pokedDuringPass = false;
        const qint64 nowMs = Clock::current().nowMs();
        const qint64 monotonicNowMs = Clock::current().monotonicMs();
        OutboxDrain::Walk walk;
        std::optional<db::OutboxRow> chosen;
        int offset = 0;
        for (;;) {
            const QList<db::OutboxRow> window = co_await dao.nextBatch(tenantId, offset);
            QList<db::OutboxRow> free;
            free.reserve(window.size());
            for (const db::OutboxRow& row : window) {
                if (OutboxDrain::estTenue(row.localId) || !envoyable(s, row))
                    continue;
                free.append(row);
            }
            if (const auto i = OutboxDrain::choisir(free, nowMs, walk, s->networkFailures, s->limits.baseBackoffMs,
                                                    s->failedAt, monotonicNowMs)) {
                chosen = free.at(*i);
                break;
            }
            // Pending rows come first: past a short window, or one that
            // reached the failed rows, nothing more can be sent.
            if (window.size() < db::OutboxDao::kBatchSize || window.last().status != ostatus::pending)
                break;
            offset += static_cast<int>(window.size());
        }
        if (s->disposed)
            break;
        if (!chosen) {
            if (s->pokedDuringPass)
                continue;
            if (walk.earliestDue)
                programmerReprise(s, *walk.earliestDue - nowMs);
            break;
        }
        co_await executer(s, *chosen);
    }
}

QCoro::Task<void> runPass(std::shared_ptr<DrainState> s)
{
    if (s->running || s->disposed) {
        if (s->running)
            s->pokedDuringPass = true;
        co_return;
    }
    s->running = true;
    const std::shared_ptr<DatabaseTurns> turns = s->turns;
    if (turns->held)
        outboxLog(QStringLiteral("passe en attente de la fin d'un envoi en cours"));
    co_await takeTurn(turns);
    {
        const Turn turn(turns);
        if (s->disposed) {
            s->running = false;
            co_return;
        }
        std::exception_ptr error;
        try {
            co_await passBody(s);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            outboxLog(QStringLiteral("passe interrompue : ") + errorText(error));
            // Tried again like a row that failed: nothing else would wake the queue.
            ++s->passFailures;
            if (!s->disposed)
                programmerReprise(s, OutboxDrain::recul(s->passFailures, s->limits.baseBackoffMs));
        } else {
            s->passFailures = 0;
        }
    }
    s->running = false;
}

void startPass(const std::shared_ptr<DrainState>& s)
{
    // Runs on by itself; the task holds the state.
    runPass(s);
}

} // namespace

OutboxDrain::OutboxDrain(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                         std::shared_ptr<data::CloudChatRepository> cloud, OutboxLimits limits, OutboxKinds kinds)
    : d(std::make_shared<DrainState>())
{
    d->turns = turnsFor(db.get());
    d->db = std::move(db);
    d->tenantId = std::move(tenantId);
    d->kinds = OutboxKinds(chatOutboxKinds(cloud));
    d->kinds.add(kinds.list());
    d->limits = limits;
}

OutboxDrain::~OutboxDrain()
{
    dispose();
}

void OutboxDrain::poke()
{
    if (d->disposed)
        return;
    startPass(d);
}

void OutboxDrain::reseauRetabli()
{
    if (d->disposed)
        return;
    d->networkFailures.clear();
    startPass(d);
}

QCoro::Task<void> OutboxDrain::drain()
{
    return runPass(d);
}

void OutboxDrain::dispose()
{
    d->disposed = true;
    d->retryTimer.cancel();
}

bool OutboxDrain::isRunning() const
{
    return d->running;
}

bool OutboxDrain::isDisposed() const
{
    return d->disposed;
}

const QString& OutboxDrain::tenantId() const
{
    return d->tenantId;
}

namespace {

// Rows held by a direct call of this process, whichever drain runs.
QSet<QString>& drainTenues()
{
    static QSet<QString> held;
    return held;
}

QMutex& drainTenuesMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void OutboxDrain::tenir(const QString& localId)
{
    const QMutexLocker lock(&drainTenuesMutex());
    drainTenues().insert(localId);
}

void OutboxDrain::relacher(const QString& localId)
{
    const QMutexLocker lock(&drainTenuesMutex());
    drainTenues().remove(localId);
}

bool OutboxDrain::estTenue(const QString& localId)
{
    const QMutexLocker lock(&drainTenuesMutex());
    return drainTenues().contains(localId);
}

bool OutboxDrain::estArgent(const QString& kind) const
{
    const OutboxKind* declared = d->kinds.find(kind);
    return declared && !declared->conversation;
}

bool OutboxDrain::estRefusDefinitif(const QString& failureText)
{
    static const char* const codes[] = {"invalid-argument",    "permission-denied", "unauthenticated",
                                        "failed-precondition", "not-found",         "already-exists"};
    const QString lower = failureText.toLower();
    return std::any_of(std::begin(codes), std::end(codes),
                       [&](const char* code) { return lower.contains(QLatin1String(code)); });
}

bool OutboxDrain::estDejaApplique(const QString& failureText)
{
    const QString lower = failureText.toLower();
    return lower.contains(QLatin1String("already-exists")) || lower.contains(QLatin1String("deja_applique"));
}

qint64 OutboxDrain::recul(qint64 failures, qint64 baseMs)
{
    const qint64 n = std::clamp<qint64>(failures, 1, 8);
    return std::min(baseMs * (qint64(1) << (n - 1)), kMaxBackoffMs);
}

qint64 OutboxDrain::echeance(const db::OutboxRow& row, int networkFailures, qint64 baseMs)
{
    const qint64 failures = row.attempts + std::max(networkFailures, 0);
    if (failures <= 0)
        return 0;
    return row.updatedAt + recul(failures, baseMs);
}

qint64 OutboxDrain::echeanceVue(const db::OutboxRow& row, qint64 nowMs, std::optional<qint64> failedAt,
                                qint64 monotonicNowMs, int networkFailures, qint64 baseMs)
{
    const qint64 due = echeance(row, networkFailures, baseMs);
    if (due <= 0)
        return due;
    if (failedAt) {
        const qint64 failures = row.attempts + std::max(networkFailures, 0);
        return nowMs + std::max<qint64>(0, *failedAt + recul(failures, baseMs) - monotonicNowMs);
    }
    return row.updatedAt > nowMs ? 0 : due;
}

QString OutboxDrain::lane(const db::OutboxRow& row)
{
    const QString conversationId = row.conversationId.value_or(QString());
    if (conversationId.isEmpty())
        return QStringLiteral("argent:") + row.localId;
    return conversationId;
}

std::optional<qsizetype> OutboxDrain::choisir(const QList<db::OutboxRow>& window, qint64 nowMs, Walk& walk,
                                              const QHash<QString, int>& networkFailures, qint64 baseMs,
                                              const QHash<QString, qint64>& failedAt, qint64 monotonicNowMs)
{
    for (qsizetype i = 0; i < window.size(); ++i) {
        const db::OutboxRow& row = window.at(i);
        if (row.status != ostatus::pending)
            continue;
        const QString rowLane = lane(row);
        if (walk.blockedLanes.contains(rowLane))
            continue;
        const auto seen = failedAt.constFind(row.localId);
        const qint64 due = echeanceVue(row, nowMs, seen == failedAt.cend() ? std::nullopt : std::optional(*seen),
                                       monotonicNowMs, networkFailures.value(row.localId), baseMs);
        if (due <= nowMs)
            return i;
        walk.blockedLanes.insert(rowLane);
        walk.earliestDue = walk.earliestDue ? std::min(*walk.earliestDue, due) : due;
    }
    return std::nullopt;
}

QString OutboxDrain::texteEchec(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const data::CallableException& e) {
        QString text = e.message();
        const QString code = e.status().trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (!code.isEmpty() && code != QLatin1String("unknown") && !text.toLower().contains(code))
            text += QStringLiteral(" (") + code + QLatin1Char(')');
        return text;
    } catch (...) {
    }
    return errorText(error);
}

} // namespace zerya::sync
