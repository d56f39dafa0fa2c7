/*
 * Base fixture that redirects the application-wide cloud and PDF viewer to its own members for as
 * long as it lives. The constructor signs in, then installs both; the destructor closes the sheets
 * before it resets them. Since those two are global, two instances must not overlap. Tests seed
 * data with put() or repository() and read it back with docs().
 */
#pragma once

// Workspace "t1" on the embedded backend with a signed-in administrator,
// a cloud-functions server, a shown window, and PDFs "shown" into a list.

#include "common/models/app_user.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "trade/data/trade_repository.h"
#include "trade/ui/trade_ui_parts.h"

#include <QStringList>

#include <memory>

namespace zerya::test {

class TradeWorld : public SheetHost {
public:
    TradeWorld()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // The lambda holds its own share of the list, not a pointer to the fixture, so a late call
        // still has a list to write to.
        services::setPdfViewer([shown = shown](QObject*, QString path, QString, QString) -> QCoro::Task<void> {
            *shown << path;
            co_return;
        });
    }
    ~TradeWorld()
    {
        closeSheets();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    // The role changes this user object alone; the signed-in account remains an administrator.
    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId, role);
    }
    ui::TradeDeps deps(const QString& role = QStringLiteral("tenant_admin")) const
    {
        ui::TradeDeps d;
        d.user = user(role);
        d.documents = cloud.documents();
        d.client = data::CallableClient(server.url(), cloud.auth());
        return d;
    }
    data::TradeRepository repository() const
    {
        return data::TradeRepository(QStringLiteral("t1"), cloud.documents(),
                                     data::CallableClient(server.url(), cloud.auth()));
    }
    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data)); }
    QList<cloud::DocumentSnapshot> docs(const QString& collection)
    {
        return await(cloud.documents()->collection(collection).get()).docs;
    }

    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;
    std::shared_ptr<QStringList> shown = std::make_shared<QStringList>();
};

} // namespace zerya::test
