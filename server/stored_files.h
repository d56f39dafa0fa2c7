#pragma once

// Files the server itself keeps in a workspace's object storage (the embedded
// backend's storage folder): written where an upload would leave them and
// named by the same download URL, so that the application opens and deletes
// them as it does its own uploads.

#include <QByteArray>
#include <QString>

namespace zerya::server {

// Writes `bytes` as the object at `objectPath` ("tenants/{t}/…") and returns
// its download URL. A path that would leave the storage folder is
// INVALID_ARGUMENT; a file that cannot be written is UNAVAILABLE with
// `failure` as its message.
QString storeObject(const QString& storageFolder, const QString& objectPath, const QByteArray& bytes,
                    const QString& failure);

// Removes the stored file of a download URL when it lies under
// `tenants/{tenant}/{folder}/` of the storage folder; anything else stays.
void removeStoredObject(const QString& storageFolder, const QString& tenant, const QString& folder,
                        const QString& url);

} // namespace zerya::server
