#include "contacts/ui/contact_sheet.h"

namespace zerya::ui {

QCoro::Task<std::optional<models::Conversation>> ContactSheet::show(QWidget*, state::AppContext, models::Conversation)
{
    co_return std::nullopt;
}

} // namespace zerya::ui
