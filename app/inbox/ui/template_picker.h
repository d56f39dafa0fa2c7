#pragma once

// Sending approved WhatsApp templates from the inbox: the picker that
// starts a broadcast, and the template reading the inbox's sheets share.
// The workspace's template repository plugs its calls in through
// TemplateSending; until then the defaults call the cloud functions.

#include "base/errors.h"
#include "session/app_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class QPushButton;
class QWidget;

namespace zerya::ui {

// What the inbox reads of one WhatsApp template.
struct SendableTemplate {
    QString name;
    QString language;
    QString status = QStringLiteral("PENDING");
    QString category = QStringLiteral("UTILITY");
    QList<QVariantMap> components;

    static SendableTemplate fromMap(const QVariantMap& map);
    bool isApproved() const { return status.toUpper() == u"APPROVED"; }
    QString bodyText() const; // "" without a BODY component
    std::optional<QString> headerText() const;
    std::optional<QString> footerText() const;
    QStringList buttonLabels() const;
    // Distinct "{{n}}" placeholders of the body (spaces allowed inside the braces).
    int variableCount() const;
    // Each "{{i}}" replaced by the i-th value.
    static QString fillVariables(const QString& text, const QStringList& values);
};

// A template operation's failure, with the message for the user.
class TemplateSendError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

struct BroadcastRequest {
    QString templateName;
    QString templateLang;
    std::optional<QStringList> params;
    std::optional<QStringList> phones; // only these numbers
    bool followUpDue = false;
    QString renderedBody;
    std::optional<QString> header;
    std::optional<QString> footer;
    QStringList buttons;
    QString createdByName;
    int batchSize = 300;
};

struct BroadcastResult {
    std::optional<QString> campaignId;
    int queued = 0;
    int remaining = 0;
};

struct TemplateSending {
    // The workspace's templates ("listTemplates").
    std::function<QCoro::Task<QList<SendableTemplate>>()> list;
    // "broadcastTemplate"; failures are TemplateSendError.
    std::function<QCoro::Task<BroadcastResult>(BroadcastRequest)> broadcast;

    static TemplateSending& instance();
};

// The workspace's approved templates; fails as the listing does.
QCoro::Task<QList<SendableTemplate>> approvedTemplates();
// The same, nothing when the list could not be read (the reason is logged):
// for pickers that offer to try again.
QCoro::Task<std::optional<QList<SendableTemplate>>> approvedTemplatesOrNothing();

// A flat row showing a template's name over the first lines of its body;
// the caller connects its click.
QPushButton* templateRow(const SendableTemplate& t, const QString& objectName, QWidget* parent);

// The arguments of "broadcastTemplate": optional ones only when given and not empty.
QVariantMap broadcastArgs(const BroadcastRequest& request);

class SendTemplatePicker {
public:
    // Lists the approved templates; choosing one closes the picker and opens
    // the send sheet "SendTemplateSheet" on the stage; completes when that closes.
    static QCoro::Task<void> show(QWidget* context, std::optional<QString> stageName, QString tenantId,
                                  state::AppContext app = {});
    // The parameters the send sheet is opened with.
    static QVariantMap sendSheetParams(const SendableTemplate& chosen, const QString& tenantId,
                                       const std::optional<QString>& stageName);
};

} // namespace zerya::ui
