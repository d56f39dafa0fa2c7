#pragma once

// The statistics page of one template known to Meta.

#include "shell/state/app_context.h"

#include <QString>

class QWidget;

namespace zerya::ui {

class TemplateAnalyticsScreen {
public:
    static void open(QWidget* from, const state::AppContext& context, const QString& category,
                     const QString& templateId, const QString& name);
};

} // namespace zerya::ui
