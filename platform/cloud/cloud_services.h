#pragma once

// The cloud client the application runs with, chosen by the settings: the
// embedded local backend (the default) or the remote project.

#include "platform/cloud/auth.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/messaging.h"
#include "platform/cloud/storage.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace zerya::settings {
struct AppSettings;
}

namespace zerya::cloud {

namespace local {
class LocalBackend;
}

struct CloudServices {
    std::shared_ptr<DocumentStore> documents;
    std::shared_ptr<Auth> auth;
    std::shared_ptr<Storage> storage;
    std::shared_ptr<Messaging> messaging;
    std::shared_ptr<local::LocalBackend> localBackend; // the embedded backend, when it runs
    // French, for the person, once: what opening the backend found (a
    // damaged device cache, and which unsent writes came back from it).
    QString notice;
};

class CloudUnavailable : public std::runtime_error {
public:
    explicit CloudUnavailable(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The embedded backend keeps its files here, under the data folder.
QString localBackendFolder(const settings::AppSettings& settings);

// Throws CloudUnavailable with a French message when the backend cannot open.
CloudServices openCloud(const settings::AppSettings& settings);

} // namespace zerya::cloud
