/*
 * Sends a purchase order or a proforma by WhatsApp or e-mail, opens its PDF, and lists the
 * WhatsApp templates able to carry it. Each action of the controller refuses to start while
 * another is busy, runs a free coroutine on copies of its data, and passes the outcome to finish,
 * which reports it through signals. The two kinds take different WhatsApp paths: a purchase order
 * goes to a cloud function by identifier, while a proforma becomes a pending message in its
 * client's conversation. Listing templates stands apart and leaves the busy flag alone.
 */
#include "trade/state/send_trade_doc_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "templates/data/template_repository.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::state {

using models::TradeDocType;
using models::WhatsAppTemplate;

namespace {

// What a failed action says: a refusal of the documents as it is, anything else prefixed.
QString actionFailure(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind the pointer is found. The pointer must not be null, which
    // finish checks before calling.
    try {
        std::rethrow_exception(error);
    } catch (const data::TradeException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Échec : ") + errorText(error);
    }
}

// The flows below take copies: none of them touches the controller.

QCoro::Task<QList<WhatsAppTemplate>> listTemplates(SendTradeDocController::Deps deps)
{
    // A listing function given in the dependencies replaces the repository altogether.
    if (deps.listTemplates)
        co_return co_await deps.listTemplates();
    const data::TemplateRepository templates(deps.client ? *deps.client : data::CallableClient());
    co_return co_await templates.list();
}

QCoro::Task<void> sendProforma(data::TradeRepository repository, models::TradeDoc doc, QString message, QString agent,
                               std::optional<WhatsAppTemplate> chosen)
{
    // The checks come before any writing, so a refused proforma leaves the conversation untouched.
    if (doc.conversationId.isEmpty())
        throw data::TradeException(QStringLiteral("Cette proforma n'est rattachée à aucune conversation."));
    const std::optional<bool> open = co_await repository.conversationWindowOpen(doc.conversationId);
    // Three answers are possible: none when the conversation does not exist, otherwise open or
    // closed. This test must come first, as the next one reads the value.
    if (!open)
        throw data::TradeException(QStringLiteral("Conversation du client introuvable."));
    // WhatsApp accepts free messages only within 24 hours of the client's last one; after that a
    // template is required. A chosen template is used even when the window is open.
    if (!*open && !chosen)
        throw data::TradeException(QStringLiteral("Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un "
                                                  "modèle » (idéalement un modèle à en-tête document)."));
    const QVariantMap written = chosen ? SendTradeDocController::templateMessage(doc, message, agent, *chosen)
                                       : SendTradeDocController::documentMessage(doc, message, agent);
    const QString preview =
        QStringLiteral("Vous : ") + models::tradeKind(doc.type).label + QLatin1Char(' ') + doc.number;
    co_await repository.addConversationMessage(doc.conversationId, written, preview);
    // Marking comes last: if adding the message throws, the proforma is not marked as sent.
    co_await repository.markSent(doc.type, doc.id);
}

QCoro::Task<void> sendWhatsappOf(data::TradeRepository repository, models::TradeDoc doc, QString message,
                                 QString agent, std::optional<WhatsAppTemplate> chosen)
{
    if (doc.type != TradeDocType::po) {
        co_await sendProforma(repository, doc, message, agent, chosen);
        co_return;
    }
    // Without a chosen template the function receives "fr" and no template name. The window is not
    // checked on this path.
    const QString language = chosen ? chosen->language() : QStringLiteral("fr");
    const QString name = chosen ? chosen->name() : QString();
    co_await repository.sendPurchaseOrderWhatsapp(doc.id, language, name, message);
}

QCoro::Task<void> sendEmailOf(data::TradeRepository repository, models::TradeDoc doc, QString message, QString to)
{
    co_await repository.sendDocEmail(doc.id, message, to, doc.type);
}

// The PDF's path in the temporary folder.
QCoro::Task<QString> writePdf(models::TradeDoc doc, std::function<QCoro::Task<QByteArray>(QString url)> download)
{
    // A failed download throws from here, before any file is written.
    QByteArray bytes;
    if (download)
        bytes = co_await download(doc.pdfUrl);
    else
        bytes = co_await data::TradeRepository::downloadPdf(doc.pdfUrl);
    // The number is stored data: it names the file only once made safe.
    const QString name = services::nomDeFichierSur(doc.number + QStringLiteral(".pdf"), QStringLiteral("document.pdf"));
    co_return co_await services::ecrireTemporaire(bytes, name);
}

} // namespace

SendTradeDocController::SendTradeDocController(models::TradeDoc doc, QString agentName, QString tenantId, Deps deps,
                                               QObject* parent)
    : QObject(parent), m_doc(std::move(doc)), m_agentName(std::move(agentName)), m_deps(std::move(deps))
{
    // Without a tenant there is no repository, and both sending actions then return without a
    // signal. Opening the PDF still works, since the download needs no repository. The body reads
    // m_deps because deps has already been moved from.
    if (!tenantId.isEmpty())
        m_repository.emplace(tenantId, m_deps.documents, m_deps.client ? *m_deps.client : data::CallableClient());
}

QString SendTradeDocController::initialMessage(const models::TradeDoc& doc)
{
    if (doc.type == TradeDocType::po)
        return QStringLiteral("Bon de commande ") + doc.number + QStringLiteral(" — merci de confirmer réception.");
    const QString validity = doc.validUntil
                                 ? QStringLiteral("jusqu'au ") + models::dateTexte(*doc.validUntil)
                                 : QStringLiteral("deux semaines");
    return QStringLiteral("Bonjour, voici votre facture proforma ") + doc.number + QStringLiteral(". Elle reste valable ") +
           validity + QLatin1Char('.');
}

bool SendTradeDocController::hasDocumentHeader(const WhatsAppTemplate& t)
{
    // Both values are compared in upper case, so "header" and "HEADER" count alike.
    return std::any_of(t.components().begin(), t.components().end(), [](const QVariantMap& c) {
        return c.value(QStringLiteral("type")).toString().toUpper() == u"HEADER" &&
               c.value(QStringLiteral("format")).toString().toUpper() == u"DOCUMENT";
    });
}

bool SendTradeDocController::carriesProforma(const WhatsAppTemplate& t)
{
    // The message fills no button: WhatsApp refuses a template whose link
    // waits for its {{1}}.
    return hasDocumentHeader(t) && t.variableCount() == 1 && !t.dynamicUrlButtonIndex();
}

// Keeps the approved templates, and for a proforma only those that templateMessage can fill. Those
// with a document header come first, then names decide: "b" and "c" with such a header come before
// "a" without one.
QList<WhatsAppTemplate> SendTradeDocController::templateChoices(QList<WhatsAppTemplate> all, TradeDocType type)
{
    QList<WhatsAppTemplate> kept;
    for (const WhatsAppTemplate& t : all) {
        if (!t.isApproved())
            continue;
        if (type == TradeDocType::proforma && !carriesProforma(t))
            continue;
        kept << t;
    }
    // The sort is stable, so templates with the same name, such as one per language, stay in the
    // order they were listed.
    std::stable_sort(kept.begin(), kept.end(), [](const WhatsAppTemplate& a, const WhatsAppTemplate& b) {
        const bool da = hasDocumentHeader(a);
        const bool db = hasDocumentHeader(b);
        if (da != db)
            return da;
        return a.name() < b.name();
    });
    return kept;
}

QVariantMap SendTradeDocController::documentMessage(const models::TradeDoc& doc, const QString& message,
                                                    const QString& agentName)
{
    // The message goes in as both text and caption. There is no "timestamp" here: the repository
    // sets it when adding the message.
    return {{QStringLiteral("conversationId"), doc.conversationId},
            {QStringLiteral("direction"), QStringLiteral("outgoing")},
            {QStringLiteral("type"), QStringLiteral("document")},
            {QStringLiteral("mediaUrl"), doc.pdfUrl},
            {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
            {QStringLiteral("fileName"), doc.number + QStringLiteral(".pdf")},
            {QStringLiteral("text"), message},
            {QStringLiteral("caption"), message},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("agentName"), agentName}};
}

QVariantMap SendTradeDocController::templateMessage(const models::TradeDoc& doc, const QString& message,
                                                    const QString& agentName, const WhatsAppTemplate& chosen)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // WhatsApp refuses line breaks and tabs in a template's variable, so each run of white space
    // becomes one space: a message of two paragraphs turns into a single line. A leading run also
    // becomes one space, as nothing is trimmed.
    QString oneLine = message;
    oneLine.replace(spaces, QStringLiteral(" "));
    const QVariantMap document{{QStringLiteral("link"), doc.pdfUrl},
                               {QStringLiteral("filename"), doc.number + QStringLiteral(".pdf")}};
    const QVariantMap header{
        {QStringLiteral("type"), QStringLiteral("header")},
        {QStringLiteral("parameters"),
         QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("document")},
                                  {QStringLiteral("document"), document}}}}};
    const QVariantMap body{
        {QStringLiteral("type"), QStringLiteral("body")},
        {QStringLiteral("parameters"),
         QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), oneLine}}}}};
    // The user's message travels in the body component; "text" holds just the document's number.
    return {{QStringLiteral("conversationId"), doc.conversationId},
            {QStringLiteral("direction"), QStringLiteral("outgoing")},
            {QStringLiteral("type"), QStringLiteral("template")},
            {QStringLiteral("templateName"), chosen.name()},
            {QStringLiteral("templateLang"), chosen.language().isEmpty() ? QStringLiteral("fr") : chosen.language()},
            {QStringLiteral("templateComponents"), QVariantList{header, body}},
            {QStringLiteral("text"), QStringLiteral("📄 ") + doc.number},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("agentName"), agentName}};
}

void SendTradeDocController::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged(busy);
}

// A null failure means success. The order of signals matters to the screens: failed comes while
// the controller is still busy, sent once it is free again. An empty success text, as openPdf
// passes, ends the action without sent.
void SendTradeDocController::finish(const std::exception_ptr& failure, const QString& success)
{
    const QString text = failure ? actionFailure(failure) : QString();
    if (!text.isEmpty())
        emit failed(text);
    setBusy(false);
    if (!failure && !success.isEmpty())
        emit sent(success);
}

// Gives either a list with at least one template or none, and in the latter case failed has
// already told the user why.
QCoro::Task<std::optional<QList<WhatsAppTemplate>>> SendTradeDocController::loadTemplateChoices()
{
    auto listing = listTemplates(m_deps);
    const Attempt<QList<WhatsAppTemplate>> all = co_await attempt(this, std::move(listing));
    if (!all) {
        emit failed(QStringLiteral("Liste des modèles indisponible : ") + errorText(all.error()));
        co_return std::nullopt;
    }
    // Tells apart two reasons for an empty result: no approved template at all, or approved ones
    // that cannot carry a proforma. The second cannot arise for a purchase order, which accepts
    // any approved template.
    const bool anyApproved =
        std::any_of(all->begin(), all->end(), [](const WhatsAppTemplate& t) { return t.isApproved(); });
    QList<WhatsAppTemplate> choices = templateChoices(*all, m_doc.type);
    if (choices.isEmpty()) {
        emit failed(anyApproved ? QStringLiteral("Aucun modèle approuvé ne peut porter cette proforma : il "
                                                 "faut un en-tête document, une seule variable et "
                                                 "aucun bouton à lien personnalisé.")
                                : QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
        co_return std::nullopt;
    }
    co_return choices;
}

QCoro::Task<void> SendTradeDocController::sendWhatsapp(QString message, std::optional<WhatsAppTemplate> chosen)
{
    if (m_busy || !m_repository)
        co_return;
    // The flag is set before the first wait, so a second click during the sending returns at the
    // check above instead of sending twice.
    setBusy(true);
    // The flow receives copies of the repository, the document and the texts, so it does not
    // depend on the controller's members while it waits.
    auto sending = sendWhatsappOf(*m_repository, m_doc, message, m_agentName, chosen);
    const Attempt<void> done = co_await attempt(this, std::move(sending));
    finish(done.error(), models::tradeKind(m_doc.type).label + QStringLiteral(" envoyé(e) sur WhatsApp ✅"));
}

QCoro::Task<void> SendTradeDocController::sendEmail(QString message, QString to)
{
    if (m_busy || !m_repository)
        co_return;
    setBusy(true);
    // The document's type goes along inside the document, as e-mail serves both kinds through the
    // same function.
    auto sending = sendEmailOf(*m_repository, m_doc, message, to);
    const Attempt<void> done = co_await attempt(this, std::move(sending));
    finish(done.error(), models::tradeKind(m_doc.type).label + QStringLiteral(" envoyé(e) par e-mail ✅"));
}

QCoro::Task<void> SendTradeDocController::openPdf()
{
    // No repository is required here, unlike for the sending actions.
    if (m_busy)
        co_return;
    setBusy(true);
    auto writing = writePdf(m_doc, m_deps.download);
    const Attempt<QString> path = co_await attempt(this, std::move(writing));
    // Holds the error of whichever step failed: the writing first, then the showing, which is
    // tried only if the file was written.
    std::exception_ptr failure = path.error();
    if (path) {
        auto showing = services::montrerPdf(parent(), *path);
        const Attempt<bool> shown = co_await attempt(this, std::move(showing));
        failure = shown.error();
    }
    finish(failure, QString());
}

} // namespace zerya::state
