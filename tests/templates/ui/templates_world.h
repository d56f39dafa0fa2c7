#pragma once

// Workspace "t1" on the embedded backend with a signed-in user of a chosen
// role, its cloud functions answered by a loopback server, and a shown
// window for the screens and their sheets.

#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

namespace zerya::test {

class TemplatesWorld : public SheetHost {
public:
    explicit TemplatesWorld(const QString& role = QStringLiteral("tenant_admin")) : m_role(role)
    {
        signedIn = cloud.signInAs(role);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~TemplatesWorld()
    {
        closeSheets();
        cloud::resetCloudApp();
    }

    models::AppUser user() const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId, m_role);
    }
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        await(cloud.documents()->doc(path).set(data, merge));
    }
    void answer(const QString& function, const QVariant& result)
    {
        server.on(function, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    void refuse(const QString& function, const QString& message)
    {
        server.on(function, [message](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
    }

    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;

private:
    QString m_role;
};

} // namespace zerya::test
