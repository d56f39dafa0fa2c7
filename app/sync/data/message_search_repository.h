#pragma once

// Search in the content of messages over a recent period: first in the
// device's own copy (its full-text index over messages), then by the server,
// whose cloud function "searchMessages" reads the messages the device may
// not hold and sends back the matching ones.

#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>

namespace zerya::data {

// One matching message.
struct MessageHit {
    QString conversationId;
    QString contactName;
    QString phone; // without "+"
    QString city;
    QString assignedToName;
    QString direction; // "incoming" for the client's messages
    QString agentName;
    QString text;
    QDateTime at; // local time; the epoch start when the server gave none
    QString messageId; // "" when the server gave none

    bool fromClient() const { return direction == u"incoming"; }
    // The contact's name, else "+" and the phone.
    QString who() const;

    static MessageHit fromMap(const QVariantMap& map);
    bool operator==(const MessageHit&) const = default;
};

struct MessageSearchResult {
    QList<MessageHit> hits; // in the server's order
    bool truncated = false;  // more matches than returned
    bool partial = false;    // not every conversation of the period was opened
    int conversations = 0;
    int scanned = 0;
    int days = 30;

    // Missing members read with their defaults; elements of "hits" that are
    // not maps are skipped.
    static MessageSearchResult fromMap(const QVariantMap& map);
};

// What the device's own copy gives: the hits, and the assignee of each of
// their conversations that has one.
struct LocalMessageSearch {
    MessageSearchResult result;
    QHash<QString, QString> assignees;
};

// The device's hits first, then the server's hits the device does not hold
// (the same message id, or the same conversation, time and text), newest
// first; the server's counts, the conversations counted over both.
MessageSearchResult mergeSearchResults(const MessageSearchResult& local, const MessageSearchResult& server);

class MessageSearchException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class MessageSearchRepository {
public:
    explicit MessageSearchRepository(CallableClient functions = {});

    // The messages of the last `days` days matching `query`. Fails with
    // MessageSearchException only, carrying a French message.
    QCoro::Task<MessageSearchResult> search(int days, QString query) const;
    // The messages the device holds of the last `days` days matching
    // `query`, newest first; `scanned` counts the messages of the period
    // it holds. Reads the process's local database.
    static QCoro::Task<LocalMessageSearch> searchLocal(QString tenantId, int days, QString query);
    // The assignee of each conversation that has one, read from the cloud;
    // a conversation that cannot be read is left out.
    static QCoro::Task<QHash<QString, QString>> assignees(QString tenantId, QStringList ids);

private:
    CallableClient m_functions;
};

} // namespace zerya::data
