/*
 * Handles three calls that send a stored purchase order, proforma or contract to its recipient.
 * Each one checks the workspace and the arguments, loads the document, resolves its PDF through
 * tradePdf, writes an outgoing mail or WhatsApp message, and last stamps the document with
 * tradeMarkSent. Refusals are thrown as HttpsError, and the stamp comes after the write, so a
 * document whose sending was refused is not marked as sent. The handlers share no state beyond the
 * call's context and its transaction.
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
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

// Sending the workspace's documents: purchase orders and proformas by
// e-mail, purchase orders to their supplier on WhatsApp, contracts with their
// signing link by e-mail. The PDF is the one the device stored with the
// document; the documents are marked as sent the way their lists read it.

namespace zerya::server {

namespace {

using cloud::FieldValue;

// 10 × 1024 × 1024 = 10,485,760 bytes; a file of exactly that size is still accepted.
constexpr qint64 kTradeMaxPdfBytes = 10 * 1024 * 1024;
// Compared with QString::size(), which counts UTF-16 units: an emoji outside the basic plane uses
// two of the 5000.
constexpr int kTradeMaxText = 5000;

// What differs between the two kinds that tradeSendDocEmail serves: where the document is stored,
// how the mail names it, and which right its sender must hold.
struct TradeKind {
    QString collection;
    QString label;
    QString right;
};

// The match is exact, case included; any other word gives nullopt, which the caller turns into an
// invalid argument. Contracts have a handler of their own and are not listed here.
std::optional<TradeKind> tradeKindOf(const QString& docType)
{
    if (docType == u"po")
        return TradeKind{QStringLiteral("purchaseOrders"), QStringLiteral("Bon de commande"),
                         QStringLiteral("canPurchaseOrders")};
    if (docType == u"proforma")
        return TradeKind{QStringLiteral("proformas"), QStringLiteral("Facture proforma"), QStringLiteral("canProforma")};
    return std::nullopt;
}

// The workspace is the caller's; another one named in the arguments is refused.
void tradeCheckWorkspace(CallContext& ctx)
{
    // An empty argument passes, since the workspace used for every path comes from the context and
    // not from this field.
    const QString named = args::optionalText(ctx.data(), QStringLiteral("tenantId"));
    if (!named.isEmpty() && named != ctx.tenant())
        throw HttpsError::permissionDenied();
}

// Length is measured after trimming, so blanks at both ends cost nothing. An empty result is
// allowed here and each caller decides: the document mail puts a default text, the contract mail
// refuses.
QString tradeMessageText(const QVariantMap& data)
{
    const QString text = args::optionalText(data, QStringLiteral("text")).trimmed();
    if (text.size() > kTradeMaxText)
        throw HttpsError::invalidArgument(QStringLiteral("Le message est trop long : %1 caractères au plus.").arg(kTradeMaxText));
    return text;
}

// The address comes back trimmed and in lower case. The length is tested before the format, and
// the error quotes at most 254 characters, so an oversized argument is not echoed whole.
QString tradeRecipient(const QVariantMap& data)
{
    const QString to = args::optionalText(data, QStringLiteral("to")).trimmed();
    if (to.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("L'adresse e-mail du destinataire est obligatoire."));
    if (to.size() > 254 || !isEmailAddress(to))
        throw HttpsError::invalidArgument(QStringLiteral("Adresse e-mail invalide : %1").arg(to.left(254)));
    return to.toLower();
}

// Loads a document that must exist; `missing` is the sentence shown to the user when it does not,
// so each caller names its own kind of document.
QVariantMap tradeStored(CallContext& ctx, const QString& path, const QString& missing)
{
    const std::optional<QVariantMap> doc = ctx.tx().get(path);
    if (!doc)
        throw HttpsError::notFound(missing);
    return *doc;
}

// The document's PDF: a file of the workspace's storage is attached; one
// published elsewhere goes as a link, the sandbox reaching no other server.
struct TradePdf {
    // One of the two fields is filled, never both: `attached` for a file read from storage, `link`
    // for a web address. tradeSendMail relies on this to choose between an attachment and a line
    // in the body.
    std::optional<MailAttachment> attached;
    QString link;
};

// Tries in order a blank address, a web address, then a stored file. The order matters: http and
// https return as links before mailStoredFile is asked, so that lookup sees just the other
// schemes. An address that strict parsing rejects, for instance one with a broken escape, skips
// the lookup and is reported as inaccessible.
TradePdf tradePdf(CallContext& ctx, const QString& address, const QString& fileName)
{
    if (address.trimmed().isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le PDF de ce document n'est pas encore enregistré : ouvrez le document puis réessayez."));
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http"))
        return TradePdf{std::nullopt, url.toString(QUrl::FullyEncoded)};
    // Set by mailStoredFile and used to choose the error: a storage address with no usable file
    // reads "introuvable", any other address "inaccessible".
    bool inStorage = false;
    const QString path =
        url.isValid() ? mailStoredFile(ctx.tx().store().storageFolder(), ctx.tenant(), url, &inStorage) : QString();
    if (path.isEmpty())
        throw HttpsError::failedPrecondition(inStorage ? QStringLiteral("Le PDF de ce document est introuvable.")
                                                       : QStringLiteral("Le PDF de ce document est inaccessible."));
    QFile file(path);
    // The size is tested before opening so that a huge file is never loaded into memory. QFile
    // gives 0 for a file that does not exist, which passes this test and is then caught by open().
    if (file.size() > kTradeMaxPdfBytes)
        throw HttpsError::failedPrecondition(QStringLiteral("Le PDF dépasse 10 Mo et ne peut être joint."));
    if (!file.open(QIODevice::ReadOnly))
        throw HttpsError::failedPrecondition(QStringLiteral("Le PDF de ce document est introuvable."));
    return TradePdf{MailAttachment{mailAttachmentName(fileName), QStringLiteral("application/pdf"), file.readAll()},
                    QString()};
}

// Inner runs of blanks shrink to one space: "BC  12" gives "BC 12.pdf". A document without a
// number takes the fallback, such as "contrat.pdf".
QString tradePdfName(const QString& number, const QString& fallback)
{
    const QString clean = values::asText(number).simplified();
    return (clean.isEmpty() ? fallback : clean) + QStringLiteral(".pdf");
}

QString tradeSenderName(CallContext& ctx)
{
    return values::text(ctx.profile(), QStringLiteral("displayName")).trimmed();
}

// One mail from the channel's sender, its PDF attached, then noted as sent.
void tradeSendMail(CallContext& ctx, const MailChannelConfig& config, const QString& to, const QString& toName,
                   const QString& subject, QString body, const TradePdf& pdf)
{
    // The channel's own address is the sender and also seeds the message id; the agent who asks
    // does not appear in the mail built here.
    OutgoingMail mail = mailBase(config, config.senderEmail);
    mail.to = {mailTo(to, toName)};
    // simplified() turns line breaks into spaces; a number or label holding one would otherwise
    // break the subject header.
    mail.subject = subject.simplified();
    // `body` is taken by value because the link is appended to it here. With an attachment the
    // text goes out unchanged.
    if (!pdf.link.isEmpty())
        body += QStringLiteral("\n\nLe document : ") + pdf.link;
    mail.text = body;
    if (pdf.attached)
        mail.attachments << *pdf.attached;
    mail.messageId = newMessageId(config.senderEmail);
    writeMail(ctx.env(), mail);
    mailNoteSent(ctx);
}

// Merges two fields and leaves the rest of the document as it was. A later sending overwrites
// both, so they describe the last channel and time, not a list of sendings.
void tradeMarkSent(CallContext& ctx, const QString& path, const QString& channel)
{
    ctx.tx().merge(path, {{QStringLiteral("sentChannel"), channel}, {QStringLiteral("sentAt"), FieldValue::serverTimestamp()}});
}

// The right depends on `docType`, so it is checked here and not in the function table: the kind
// must be known first, and the right is required before the document is read.
QVariant tradeSendDocEmail(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const std::optional<TradeKind> kind = tradeKindOf(args::optionalText(data, QStringLiteral("docType")));
    if (!kind)
        throw HttpsError::invalidArgument(QStringLiteral("Type de document inconnu : bon de commande ou proforma attendu."));
    ctx.requireRight(kind->right);
    tradeCheckWorkspace(ctx);
    const QString id = args::documentId(data, QStringLiteral("docId"), QStringLiteral("Le document"));
    const QString to = tradeRecipient(data);
    QString text = tradeMessageText(data);
    const QString path = ctx.tenantPath(QStringLiteral("/") + kind->collection + u'/' + id);
    const QVariantMap doc = tradeStored(ctx, path, QStringLiteral("Document introuvable."));
    const QString number = values::text(doc, QStringLiteral("number")).simplified();
    const TradePdf pdf = tradePdf(ctx, values::text(doc, QStringLiteral("pdfUrl")), tradePdfName(number, QStringLiteral("document")));
    const MailChannelConfig config = mailSendingConfig(ctx);
    // Used when the sender typed nothing: a purchase order numbered BC-7 gives "Veuillez trouver
    // ci-joint notre bon de commande BC-7."
    if (text.isEmpty())
        text = QStringLiteral("Bonjour,\n\nVeuillez trouver ci-joint notre %1 %2.").arg(kind->label.toLower(), number);
    // trimmed() removes the space left behind when the document has no number, so the subject is
    // then just the label.
    tradeSendMail(ctx, config, to, values::text(doc, QStringLiteral("partyName")),
                  (kind->label + u' ' + number).trimmed(), text, pdf);
    tradeMarkSent(ctx, path, QStringLiteral("email"));
    return QVariantMap{{QStringLiteral("sent"), true}};
}

// Finds the supplier's number, checks the PDF, then builds one of two messages: a free document
// message when no template is named, else an approved template. All checks come before
// writeOutgoingMessage, so a refused call leaves neither a message nor a stamp.
QVariant tradeSendPurchaseOrder(CallContext& ctx)
{
    tradeCheckWorkspace(ctx);
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("docId"), QStringLiteral("Le bon de commande"));
    const QString text = tradeMessageText(data);
    const QString templateName = args::optionalText(data, QStringLiteral("templateName")).trimmed();
    QString templateLang = args::optionalText(data, QStringLiteral("templateLang")).trimmed();
    if (templateLang.isEmpty())
        templateLang = QStringLiteral("fr");
    if (templateName.size() > 512 || templateLang.size() > 15)
        throw HttpsError::invalidArgument(QStringLiteral("Modèle WhatsApp invalide."));

    ServerTransaction& tx = ctx.tx();
    const QString tenant = ctx.tenant();
    const QString path = ctx.tenantPath(QStringLiteral("/purchaseOrders/") + id);
    const QVariantMap doc = tradeStored(ctx, path, QStringLiteral("Bon de commande introuvable."));
    const QString number = values::text(doc, QStringLiteral("number")).simplified();
    QString phone = values::text(doc, QStringLiteral("partyPhone")).trimmed();
    QString supplierName = values::text(doc, QStringLiteral("partyName")).trimmed();
    const QString supplierId = values::text(doc, QStringLiteral("supplierId"));
    // The supplier's record is read just when the order carries no phone of its own. The id
    // becomes part of a document path, where a "/" would point to another level, so such an id is
    // ignored and the order counts as having no number.
    if (phone.isEmpty() && !supplierId.isEmpty() && !supplierId.contains(u'/')) {
        const QVariantMap supplier = tx.get(ctx.tenantPath(QStringLiteral("/suppliers/")) + supplierId).value_or(QVariantMap());
        phone = values::text(supplier, QStringLiteral("phone")).trimmed();
        // A name written on the order wins over the one in the supplier's record.
        if (supplierName.isEmpty())
            supplierName = values::text(supplier, QStringLiteral("name")).trimmed();
    }
    // The id derived from the phone is also the key of the conversation that is read and written
    // below. An empty id means no number to use; a length outside 8 to 15 is reported apart,
    // quoting at most 40 characters of the phone.
    const QString conversationId = conversationIdForPhone(phone);
    if (conversationId.isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Ce bon de commande n'a pas de numéro WhatsApp de fournisseur."));
    if (conversationId.size() < 8 || conversationId.size() > 15)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Numéro WhatsApp du fournisseur invalide : « %1 » (8 à 15 chiffres, indicatif du pays compris).")
                .arg(phone.left(40)));
    // The message carries this address, not the file's bytes. The call to tradePdf just below
    // serves for its refusals alone (blank address, missing file, more than 10 MB) and its result
    // is dropped.
    const QString pdfUrl = values::text(doc, QStringLiteral("pdfUrl")).trimmed();
    // Checked as for an e-mail: the message may only carry the workspace's own file.
    tradePdf(ctx, pdfUrl, tradePdfName(number, QStringLiteral("bon-de-commande")));
    requireWhatsappConnected(tx, tenant);

    const QString fileName = tradePdfName(number, QStringLiteral("bon-de-commande"));
    QVariantMap message;
    if (templateName.isEmpty()) {
        // A free message reaches only a supplier who wrote in the last 24 hours.
        const QVariantMap conversation =
            tx.get(ctx.tenantPath(QStringLiteral("/conversations/")) + conversationId).value_or(QVariantMap());
        // An unknown conversation reads as an empty map and so has no window. A window ending at
        // this very instant is already closed.
        const std::optional<QDateTime> window = values::optionalDate(conversation, QStringLiteral("windowExpiresAt"));
        if (!window || *window <= zerya::now())
            throw HttpsError::failedPrecondition(QStringLiteral(
                "Ce fournisseur n'a pas écrit depuis 24 h : envoyez le bon de commande via un modèle approuvé."));
        message = {{QStringLiteral("type"), QStringLiteral("document")},
                   {QStringLiteral("mediaUrl"), pdfUrl},
                   {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                   {QStringLiteral("fileName"), fileName},
                   {QStringLiteral("text"), text},
                   {QStringLiteral("caption"), text}};
    } else {
        // The template is looked up by name and language together, and its status must be exactly
        // "APPROVED"; one approved in another language does not help.
        const std::optional<QVariantMap> found = findWhatsappTemplate(tx, tenant, templateName, templateLang);
        if (!found || values::text(*found, QStringLiteral("status")) != u"APPROVED")
            throw HttpsError::failedPrecondition(
                QStringLiteral("Le modèle « %1 » (%2) n'est pas approuvé sur votre compte WhatsApp.").arg(templateName, templateLang));
        // WhatsApp refuses line breaks and tabs in a template parameter, so each run of white
        // space becomes one space: "Bonjour,\n\nVoici" gives "Bonjour, Voici". The text is copied
        // first because replace() changes the string in place.
        static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
        const QString oneLine = QString(text).replace(kSpaces, QStringLiteral(" "));
        // One document in the header and one text in the body: the chosen template must have a
        // document header and a single body variable for these parameters to fit.
        const QVariantMap header{
            {QStringLiteral("type"), QStringLiteral("header")},
            {QStringLiteral("parameters"),
             QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("document")},
                                      {QStringLiteral("document"),
                                       QVariantMap{{QStringLiteral("link"), pdfUrl}, {QStringLiteral("filename"), fileName}}}}}}};
        const QVariantMap body{
            {QStringLiteral("type"), QStringLiteral("body")},
            {QStringLiteral("parameters"),
             QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), oneLine}}}}};
        // Here `text` is a short label with the order's number; the sender's own words travel in
        // the body component.
        message = {{QStringLiteral("type"), QStringLiteral("template")},
                   {QStringLiteral("templateName"), templateName},
                   {QStringLiteral("templateLang"), templateLang},
                   {QStringLiteral("templateComponents"), QVariantList{header, body}},
                   {QStringLiteral("text"), QStringLiteral("📄 ") + number}};
    }
    // A profile without a display name leaves the key out instead of storing an empty one.
    const QString agent = tradeSenderName(ctx);
    if (!agent.isEmpty())
        message.insert(QStringLiteral("agentName"), agent);
    const QString messageId = writeOutgoingMessage(tx, tenant, conversationId, message, supplierName);
    tradeMarkSent(ctx, path, QStringLiteral("whatsapp"));
    return QVariantMap{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("messageId"), messageId}};
}

// Follows the same path as the document mail, but the text is compulsory, as no default could
// supply the signing link.
QVariant tradeSendContractEmail(CallContext& ctx)
{
    tradeCheckWorkspace(ctx);
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("contractId"), QStringLiteral("Le contrat"));
    const QString to = tradeRecipient(data);
    const QString text = tradeMessageText(data);
    // The message carries the signing link the device composed.
    if (text.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est obligatoire : il porte le lien de signature."));
    const QString path = ctx.tenantPath(QStringLiteral("/contracts/") + id);
    const QVariantMap contract = tradeStored(ctx, path, QStringLiteral("Contrat introuvable."));
    const QString number = values::text(contract, QStringLiteral("number")).simplified();
    const bool isSigned = values::text(contract, QStringLiteral("status")) == u"signed";
    QString pdfUrl = values::text(contract, QStringLiteral("pdfUrl"));
    // A signed contract goes out with its signed PDF when one is recorded, otherwise with the
    // ordinary one. The signed status alone decides the subject, even when the ordinary PDF is
    // used.
    if (isSigned && !values::text(contract, QStringLiteral("signedPdfUrl")).trimmed().isEmpty())
        pdfUrl = values::text(contract, QStringLiteral("signedPdfUrl"));
    const TradePdf pdf = tradePdf(ctx, pdfUrl, tradePdfName(number, QStringLiteral("contrat")));
    const MailChannelConfig config = mailSendingConfig(ctx);
    // Contract C-7 gives "Contrat C-7 à signer", or "Contrat C-7 signé" once signed; without a
    // number the subject is "Contrat à signer".
    const QString subject = (QStringLiteral("Contrat ") + number).trimmed() +
                            (isSigned ? QStringLiteral(" signé") : QStringLiteral(" à signer"));
    tradeSendMail(ctx, config, to, values::text(contract, QStringLiteral("clientName")), subject, text, pdf);
    tradeMarkSent(ctx, path, QStringLiteral("email"));
    return QVariantMap{{QStringLiteral("sent"), true}};
}

} // namespace

// Two calls declare their right here because it is fixed. sendTradeDocEmail has none in the table,
// as its handler requires the right matching the document's kind; a new kind must therefore bring
// its right in tradeKindOf.
void addTradeFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("sendTradeDocEmail"), tradeSendDocEmail);
    table.add(QStringLiteral("sendPurchaseOrder"), tradeSendPurchaseOrder, Access::right(QStringLiteral("canPurchaseOrders")));
    table.add(QStringLiteral("sendContractEmail"), tradeSendContractEmail, Access::right(QStringLiteral("canContracts")));
}

} // namespace zerya::server
