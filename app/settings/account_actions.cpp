#include "settings/account_actions.h"

namespace zerya::ui::settings {

QCoro::Task<void> editName(QWidget*, state::AppContext)
{
    co_return;
}

QCoro::Task<void> changePassword(QWidget*, state::AppContext)
{
    co_return;
}

QCoro::Task<void> reglerOnglets(QWidget*, state::AppContext)
{
    co_return;
}

QCoro::Task<void> signOut(QWidget*, state::AppContext)
{
    co_return;
}

} // namespace zerya::ui::settings
