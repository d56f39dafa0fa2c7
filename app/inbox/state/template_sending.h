#pragma once

// What the inbox reads of the workspace's approved WhatsApp templates and
// how it broadcasts one: the calls the template picker and the bulk
// follow-up sheet make. The inbox module's work holds the workspace's calls
// for its session (`InboxWork::templateSending`), so nothing plugged in for
// one workspace serves the next; outside a session, the cloud functions.

#include "base/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class WorkspaceSession;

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

// The arguments of "broadcastTemplate": optional ones only when given and not empty.
QVariantMap broadcastArgs(const BroadcastRequest& request);

struct TemplateSending {
    // The workspace's templates ("listTemplates").
    std::function<QCoro::Task<QList<SendableTemplate>>()> list;
    // "broadcastTemplate"; failures are TemplateSendError.
    std::function<QCoro::Task<BroadcastResult>(BroadcastRequest)> broadcast;

    // The cloud functions'.
    static TemplateSending cloudFunctions();
    // The session's, else the cloud functions'.
    static TemplateSending of(const WorkspaceSession* session);
};

// The approved ones of `sending`'s templates; fails as the listing does.
QCoro::Task<QList<SendableTemplate>> approvedTemplates(TemplateSending sending);
// The same, nothing when the list could not be read (the reason is logged):
// for pickers that offer to try again.
QCoro::Task<std::optional<QList<SendableTemplate>>> approvedTemplatesOrNothing(TemplateSending sending);

} // namespace zerya::state
