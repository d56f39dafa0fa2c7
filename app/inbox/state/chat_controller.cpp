// Construction, the list with its filters, search and paging, desktop
// notifications of new activity, contacts and disposal.

#include "inbox/state/chat_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/text.h"
#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "contacts/city_repository.h"
#include "inbox/state/inbox_matching.h"
#include "platform/cloud/cloud_app.h"
#include "store/drira_duda_repository.h"

#include <algorithm>

namespace zerya::state {

using models::Conversation;

// Feeds one visible list from three sources: a live head page, older pages fetched on demand, and
// a separate filtered or searched result that replaces both while a filter is on. Filter setters
// lead to runQuery(), which numbers each query so that late answers to an earlier one are dropped.
// Results arrive through subscriptions and coroutines, update the lists and then call notify().
// The constructor starts the watches, and dispose() ends them and silences what is still in
// flight.
ChatController::ChatController(std::shared_ptr<data::DriraDudaRepository> repository, bool commercial, QString uid,
                               QObject* parent, ChatControllerServices services)
    : QObject(parent), m_repository(std::move(repository)), m_commercial(commercial), m_uid(std::move(uid)),
      m_services(std::move(services)), m_assignedToMe(commercial)
{
    subscribeHead();
    subscribeCounters();
    m_onlineSub = network().onOnlineChanged([this](bool online) {
        if (online)
            resumePendingMedia();
    });
    resumePendingMedia();
    // A sales agent starts with m_assignedToMe set, so conversations() reads m_filtered from the
    // outset; without this query nothing would fill it.
    if (m_commercial)
        runQuery();
    const QString tenantId = m_repository->tenantId();
    // An injected watch wins. The repository's watch needs both a cloud app and a tenant
    // identifier; failing that, the stream stays invalid and is not listened to.
    Stream<QList<models::City>> branches;
    if (m_services.watchBranches)
        branches = m_services.watchBranches(tenantId);
    else if (cloud::hasCloudApp() && !tenantId.isEmpty())
        branches = data::CityRepository(tenantId).watch();
    if (branches.isValid())
        m_branchSub = branches.listen([this](const QList<models::City>& list) { onBranches(list); });
}

// The watch callbacks capture this, so they are cancelled before the members go.
ChatController::~ChatController()
{
    dispose();
}

// Can be called early and again from the destructor; the second call does nothing.
void ChatController::dispose()
{
    if (m_disposed)
        return;
    // Set before the cancellations, so that notify() and the callbacks and coroutines that test it
    // already treat the controller as gone.
    m_disposed = true;
    // Its notifications must show again once this controller is gone.
    if (m_selectedId && notifications().activeConversationId() == m_selectedId)
        notifications().setActiveConversationId(std::nullopt);
    m_onlineSub.cancel();
    m_headSub.cancel();
    m_messagesSub.cancel();
    m_previousMessagesSub.cancel();
    m_rowSub.cancel();
    m_filteredSub.cancel();
    m_branchSub.cancel();
    m_countersSub.cancel();
    m_personalSub.cancel();
    m_countsTimer.cancel();
    m_searchTimer.cancel();
    m_applyLater.cancel();
}

// Sends changed() for the list code, so a coroutine that ends after dispose() can call it without
// reaching the screens.
void ChatController::notify()
{
    if (!m_disposed)
        emit changed();
}

services::NetworkService& ChatController::network() const
{
    return m_services.network ? *m_services.network : services::NetworkService::instance();
}

services::NotificationService& ChatController::notifications() const
{
    return m_services.notifications ? *m_services.notifications : services::NotificationService::instance();
}

bool ChatController::visibleToUser(const Conversation& c) const
{
    return scope().allows(c);
}

QList<Conversation> ChatController::restricted(const QList<Conversation>& list) const
{
    return scope().restrict(list);
}

// Looks in the head first: it is kept live by its watch, whereas a conversation in m_older is the
// copy fetched with its page.
std::optional<Conversation> ChatController::findLoaded(const QString& conversationId) const
{
    for (const auto* list : {&m_head, &m_older, &m_filtered}) {
        for (const Conversation& c : *list) {
            if (c.conversationId == conversationId)
                return c;
        }
    }
    return std::nullopt;
}

// Reading -----------------------------------------------------------------

const QList<Conversation>& ChatController::conversations() const
{
    // The reference points into m_filtered or the m_merged cache, so it must not be kept across a
    // change of the lists.
    if (isFiltering())
        return m_filtered;
    // The cache is rebuilt only when empty, so code that changes m_head or m_older must reset
    // m_merged or the old list stays on screen.
    if (!m_merged) {
        m_merged = restricted(m_older.isEmpty() ? m_head : inbox::unionNewestFirst(m_head, m_older));
    }
    return *m_merged;
}

// Holds at all times for a sales agent, since no setter clears their m_assignedToMe.
bool ChatController::isFiltering() const
{
    return !m_search.isEmpty() || m_stageFilter || m_cityFilter || m_statusFilter || m_unreadOnly || m_assignedToMe;
}

bool ChatController::hasRemovableFilter() const
{
    return !m_search.isEmpty() || m_stageFilter || m_cityFilter || m_statusFilter || m_unreadOnly ||
           (m_assignedToMe && !m_commercial);
}

bool ChatController::hasMore() const
{
    if (!isFiltering())
        return m_hasMoreHead;
    // Compares the rows as read, before the agent restriction, with the limit: 50 rows for a limit
    // of 50 may hide more, 49 are the end. A search is not paged.
    return m_search.isEmpty() && m_filteredRawCount >= m_filterLimit;
}

bool ChatController::chargementPlafonne() const
{
    return m_capped && !isFiltering();
}

int ChatController::unreadVisibleCount() const
{
    if (!m_commercial)
        return int(m_countUnread);
    // Counted on the list currently shown, so an agent's stage filter or search narrows this
    // number too.
    const auto& list = conversations();
    return int(std::count_if(list.begin(), list.end(), [](const Conversation& c) { return c.isUnread(); }));
}

QList<models::City> ChatController::cities() const
{
    // A user attached to no branch gets the full list, not an empty one.
    if (m_myBranches.isEmpty())
        return m_allCities;
    QList<models::City> out;
    for (const models::City& c : m_allCities) {
        if (m_myBranches.contains(c.name))
            out.append(c);
    }
    return out;
}

// Filters -----------------------------------------------------------------

void ChatController::resetLimitAndQuery()
{
    // A changed filter starts again at one page; otherwise it would inherit the limit widened by
    // loadMore() for the previous one.
    m_filterLimit = kPageSize;
    runQuery();
}

void ChatController::setSearch(const QString& text)
{
    // Compared after trimming, so typing a space after a word does not restart the search.
    const QString trimmed = text.trimmed();
    if (trimmed == m_search)
        return;
    m_search = trimmed;
    resetLimitAndQuery();
}

void ChatController::setStageFilter(const std::optional<QString>& stage)
{
    if (stage == m_stageFilter)
        return;
    m_stageFilter = stage;
    // Stage and city exclude each other: choosing one drops the other, while clearing one leaves
    // the other as it is.
    if (stage)
        m_cityFilter.reset();
    resetLimitAndQuery();
}

void ChatController::setCityFilter(const std::optional<QString>& city)
{
    if (city == m_cityFilter)
        return;
    m_cityFilter = city;
    if (city)
        m_stageFilter.reset();
    resetLimitAndQuery();
}

void ChatController::setUnreadOnly(bool on)
{
    if (on == m_unreadOnly)
        return;
    m_unreadOnly = on;
    resetLimitAndQuery();
}

void ChatController::setStatusFilter(const std::optional<QString>& status)
{
    if (status == m_statusFilter)
        return;
    m_statusFilter = status;
    // A status and assigned-to-me exclude each other, as setAssignedToMe() mirrors, except for a
    // sales agent, whose assignment filter must stay on.
    if (status && !m_commercial)
        m_assignedToMe = false;
    resetLimitAndQuery();
}

void ChatController::setAssignedToMe(bool on)
{
    if (m_commercial || on == m_assignedToMe)
        return;
    m_assignedToMe = on;
    if (on)
        m_statusFilter.reset();
    resetLimitAndQuery();
}

void ChatController::clearFilters()
{
    if (!isFiltering())
        return;
    m_search.clear();
    m_stageFilter.reset();
    m_cityFilter.reset();
    m_statusFilter.reset();
    m_unreadOnly = false;
    // Goes back to the role's default, not to false: an agent remains limited to their own
    // conversations.
    m_assignedToMe = m_commercial;
    resetLimitAndQuery();
}

// Head and branches ---------------------------------------------------------

void ChatController::subscribeHead()
{
    m_headSub.cancel();
    m_merged.reset();
    m_older.clear();
    m_hasMoreHead = true;
    m_capped = false;
    // The next list becomes a new baseline for notifyDesktop(); without this, conversations it had
    // not seen before would be announced as new messages. m_head is kept, so the old rows stay
    // visible until that list arrives.
    m_headReset = true;
    m_headSub = m_repository->watchConversations(kPageSize).listen(
        [this](const QList<Conversation>& list) { onHead(list); });
}

void ChatController::onHead(const QList<Conversation>& list)
{
    if (m_disposed)
        return;
    notifyDesktop(list);
    dropStaleCaches(list);
    m_head = list;
    m_listRead = true;
    m_merged.reset();
    // Once older pages are held, loadMore() decides whether more remain; a head update must not
    // reopen paging that has reached its end.
    if (m_older.isEmpty())
        m_hasMoreHead = list.size() == kPageSize;
    notify();
    scheduleCounts(false);
}

void ChatController::onBranches(const QList<models::City>& list)
{
    if (m_disposed)
        return;
    m_allCities = list;
    QSet<QString> mine;
    for (const models::City& c : list) {
        if (!m_uid.isEmpty() && c.agentUids().contains(m_uid))
            mine.insert(c.name);
    }
    m_merged.reset();
    // Resubscribing drops the older pages already loaded, so it is done only when the user's own
    // set of branches changes, not on each update of the branch list.
    if (mine != m_myBranches) {
        m_myBranches = mine;
        subscribeHead();
        subscribeCounters();
        if (isFiltering())
            runQuery();
    }
    notify();
    if (countersLive())
        applyCounters();
    else
        scheduleCounts(false);
}

// Clears the conversation from all three lists, so findLoaded() no longer returns it. It does not
// emit changed(); that is left to the caller.
void ChatController::removeLoaded(const QString& conversationId)
{
    const auto other = [&](const Conversation& c) { return c.conversationId == conversationId; };
    QList<Conversation> head = m_head;
    head.removeIf(other);
    m_head = head;
    QList<Conversation> older = m_older;
    older.removeIf(other);
    m_older = older;
    // A filtered or searched list shows it too; the next result decides.
    QList<Conversation> filtered = m_filtered;
    filtered.removeIf(other);
    m_filtered = filtered;
    m_merged.reset();
}

// Desktop notifications ---------------------------------------------------------

void ChatController::notifyDesktop(const QList<Conversation>& list)
{
    // The first list, and the first after a new subscription, only records times and assignees, so
    // opening the inbox does not announce what was already there.
    if (m_headReset || !m_headSeeded) {
        for (const Conversation& c : list) {
            m_lastSeenAt.insert(c.conversationId, c.lastMessageTime);
            m_lastAssignee.insert(c.conversationId, c.assignedTo.value_or(QString()));
        }
        m_headSeeded = true;
        m_headReset = false;
        return;
    }
    for (const Conversation& c : list) {
        const auto previous = m_lastSeenAt.constFind(c.conversationId);
        // Worked out before the insert below, which overwrites the stored time. A conversation not
        // seen yet counts as newer; a change that keeps the same message time, such as a rename,
        // does not.
        const bool newer = previous == m_lastSeenAt.constEnd() || *previous < c.lastMessageTime;
        m_lastSeenAt.insert(c.conversationId, c.lastMessageTime);
        const bool open = m_selectedId && *m_selectedId == c.conversationId;
        if (newer && !c.lastFromMe && c.isUnread() && !open) {
            notifications().notifyDesktopMessage(c.lastMessagePreview, c.contactName, c.conversationId);
            notifications().playIncomingSound();
        }
        // With an empty uid, a conversation that loses its assignee would compare equal to the
        // user and be announced as assigned to them.
        if (m_uid.isEmpty())
            continue;
        const QString assignee = c.assignedTo.value_or(QString());
        const auto before = m_lastAssignee.constFind(c.conversationId);
        const bool hadBefore = before != m_lastAssignee.constEnd();
        // Copied before the insert, which replaces the value the iterator points to.
        const QString previousAssignee = hadBefore ? *before : QString();
        m_lastAssignee.insert(c.conversationId, assignee);
        // Needs a known earlier assignee value, which may be empty: going from unassigned to this
        // user notifies, while a conversation first seen already assigned does not.
        if (hadBefore && previousAssignee != assignee && assignee == m_uid && !open) {
            const QString name = c.contactName.isEmpty() ? QStringLiteral("+") + c.phone : c.contactName;
            notifications().notifyDesktopAssignment(name, c.conversationId);
        }
    }
}

// The query ---------------------------------------------------------------

void ChatController::runQuery()
{
    m_filteredSub.cancel();
    m_searchTimer.cancel();
    // Captured by the callbacks below; a result whose number no longer matches belongs to an
    // earlier query and is ignored.
    const int generation = ++m_queryGeneration;
    if (m_filterPaging && (!isFiltering() || !m_search.isEmpty())) {
        // The page was awaited from the query just cancelled: no result will end it.
        m_filterPaging = false;
        m_loadingMore = false;
    }

    if (!isFiltering()) {
        m_searching = false;
        m_filtered.clear();
        m_filteredRawCount = 0;
        notify();
        return;
    }

    // A search answers twice: at once from the loaded lists, then from the repository after 260
    // ms. Each new text cancels the timer, so fast typing runs only the last search.
    if (!m_search.isEmpty()) {
        const QList<Conversation> matches = inbox::localMatches(m_search, {m_head, m_older, m_filtered});
        m_filtered = restricted(matches);
        m_filteredRawCount = int(m_filtered.size());
        m_searching = true;
        notify();
        const QString text = m_search;
        m_searchTimer = Clock::current().singleShot(kSearchDelayMs, [this, text, generation] {
            runFullTextSearch(text, generation);
        });
        return;
    }

    m_searching = false;
    const std::optional<QString> assignee = m_assignedToMe ? std::optional<QString>(m_uid) : std::nullopt;
    m_filteredSub = m_repository
                        ->watchFiltered(assignee, m_cityFilter, m_filterLimit, m_stageFilter, m_statusFilter,
                                        m_unreadOnly)
                        .listen([this, generation](const QList<Conversation>& rows) {
                            if (m_disposed || generation != m_queryGeneration)
                                return;
                            m_filteredRawCount = int(rows.size());
                            m_filtered = restricted(rows);
                            m_loadingMore = false;
                            m_filterPaging = false;
                            notify();
                        });
    // Shows the new filter state at once; m_filtered keeps the previous rows until the watch
    // answers.
    notify();
}

// Takes its text by value because the coroutine outlives the timer callback that started it.
QCoro::Task<void> ChatController::runFullTextSearch(QString text, int generation)
{
    QCoro::Task<QList<Conversation>> search = m_repository->searchConversations(text);
    const Attempt<QList<Conversation>> found = co_await attempt(this, std::move(search));
    // A newer query has set m_searching for itself, so an outdated search leaves it alone.
    if (m_disposed || generation != m_queryGeneration)
        co_return;
    m_searching = false;
    // On failure the local matches stay on screen; on success the two are merged, so matches
    // already shown do not vanish.
    if (found) {
        m_filteredRawCount = int(found->size());
        m_filtered = inbox::unionNewestFirst(restricted(*found), m_filtered);
    }
    notify();
}

// Paging ------------------------------------------------------------------

QCoro::Task<void> ChatController::loadMore()
{
    if (m_loadingMore || !hasMore())
        co_return;
    if (isFiltering()) {
        if (!m_search.isEmpty())
            co_return;
        m_loadingMore = true;
        m_filterPaging = true;
        // Filtered paging widens the watch instead of fetching a second page: 50 rows become 100,
        // and the watch's next result clears m_loadingMore.
        m_filterLimit += kPageSize;
        runQuery();
        co_return;
    }
    if (m_head.size() + m_older.size() >= kPagingCap) {
        m_hasMoreHead = false;
        m_capped = true;
        notify();
        co_return;
    }
    // The oldest time over both lists is where the next page starts; with nothing loaded there is
    // no starting point.
    std::optional<QDateTime> oldest;
    for (const auto* list : {&m_head, &m_older}) {
        for (const Conversation& c : *list) {
            if (!oldest || c.lastMessageTime < *oldest)
                oldest = c.lastMessageTime;
        }
    }
    if (!oldest)
        co_return;
    m_loadingMore = true;
    notify();
    QCoro::Task<QList<Conversation>> older = m_repository->fetchOlder(*oldest);
    // The user can try again after a failure.
    const Attempt<QList<Conversation>> read = co_await attempt(this, std::move(older));
    if (read) {
        if (m_disposed)
            co_return;
        const QList<Conversation>& page = *read;
        if (page.size() < kPageSize)
            m_hasMoreHead = false;
        if (!page.isEmpty()) {
            m_older = inbox::unionNewestFirst(m_older, page);
            m_merged.reset();
        }
        // Only a full page counts as capped: 50 in the head and 350 older reach 400 with more
        // possibly left, whereas a short page means the real end.
        if (page.size() >= kPageSize && m_head.size() + m_older.size() >= kPagingCap) {
            m_hasMoreHead = false;
            m_capped = true;
        }
    }
    // Reached after a failure too; otherwise the guard at the top would block every later attempt.
    m_loadingMore = false;
    notify();
}

// Contacts ----------------------------------------------------------------

QCoro::Task<QList<Conversation>> ChatController::listContacts(QString query, int limit)
{
    const QList<Conversation> rows = co_await m_repository->listContacts(query, limit);
    // The restriction comes after the limit, so an agent may receive fewer rows than asked for,
    // even when more exist.
    co_return restricted(rows);
}

QCoro::Task<ContactsPage> ChatController::listContactsPage(std::optional<QString> cursor)
{
    const QList<Conversation> rows = co_await m_repository->listContactsPage(cursor);
    ContactsPage out;
    // The cursor and hasMore come from the unrestricted rows. If 50 are read and 3 belong to the
    // agent, the page holds 3 but the next starts after the 50th; taken from the restricted rows,
    // a page with none of theirs would stop the listing. An empty read keeps the cursor.
    out.cursor = rows.isEmpty() ? cursor : std::optional<QString>(sansAccentNiCasse(rows.last().contactName));
    out.hasMore = rows.size() >= kPageSize;
    out.page = restricted(rows);
    co_return out;
}

Stream<QList<Conversation>> ChatController::watchBlocked()
{
    const inbox::AgentScope own = scope();
    if (!own.salesAgent)
        return m_repository->watchBlocked();
    // Captures the scope by value rather than this, so the mapping does not depend on the
    // controller's lifetime.
    return m_repository->watchBlocked().map(
        [own](const QList<Conversation>& rows) { return own.restrict(rows); });
}

} // namespace zerya::state
