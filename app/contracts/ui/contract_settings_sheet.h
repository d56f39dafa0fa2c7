#pragma once

// The company's side of every contract: its stamp or drawn signature, the
// signatory's name, and the approved WhatsApp template chosen for contracts.

#include "contracts/state/contract_settings_controller.h"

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

// The controller's, with how the user is asked (each empty: the real one).
struct ContractSettingsDeps : state::ContractSettingsControllerDeps {
    // The path of the picture the user picked; empty: none.
    std::function<QString(QWidget* parent)> pickImagePath;
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> drawSignature;
};

class ContractSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContractSettingsPanel(ContractSettingsDeps deps, QWidget* parent = nullptr);
    ~ContractSettingsPanel() override;

    const models::ContractSettings& settings() const { return m_controller->settings(); }
    bool isLoading() const { return m_controller->isLoading(); }
    bool isBusy() const { return m_controller->isBusy(); }

    QCoro::Task<void> pickStamp();
    QCoro::Task<void> drawStamp();
    QCoro::Task<void> pickWaTemplate();
    QCoro::Task<void> save();

private:
    void redraw();
    void showStamp();
    void onSaved();

    ContractSettingsDeps m_deps;
    state::ContractSettingsController* m_controller = nullptr;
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
