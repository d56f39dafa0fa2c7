/*
 * Keeps a workspace's WhatsApp link and its message templates as documents, and prepares the
 * values a message needs before it leaves. The functions read and write through the
 * ServerTransaction they are given and do not commit it, so their writes take effect with the
 * caller's own. Template lookups build on findWhatsappTemplate, and the map it yields can go on to
 * requireTemplateParameters, which counts the placeholders in the stored components. For automatic
 * texts, messageVariableValues gathers the names and the greeting that renderMessageVariables then
 * puts into the text.
 */
#include "server/outbound/templates_store.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/message_tokens.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace zerya::server {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

// Digits like a platform identifier, the same for a workspace every time.
QString tpsStableDigits(const QString& tenantId, const char* salt, int length)
{
    // The salt goes in front of the workspace identifier, so one workspace gets different digits
    // for "waba" and for "phone" without anything being stored to keep them apart.
    const QByteArray hash =
        QCryptographicHash::hash((QByteArray(salt) + tenantId.toUtf8()), QCryptographicHash::Sha256);
    // The leading 1 keeps the result from starting with a zero. It counts towards the length: for
    // 15 digits, 14 bytes of the hash are used. SHA-256 gives 32 bytes, so a length above 33 would
    // come back shorter than asked.
    QString digits = QStringLiteral("1");
    for (const char byte : hash) {
        if (digits.size() >= length)
            break;
        // The cast matters where char is signed: a byte 0xC8 would be -56, and -56 % 10 is -6, a
        // character below '0'. Read as unsigned it is 200 and gives the digit 0.
        digits.append(QChar(u'0' + (static_cast<unsigned char>(byte) % 10)));
    }
    return digits;
}

} // namespace

QString whatsappTemplatesPath(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/templates");
}

QString whatsappAccountPath(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/whatsappAccount/account");
}

bool whatsappConnected(ServerTransaction& tx, const QString& tenantId)
{
    // A workspace without a document reads as an empty map and so counts as not connected, as does
    // a wabaId made of spaces.
    const QVariantMap tenant = tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap());
    return !text(map(tenant, QStringLiteral("whatsapp")), QStringLiteral("wabaId")).trimmed().isEmpty();
}

void requireWhatsappConnected(ServerTransaction& tx, const QString& tenantId)
{
    if (!whatsappConnected(tx, tenantId))
        throw HttpsError::failedPrecondition(QStringLiteral(
            "Aucun compte WhatsApp Business n'est raccordé à cette entreprise : renseignez son WABA ID dans Modèles."));
}

void linkSandboxWhatsapp(ServerTransaction& tx, const QString& tenantId, const QString& wabaId)
{
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    const QVariantMap tenant = tx.get(tenantPath).value_or(QVariantMap());
    const QVariantMap current = map(tenant, QStringLiteral("whatsapp"));
    // The first non-blank value of displayName, name and the workspace identifier is kept, so the
    // verified name below has something to fall back on even in a bare document.
    QString name = text(tenant, QStringLiteral("displayName")).trimmed();
    if (name.isEmpty())
        name = text(tenant, QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        name = tenantId;
    // The argument wins, then the identifier already stored, then the derived digits. A call
    // without an argument therefore keeps the link a workspace already has.
    QString waba = wabaId.trimmed();
    if (waba.isEmpty())
        waba = text(current, QStringLiteral("wabaId")).trimmed();
    if (waba.isEmpty())
        waba = tpsStableDigits(tenantId, "waba", 15);
    QString verified = text(current, QStringLiteral("verifiedName")).trimmed();
    if (verified.isEmpty())
        verified = name;
    // The verified name in place is kept, while the phone number identifier is computed again at
    // each call; it comes out the same because it depends on the workspace identifier and the salt
    // alone.
    const QVariantMap whatsapp{
        {QStringLiteral("wabaId"), waba},
        {QStringLiteral("verifiedName"), verified},
        {QStringLiteral("phoneNumberId"), tpsStableDigits(tenantId, "phone", 15)},
        {QStringLiteral("displayPhoneNumber"), QStringLiteral("+1 555 0100")},
        {QStringLiteral("sandbox"), true},
    };
    // Both documents are written in the caller's transaction, so the workspace's map and the
    // account's linked mark belong to the same commit.
    tx.merge(tenantPath, {{QStringLiteral("whatsapp"), whatsapp}});
    tx.merge(whatsappAccountPath(tenantId), {{QStringLiteral("linked"), true},
                                              {QStringLiteral("linkedAt"), FieldValue::serverTimestamp()},
                                              {QStringLiteral("unlinkedAt"), FieldValue::deleteField()}});
}

std::optional<QVariantMap> findWhatsappTemplate(ServerTransaction& tx, const QString& tenantId, const QString& name,
                                                const QString& language)
{
    cloud::QuerySpec spec;
    spec.collectionPath = whatsappTemplatesPath(tenantId);
    spec.filters = {{QStringLiteral("name"), cloud::FilterOp::Equal, name},
                    {QStringLiteral("language"), cloud::FilterOp::Equal, language}};
    // One document is enough. If several shared the name and language, nothing here would choose
    // between them.
    spec.limit = 1;
    const QList<cloud::local::StoredDoc> found = tx.query(spec);
    if (found.isEmpty())
        return std::nullopt;
    // The identifier is inserted after the stored fields are copied, so it replaces any field
    // called "id" in the document.
    QVariantMap out = found.first().data;
    out.insert(QStringLiteral("id"), found.first().id);
    // A review whose job was lost with a stopped server is over all the same.
    const std::optional<QDateTime> due = optionalDate(out, QStringLiteral("reviewDueAt"));
    // This changes the returned copy and not the document, which still says PENDING. A review due
    // at 10:00 reads as APPROVED from 10:00 on, the comparison being inclusive; without a due date
    // it stays PENDING.
    if (text(out, QStringLiteral("status")) == u"PENDING" && due && *due <= zerya::now())
        out.insert(QStringLiteral("status"), QStringLiteral("APPROVED"));
    return out;
}

QVariantMap requireApprovedWhatsappTemplate(ServerTransaction& tx, const QString& tenantId, const QString& name,
                                            const QString& language)
{
    // The status tested below is the one findWhatsappTemplate returns, so a template whose review
    // time has passed can be sent although its document has not changed.
    const std::optional<QVariantMap> stored = findWhatsappTemplate(tx, tenantId, name, language);
    if (!stored)
        throw HttpsError::notFound(
            QStringLiteral("Modèle « %1 » (%2) introuvable sur le compte WhatsApp.").arg(name, language));
    if (values::text(*stored, QStringLiteral("status")).toUpper() != u"APPROVED")
        throw HttpsError::failedPrecondition(
            QStringLiteral("Le modèle « %1 » n'est pas approuvé : il ne peut pas encore partir.").arg(name));
    return *stored;
}

QVariantMap whatsappTemplateRecord(const QString& id, const QVariantMap& stored)
{
    // The identifier comes from the caller, because the stored map need not hold it. A template
    // without a status is listed as PENDING, and one without a category as UTILITY.
    QVariantMap record{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), text(stored, QStringLiteral("name"))},
                       {QStringLiteral("language"), text(stored, QStringLiteral("language"))},
                       {QStringLiteral("status"), text(stored, QStringLiteral("status"), QStringLiteral("PENDING"))},
                       {QStringLiteral("category"), text(stored, QStringLiteral("category"), QStringLiteral("UTILITY"))},
                       {QStringLiteral("components"), list(stored, QStringLiteral("components"))}};
    const QString reason = text(stored, QStringLiteral("rejectedReason"));
    if (!reason.isEmpty())
        record.insert(QStringLiteral("rejected_reason"), reason);
    return record;
}

int whatsappTemplateVariableCount(const QVariantMap& stored)
{
    // Spaces inside the braces are accepted, so "{{ 2 }}" counts as 2. A named placeholder such as
    // "{{nom}}" does not match.
    static const QRegularExpression numbered(QStringLiteral("\\{\\{\\s*(\\d+)\\s*\\}\\}"));
    int count = 0;
    for (const QVariant& component : list(stored, QStringLiteral("components"))) {
        const QVariantMap c = values::asMap(component);
        const QString type = text(c, QStringLiteral("type")).toUpper();
        // Text in other components, such as a footer or buttons, does not add to the count.
        if (type != u"BODY" && type != u"HEADER")
            continue;
        QRegularExpressionMatchIterator it = numbered.globalMatch(text(c, QStringLiteral("text")));
        // The highest number is kept, not the number of matches: "{{1}} {{3}}" gives 3, and
        // "{{1}}" in both header and body gives 1. A number too large for an int converts to 0 and
        // changes nothing.
        while (it.hasNext())
            count = std::max(count, it.next().captured(1).toInt());
    }
    return count;
}

void requireTemplateParameters(const QVariantMap& stored, const QStringList& params)
{
    const int needed = whatsappTemplateVariableCount(stored);
    // Stops at the first gap: with 3 needed and the values "A" and " ", the message names {{2}}.
    // Values beyond the needed count are ignored.
    for (int i = 0; i < needed; ++i) {
        if (i >= params.size() || params.at(i).trimmed().isEmpty())
            throw HttpsError::invalidArgument(
                QStringLiteral("Le modèle « %1 » attend %2 variable(s) : renseignez la variable {{%3}}.")
                    .arg(text(stored, QStringLiteral("name")))
                    .arg(needed)
                    .arg(i + 1));
    }
}

QString salutationNow()
{
    return models::salutationAt(zerya::now().toLocalTime().time().hour());
}

QString messageAgentLabel(ServerTransaction& tx, const QString& tenantId, const QVariantMap& conversation,
                          const QString& fallback)
{
    const QString uid = text(conversation, QStringLiteral("assignedTo"));
    // The identifier becomes one segment of a document path. A slash would make it point at
    // another document, so such a value is passed over and the conversation's own name is used.
    if (!uid.isEmpty() && !uid.contains(QLatin1Char('/'))) {
        const QVariantMap user = tx.get(QStringLiteral("tenants/") + tenantId + QStringLiteral("/users/") + uid)
                                     .value_or(QVariantMap());
        const QString name = text(user, QStringLiteral("displayName")).trimmed();
        if (!name.isEmpty()) {
            const QString civility = text(user, QStringLiteral("civility")).trimmed().toLower();
            const QString prefix = civility == u"m"     ? QStringLiteral("M. ")
                                   : civility == u"mme" ? QStringLiteral("Mme ")
                                                        : QString();
            return prefix + name;
        }
    }
    // Reached when nobody is assigned, when the identifier was passed over, or when the user has
    // no display name. The result may still be empty if the fallback is.
    const QString assigned = text(conversation, QStringLiteral("assignedToName")).trimmed();
    return assigned.isEmpty() ? fallback.trimmed() : assigned;
}

QVariantMap messageVariableValues(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                  const QVariantMap& conversation, const QString& fallbackAgent)
{
    const QVariantMap workspace = tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap());
    // Stops at displayName, unlike linkSandboxWhatsapp, which goes on to the name and the
    // identifier. The company may thus be empty.
    QString company = text(map(workspace, QStringLiteral("whatsapp")), QStringLiteral("verifiedName")).trimmed();
    if (company.isEmpty())
        company = text(workspace, QStringLiteral("displayName")).trimmed();
    QString client = text(conversation, QStringLiteral("contactName")).trimmed();
    // \p{L} matches a letter of any script, accented ones included, so a name written without
    // Latin letters still counts as a name.
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    // A contact known only by the number has no name to greet.
    if (client == conversationId || client == text(conversation, QStringLiteral("phone")).trimmed() ||
        !client.contains(letter))
        client.clear();
    return {
        {QStringLiteral("salutation"), salutationNow()},
        {QStringLiteral("agent"), messageAgentLabel(tx, tenantId, conversation, fallbackAgent)},
        {QStringLiteral("entreprise"), company},
        {QStringLiteral("client"), client},
    };
}

QString renderMessageVariables(const QString& source, const QVariantMap& values)
{
    QMap<QString, QString> texts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        texts.insert(it.key(), asText(it.value()));
    return models::renderMessageTokens(source, texts);
}

} // namespace zerya::server
