#pragma once

// Workspace "t1" on the embedded backend with a signed-in administrator,
// its cloud functions played by a loopback server, a window for the
// screens' sheets, and the process clock made virtual.

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QList>
#include <QVariantMap>

namespace zerya::test {

class StudiosWorld : public SheetHost {
public:
    StudiosWorld()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~StudiosWorld()
    {
        closeSheets();
        cloud::resetCloudApp();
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
    // The argument maps of every call to this function, in order.
    QList<QVariantMap> calls(const QString& function) const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == function)
                out << r.data.toMap();
        return out;
    }
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }

    VirtualClock clock;
    ScopedClock scopedClock{clock};
    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;
};

} // namespace zerya::test
