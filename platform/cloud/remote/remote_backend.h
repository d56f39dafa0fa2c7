#pragma once

// The remote backend assembled from the settings: documents over gRPC with
// the device cache, authentication and storage over REST, each pointed at
// its emulator when one is named.

#include "platform/cloud/cloud_services.h"

namespace zerya::cloud::remote {

// Where this project's device cache and signed-in user are kept, under the
// data folder: one folder per project, so that two projects never mix.
QString remoteBackendFolder(const settings::AppSettings& settings);

// Throws CloudUnavailable with a French message naming the missing setting.
CloudServices openRemoteCloud(const settings::AppSettings& settings);

} // namespace zerya::cloud::remote
