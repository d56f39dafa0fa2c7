/*
 * Holds the outbox kinds in a table keyed by name and lets each one judge the text of a failure. A
 * kind's own rule is used when it has one; otherwise the general rule of `OutboxDrain` answers.
 * Kinds reach the process-wide table by hand or through the installed modules, and both are merged
 * on request.
 */
#include "sync/outbox_kind.h"

#include "session/module.h"
#include "sync/outbox_drain.h"

#include <algorithm>
#include <stdexcept>

namespace zerya::sync {

bool OutboxKind::dejaAppliquePar(const QString& failureText) const
{
    return dejaApplique ? dejaApplique(failureText) : OutboxDrain::estDejaApplique(failureText);
}

bool OutboxKind::refusDefinitifPar(const QString& failureText) const
{
    return refusDefinitif ? refusDefinitif(failureText) : OutboxDrain::estRefusDefinitif(failureText);
}

OutboxKinds::OutboxKinds(std::initializer_list<OutboxKind> kinds)
{
    for (const OutboxKind& kind : kinds)
        add(kind);
}

void OutboxKinds::add(OutboxKind kind)
{
    // A kind without a name or a replay is dropped silently, so `find` returns null for it.
    if (kind.kind.isEmpty() || !kind.replay)
        return;
    const QString name = kind.kind;
    m_kinds.insert(name, std::move(kind));
}

void OutboxKinds::add(const QList<OutboxKind>& kinds)
{
    for (const OutboxKind& kind : kinds)
        add(kind);
}

const OutboxKind* OutboxKinds::find(const QString& kind) const
{
    const auto it = m_kinds.constFind(kind);
    return it == m_kinds.cend() ? nullptr : &it.value();
}

QStringList OutboxKinds::names() const
{
    QStringList out = m_kinds.keys();
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

OutboxKinds& outboxKindsOfTheProcess()
{
    static OutboxKinds kinds;
    return kinds;
}

} // namespace

// Rebuilds one static table on every call, so a reference kept from an earlier call sees the new
// contents. Modules are added after the kinds registered by hand and win when both declare the
// same name.
const OutboxKinds& registeredOutboxKinds()
{
    static OutboxKinds all;
    all = outboxKindsOfTheProcess();
    for (const session::Module* module : session::installedModules()) {
        if (const auto* owner = dynamic_cast<const OutboxOwner*>(module))
            all.add(owner->outboxKinds());
    }
    return all;
}

void registerOutboxKinds(const QList<OutboxKind>& kinds)
{
    outboxKindsOfTheProcess().add(kinds);
}

void failRow(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace zerya::sync
