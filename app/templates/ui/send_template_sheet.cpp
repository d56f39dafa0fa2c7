#include "templates/ui/send_template_sheet.h"

namespace zerya::ui {

QCoro::Task<void> SendTemplateSheet::show(QWidget*, state::AppContext, SendTemplateArgs)
{
    co_return;
}

} // namespace zerya::ui
