/*
 * Offers the contacts screens, the contact sheet and the branch scope to the rest of the
 * application through named factories and provided hooks. contactsDeclare does the registering and
 * is carried by the module that registerContacts installs. Each factory reads its arguments when
 * it is called, not at registration.
 */
#include "contacts/register.h"

#include "common/models/app_user.h"
#include "contacts/city_scope.h"
#include "contacts/ui/clients_directory_screen.h"
#include "contacts/ui/clients_sans_ville_screen.h"
#include "contacts/ui/contact_sheet.h"
#include "contacts/ui/contacts_screen.h"
#include "session/auth_controller.h"
#include "session/home_notices.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/sheets.h"

namespace zerya {

using namespace ui;

namespace {

void contactsDeclare()
{
    session::branchScope.provide([](const QString& tenantId, const QString& uid) {
        // Recasts each CityScope as a BranchScope; the sets become lists in no particular order.
        // The allows closure copies the scope, so it keeps answering from its own snapshot after
        // the stream has moved on.
        return data::CityScope::watch(tenantId, uid).map([](const data::CityScope& scope) {
            session::BranchScope branch;
            branch.uid = scope.uid();
            branch.myCities = scope.ownCities().values();
            branch.citiesWithAgents = scope.staffedCities().values();
            branch.allows = [scope](const QString& city, const QString& userUid) {
                return scope.allows(city, userUid);
            };
            return branch;
        });
    });
    registerScreen(QStringLiteral("ContactsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ContactsScreen(args.context, args.openConversation, parent);
    });
    registerScreen(QStringLiteral("ClientsDirectoryScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ClientsDirectoryScreen::Options options;
        options.tenantId = args.params.value(QStringLiteral("tenantId")).toString();
        const QString title = args.params.value(QStringLiteral("title")).toString();
        // An empty or absent title leaves the default of Options in place.
        if (!title.isEmpty())
            options.title = title;
        options.mayRegister = args.params.value(QStringLiteral("mayRegister")).toBool();
        options.context = args.context;
        options.onBack = args.onBack;
        const auto open = args.openConversation;
        // The directory hands back only an identifier, so a minimal conversation is built in which
        // it also serves as the phone. The callback is copied because it outlives args.
        options.open = [open](const QString& conversationId) {
            if (!open)
                return;
            models::Conversation conversation;
            conversation.conversationId = conversationId;
            conversation.phone = conversationId;
            open(conversation);
        };
        return new ClientsDirectoryScreen(std::move(options), parent);
    });
    ui::registerScreen(QStringLiteral("VillesSansAffectationScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::ClientsSansVilleScreen::Deps deps;
                           // The workspace comes from the signed-in user, not from the screen's
                           // parameters, and is read once, at construction. With nobody signed in,
                           // tenantId keeps its default.
                           const auto user = args.context.auth ? args.context.auth->user() : std::nullopt;
                           if (user)
                               deps.tenantId = user->tenantId;
                           deps.onBack = args.onBack;
                           return new ui::ClientsSansVilleScreen(std::move(deps), parent);
                       });
    session::contactRecord.provide(ui::ContactSheet::show);
}

} // namespace

const session::Module& contactsModule()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const session::DeclaringModule module(QStringLiteral("contacts"), contactsDeclare);
    return module;
}

void registerContacts()
{
    session::installModule(contactsModule());
}

} // namespace zerya
