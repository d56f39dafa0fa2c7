#pragma once

// Sends one approved template to many clients at once, or schedules it.

#include "shell/state/app_context.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

struct SendTemplateArgs {
    QString body;
    QStringList buttons;
    std::optional<QString> footer;
    std::optional<QString> header;
    QString language;
    QString name;
    QString tenantId;
    int variableCount = 0;
    std::optional<QString> initialStage;
};

class SendTemplateSheet {
public:
    // Completes when the sheet closes.
    static QCoro::Task<void> show(QWidget* from, state::AppContext context, SendTemplateArgs args);
};

} // namespace zerya::ui
