#pragma once

// The operator's sheet over one workspace: its facts, its channels, the AI
// model that serves it and what it cost this month, its business sector,
// its ads, and its deep deletion. Every change is one call; only the super
// administrator is offered the changes, a "billing" account reads the facts.

#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"
#include "common/models/tenant_summary.h"
#include "session/section_registry.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::state {
class TenantSheetController;
}

namespace zerya::ui {

class ToggleSwitch;

// What the list does when the sheet hands over: each runs once the sheet has
// closed. None given: that entry is not offered.
struct TenantSheetActions {
    std::function<void()> openCrm;       // the CRM sheet of this workspace
    std::function<void()> openBroadcast; // the broadcast sheet, this workspace alone
    std::function<void()> reload;        // something changed: the list reads again
};

// Opens the sheet over `from`; completes when it closes.
QCoro::Task<void> ouvrirTenantSheet(QWidget* from, const ui::ScreenArgs& args,
                                    std::shared_ptr<data::SuperAdminRepository> repo, models::TenantSummary tenant,
                                    TenantSheetActions actions = {});

// "aujourd'hui", "hier", "il y a N jours" up to 29 days, then the date.
QString tenantSheetAgo(const QDateTime& when, const QDateTime& now);
// The models the drop-down offers: the report's, else the three of the platform.
QStringList tenantSheetModels(const models::AiSettings& settings);
// The month's usage line.
QString tenantSheetUsageLine(const models::AiUsageReport& report);
// The subtitle of the transcription switch.
QString tenantSheetTranscriptionText(const models::AiUsage& usage);
// The subtitle of the CRM entry (the host of its address, or the platform's CRM).
QString tenantSheetCrmText(const models::TenantCrmConfig& crm);

class TenantSheet : public QWidget {
    Q_OBJECT
public:
    // How the sheet closed, for the opener.
    enum class Fermeture { Rien, Crm, Broadcast, Supprime };

    TenantSheet(ui::ScreenArgs args, std::shared_ptr<data::SuperAdminRepository> repo, models::TenantSummary tenant,
                bool offerCrm, bool offerBroadcast, QWidget* from, QWidget* parent = nullptr);
    ~TenantSheet() override;

    static inline const QString kAucunMetier = QStringLiteral("Aucun métier — les écrans spécialisés restent fermés");

    // The changes are offered to the super administrator only.
    bool mayChange() const;
    bool busy() const;
    bool changedFlag() const;
    QString error() const;
    const std::optional<models::AiUsageReport>& aiReport() const;
    QString sectorId() const;
    QString sectorName() const;

    // The controller's flows.
    QCoro::Task<void> setWhatsapp(bool on);
    QCoro::Task<void> setEmail(bool on);
    QCoro::Task<void> chooseModel(QString model);
    QCoro::Task<void> setTranscription(bool on);
    // The sector's picker, then the list reads again once the sheet closes.
    QCoro::Task<void> chooseSector();
    void openAds();
    // Asks for the exact name, then deletes.
    QCoro::Task<void> confirmDelete();

signals:
    // After each change of what the sheet shows.
    void changed();
    // The sheet asks to close, and how.
    void closeAsked(ui::TenantSheet::Fermeture how);

private:
    void build();
    void refreshChannels();
    void refreshAi();
    void refreshSector();
    void refreshBusy();
    QWidget* entry(const QString& name, const QString& icon, const QColor& iconColour, const QString& title,
                   const QString& subtitle, std::function<void()> onTap, QLabel** subtitleOut = nullptr,
                   QLabel** iconOut = nullptr);

    ui::ScreenArgs m_args;
    models::TenantSummary m_tenant;
    bool m_offerCrm = false;
    bool m_offerBroadcast = false;
    state::TenantSheetController* m_controller = nullptr;

    QVBoxLayout* m_body = nullptr;
    ToggleSwitch* m_whatsappSwitch = nullptr;
    QLabel* m_whatsappText = nullptr;
    ToggleSwitch* m_emailSwitch = nullptr;
    QWidget* m_notice = nullptr;
    QWidget* m_aiBox = nullptr;
    QVBoxLayout* m_aiLayout = nullptr;
    QComboBox* m_model = nullptr;
    ToggleSwitch* m_transcription = nullptr;
    QLabel* m_sectorText = nullptr;
    QLabel* m_sectorIcon = nullptr;
    QWidget* m_delete = nullptr;
    QPointer<QWidget> m_from; // where a deletion's snack bar shows
    QLabel* m_errorText = nullptr;
    QLineEdit* m_contactEmail = nullptr;
    QLineEdit* m_contactPhone = nullptr;
};

} // namespace zerya::ui
