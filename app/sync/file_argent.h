#pragma once

// The workspace's offline queue of money and stock requests as the
// repositories that fill it hold it. Handed out by the workspace's sync
// coordinator; once that has stopped or is gone every call refuses, and a
// row held for a direct call is released to the next session's sender.

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::sync {

class SyncCoordinator;

// Hands a request of this kind to the queue; false when it refused it.
using MiseEnFileArgent = std::function<QCoro::Task<bool>(QString kind, QVariantMap request)>;

// The queue for a request sent by a direct call: the request is written
// there, with its key, before the call, so that a program killed meanwhile
// sends it again when it restarts; it is held there while the call is in
// flight and struck once the call is answered.
struct FileAvantAppel {
    // The row's local id; none when the queue could not take it.
    std::function<QCoro::Task<std::optional<QString>>(QString kind, QVariantMap request)> ecrire;
    std::function<QCoro::Task<void>(QString localId)> rayer;
    // No network: the row waits for the queue's own sender.
    std::function<void(QString localId)> lacher;

    explicit operator bool() const { return ecrire && rayer && lacher; }
};

// The coordinator's queue; without a coordinator, none (a request that
// finds no network then fails instead of waiting on the device).
MiseEnFileArgent fileArgentDe(SyncCoordinator* coordinator);
FileAvantAppel fileAvantAppelDe(SyncCoordinator* coordinator);

} // namespace zerya::sync
