#pragma once

// Workspace "t1" on the embedded backend, signed in, its cloud functions
// answered by a loopback server, and a shown window for the screens and
// their sheets.

#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QWidget>

namespace zerya::test {

class SettingsWorld {
public:
    explicit SettingsWorld(const QString& role = QStringLiteral("tenant_admin"))
    {
        signedIn = cloud.signInAs(role);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        host.resize(900, 800);
        host.show();
    }
    ~SettingsWorld()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        drainEvents();
        cloud::resetCloudApp();
    }

    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId, role);
    }

    // The content of the sheet of this type standing over the host, once shown.
    template<class Content>
    Content* openedSheet()
    {
        Content* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<Content*>();
            return found != nullptr;
        });
        return found;
    }

    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;
    QWidget host;
};

} // namespace zerya::test
