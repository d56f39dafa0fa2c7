#pragma once

// The remote backend is a library of its own, libzerya_cloud_remote.so,
// loaded only when the settings choose it: its gRPC, protobuf and abseil
// would otherwise be loaded at every start. It exports one C entry point.

#include "platform/cloud/cloud_services.h"

#include <QString>

namespace zerya::cloud {

// Opens the remote backend from the library `libraryFile`; throws
// CloudUnavailable with a French message when the library cannot be loaded
// or the backend cannot open.
CloudServices openRemoteCloudFrom(const QString& libraryFile, const settings::AppSettings& settings);

// Where the remote backend's library is installed: beside libzerya_app.so.
QString remoteCloudLibraryFile();

} // namespace zerya::cloud

// Fills `services`, or `error` with a French message; never throws.
extern "C" bool zerya_open_remote_cloud(const zerya::settings::AppSettings* settings,
                                        zerya::cloud::CloudServices* services, QString* error);
