/*
 * Keeps three live lists of reminders, narrows them to what the user may see, and words each
 * reminder in French for its row. The streams store their lists unfiltered; view() applies the
 * scope, the query and the channel at each call, so a filter change only stores its value and
 * emits a signal. No rows are given before the scope is known, which is at once for an
 * administrator and after a first stream value for others. The cloud actions are coroutines tied
 * to the controller's life, and cancel() and remove() report through finish().
 */
#include "automations/state/reminders_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "sync/data/firestore_chat_repository.h"

#include <utility>

namespace zerya::automations {

using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;

// Both instants are turned to local time before their years are compared. In a zone one hour ahead
// of UTC, 23:30 UTC on 31 December 2025 is already 2026, so during 2026 it is written without a
// year.
QString reminderStamp(const QDateTime& at, const QDateTime& now)
{
    const QDateTime local = at.toLocalTime();
    const QString jour = local.date().year() != now.toLocalTime().date().year() ? models::dateTexte(local)
                                                                                : models::jourMoisTexte(local);
    return jour + QStringLiteral(" à ") + models::heureTexte(local);
}

// Names, times and reasons are added only when recorded, so a ticked reminder with a name but no
// closing time ends after the name.
QString reminderStatusLine(const Reminder& r, const QDateTime& now)
{
    switch (r.status) {
    case ReminderStatus::Pending:
        return r.countdownLabel(now) + QStringLiteral(" — le ") + reminderStamp(r.dueAt, now);
    case ReminderStatus::Done: {
        // Both fields are needed: an automatic reminder without its sending time falls through to
        // the ticked wording, and the empty optional is not read.
        if (r.autoSent && r.sentAt)
            return QStringLiteral("✅ envoyé automatiquement le ") + reminderStamp(*r.sentAt, now);
        QString text = QStringLiteral("✔ coché");
        if (!r.closedByName.isEmpty())
            text += QStringLiteral(" par ") + r.closedByName;
        if (r.closedAt)
            text += QStringLiteral(" le ") + reminderStamp(*r.closedAt, now);
        return text;
    }
    case ReminderStatus::Failed:
        return QStringLiteral("⚠ non envoyé — ") + (r.error.isEmpty() ? QStringLiteral("motif inconnu") : r.error);
    case ReminderStatus::Canceled: {
        QString text = QStringLiteral("✖ annulé");
        if (!r.canceledByName.isEmpty())
            text += QStringLiteral(" par ") + r.canceledByName;
        if (r.canceledAt)
            text += QStringLiteral(" le ") + reminderStamp(*r.canceledAt, now);
        if (!r.outcome.isEmpty())
            text += QStringLiteral(" — ") + r.outcome;
        return text;
    }
    case ReminderStatus::Skipped: {
        QString text = QStringLiteral("Pas fait");
        if (!r.closedByName.isEmpty())
            text += QStringLiteral(" — ") + r.closedByName;
        return text + QStringLiteral(" (échéance du ") + reminderStamp(r.dueAt, now) + QStringLiteral(")");
    }
    }
    return {};
}

QString reminderDetailsLine(const Reminder& r)
{
    QStringList parts{models::channelLabel(r.channel)};
    if (r.usesTemplate())
        parts << QStringLiteral("modèle « ") + r.templateName + QStringLiteral(" »");
    if (!r.note.isEmpty())
        parts << r.note;
    // A cancelled reminder's outcome is left out here because reminderStatusLine() already ends
    // with it.
    if (!r.outcome.isEmpty() && r.status != ReminderStatus::Canceled)
        parts << QStringLiteral("→ ") + r.outcome;
    return parts.join(QStringLiteral(" · "));
}

RemindersController::RemindersController(models::AppUser user, data::ReminderRepository repository,
                                         WatchScope watchScope, Search searchContacts, QObject* parent)
    : QObject(parent), m_user(std::move(user)), m_repository(std::move(repository)),
      m_search(std::move(searchContacts))
{
    const QString owner = m_user.isCommercial() ? m_user.uid : QString();
    // Listening begins in the constructor, before the screen can connect: a value delivered at
    // once is found through view(), not through a signal.
    listen(open, m_repository.watchOpen(owner));
    listen(sent, m_repository.watchSent(owner));
    listen(unsent, m_repository.watchUnsent(owner));
    listenToScope(watchScope);
}

void RemindersController::listen(int tab, const Stream<QList<Reminder>>& stream)
{
    m_lists[tab].subscription = stream.listen(
        [this, tab](const QList<Reminder>& reminders) {
            m_lists[tab].reminders = reminders;
            m_lists[tab].failed = false;
            emit tabChanged(tab);
        },
        [this, tab](std::exception_ptr) {
            // The last list is kept, but view() tests this flag first, so the tab stays
            // unavailable until a new value clears it.
            m_lists[tab].failed = true;
            emit tabChanged(tab);
        });
}

void RemindersController::listenToScope(const WatchScope& watchScope)
{
    // An administrator keeps a default scope, known before the constructor returns, so no signal
    // is needed.
    if (m_user.isAdmin()) {
        m_scope = data::CityScope();
        m_scopeKnown = true;
        return;
    }
    const Stream<data::CityScope> scopes = watchScope ? watchScope(m_user.tenantId, m_user.uid)
                                                      : data::CityScope::watch(m_user.tenantId, m_user.uid);
    m_scopeSubscription = scopes.listen(
        [this](const data::CityScope& scope) {
            m_scope = scope;
            m_scopeKnown = true;
            m_scopeFailed = false;
            emit allTabsChanged();
        },
        [this](std::exception_ptr) {
            // Without a scope the lists cannot be narrowed: say so rather than show everything.
            if (m_scopeKnown)
                return;
            // Reached only while no scope has arrived; a later error leaves the last scope in
            // force. A value that comes after this failure clears the flag and the lists show
            // again.
            m_scopeFailed = true;
            emit allTabsChanged();
        });
}

// Works from its arguments alone and keeps the order of the input. A reminder must pass all three
// tests; without a channel, the third lets it through.
QList<Reminder> RemindersController::visible(const QList<Reminder>& reminders, const data::CityScope& scope,
                                             const QString& query, std::optional<ReminderChannel> channel)
{
    QList<Reminder> out;
    for (const Reminder& r : reminders)
        if (scope.allows(r.city, r.assignedTo) && r.matches(query) && (!channel || r.channel == *channel))
            out << r;
    return out;
}

void RemindersController::setQuery(const QString& query)
{
    m_query = query;
    emit allTabsChanged();
}

void RemindersController::setChannelFilter(std::optional<ReminderChannel> channel)
{
    m_channel = channel;
    emit allTabsChanged();
}

RemindersController::TabView RemindersController::view(int tab) const
{
    // The tab must be 0 to 2: at() throws outside that range.
    const List& list = m_lists.at(tab);
    TabView out;
    if (list.failed || (!m_scopeKnown && m_scopeFailed)) {
        out.kind = TabView::unavailable;
        return out;
    }
    // Before the scope is known nothing is shown: the unscoped list
    // would show other branches' reminders.
    if (!list.reminders || !m_scopeKnown)
        return out;
    out.reminders = visible(*list.reminders, m_scope, m_query, m_channel);
    // With no rows left, a query that is not blank or a chosen channel gives noMatch, otherwise
    // empty. A query of three spaces counts as none, and a list emptied by the scope alone is
    // shown as empty.
    if (!out.reminders.isEmpty())
        out.kind = TabView::rows;
    else
        out.kind = !m_query.trimmed().isEmpty() || m_channel ? TabView::noMatch : TabView::empty;
    return out;
}

QCoro::Task<QString> RemindersController::close(QString id, bool done, QString report,
                                                std::optional<QDateTime> next)
{
    const data::ReminderRepository repository = m_repository;
    // Only a ReminderException becomes the returned text; another exception leaves through the
    // task to whoever awaits it.
    try {
        co_await guarded(this, repository.close(id, done, report, next));
    } catch (const data::ReminderException& e) {
        co_return e.message();
    }
    co_return QString();
}

QCoro::Task<void> RemindersController::finish(QCoro::Task<void> call)
{
    // The call's failure comes back as a value instead of an exception, so both endings run on to
    // actionFinished.
    const Attempt<void> outcome = co_await attempt(this, std::move(call));
    if (!outcome)
        emit actionFailed(failureText(outcome.error()));
    emit actionFinished();
}

QCoro::Task<void> RemindersController::cancel(QString id, QString reason)
{
    co_await finish(m_repository.cancel(id, reason));
}

QCoro::Task<void> RemindersController::remove(QString id)
{
    co_await finish(m_repository.remove(id));
}

QCoro::Task<QList<models::Conversation>> RemindersController::searchContacts(QString text)
{
    QList<models::Conversation> found;
    // A copy: the search's task may outlive this controller.
    if (const Search search = m_search) {
        found = co_await guarded(this, search(text));
    } else {
        // Copied into the coroutine, so that the filter after the wait reads this user and not the
        // controller's member.
        const models::AppUser user = m_user;
        data::FirestoreChatRepository chats(user.tenantId, user.displayName);
        found = co_await guarded(this, chats.listContacts(text, 50));
        // An unassigned conversation is compared as an empty string, which differs from a real
        // uid, so a commercial does not see it. This narrowing is for the default search; the
        // result of a supplied one only loses its blocked contacts.
        if (user.isCommercial())
            found.removeIf(
                [&user](const models::Conversation& c) { return c.assignedTo.value_or(QString()) != user.uid; });
    }
    // A blocked contact is not followed up.
    found.removeIf([](const models::Conversation& c) { return c.blocked; });
    co_return found;
}

} // namespace zerya::automations
