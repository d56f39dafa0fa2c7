// The chip counters: the cloud counters documents while they are live, local
// counts of the store otherwise.

#include "inbox/state/chat_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/services/boot_trace.h"
#include "store/drira_duda_repository.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace zerya::state {

// Keeps the chip numbers up to date by one of two routes. Values from subscribeCounters go through
// applyCounters; without a shared part, the single timer of scheduleCountsIn leads to runCounts,
// which counts the store through the repository. Both routes write the same fields, so runCounts
// checks countersLive before and after its wait and lets the cloud numbers win. m_counting and
// m_countAgain keep one count running at a time and fold requests made meanwhile into one further
// run.
qint64 ChatController::countsDelayMs(bool forced, std::optional<qint64> lastStartMs, qint64 nowMs)
{
    if (forced || !lastStartMs)
        return kCountsForcedDelayMs;
    // The interval runs from the previous start, with the forced delay as the floor. A start
    // 10,000 ms ago leaves kCountsIntervalMs - 10000; once the interval has passed, the difference
    // is negative and the floor applies.
    return std::max(kCountsForcedDelayMs, *lastStartMs + kCountsIntervalMs - nowMs);
}

bool ChatController::countersLive() const
{
    return m_counters && m_counters->shared.has_value();
}

// The first active filter in this order gives the total, and filters further down are ignored.
// nullopt means no known number: during a search, or for a city or stage not counted yet.
std::optional<qint64> ChatController::visibleTotal() const
{
    if (!m_search.isEmpty())
        return std::nullopt;
    if (m_cityFilter) {
        const auto it = m_cityCounts.constFind(*m_cityFilter);
        return it == m_cityCounts.constEnd() ? std::nullopt : std::optional<qint64>(it->total);
    }
    if (m_stageFilter) {
        const auto it = m_stageCounts.constFind(*m_stageFilter);
        return it == m_stageCounts.constEnd() ? std::nullopt : std::optional<qint64>(*it);
    }
    if (m_unreadOnly)
        return m_countUnread;
    if (m_statusFilter == QStringLiteral("pending"))
        return m_countPending;
    if (m_statusFilter == QStringLiteral("resolved"))
        return m_countResolved;
    if (m_assignedToMe)
        return m_countMine;
    return m_countTotal;
}

qint64 ChatController::countForStage(const QString& stage) const
{
    return m_stageCounts.value(stage, 0);
}

CityCount ChatController::cityCountFor(const QString& city) const
{
    return m_cityCounts.value(city, CityCount{});
}

void ChatController::subscribeCounters()
{
    m_countersSub.cancel();
    m_countersSub = m_repository->watchCounters().listen(
        [this](const models::ChipCounts& value) {
            if (m_disposed)
                return;
            m_counters = value;
            if (countersLive()) {
                if (!m_countersTraced) {
                    m_countersTraced = true;
                    services::BootTrace::instance().mark(services::BootTrace::kChipCounters,
                                                         QString::number(value.total()) + QStringLiteral(" au total"));
                }
                applyCounters();
            } else {
                scheduleCounts(true);
            }
        },
        [this](std::exception_ptr) {
            if (m_disposed)
                return;
            // Dropping the last value makes countersLive false; otherwise runCounts would keep
            // applying it instead of counting the store.
            m_counters.reset();
            scheduleCounts(false);
        });
}

// The workspace's stream carries no personal counters: the user's own
// document, copied by the counters sync into the local store, gives "mine".
void ChatController::watchPersonalCounters()
{
    if (m_personalWatched || m_uid.isEmpty())
        return;
    // Set before listening, so a value delivered during listen, which calls applyCounters and
    // comes back here, does not subscribe twice.
    m_personalWatched = true;
    m_personalSub = m_repository->watchLocalCounters(m_uid)
                        .listen(
                            [this](const std::optional<QMap<QString, qint64>>& numbers) {
                                if (m_disposed)
                                    return;
                                m_personal = numbers;
                                if (countersLive())
                                    applyCounters();
                            },
                            [](std::exception_ptr) {
                                // The last value stands; the query keeps following its table.
                            });
}

void ChatController::applyCounters()
{
    if (m_disposed || !countersLive())
        return;
    watchPersonalCounters();
    const models::ChipCounts& c = *m_counters;
    bool moved = false;
    const auto set = [&moved](qint64& field, qint64 value) {
        if (field != value) {
            field = value;
            moved = true;
        }
    };
    set(m_countTotal, c.total());
    set(m_countUnread, c.unread());
    set(m_countPending, c.pending());
    set(m_countResolved, c.resolved());
    // The personal part of the stream comes first, then the local copy; with neither, "mine" shows
    // 0.
    qint64 mine = 0;
    if (c.personal)
        mine = c.mine();
    else if (m_personal)
        mine = m_personal->value(QStringLiteral("mine"), 0);
    set(m_countMine, mine);

    // Starts from the old map, so a stage dropped from m_countStages keeps its last number,
    // whereas the city map below is rebuilt and loses cities no longer listed.
    QMap<QString, qint64> stages = m_stageCounts;
    for (const QString& stage : m_countStages)
        stages.insert(stage, c.counter(QStringLiteral("stage_") + models::counterKey(stage)));
    if (stages != m_stageCounts) {
        m_stageCounts = stages;
        moved = true;
    }
    QMap<QString, CityCount> cityCounts;
    for (const models::City& city : cities()) {
        const QString key = models::counterKey(city.name);
        cityCounts.insert(city.name, CityCount{c.counter(QStringLiteral("city_") + key),
                                               c.counter(QStringLiteral("cityUnread_") + key)});
    }
    if (cityCounts != m_cityCounts) {
        m_cityCounts = cityCounts;
        moved = true;
    }
    if (moved)
        notify();
}

void ChatController::refreshCounts()
{
    scheduleCounts(true);
}

void ChatController::updateCountStages(const QStringList& stages)
{
    if (stages.size() == m_countStages.size() &&
        std::all_of(stages.begin(), stages.end(), [this](const QString& s) { return m_countStages.contains(s); }))
        return;
    m_countStages = stages;
    if (countersLive()) {
        QPointer<ChatController> self(this);
        // The zero delay puts the update, and its notify, after the caller has returned; the
        // pointer and m_disposed are checked because the controller may have ended by then.
        m_applyLater = Clock::current().singleShot(0, [self] {
            if (self && !self->m_disposed)
                self->applyCounters();
        });
    } else {
        scheduleCounts(true);
    }
}

void ChatController::scheduleCounts(bool forced)
{
    scheduleCountsIn(countsDelayMs(forced, m_lastCountsAtMs, Clock::current().nowMs()));
}

void ChatController::scheduleCountsIn(qint64 delayMs)
{
    if (m_disposed)
        return;
    // A routine refresh must not push back a count already due sooner.
    const qint64 due = Clock::current().nowMs() + delayMs;
    // With a count due at 5,000, a request for 8,000 is dropped and one for 3,000 replaces the
    // timer.
    if (m_countsDueMs && *m_countsDueMs <= due)
        return;
    m_countsTimer.cancel();
    m_countsDueMs = due;
    m_countsTimer = Clock::current().singleShot(delayMs, [this] {
        // Cleared before runCounts, which may schedule a retry: the old due time is earlier than
        // the new one and would make scheduleCountsIn refuse it.
        m_countsDueMs.reset();
        runCounts();
    });
}

QCoro::Task<void> ChatController::runCounts()
{
    if (m_disposed)
        co_return;
    if (m_counting) {
        // The running count may have read the store before the change that
        // asked for this one.
        m_countAgain = true;
        co_return;
    }
    if (countersLive()) {
        applyCounters();
        co_return;
    }
    // While the open thread has no messages ready, the count waits and tries again later;
    // m_lastCountsAtMs stays untouched because nothing has started.
    if (m_selectedId && !m_messagesReady) {
        scheduleCountsIn(kCountsThreadRetryMs);
        co_return;
    }
    if (!isOnline()) {
        scheduleCountsIn(kCountsOfflineRetryMs);
        co_return;
    }
    m_counting = true;
    // Stamped at the start, so a failed count also spaces out the next routine one.
    m_lastCountsAtMs = Clock::current().nowMs();
    data::DriraDudaRepository& repo = *m_repository;
    // Stages and cities are copied before the wait, so the loops below use the lists as they stood
    // at the start, even if updateCountStages replaces m_countStages meanwhile.
    const QStringList stages = m_countStages;
    const QList<models::City> branches = cities();

    QCoro::Task<db::OpenConversationCounts> counting = repo.countChips(m_uid);
    // On a failure the chips keep their last numbers.
    const Attempt<db::OpenConversationCounts> counts = co_await attempt(this, std::move(counting));
    if (m_disposed)
        co_return;
    if (countersLive()) {
        // The cloud counters arrived meanwhile: they win over this older count.
        m_counting = false;
        applyCounters();
        co_return;
    }
    if (counts) {
        m_countTotal = counts->total;
        m_countUnread = counts->unread;
        m_countMine = counts->mine;
        m_countPending = counts->pending;
        m_countResolved = counts->resolved;
        for (const QString& stage : stages)
            m_stageCounts.insert(stage, counts->byStage.value(stage));
        for (const models::City& city : branches) {
            const db::OpenConversationCounts::Branch branch = counts->byCity.value(city.name);
            m_cityCounts.insert(city.name, CityCount{branch.total, branch.unread});
        }
    }
    m_counting = false;
    notify();
    // m_counting is already false here, otherwise this call would just set m_countAgain again. The
    // flag is cleared first so that requests made during the next run are noticed afresh.
    if (std::exchange(m_countAgain, false))
        runCounts();
}

bool ChatController::isOnline() const
{
    // A check supplied in m_services takes precedence over the shared network state.
    if (m_services.isOnline)
        return m_services.isOnline();
    return network().online();
}

} // namespace zerya::state
