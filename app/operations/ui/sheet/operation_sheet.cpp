/*
 * Collects the catalogue, the invoice settings and the stock figures a sale form needs, then shows
 * the form in a sheet. The loading step gives up with a message when the catalogue cannot be read
 * or is empty, and otherwise passes one filled set of dependencies to the opening step. The
 * opening step builds the form inside a scroll area and ties the form's closing signal to the
 * sheet.
 */
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "operations/data/stock_context_loader.h"
#include "operations/ui/sheet/operation_form.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QScrollArea>

namespace zerya::ui {

QCoro::Task<void> OperationSheet::show(QWidget* context, models::Conversation conversation, QString tenantId,
                                       std::optional<models::AppUser> user,
                                       std::function<std::optional<models::TenantModules>()> modules,
                                       data::MiseEnFileArgent file, std::shared_ptr<cloud::DocumentStore> documents,
                                       data::FileAvantAppel avantAppel)
{
    // Without a user nothing opens and no message appears; the code below dereferences user.
    if (!user)
        co_return;
    OperationFormDeps deps;
    // Both reads share one try: a failure of either ends here, so the form does not open without
    // its invoice settings.
    try {
        const data::CatalogRepository catalogue(tenantId, documents);
        deps.catalogue = co_await guarded(context, catalogue.fetchActive());
        deps.settings = co_await guarded(context, catalogue.fetchInvoice());
    } catch (const std::exception&) {
        SnackBar::showMessage(context, QStringLiteral("Catalogue indisponible : ")
                                         + zerya::errorText(std::current_exception()),
                              SnackKind::Failure);
        co_return;
    }
    if (deps.catalogue.isEmpty()) {
        SnackBar::showMessage(context,
                              QStringLiteral("Aucun produit au catalogue. Un administrateur doit d'abord en ajouter "
                                             "dans Paramètres → Produits & services."),
                              SnackKind::Info, 4000);
        co_return;
    }
    // Never fails: without figures the sale goes on untracked.
    QCoro::Task<data::StockContextCharge> loading =
        data::chargerStockContext(tenantId, user->cityId, conversation.city.value_or(QString()), documents);
    const data::StockContextCharge stock = co_await guarded(context, std::move(loading));
    // The moves come after the stock loading, which reads tenantId, conversation.city and
    // user->cityId; a moved-from value could be empty there.
    deps.tenantId = std::move(tenantId);
    deps.conversation = std::move(conversation);
    deps.stock = stock.context;
    deps.user = std::move(user);
    deps.modules = std::move(modules);
    deps.documents = std::move(documents);
    deps.file = std::move(file);
    deps.avantAppel = std::move(avantAppel);
    deps.host = context;
    co_await open(context, std::move(deps));
}

QCoro::Task<void> OperationSheet::open(QWidget* context, OperationFormDeps deps)
{
    SheetBuilder builder = [deps](ZeryaSheet& sheet) -> QWidget* {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("operationSheetScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* form = new OperationForm(deps);
        scroll->setWidget(form);
        QObject::connect(form, &OperationForm::fermer, &sheet, [&sheet] { sheet.pop(true); });
        // Opens at 92 % of the window, inside the range set below: 920 pixels for a window 1000
        // high. A sheet without a parent leaves the height alone.
        if (QWidget* window = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.92));
        return scroll;
    };
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    // The value given to pop() is received here and not used.
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
