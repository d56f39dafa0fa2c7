/*
 * Checks that the "formation" sector can be picked in a new workspace, and that a server restart
 * respects what the operator did to the stored sector list. The first test drives the real picker
 * sheet and watches a TenantController until the choice comes back from the database, then looks
 * for the settings entry it opens. The second writes to businessSectors directly and restarts the
 * embedded server on the same backend, so that whatever start-up adds or changes would show in the
 * stored documents.
 */
#include "server_fixture.h"

#include "session/tenant_controller.h"
#include "settings/ui/sector_picker.h"
#include "settings/ui/settings_entries.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"

#include <QScrollArea>
#include <QToolButton>

namespace zerya::test {
namespace {

const QString kTrainingEntry = QStringLiteral("Promotions et inscriptions");

class TrainingSectorTest : public ServerTest {
protected:
    // Builds the settings list from what the controller holds at this moment and searches it by
    // title. A workspace or sector not loaded yet is passed as null, so callers wait for the
    // controller first.
    bool showsTrainingEntry(const models::AppUser& admin, const state::TenantController& tenant) const
    {
        const models::Tenant* workspace = tenant.tenant() ? &*tenant.tenant() : nullptr;
        const models::BusinessSector* sector = tenant.secteur() ? &*tenant.secteur() : nullptr;
        for (const ui::settings::SettingEntry* e :
             ui::settings::settingEntries(ui::settings::SettingsCtx::of(&admin, workspace, sector, QString())))
            if (e->title == kTrainingEntry)
                return true;
        return false;
    }

    void restartServer()
    {
        // Dropping the old server first keeps two of them from running on one backend: a plain
        // assignment would start the new one before destroying the old.
        server.reset();
        server = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
    }
};

TEST_F(TrainingSectorTest, AFreshWorkspacesAdministratorPicksTheTrainingTradeAndSeesItsEntry)
{
    cloud.ensureWorkspace(QStringLiteral("t1"));
    const TestUser signedIn = signInAs(QStringLiteral("tenant_admin"));
    const models::AppUser admin(signedIn.uid, QStringLiteral("Awa"), signedIn.email, QStringLiteral("t1"),
                                QStringLiteral("tenant_admin"));
    state::TenantController tenant;
    tenant.load(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return tenant.tenant().has_value(); }));
    // No sector has been chosen yet, so the entry has to be missing; otherwise its presence at the
    // end would prove nothing.
    EXPECT_FALSE(showsTrainingEntry(admin, tenant));

    SheetHost host;
    // A QCoro task starts running when called, so the sheet can be looked up before the task is
    // awaited.
    QCoro::Task<void> picking =
        ui::choisirSecteur(&host.host, admin, QString(), QStringLiteral("t1"), cloud.documents());
    auto* sheet = host.openedSheet<QScrollArea>();
    ASSERT_NE(sheet, nullptr);
    auto* row = sheet->findChild<QToolButton*>(QStringLiteral("sectorRow_formation"));
    ASSERT_NE(row, nullptr) << "the picker offers the training centre's trade";
    shootWidget(sheet->window(), QStringLiteral("secteur_formation_propose"));
    row->click();
    // Awaited only after the click, since the picker needs a choice to finish.
    await(std::move(picking));

    // The choice reaches the controller through its own watch, some time after the picker is done.
    ASSERT_TRUE(waitUntil([&] { return tenant.secteur() && tenant.secteur()->ouvre(QStringLiteral("formation")); }));
    EXPECT_TRUE(showsTrainingEntry(admin, tenant));
    host.closeSheets();
}

TEST_F(TrainingSectorTest, TheOperatorsOwnListIsLeftAsItIs)
{
    const QString seeded = QStringLiteral("businessSectors/formation");
    ASSERT_TRUE(stored(seeded).has_value());
    EXPECT_EQ(stored(seeded)->value("modules").toList(), QVariantList{QStringLiteral("formation")});

    // Withdrawn by the operator: a restart does not offer it again.
    put(seeded, {{"name", "Centre de formation"}, {"active", false}, {"modules", QVariantList{"formation"}}});
    // The document exists but is inactive. Start-up must not take that for a missing sector and
    // set it active again.
    restartServer();
    EXPECT_FALSE(stored(seeded)->value("active").toBool());

    // A list without it: none added.
    const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Delete, seeded, {}},
                                     cloud::Write{cloud::WriteKind::Set, QStringLiteral("businessSectors/b1"),
                                                  {{"name", "Pharmacie"}}}};
    // One commit removes the seeded sector and adds another, so at the restart the list is not
    // empty but lacks "formation".
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    restartServer();
    EXPECT_FALSE(stored(seeded).has_value());
}

} // namespace
} // namespace zerya::test
