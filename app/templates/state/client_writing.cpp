/*
 * Sends e-mails and WhatsApp messages for a sheet and keeps the state it shows: the offered
 * templates, the busy marks and the last error. A send goes through start(), which raises the mark
 * and clears the old error, then awaits one outside call. A failure ends in fail(), which stores
 * the words and emits changed(); a success lowers the mark and reports through the returned value
 * alone.
 */
#include "templates/state/client_writing.h"

#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

ClientWriting::ClientWriting(ClientWritingCalls calls, std::function<bool(const models::WhatsAppTemplate&)> offers,
                             QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_offers(std::move(offers))
{
}

QCoro::Task<void> ClientWriting::loadTemplates()
{
    // An empty result does not count as loaded: when the workspace has no template, or the filter
    // keeps none, the next call asks again.
    if (m_loading || !m_templates.isEmpty())
        co_return;
    m_loading = true;
    emit changed();
    const data::TemplateRepository repository = m_calls.templates;
    const Attempt<QList<models::WhatsAppTemplate>> all = co_await attempt(this, repository.list());
    if (all) {
        QList<models::WhatsAppTemplate> kept;
        // Without an offers function the whole list is kept.
        for (const models::WhatsAppTemplate& t : *all)
            if (!m_offers || m_offers(t))
                kept.append(t);
        m_templates = kept;
    } else {
        m_error = QStringLiteral("Modèles illisibles : ") + zerya::errorText(all.error());
    }
    m_loading = false;
    emit changed();
}

void ClientWriting::start()
{
    m_sending = true;
    m_error.clear();
    emit changed();
}

// Lowers the mark before emitting, so a listener reading sending() and error() sees the finished
// state.
void ClientWriting::fail(const std::exception_ptr& error)
{
    m_sending = false;
    m_error = zerya::errorText(error);
    emit changed();
}

QCoro::Task<bool> ClientWriting::sendEmail(QVariantMap args)
{
    start();
    const data::CallableClient client = m_calls.functions;
    const Attempt<QVariantMap> sent = co_await attempt(this, client.call(QStringLiteral("sendEmailMessage"), args));
    if (!sent) {
        fail(sent.error());
        co_return false;
    }
    m_sending = false;
    co_return true;
}

QCoro::Task<bool> ClientWriting::sendText(QString conversationId, QString text)
{
    start();
    // The copy stays in this coroutine's frame during the await. A lambda coroutine reads its
    // captures through its closure, so the closure must outlive the call.
    const auto send = m_calls.sendText;
    if (!send) {
        fail(std::make_exception_ptr(UserFacingError(QStringLiteral("La messagerie n'est pas ouverte."))));
        co_return false;
    }
    const Attempt<void> sent = co_await attempt(this, send(std::move(conversationId), std::move(text)));
    if (!sent) {
        fail(sent.error());
        co_return false;
    }
    m_sending = false;
    co_return true;
}

QCoro::Task<bool> ClientWriting::sendTemplate(models::WhatsAppTemplate t, QStringList values, QString phone,
                                              QString sender)
{
    start();
    data::BroadcastOptions options;
    // The raw values travel beside the rendered text; header and body are filled from the same
    // list, so their variables agree.
    options.params = values;
    options.phones = QStringList{phone};
    options.header = t.renderHeader(values).value_or(QString());
    options.footer = t.footerText().value_or(QString());
    options.buttons = t.buttonLabels();
    // With no values the body goes out as written in the template.
    const QString rendered = values.isEmpty() ? t.bodyText() : t.renderBody(values);
    const data::TemplateRepository repository = m_calls.templates;
    const Attempt<data::BroadcastBatch> sent =
        co_await attempt(this, repository.broadcast(sender, rendered, t.language(), t.name(), std::move(options)));
    if (!sent) {
        fail(sent.error());
        co_return false;
    }
    m_sending = false;
    co_return true;
}

QCoro::Task<std::optional<EmailCampaignSent>> ClientWriting::sendEmailCampaign(QVariantMap args)
{
    start();
    const data::CallableClient client = m_calls.functions;
    const Attempt<QVariantMap> reply = co_await attempt(this, client.call(QStringLiteral("sendEmailCampaign"), args));
    if (!reply) {
        fail(reply.error());
        co_return std::nullopt;
    }
    m_sending = false;
    // A count absent from the reply reads as 0. An empty optional means the call itself failed,
    // while 0 sent and 3 failed is still an answer.
    co_return EmailCampaignSent{reply->value(QStringLiteral("sent")).toLongLong(),
                                reply->value(QStringLiteral("failed")).toLongLong()};
}

QCoro::Task<std::optional<int>> ClientWriting::sendTemplateCampaign(models::WhatsAppTemplate t, QStringList phones,
                                                                    QString sender)
{
    start();
    data::BroadcastOptions options;
    // One call carries the whole list. No params are set, so header and body go as the template
    // words them, unlike sendTemplate(), which fills them for its one number.
    options.phones = phones;
    options.header = t.headerText().value_or(QString());
    options.footer = t.footerText().value_or(QString());
    options.buttons = t.buttonLabels();
    const data::TemplateRepository repository = m_calls.templates;
    const Attempt<data::BroadcastBatch> batch =
        co_await attempt(this, repository.broadcast(sender, t.bodyText(), t.language(), t.name(), std::move(options)));
    if (!batch) {
        fail(batch.error());
        co_return std::nullopt;
    }
    m_sending = false;
    co_return batch->queued;
}

} // namespace zerya::state
