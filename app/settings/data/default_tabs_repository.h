#pragma once

// The workspace's default tab bar: field "defaultTabs" of "tenants/{tenantId}".

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// Merges the keys into the workspace document, its other fields untouched.
// Null documents: the process's cloud connection. Fails when the write fails.
QCoro::Task<void> saveDefaultTabs(QString tenantId, QStringList keys,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr);

} // namespace zerya::data
