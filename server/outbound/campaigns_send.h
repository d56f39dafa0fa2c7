#pragma once

// The sending side of campaigns, shared by the broadcast function and the
// scheduled sends: who an audience reaches among the workspace's
// conversations, the template message each recipient gets, and the
// campaign record `tenants/{t}/campaigns/{id}` that the application follows
// live, with its counts.
//
// A campaign sent in batches keeps its recipients, chosen once at its first
// batch, in `tenants/{t}/campaigns/{id}/queue/recipients` (`ids`, `next`):
// later batches continue that list whatever the conversations became.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

#include "base/subscription.h"

namespace zerya::server {

class ServerEnvironment;
class ServerTransaction;

namespace campaigns {

// An audience as the application's send screens describe it; every
// condition given must hold.
struct AudienceQuery {
    QStringList stages; // a conversation at any one of them
    QString city;       // the branch
    std::optional<int> minDays;
    std::optional<int> maxDays;
    int tzOffsetMinutes = 0;  // the caller's calendar, for ages and "today"
    bool followUpDue = false; // only conversations whose follow-up is due by the end of today
    bool fromNumbers = false; // exactly `phones`, conversations or not
    QStringList phones;
    QString ownerUid;         // a sales agent reaches only the conversations assigned to them
    bool withEmailOnly = false;
};

struct Recipient {
    QString conversationId;
    QString contactName;
    QString phone;
    QString email;
    QString entreprise;
    std::optional<int> days; // since the contact arrived, when known
};

struct Audience {
    qint64 total = 0;    // the workspace's reachable conversations, before the filters
    qint64 net = 0;      // who gets the message
    qint64 filtered = 0; // those that pass the filters
    qint64 lost = 0;     // of those, at a lost stage that the filters did not ask for
    qint64 workers = 0;  // of those, members of the workspace's own team
    qint64 noDate = 0;   // left out by an age bound for want of an arrival date
    QList<Recipient> recipients; // who gets the message, newest conversation first
    // Only their conversations and ages, in the same order, when asked for
    // (AudienceDetail::Ids; the first `firstIds` of them): the recipients
    // are then left empty, but for a list of numbers, read whole anyway.
    QStringList ids;
    QList<std::optional<int>> days;
};

enum class AudienceDetail {
    Recipients, // each recipient with their names and numbers
    Ids,        // their conversations only
    Counts,     // the counts only
};

// Reads the workspace's conversations once; with the server's kept
// audience book (env given, the server running), the counts and the
// conversations come from it without reading them.
Audience selectAudience(ServerTransaction& tx, const QString& tenantId, const AudienceQuery& query,
                        const QDateTime& now, AudienceDetail detail = AudienceDetail::Recipients,
                        const ServerEnvironment* env = nullptr, qsizetype firstIds = -1);

// A recipient as their conversation names them.
Recipient recipientOf(const QString& conversationId, const QVariantMap& conversation);

// Starts the audience book of every workspace's conversations.
void startAudienceBook(ServerEnvironment& env, std::vector<Subscription>& out);

// The caller's offset from UTC in minutes, as the application sends it
// ("tzOffset"); the machine's own when absent.
int tzOffsetArgument(const QVariantMap& data);
// The digits of a phone number; empty when fewer than 8 remain.
QString phoneDigits(const QString& text);

// What every recipient of one template campaign gets.
struct TemplateSend {
    QString templateName;
    QString templateLang = QStringLiteral("fr");
    QStringList params;
    QString renderedBody;
    QString header;
    QString footer;
    QStringList buttons;
    QString headerImageUrl;
    QString agentName;
    QString freeText;         // a plain text message instead of the template
    QString tagWithStage;     // recipients are moved to this stage
    bool advanceFollowUp = false; // the due follow-up counts as made
};

// The outgoing message document of one recipient (writeOutgoingMessage adds
// direction, status and times): the template, or the free text when set.
QVariantMap templateMessage(const TemplateSend& send, const QString& campaignId);

// The campaign record as created, before any send.
struct CampaignStart {
    QString channel = QStringLiteral("whatsapp");
    QString templateName;
    QString templateLang;
    QString audience; // readable
    QString city;
    qint64 recipients = 0;
    qint64 noDate = 0;
    QString byUid;
    QString byName;
    QString source; // "broadcast", "scheduled"
};

QString campaignPath(const QString& tenantId, const QString& campaignId);
QString campaignQueuePath(const QString& tenantId, const QString& campaignId);

// Writes the record and its queue of recipients into tx.
void createCampaign(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                    const CampaignStart& start, const QStringList& conversationIds);

struct BatchOutcome {
    int queued = 0;
    int failed = 0;
    qint64 remaining = 0;
    QStringList messagePaths;
};

// Sends the next `count` recipients of the campaign's queue: the messages,
// the campaign's counts and the queue's position go into tx together, so
// that no message is sent without the queue moving past it.
BatchOutcome sendNextBatch(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                           const TemplateSend& send, int count);

// Moves the campaign's delivered, failed and sent counts as the WhatsApp
// sandbox moves these messages, for as long as some are still on their way.
void followDelivery(ServerEnvironment& env, const QString& tenantId, const QString& campaignId,
                    const QStringList& messagePaths);

// "Étape « Clients »", "Tous les contacts", "Fichier de 12 numéros" …
QString describeAudience(const AudienceQuery& query);

} // namespace campaigns

} // namespace zerya::server
