#pragma once

// The workspace's quick replies, "tenants/{tenantId}/quickReplies": the
// composer's "/" menu reads them, the quick replies screen edits them. A
// shortcut is unique among the quick replies and the templates' shortcuts.

#include "base/stream.h"
#include "common/models/auto_message_content.h"
#include "common/models/quick_reply.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class QuickReplyRepository {
public:
    // Null documents: the process's cloud connection.
    explicit QuickReplyRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Ordered by shortcut, again on each change. A document that cannot be
    // read is left out.
    Stream<QList<models::QuickReply>> watch() const;
    // Without an id: a new document with its creation time; with one: merged,
    // every content key written. The shortcut is stored trimmed, lower-cased.
    QCoro::Task<void> save(models::AutoMessageContent content, bool expand, std::optional<QString> id,
                           QString shortcut) const;
    // Whether another quick reply (not editingId) or a template already uses
    // the shortcut; never for an empty one. Read errors reach the caller.
    QCoro::Task<bool> shortcutTaken(QString shortcut, std::optional<QString> editingId) const;
    // The document, then its file when it lies in the cloud storage. Nothing
    // is deleted when the document cannot be read.
    QCoro::Task<void> remove(QString id) const;

    static QString normalizedShortcut(const QString& shortcut) { return shortcut.trimmed().toLower(); }

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
