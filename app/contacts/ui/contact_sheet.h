#pragma once

// The record of one conversation's contact, as a sheet: who the contact is,
// the company behind it, its sector, branch and stage, its numbers and legal
// identifiers. Editable with the right to edit contacts; every change goes
// through the inbox controller.

#include "common/models/conversation.h"
#include "shell/state/app_context.h"

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

class ContactSheet {
public:
    // The updated conversation when saved; nothing when closed without
    // saving, or at once when nobody is signed in.
    static QCoro::Task<std::optional<models::Conversation>> show(QWidget* context, state::AppContext app,
                                                                 models::Conversation conversation);
};

} // namespace zerya::ui
