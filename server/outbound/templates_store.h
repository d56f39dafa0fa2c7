#pragma once

// The workspace's WhatsApp templates and account as the server keeps them in
// place of the WhatsApp Business platform, for the functions of other
// families too (sending a template, signing a workspace up).
//
// - tenants/{t}/templates/{id}: one template per document (name, language,
//   category, status, components, revision…); the members read them (the
//   rules of templates sent by other systems name them), only functions write.
// - tenants/{t}/whatsappAccount/account: the number's business profile,
//   calling, analytics switch; server-only.
// - tenants/{t}, map `whatsapp`: wabaId, verifiedName, phone number id and
//   display number, which the application reads; a non-empty wabaId is what
//   "connected" means.
// - serverSettings/whatsapp: the platform's Meta App ID.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

class FunctionTable;
class ServerTransaction;

QString whatsappTemplatesPath(const QString& tenantId);
QString whatsappAccountPath(const QString& tenantId);

// Whether a WhatsApp Business account is linked to the workspace.
bool whatsappConnected(ServerTransaction& tx, const QString& tenantId);
// FAILED_PRECONDITION, with the way to link one, when none is.
void requireWhatsappConnected(ServerTransaction& tx, const QString& tenantId);

// Links the workspace to the sandbox's account: writes its `whatsapp` map
// (wabaId when none, verified name, phone number) and clears an unlinking.
// wabaId empty: a made-up one, stable for the workspace.
void linkSandboxWhatsapp(ServerTransaction& tx, const QString& tenantId, const QString& wabaId = {});

// The template stored under this name and language (exact), any status
// (one whose review is over reads "APPROVED"). The map holds "id" besides
// the stored fields.
std::optional<QVariantMap> findWhatsappTemplate(ServerTransaction& tx, const QString& tenantId, const QString& name,
                                                const QString& language);

// The same, for a send: NOT_FOUND when missing, FAILED_PRECONDITION until
// its review approved it.
QVariantMap requireApprovedWhatsappTemplate(ServerTransaction& tx, const QString& tenantId, const QString& name,
                                            const QString& language);

// The template's record as "listTemplates" gives it (id, name, language,
// status, category, components, and rejected_reason when rejected).
QVariantMap whatsappTemplateRecord(const QString& id, const QVariantMap& stored);

// How many numbered variables ({{1}}, {{2}}…) the template's header and
// body hold: the highest number.
int whatsappTemplateVariableCount(const QVariantMap& stored);
// INVALID_ARGUMENT, as the platform refuses it, unless every variable of
// the template has a non-empty value.
void requireTemplateParameters(const QVariantMap& stored, const QStringList& params);

// Fills {salutation}, {agent}, {entreprise} and {client} (any letter case)
// and tidies the holes that empty values leave, as automatic messages are
// sent. values are keyed by the lower-case names.
QString renderMessageVariables(const QString& text, const QVariantMap& values);
// "Bonjour" before noon, "Bon après-midi" until 18h, then "Bonsoir", at the
// machine's local hour.
QString salutationNow();
// The name {agent} becomes: the assigned user's, with the courtesy title of
// their account, else the conversation's assignedToName, else the fallback.
QString messageAgentLabel(ServerTransaction& tx, const QString& tenantId, const QVariantMap& conversation,
                          const QString& fallback);
// The values of the four variables for a message to this conversation:
// the greeting of the hour, the agent as above, the company's name as
// WhatsApp shows it (verified name, else display name), the contact's name
// unless it is only the number.
QVariantMap messageVariableValues(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                  const QVariantMap& conversation, const QString& fallbackAgent);

// The messages an automatic message leaves as (its stored content: text,
// media, buttons or list), the text's variables filled for this
// conversation; none for a content with neither text nor media. Throws
// HttpsError on a content it cannot read.
QList<QVariantMap> automaticMessages(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                     const QVariantMap& conversation, const QVariantMap& content,
                                     const QString& fallbackAgent);

// The account's functions (templates_account.cpp).
void addWhatsappAccountFunctions(FunctionTable& table);

} // namespace zerya::server
