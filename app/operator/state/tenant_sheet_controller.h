#pragma once

// The flows of the operator's sheet over one workspace: its channels, the
// AI model and the transcription that serve it with the month's report,
// its business sector as its document holds it, and its deep deletion.
// Every change is one call, offered to the super administrator only; one
// at a time.

#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"
#include "base/subscription.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::state {

class TenantSheetController : public QObject {
    Q_OBJECT
public:
    // `whatsapp`, `email`: the channels as the list gave them.
    TenantSheetController(std::shared_ptr<data::SuperAdminRepository> repo, QString tenantId, bool whatsapp,
                          bool email, QObject* parent = nullptr);
    ~TenantSheetController() override;

    // The changes are offered to the super administrator only.
    bool mayChange() const;
    bool whatsapp() const { return m_whatsapp; }
    bool email() const { return m_email; }
    bool busy() const { return m_busy; }
    // Something was changed: the list reads again once the sheet closes.
    bool changedFlag() const { return m_changed; }
    const QString& error() const { return m_error; }
    const std::optional<models::AiUsageReport>& aiReport() const { return m_report; }
    const QString& sectorId() const { return m_sectorId; }
    const QString& sectorName() const { return m_sectorName; }

    // Follows the workspace's sector; for the super administrator only.
    void watchSector();
    // The month's report; a failure leaves none, and it is not read again
    // until a change succeeds.
    QCoro::Task<void> chargerIa();

    // The switch shows the choice at once, and what still holds if refused.
    QCoro::Task<void> setWhatsapp(bool on);
    QCoro::Task<void> setEmail(bool on);
    // Then the report is read again; refused, `aiChanged` puts the
    // drop-down back.
    QCoro::Task<void> chooseModel(QString model);
    QCoro::Task<void> setTranscription(bool on);
    // A change made elsewhere (the sector's picker).
    void markChanged() { m_changed = true; }
    // The call completes even once the controller is gone; true when the
    // workspace was deleted.
    QCoro::Task<bool> supprimer(QString confirmName);

signals:
    // The switches' state moved.
    void channelsChanged();
    // A change began or ended (busy, the error).
    void busyChanged();
    // The report arrived, or a refused change puts the AI's controls back.
    void aiChanged();
    void sectorChanged();

private:
    // One change: busy and no error before the call is made, then the
    // call's outcome; true when it succeeded.
    void beginChange();
    QCoro::Task<bool> endChange(QCoro::Task<void> call);
    QCoro::Task<void> changeAi(std::optional<QString> model, std::optional<bool> transcribe);

    std::shared_ptr<data::SuperAdminRepository> m_repo;
    QString m_tenantId;
    bool m_whatsapp = false;
    bool m_email = false;
    bool m_busy = false;
    bool m_changed = false;
    QString m_error;
    std::optional<models::AiUsageReport> m_report;
    bool m_aiLoading = false;
    QString m_sectorId;
    QString m_sectorName;
    Subscription m_sectorWatch;
};

} // namespace zerya::state
