#pragma once

// A workspace's link to an outside CRM: whether it may feed one, the CRM's
// address, its token and a free name. The token is typed, sent once and
// never shown again; an empty one keeps the token the server stores. Only
// the super administrator may change the link: anyone else sees it
// read-only, without "Enregistrer".

#include "agent/data/super_admin_repository.h"
#include "common/models/tenant_summary.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class ProgressRing;
class ToggleSwitch;

class CrmSheet : public QWidget {
    Q_OBJECT
public:
    CrmSheet(std::shared_ptr<data::SuperAdminRepository> repository, models::TenantSummary tenant,
             QString defaultEndpoint, QWidget* parent = nullptr);

    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    bool editable() const;

    // Sends the link; on success the sheet closes with true.
    QCoro::Task<void> save();

signals:
    void saved();

private:
    void refresh();

    std::shared_ptr<data::SuperAdminRepository> m_repository;
    models::TenantSummary m_tenant;
    bool m_saving = false;
    QString m_error;

    ToggleSwitch* m_feed = nullptr;
    QLabel* m_feedText = nullptr;
    QWidget* m_fields = nullptr;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_token = nullptr;
    QLineEdit* m_label = nullptr;
    QLabel* m_errorBox = nullptr;
    QPushButton* m_save = nullptr;
    ProgressRing* m_ring = nullptr;
};

// The subtitle under the switch.
QString crmFeedText(bool on);
// The token field's label, after whether a token is stored.
QString crmTokenLabel(bool hasToken);

// Opens the sheet over `from`; true after a successful save.
QCoro::Task<bool> ouvrirCrmSheet(QWidget* from, std::shared_ptr<data::SuperAdminRepository> repository,
                                 models::TenantSummary tenant, QString defaultEndpoint);

} // namespace zerya::ui
