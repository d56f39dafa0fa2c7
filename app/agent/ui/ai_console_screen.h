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

namespace zerya::state {
class AiConsoleController;
class AiTenantController;
}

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

    bool allowed() const;
    bool loading() const;
    QString error() const;
    QDate periodStart() const;
    QDate periodEnd() const;
    const std::optional<data::AiParcOverview>& overview() const;

signals:
    void changed();

private:
    void rebuild();
    QWidget* ligneTenant(const data::AiTenantUsage& tenant, QWidget* parent);

    Deps m_deps;
    state::AiConsoleController* m_controller = nullptr;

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

    const std::optional<models::AiUsageReport>& report() const;
    bool busy() const;
    bool readOk() const;
    bool mayAct() const;
    QString readError() const;
    QString error() const;

signals:
    void changed();

private:
    void rebuild();

    QString m_name;
    state::AiTenantController* m_controller = nullptr;

    QVBoxLayout* m_body = nullptr;
};

} // namespace zerya::ui
