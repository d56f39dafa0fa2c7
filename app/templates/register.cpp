#include "templates/register.h"

#include "shell/ui/section_registry.h"
#include "templates/ui/send_template_sheet.h"

namespace zerya {

void registerTemplates()
{
    ui::registerSheet(QStringLiteral("SendTemplateSheet"), [](QWidget* from, const ui::ScreenArgs& args) {
        return ui::SendTemplateSheet::show(from, args.context, ui::SendTemplateArgs::fromParams(args.params));
    });
}

} // namespace zerya
