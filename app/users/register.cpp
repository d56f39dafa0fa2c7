#include "users/register.h"

#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "users/tab_layout_sheet.h"
#include "users/ui/recovery/recovery_screen.h"
#include "users/ui/reports_screen.h"
#include "users/ui/users_screen.h"

namespace zerya {

namespace {

void usersDeclare()
{
    // The workspace's accounts, the reports of conversations, and (in the
    // operator's own workspace) the requests to recover an access.
    ui::registerScreen(QStringLiteral("UsersScreen"), &ui::creerUsersScreen);
    ui::registerScreen(QStringLiteral("ReportsScreen"), &ui::creerReportsScreen);
    ui::registerScreen(QStringLiteral("RecoveryScreen"), &ui::creerRecoveryScreen);
    // The bar of tabs of an account, or of every account of the workspace:
    // answers the chosen keys, nothing when closed without saving.
    ui::registerSheet(QStringLiteral("TabLayoutSheet"),
                      [](QWidget* from, const ui::ScreenArgs& args) -> QCoro::Task<QVariant> {
                          const QVariantMap& p = args.params;
                          const std::optional<models::AppUser> account =
                              args.context.auth ? args.context.auth->user() : std::nullopt;
                          if (!account)
                              co_return QVariant();
                          const std::optional<QStringList> chosen = co_await ui::TabLayoutSheet::ouvrir(
                              from, p.value(QStringLiteral("initial")).toStringList(), *account,
                              p.value(QStringLiteral("explanation")).toString(),
                              p.value(QStringLiteral("title")).toString());
                          co_return chosen ? QVariant(*chosen) : QVariant();
                      });
}

} // namespace

const session::Module& usersModule()
{
    static const session::DeclaringModule module(QStringLiteral("users"), usersDeclare);
    return module;
}

void registerUsers()
{
    session::installModule(usersModule());
}

} // namespace zerya
