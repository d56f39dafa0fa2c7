#pragma once

// The operator's workspace "t1" signed in on the embedded backend, its cloud
// functions answered by a loopback server, and a shown host window the
// operator's sheets open over.

#include "common/models/conversation.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/support/sheet_host.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QWidget>

namespace zerya::test {

class OperatorWorld : public SheetHost {
public:
    static inline const QString kConversation = QStringLiteral("243811111");

    explicit OperatorWorld(const QString& role = QStringLiteral("tenant_admin"))
    {
        user = cloud.signInAs(role);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = QStringLiteral("t1");
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~OperatorWorld()
    {
        closeSheets();
        cloud::resetCloudApp();
    }

    models::Conversation conversation(const models::ClientDetails& client = {}) const
    {
        models::Conversation c;
        c.conversationId = kConversation;
        c.contactName = QStringLiteral("Ben Mukendi");
        c.phone = QStringLiteral("+243 811 111");
        c.business = client;
        return c;
    }

    // The one call of `function` the server received, as sent.
    QVariantMap onlyCall(const QString& function) const
    {
        QVariantMap data;
        int count = 0;
        for (const auto& r : server.requests())
            if (r.function == function) {
                data = r.data.toMap();
                ++count;
            }
        return count == 1 ? data : QVariantMap{{QStringLiteral("calls"), count}};
    }

    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser user;
};

} // namespace zerya::test
