#pragma once

// The platform's workspaces as the operator's console reads them from its
// cloud functions: one workspace of the list, its link to an outside CRM, the
// outcome of a broadcast and the requests to open a workspace. Missing
// members never fail: texts "", counters 0, flags false, dates none.

#include "common/models/tenant.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct TenantCrmConfig {
    bool enabled = false;
    QString endpoint; // empty: the platform's own CRM
    QString label;
    bool hasToken = false;
    bool legacy = false;
    bool configured = false;
    std::optional<QString> updatedByEmail;

    static TenantCrmConfig fromMap(const QVariantMap& map);
    // enabled, or legacy while not configured.
    bool connected() const;
    bool operator==(const TenantCrmConfig&) const = default;
};

struct TenantSummary {
    QString id;
    QString name;
    QString displayName;
    QString verifiedName;
    QString displayPhoneNumber;
    QString phoneNumberId;
    std::optional<QDateTime> createdAt;
    TenantCrmConfig crm;
    TenantModules modules;
    int userCount = 0;
    int activeUsers = 0;
    std::optional<QDateTime> lastSeenAt;
    QString lastSeenBy;
    QString lastAction;
    QString contactEmail;
    QString contactPhone;
    QString senderEmail;

    // operatorTenantId: the setting, for the modules' WhatsApp default.
    static TenantSummary fromMap(const QVariantMap& map, const QString& operatorTenantId);
    // Whole days since lastSeenAt, truncated; none without it.
    std::optional<int> idleDays(const QDateTime& now) const;
};

struct TenantParc {
    QList<TenantSummary> tenants;
    QString defaultEndpoint;
};

struct BroadcastLine {
    QString name; // else the tenantId of the answer
    bool ok = false;
    QString detail;
    QString error;
    bool operator==(const BroadcastLine&) const = default;
};

struct BroadcastReport {
    int sent = 0;
    int total = 0; // missing: the number of identifiers sent
    QList<BroadcastLine> lines;

    static BroadcastReport fromMap(const QVariantMap& map, int identifiersSent);
    QList<BroadcastLine> failures() const;
};

struct WorkspaceRequest {
    QString id;
    QString company;
    QString contactName;
    QString email;
    QString phone;
    QString whatsappNumber;
    QString note;
    QString status = QStringLiteral("new");
    int attempts = 1;
    bool acceptedTerms = false;
    std::optional<QDateTime> createdAt;
    std::optional<QString> handledByEmail;
    QString internalNote;

    static WorkspaceRequest fromMap(const QVariantMap& map);
    bool isNew() const { return status == u"new"; }
};

// Epoch milliseconds (any number, truncated) as a local date-time; anything
// else none.
std::optional<QDateTime> operatorDate(const QVariant& value);

} // namespace zerya::models
