#pragma once

// The conversation screen's sheets that belong to other subsystems. Each
// subsystem fills its slot when it is part of the build; an empty slot
// makes the screen open the sheet as a page by name.

#include "common/models/conversation.h"
#include "shell/state/app_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace zerya::ui {

// A sales stage chosen for a conversation; no stage: out of the pipeline.
struct StagePick {
    std::optional<QString> stage;
    bool won = false;
    std::optional<QString> lostReason;
    QString note;
};

struct ConversationHooks {
    // The stage picker over `context`; nothing when closed without a choice.
    std::function<QCoro::Task<std::optional<StagePick>>(QWidget* context, QString contactName,
                                                         std::optional<QString> currentStage, QString tenantId,
                                                         std::optional<QString> currentNote)>
        pickStage;

    // The contact record over `context`: the updated conversation when
    // saved, nothing when closed without saving.
    std::function<QCoro::Task<std::optional<models::Conversation>>(QWidget* context, state::AppContext app,
                                                                   models::Conversation conversation)>
        showContactSheet;

    static ConversationHooks& instance()
    {
        static ConversationHooks hooks;
        return hooks;
    }
};

} // namespace zerya::ui
