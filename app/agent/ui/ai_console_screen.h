#pragma once

// "Agent IA — parc": the platform operator's view of what the AI agent
// costs across every workspace over a period, one line per workspace; a
// line opens that workspace's sheet (AiTenantSheet), where the operator
// switches its agent and declares the templates it may send.

#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class AiConsoleScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;        // the signed-in user
        std::optional<data::CallableClient> client; // none: the process's
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit AiConsoleScreen(Deps deps, QWidget* parent = nullptr);
    ~AiConsoleScreen() override;

    // Reads the overview of the period; a failure shows its text and
    // "Réessayer" in place of the list.
    QCoro::Task<void> charger();
    // Asks for a period; a chosen one is read.
    QCoro::Task<void> choisirPlage();
    // Opens the workspace's sheet; the overview is read again once it closes.
    QCoro::Task<void> ouvrirTenant(data::AiTenantUsage tenant);

    bool allowed() const { return m_repository.has_value(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }
    const std::optional<data::AiParcOverview>& overview() const { return m_overview; }

signals:
    void changed();

private:
    void rebuild();
    QWidget* ligneTenant(const data::AiTenantUsage& tenant, QWidget* parent);

    Deps m_deps;
    std::optional<data::SuperAdminRepository> m_repository; // none: refused
    QDate m_start;
    QDate m_end;
    std::optional<data::AiParcOverview> m_overview;
    bool m_loading = true;
    QString m_error;
    int m_loads = 0;

    QPushButton* m_refresh = nullptr;
    QWidget* m_bodyBox = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// One workspace's AI: its consumption over the console's period, the agent
// switch and the templates the agent may send. Every change is written at
// once and the report read again; nothing can be changed before a read
// has succeeded, nor while the last one failed.
class AiTenantSheet : public QWidget {
    Q_OBJECT
public:
    AiTenantSheet(data::SuperAdminRepository repository, QString tenantId, QString name, QString from, QString to,
                  QWidget* parent = nullptr);
    ~AiTenantSheet() override;

    QCoro::Task<void> charger();
    // Switches the agent to the other state.
    QCoro::Task<void> basculer();
    // Removes the declaration of that name, without asking.
    QCoro::Task<void> retirer(QString name);
    // The template form, on a declaration or a new one (none).
    QCoro::Task<void> editerModele(std::optional<models::AiTemplateDecl> decl);
    // Writes the declarations whole.
    QCoro::Task<void> enregistrerModeles(QList<models::AiTemplateDecl> templates);

    const std::optional<models::AiUsageReport>& report() const { return m_report; }
    bool busy() const { return m_busy; }
    bool readOk() const { return m_readOk; }
    bool mayAct() const { return m_report && m_readOk && !m_busy; }
    QString readError() const { return m_readError; }
    QString error() const { return m_error; }

signals:
    void changed();

private:
    // One write of `setTenantAi`, then the report read again.
    QCoro::Task<void> agir(std::optional<bool> enabled, std::optional<QList<models::AiTemplateDecl>> templates);
    void rebuild();

    data::SuperAdminRepository m_repository;
    QString m_tenantId;
    QString m_name;
    QString m_from;
    QString m_to;
    std::optional<models::AiUsageReport> m_report;
    bool m_readOk = false;
    bool m_loading = false;
    QString m_readError;
    bool m_busy = false;
    QString m_error;

    QVBoxLayout* m_body = nullptr;
};

} // namespace zerya::ui
