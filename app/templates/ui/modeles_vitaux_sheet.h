#pragma once

// The checklist of the templates without which an automatic message of the
// workspace cannot leave.

#include "shell/state/app_context.h"
#include "templates/models/whatsapp_template.h"

#include <QList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

class ModelesVitauxSheet {
public:
    // `templates`: the workspace's templates as the list holds them.
    static QCoro::Task<void> show(QWidget* from, state::AppContext context, QList<models::WhatsAppTemplate> templates);
};

} // namespace zerya::ui
