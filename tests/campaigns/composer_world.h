/*
 * Sets up everything a composer needs in the constructor and takes it down in the destructor. A
 * test chooses the replies with answer, answerInTurn or refuse, opens composers, then looks at the
 * recorded calls, the dialogs, the snack bar and the count of closings. The world owns the
 * composers: open returns a plain pointer that is valid until drop or the end of the world. The
 * preferences file and the installed cloud app are set for the whole process, so the destructor
 * resets both, and two worlds alive together would disturb each other.
 */
#pragma once

// Workspace "t1" on the embedded backend, signed in as an administrator,
// with its stages, branches and sending addresses, the cloud functions
// played by a loopback server, the device's preferences in a temporary file
// and a shown window for the composer and its dialogs.

#include "campaigns/register.h"
#include "campaigns/ui/campaign_composer_screen.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "session/tenant_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace zerya::test {

class ComposerWorld : public SheetHost {
public:
    explicit ComposerWorld(const QVariantMap& modules = {{"email", true}, {"whatsapp", true}})
    {
        // The preferences are redirected before anything else is built, so that no later step
        // reads or writes the real ones.
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        put("tenants/t1", {{"name", "Boutique"}, {"modules", modules}});
        put("tenants/t1/stages/s1", {{"name", "Nouveau"}, {"order", 0}});
        put("tenants/t1/stages/s2", {{"name", "Devis"}, {"order", 1}});
        put("tenants/t1/stages/s3", {{"name", "Gagné"}, {"order", 2}, {"isWon", true}});
        put("tenants/t1/cities/c1", {{"name", "Gombe"}});
        put("tenants/t1/cities/c2", {{"name", "Limete"}});
        // The addresses are untidy on purpose, with outer spaces, capitals and an empty entry.
        put("tenants/t1/automations/email",
            {{"addresses", QVariantList{" Ventes@Boutique.fr ", "", "contact@boutique.fr"}}});
        // The list holds a template with a body only, one with an image header and one still
        // pending. The status is written "APPROVED" in the first and "approved" in the second, so
        // both spellings reach the composer.
        answer("listTemplates", QVariantMap{{"templates", QVariantList{approved("promo_mai", "Bonjour, -20 % !"),
                                                                        imageTemplate("promo_photo"),
                                                                        pending("brouillon")}}});
        // The counts agree with each other: 50 filtered less 2 workers and 0 lost leaves 48 net.
        // The 5 without a date are not subtracted.
        answer("countConversations",
               QVariantMap{{"filtered", 50}, {"lost", 0}, {"workers", 2}, {"noDate", 5}, {"net", 48}, {"total", 60}});
        tenant = std::make_unique<state::TenantController>(
            [docs = cloud.documents()](const QString& path) { return docs->watchDocument(path, false); }, QString());
        tenant->load(QStringLiteral("t1"));
        // The workspace arrives through a watch and not at once. Waiting here means that a
        // composer opened by a test finds its tenant present.
        waitUntil([&] { return tenant->tenant().has_value(); });
        registerCampaigns();
    }
    ~ComposerWorld()
    {
        // Order matters: the dialogs and composers go first because each composer holds a plain
        // pointer to the tenant controller. The controller follows while the documents it watches
        // still exist, and the cloud app is reset after both.
        closeSheets();
        screens.clear();
        tenant.reset();
        cloud::resetCloudApp();
        // This runs before the members are destroyed, so the preferences have left the temporary
        // file by the time its directory is deleted.
        prefs::Preferences::useFile({});
    }

    static QVariantMap approved(const QString& name, const QString& body)
    {
        return {{"name", name},
                {"status", "APPROVED"},
                {"language", "fr"},
                {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
    }
    static QVariantMap imageTemplate(const QString& name)
    {
        return {{"name", name},
                {"status", "approved"},
                {"language", "fr"},
                {"components", QVariantList{QVariantMap{{"type", "HEADER"}, {"format", "image"}},
                                            QVariantMap{{"type", "BODY"}, {"text", "Voyez notre nouveauté"}}}}};
    }
    static QVariantMap pending(const QString& name)
    {
        return {{"name", name},
                {"status", "PENDING"},
                {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "x"}}}}};
    }

    models::AppUser user() const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId,
                               QStringLiteral("tenant_admin"));
    }
    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data, true)); }
    void answer(const QString& function, const QVariant& result)
    {
        // The handler keeps its own copy of the result and gives it to each call until another
        // handler is set for the function.
        server.on(function, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    // Answers one after the other; the last one again once they run out.
    void answerInTurn(const QString& function, QList<QVariant> results)
    {
        // The list and its mutex are shared pointers because the handler outlives this call, and
        // copies of it must draw from one queue. With A and B, three calls get A, B and B. At
        // least one result is required, since first() is not allowed on an empty list.
        auto list = std::make_shared<QList<QVariant>>(std::move(results));
        auto mutex = std::make_shared<std::mutex>();
        server.on(function, [list, mutex](const FakeFunctionsServer::Request&) {
            const std::lock_guard lock(*mutex);
            const QVariant next = list->size() > 1 ? list->takeFirst() : list->first();
            return FakeFunctionsServer::Reply::ok(next);
        });
    }
    void refuse(const QString& function, const QString& message)
    {
        server.on(function, [message](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
    }
    // Keeps the order in which the server recorded the requests. Data that is not a map comes out
    // as an empty map, so the number of entries is still the number of calls.
    QList<QVariantMap> calls(const QString& function) const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == function)
                out << r.data.toMap();
        return out;
    }

    // A composer over the host, its lists loaded.
    ui::CampaignComposerScreen* open(QVariantMap params = {}, ui::CampaignComposerScreen::Services services = {})
    {
        ui::CampaignComposerScreen::Deps deps;
        deps.user = user();
        deps.tenant = tenant.get();
        deps.params = ui::CampaignComposerScreen::Params::fromMap(params);
        deps.services = std::move(services);
        // Going back is only counted. The composer is not destroyed from inside its own callback,
        // and a test can still inspect it afterwards.
        deps.onBack = [this] { ++closed; };
        auto screen = std::make_unique<ui::CampaignComposerScreen>(std::move(deps), &host);
        screen->resize(800, 1400);
        screen->show();
        // The pointer is taken before the move below, which leaves the local owner empty. The host
        // is also the Qt parent, but deleting the screen through its owner removes it from the
        // host, so it is not deleted twice.
        ui::CampaignComposerScreen* raw = screen.get();
        screens.push_back(std::move(screen));
        waitUntil([raw] { return !raw->loading(); });
        drainEvents();
        return raw;
    }
    void drop(ui::CampaignComposerScreen* screen)
    {
        // Destroys the composer, so the pointer given by open must not be used after this. The
        // events still queued are then run before the test goes on.
        std::erase_if(screens, [screen](const auto& s) { return s.get() == screen; });
        drainEvents();
    }

    // A dialog may be a window of its own or a child of the host, so both places are searched on
    // each attempt. If several visible dialogs share the name, the last one found is returned; if
    // none appears before the wait gives up, the result is null.
    QDialog* shownDialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d->objectName() == name)
                    found = d;
            for (QDialog* d : host.findChildren<QDialog*>(name))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Returns an empty text both when there is no bar and when the bar is hidden.
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&host);
        return bar && bar->isVisible() ? bar->message() : QString();
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives all the
    // others.
    QTemporaryDir prefsDir;
    CloudFixture cloud;
    FakeFunctionsServer server;
    TestUser signedIn;
    std::unique_ptr<state::TenantController> tenant;
    std::vector<std::unique_ptr<ui::CampaignComposerScreen>> screens;
    int closed = 0;
};

} // namespace zerya::test
