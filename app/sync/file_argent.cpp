/*
 * Binds callables to one coordinator so that repositories can use its queue without holding the
 * coordinator itself. The callables carry a copy of the same target and resolve it again at each
 * call, since they may be kept longer than the coordinator lives. Once it is gone, writing a
 * request answers false or no id, while striking or letting go of a row falls back to releasing
 * its hold in OutboxDrain, where the holds belong to the process and not to one session.
 */
#include "sync/file_argent.h"

#include "sync/outbox_drain.h"
#include "sync/sync_coordinator.h"

#include <QPointer>

namespace zerya::sync {

namespace {

// The coordinator while it lives; calls resume on its thread.
struct FileArgentCible {
    // Valid only while alive is set, so it is read through get() and not directly.
    SyncCoordinator* coordinator = nullptr;
    QPointer<const QObject> alive;

    SyncCoordinator* get() const { return alive ? coordinator : nullptr; }
};

QCoro::Task<bool> fileArgentMettre(FileArgentCible target, QString kind, QVariantMap request)
{
    SyncCoordinator* coordinator = target.get();
    if (!coordinator)
        co_return false;
    const bool queued = co_await coordinator->enqueueArgent(std::move(kind), std::move(request));
    co_return queued;
}

QCoro::Task<std::optional<QString>> fileArgentTenir(FileArgentCible target, QString kind, QVariantMap request)
{
    SyncCoordinator* coordinator = target.get();
    if (!coordinator)
        co_return std::nullopt;
    const std::optional<QString> localId = co_await coordinator->tenirArgent(std::move(kind), std::move(request));
    co_return localId;
}

QCoro::Task<void> fileArgentRayer(FileArgentCible target, QString localId)
{
    SyncCoordinator* coordinator = target.get();
    if (!coordinator) {
        // Left to the next session's sender; the server knows the key.
        OutboxDrain::relacher(localId);
        co_return;
    }
    co_await coordinator->rayerArgent(std::move(localId));
}

} // namespace

MiseEnFileArgent fileArgentDe(SyncCoordinator* coordinator)
{
    if (!coordinator)
        return {};
    const FileArgentCible target{coordinator, coordinator->lifetime()};
    // The lambda is no coroutine itself: it copies target into the parameters of one, so a
    // suspended call does not depend on this closure still existing.
    return [target](QString kind, QVariantMap request) {
        return fileArgentMettre(target, std::move(kind), std::move(request));
    };
}

FileAvantAppel fileAvantAppelDe(SyncCoordinator* coordinator)
{
    if (!coordinator)
        return {};
    const FileArgentCible target{coordinator, coordinator->lifetime()};
    FileAvantAppel file;
    file.ecrire = [target](QString kind, QVariantMap request) {
        return fileArgentTenir(target, std::move(kind), std::move(request));
    };
    file.rayer = [target](QString localId) { return fileArgentRayer(target, std::move(localId)); };
    file.lacher = [target](QString localId) {
        if (SyncCoordinator* coordinator = target.get())
            coordinator->lacherArgent(localId);
        else
            OutboxDrain::relacher(localId);
    };
    return file;
}

} // namespace zerya::sync
