/*
 * Makes the template, account and client-writing screens and sheets available to the rest of the
 * application under text names. registerTemplates installs the module, whose declaring function
 * templatesDeclare binds each name to a factory. A factory turns the loosely typed ScreenArgs into
 * what its widget needs. Where a factory needs the user, it asks the session when it runs and not
 * at registration, so a later sign-in is seen. The names and parameter keys are a contract with
 * callers: changing one here means changing it there too.
 */
#include "templates/register.h"

#include "common/models/app_user.h"
#include "common/models/write_target.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "templates/ui/external_templates_screen.h"
#include "templates/ui/send_template_sheet.h"
#include "templates/ui/template_analytics_screen.h"
#include "templates/ui/template_composer_screen.h"
#include "templates/ui/templates_screen.h"
#include "templates/ui/whatsapp_admin_screen.h"
#include "templates/ui/write_to_client.h"
#include "widgets/sheets/help_sheet.h"

#include <optional>

namespace zerya {

namespace {

std::optional<models::AppUser> signedInUser(const ui::ScreenArgs& args)
{
    // The context may come without an auth controller, so callers must handle an absent user for
    // that reason as well as for a signed-out session.
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

QWidget* templateAnalyticsPage(const ui::ScreenArgs& args, QWidget* parent)
{
    const std::optional<models::AppUser> user = signedInUser(args);
    ui::TemplateAnalyticsScreen::Deps deps;
    // A key missing from params gives an invalid QVariant, whose text is empty, so these three
    // fields can be empty but the reading does not fail.
    deps.category = args.params.value(QStringLiteral("category")).toString();
    deps.templateId = args.params.value(QStringLiteral("id")).toString();
    deps.name = args.params.value(QStringLiteral("name")).toString();
    // Without a user this is false, so the administrator's view is not granted by default.
    deps.isAdmin = user && user->isAdmin();
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new ui::TemplateAnalyticsScreen(std::move(deps), parent);
}

QString metaBusinessSite()
{
    // The settings are read only when a cloud application exists; otherwise the public host is
    // used.
    QString site = cloud::hasCloudApp() ? cloud::cloudSettings().metaBusinessSite
                                        : QStringLiteral("https://business.facebook.com");
    // EtatWhatsApp::exigences appends paths that begin with '/', so a slash left here would be
    // doubled. The loop removes several in a row, not just one.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

std::optional<models::WhatsAppTemplate> templateParam(const ui::ScreenArgs& args, const QString& key)
{
    const QVariant value = args.params.value(key);
    // Absent and null both mean that no template was passed. Without this test toMap would give an
    // empty map, and the composer would receive a blank template instead of none.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return models::WhatsAppTemplate::fromMap(value.toMap());
}

} // namespace

namespace {

void templatesDeclare()
{
    ui::registerScreen(QStringLiteral("TemplatesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::TemplatesScreen::Deps deps;
        deps.user = signedInUser(args);
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::TemplatesScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("TemplateComposerScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        const std::optional<models::AppUser> user = signedInUser(args);
        ui::TemplateComposerScreen::Deps deps;
        // The two parameters are read independently under their own keys, so either, both or
        // neither may be set.
        deps.existing = templateParam(args, QStringLiteral("existing"));
        deps.copie = templateParam(args, QStringLiteral("copie"));
        deps.tenantId = user ? user->tenantId : QString();
        deps.superAdmin = user && user->isSuperAdmin();
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        // The cast makes the deduced return type QWidget*, which the other screen lambdas state
        // with a trailing return type.
        return static_cast<QWidget*>(new ui::TemplateComposerScreen(std::move(deps), parent));
    });
    ui::registerScreen(QStringLiteral("TemplateAnalyticsScreen"), templateAnalyticsPage);
    ui::registerSheet(QStringLiteral("SendTemplateSheet"), [](QWidget* from, const ui::ScreenArgs& args) {
        return ui::SendTemplateSheet::show(from, args.context, ui::SendTemplateArgs::fromParams(args.params));
    });
    ui::registerScreen(QStringLiteral("ExternalTemplatesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::ExternalTemplatesScreen(signedInUser(args), nullptr, args.onBack, parent);
    });
    ui::registerScreen(QStringLiteral("WhatsappAdminScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::WhatsappAdminScreen::Deps deps;
        // Without a signed-in user tenantId keeps its default and the screen is still created.
        if (const std::optional<models::AppUser> user = signedInUser(args))
            deps.tenantId = user->tenantId;
        deps.metaBusinessSite = metaBusinessSite();
        deps.guideUrl = ui::HelpSheet::pageUrl(QStringLiteral("/zerya/connexion-whatsapp.html"));
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::WhatsappAdminScreen(std::move(deps), parent);
    });
    // Other subsystems write to clients through these, by name.
    ui::registerSheet(QStringLiteral("WriteToClient"), [](QWidget* from, const ui::ScreenArgs& args) {
        const QVariantMap& p = args.params;
        // The whole parameter map describes the target, so the target's own keys sit at the same
        // level as "sujetInitial" and "texteInitial", not in a nested map.
        return ui::WriteToClient::show(from, args.context, models::WriteTarget::fromMap(p),
                                       p.value(QStringLiteral("sujetInitial")).toString(),
                                       p.value(QStringLiteral("texteInitial")).toString());
    });
    // One e-mail to one client (params: "address", "clientName",
    // "conversationId", "sujet").
    ui::registerSheet(QStringLiteral("EcrireEmail"), [](QWidget* from, const ui::ScreenArgs& args) {
        const QVariantMap& p = args.params;
        return ui::ecrireEmail(from, args.context, p.value(QStringLiteral("address")).toString(),
                               p.value(QStringLiteral("clientName")).toString(),
                               p.value(QStringLiteral("conversationId")).toString(),
                               p.value(QStringLiteral("sujet")).toString());
    });
    ui::registerSheet(QStringLiteral("WriteToClientCampaign"), [](QWidget* from, const ui::ScreenArgs& args) {
        QList<models::WriteTarget> targets;
        // A missing "targets" gives an empty list and campaign is still called. Targets keep the
        // order of the list, duplicates included.
        for (const QVariant& t : args.params.value(QStringLiteral("targets")).toList())
            targets.append(models::WriteTarget::fromMap(t.toMap()));
        return ui::WriteToClient::campaign(from, args.context,
                                           args.params.value(QStringLiteral("audienceLabel")).toString(),
                                           std::move(targets));
    });
}

} // namespace

const session::Module& templatesModule()
{
    // Built on the first call and then shared, so later calls return the same module and the
    // reference stays valid after the function returns.
    static const session::DeclaringModule module(QStringLiteral("templates"), templatesDeclare);
    return module;
}

void registerTemplates()
{
    // Names are looked up at run time, so this must run before a screen or sheet of this module is
    // asked for by name.
    session::installModule(templatesModule());
}

} // namespace zerya
