#pragma once

// Workspace "t1" on the embedded backend, signed in, its cloud functions
// answered by a loopback server, and a shown window for the screens and
// their sheets.

#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QWidget>

namespace zerya::test {

class SettingsWorld : public SheetHost {
public:
    explicit SettingsWorld(const QString& role = QStringLiteral("tenant_admin"))
    {
        signedIn = cloud.signInAs(role);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~SettingsWorld()
    {
        closeSheets();
        cloud::resetCloudApp();
    }

    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId, role);
    }

    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;
};

} // namespace zerya::test
