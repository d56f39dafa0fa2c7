#pragma once

// The application's setting for screen tests: an in-memory cloud installed
// as the process's, device preferences and the local database in a
// temporary folder, and the root controllers.

#include "common/theme/theme_controller.h"
#include "inbox/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "session/app_context.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/tenant_controller.h"
#include "store/app_database.h"
#include "store/local_database.h"
#include "sync/register.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zerya::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
        settings::AppSettings settings;
        settings.dataFolder = dir.path();
        cloud::installCloudApp(cloud.services(), settings);
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        await(database->ready());
        db::setLocalDatabase(database);
        // A workspace's session opens the sync's and the inbox's work.
        registerSync();
        registerInbox();
    }

    void TearDown() override
    {
        destroyControllers();
        db::setLocalDatabase(nullptr);
        cloud::resetCloudApp();
        prefs::Preferences::useFile({});
    }

    // The root's three controllers over this cloud.
    state::AppContext makeControllers()
    {
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        tenant = std::make_unique<state::TenantController>(
            [documents](const QString& path) { return documents->watchDocument(path, false); }, QString());
        theme = std::make_unique<state::ThemeController>();
        return state::AppContext{auth.get(), tenant.get(), theme.get(), nullptr};
    }

    // A person this device remembers as signed in: the preferences a
    // restored session starts from.
    TestUser rememberedUser(const QString& tenantId = QStringLiteral("t1"))
    {
        const TestUser user = cloud.createUser(QStringLiteral("tenant_admin"), tenantId);
        auto& prefs = prefs::Preferences::instance();
        prefs.setValue(QStringLiteral("auth_uid"), user.uid);
        prefs.setValue(QStringLiteral("auth_tenant"), tenantId);
        prefs.setValue(QStringLiteral("auth_role"), QStringLiteral("tenant_admin"));
        return user;
    }

    void destroyControllers()
    {
        auth.reset();
        tenant.reset();
        theme.reset();
    }

    QTemporaryDir dir;
    CloudFixture cloud;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<state::AuthController> auth;
    std::unique_ptr<state::TenantController> tenant;
    std::unique_ptr<state::ThemeController> theme;
};

} // namespace zerya::test
