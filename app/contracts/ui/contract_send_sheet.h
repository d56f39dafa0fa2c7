#pragma once

// Gets a contract's signing link to its client (WhatsApp free text or an
// approved template, e-mail through the cloud, or the clipboard) and opens
// the contract's PDF files. A contract whose PDF never reached the cloud is
// not offered for signing.

#include "common/models/whatsapp_template.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zerya::ui {

class ContractRow;
class ProgressRing;

struct ContractSendDeps {
    models::Contract contract;
    std::shared_ptr<const data::ContractRepository> repository;
    QString agentName;
    // The workspace's templates; none: the template repository's list.
    std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
    // A PDF's bytes; none: the storage, else a web GET (status 200 only).
    std::function<QCoro::Task<QByteArray>(QString url)> download;
};

class ContractSendPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContractSendPanel(ContractSendDeps deps, QWidget* parent = nullptr);
    ~ContractSendPanel() override;

    const QString& link() const { return m_link; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<void> sendWhatsapp(bool withTemplate);
    QCoro::Task<void> sendEmail();
    void copyLink();
    QCoro::Task<void> openPdf(QString url, QString suffix);

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<std::optional<models::WhatsAppTemplate>> pickTemplate();
    QCoro::Task<QByteArray> download(QString url) const;
    void redraw();
    void closeWith(const QString& success);

    ContractSendDeps m_deps;
    QString m_link;
    bool m_busy = false;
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
