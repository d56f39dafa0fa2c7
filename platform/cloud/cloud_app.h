#pragma once

// The cloud connection the process runs with: set once at start-up, read by
// the clients built without arguments (callable client, safe reads, storage
// helpers). Tests install their own and reset it afterwards.

#include "platform/cloud/cloud_services.h"
#include "platform/settings/app_settings.h"

namespace zerya::cloud {

void installCloudApp(CloudServices services, settings::AppSettings settings);
void resetCloudApp();
bool hasCloudApp();

// Throw CloudUnavailable when nothing is installed.
const CloudServices& cloudServices();
const settings::AppSettings& cloudSettings();

// The installed services' notice, given once; empty afterwards or when none.
QString takeCloudNotice();

} // namespace zerya::cloud
