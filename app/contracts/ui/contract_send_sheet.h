#pragma once

// Gets a contract's signing link to its client (WhatsApp free text or an
// approved template, e-mail through the cloud, or the clipboard) and opens
// the contract's PDF files. A contract whose PDF never reached the cloud is
// not offered for signing.

#include "common/models/whatsapp_template.h"
#include "contracts/state/contract_send_controller.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zerya::ui {

class ContractRow;
class ProgressRing;

using ContractSendDeps = state::ContractSendDeps;

class ContractSendPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContractSendPanel(ContractSendDeps deps, QWidget* parent = nullptr);
    ~ContractSendPanel() override;

    const QString& link() const { return m_controller->link(); }
    bool isBusy() const { return m_controller->busy(); }

    QCoro::Task<void> sendWhatsapp(bool withTemplate);
    QCoro::Task<void> sendEmail();
    void copyLink();
    QCoro::Task<void> openPdf(QString url, QString suffix);

private:
    QCoro::Task<std::optional<models::WhatsAppTemplate>> pickTemplate();
    void redraw();
    void closeWith(const QString& success);

    state::ContractSendController* m_controller = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_email = nullptr;
    QList<QWidget*> m_controls;
    ContractRow* m_openPdf = nullptr;
    ContractRow* m_openSigned = nullptr;
    ProgressRing* m_spinner = nullptr;
};

class ContractSendSheet {
public:
    // Completes when the sheet closes.
    static QCoro::Task<void> show(QWidget* context, ContractSendDeps deps);
};

} // namespace zerya::ui
