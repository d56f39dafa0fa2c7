/*
 * One process-wide optional holds the cloud services together with the settings they go with.
 * Installing replaces both at once, and the getters return references into it, which a later
 * install or reset makes invalid.
 */
#include "platform/cloud/cloud_app.h"

#include <optional>
#include <utility>

namespace zerya::cloud {

namespace {

struct CloudApp {
    CloudServices services;
    settings::AppSettings settings;
};

std::optional<CloudApp>& current()
{
    static std::optional<CloudApp> app;
    return app;
}

const CloudApp& installed()
{
    if (!current())
        throw CloudUnavailable(QStringLiteral("La connexion au cloud n'est pas encore ouverte."));
    return *current();
}

} // namespace

void installCloudApp(CloudServices services, settings::AppSettings settings)
{
    current() = CloudApp{std::move(services), std::move(settings)};
}

void resetCloudApp()
{
    current().reset();
}

bool hasCloudApp()
{
    return current().has_value();
}

const CloudServices& cloudServices()
{
    return installed().services;
}

const settings::AppSettings& cloudSettings()
{
    return installed().settings;
}

QString takeCloudNotice()
{
    if (!current())
        return {};
    // The exchange leaves an empty notice behind, so a second call returns an empty string.
    return std::exchange(current()->services.notice, QString());
}

} // namespace zerya::cloud
