#pragma once

// "À relancer aujourd'hui": the workspace's conversations whose manual
// follow-up is due today or overdue, live from the local store, with the
// actions to work through them one client at a time.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/conversation.h"
#include "inbox/state/inbox_matching.h"
#include "inbox/state/template_sending.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace zerya::ui {

// What the screen uses of the workspace's follow-up repository.
struct FollowUpSource {
    std::function<Stream<QList<models::Conversation>>()> watchDue;
    std::function<QCoro::Task<void>(models::Conversation)> markDone;
    std::function<QCoro::Task<void>(QString conversationId)> snooze;
    std::function<QCoro::Task<void>(QString conversationId)> stop;
    // How many are due by the end of today, live (the inbox's bell badge).
    std::function<Stream<int>()> watchDueCount;

    // Plugged in by the follow-up repository's owner: the source of a workspace.
    static std::function<FollowUpSource(const QString& tenantId)>& factory();

    // The same source seen by this user: a sales agent's due list and count
    // hold only the conversations assigned to them.
    FollowUpSource within(const state::inbox::AgentScope& scope) const;
};

// Day offset shown for a step: 1, 3, 7, 14 (14 above step 3).
int followUpDayOffset(int step);
// Due before today's local midnight.
bool followUpOverdue(const std::optional<QDateTime>& dueAt, const QDateTime& now);
// "En retard · Relance J+7" or "Relance J+7".
QString followUpBadge(const models::Conversation& conversation, const QDateTime& now);
// "n relance(s) à traiter. …"
QString followUpHeader(int count);

class FollowUpScreen : public QWidget {
    Q_OBJECT
public:
    // On a wide window the page keeps to a column this wide, centred, so each
    // row's actions stay beside its client.
    static constexpr int kColumnWidth = 760;

    // No workspace: only "Aucune entreprise.". An empty source: the factory's.
    // The list, its count and the bulk follow-up keep to the user's scope.
    FollowUpScreen(std::optional<QString> tenantId, std::function<void(const models::Conversation&)> onOpenConversation,
                   QWidget* parent = nullptr, FollowUpSource source = {}, QString createdByName = {},
                   state::inbox::AgentScope scope = {});

    // The bulk follow-up's template calls: the workspace session's.
    void setTemplateSending(state::TemplateSending sending) { m_templateCalls = std::move(sending); }

signals:
    void closeRequested();

private:
    void showList(const QList<models::Conversation>& due);
    QWidget* makeRow(const models::Conversation& c);
    void runAction(QCoro::Task<void> task, QString message);
    void setContent(QWidget* content);

    std::optional<QString> m_tenantId;
    std::function<void(const models::Conversation&)> m_open;
    FollowUpSource m_source;
    QString m_createdByName;
    state::TemplateSending m_templateCalls = state::TemplateSending::cloudFunctions();
    state::inbox::AgentScope m_scope;
    QHBoxLayout* m_body = nullptr; // the content between two margins that take what it leaves
    QWidget* m_content = nullptr;
    Subscription m_due;
};


} // namespace zerya::ui
