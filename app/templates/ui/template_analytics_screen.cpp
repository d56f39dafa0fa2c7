#include "templates/ui/template_analytics_screen.h"

namespace zerya::ui {

void TemplateAnalyticsScreen::open(QWidget*, const state::AppContext&, const QString&, const QString&,
                                   const QString&)
{
}

} // namespace zerya::ui
