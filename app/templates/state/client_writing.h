#pragma once

// The calls of the sheets that write to clients from outside the inbox: the
// workspace's templates they offer, and the sends (one e-mail, one free
// WhatsApp message, one template to a number; one e-mail or one template to
// a whole list). The sheets gather what is written and show how it went.

#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"
#include "templates/data/template_repository.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

// What the sends reach.
struct ClientWritingCalls {
    // A free WhatsApp message into a conversation (stored, then queued).
    std::function<QCoro::Task<void>(QString conversationId, QString text)> sendText;
    data::TemplateRepository templates;
    data::CallableClient functions;
};

// An e-mail campaign's answer.
struct EmailCampaignSent {
    qint64 sent = 0;
    qint64 failed = 0;
};

class ClientWriting : public QObject {
    Q_OBJECT
public:
    // `offers`: the templates the sheet may send.
    ClientWriting(ClientWritingCalls calls, std::function<bool(const models::WhatsAppTemplate&)> offers,
                  QObject* parent = nullptr);

    const QList<models::WhatsAppTemplate>& templates() const { return m_templates; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    // The last failure's words; empty for none.
    const QString& error() const { return m_error; }
    void clearError() { m_error.clear(); }

    // Once per opening: nothing while one runs or once they are there.
    QCoro::Task<void> loadTemplates();

    // Each gives whether it went out; error() says why not.
    QCoro::Task<bool> sendEmail(QVariantMap args);
    QCoro::Task<bool> sendText(QString conversationId, QString text);
    QCoro::Task<bool> sendTemplate(models::WhatsAppTemplate t, QStringList values, QString phone, QString sender);
    QCoro::Task<std::optional<EmailCampaignSent>> sendEmailCampaign(QVariantMap args);
    // The count of messages queued.
    QCoro::Task<std::optional<int>> sendTemplateCampaign(models::WhatsAppTemplate t, QStringList phones,
                                                         QString sender);

signals:
    // Loading, sending or the error moved (a success that closes the sheet says nothing).
    void changed();

private:
    void start();
    void fail(const std::exception_ptr& error);

    ClientWritingCalls m_calls;
    std::function<bool(const models::WhatsAppTemplate&)> m_offers;
    QList<models::WhatsAppTemplate> m_templates;
    bool m_loading = false;
    bool m_sending = false;
    QString m_error;
};

} // namespace zerya::state
