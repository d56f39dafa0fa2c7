#pragma once

// The inbox controller of one workspace: the conversation list read from the
// local store with its filters, search, paging and chip counters, the open
// conversation with its message window, and every send and edit the screens
// make on conversations. A sales agent ("commercial") only ever sees, finds
// or opens the conversations assigned to them.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/chip_counts.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "inbox/state/inbox_matching.h"
#include "session/contact_conversations.h"
#include "store/cloud_chat_repository.h"
#include "sync/data/message_search_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::data {
class DriraDudaRepository;
class CollaborationRepository;
} // namespace zerya::data

namespace zerya::db {
class AppDatabase;
}

namespace zerya::services {
class NetworkService;
class NotificationService;
} // namespace zerya::services

namespace zerya::state {

// A branch chip's counters.
struct CityCount {
    qint64 total = 0;
    qint64 unread = 0;
    bool operator==(const CityCount&) const = default;
};

// What the controller uses besides the local chat repository. Every member
// is optional; a missing one falls back to the process's service (or to
// nothing, as said).
struct ChatControllerServices {
    // The workspace's branches, ordered by name. None: the branch
    // repository's watch when a cloud connection is installed, else none.
    std::function<Stream<QList<models::City>>(const QString& tenantId)> watchBranches;
    // Syncs a won stage to the CRM; not awaited. None: nothing.
    std::function<void(const QString& conversationId, const QString& stage)> syncWonStage;
    // Starts the cloud watch of a conversation's messages (the workspace
    // session's sync). None: nothing.
    std::function<void(const QString& conversationId)> watchCloudMessages;
    // A cloud function call (read and typing signals). None: CallableClient.
    std::function<QCoro::Task<QVariantMap>(QString name, QVariantMap args)> callFunction;
    // Whether the network is up. None: the network service's.
    std::function<bool()> isOnline;
    // None: the process's instances.
    services::NetworkService* network = nullptr;
    services::NotificationService* notifications = nullptr;
    std::shared_ptr<data::CollaborationRepository> collaboration;
};

class ChatController : public QObject, public session::ContactConversations {
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr int kPagingCap = 400;
    static constexpr qint64 kSearchDelayMs = 260;
    static constexpr qint64 kCountsForcedDelayMs = 700;
    static constexpr qint64 kCountsIntervalMs = 25000;
    static constexpr qint64 kCountsThreadRetryMs = 3000;
    static constexpr qint64 kCountsOfflineRetryMs = 20000;
    static constexpr int kMessageWindowStart = 80;
    static constexpr int kMessageWindowStep = 150;
    static constexpr int kSearchWindow = 400;
    static constexpr int kMessageCacheSize = 8;
    static constexpr qint64 kTypingIntervalMs = 15000;

    // A sales agent (`commercial`) sees only the conversations assigned to them.
    ChatController(std::shared_ptr<data::DriraDudaRepository> repository, bool commercial, QString uid,
                   QObject* parent = nullptr, ChatControllerServices services = {});
    ~ChatController() override;

    data::DriraDudaRepository& repository() const { return *m_repository; }
    // Null when none was given.
    data::CollaborationRepository* collaboration() const { return m_services.collaboration.get(); }

    // ---- List, filters, paging ------------------------------------------
    bool isCommercial() const { return m_commercial; }
    const QString& uid() const { return m_uid; }

    // The visible list (filtered result while filtering, else head + pages).
    const QList<models::Conversation>& conversations() const;
    bool isFiltering() const;
    // As isFiltering, but the forced assigned-to-me of a sales agent does not count.
    bool hasRemovableFilter() const;
    bool hasMore() const;
    bool chargementPlafonne() const;
    // Unread conversations the user may see, as last counted (0 before the
    // first count); a sales agent sees only their own list, counted there.
    int unreadVisibleCount() const;

    const QString& search() const { return m_search; }
    const std::optional<QString>& stageFilter() const { return m_stageFilter; }
    const std::optional<QString>& cityFilter() const { return m_cityFilter; }
    bool unreadOnly() const { return m_unreadOnly; }
    bool assignedToMe() const { return m_assignedToMe; }
    const std::optional<QString>& statusFilter() const { return m_statusFilter; }
    bool loadingMore() const { return m_loadingMore; }
    // The first read of the list has answered (until then an empty list
    // means nothing yet, not no conversation).
    bool listRead() const { return m_listRead; }
    bool searching() const { return m_searching; }

    void setSearch(const QString& text);
    void setStageFilter(const std::optional<QString>& stage);
    void setCityFilter(const std::optional<QString>& city);
    void setUnreadOnly(bool on);
    void setStatusFilter(const std::optional<QString>& status);
    void setAssignedToMe(bool on);
    void clearFilters();
    QCoro::Task<void> loadMore();

    // ---- Counters ---------------------------------------------------------
    qint64 countTotal() const { return m_countTotal; }
    qint64 countUnread() const { return m_countUnread; }
    qint64 countMine() const { return m_countMine; }
    qint64 countPending() const { return m_countPending; }
    qint64 countResolved() const { return m_countResolved; }
    const QMap<QString, CityCount>& cityCounts() const { return m_cityCounts; }
    // The counter matching the active filter; none while searching.
    std::optional<qint64> visibleTotal() const;
    qint64 countForStage(const QString& stage) const;
    CityCount cityCountFor(const QString& city) const;
    // The user's branches when there are some, else all.
    QList<models::City> cities() const;
    // The cloud counters document "_all" is live.
    bool countersLive() const;
    void refreshCounts();
    void updateCountStages(const QStringList& stages);
    // The delay before the next local count: 700 ms when forced or before the
    // first count, else until 25 s after the last one started (at least 700 ms).
    static qint64 countsDelayMs(bool forced, std::optional<qint64> lastStartMs, qint64 nowMs);

    // ---- Contacts and other lists -----------------------------------------
    QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit = 50) override;
    QCoro::Task<ContactsPage> listContactsPage(std::optional<QString> cursor) override;
    // The blocked conversations the user may see.
    Stream<QList<models::Conversation>> watchBlocked();
    // Message-search hits the user may open: for a sales agent, only those of
    // conversations stored here and assigned to them.
    QCoro::Task<QList<data::MessageHit>> restrictHits(QList<data::MessageHit> hits);
    // The sales-agent restriction on one conversation.
    bool visibleToUser(const models::Conversation& c) const;
    // The user's view of the workspace (the sales-agent restriction).
    inbox::AgentScope scope() const { return {m_commercial, m_uid}; }

    // ---- Open conversation ------------------------------------------------
    // The open conversation: the loaded one, else the seed it was opened with.
    std::optional<models::Conversation> selected() const;
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    // For a sales agent, a conversation the lists do not hold is looked up in
    // the local store first and refused when assigned to someone else.
    void select(const QString& conversationId, const std::optional<models::Conversation>& seed = std::nullopt) override;
    void clearSelection();
    const QList<models::Message>& messages() const { return m_messages; }
    bool messagesReady() const { return m_messagesReady; }
    int messageWindow() const { return m_messageWindow; }
    const std::optional<models::Message>& replyingTo() const { return m_replyingTo; }
    bool canLoadOlderMessages() const;
    void loadOlderMessages();
    void ensureSearchWindow();
    void setReplyingTo(const models::Message& message);
    void cancelReply();
    void signalerFrappe();

    // ---- Sending (failures reach the caller) ------------------------------
    // A text longer than WhatsApp takes goes as several messages, in order
    // (models::splitForWhatsapp); the reply target goes with the first.
    QCoro::Task<void> sendText(QString text);
    // Trims the text; does nothing for an empty identifier or a blank text.
    // Splits a long text as sendText does.
    QCoro::Task<void> sendTextTo(QString conversationId, QString text);
    QCoro::Task<void> sendQuickReply(models::AutoMessageContent content);
    QCoro::Task<void> sendMediaFile(std::optional<qint64> durationMs, std::optional<QString> fileName,
                                    QString filePath, QString mimeType, models::MessageType type);
    QCoro::Task<void> sendTemplate(QStringList buttons, QString footer, QString header, QStringList params,
                                   QString renderedText, QString lang, QString templateName);
    QCoro::Task<void> sendInteractive(QString body, QString kind, QString buttonLabel,
                                      QList<data::InteractiveOption> options);
    QCoro::Task<void> sendContacts(QList<models::FicheContact> cards);
    QCoro::Task<void> sendLocation(QString address, QString name, double latitude, double longitude);
    QCoro::Task<void> forwardMessage(QString targetConversationId, models::Message message);
    // What forwarding the message sends as a text: its text, else its caption,
    // trimmed (empty: nothing is sent); none for media sent again by URL.
    static std::optional<QString> forwardedText(const models::Message& message);
    QCoro::Task<void> resend(models::Message message);
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId);

    // ---- Conversation edits -----------------------------------------------
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked);
    QCoro::Task<void> deleteConversation(QString conversationId);
    QCoro::Task<void> markUnread(QStringList conversationIds);
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, bool won,
                               std::optional<QString> lostReason, std::optional<QString> note) override;
    QCoro::Task<void> setWorker(QString conversationId, bool worker) override;
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) override;
    QCoro::Task<void> renameContact(QString conversationId, QString name);
    QCoro::Task<void> updateContact(QString conversationId, models::ClientDetails details, QString name) override;
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                     QString name) override;
    QObject* lifetime() override { return this; }

    // The quoted text of a reply to this message.
    static QString replyQuoteOf(const models::Message& message);

    // Stops every watch and timer; later results change nothing.
    void dispose();

signals:
    void changed();

private:
    void notify();
    QList<models::Conversation> restricted(const QList<models::Conversation>& list) const;
    std::optional<models::Conversation> findLoaded(const QString& conversationId) const;

    // List (chat_controller.cpp)
    void subscribeHead();
    void onHead(const QList<models::Conversation>& list);
    void onBranches(const QList<models::City>& list);
    void runQuery();
    QCoro::Task<void> runFullTextSearch(QString text, int generation);
    void resetLimitAndQuery();
    void notifyDesktop(const QList<models::Conversation>& list);
    void removeLoaded(const QString& conversationId);

    // Counters (chat_controller_counts.cpp)
    void subscribeCounters();
    void applyCounters();
    void watchPersonalCounters();
    bool isOnline() const;
    void scheduleCounts(bool forced);
    void scheduleCountsIn(qint64 delayMs);
    QCoro::Task<void> runCounts();

    // Open conversation (chat_controller_thread.cpp)
    void openNow(const QString& conversationId, const std::optional<models::Conversation>& seed);
    QCoro::Task<void> selectAfterLookup(QString conversationId, int attempt);
    void startMessageWatch(const QString& conversationId, bool widening);
    void watchOpenRow(const QString& conversationId);
    bool hasHistory(const QString& conversationId) const;
    void cacheMessages(const QString& conversationId, const QList<models::Message>& list);
    void dropStaleCaches(const QList<models::Conversation>& head);
    QCoro::Task<void> callQuietly(QString name, QVariantMap args);
    QCoro::Task<void> resumePendingMedia();
    services::NetworkService& network() const;
    services::NotificationService& notifications() const;

    std::shared_ptr<data::DriraDudaRepository> m_repository;
    bool m_commercial = false;
    QString m_uid;
    ChatControllerServices m_services;
    bool m_disposed = false;

    // List
    QString m_search;
    std::optional<QString> m_stageFilter;
    std::optional<QString> m_cityFilter;
    bool m_unreadOnly = false;
    bool m_assignedToMe = false;
    std::optional<QString> m_statusFilter;
    bool m_loadingMore = false;
    // The pending page is the filtered query's next result.
    bool m_filterPaging = false;
    bool m_searching = false;
    QList<models::Conversation> m_head;
    QList<models::Conversation> m_older;
    mutable std::optional<QList<models::Conversation>> m_merged;
    bool m_hasMoreHead = true;
    bool m_capped = false;
    QList<models::Conversation> m_filtered;
    int m_filteredRawCount = 0;
    int m_filterLimit = kPageSize;
    int m_queryGeneration = 0;
    QList<models::City> m_allCities;
    QSet<QString> m_myBranches;
    QHash<QString, QDateTime> m_lastSeenAt;
    QHash<QString, QString> m_lastAssignee;
    bool m_headSeeded = false;
    bool m_headReset = false;
    bool m_listRead = false;
    Subscription m_headSub;
    Subscription m_filteredSub;
    Subscription m_branchSub;
    Subscription m_searchTimer;
    Subscription m_onlineSub;

    // Counters
    qint64 m_countTotal = 0;
    qint64 m_countUnread = 0;
    qint64 m_countMine = 0;
    qint64 m_countPending = 0;
    qint64 m_countResolved = 0;
    QMap<QString, CityCount> m_cityCounts;
    std::optional<models::ChipCounts> m_counters;
    std::optional<QMap<QString, qint64>> m_personal;
    QStringList m_countStages;
    QMap<QString, qint64> m_stageCounts;
    std::optional<qint64> m_lastCountsAtMs;
    bool m_counting = false;
    std::optional<qint64> m_countsDueMs; // when the pending count runs
    bool m_countAgain = false; // asked while a count ran: count again when it ends
    bool m_countersTraced = false;
    bool m_personalWatched = false;
    Subscription m_applyLater;
    Subscription m_countersSub;
    Subscription m_personalSub;
    Subscription m_countsTimer;

    // Open conversation
    std::optional<QString> m_selectedId;
    std::optional<models::Conversation> m_seed;
    QList<models::Message> m_messages;
    bool m_messagesReady = false;
    std::optional<models::Message> m_replyingTo;
    int m_messageWindow = kMessageWindowStart;
    int m_messagesGeneration = 0;
    int m_previousGeneration = -1;
    int m_selectGeneration = 0;
    QHash<QString, QList<models::Message>> m_messageCache;
    QStringList m_cacheOrder;
    std::optional<qint64> m_lastTypingAtMs;
    Subscription m_messagesSub;
    Subscription m_previousMessagesSub;
    Subscription m_rowSub;
};

} // namespace zerya::state
