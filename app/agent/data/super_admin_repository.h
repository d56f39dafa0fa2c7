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

#include <QList>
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
    QString m_ownTenant;
    CallableClient m_client;
};

} // namespace zerya::data
