#pragma once

// A contract's signing link on its way to the client: WhatsApp free text
// (inside the 24 h window) or an approved template, e-mail through the
// cloud, and the contract's PDF files fetched to be shown. One action at a
// time; a refusal is told in the person's words.

#include "common/models/whatsapp_template.h"
#include "contracts/data/contract_repository.h"
#include "contracts/models/contract.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::state {

struct ContractSendDeps {
    models::Contract contract;
    std::shared_ptr<const data::ContractRepository> repository;
    QString agentName;
    // The workspace's templates; none: the template repository's list.
    std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
    // A PDF's bytes; none: the storage, else a web GET (status 200 only).
    std::function<QCoro::Task<QByteArray>(QString url)> download;
};

// The approved templates of `list`'s (none: the template repository's), by
// name; its failure is thrown.
QCoro::Task<QList<models::WhatsAppTemplate>>
approvedWhatsAppTemplates(std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> list);

class ContractSendController : public QObject {
    Q_OBJECT
public:
    // The approved templates by name, or why none can be offered.
    struct Templates {
        QList<models::WhatsAppTemplate> approved;
        QString failure;
    };
    // Shows a PDF written at `path`; false when the screen closed.
    using Viewer = std::function<QCoro::Task<bool>(QString path)>;

    explicit ContractSendController(ContractSendDeps deps, QObject* parent = nullptr);
    ~ContractSendController() override;

    const models::Contract& contract() const { return m_deps.contract; }
    const QString& link() const { return m_link; }
    bool busy() const { return m_busy; }

    QCoro::Task<Templates> approvedTemplates();
    // `chosen`: through that template, else `text` inside the window.
    QCoro::Task<void> sendWhatsapp(std::optional<models::WhatsAppTemplate> chosen, QString text);
    QCoro::Task<void> sendEmail(QString text, QString to);
    // Fetches the file, writes it under the contract's safe name and hands
    // it to `show`, busy until it is closed.
    QCoro::Task<void> openPdf(QString url, QString suffix, Viewer show);

signals:
    void busyChanged();
    // An action failed: its text.
    void failed(const QString& text);
    // The link went: what to tell.
    void sent(const QString& text);

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<QByteArray> download(QString url) const;

    ContractSendDeps m_deps;
    QString m_link;
    bool m_busy = false;
};

} // namespace zerya::state
