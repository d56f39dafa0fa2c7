#pragma once

// The sheet from which a stored purchase order or proforma leaves: over
// WhatsApp (free message or approved template), by e-mail, or opened.
// Purchase orders go through the cloud; a proforma's WhatsApp message is
// written into its client's conversation, which the cloud then delivers.

#include "common/models/whatsapp_template.h"
#include "trade/models/trade.h"
#include "trade/state/send_trade_doc_controller.h"
#include "trade/ui/trade_ui_parts.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zerya::ui {

class ProgressRing;
class TapFrame;

class SendTradeDocSheet : public QWidget {
    Q_OBJECT
public:
    using Deps = state::SendTradeDocController::Deps;

    // Opens the sheet over the context; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                  Deps deps = {});

    SendTradeDocSheet(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId, Deps deps,
                      QWidget* parent = nullptr);

    // The texts and messages are the controller's.
    static QString initialMessage(const models::TradeDoc& doc)
    {
        return state::SendTradeDocController::initialMessage(doc);
    }
    static bool hasDocumentHeader(const models::WhatsAppTemplate& t)
    {
        return state::SendTradeDocController::hasDocumentHeader(t);
    }
    static bool carriesProforma(const models::WhatsAppTemplate& t)
    {
        return state::SendTradeDocController::carriesProforma(t);
    }
    static QList<models::WhatsAppTemplate> templateChoices(QList<models::WhatsAppTemplate> all,
                                                           models::TradeDocType type)
    {
        return state::SendTradeDocController::templateChoices(std::move(all), type);
    }
    static QVariantMap documentMessage(const models::TradeDoc& doc, const QString& message, const QString& agentName)
    {
        return state::SendTradeDocController::documentMessage(doc, message, agentName);
    }
    static QVariantMap templateMessage(const models::TradeDoc& doc, const QString& message, const QString& agentName,
                                       const models::WhatsAppTemplate& chosen)
    {
        return state::SendTradeDocController::templateMessage(doc, message, agentName, chosen);
    }

    QCoro::Task<void> sendWhatsapp(bool viaTemplate);
    QCoro::Task<void> sendEmail();
    QCoro::Task<void> openPdf();
    bool busy() const { return m_controller->busy(); }

signals:
    void sent(); // the sheet closes

private:
    QCoro::Task<std::optional<models::WhatsAppTemplate>> pickTemplate();
    void setBusy(bool busy);
    void succeed(const QString& message);

    QPointer<QWidget> m_context;
    state::SendTradeDocController* m_controller = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLineEdit* m_email = nullptr;
    QList<QWidget*> m_actions;
    ProgressRing* m_spinner = nullptr;
};

} // namespace zerya::ui
