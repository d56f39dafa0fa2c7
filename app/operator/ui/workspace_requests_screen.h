#pragma once

// "Demandes d'espace": the requests of companies that want a workspace,
// filtered by follow-up status; a request's sheet shows the applicant, sets
// its status and the operator's internal note, and opens the provisioning
// screen. For the super administrator.

#include "agent/data/super_admin_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant_summary.h"
#include "session/section_registry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

// One follow-up status: its key, label, colour and icon.
struct WorkspaceRequestStatus {
    QString key;
    QString label;
    QColor colour;
    QString icon;
};
// The four statuses in their order.
QList<WorkspaceRequestStatus> workspaceRequestStatuses();
// The status's look; any other value looks like "new".
WorkspaceRequestStatus workspaceRequestStatus(const QString& key);
// "dd/MM/yyyy à HH:mm", in French.
QString workspaceRequestDate(const std::optional<QDateTime>& when, const QString& none);

QWidget* creerWorkspaceRequestsScreen(const ScreenArgs& args, QWidget* parent);

class WorkspaceRequestsScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;        // the signed-in user
        std::optional<data::CallableClient> client; // none: the process's
        ScreenArgs args;                            // what the provisioning page opens with
    };

    explicit WorkspaceRequestsScreen(Deps deps, QWidget* parent = nullptr);
    ~WorkspaceRequestsScreen() override;

    QCoro::Task<void> charger();
    // A filter chip, the selected one too: its key, then a load.
    QCoro::Task<void> choisirFiltre(QString key);
    // The request's sheet; a save reloads the list.
    QCoro::Task<void> ouvrirDemande(int index);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString filter() const { return m_filter; }
    const QList<models::WorkspaceRequest>& requests() const { return m_requests; }
    QAction* refreshAction() const { return m_refreshAction; }

signals:
    // After every redraw of the body.
    void changed();

private:
    void rebuild();
    QWidget* filters(QWidget* parent);
    QWidget* tile(const models::WorkspaceRequest& request, int index, QWidget* parent);

    Deps m_deps;
    std::shared_ptr<data::SuperAdminRepository> m_repository;
    QList<models::WorkspaceRequest> m_requests;
    QString m_filter;
    bool m_loading = true;
    QString m_error;
    int m_loads = 0;

    QAction* m_refreshAction = nullptr;
    QVBoxLayout* m_filterSlot = nullptr;
    QVBoxLayout* m_body = nullptr;
};

class WorkspaceRequestSheet : public QWidget {
    Q_OBJECT
public:
    WorkspaceRequestSheet(std::shared_ptr<data::SuperAdminRepository> repository, models::WorkspaceRequest request,
                          ScreenArgs args, QWidget* parent = nullptr);
    ~WorkspaceRequestSheet() override;

    void choisirStatut(const QString& key);
    // Sends the chosen status and the trimmed note; closes with true.
    QCoro::Task<void> enregistrer();

    QString status() const { return m_status; }
    bool saving() const { return m_saving; }

signals:
    void changed();

private:
    void refresh();
    QWidget* row(const QString& icon, const QString& label, const QString& value, bool copy, const QString& name,
                 QWidget* parent);

    std::shared_ptr<data::SuperAdminRepository> m_repository;
    models::WorkspaceRequest m_request;
    ScreenArgs m_args;
    QString m_status;
    bool m_saving = false;

    QList<QPushButton*> m_chips;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace zerya::ui
