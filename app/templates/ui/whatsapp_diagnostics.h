#pragma once

// Administrator tools of the templates screen about the workspace's WhatsApp
// Business account at Meta.

#include "session/app_context.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

// "Diagnostic Meta": what Meta reports on the account, in a sheet.
QCoro::Task<void> diagnoseWhatsapp(QWidget* from, state::AppContext context);
// "App ID Meta": reads, edits and saves the Meta App ID.
QCoro::Task<void> configureMetaAppId(QWidget* from, state::AppContext context);

} // namespace zerya::ui
