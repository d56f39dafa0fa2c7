#pragma once

// The send sheet's flows: the approved templates offered for the document,
// a purchase order's send through the cloud, a proforma's message written
// into its client's conversation, the e-mail, and the PDF downloaded and
// shown. One action at a time; each tells its failure and its success.

#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"
#include "trade/data/trade_repository.h"
#include "trade/models/trade.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class SendTradeDocController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        std::optional<data::CallableClient> client;      // none: the process's
        // The workspace's templates; none: the template repository's list.
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
        // A PDF's bytes from its address; none: a download.
        std::function<QCoro::Task<QByteArray>(QString url)> download;
    };

    // No workspace (empty tenant): nothing can be sent, the PDF still opens.
    // The PDF is shown from the parent.
    SendTradeDocController(models::TradeDoc doc, QString agentName, QString tenantId, Deps deps,
                           QObject* parent = nullptr);

    // "Bon de commande BC… — merci…" or the proforma's greeting.
    static QString initialMessage(const models::TradeDoc& doc);
    static bool hasDocumentHeader(const models::WhatsAppTemplate& t);
    // A proforma's template message always carries a document header and
    // one body text, and no button parameter: only a template declaring
    // exactly those (no link button waiting for {{1}}) takes it.
    static bool carriesProforma(const models::WhatsAppTemplate& t);
    // The approved templates the user may pick for this kind, those with a
    // document header first, then by name.
    static QList<models::WhatsAppTemplate> templateChoices(QList<models::WhatsAppTemplate> all,
                                                           models::TradeDocType type);
    // The messages written into a proforma's conversation (no "timestamp").
    static QVariantMap documentMessage(const models::TradeDoc& doc, const QString& message, const QString& agentName);
    static QVariantMap templateMessage(const models::TradeDoc& doc, const QString& message, const QString& agentName,
                                       const models::WhatsAppTemplate& chosen);

    const models::TradeDoc& doc() const { return m_doc; }
    bool canSend() const { return m_repository.has_value(); }
    bool busy() const { return m_busy; }

    // The templates to pick from for this document; none when there is
    // nothing to pick (the list failed or nothing fits), the reason told by
    // `failed`.
    QCoro::Task<std::optional<QList<models::WhatsAppTemplate>>> loadTemplateChoices();
    // Each does nothing while busy or without a workspace.
    QCoro::Task<void> sendWhatsapp(QString message, std::optional<models::WhatsAppTemplate> chosen);
    QCoro::Task<void> sendEmail(QString message, QString to);
    // Does nothing while busy.
    QCoro::Task<void> openPdf();

signals:
    void busyChanged(bool busy);
    void failed(const QString& text);
    // The document left; the text says how.
    void sent(const QString& text);

private:
    void setBusy(bool busy);
    // Ends an action: its failure told, no longer busy, then its success (if any text).
    void finish(const std::exception_ptr& failure, const QString& success);

    models::TradeDoc m_doc;
    QString m_agentName;
    Deps m_deps;
    std::optional<data::TradeRepository> m_repository;
    bool m_busy = false;
};

} // namespace zerya::state
