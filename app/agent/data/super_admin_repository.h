#pragma once

// The platform operator's cloud-function calls. Every failure reaches the
// caller as a SuperAdminException with a French sentence: the server's
// message, or a fixed one when the call never got a server's answer. Calls
// that span the platform or name another workspace than the caller's are
// refused here, before anything is sent, unless the caller is the super
// administrator.

#include "agent/models/ai_usage.h"
#include "base/errors.h"
#include "common/cloud/callable_client.h"
#include "common/models/tenant_summary.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::models {
struct AppUser;
}

namespace zerya::data {

class SuperAdminException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;

    static inline const QString kGeneric = QStringLiteral("Échec de l'opération. Réessayez.");
    static inline const QString kRefused = QStringLiteral("Accès refusé : réservé à l'opérateur de la plateforme.");
};

// One workspace of the platform's AI overview.
struct AiTenantUsage {
    QString tenantId;
    QString name;
    bool enabled = false;
    QString model = models::AiSettings::kDefaultModel;
    qint64 calls = 0;
    qint64 totalTokens = 0;
    double costUsd = 0;
    qint64 transcriptions = 0;

    static AiTenantUsage fromMap(const QVariantMap& m);
    bool operator==(const AiTenantUsage&) const = default;
};

// The platform's AI cost price over a period, per workspace.
struct AiParcOverview {
    QString from;
    QString to;
    double totalUsd = 0;
    QList<AiTenantUsage> tenants;

    static AiParcOverview fromMap(const QVariantMap& m);
    bool operator==(const AiParcOverview&) const = default;
};

class SuperAdminRepository {
public:
    // The caller decides what may be asked; none: nothing but its own
    // workspace, which it then has not.
    explicit SuperAdminRepository(const models::AppUser* caller, CallableClient client = CallableClient());

    // Every workspace's AI consumption between two day keys.
    QCoro::Task<AiParcOverview> aiOverview(QString from, QString to) const;
    // One workspace's consumption report; an empty day key is not sent.
    QCoro::Task<models::AiUsageReport> aiUsage(QString tenantId, QString from = {}, QString to = {}) const;
    // Only the options given are sent.
    QCoro::Task<void> setTenantAi(QString tenantId, std::optional<bool> enabled = std::nullopt,
                                  std::optional<QString> model = std::nullopt,
                                  std::optional<bool> transcribeAudio = std::nullopt,
                                  std::optional<QList<models::AiTemplateDecl>> templates = std::nullopt) const;

    // The operator's console. Listing the workspaces and reading the
    // platform's sender are for the super administrator and the "billing"
    // right; every change (channels, CRM, deep deletion, broadcasts,
    // requests, the platform's sender) for the super administrator only.
    QCoro::Task<models::TenantParc> listTenants() const;
    // Exactly one of the two channels per change.
    QCoro::Task<models::TenantModules> setTenantModules(QString tenantId, std::optional<bool> whatsapp,
                                                        std::optional<bool> email) const;
    // An empty token keeps the stored one.
    QCoro::Task<models::TenantCrmConfig> setTenantCrm(QString tenantId, bool enabled, QString endpoint, QString token,
                                                      QString label) const;
    QCoro::Task<void> deleteTenantDeep(QString tenantId, QString confirmName) const;
    QCoro::Task<models::BroadcastReport> broadcast(QString channel, QStringList tenantIds, QString title, QString body,
                                                   QString templateName, QString templateLang,
                                                   QString audience) const;
    QCoro::Task<QVariantMap> platformEmail() const;
    // The password goes to the function only; nothing keeps it.
    QCoro::Task<QVariantMap> setPlatformEmail(QVariantMap settings) const;
    // An empty status: every request.
    QCoro::Task<QList<models::WorkspaceRequest>> listWorkspaceRequests(QString status) const;
    QCoro::Task<void> updateWorkspaceRequest(QString id, QString status, QString internalNote) const;

    bool isSuperAdmin() const { return m_superAdmin; }

    // The arguments of the calls, as sent.
    static QVariantMap aiUsageArguments(const QString& tenantId, const QString& from, const QString& to);
    static QVariantMap setTenantAiArguments(const QString& tenantId, const std::optional<bool>& enabled,
                                            const std::optional<QString>& model,
                                            const std::optional<bool>& transcribeAudio,
                                            const std::optional<QList<models::AiTemplateDecl>>& templates);

    // Whether the caller may name this workspace.
    bool mayName(const QString& tenantId) const;

private:
    // Runs the function; every failure becomes a SuperAdminException.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args) const;

    bool m_superAdmin = false;
    bool m_billing = false;
    QString m_ownTenant;
    CallableClient m_client;
};

} // namespace zerya::data
