#pragma once

// The outbox's requests that belong to a subsystem (a sale, an invoice
// payment, stock moves, later a clock-in): their owner declares each kind
// with how a queued row is sent again, and the drain replays the row through
// it. The owner's module declares its kinds by being an `OutboxOwner` too;
// `registerOutboxKinds` adds kinds by hand (tests, tools).
//
// Each such request has its own lane, the long time-out, and is never given
// up for its number of failures: it carries a key the server recognises when
// it comes again. A row whose kind no owner declared (and that belongs to no
// conversation) stays queued as it is, neither sent nor counted as failing,
// until a build that knows it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <initializer_list>

namespace zerya::sync {

struct OutboxKind {
    // As the row stores it ("register_operation"…): rows written by earlier
    // builds carry it, so it never changes.
    QString kind;
    // Sends the row's stored request again, unchanged, its key included;
    // fails as the call fails (an answer the owner reads as a failure throws).
    std::function<QCoro::Task<void>(QVariantMap request)> replay;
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

} // namespace zerya::sync
