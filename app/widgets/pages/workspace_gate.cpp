/*
 * Delays building a screen until the workspace record is there. The caller gets a gate widget at
 * once; the first changed() signal that finds a record swaps the waiting page inside it for the
 * real screen, so the widget the caller holds stays the same.
 */
#include "widgets/pages/workspace_gate.h"

#include "session/tenant_controller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

QWidget* onceWorkspaceRead(const ScreenArgs& args, QWidget* parent, std::function<QWidget*(QWidget* parent)> make)
{
    state::TenantController* tenants = args.context.tenant;
    if (!tenants || tenants->tenant())
        return make(parent);

    auto* gate = new QWidget(parent);
    gate->setObjectName(QStringLiteral("workspaceGate"));
    auto* lay = new QVBoxLayout(gate);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Bar and ring share one widget, so the swap removes them together.
    auto* waiting = new QWidget(gate);
    auto* waitingLay = new QVBoxLayout(waiting);
    waitingLay->setContentsMargins(0, 0, 0, 0);
    waitingLay->setSpacing(0);
    auto* bar = new ZeryaAppBar(args.title, {}, nullptr, args.showBack, waiting);
    if (args.onBack)
        QObject::connect(bar, &ZeryaAppBar::backRequested, waiting, args.onBack);
    waitingLay->addWidget(bar);
    waitingLay->addWidget(loadingPage(waiting, QStringLiteral("workspaceGateLoading")), 1);
    lay->addWidget(waiting);

    // The lambda needs the handle of its own connection, which exists once connect() has returned.
    // The shared pointer is captured empty and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(tenants, &state::TenantController::changed, gate,
                                   [gate, lay, waiting, tenants, connection, make = std::move(make)] {
                                       // changed() can come without a record; the gate then goes
                                       // on waiting.
                                       if (!tenants->tenant())
                                           return;
                                       // Cut before make() runs, so another changed() cannot build
                                       // a second screen.
                                       QObject::disconnect(*connection);
                                       waiting->hide();
                                       waiting->deleteLater();
                                       lay->addWidget(make(gate));
                                   });
    return gate;
}

} // namespace zerya::ui
