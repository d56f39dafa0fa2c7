#pragma once

// The evening digest of the clients still waiting, sent by the server at
// the hour each workspace chose (Lubumbashi time), once a day. The day sent
// is kept in the server's own requests ledger, out of every client's reach,
// so that a restart or a later poll never sends it again.

#include <QDate>
#include <QString>

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server::digest {

// The record of the digest of a (Lubumbashi) day in a workspace.
QString runRecordPath(const QString& tenantId, const QDate& day);

// One poll: each workspace whose digest is on and fell due less than three
// hours ago, and was not sent for that day, sends it (or records why it
// could not). Returns how many workspaces did so. On the worker.
int sendDueDigests(Store& backend);

} // namespace zerya::server::digest
