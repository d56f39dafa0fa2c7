#pragma once

// The flows behind a message's action sheet: resending it, forwarding it to
// the conversation picked, saving its file, sharing it; and the search of
// the forward's picker. The sheet asks (the entry, the target, whether a
// long text goes in parts) and shows what these tell it.

#include "common/models/conversation.h"
#include "common/models/message.h"
#include "common/services/file_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zerya::state {
class ChatController;
}

namespace zerya::conversation {

class MediaCache;

class MessageActionsController : public QObject {
    Q_OBJECT
public:
    // parent: the bubble the sheet was opened over; the chat controller
    // does the sending and may go first.
    MessageActionsController(state::ChatController& chat, MediaCache& cache, QObject* parent);

    // The messages a forward to the conversation is judged on: the open
    // conversation's; another one's window is its stored end.
    QList<models::Message> knownMessagesOf(const QString& conversationId) const;

    // Each tells what the bubble shows: told().
    QCoro::Task<void> resend(models::Message message);
    QCoro::Task<void> forward(models::Conversation target, models::Message message);
    // The file at `url` read from the cache and stored where the user
    // chooses, as `name`, to the end even once the bubble is gone; tells
    // saved() with where.
    QCoro::Task<void> save(QUrl url, QString name);
    // The file at `url` fetched and handed to `share` (the system's share
    // sheet, false when it could not), even once the bubble is gone.
    QCoro::Task<void> shareFile(QUrl url, std::function<bool(const QString& path)> share);

signals:
    // durationMs: 0 for the usual time.
    void told(const QString& text, int durationMs);
    void saved(const services::RangementFichier& rangement);

private:
    QPointer<state::ChatController> m_chat;
    MediaCache& m_cache;
};

// The contacts a message may be forwarded to, as searched: blocked ones
// left out. Searches are not cancelled; the newest one's answer is kept and
// older ones arriving late are dropped.
class ForwardSearch : public QObject {
    Q_OBJECT
public:
    ForwardSearch(state::ChatController& chat, QObject* parent);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const QList<models::Conversation>& results() const { return m_results; }

    // Tells changed() at its start and at its end.
    QCoro::Task<void> search(QString text);

signals:
    void changed();

private:
    QPointer<state::ChatController> m_chat;
    QList<models::Conversation> m_results;
    bool m_loading = true;
    bool m_failed = false;
    int m_lastSearch = 0;
};

} // namespace zerya::conversation
