/*
 * Loads the user's month to date for the activity screen. load() runs one bounded operations query
 * into OpsShared, then starts the operations and targets loaders, which both wait on that result,
 * along with the loaders of the caller. The targets side gathers its answers in a plain struct,
 * away from the controller, and copies them into the members after a guarded await. Because the
 * measured periods are computed from the month's operations, a failed operations query fails the
 * targets block as well. Each loader clears its loading flag before it signals, and loaded() comes
 * after all of them.
 */
#include "activity/state/my_performance_controller.h"

#include "activity/data/sales_results_repository.h"
#include "attendance/data/presence_repository.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "pay/data/commercial_repository.h"
#include "targets/target_repository.h"

#include <utility>

namespace zerya::state {

namespace {

const QString mpcEchecLecture = QStringLiteral("Lecture impossible. Vérifiez votre connexion, puis réessayez.");

// The three long-run performances asked together, kept in their order when
// their list of agents is not empty.
QCoro::Task<QList<QPair<QString, models::PerformanceCommercial>>> mpcPerformances(data::CommercialRepository repo,
                                                                                   QString uid)
{
    // All three queries are under way before the first await, and awaiting them in this order
    // fixes the order of the lines.
    QCoro::Task<models::ResultatPerformances> trimestre = repo.performance(QStringLiteral("trimestre"), uid);
    QCoro::Task<models::ResultatPerformances> semestre = repo.performance(QStringLiteral("semestre"), uid);
    QCoro::Task<models::ResultatPerformances> annee = repo.performance(QStringLiteral("annee"), uid);
    QList<models::ResultatPerformances> replies;
    replies << co_await std::move(trimestre);
    replies << co_await std::move(semestre);
    replies << co_await std::move(annee);
    QList<QPair<QString, models::PerformanceCommercial>> lines;
    // If the half-year reply has no agents, the result holds two lines, quarter then year. A reply
    // that throws loses all three, and the caller then counts the pay as failed.
    for (const models::ResultatPerformances& r : replies)
        if (!r.agents.isEmpty())
            lines << qMakePair(r.libelle, r.agents.first());
    co_return lines;
}

// The call's task with the repository it runs on: a bounded read goes on
// after its waiter gave up, and must not outlive its repository.
template<class T, class Repo, class Call>
QCoro::Task<T> mpcHeld(Repo repo, Call call)
{
    // `repo` lives in this coroutine's frame, and awaiting here keeps that frame until the call
    // has ended. Handing the inner task straight back would drop the repository too early.
    QCoro::Task<T> running = call(std::as_const(repo));
    co_return co_await std::move(running);
}

// What the targets block read, each part with its own failure.
struct MpcTargetsRead {
    // None means that the reading stopped before the rules were asked for. Once they are asked for
    // it is set, with default rules if that read fails.
    std::optional<models::ReglagesPresence> reglages;
    // None without payFailed means that the reply had no agent. It can also be set together with
    // payFailed, when the statement came but the performances did not.
    std::optional<models::DecompteCommercial> decompte;
    QList<QPair<QString, models::PerformanceCommercial>> performances;
    bool payFailed = false;
    // Set when the bundle, the operations or the measured periods failed; loadTargets then ignores
    // `bundle` and `measured`.
    bool failed = false;
    models::TargetsBundle bundle;
    QMap<models::TargetPeriod, models::SalesResult> measured;
};

} // namespace

// The month's operations query, run once and waited for by two loaders.
struct MyPerformanceController::OpsShared {
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    std::optional<data::OperationsLues> value;

    // Takes a shared pointer to its own state because load() drops the returned task: the frame
    // holds the state until the query has ended.
    static QCoro::Task<void> run(QCoro::Task<data::OperationsLues> read, std::shared_ptr<OpsShared> self)
    {
        try {
            // The value is stored before finish(), since result() dereferences it as soon as its
            // wait returns.
            self->value = co_await std::move(read);
            self->done->finish();
        } catch (...) {
            self->done->finish(std::current_exception());
        }
    }
    // The operations, or the query's failure.
    static QCoro::Task<data::OperationsLues> result(std::shared_ptr<OpsShared> self)
    {
        co_await Completion::wait(self->done);
        // Copied and not moved, because both loaders read the same value. After a failed query the
        // wait above throws, so an empty optional is not reached.
        co_return *self->value;
    }
};

namespace {

// The targets, the attendance rules, a sales agent's pay and the measured
// periods; never fails, its parts tell their failures.
QCoro::Task<MpcTargetsRead> mpcReadTargets(models::ActivityIdentity id, data::TargetRepository targetsRepo,
                                           data::PresenceRepository presence, data::CommercialRepository pay,
                                           data::SalesResultsRepository results,
                                           QCoro::Task<data::OperationsLues> opsWait, QDateTime now,
                                           QDateTime monthStart)
{
    MpcTargetsRead out;
    try {
        // Started before the wait on the operations, so the two run side by side.
        QCoro::Task<models::TargetsBundle> bundleRead = withDeadline(
            mpcHeld<models::TargetsBundle>(targetsRepo, [](const auto& r) { return r.fetchBundle(); }),
            MyPerformanceController::kBorneMs);
        std::optional<data::OperationsLues> operations;
        std::exception_ptr opsError;
        try {
            operations = co_await std::move(opsWait);
        } catch (...) {
            // Kept aside so that the bundle read, already under way, is still awaited before the
            // failure goes on to the outer catch. Rules, pay and measured periods are then not
            // read.
            opsError = std::current_exception();
        }
        out.bundle = co_await std::move(bundleRead);
        if (opsError)
            std::rethrow_exception(opsError);

        try {
            QCoro::Task<models::ReglagesPresence> rules = withDeadline(
                mpcHeld<models::ReglagesPresence>(presence, [](const auto& r) { return r.fetchReglages(); }),
                MyPerformanceController::kBorneMs);
            out.reglages = co_await std::move(rules);
        } catch (...) {
            out.reglages = models::ReglagesPresence{};
        }

        // Pay has its own try: its failure sets payFailed, and the measured periods are still
        // read.
        if (id.isCommercial()) {
            try {
                const QString du = models::cleJour(monthStart);
                const QString au = models::cleJour(now);
                const QString uid = id.uid;
                QCoro::Task<models::ResultatDecomptes> statement =
                    withDeadline(mpcHeld<models::ResultatDecomptes>(
                                     pay, [du, au, uid](const auto& r) { return r.decompte(du, au, uid); }),
                                 MyPerformanceController::kBorneMs);
                const models::ResultatDecomptes reply = co_await std::move(statement);
                if (!reply.agents.isEmpty())
                    out.decompte = reply.agents.first();
                // Asked after the statement has been stored, so a failure here does not lose it.
                // One deadline covers the three queries together, and mpcPerformances holds its
                // own copy of the repository.
                QCoro::Task<QList<QPair<QString, models::PerformanceCommercial>>> longRun =
                    withDeadline(mpcPerformances(pay, id.uid), MyPerformanceController::kBorneMs);
                out.performances = co_await std::move(longRun);
            } catch (...) {
                out.payFailed = true;
            }
        }

        // The operations are present here, since their failure was rethrown above. The lambda
        // below captures copies, as the read may go on after its deadline.
        const QList<models::FieldOperation> measuredFrom = operations->operations;
        const QString uid = id.uid;
        const QString name = id.displayName;
        QCoro::Task<QMap<models::TargetPeriod, models::SalesResult>> periods =
            withDeadline(mpcHeld<QMap<models::TargetPeriod, models::SalesResult>>(
                             results,
                             [uid, name, now, measuredFrom](const auto& r) {
                                 return r.resultsForPeriods(uid, name, now, measuredFrom);
                             }),
                         MyPerformanceController::kBorneMs);
        out.measured = co_await std::move(periods);
    } catch (...) {
        out.failed = true;
    }
    co_return out;
}

} // namespace

MyPerformanceController::MyPerformanceController(models::ActivityIdentity identity,
                                                 std::shared_ptr<cloud::DocumentStore> documents,
                                                 data::CallableClient client, OperationsQuery fetchOperations,
                                                 QObject* parent)
    : QObject(parent),
      m_identity(std::move(identity)),
      m_documents(std::move(documents)),
      m_client(std::move(client)),
      m_fetchOperations(std::move(fetchOperations))
{
}

MyPerformanceController::~MyPerformanceController() = default;

QCoro::Task<void> MyPerformanceController::load(bool silencieux, Alongside alongside,
                                                std::function<bool()> interventionsFailed)
{
    const models::ActivityIdentity id = m_identity;
    // Read once and handed to the loaders, so the blocks share the same bounds: on 17 March at
    // 14:30 they run from 1 March 00:00 to that moment.
    const QDateTime now = zerya::now().toLocalTime();
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    // A counter and not a flag, because loads may overlap: with a full and a silent one running it
    // is 2, and loading() stays true until both have ended.
    ++m_loads;
    if (!silencieux) {
        m_screenFailure.reset();
        m_opsLoading = true;
        m_targetsLoading = true;
        m_opsFailed = false;
        m_targetsFailed = false;
        m_payFailed = false;
        emit changed();
    }

    auto ops = std::make_shared<OpsShared>();
    {
        const data::OperationRepository repo(id.tenantId, m_documents, m_client);
        const QString uid = id.uid;
        // The repository is a local of this block, hence mpcHeld, which takes a copy along. An
        // injected query is used as it is, under the same deadline.
        QCoro::Task<data::OperationsLues> read =
            m_fetchOperations ? m_fetchOperations(uid, monthStart, now)
                              : mpcHeld<data::OperationsLues>(repo, [uid, monthStart, now](const auto& r) {
                                    return r.fetchForAgent(uid, monthStart, now);
                                });
        QCoro::Task<data::OperationsLues> bounded = withDeadline(std::move(read), kBorneMs);
        // The task is dropped on purpose: a QCoro task runs on without its handle, and both
        // waiters learn the outcome through `ops`.
        OpsShared::run(std::move(bounded), ops);
    }
    // Every loader starts now; each catches its own failures.
    QCoro::Task<void> operations = loadOperations(ops);
    QCoro::Task<void> targets = loadTargets(ops, now, monthStart);
    std::vector<QCoro::Task<void>> others;
    if (alongside)
        others = alongside();

    co_await guarded(this, std::move(operations));
    co_await guarded(this, std::move(targets));
    for (QCoro::Task<void>& other : others)
        co_await guarded(this, std::move(other));
    --m_loads;
    // Without a callback the other blocks count as failed, so in the home workspace the operations
    // and targets decide alone. Elsewhere this value plays no part.
    const bool othersFailed = !interventionsFailed || interventionsFailed();
    if (m_opsFailed && m_targetsFailed && (!id.isHome || othersFailed)) {
        m_screenFailure = mpcEchecLecture;
        emit changed();
    }
    // Emitted after a failure too: it tells that the load is over, not that it succeeded.
    emit loaded();
}

QCoro::Task<void> MyPerformanceController::loadOperations(std::shared_ptr<OpsShared> ops)
{
    QCoro::Task<data::StockLeft> stockRead = data::fetchStockLeft(m_identity.tenantId, m_identity.uid, m_documents);
    QCoro::Task<data::OperationsLues> wait = OpsShared::result(ops);
    // attempt turns the failure into a value to test, so the stock read already started is awaited
    // in either case.
    const Attempt<data::OperationsLues> read = co_await attempt(this, std::move(wait));
    data::StockLeft stock = co_await guarded(this, std::move(stockRead));
    if (read) {
        // Operations and stock are replaced together. When the query fails, both keep what an
        // earlier load left, even if the new stock did arrive.
        m_operations = read->operations;
        m_opsTronque = read->tronque;
        m_stockLeft = std::move(stock);
    } else {
        m_opsFailed = true;
    }
    m_opsLoading = false;
    emit operationsChanged();
}

QCoro::Task<void> MyPerformanceController::loadTargets(std::shared_ptr<OpsShared> ops, QDateTime now,
                                                       QDateTime monthStart)
{
    const models::ActivityIdentity id = m_identity;
    data::TargetRepository targetsRepo(id.tenantId, m_documents);
    data::PresenceRepository presence(id.tenantId, m_documents, m_client);
    data::CommercialRepository pay(id.tenantId, m_documents, m_client);
    data::SalesResultsRepository results(id.tenantId, m_documents, m_client);
    // The repositories are moved into the free coroutine, and no member changes until its whole
    // answer is back.
    QCoro::Task<MpcTargetsRead> reading =
        mpcReadTargets(id, std::move(targetsRepo), std::move(presence), std::move(pay), std::move(results),
                       OpsShared::result(ops), now, monthStart);
    const MpcTargetsRead read = co_await guarded(this, std::move(reading));
    if (read.reglages)
        m_reglages = read.reglages;
    if (id.isCommercial()) {
        // After a pay failure a statement that did arrive is still taken, and a missing one leaves
        // the earlier statement in place. Without a failure the answer replaces it, even when it
        // is none.
        if (read.decompte || !read.payFailed)
            m_decompte = read.decompte;
        if (!read.payFailed)
            m_performances = read.performances;
        if (read.payFailed)
            m_payFailed = true;
    }
    if (read.failed) {
        m_targetsFailed = true;
    } else {
        // The bundle covers more than this user; forUser picks the targets by uid and role.
        m_targets = read.bundle.forUser(id.uid, id.role);
        m_indicators = read.bundle.indicators;
        m_results = read.measured;
    }
    m_targetsLoading = false;
    emit targetsChanged();
}

} // namespace zerya::state
