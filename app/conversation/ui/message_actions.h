#pragma once

// The action sheet of one message of the thread (resend, reply, copy,
// forward, save, share) and the picker of the conversation a message is
// forwarded to.

#include "common/models/conversation.h"
#include "common/models/message.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zerya::conversation {
class ForwardSearch;
class MediaCache;
}
namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class ProgressRing;
class ZeryaSearchField;
class ZeryaSheet;

// Opens the sheet over `bubble` and carries the chosen action out; returns
// once it has finished. Results arriving after the bubble left are dropped.
// A forward follows the target's composer: refused with its explanation
// when the contact is blocked or the 24-hour window closed, and a text too
// long for one message goes in parts once the user agrees.
// cache: null for MediaCache::instance().
QCoro::Task<void> showMessageActions(QWidget* bubble, state::ChatController& chat, models::Message message,
                                     std::function<void()> onReply, conversation::MediaCache* cache = nullptr);

// The text the sheet copies and shares: the text trimmed, or the caption
// trimmed when the text is empty or the message is a document (documents
// carry their file name as text).
QString copyableText(const models::Message& message);
// A media URL that is present and not empty.
bool messageHasFile(const models::Message& message);
// The name a message's file is saved and shared under: a text with a dot
// (a document's file name), else a base by type and an extension by MIME
// type; always reduced to a safe base name.
QString messageFileName(const models::Message& message);

struct MessageActionEntry {
    QString key; // "resend", "reply", "copy", "forward", "save", "share"
    QString title;
    QString subtitle;
    QString icon;
    bool alert = false; // drawn in the brand red
};
// The entries offered for the message, in their order; none for system messages.
QList<MessageActionEntry> messageActionEntries(const models::Message& message);

// The body of the action sheet: one row per entry, closing the sheet with
// the entry's key.
class MessageActionSheet : public QWidget {
    Q_OBJECT
public:
    MessageActionSheet(QList<MessageActionEntry> entries, ZeryaSheet& sheet, QWidget* parent = nullptr);

    const QList<MessageActionEntry>& entries() const { return m_entries; }
    QStringList titles() const;
    // What a tap on the entry does; false when the sheet has no such entry.
    bool choose(const QString& key);

private:
    QList<MessageActionEntry> m_entries;
    QPointer<ZeryaSheet> m_sheet;
};

// The sheet body in which the user picks the conversation a message goes
// to: a search over the workspace's contacts through the controller,
// blocked contacts left out. Searches are not cancelled; the list shows the answer of the newest one
// and drops older answers arriving late.
class ForwardPicker : public QWidget {
    Q_OBJECT
public:
    ForwardPicker(state::ChatController& chat, std::function<void(const models::Conversation&)> onChosen,
                  QWidget* parent = nullptr);

    bool isLoading() const;
    bool hasFailed() const;
    const QList<models::Conversation>& results() const;
    ZeryaSearchField* searchField() const { return m_search; }
    // The centred text shown instead of results ("Aucun contact.",
    // "Recherche impossible."), empty when hidden.
    QString statusText() const;
    // What a tap on the result at that position does.
    void choose(int index);

private:
    void refresh();

    conversation::ForwardSearch* m_searching = nullptr;
    std::function<void(const models::Conversation&)> m_onChosen;

    ZeryaSearchField* m_search = nullptr;
    ProgressRing* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace zerya::ui
