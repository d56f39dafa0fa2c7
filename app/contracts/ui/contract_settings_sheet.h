#pragma once

// The company's side of every contract: its stamp or drawn signature, the
// signatory's name, and the approved WhatsApp template chosen for contracts.

#include "common/models/whatsapp_template.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zerya::ui {

class ContractRow;

struct ContractSettingsDeps {
    std::shared_ptr<const data::ContractRepository> repository;
    // Each empty: the real one.
    // The path of the picture the user picked; empty: none.
    std::function<QString(QWidget* parent)> pickImagePath;
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> drawSignature;
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId)>
        upload;
    std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
};

class ContractSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContractSettingsPanel(ContractSettingsDeps deps, QWidget* parent = nullptr);
    ~ContractSettingsPanel() override;

    const models::ContractSettings& settings() const { return m_settings; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<void> pickStamp();
    QCoro::Task<void> drawStamp();
    QCoro::Task<void> pickWaTemplate();
    QCoro::Task<void> save();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> uploadStamp(QByteArray png);
    QCoro::Task<void> showStamp();
    void redraw();

    ContractSettingsDeps m_deps;
    models::ContractSettings m_settings;
    bool m_loading = true;
    bool m_busy = false;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_stampPreview = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_draw = nullptr;
    QLineEdit* m_signatory = nullptr;
    ContractRow* m_templateRow = nullptr;
    QPushButton* m_save = nullptr;
};

class ContractSettingsSheet {
public:
    static QCoro::Task<void> show(QWidget* context, ContractSettingsDeps deps);
};

} // namespace zerya::ui
