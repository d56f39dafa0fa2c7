/*
 * Deletes an operation, marks its goods as delivered, attaches its invoice and sends its receipt.
 * Each of the four handlers takes the operation id from the call, loads the stored map through the
 * transaction, throws an HttpsError to refuse and answers with a map. Both sending handlers end in
 * sendOperationReceiptTo, which settles the channel, calls the WhatsApp or e-mail sender and then
 * stamps the operation. That function reads the invoice address from the map it is given, so the
 * map must hold the new address before the call.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/money/sales_books.h"
#include "server/money/stock_ledger.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

// Actions on a recorded operation: deleting it (with the cash entries it
// left), confirming that its goods were handed over, attaching its invoice
// and sending its receipt to the client on WhatsApp or by e-mail.

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

// The operation is the caller's workspace's; another one named in the
// arguments is refused.
QString opActOperationId(CallContext& ctx)
{
    // Checked before the id is read, so a call that names another workspace gets this refusal and
    // not a complaint about its id.
    ctx.refuseOtherWorkspace(QStringLiteral("Cet encaissement appartient à une autre entreprise."));
    return args::documentId(ctx.data(), QStringLiteral("operationId"), QStringLiteral("L'encaissement"));
}

// Shared by the first deletion and by a retry that only finds the trace, so both return the same
// keys and the same count.
QVariantMap opActDeletedAnswer(const QString& operationId, qint64 entries)
{
    return QVariantMap{{QStringLiteral("deleted"), true},
                       {QStringLiteral("operationId"), operationId},
                       {QStringLiteral("cashEntriesRemoved"), entries}};
}

// The operation and the cash entries it left leave the books; copies stay
// beside them so that a gap can be explained later.
QVariant deleteOperation(CallContext& ctx)
{
    const QString operationId = opActOperationId(ctx);
    if (!ctx.caller().isAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Action réservée aux administrateurs."));
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    // The trace is filed under the operation's own id, which is how a retried deletion finds it
    // once the operation is gone.
    const QString tracePath = ctx.tenantPath(QStringLiteral("/operationsDeleted/") + operationId);

    const std::optional<QVariantMap> operation = ctx.tx().get(path);
    if (!operation) {
        // A retried call finds its own trace: same answer, nothing written again.
        if (const std::optional<QVariantMap> trace = ctx.tx().get(tracePath))
            return opActDeletedAnswer(operationId,
                                      asList(trace->value(QStringLiteral("cashEntryIds"))).size());
        throw HttpsError::notFound(QStringLiteral("Cet encaissement n'existe plus."));
    }
    // This refusal and the next one stand before the first write: past them, entries start moving
    // and stock is returned.
    if (asText(operation->value(QStringLiteral("source"))) == u"import_dosra")
        throw HttpsError::failedPrecondition(
            QStringLiteral("Une reprise de l'historique Dosra est définitive : elle ne peut pas être supprimée."));
    // The sale would stay in the accounting product, which this server cannot reach.
    if (asFlag(operation->value(QStringLiteral("crmSynced"))))
        throw HttpsError::unavailable(QStringLiteral(
            "Cet encaissement a été envoyé à Dosra, injoignable depuis ce serveur : annulez d'abord l'envoi."));

    const QString deleter = ctx.callerName();
    // Entries are matched on their operationId field because registerPayment files them under the
    // payment's key, and one operation can have several payments.
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/cashEntries"));
    spec.filters.append(cloud::Filter{QStringLiteral("operationId"), cloud::FilterOp::Equal, operationId});
    QVariantList entryIds;
    for (const cloud::local::StoredDoc& entry : ctx.tx().query(spec)) {
        const QString entryId = entry.id;
        // The whole entry is copied under its own id before it is removed, with who deleted it, so
        // each copy can be read without the operation's trace.
        ctx.tx().set(ctx.tenantPath(QStringLiteral("/cashEntriesDeleted/") + entryId),
                     QVariantMap{{QStringLiteral("entry"), entry.data},
                                 {QStringLiteral("operationId"), operationId},
                                 {QStringLiteral("deletedByUid"), ctx.caller().uid},
                                 {QStringLiteral("deletedByName"), deleter},
                                 {QStringLiteral("deletedAt"), FieldValue::serverTimestamp()}});
        ctx.tx().remove(ctx.tenantPath(QStringLiteral("/cashEntries/") + entryId));
        // The ids go into the trace, and a retry counts that list: three entries removed now give
        // cashEntriesRemoved 3 now and 3 again on a retry.
        entryIds.append(entryId);
    }
    // Goods taken out for it come back to the branch.
    returnOperationStock(ctx, operationId, *operation);
    // Holds the full operation as it was loaded. Without this document a retried call would end in
    // the not-found refusal.
    ctx.tx().set(tracePath, QVariantMap{{QStringLiteral("operation"), *operation},
                                        {QStringLiteral("cashEntryIds"), entryIds},
                                        {QStringLiteral("deletedByUid"), ctx.caller().uid},
                                        {QStringLiteral("deletedByName"), deleter},
                                        {QStringLiteral("deletedAt"), FieldValue::serverTimestamp()}});
    ctx.tx().remove(path);
    return opActDeletedAnswer(operationId, entryIds.size());
}

// Anyone of the workspace hands the goods over, as the collections screen offers it.
QVariant markOperationDelivered(CallContext& ctx)
{
    const QString operationId = opActOperationId(ctx);
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const std::optional<QVariantMap> operation = ctx.tx().get(path);
    if (!operation)
        throw HttpsError::notFound(QStringLiteral("Cet encaissement n'existe plus."));
    const QVariant delivered = operation->value(QStringLiteral("delivered"));
    // Only a stored boolean false means the goods are still due. A missing field, another type or
    // true books no stock, so calling twice does not take the goods out twice.
    const bool awaiting = delivered.typeId() == QMetaType::Bool && !delivered.toBool();
    if (awaiting) {
        // The goods leave the branch now: refused like a sale when it lacks them.
        bookOperationStock(ctx, operationId, *operation);
        // Reached only if booking the stock did not throw. Setting the flag is what stops the next
        // call from booking the same goods again.
        ctx.tx().update(path, {{QStringLiteral("delivered"), true},
                               {QStringLiteral("deliveredAt"), FieldValue::serverTimestamp()},
                               {QStringLiteral("deliveredByUid"), ctx.caller().uid},
                               {QStringLiteral("deliveredByName"), ctx.callerName()}});
    }
    // The answer is the same whether the goods left now or nothing was awaiting delivery, so a
    // retry looks like a success.
    return QVariantMap{{QStringLiteral("delivered"), true}, {QStringLiteral("operationId"), operationId}};
}

// Receipts --------------------------------------------------------------------------------

constexpr qint64 kOpActMaxPdfBytes = 10 * 1024 * 1024;
// Counted in characters of the address as received, before it is parsed.
constexpr int kOpActMaxUrl = 2048;

// Writes an amount with two decimals only when it has cents: 12 gives "12 USD" and 12.5 gives
// "12.50 USD".
QString opActAmount(double value, const QString& devise)
{
    const double rounded = std::round(value * 100) / 100;
    // The test uses the rounded value, so 19.999 becomes 20 and prints as "20", not "20.00".
    const QString number = rounded == std::floor(rounded) ? QString::number(qint64(rounded))
                                                          : QString::number(rounded, 'f', 2);
    return number + u' ' + devise;
}

// A kind that is neither invoice nor sale, a missing one included, is labelled as an advance.
QString opActKindLabel(const QVariantMap& op)
{
    const QString kind = asText(op.value(QStringLiteral("kind")));
    if (kind == u"invoice")
        return QStringLiteral("Facture");
    if (kind == u"sale")
        return QStringLiteral("Reçu");
    return QStringLiteral("Reçu d'avance");
}

// The company name wins over the contact's name. The result may be empty: the greeting then drops
// the name, and the template falls back to a generic word.
QString opActClientName(const QVariantMap& op)
{
    const QVariantMap client = asMap(op.value(QStringLiteral("client")));
    const QString company = asText(client.value(QStringLiteral("entreprise"))).trimmed();
    if (!company.isEmpty())
        return company;
    return asText(op.value(QStringLiteral("contactName"))).trimmed();
}

// An empty result means there is no balance to print, either because the operation is not an
// invoice or because it is paid.
QString opActRemaining(const QVariantMap& op)
{
    if (asText(op.value(QStringLiteral("kind"))) != u"invoice")
        return {};
    const double left = asNumber(op.value(QStringLiteral("due")), 0) - asNumber(op.value(QStringLiteral("paid")), 0);
    // The threshold sits just under one cent: a residue of floating-point subtraction such as
    // 0.0000001 counts as paid, while a missing 0.01 is still shown.
    return left > 0.009 ? opActAmount(left, asText(op.value(QStringLiteral("devise")), QStringLiteral("USD"))) : QString();
}

// The receipt as the client reads it, from what the server recorded.
QString opActReceiptText(const QVariantMap& op)
{
    const QString devise = asText(op.value(QStringLiteral("devise")), QStringLiteral("USD"));
    const QString name = opActClientName(op);
    QStringList out;
    out << (name.isEmpty() ? QStringLiteral("Bonjour,") : QStringLiteral("Bonjour %1,").arg(name)) << QString();
    QString head = opActKindLabel(op) + QStringLiteral(" N° ") + asText(op.value(QStringLiteral("invoiceNumber")));
    // The date is left out when the operation has no usable one. It is the calendar day in the
    // server's local time zone.
    if (const std::optional<QDateTime> at = optionalDate(op, QStringLiteral("createdAt")))
        head += QStringLiteral(" du ") + at->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    out << head;
    for (const QVariant& item : asList(op.value(QStringLiteral("lines")))) {
        const QVariantMap line = asMap(item);
        const QString label = asText(line.value(QStringLiteral("name"))).trimmed();
        // A line without a name is left out of the text, but the totals below come from the
        // operation's own fields and do not change.
        if (label.isEmpty())
            continue;
        // A line stored without a quantity counts as one unit.
        const qint64 qte = asInteger(line.value(QStringLiteral("qte")), 1);
        const double pv = asNumber(line.value(QStringLiteral("pv")), 0);
        // One call to arg with three texts fills the places in a single pass, so a product name
        // that contains "%3" is printed as it is. With qte 3 and pv 2.5 the line ends in "7.50
        // USD". A line's own currency takes precedence over the operation's.
        out << QStringLiteral("- %1 × %2 : %3")
                   .arg(QString::number(qte), label,
                        opActAmount(pv * double(qte), asText(line.value(QStringLiteral("devise")), devise)));
    }
    // A sale prints only what was paid; other kinds show the total first, so that the paid amount
    // can be compared with it.
    if (asText(op.value(QStringLiteral("kind"))) != u"sale")
        out << QStringLiteral("Total : ") + opActAmount(asNumber(op.value(QStringLiteral("due")), 0), devise);
    out << QStringLiteral("Payé : ") + opActAmount(asNumber(op.value(QStringLiteral("paid")), 0), devise);
    const QString remaining = opActRemaining(op);
    if (!remaining.isEmpty())
        out << QStringLiteral("Reste à payer : ") + remaining;
    out << QString() << QStringLiteral("Merci de votre confiance.");
    return out.join(u'\n');
}

// An invoice address the server will hand on: a web address, or a file of
// the workspace's own storage.
void opActCheckInvoiceUrl(CallContext& ctx, const QString& address)
{
    if (address.size() > kOpActMaxUrl)
        throw HttpsError::invalidArgument(QStringLiteral("L'adresse de la facture est trop longue."));
    const QUrl url(address, QUrl::StrictMode);
    // A web address is accepted on its form alone, with a host required; nothing is fetched here.
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty())
        return;
    // Set by the lookup so that an address inside the storage whose file is missing gets its own
    // message, apart from an address that is simply not valid. An address that does not parse
    // skips the lookup and ends in the last refusal.
    bool inStorage = false;
    const QString path =
        url.isValid() ? mailStoredFile(ctx.tx().store().storageFolder(), ctx.tenant(), url, &inStorage) : QString();
    if (!path.isEmpty())
        return;
    if (inStorage)
        throw HttpsError::failedPrecondition(QStringLiteral("La facture déposée est introuvable : déposez-la de nouveau."));
    throw HttpsError::invalidArgument(QStringLiteral("L'adresse de la facture n'est pas valable."));
}

// Without an invoice number the document is called "facture.pdf".
QString opActPdfName(const QVariantMap& op)
{
    const QString number = asText(op.value(QStringLiteral("invoiceNumber"))).simplified();
    return mailAttachmentName((number.isEmpty() ? QStringLiteral("facture") : number) + QStringLiteral(".pdf"));
}

// Tries the client's WhatsApp number, then the operation's phone, then its conversation id, and
// returns the first that gives an id of 8 to 15 characters. Empty means the client cannot be
// reached this way, which the automatic channel choice relies on.
QString opActWhatsappNumber(const QVariantMap& op)
{
    const QVariantMap client = asMap(op.value(QStringLiteral("client")));
    for (const QString& candidate : {asText(client.value(QStringLiteral("telWhatsapp"))), asText(op.value(QStringLiteral("phone"))),
                                     asText(op.value(QStringLiteral("conversationId")))}) {
        const QString id = conversationIdForPhone(candidate);
        if (id.size() >= 8 && id.size() <= 15)
            return id;
    }
    return {};
}

// An address that fails the check is treated like a missing one, so the automatic choice never
// picks e-mail for it.
QString opActEmail(const QVariantMap& op)
{
    const QString email = asText(asMap(op.value(QStringLiteral("client"))).value(QStringLiteral("email"))).trimmed();
    return isEmailAddress(email) ? email.toLower() : QString();
}

// Within the client's 24 hours a free message; after them only the
// workspace's declared receipt template may carry it.
ReceiptSent opActSendWhatsapp(CallContext& ctx, const QVariantMap& op, const QString& invoiceUrl)
{
    ServerTransaction& tx = ctx.tx();
    const QString tenant = ctx.tenant();
    const QString conversationId = opActWhatsappNumber(op);
    if (conversationId.isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Ce client n'a pas de numéro WhatsApp valable."));
    requireWhatsappConnected(tx, tenant);
    const QString text = opActReceiptText(op);
    const QString agent = asText(ctx.profile().value(QStringLiteral("displayName"))).trimmed();

    // A client without a stored conversation gets an empty map, hence no window, and goes down the
    // template path.
    const QVariantMap conversation =
        tx.get(ctx.tenantPath(QStringLiteral("/conversations/")) + conversationId).value_or(QVariantMap());
    const std::optional<QDateTime> window = optionalDate(conversation, QStringLiteral("windowExpiresAt"));
    // withInvoice can be settled here because both branches below carry the invoice whenever there
    // is an address.
    ReceiptSent out{QStringLiteral("whatsapp"), false, !invoiceUrl.isEmpty()};
    QVariantMap message;
    // The comparison is strict: a window that ends exactly now is already closed.
    if (window && *window > zerya::now()) {
        if (invoiceUrl.isEmpty()) {
            message = {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
        } else {
            message = {{QStringLiteral("type"), QStringLiteral("document")},
                       {QStringLiteral("mediaUrl"), invoiceUrl},
                       {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                       {QStringLiteral("fileName"), opActPdfName(op)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("caption"), text}};
        }
    } else {
        const QVariantMap settings = tx.get(ctx.tenantPath(QStringLiteral("/automations/invoice"))).value_or(QVariantMap());
        const QString name = asText(settings.value(QStringLiteral("receiptTemplate"))).trimmed();
        QString lang = asText(settings.value(QStringLiteral("receiptTemplateLang"))).trimmed();
        if (lang.isEmpty())
            lang = QStringLiteral("fr");
        if (name.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral(
                "Ce client n'a pas écrit depuis 24 h et aucun modèle de reçu n'est déclaré : choisissez-en un dans "
                "les modèles vitaux."));
        const std::optional<QVariantMap> found = findWhatsappTemplate(tx, tenant, name, lang);
        // The template must exist under this exact name and language, and be approved; a draft or
        // rejected one stops the sending before any message is written.
        if (!found || asText(found->value(QStringLiteral("status"))) != u"APPROVED")
            throw HttpsError::failedPrecondition(
                QStringLiteral("Le modèle de reçu « %1 » (%2) n'est pas approuvé sur votre compte WhatsApp.").arg(name, lang));
        // The template's variables, in order, from what the receipt says.
        int wanted = 0;
        static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
        for (const QVariant& item : asList(found->value(QStringLiteral("components")))) {
            const QVariantMap component = asMap(item);
            // Only variables of the body are counted, since the header is filled separately with
            // the invoice.
            if (asText(component.value(QStringLiteral("type"))).compare(u"BODY", Qt::CaseInsensitive) != 0)
                continue;
            auto it = kVariable.globalMatch(asText(component.value(QStringLiteral("text"))));
            while (it.hasNext())
                wanted = std::max(wanted, it.next().captured(1).toInt());
        }
        const QString devise = asText(op.value(QStringLiteral("devise")), QStringLiteral("USD"));
        const QString remaining = opActRemaining(op);
        // The position decides the variable: {{1}} client, {{2}} invoice number, {{3}} amount due,
        // {{4}} paid, {{5}} remaining. Changing this order would put wrong values into templates
        // already declared. With nothing left to pay, {{5}} gets a zero amount so that the place
        // is still filled.
        const QStringList known{opActClientName(op).isEmpty() ? QStringLiteral("client") : opActClientName(op),
                                asText(op.value(QStringLiteral("invoiceNumber"))),
                                opActAmount(asNumber(op.value(QStringLiteral("due")), 0), devise),
                                opActAmount(asNumber(op.value(QStringLiteral("paid")), 0), devise),
                                remaining.isEmpty() ? opActAmount(0, devise) : remaining};
        QStringList params;
        QVariantList parameters;
        // Variables beyond the five known values get a dash, and at most 20 are filled: a template
        // wanting 7 receives five values and two dashes.
        for (int i = 0; i < std::min(wanted, 20); ++i) {
            params << known.value(i, QStringLiteral("-"));
            parameters << QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), params.last()}};
        }
        QVariantList components;
        if (!invoiceUrl.isEmpty())
            components << QVariantMap{
                {QStringLiteral("type"), QStringLiteral("header")},
                {QStringLiteral("parameters"),
                 QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("document")},
                                          {QStringLiteral("document"),
                                           QVariantMap{{QStringLiteral("link"), invoiceUrl},
                                                       {QStringLiteral("filename"), opActPdfName(op)}}}}}}};
        // Both component parts are optional; a template without variables, sent without an
        // invoice, gets neither key in the message.
        if (!parameters.isEmpty())
            components << QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                      {QStringLiteral("parameters"), parameters}};
        message = {{QStringLiteral("type"), QStringLiteral("template")},
                   {QStringLiteral("templateName"), name},
                   {QStringLiteral("templateLang"), lang},
                   {QStringLiteral("text"), text}};
        if (!params.isEmpty())
            message.insert(QStringLiteral("templateParams"), params);
        if (!components.isEmpty())
            message.insert(QStringLiteral("templateComponents"), components);
        out.viaTemplate = true;
    }
    if (!agent.isEmpty())
        message.insert(QStringLiteral("agentName"), agent);
    writeOutgoingMessage(tx, tenant, conversationId, message, opActClientName(op));
    return out;
}

ReceiptSent opActSendEmail(CallContext& ctx, const QVariantMap& op, const QString& invoiceUrl)
{
    const QString to = opActEmail(op);
    if (to.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Aucune adresse e-mail sur la fiche de ce client — à renseigner d'abord."));
    // Read after the recipient check, so a client without an address is reported before any
    // question about the mail settings.
    const MailChannelConfig config = mailSendingConfig(ctx);
    OutgoingMail mail = mailBase(config, config.senderEmail);
    mail.to = {mailTo(to, opActClientName(op))};
    // Simplifying removes the trailing space left when there is no invoice number.
    mail.subject = (opActKindLabel(op) + u' ' + asText(op.value(QStringLiteral("invoiceNumber")))).simplified();
    QString body = opActReceiptText(op);
    // withInvoice starts false here, unlike on WhatsApp, because it depends on the file being read
    // or a link being added below.
    ReceiptSent out{QStringLiteral("email"), false, false};
    if (!invoiceUrl.isEmpty()) {
        const QUrl url(invoiceUrl, QUrl::StrictMode);
        bool inStorage = false;
        const QString path = mailStoredFile(ctx.tx().store().storageFolder(), ctx.tenant(), url, &inStorage);
        QFile file(path);
        // A file in the workspace's storage is attached when it is at most 10 MiB and can be
        // opened. The path is tested first, so an address outside the storage goes on to the link
        // branch.
        if (!path.isEmpty() && file.size() <= kOpActMaxPdfBytes && file.open(QIODevice::ReadOnly)) {
            mail.attachments << MailAttachment{opActPdfName(op), QStringLiteral("application/pdf"), file.readAll()};
            out.withInvoice = true;
        } else if (url.scheme() == u"https" || url.scheme() == u"http") {
            body += QStringLiteral("\n\nVotre facture : ") + url.toString(QUrl::FullyEncoded);
            out.withInvoice = true;
        }
    }
    // Set only now, because the branch above may have added the invoice link to the body.
    mail.text = body;
    mail.messageId = newMessageId(config.senderEmail);
    writeMail(ctx.env(), mail);
    mailNoteSent(ctx);
    return out;
}

QVariantMap opActStored(CallContext& ctx, const QString& path)
{
    const std::optional<QVariantMap> op = ctx.tx().get(path);
    if (!op)
        throw HttpsError::notFound(QStringLiteral("Cet encaissement n'existe plus."));
    return *op;
}

// Each call sends: the document sheet offers sending again as a copy.
QVariant sendOperationReceipt(CallContext& ctx)
{
    const QString operationId = opActOperationId(ctx);
    QString channel = args::optionalText(ctx.data(), QStringLiteral("channel"), QStringLiteral("auto")).trimmed();
    // A blank channel is treated like a missing one.
    if (channel.isEmpty())
        channel = QStringLiteral("auto");
    // An unknown channel named by the caller is refused, whereas attachOperationInvoice turns an
    // unknown stored one into "auto".
    if (channel != u"auto" && channel != u"whatsapp" && channel != u"email")
        throw HttpsError::invalidArgument(QStringLiteral("Canal d'envoi inconnu : « whatsapp » ou « email » attendu."));
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const QVariantMap op = opActStored(ctx, path);
    return sendOperationReceiptTo(ctx, path, op, channel).toMap();
}

// The invoice the device produced is kept with the operation and, when
// asked, sent with the receipt once: the same invoice again is not resent.
QVariant attachOperationInvoice(CallContext& ctx)
{
    const QString operationId = opActOperationId(ctx);
    const QString invoiceUrl =
        args::requiredText(ctx.data(), QStringLiteral("invoiceUrl"), QStringLiteral("L'adresse de la facture")).trimmed();
    // Checked before the operation is loaded, so an address that is refused never reaches the
    // stored document.
    opActCheckInvoiceUrl(ctx, invoiceUrl);
    const bool send = args::flag(ctx.data(), QStringLiteral("send"));
    const QString path = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    QVariantMap op = opActStored(ctx, path);

    const bool same = asText(op.value(QStringLiteral("invoiceUrl"))).trimmed() == invoiceUrl;
    const QVariantMap sentBefore = asMap(op.value(QStringLiteral("invoiceSent")));
    QVariantMap answer{{QStringLiteral("attached"), true}, {QStringLiteral("operationId"), operationId}};
    // Nothing is left to do in two cases: the address is already stored and no sending is asked,
    // or it is stored and invoiceSent names it too. An invoice attached earlier without sending
    // therefore still goes out when a later call asks for it.
    if (same && (!send || asText(sentBefore.value(QStringLiteral("invoiceUrl"))) == invoiceUrl)) {
        if (send) {
            // Replays the result kept from the earlier sending. The address is then taken out,
            // because the answer to a first sending does not hold it either.
            answer.insert(sentBefore);
            answer.remove(QStringLiteral("invoiceUrl"));
            answer.insert(QStringLiteral("sent"), true);
        }
        return answer;
    }
    // Skipped when the address is unchanged, so that invoiceAttachedAt keeps the time of the first
    // attachment.
    if (!same) {
        ctx.tx().merge(path, {{QStringLiteral("invoiceUrl"), invoiceUrl},
                              {QStringLiteral("invoiceAttachedAt"), FieldValue::serverTimestamp()}});
        // The sender reads the address from this map and not from the store; without this line the
        // receipt would go out with the former invoice or none.
        op.insert(QStringLiteral("invoiceUrl"), invoiceUrl);
    }
    if (!send)
        return answer;
    QString channel = asText(op.value(QStringLiteral("receiptChannel")), QStringLiteral("auto"));
    if (channel != u"email" && channel != u"whatsapp")
        channel = QStringLiteral("auto");
    const ReceiptSent sent = sendOperationReceiptTo(ctx, path, op, channel);
    QVariantMap record = sent.toMap();
    record.insert(QStringLiteral("invoiceUrl"), invoiceUrl);
    // Written after the sending, as the mark the next call compares with. After A is sent and then
    // B, the mark names B, so attaching A again sends it again.
    ctx.tx().merge(path, {{QStringLiteral("invoiceSent"), record}});
    answer.insert(sent.toMap());
    answer.insert(QStringLiteral("sent"), true);
    return answer;
}

} // namespace

// These keys serve both the answers to the caller and the records stored on the operation, so
// renaming one changes both.
QVariantMap ReceiptSent::toMap() const
{
    return {{QStringLiteral("channel"), channel},
            {QStringLiteral("viaTemplate"), viaTemplate},
            {QStringLiteral("withInvoice"), withInvoice}};
}

// Expects path to be the document op was loaded from, and op to hold the current invoice address.
// Callers pass "auto", "whatsapp" or "email".
ReceiptSent sendOperationReceiptTo(CallContext& ctx, const QString& path, const QVariantMap& op, const QString& channel)
{
    const QString invoiceUrl = asText(op.value(QStringLiteral("invoiceUrl"))).trimmed();
    QString used = channel;
    // The automatic choice prefers WhatsApp and falls back to e-mail only when no usable number is
    // found. It looks at the client's details only: a sender that then refuses, for a closed
    // window without a template for instance, does not lead to the other channel.
    if (used == u"auto") {
        if (!opActWhatsappNumber(op).isEmpty())
            used = QStringLiteral("whatsapp");
        else if (!opActEmail(op).isEmpty())
            used = QStringLiteral("email");
        else
            throw HttpsError::failedPrecondition(
                QStringLiteral("Ce client n'a ni numéro WhatsApp ni adresse e-mail : le reçu ne peut pas partir."));
    }
    // Every value other than "email" goes to WhatsApp, which is why the handlers check the channel
    // beforehand.
    const ReceiptSent sent =
        used == u"email" ? opActSendEmail(ctx, op, invoiceUrl) : opActSendWhatsapp(ctx, op, invoiceUrl);
    QVariantMap record = sent.toMap();
    record.insert(QStringLiteral("at"), FieldValue::serverTimestamp());
    // Reached only when the sender did not throw, so a refused sending leaves no stamp on the
    // operation.
    ctx.tx().merge(path, {{QStringLiteral("receiptSentAt"), FieldValue::serverTimestamp()},
                          {QStringLiteral("receiptSent"), record}});
    return sent;
}


// No replay key is given here, unlike for registerPayment, so repeated calls are dealt with in the
// handlers: deletion looks for its trace, delivery reads the flag and attaching compares
// addresses.
void addOperationActionFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("deleteOperation"), deleteOperation);
    table.add(QStringLiteral("markOperationDelivered"), markOperationDelivered);
    table.add(QStringLiteral("attachOperationInvoice"), attachOperationInvoice);
    table.add(QStringLiteral("sendOperationReceipt"), sendOperationReceipt);
}

} // namespace zerya::server
