#pragma once

// Sending approved WhatsApp templates from the inbox: the picker that
// starts a broadcast, and the template reading the inbox's sheets share
// (`inbox/state/template_sending.h`). The calls are the workspace
// session's: the picker takes them from the session it is handed.

#include "inbox/state/template_sending.h"
#include "session/app_context.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;
class QWidget;

namespace zerya::ui {

using state::approvedTemplates;
using state::approvedTemplatesOrNothing;
using state::broadcastArgs;
using state::BroadcastRequest;
using state::BroadcastResult;
using state::SendableTemplate;
using state::TemplateSendError;
using state::TemplateSending;

// A flat row showing a template's name over the first lines of its body;
// the caller connects its click.
QPushButton* templateRow(const SendableTemplate& t, const QString& objectName, QWidget* parent);

class SendTemplatePicker {
public:
    // Lists the approved templates through the session's calls (the cloud
    // functions' without a session); choosing one closes the picker and opens
    // the send sheet "SendTemplateSheet" on the stage; completes when that closes.
    static QCoro::Task<void> show(QWidget* context, std::optional<QString> stageName, QString tenantId,
                                  state::AppContext app = {});
    // The parameters the send sheet is opened with.
    static QVariantMap sendSheetParams(const SendableTemplate& chosen, const QString& tenantId,
                                       const std::optional<QString>& stageName);
};

} // namespace zerya::ui
