#include "templates/ui/whatsapp_diagnostics.h"

namespace zerya::ui {

QCoro::Task<void> diagnoseWhatsapp(QWidget*, state::AppContext)
{
    co_return;
}

QCoro::Task<void> configureMetaAppId(QWidget*, state::AppContext)
{
    co_return;
}

} // namespace zerya::ui
