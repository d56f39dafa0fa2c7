#pragma once

// Members of the team asking the agent about the business from their own
// WhatsApp: who is recognised by the number, the figures their account may
// already see in the application, and what the model is told. Reading runs
// on the backend's worker; the prompt is a pure function.

#include "server/ai/ai_agent_prompt.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

class ServerTransaction;

struct StaffMember {
    QString uid;
    QString name;
    QVariantMap profile; // tenants/{t}/users/{uid}, read at each message
};

// The account behind a conversation's number: an active worker record with a
// linked account, else a member whose profile phone is that number. The
// clock-in station and anyone else are nobody.
std::optional<StaffMember> recognisedStaff(ServerTransaction& tx, const QString& tenantId,
                                           const QString& conversationId);

struct StaffDomainFigures {
    QString key;   // "ventes", "caisse", …
    QString label; // as the settings screen names it
    QStringList lines;
};

// The open domains this account's screens show, with their figures.
QList<StaffDomainFigures> staffFigures(ServerTransaction& tx, const QString& tenantId, const StaffMember& who,
                                       const AgentSettings& settings, const QDateTime& now);

QList<ChatTurn> staffPrompt(const QString& businessName, const StaffMember& who,
                            const QList<StaffDomainFigures>& figures, const QString& knowledge,
                            const QString& question, const QDateTime& now);

// The reply when no provider can be called.
inline const QString kStaffNoProviderReply =
    QStringLiteral("Je ne peux pas répondre pour le moment : aucun service d'IA n'est actif. Réessayez plus tard.");

} // namespace zerya::server
