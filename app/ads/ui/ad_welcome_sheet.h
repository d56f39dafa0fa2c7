#pragma once

// The sheet that edits one ad welcome rule: its scope (every ad lead, one
// ad, or one agent), its message, the name "{agent}" falls back on, its time
// window and its switch. It writes the rule itself and stays open while the
// rule is refused or the write fails, so nothing typed is lost.

#include "ads/data/ad_welcome_repository.h"
#include "ads/models/ad_welcome.h"
#include "automations/ui/auto_message_form.h"
#include "sync/data/collaboration_repository.h"

#include <QList>
#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace zerya::ui {

class AdWelcomeSheet {
public:
    struct Options {
        std::optional<models::AdWelcome> rule; // none: a new rule
        QList<data::TeamAgent> agents;
        QString tenantId;
        // What the message editor reaches outside itself; empty: the real ones.
        AutoMessageForm::Options editorHooks;
        // The time of day picked from `initial`, none when dismissed; empty: the shared picker.
        std::function<std::optional<QTime>(QWidget* parent, QTime initial)> pickTime;
        // Deletes a stored file by its address; empty: the storage.
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
        // After each press of "Enregistrer", refused, failed or written.
        std::function<void()> onAttempt;
    };

    // Why the rule cannot be saved as it stands, none when it can.
    static std::optional<QString> refusal(const models::AdWelcome& rule);
    // The name the preview gives "{agent}": the chosen agent's label for an
    // agent rule (empty when none has that id), else the fallback name.
    static QString previewAgent(const models::AdWelcome& rule, const QList<data::TeamAgent>& agents);

    // Completes with the rule as written; none when closed without it.
    static QCoro::Task<std::optional<models::AdWelcome>> open(QWidget* context, data::AdWelcomeRepository repository,
                                                              Options options);
};

} // namespace zerya::ui
