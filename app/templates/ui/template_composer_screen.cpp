#include "templates/ui/template_composer_screen.h"

namespace zerya::ui {

QCoro::Task<std::optional<bool>> TemplateComposerScreen::open(QWidget*, state::AppContext,
                                                              std::optional<models::WhatsAppTemplate>,
                                                              std::optional<models::WhatsAppTemplate>)
{
    co_return std::nullopt;
}

} // namespace zerya::ui
