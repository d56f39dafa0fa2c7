/*
 * Gives a test a signed-in store installed as the application's cloud, and the means to seed it.
 * The constructor signs in before it installs the services, and the destructor undoes this in
 * reverse. record() builds the map of an intervention and put() writes it under an id, waiting
 * until it is stored.
 */
#pragma once

// Workspace "t1" on the embedded backend with a signed-in administrator,
// interventions written straight into the store, and a shown window.

#include "common/models/app_user.h"
#include "operations/data/intervention_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

namespace zerya::test {

class InterventionWorld : public SheetHost {
public:
    InterventionWorld()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
    }
    ~InterventionWorld()
    {
        // Sheets still open may use the services, so they are closed before these are taken away.
        closeSheets();
        cloud::resetCloudApp();
    }

    models::AppUser admin() const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId,
                               QStringLiteral("tenant_admin"));
    }
    data::InterventionRepository repository() const { return data::InterventionRepository("t1", cloud.documents()); }

    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/interventions/") + id).set(data));
    }
    static QVariantMap record(const QString& byUid, const QDateTime& at, const QString& description = {},
                              const QString& mode = QStringLiteral("sur_place"), const QString& client = {})
    {
        // The name is made from the uid, "u1" giving "U1", and the time is stored in UTC whatever
        // zone the caller used.
        return {{"byUid", byUid},       {"byName", byUid.toUpper()}, {"at", at.toUTC()},
                {"description", description}, {"mode", mode},         {"clientName", client},
                {"phone", "243810000001"}};
    }

    CloudFixture cloud;
    TestUser signedIn;
};

} // namespace zerya::test
