/*
 * Reads and writes a workspace's interventions, their notice settings and the notice sent to a
 * client, all through one document store. Identifiers that become part of a path are checked
 * first, so a bad one throws before the store is asked for anything. Both period reads go through
 * fetchPeriod, which asks for one record past its cap to learn whether older ones exist. The
 * repository keeps no results between calls. sendNotice makes two writes in a fixed order, the
 * message and then the conversation's preview.
 */
#include "operations/data/intervention_repository.h"

#include "base/errors.h"
#include "common/cloud/safe_reads.h"
#include "operations/data/intervention_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QRegularExpression>
#include <QSet>

namespace zerya::data {

namespace {

using cloud::FilterOp;

// Refused before any path is built from it.
void interventionCheckId(const QString& id, const char* what)
{
    // The message names the kind of identifier, not its value: "a/b" checked as "conversation"
    // gives "Identifiant invalide : conversation".
    if (!interventionIdValid(id))
        throw UserFacingError(QStringLiteral("Identifiant invalide : %1").arg(QString::fromLatin1(what)));
}

} // namespace

// True for an identifier that can stand as one path segment. "" and "  " are refused, and so is
// "a/b", whose slash would add a segment and point at another place. Trimming serves the test
// only: " ab " passes and is used with its spaces.
bool interventionIdValid(const QString& id)
{
    return !id.trimmed().isEmpty() && !id.contains(QLatin1Char('/'));
}

// The workspace id is not checked here, so construction accepts a bad one; the methods check it
// before they build a path.
InterventionRepository::InterventionRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<InterventionPeriod> InterventionRepository::fetchPeriod(std::optional<QString> uid, QDateTime from,
                                                                    QDateTime to) const
{
    interventionCheckId(m_tenantId, "espace");
    cloud::Query query = m_documents->collection(cloudpath::interventions(m_tenantId));
    // An unset uid and an empty one both mean no filter, hence everyone's records. fetchMine has
    // to stop an empty uid before it gets here.
    if (uid && !uid->isEmpty())
        query = query.where(QStringLiteral("byUid"), FilterOp::Equal, *uid);
    // Newest first, one past the cap to know whether older ones were left out.
    query = query.where(QStringLiteral("at"), FilterOp::GreaterOrEqual, from.toUTC())
                .where(QStringLiteral("at"), FilterOp::LessOrEqual, to.toUTC())
                .orderBy(QStringLiteral("at"), true)
                .limit(kPeriodLimit + 1);
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    InterventionPeriod out;
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        // Reached only when the extra record came back: 1001 matches give 1000 items and the flag,
        // while exactly 1000 give 1000 items without it.
        if (out.items.size() == kPeriodLimit) {
            out.tronque = true;
            break;
        }
        out.items << models::Intervention::fromMap(doc.id, doc.data);
    }
    co_return out;
}

QCoro::Task<InterventionPeriod> InterventionRepository::fetchMine(QString uid, QDateTime from, QDateTime to) const
{
    // An empty uid would read everyone's.
    if (uid.isEmpty())
        co_return InterventionPeriod{};
    std::optional<QString> who = uid;
    co_return co_await fetchPeriod(who, from, to);
}

QCoro::Task<InterventionPeriod> InterventionRepository::fetchAll(std::optional<QString> uid, QDateTime from,
                                                                 QDateTime to) const
{
    co_return co_await fetchPeriod(uid, from, to);
}

QCoro::Task<models::InterventionSettings> InterventionRepository::fetchSettings() const
{
    interventionCheckId(m_tenantId, "espace");
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::interventionSettings(m_tenantId));
    const cloud::DocumentSnapshot doc = co_await services::safeGetDoc(ref);
    // There is no test for a missing document: fromMap decides the values from whatever data the
    // snapshot holds.
    co_return models::InterventionSettings::fromMap(doc.data);
}

QCoro::Task<QStringList> InterventionRepository::myDescriptions(QString uid) const
{
    interventionCheckId(m_tenantId, "espace");
    if (uid.isEmpty())
        co_return QStringList{};
    // The window counts records read, not distinct texts, so 300 records sharing one description
    // give a single suggestion.
    const cloud::Query query = m_documents->collection(cloudpath::interventions(m_tenantId))
                                   .where(QStringLiteral("byUid"), FilterOp::Equal, uid)
                                   .orderBy(QStringLiteral("at"), true)
                                   .limit(kSuggestionsWindow);
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QStringList out;
    QSet<QString> seen;
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        const QVariant raw = doc.data.value(QStringLiteral("description"));
        // A value that is not a string counts as blank and is skipped, rather than being converted
        // to text and suggested.
        const QString text = raw.typeId() == QMetaType::QString ? raw.toString().trimmed() : QString();
        if (text.isEmpty())
            continue;
        // Lower case is used for comparing only. With "Pose vitre" read first and "pose vitre "
        // after it, the list keeps "Pose vitre", the newer spelling.
        const QString key = text.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << text;
    }
    co_return out;
}

QCoro::Task<QString> InterventionRepository::add(models::Intervention intervention) const
{
    interventionCheckId(m_tenantId, "espace");
    QVariantMap data = intervention.toMap();
    // Replaces any `at` that toMap produced, so a date set by the caller is not what gets stored.
    data.insert(QStringLiteral("at"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference collection = m_documents->collection(cloudpath::interventions(m_tenantId));
    const cloud::DocumentReference ref = co_await collection.add(data);
    co_return ref.id();
}

QCoro::Task<void> InterventionRepository::remove(QString id) const
{
    interventionCheckId(m_tenantId, "espace");
    interventionCheckId(id, "intervention");
    const cloud::DocumentReference ref = m_documents->collection(cloudpath::interventions(m_tenantId)).doc(id);
    co_await ref.remove();
}

QCoro::Task<void> InterventionRepository::saveSettings(std::optional<bool> notify, std::optional<QString> templateName,
                                                       std::optional<QString> templateLang) const
{
    interventionCheckId(m_tenantId, "espace");
    // An unset argument leaves its field out of the map, and the merge then keeps the stored
    // value. An empty string is still a value: passing "" as templateName overwrites the stored
    // name.
    QVariantMap data;
    if (notify)
        data.insert(QStringLiteral("notifyClient"), *notify);
    if (templateName)
        data.insert(QStringLiteral("templateName"), *templateName);
    if (templateLang)
        data.insert(QStringLiteral("templateLang"), *templateLang);
    // Nothing was given, so no write is made; the workspace id has been checked all the same.
    if (data.isEmpty())
        co_return;
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::interventionSettings(m_tenantId));
    co_await ref.set(data, true);
}

QCoro::Task<std::optional<models::Conversation>> InterventionRepository::conversation(QString conversationId) const
{
    interventionCheckId(m_tenantId, "espace");
    interventionCheckId(conversationId, "conversation");
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::conversation(m_tenantId, conversationId));
    const cloud::DocumentSnapshot doc = co_await services::safeGetDoc(ref);
    if (!doc.exists)
        co_return std::nullopt;
    // The data comes before the id here, the reverse of Intervention::fromMap.
    co_return models::Conversation::fromMap(doc.data, doc.id);
}

QCoro::Task<bool> InterventionRepository::sendNotice(InterventionNotice notice) const
{
    // Comes before the identifier checks: with the window closed and no template the answer is
    // false, even for an invalid conversation id.
    if (!notice.windowOpen && notice.templateName.isEmpty())
        co_return false;
    interventionCheckId(m_tenantId, "espace");
    interventionCheckId(notice.conversationId, "conversation");
    QVariantMap message{
        {QStringLiteral("conversationId"), notice.conversationId},
        {QStringLiteral("direction"), QStringLiteral("outgoing")},
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("agentName"), notice.technicianName},
        {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()},
    };
    if (notice.windowOpen) {
        message.insert(QStringLiteral("type"), QStringLiteral("text"));
        message.insert(QStringLiteral("text"), notice.text);
    } else {
        // Template parameters may not hold line breaks or runs of spaces.
        static const QRegularExpression runs(QStringLiteral("\\s+"));
        // Works on a copy, because replace changes the string in place and the preview below still
        // needs the text as made. "Bonjour\n\nvisite  faite " becomes "Bonjour visite faite".
        const QString parameter = QString(notice.text).replace(runs, QStringLiteral(" ")).trimmed();
        const QVariantMap param{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), parameter}};
        // The whole text travels as the single parameter of the template's body, so the chosen
        // template has to take exactly one.
        const QVariantMap body{{QStringLiteral("type"), QStringLiteral("body")},
                               {QStringLiteral("parameters"), QVariantList{param}}};
        message.insert(QStringLiteral("type"), QStringLiteral("template"));
        message.insert(QStringLiteral("templateName"), notice.templateName);
        message.insert(QStringLiteral("templateLang"),
                       notice.templateLang.isEmpty() ? QStringLiteral("fr") : notice.templateLang);
        message.insert(QStringLiteral("templateComponents"), QVariantList{body});
        message.insert(QStringLiteral("text"), parameter);
    }
    const cloud::CollectionReference messages =
        m_documents->collection(cloudpath::messages(m_tenantId, notice.conversationId));
    // The message goes first: if this write throws, the preview is left alone and does not
    // announce a message that was never stored.
    const cloud::DocumentReference added = co_await messages.add(message);
    Q_UNUSED(added);
    const QVariantMap preview{
        {QStringLiteral("lastMessagePreview"), QStringLiteral("Vous : ") + notice.text},
        {QStringLiteral("lastMessageTime"), cloud::FieldValue::serverTimestamp()},
        {QStringLiteral("lastFromMe"), true},
    };
    const cloud::DocumentReference conversationRef =
        m_documents->doc(cloudpath::conversation(m_tenantId, notice.conversationId));
    // Merged, so the conversation's other fields survive the update of these three.
    co_await conversationRef.set(preview, true);
    co_return true;
}

} // namespace zerya::data
