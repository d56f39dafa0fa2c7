#pragma once

// The full page in which a template is written, edited or copied, then
// submitted to Meta's review.

#include "shell/state/app_context.h"
#include "templates/models/whatsapp_template.h"

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

class TemplateComposerScreen {
public:
    // With `existing` the page edits it; with only `copie` it starts a new
    // template filled from it. True when a template was submitted; none when
    // the page was left without.
    static QCoro::Task<std::optional<bool>> open(QWidget* from, state::AppContext context,
                                                 std::optional<models::WhatsAppTemplate> existing = std::nullopt,
                                                 std::optional<models::WhatsAppTemplate> copie = std::nullopt);
};

} // namespace zerya::ui
