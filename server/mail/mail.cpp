/*
 * Answers the e-mail functions of a workspace: reading and saving the channel's settings, sending
 * a test, one message or a campaign, and switching the outgoing channels. A sending function
 * checks its arguments first, then takes the configuration from the secrets document, builds a
 * common mail with sender and reply address, and hands finished mails to writeMail. The record of
 * what was sent and the date of the last sending are written after the mails, through the call's
 * transaction. Refusals are thrown as HttpsError with a French text for the user. Audience
 * campaigns span several calls, tied together by the cursor kept in their campaign document.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

// The e-mail channel. Its settings live in two documents: the whole
// configuration, SMTP password included, in tenants/{t}/serverSecrets/email,
// which no client may read; and what the team's screens need (the sender
// addresses offered in the composer) in tenants/{t}/automations/email.

namespace zerya::server {

namespace {

using cloud::FieldValue;

// Counted after blanks, repeats and the main address have been dropped. The refusal in
// mailSetConfig spells out the number 10, so the two change together.
constexpr int kMailMaxAddresses = 10;
constexpr int kMailMaxRecipients = 20;
constexpr int kMailMaxAttachments = 20;
// 10 × 1024 × 1024 = 10,485,760 bytes for one file, and 26,214,400 for all the attached files of a
// mail. The refusals in mailAttachments say "10 Mo" and "25 Mo" in plain text and must follow any
// change here.
constexpr qint64 kMailMaxFileBytes = 10 * 1024 * 1024;
constexpr qint64 kMailMaxFilesBytes = 25 * 1024 * 1024;
// Bounds the raw list, before repeats and unusable addresses are taken out; shared by the campaign
// to a given list and the product campaign.
constexpr int kMailMaxCampaignList = 5000;
// Bounds the failure rows that are kept, not the failures that are counted: with 250 failed mails
// in one run, "failed" says 250 and the list holds 100 rows.
constexpr int kMailMaxFailuresKept = 100;
// Compared with QString::size(), so it counts UTF-16 units, not bytes; an emoji outside the basic
// plane counts for two.
constexpr int kMailMaxBody = 200000;

const QString kMailSettingsPage = QStringLiteral("Paramètres → Canaux & envoi par e-mail");

QString mailSecretsPath(const CallContext& ctx)
{
    return ctx.tenantPath(QStringLiteral("/serverSecrets/email"));
}

QString mailPublicPath(const CallContext& ctx)
{
    return ctx.tenantPath(QStringLiteral("/automations/email"));
}

// A missing key, a value of another type and an empty text all give nullopt, so mailPublicConfig
// can leave the key out instead of sending an empty text.
std::optional<QString> mailPresentText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

// A workspace without the document reads as an empty map, which gives the same result as a
// document without fields: channel off, empty texts, ports 587 and 993. It never fails for lack of
// settings; whether the result is good enough to send is for the callers to check through
// configured().
MailChannelConfig mailReadConfig(CallContext& ctx)
{
    const QVariantMap d = ctx.tx().get(mailSecretsPath(ctx)).value_or(QVariantMap());
    MailChannelConfig c;
    c.enabled = values::flag(d, QStringLiteral("enabled"));
    c.host = values::text(d, QStringLiteral("host"));
    c.port = values::integer(d, QStringLiteral("port"), 587);
    c.username = values::text(d, QStringLiteral("username"));
    c.password = values::text(d, QStringLiteral("password"));
    c.senderName = values::text(d, QStringLiteral("senderName"));
    c.senderEmail = values::text(d, QStringLiteral("senderEmail"));
    c.replyTo = values::text(d, QStringLiteral("replyTo"));
    c.addresses = values::stringList(d, QStringLiteral("addresses"));
    c.imapHost = values::text(d, QStringLiteral("imapHost"));
    c.imapPort = values::integer(d, QStringLiteral("imapPort"), 993);
    c.lastError = mailPresentText(d, QStringLiteral("lastError"));
    c.lastSentAt = values::optionalDate(d, QStringLiteral("lastSentAt"));
    c.updatedByEmail = mailPresentText(d, QStringLiteral("updatedByEmail"));
    return c;
}

// The configuration as the settings screen reads it: the password only as "hasPassword".
QVariantMap mailPublicConfig(const MailChannelConfig& c)
{
    // A field added to MailChannelConfig reaches the screen only if it is listed here, so a new
    // secret stays on the server unless someone adds it to this map.
    QVariantMap m{
        {QStringLiteral("enabled"), c.enabled},
        {QStringLiteral("host"), c.host},
        {QStringLiteral("port"), c.port},
        {QStringLiteral("username"), c.username},
        {QStringLiteral("senderName"), c.senderName},
        {QStringLiteral("senderEmail"), c.senderEmail},
        {QStringLiteral("replyTo"), c.replyTo},
        {QStringLiteral("addresses"), values::asVariantList(c.addresses)},
        {QStringLiteral("hasPassword"), !c.password.isEmpty()},
        {QStringLiteral("configured"), c.configured()},
        {QStringLiteral("imapHost"), c.imapHost},
        {QStringLiteral("imapPort"), c.imapPort},
    };
    // The optional fields are left out when unset rather than sent as null, so their presence
    // alone tells that there was an error, a sending or an editor.
    if (c.lastError)
        m.insert(QStringLiteral("lastError"), *c.lastError);
    // Milliseconds since the epoch, not a date value.
    if (c.lastSentAt)
        m.insert(QStringLiteral("lastSentAt"), c.lastSentAt->toMSecsSinceEpoch());
    if (c.updatedByEmail)
        m.insert(QStringLiteral("updatedByEmail"), *c.updatedByEmail);
    return m;
}

// Carriage return, line feed and the null character. Values tested here end up in mail headers or
// in the dialogue with a mail server, where a line break would end the line and start another one.
bool mailHasBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// One line of text: absent is empty, anything but a text is refused.
QString mailLine(const QVariantMap& data, const QString& key, int maxLength, const QString& label)
{
    // An absent key and an explicit null both go on as an empty text; whether empty is acceptable
    // is left to the caller. A number or a list is refused rather than converted.
    const QVariant v = data.value(key);
    if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : un texte est attendu.").arg(label));
    // Trimming comes before the test for breaks, so a line end pasted after the value is dropped
    // silently, while one in the middle is refused. The length is also that of the trimmed text.
    const QString text = v.toString().trimmed();
    if (mailHasBreak(text))
        throw HttpsError::invalidArgument(QStringLiteral("%1 ne doit pas contenir de retour à la ligne.").arg(label));
    if (text.size() > maxLength)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 caractères au plus.").arg(label).arg(maxLength));
    return text;
}

QString mailHost(const QVariantMap& data, const QString& key, const QString& label)
{
    // Starts and ends with a letter or a digit, with dots and hyphens allowed between: 1 + 251 + 1
    // = 253 characters at most, the same limit as given to mailLine. The optional group lets a
    // single character through. A colon does not match, so "smtp.example:25" is refused; the port
    // has its own field.
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    const QString host = mailLine(data, key, 253, label);
    // Empty passes: clearing the server's name is a valid setting.
    if (!host.isEmpty() && !kHost.match(host).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("%1 invalide : %2").arg(label, host));
    return host;
}

// Empty is accepted and means no address; a value that is present must pass isEmailAddress. The
// case is kept as typed, which is why the comparisons elsewhere ignore it.
QString mailAddressArg(const QVariantMap& data, const QString& key, const QString& label)
{
    const QString address = mailLine(data, key, 254, label);
    if (!address.isEmpty() && !isEmailAddress(address))
        throw HttpsError::invalidArgument(QStringLiteral("%1 invalide : %2").arg(label, address));
    return address;
}

// Record names go into headers: their line breaks become spaces.
QString mailName(const QString& text)
{
    // simplified() trims the ends and turns each inner run of white space into one space, so
    // "Anne\r\n  Roy" becomes "Anne Roy". The cut to 200 comes afterwards, so that stray spaces do
    // not use up the length.
    return text.simplified().left(200);
}

// The first 200 characters of the body on a single line, stored beside the full text in the sent
// mail's document.
QString mailSnippet(const QString& body)
{
    return body.simplified().left(200);
}

// The text is taken by value because QString::replace changes its object: the caller's template
// stays whole for the next recipient. Every "{nom}" is replaced, and an empty name simply removes
// the mark.
QString mailPersonal(QString text, const QString& name)
{
    return text.replace(QStringLiteral("{nom}"), name);
}

} // namespace

// The configuration sending needs, or why the channel cannot send.
MailChannelConfig mailSendingConfig(CallContext& ctx)
{
    // The three conditions are tested from the most basic up, so the user is told the first thing
    // to settle: no sender address, then sending switched off, then the channel not active in the
    // workspace.
    const MailChannelConfig c = mailReadConfig(ctx);
    if (!c.configured())
        throw HttpsError::failedPrecondition(
            QStringLiteral("L'envoi par e-mail n'est pas configuré : renseignez l'adresse d'expédition dans %1.")
                .arg(kMailSettingsPage));
    if (!c.enabled)
        throw HttpsError::failedPrecondition(
            QStringLiteral("L'envoi d'e-mails est coupé : activez « Autoriser les envois » dans %1.").arg(kMailSettingsPage));
    // A second switch apart from "enabled": modules.email lives in the workspace's own document
    // and is set by mailSetModules, while "enabled" lives with the secrets and is set by
    // mailSetConfig. Both must be on to send; mailSendTest passes by both.
    const QVariantMap tenant = ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap());
    if (!values::flag(values::map(tenant, QStringLiteral("modules")), QStringLiteral("email")))
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le canal e-mail n'est pas activé : activez-le dans %1.").arg(kMailSettingsPage));
    return c;
}

namespace {

// The sender's address: the main one, or one of the declared others.

} // namespace

// Gives the address to send from, refusing one the workspace has not declared. Without a request,
// or when the request differs from the main address by case alone, the main address is returned as
// it is stored.
QString mailSenderAddress(const MailChannelConfig& c, const QString& fromEmail)
{
    if (fromEmail.isEmpty() || fromEmail.compare(c.senderEmail, Qt::CaseInsensitive) == 0)
        return c.senderEmail;
    if (!c.addresses.contains(fromEmail, Qt::CaseInsensitive))
        throw HttpsError::invalidArgument(QStringLiteral("Adresse d'expédition non déclarée : %1").arg(fromEmail));
    // Lowercase is how mailSetConfig stores the declared addresses, so the mail and its record
    // carry the declared spelling whatever the caller typed.
    return fromEmail.toLower();
}

// The part common to all mails of one call: sender and reply address. The recipients, subject and
// text are still empty and must be filled in before writeMail.
OutgoingMail mailBase(const MailChannelConfig& c, const QString& senderAddress)
{
    OutgoingMail mail;
    const QString name = mailName(c.senderName);
    // Gives "Name <address>", or the bare address when there is no name, so that no empty name
    // stands before the brackets.
    mail.from = name.isEmpty() ? senderAddress : name + QStringLiteral(" <") + senderAddress + u'>';
    mail.replyTo = c.replyTo;
    return mail;
}

// The name comes from a contact record or from the request, so it goes through mailName first: a
// line break in it must not reach the header.
QString mailTo(const QString& address, const QString& name)
{
    const QString clean = mailName(name);
    return clean.isEmpty() ? address : clean + QStringLiteral(" <") + address + u'>';
}

// To be called once something has really gone out: it dates the last sending and removes the error
// kept from an earlier attempt. The campaigns call it only when their sent count is above 0, so a
// run that failed for everyone leaves lastError in place.
void mailNoteSent(CallContext& ctx)
{
    // A merge, because the same document holds the SMTP settings and the password, which a plain
    // set would erase.
    ctx.tx().merge(mailSecretsPath(ctx),
                   {{QStringLiteral("lastSentAt"), FieldValue::serverTimestamp()},
                    {QStringLiteral("lastError"), FieldValue::deleteField()}});
}

namespace {

// The name shown as author in the records: the profile's display name, or the caller's e-mail
// address when that name is missing or blank.
QString mailByName(CallContext& ctx)
{
    const QString name = values::text(ctx.profile(), QStringLiteral("displayName")).trimmed();
    return name.isEmpty() ? ctx.caller().email : name;
}

// Attachments -----------------------------------------------------------------------

struct MailFiles {
    // Files whose content travels inside the mail; their bytes stay in memory until the mail is
    // written.
    QList<MailAttachment> attached;
    QStringList links;     // files elsewhere than in the workspace's storage: sent as links
    QVariantList records;  // for the sent mail's document
};

} // namespace

// Makes a name fit for a header and for a file on the recipient's side: control characters, both
// slashes and the double quote become underscores. For example, a/b"c.pdf becomes a_b_c.pdf. A
// name with nothing left after trimming gets a fixed one, so the result is never empty.
QString mailAttachmentName(const QString& name)
{
    static const QRegularExpression kUnsafe(QStringLiteral("[\\x00-\\x1f\\x7f/\\\\\"]"));
    QString clean = QString(name).replace(kUnsafe, QStringLiteral("_")).trimmed().left(150);
    return clean.isEmpty() ? QStringLiteral("piece-jointe") : clean;
}

// The stored file of a download URL of the embedded backend, when it lies in
// the caller's workspace; empty otherwise (another workspace, outside the
// storage folder, a link that leads out of it).
QString mailStoredFile(const QString& storageFolder, const QString& tenant, const QUrl& url, bool* inStorage)
{
    *inStorage = false;
    // A store that keeps no files here (a Firebase project) has none to give.
    if (storageFolder.isEmpty())
        return {};
    // Only a plain local file URL goes on. A host would designate a file on another machine, and a
    // query or fragment is not part of a path.
    if (!url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    // cleanPath resolves "." and ".." in the text, on both sides of the comparison below; without
    // it, a path that starts in the workspace's folder could climb out of it with "..".
    const QString root = QDir::cleanPath(QDir(storageFolder).absolutePath());
    // The closing slash matters: without it, workspace "ab" would also match the folder of
    // workspace "abc".
    const QString prefix = QStringLiteral("/tenants/") + tenant + u'/';
    const QString file = QDir::cleanPath(url.toLocalFile());
    // Tested on the text of the path, before the disk is consulted for the file itself. Leaving
    // here keeps inStorage false, so the caller says "inaccessible" and does not reveal whether
    // such a file exists in another place.
    if (!file.startsWith(root + prefix))
        return {};
    *inStorage = true;
    // canonicalFilePath follows symbolic links and gives an empty text for what does not exist.
    // The root is resolved too, because the storage folder may itself be reached through a link,
    // and the two paths would then not share their beginning.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(file).canonicalFilePath();
    // The same test again on the real location: a link inside the workspace's folder that points
    // elsewhere is refused here, as are a missing file and a folder. inStorage is already true, so
    // the caller reports the file as not found.
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !canonical.startsWith(canonicalRoot + prefix) ||
        !QFileInfo(canonical).isFile())
        return {};
    // The resolved path, not the one asked for, so that the caller opens the very file that was
    // checked.
    return canonical;
}

namespace {

QString mailMimeType(const QString& given, const QString& fileName)
{
    // A bare type and subtype without parameters: "text/plain; charset=utf-8" does not match
    // because of the semicolon and the space, and is then guessed from the file name. The narrow
    // character set also keeps breaks and quotes out of the header.
    static const QRegularExpression kType(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    const QString type = given.trimmed().toLower();
    // Uploads name most documents "application/octet-stream": the file name says more.
    if (kType.match(type).hasMatch() && type != u"application/octet-stream")
        return type;
    static const QMimeDatabase database;
    // MatchExtension looks at the name alone and does not open the file, so this also works for
    // attachments that are only links. An unknown extension gives the default type, returned as
    // application/octet-stream.
    const QMimeType guessed = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return guessed.isDefault() ? QStringLiteral("application/octet-stream") : guessed.name();
}

// Sorts the attachments of one message into bytes to enclose and links to write under the text,
// with one record per item in both cases. The first item that cannot be used throws, so a message
// goes out with all of its attachments or not at all.
MailFiles mailAttachments(CallContext& ctx, const QVariantList& items)
{
    MailFiles files;
    // Sum of the enclosed files only; links add nothing to it.
    qint64 total = 0;
    const QString storage = ctx.tx().store().storageFolder();
    for (const QVariant& item : items) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw HttpsError::invalidArgument(QStringLiteral("Pièce jointe illisible."));
        const QVariantMap map = item.toMap();
        const QString name = mailAttachmentName(values::text(map, QStringLiteral("name")));
        const QString address = values::text(map, QStringLiteral("url")).trimmed();
        const QUrl url(address, QUrl::TolerantMode);
        // The parser is tolerant, so an address with spaces or accents still gives a usable URL;
        // an empty or unreadable one is refused here.
        if (address.isEmpty() || !url.isValid())
            throw HttpsError::invalidArgument(QStringLiteral("Pièce jointe sans adresse valable : %1").arg(name));
        const QString type = mailMimeType(values::text(map, QStringLiteral("contentType")), name);
        if (url.scheme() == u"https" || url.scheme() == u"http") {
            // Written fully encoded, so that a space in the address does not cut the link in the
            // mail. The record below keeps the address as it was given.
            files.links << name + QStringLiteral(" : ") + url.toString(QUrl::FullyEncoded);
            // The size is the one the caller declares, since the file is not fetched.
            files.records << QVariantMap{{QStringLiteral("name"), name},
                                         {QStringLiteral("url"), address},
                                         {QStringLiteral("contentType"), type},
                                         {QStringLiteral("size"), values::integer(map, QStringLiteral("size"))}};
            continue;
        }
        // Tells the two refusals apart when no path comes back: false for a place that may not be
        // read, true for a file of this workspace that is not there.
        bool inStorage = false;
        const QString path = mailStoredFile(storage, ctx.tenant(), url, &inStorage);
        if (path.isEmpty())
            throw HttpsError::invalidArgument(inStorage ? QStringLiteral("Pièce jointe introuvable : %1").arg(name)
                                                        : QStringLiteral("Pièce jointe inaccessible : %1").arg(name));
        QFile file(path);
        // Sizes are tested before the content is read, so an oversized file is never loaded into
        // memory.
        if (file.size() > kMailMaxFileBytes)
            throw HttpsError::invalidArgument(QStringLiteral("« %1 » dépasse 10 Mo et ne peut être joint.").arg(name));
        total += file.size();
        // Three files of 9 MiB each pass the limit per file, but the third brings the total to 27
        // MiB and the message is refused.
        if (total > kMailMaxFilesBytes)
            throw HttpsError::invalidArgument(QStringLiteral("Les pièces jointes dépassent 25 Mo au total."));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpsError::invalidArgument(QStringLiteral("Pièce jointe introuvable : %1").arg(name));
        const QByteArray content = file.readAll();
        files.attached << MailAttachment{name, type, content};
        files.records << QVariantMap{{QStringLiteral("name"), name},
                                     {QStringLiteral("url"), address},
                                     {QStringLiteral("contentType"), type},
                                     {QStringLiteral("size"), qint64(content.size())}};
    }
    return files;
}

// Campaigns -------------------------------------------------------------------------

struct MailRecipient {
    QString conversationId; // empty for an address given by the caller
    QString email;
    QString name;
};

// The result of one run of sendings. "failed" counts all failures, while "failures" stops at
// kMailMaxFailuresKept rows, so its size must not be used as the count.
struct MailSendCount {
    qint64 sent = 0;
    qint64 failed = 0;
    QVariantList failures;
};

// One e-mail per recipient, "{nom}" replaced by each one's name.
MailSendCount mailSendEach(CallContext& ctx, const OutgoingMail& base, const QString& subject, const QString& body,
                           const QList<MailRecipient>& recipients)
{
    // One failed address does not stop the others: an HttpsError from writeMail becomes a failure
    // row and the loop goes on. Other exceptions are not caught here and end the call.
    MailSendCount count;
    for (const MailRecipient& r : recipients) {
        // A fresh copy each time, so that no recipient sees the address or the name of the one
        // before.
        OutgoingMail mail = base;
        mail.to = {mailTo(r.email, r.name)};
        // The name is cleaned before it goes into the subject: mailCheckTexts looked at the
        // template alone, and a break inside a name would otherwise come in after that check.
        mail.subject = mailPersonal(subject, mailName(r.name));
        mail.text = mailPersonal(body, mailName(r.name));
        try {
            writeMail(ctx.env(), mail);
            ++count.sent;
        } catch (const HttpsError& e) {
            ++count.failed;
            if (count.failures.size() < kMailMaxFailuresKept)
                count.failures << QVariantMap{{QStringLiteral("convId"), r.conversationId},
                                              {QStringLiteral("email"), r.email},
                                              {QStringLiteral("name"), r.name},
                                              {QStringLiteral("error"), e.message()}};
        }
    }
    return count;
}

// The audience as chosen in the composer. These fields are saved in the campaign's document at the
// first batch and read back for the later ones, so a new filter must be added to both places in
// mailCampaignToAudience.
struct MailAudienceFilter {
    bool all = false;
    QStringList stages;
    QString city;
    // Optional because 0 days is a real limit, different from no limit.
    std::optional<qint64> minDaysOld;
    std::optional<qint64> maxDaysOld;
    qint64 tzOffset = 0;

    // Tests whether a limit is present, not its value: a minimum of 0 days still makes the filter
    // one on age.
    bool aged() const { return minDaysOld || maxDaysOld; }
};

struct MailAudience {
    QList<MailRecipient> recipients; // by conversation identifier, one per address
    // Contacts selected by the filter but without a usable address; repeats of an address are not
    // counted here.
    qint64 noEmail = 0;
    qint64 noDate = 0;
};

// The address of the business record comes first; when it is missing or blank, the conversation's
// own address is used. The result is trimmed and may be empty.
QString mailConversationEmail(const QVariantMap& conversation)
{
    const QString business = values::text(values::map(conversation, QStringLiteral("business")), QStringLiteral("email"));
    return (business.trimmed().isEmpty() ? values::text(conversation, QStringLiteral("email")) : business).trimmed();
}

campaigns::AudienceQuery mailAudienceQuery(const MailAudienceFilter& f)
{
    campaigns::AudienceQuery query;
    // "all" wins over any stages left in the filter.
    query.stages = f.all ? QStringList() : f.stages;
    query.city = f.city;
    // The limits are copied only when present, so that the query can tell "no limit" from 0. The
    // narrowing to int loses nothing: mailDays keeps them within 0 to 36500.
    if (f.minDaysOld)
        query.minDays = int(*f.minDaysOld);
    if (f.maxDaysOld)
        query.maxDays = int(*f.maxDaysOld);
    query.tzOffsetMinutes = int(f.tzOffset);
    return query;
}

// Whom the filter reaches, as the audience count shows it to the sender; then
// in a fixed order (by conversation) so that each batch goes on where the
// previous one stopped, one mail per address.
MailAudience mailAudience(CallContext& ctx, const MailAudienceFilter& filter)
{
    campaigns::Audience found =
        campaigns::selectAudience(ctx.tx(), ctx.tenant(), mailAudienceQuery(filter), zerya::now());
    // The cursor of a campaign is a conversation identifier compared with <=, so the list must be
    // in this same order at every batch; with another order, contacts would be missed or written
    // to twice.
    std::sort(found.recipients.begin(), found.recipients.end(),
              [](const auto& a, const auto& b) { return a.conversationId < b.conversationId; });
    MailAudience audience;
    audience.noDate = found.noDate;
    QSet<QString> seen;
    for (const campaigns::Recipient& r : std::as_const(found.recipients)) {
        // Tested before the repeats, so that contacts without an address are each counted instead
        // of being taken for duplicates of one another.
        if (!isEmailAddress(r.email)) {
            ++audience.noEmail;
            continue;
        }
        // Compared in lowercase. Of several conversations sharing an address, the one with the
        // smallest identifier is kept, as the list is already sorted.
        if (seen.contains(r.email.toLower()))
            continue;
        seen.insert(r.email.toLower());
        audience.recipients << MailRecipient{r.conversationId, r.email, r.contactName};
    }
    return audience;
}

// Absent and null give no limit; any other value must be a whole number from 0 to 36500, and is
// refused under the given label otherwise.
std::optional<qint64> mailDays(const QVariantMap& data, const QString& key, const QString& label)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return args::integer(data, key, 0, 0, 36500, label);
}

// Rules shared by messages and campaigns. An empty body passes on purpose: a message may consist
// of attachments alone, and the campaigns test the body themselves.
void mailCheckTexts(const QString& subject, const QString& body)
{
    if (subject.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("L'objet est obligatoire."));
    if (mailHasBreak(subject))
        throw HttpsError::invalidArgument(QStringLiteral("L'objet ne doit pas contenir de retour à la ligne."));
    if (subject.size() > 300)
        throw HttpsError::invalidArgument(QStringLiteral("L'objet : 300 caractères au plus."));
    if (body.size() > kMailMaxBody)
        throw HttpsError::invalidArgument(QStringLiteral("Le message est trop long."));
}

// The fields common to the three kinds of campaign. Each caller adds its own afterwards, such as
// noEmail and remaining; "mode" is added by the audience campaign alone, and it is what allows a
// later batch to find its record.
QVariantMap mailCampaignRecord(CallContext& ctx, const QString& subject, const QString& body, const QString& audience,
                               qint64 recipients, const MailSendCount& count)
{
    return {{QStringLiteral("channel"), QStringLiteral("email")},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("body"), body},
            {QStringLiteral("audience"), audience},
            {QStringLiteral("recipients"), recipients},
            {QStringLiteral("sent"), count.sent},
            {QStringLiteral("failed"), count.failed},
            {QStringLiteral("failedContacts"), count.failures},
            {QStringLiteral("at"), FieldValue::serverTimestamp()},
            {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
            {QStringLiteral("byUid"), ctx.caller().uid},
            {QStringLiteral("byName"), mailByName(ctx)}};
}

// Recipients given one by one (the campaign sheet of a list).
QVariant mailCampaignToList(CallContext& ctx)
{
    // Checked here and not in the function table, because the same function name also serves the
    // audience campaign, which asks for an administrator.
    ctx.requireRight(QStringLiteral("canEmailClient"));
    const QVariantMap& data = ctx.data();
    const QString subject = args::optionalText(data, QStringLiteral("subject"));
    const QString body = args::optionalText(data, QStringLiteral("body"));
    mailCheckTexts(subject, body);
    if (body.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est obligatoire."));
    const QString audience = mailName(args::optionalText(data, QStringLiteral("audienceLabel")));
    const QVariantList items = args::list(data, QStringLiteral("recipients"), kMailMaxCampaignList,
                                          QStringLiteral("Les destinataires"));
    if (items.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Aucun destinataire."));
    // The texts and the list have been checked by now, so a faulty request is refused on its own
    // account, even when the channel is not set up.
    const MailChannelConfig config = mailSendingConfig(ctx);
    const QString sender = mailSenderAddress(config, args::optionalText(data, QStringLiteral("fromEmail")));

    QList<MailRecipient> recipients;
    MailSendCount count;
    // Invalid addresses are counted apart because they never enter the recipients list, yet must
    // appear in the record's total.
    qint64 invalid = 0;
    QSet<QString> seen;
    for (const QVariant& item : items) {
        const QVariantMap map = values::asMap(item);
        const QString email = values::text(map, QStringLiteral("email")).trimmed();
        const QString name = values::text(map, QStringLiteral("name")).trimmed();
        // An invalid address is reported as a failure row instead of refusing the whole list: the
        // others still get their mail.
        if (!isEmailAddress(email)) {
            ++count.failed;
            ++invalid;
            if (count.failures.size() < kMailMaxFailuresKept)
                count.failures << QVariantMap{{QStringLiteral("email"), email},
                                              {QStringLiteral("name"), name},
                                              {QStringLiteral("error"), QStringLiteral("Adresse e-mail invalide.")}};
            continue;
        }
        if (seen.contains(email.toLower()))
            continue;
        seen.insert(email.toLower());
        recipients << MailRecipient{{}, email, name};
    }
    // The mails go out before the record is written; the record needs the counts that this call
    // brings back.
    const MailSendCount sent = mailSendEach(ctx, mailBase(config, sender), subject, body, recipients);
    count.sent = sent.sent;
    count.failed += sent.failed;
    // Fills the list up to the cap with the rows of the sending. With 30 invalid addresses and 90
    // failed mails, mid(0, 70) is taken: 100 rows kept, 120 failures counted. The length cannot be
    // negative, which mid() would take as "all the rest", because the loop above stops adding at
    // the cap.
    count.failures << sent.failures.mid(0, kMailMaxFailuresKept - count.failures.size());

    const QString id = cloud::generateId();
    // Repeats are left out of the total: of 10 lines with 2 invalid and 1 repeated, 7 are written
    // to and the record says 9, which is also sent plus failed.
    QVariantMap record = mailCampaignRecord(ctx, subject, body, audience, recipients.size() + invalid, count);
    record.insert(QStringLiteral("noEmail"), 0);
    record.insert(QStringLiteral("remaining"), 0);
    record.insert(QStringLiteral("fromEmail"), sender);
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/campaigns/") + id), record);
    if (count.sent > 0)
        mailNoteSent(ctx);
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("sent"), count.sent},
                       {QStringLiteral("failed"), count.failed},
                       {QStringLiteral("noEmail"), 0},
                       {QStringLiteral("remaining"), 0}};
}

// The campaign composer: an audience of the address book, sent in batches; the
// campaign's record keeps the filters and where the last batch stopped.
QVariant mailCampaignToAudience(CallContext& ctx)
{
    ctx.requireAdmin();
    const QVariantMap& data = ctx.data();
    // The subject, text and sender come from the request at every batch; the stored campaign gives
    // back the filters and the cursor.
    const QString subject = args::optionalText(data, QStringLiteral("subject"));
    const QString body = args::optionalText(data, QStringLiteral("body"));
    mailCheckTexts(subject, body);
    if (body.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est obligatoire."));
    // 300 recipients when not given, 500 at most; this bounds how long a single call spends
    // sending.
    const qint64 batchSize = args::integer(data, QStringLiteral("batchSize"), 300, 1, 500, QStringLiteral("La taille du lot"));
    const QString campaignId = data.contains(QStringLiteral("campaignId"))
                                   ? args::documentId(data, QStringLiteral("campaignId"), QStringLiteral("La campagne"))
                                   : QString();
    const MailChannelConfig config = mailSendingConfig(ctx);
    const QString sender = mailSenderAddress(config, args::optionalText(data, QStringLiteral("fromEmail")));

    MailAudienceFilter filter;
    QString cursor;
    const QString path = campaignId.isEmpty() ? QString() : ctx.tenantPath(QStringLiteral("/campaigns/") + campaignId);
    if (!campaignId.isEmpty()) {
        // A later batch: the audience stays the one the campaign started with.
        const std::optional<QVariantMap> stored = ctx.tx().get(path);
        // A campaign sent to a list has no "mode" field, so it cannot be continued here; it is
        // answered like one that does not exist.
        if (!stored || values::text(*stored, QStringLiteral("channel")) != u"email" ||
            values::text(*stored, QStringLiteral("mode")) != u"audience")
            throw HttpsError::notFound(QStringLiteral("Campagne introuvable."));
        filter.all = values::flag(*stored, QStringLiteral("all"));
        filter.stages = values::stringList(*stored, QStringLiteral("stages"));
        filter.city = values::text(*stored, QStringLiteral("city"));
        filter.tzOffset = values::integer(*stored, QStringLiteral("tzOffset"));
        // Looked up by presence: reading an absent limit as 0 would turn "no limit" into a real
        // one and change the audience between batches.
        if (stored->contains(QStringLiteral("minDaysOld")))
            filter.minDaysOld = values::integer(*stored, QStringLiteral("minDaysOld"));
        if (stored->contains(QStringLiteral("maxDaysOld")))
            filter.maxDaysOld = values::integer(*stored, QStringLiteral("maxDaysOld"));
        cursor = values::text(*stored, QStringLiteral("cursor"));
    } else {
        filter.all = args::flag(data, QStringLiteral("all"));
        // With the whole address book chosen, the stages are not even read, so none are stored
        // beside "all".
        filter.stages = filter.all ? QStringList() : args::textList(data, QStringLiteral("stages"), QStringLiteral("Les étapes"), 200);
        filter.city = mailLine(data, QStringLiteral("city"), 200, QStringLiteral("La succursale"));
        filter.minDaysOld = mailDays(data, QStringLiteral("minDaysOld"), QStringLiteral("Le nombre minimal de jours"));
        filter.maxDaysOld = mailDays(data, QStringLiteral("maxDaysOld"), QStringLiteral("Le nombre maximal de jours"));
        filter.tzOffset = campaigns::tzOffsetArgument(data);
        // An empty choice is refused instead of being taken for everyone: reaching the whole
        // address book must be asked for with "all".
        if (!filter.all && filter.stages.isEmpty())
            throw HttpsError::invalidArgument(
                QStringLiteral("Choisissez une audience : tout le carnet de contacts ou au moins une étape."));
    }

    // Selected anew at each batch, from the same filters; the cursor then skips the part already
    // handled.
    const MailAudience audience = mailAudience(ctx, filter);
    QList<MailRecipient> batch;
    qint64 after = 0;
    for (const MailRecipient& r : audience.recipients) {
        // With conversations a to e and a batch size of 2: the first call sends to a and b, stores
        // cursor b and leaves 3; the second skips up to b, sends to c and d and leaves 1; the
        // third sends to e and leaves 0. Failed recipients are passed too, so they are not tried
        // again by the next batch.
        if (!cursor.isEmpty() && r.conversationId <= cursor)
            continue;
        if (batch.size() < batchSize)
            batch << r;
        else
            ++after;
    }
    const MailSendCount count = mailSendEach(ctx, mailBase(config, sender), subject, body, batch);
    // An empty batch keeps the old cursor. Storing an empty one would make the next call start
    // over from the first contact.
    const QString newCursor = batch.isEmpty() ? cursor : batch.last().conversationId;

    const QString id = campaignId.isEmpty() ? cloud::generateId() : campaignId;
    if (campaignId.isEmpty()) {
        // The total is that of the whole audience, not of this batch.
        QVariantMap record = mailCampaignRecord(ctx, subject, body, campaigns::describeAudience(mailAudienceQuery(filter)),
                                                audience.recipients.size(), count);
        record.insert(QStringLiteral("mode"), QStringLiteral("audience"));
        record.insert(QStringLiteral("all"), filter.all);
        record.insert(QStringLiteral("stages"), values::asVariantList(filter.stages));
        record.insert(QStringLiteral("city"), filter.city);
        record.insert(QStringLiteral("tzOffset"), filter.tzOffset);
        if (filter.minDaysOld)
            record.insert(QStringLiteral("minDaysOld"), *filter.minDaysOld);
        if (filter.maxDaysOld)
            record.insert(QStringLiteral("maxDaysOld"), *filter.maxDaysOld);
        record.insert(QStringLiteral("noEmail"), audience.noEmail);
        // Contacts without a date matter only when the filter is on age; otherwise 0 is recorded.
        record.insert(QStringLiteral("noDate"), filter.aged() ? audience.noDate : 0);
        record.insert(QStringLiteral("remaining"), after);
        record.insert(QStringLiteral("cursor"), newCursor);
        record.insert(QStringLiteral("fromEmail"), sender);
        ctx.tx().set(ctx.tenantPath(QStringLiteral("/campaigns/") + id), record);
    } else {
        // Sent and failed are added to those of the earlier batches: 300 then 120 gives 420. The
        // contacts without an address and the number remaining are computed over the whole
        // audience each time, so they replace the stored values; adding them would count the same
        // contacts again.
        QVariantMap fields{{QStringLiteral("sent"), FieldValue::increment(count.sent)},
                           {QStringLiteral("failed"), FieldValue::increment(count.failed)},
                           {QStringLiteral("noEmail"), audience.noEmail},
                           {QStringLiteral("remaining"), after},
                           {QStringLiteral("cursor"), newCursor},
                           {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
        // arrayUnion adds these rows to those already stored, where a plain value would replace
        // the failures of the earlier batches.
        if (!count.failures.isEmpty())
            fields.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(count.failures));
        ctx.tx().update(path, fields);
    }
    if (count.sent > 0)
        mailNoteSent(ctx);
    // The counts are those of this batch alone. While "remaining" is above 0, calling again with
    // this id as campaignId sends the next one.
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("sent"), count.sent},
                       {QStringLiteral("failed"), count.failed},
                       {QStringLiteral("noEmail"), audience.noEmail},
                       {QStringLiteral("remaining"), after},
                       {QStringLiteral("recipients"), qint64(audience.recipients.size())}};
}

// Functions ---------------------------------------------------------------------------

QVariant mailGetConfig(CallContext& ctx)
{
    return QVariantMap{{QStringLiteral("config"), mailPublicConfig(mailReadConfig(ctx))}};
}

// Saves the whole form at once: apart from the password, a field missing from the request is
// stored with its default, so a caller must send back the values it wants to keep. Everything is
// checked before the first write, and the two documents are written in the same call so that the
// composer's copy follows the real settings.
QVariant mailSetConfig(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const bool enabled = args::flag(data, QStringLiteral("enabled"));
    const QString host = mailHost(data, QStringLiteral("host"), QStringLiteral("Serveur SMTP"));
    const qint64 port = args::integer(data, QStringLiteral("port"), 587, 1, 65535, QStringLiteral("Le port SMTP"));
    const QString username = mailLine(data, QStringLiteral("username"), 254, QStringLiteral("L'identifiant"));
    const QString senderName = mailLine(data, QStringLiteral("senderName"), 200, QStringLiteral("Le nom affiché"));
    const QString senderEmail = mailAddressArg(data, QStringLiteral("senderEmail"), QStringLiteral("Adresse d'expédition"));
    const QString replyTo = mailAddressArg(data, QStringLiteral("replyTo"), QStringLiteral("Adresse de réponse"));
    const QString imapHost = mailHost(data, QStringLiteral("imapHost"), QStringLiteral("Serveur IMAP"));
    const qint64 imapPort = args::integer(data, QStringLiteral("imapPort"), 993, 1, 65535, QStringLiteral("Le port IMAP"));

    QStringList addresses;
    // The limit of 1000 applies to the raw list; the real limit of 10 is tested below, once the
    // entries that do not count are gone.
    for (const QVariant& item : args::list(data, QStringLiteral("addresses"), 1000, QStringLiteral("Les adresses d'expédition"))) {
        if (item.typeId() != QMetaType::QString)
            throw HttpsError::invalidArgument(QStringLiteral("Les adresses d'expédition : des textes sont attendus."));
        const QString address = item.toString().trimmed().toLower();
        // Blank lines, repeats and the main address are skipped without complaint, since
        // mailSenderAddress accepts the main address without it being in this list. All are
        // compared in lowercase, the form in which they are stored.
        if (address.isEmpty() || address == senderEmail.toLower() || addresses.contains(address))
            continue;
        if (!isEmailAddress(address))
            throw HttpsError::invalidArgument(QStringLiteral("Adresse invalide : %1").arg(address));
        addresses << address;
    }
    if (addresses.size() > kMailMaxAddresses)
        throw HttpsError::invalidArgument(QStringLiteral("Au plus 10 adresses d'expédition."));

    // As typed: a password may begin or end with a space. Empty keeps the stored one.
    const QVariant typed = data.value(QStringLiteral("password"));
    // A value of another type is refused because toString() could turn it into some text, or into
    // an empty one that would pass for "unchanged".
    if (typed.isValid() && !typed.isNull() && typed.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe : un texte est attendu."));
    const QString password = typed.toString();
    if (mailHasBreak(password))
        throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe ne doit pas contenir de retour à la ligne."));
    // The password is left out of this message, as out of the one above: refusals quote the faulty
    // value for hosts and addresses only.
    if (password.size() > 512)
        throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe : 512 caractères au plus."));

    QVariantMap secrets{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("username"), username},
        {QStringLiteral("senderName"), senderName},
        {QStringLiteral("senderEmail"), senderEmail},
        {QStringLiteral("replyTo"), replyTo},
        {QStringLiteral("addresses"), values::asVariantList(addresses)},
        {QStringLiteral("imapHost"), imapHost},
        {QStringLiteral("imapPort"), imapPort},
        {QStringLiteral("updatedByEmail"), ctx.caller().email},
        {QStringLiteral("updatedByUid"), ctx.caller().uid},
        {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
    };
    // Leaving the key out is what keeps the stored password, because the document is merged. An
    // empty text written here would erase it.
    if (!password.isEmpty())
        secrets.insert(QStringLiteral("password"), password);
    // Merged also for the sake of lastSentAt and lastError, which mailNoteSent keeps in this
    // document and this form does not carry.
    ctx.tx().merge(mailSecretsPath(ctx), secrets);
    // What the team's screens read: never a password, nor the servers.
    ctx.tx().merge(mailPublicPath(ctx), {{QStringLiteral("addresses"), values::asVariantList(addresses)},
                                         {QStringLiteral("senderEmail"), senderEmail},
                                         {QStringLiteral("senderName"), senderName},
                                         {QStringLiteral("enabled"), enabled},
                                         {QStringLiteral("configured"), isEmailAddress(senderEmail)},
                                         {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
    // Read again instead of being built from the request, so that hasPassword is also true for a
    // password kept from before.
    return QVariantMap{{QStringLiteral("config"), mailPublicConfig(mailReadConfig(ctx))}};
}

// Sends from the main address to itself. It reads the configuration directly and not through
// mailSendingConfig, so the settings can be tried while sending is still switched off and the
// channel not yet activated.
QVariant mailSendTest(CallContext& ctx)
{
    const MailChannelConfig config = mailReadConfig(ctx);
    if (!config.configured())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Renseignez d'abord l'adresse d'expédition, puis enregistrez."));
    OutgoingMail mail = mailBase(config, config.senderEmail);
    mail.to = {config.senderEmail};
    mail.subject = QStringLiteral("Zerya Business : message de test");
    mail.text = QStringLiteral("Bonjour,\n\nCe message de test confirme que Zerya Business envoie les e-mails de "
                               "votre entreprise depuis l'adresse %1.\n\nVous n'avez rien à faire.\n\n— Zerya Business")
                    .arg(config.senderEmail);
    writeMail(ctx.env(), mail);
    // Not reached when writeMail throws: a failed test does not count as a sending.
    mailNoteSent(ctx);
    return QVariantMap{{QStringLiteral("sent"), true}, {QStringLiteral("to"), config.senderEmail}};
}

// Sends one message to up to 20 addresses and files it under the sent mails. Everything that can
// be refused, attachments included, is settled before writeMail; if that throws, no document is
// written to the sent mails.
QVariant mailSendMessage(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    // Commas, semicolons and white space all separate, and empty parts are dropped, so "a, b;c"
    // gives three addresses. A display name cannot be typed here; its words would be taken for
    // addresses and refused.
    static const QRegularExpression kSeparators(QStringLiteral("[,;\\s]+"));
    const QStringList to = args::optionalText(data, QStringLiteral("to")).split(kSeparators, Qt::SkipEmptyParts);
    if (to.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez au moins un destinataire."));
    if (to.size() > kMailMaxRecipients)
        throw HttpsError::invalidArgument(QStringLiteral("%1 destinataires au plus.").arg(kMailMaxRecipients));
    for (const QString& address : to) {
        if (!isEmailAddress(address))
            throw HttpsError::invalidArgument(QStringLiteral("Adresse du destinataire invalide : %1").arg(address));
    }
    const QString subject = args::optionalText(data, QStringLiteral("subject"));
    const QString body = args::optionalText(data, QStringLiteral("body"));
    mailCheckTexts(subject, body);
    const QString contactName = mailName(args::optionalText(data, QStringLiteral("contactName")));
    QString conversationId;
    if (!args::optionalText(data, QStringLiteral("conversationId")).isEmpty()) {
        conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("La conversation"));
        // Checked so that the sent mail is not filed under a conversation that does not exist.
        if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
            throw HttpsError::notFound(QStringLiteral("Conversation introuvable."));
    }
    QString inReplyToId;
    QString inReplyTo;
    if (!args::optionalText(data, QStringLiteral("inReplyToId")).isEmpty()) {
        inReplyToId = args::documentId(data, QStringLiteral("inReplyToId"), QStringLiteral("Le message d'origine"));
        const QVariantMap answered =
            ctx.tx().get(ctx.tenantPath(QStringLiteral("/emails/") + inReplyToId)).value_or(QVariantMap());
        // One pair of angle brackets around printable characters with an @ between them. Spaces,
        // line breaks and inner brackets do not match, because the stored value is copied into a
        // header of the new mail.
        static const QRegularExpression kMessageId(QStringLiteral("^<[!-;=?-~]+@[!-;=?-~]+>$"));
        const QString id = values::text(answered, QStringLiteral("messageId")).trimmed();
        // An original without a usable identifier does not prevent the answer: the mail leaves
        // without the reference, while its document still keeps inReplyToId.
        if (kMessageId.match(id).hasMatch())
            inReplyTo = id;
    }
    const QVariantList items = args::list(data, QStringLiteral("attachments"), kMailMaxAttachments,
                                          QStringLiteral("Les pièces jointes"));
    // Either one is enough: a text alone, or attachments alone.
    if (body.isEmpty() && items.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est vide."));
    const MailChannelConfig config = mailSendingConfig(ctx);
    const QString sender = mailSenderAddress(config, args::optionalText(data, QStringLiteral("fromEmail")));
    const MailFiles files = mailAttachments(ctx, items);

    OutgoingMail mail = mailBase(config, sender);
    // The contact's name goes with a lone recipient only; with several, nothing tells whose name
    // it is.
    for (const QString& address : to)
        mail.to << (to.size() == 1 ? mailTo(address, contactName) : address);
    mail.subject = subject;
    mail.text = body;
    // Files the server cannot reach go as links under the text.
    if (!files.links.isEmpty())
        mail.text += QStringLiteral("\n\nPièces jointes :\n") + files.links.join(u'\n');
    mail.attachments = files.attached;
    mail.inReplyTo = inReplyTo;
    // Chosen here instead of being left to the sending, so that the same identifier can be stored
    // below. An answer to this mail finds it there under "messageId".
    mail.messageId = newMessageId(sender);
    writeMail(ctx.env(), mail);

    const QString id = cloud::generateId();
    // The text is stored as typed, without the block of links added to the mail: those files are
    // in attachmentsList with the others. An absent conversation or original is stored as null, so
    // the key is there in every document.
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/emails/") + id),
                 {{QStringLiteral("folder"), QStringLiteral("out")},
                  {QStringLiteral("from"), sender},
                  {QStringLiteral("fromName"), mailName(config.senderName)},
                  {QStringLiteral("to"), to.join(QStringLiteral(", "))},
                  {QStringLiteral("subject"), subject},
                  {QStringLiteral("text"), body},
                  {QStringLiteral("snippet"), mailSnippet(body)},
                  {QStringLiteral("date"), FieldValue::serverTimestamp()},
                  {QStringLiteral("read"), true},
                  {QStringLiteral("attachments"), qint64(files.records.size())},
                  {QStringLiteral("attachmentsList"), files.records},
                  {QStringLiteral("conversationId"), conversationId.isEmpty() ? QVariant() : QVariant(conversationId)},
                  {QStringLiteral("contactName"), contactName},
                  {QStringLiteral("inReplyToId"), inReplyToId.isEmpty() ? QVariant() : QVariant(inReplyToId)},
                  {QStringLiteral("messageId"), mail.messageId},
                  {QStringLiteral("byUid"), ctx.caller().uid},
                  {QStringLiteral("byName"), mailByName(ctx)}});
    mailNoteSent(ctx);
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("sent"), true}};
}

QVariant mailSendCampaign(CallContext& ctx)
{
    // Decided by the presence of the key, not its content: an empty "recipients" list goes to the
    // first function and is refused there, and can never turn into a campaign to an audience.
    if (ctx.data().contains(QStringLiteral("recipients")))
        return mailCampaignToList(ctx);
    return mailCampaignToAudience(ctx);
}

QVariant mailSendProductCampaign(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    // The workspace is the caller's; another one named here is refused.
    const QString named = args::optionalText(data, QStringLiteral("tenantId"));
    if (!named.isEmpty() && named != ctx.tenant())
        throw HttpsError::permissionDenied();
    const QString subject = args::optionalText(data, QStringLiteral("subject"));
    const QString body = args::optionalText(data, QStringLiteral("text"));
    mailCheckTexts(subject, body);
    if (body.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est obligatoire."));
    const QStringList ids = args::textList(data, QStringLiteral("conversationIds"), QStringLiteral("Les clients"),
                                           kMailMaxCampaignList);
    if (ids.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Aucun client sélectionné."));
    const MailChannelConfig config = mailSendingConfig(ctx);

    QList<MailRecipient> recipients;
    QSet<QString> seen;
    qint64 noEmail = 0;
    for (const QString& id : ids) {
        // A slash would make the path point at some other document, so such an identifier is
        // treated as an unknown client. Both end up counted among those without an address.
        const std::optional<QVariantMap> conversation =
            id.contains(u'/') ? std::nullopt : ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + id));
        const QString email = conversation ? mailConversationEmail(*conversation) : QString();
        if (!isEmailAddress(email)) {
            ++noEmail;
            continue;
        }
        if (seen.contains(email.toLower()))
            continue;
        seen.insert(email.toLower());
        // Dereferencing is sound here: a missing conversation gave an empty address, which was
        // turned away above.
        recipients << MailRecipient{id, email, values::text(*conversation, QStringLiteral("contactName"))};
    }
    // This campaign leaves from the main address; the request has no choice of sender.
    const MailSendCount count = mailSendEach(ctx, mailBase(config, config.senderEmail), subject, body, recipients);

    // The total is the number of clients selected, including those without an address and those
    // sharing one.
    QVariantMap record = mailCampaignRecord(ctx, subject, body, QStringLiteral("Clients ayant acheté un produit"),
                                            qint64(ids.size()), count);
    record.insert(QStringLiteral("noEmail"), noEmail);
    record.insert(QStringLiteral("remaining"), 0);
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/campaigns/") + cloud::generateId()), record);
    if (count.sent > 0)
        mailNoteSent(ctx);
    // Skipped is everything that was not sent: of 10 clients with 2 lacking an address, 1 sharing
    // another's and 1 failed mail, 6 are sent and 4 skipped.
    return QVariantMap{{QStringLiteral("sent"), count.sent},
                       {QStringLiteral("skipped"), qint64(ids.size()) - count.sent}};
}

// The workspace's two outgoing channels, switched from the e-mail channel's screen.
QVariant mailSetModules(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    QVariantMap modules;
    for (const QString& key : {QStringLiteral("whatsapp"), QStringLiteral("email")}) {
        const QVariant v = data.value(key);
        // A channel that is not named is left as it is, which is different from false, which
        // switches it off.
        if (!v.isValid() || v.isNull())
            continue;
        // No conversion: a text such as "false" or a number is refused instead of being guessed
        // at.
        if (v.typeId() != QMetaType::Bool)
            throw HttpsError::invalidArgument(QStringLiteral("Un canal s'active par oui ou non."));
        modules.insert(key, v.toBool());
    }
    if (modules.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez le canal à activer ou couper."));
    // Only switching e-mail on needs a configured sender; switching it off, or changing the other
    // channel, does not. A key absent from the map reads as false here.
    if (modules.value(QStringLiteral("email")).toBool() && !mailReadConfig(ctx).configured())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Renseignez et enregistrez d'abord l'adresse d'expédition, puis activez l'e-mail."));
    ctx.tx().merge(ctx.tenantPath(), {{QStringLiteral("modules"), modules}});
    // Read back from the store so that the answer gives the state of both channels, even when the
    // call named one. A channel never set reads as off.
    const QVariantMap stored =
        values::map(ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap()), QStringLiteral("modules"));
    return QVariantMap{{QStringLiteral("modules"),
                        QVariantMap{{QStringLiteral("whatsapp"), values::flag(stored, QStringLiteral("whatsapp"))},
                                    {QStringLiteral("email"), values::flag(stored, QStringLiteral("email"))}}}};
}

} // namespace

void addMailFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("getEmailConfig"), mailGetConfig, Access::admin());
    table.add(QStringLiteral("setEmailConfig"), mailSetConfig, Access::admin());
    table.add(QStringLiteral("sendTestEmail"), mailSendTest, Access::admin());
    table.add(QStringLiteral("sendEmailMessage"), mailSendMessage, Access::right(QStringLiteral("canEmailClient")));
    // Registered without an access rule of its own, since the condition depends on the request:
    // the right canEmailClient for a list of recipients, an administrator for an audience. Each of
    // the two functions behind it makes its check as its first step, and must keep doing so.
    table.add(QStringLiteral("sendEmailCampaign"), mailSendCampaign);
    table.add(QStringLiteral("sendProductCampaignEmail"), mailSendProductCampaign, Access::right(QStringLiteral("canProductCampaign")));
    table.add(QStringLiteral("setTenantModules"), mailSetModules, Access::admin());
}

} // namespace zerya::server
