#include "templates/ui/modeles_vitaux_sheet.h"

namespace zerya::ui {

QCoro::Task<void> ModelesVitauxSheet::show(QWidget*, state::AppContext, QList<models::WhatsAppTemplate>)
{
    co_return;
}

} // namespace zerya::ui
