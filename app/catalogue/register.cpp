#include "catalogue/register.h"

#include "catalogue/data/catalog_repository.h"
#include "catalogue/ui/catalog_import_sheet.h"
#include "shell/ui/section_registry.h"


namespace zerya {

namespace {

QCoro::Task<void> openCatalogImport(QWidget* from, const ui::ScreenArgs& args)
{
    const QString tenantId = args.params.value(QStringLiteral("tenantId")).toString();
    if (!from || tenantId.isEmpty())
        co_return;
    co_await ui::CatalogImportSheet::ouvrir(from, data::CatalogRepository(tenantId));
}

} // namespace

void registerCatalogue()
{
    ui::registerSheet(QStringLiteral("CatalogImportSheet"), openCatalogImport);
}

} // namespace zerya
