#pragma once

// The sheet from which a stored purchase order or proforma leaves: over
// WhatsApp (free message or approved template), by e-mail, or opened.
// Purchase orders go through the cloud; a proforma's WhatsApp message is
// written into its client's conversation, which the cloud then delivers.

#include "common/models/whatsapp_template.h"
#include "trade/models/trade.h"
#include "trade/ui/trade_ui_parts.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zerya::ui {

class ProgressRing;
class TapFrame;

class SendTradeDocSheet : public QWidget {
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

    // Opens the sheet over the context; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                  Deps deps = {});

    SendTradeDocSheet(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId, Deps deps,
                      QWidget* parent = nullptr);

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

    QCoro::Task<void> sendWhatsapp(bool viaTemplate);
    QCoro::Task<void> sendEmail();
    QCoro::Task<void> openPdf();
    bool busy() const { return m_busy; }

signals:
    void sent(); // the sheet closes

private:
    // The action, busy, its failure shown; ends with OwnerGone once the sheet is gone.
    QCoro::Task<void> guarded(std::function<QCoro::Task<void>()> action);
    QCoro::Task<std::optional<models::WhatsAppTemplate>> pickTemplate();
    QCoro::Task<void> sendProforma(std::optional<models::WhatsAppTemplate> chosen);
    void setBusy(bool busy);
    void succeed(const QString& message);

    QPointer<QWidget> m_context;
    models::TradeDoc m_doc;
    QString m_agentName;
    QString m_tenantId;
    Deps m_deps;
    std::optional<data::TradeRepository> m_repository;
    bool m_busy = false;
    QPlainTextEdit* m_message = nullptr;
    QLineEdit* m_email = nullptr;
    QList<QWidget*> m_actions;
    ProgressRing* m_spinner = nullptr;
};

} // namespace zerya::ui
