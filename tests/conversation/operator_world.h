#pragma once

// The operator's workspace "t1" signed in on the embedded backend, its cloud
// functions answered by a loopback server, and a shown host window the
// operator's sheets open over.

#include "common/models/conversation.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QWidget>

namespace zerya::test {

class OperatorWorld {
public:
    static inline const QString kConversation = QStringLiteral("243811111");

    explicit OperatorWorld(const QString& role = QStringLiteral("tenant_admin"))
    {
        user = cloud.signInAs(role);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = QStringLiteral("t1");
        cloud::installCloudApp(cloud.services(), settings);
        host.resize(900, 800);
        host.show();
    }
    ~OperatorWorld()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        drainEvents();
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
    QWidget host;
};

} // namespace zerya::test
