#pragma once

// Every kind of the outbox is declared with how a queued row is sent again,
// and the drain replays each row through its kind: the conversations' own
// operations by the sync itself (sync/chat_outbox_kinds.h), the subsystems'
// requests (a sale, an invoice payment, stock moves, a clock-in) by their
// owner, whose module declares them by being an `OutboxOwner` too;
// `registerOutboxKinds` adds kinds by hand (tests, tools).
//
// A conversation's operation waits behind the earlier ones of its
// conversation, has the short time-out and is given up at its eighth counted
// failure. A subsystem's request has its own lane, the long time-out, and is
// never given up for its number of failures: it carries a key the server
// recognises when it comes again. A row whose kind no owner declared (and
// that belongs to no conversation) stays queued as it is, neither sent nor
// counted as failing, until a build that knows it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <initializer_list>

namespace zerya::sync {

// A queued row as its kind sends it again.
struct OutboxRequest {
    QVariantMap payload; // the stored request, unchanged (its key included)
    QString conversationId; // a conversation's operation: its conversation
    QString messageId; // the local message a send carries, if any
};

struct OutboxKind {
    // As the row stores it ("register_operation"…): rows written by earlier
    // builds carry it, so it never changes.
    QString kind;
    // Sends the row's stored request again, unchanged, its key included;
    // fails as the call fails (an answer the owner reads as a failure throws).
    std::function<QCoro::Task<void>(OutboxRequest request)> replay;
    // An operation of a conversation (see above); else a subsystem's request.
    bool conversation = false;
    // Asked after a refusal: whether the server holds what the row sent all
    // the same (an earlier try went through, its answer was lost); the row
    // then leaves. A failure to tell is a no. None: never asked.
    std::function<QCoro::Task<bool>(OutboxRequest request)> surLeServeur;
    // Whether a failure's text (OutboxDrain::texteEchec) says the server
    // already holds the request's key: an earlier try was booked, the row
    // leaves. None: OutboxDrain::estDejaApplique.
    std::function<bool(const QString& failureText)> dejaApplique;
    // Whether a failure's text is a refusal the server will repeat: the row
    // stays, "failed", with its reason. None: OutboxDrain::estRefusDefinitif.
    std::function<bool(const QString& failureText)> refusDefinitif;

    bool dejaAppliquePar(const QString& failureText) const;
    bool refusDefinitifPar(const QString& failureText) const;
};

// Kinds by name; a later declaration of a kind replaces the earlier one.
class OutboxKinds {
public:
    OutboxKinds() = default;
    OutboxKinds(std::initializer_list<OutboxKind> kinds);
    explicit OutboxKinds(const QList<OutboxKind>& kinds) { add(kinds); }

    void add(OutboxKind kind);
    void add(const QList<OutboxKind>& kinds);
    // None when no owner declared it.
    const OutboxKind* find(const QString& kind) const;
    QStringList names() const;
    QList<OutboxKind> list() const { return m_kinds.values(); }
    bool isEmpty() const { return m_kinds.isEmpty(); }

private:
    QHash<QString, OutboxKind> m_kinds;
};

// A module with outbox kinds: it declares them beside its screens.
class OutboxOwner {
public:
    virtual ~OutboxOwner() = default;
    virtual QList<OutboxKind> outboxKinds() const = 0;
};

// The kinds of the installed modules that own some, and those added by
// hand: what a drain sends unless it is handed its own.
const OutboxKinds& registeredOutboxKinds();
void registerOutboxKinds(const QList<OutboxKind>& kinds);

// A row that cannot be sent as it is stored: ends its attempt with this
// message, which the drain records against the row.
[[noreturn]] void failRow(const QString& message);

} // namespace zerya::sync
