/*
 * Reads, searches and edits a tenant's conversations in the document store and writes outgoing
 * messages into them. Most sends start from commonKeys, store a message as "pending" and merge a
 * preview into the parent conversation. A media file takes a longer path: sendMediaFile copies it,
 * notes it on the device, writes the message as "queued" and starts a detached upload that later
 * fills in the address and sets "pending". reprendreMediasEnAttente restarts uploads from those
 * notes and annulerEnvoi stops one. Uploads share a process-wide set of ids and the repository's
 * Transferts, and a note must exist before its message is written.
 */
#include "sync/data/firestore_chat_repository.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/ids.h"
#include "base/log.h"
#include "base/text.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/network_service.h"
#include "common/cloud/safe_reads.h"
#include "common/models/search_folding.h"
#include "common/cloud/storage_media.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/storage.h"
#include "platform/paths/standard_paths.h"
#include "sync/data/stage_fields.h"
#include "sync/data/sync_paths.h"
#include "sync/data/transferts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace zerya::data {

using cloud::CollectionReference;
using cloud::DocumentReference;
using cloud::DocumentSnapshot;
using cloud::FieldValue;
using cloud::FilterOp;
using cloud::Query;
using cloud::QuerySnapshot;
using models::Conversation;
using models::MessageType;

namespace {

constexpr char kFicheTag[] = "[FICHE]";
constexpr char kEnvoiTag[] = "[ENVOI]";
// Firestore caps the number of values an "in" filter may hold, so fichesParIds cuts longer id
// lists into groups of this size.
constexpr int kIdsPerQuery = 30;
// Messages read and removed per round when a conversation is deleted by hand. A page shorter than
// this also tells the loop that it has reached the end.
constexpr int kDeletePage = 400;
// Upper bound on the conversations one company edit is copied to; the edited conversation counts
// towards it when the query returns it.
constexpr int kPropagationLimit = 120;
// Cap for the company, client number and e-mail queries of a prefix search. The name and phone
// queries use the caller's limit instead.
constexpr int kPrefixSideLimit = 20;

const QString kOutgoing = QStringLiteral("outgoing");
// A message is "queued" while its file still has to go up from this device, "pending" once its
// document is complete, and "failed" when the upload ended in an error or the file is gone.
const QString kPending = QStringLiteral("pending");
const QString kQueued = QStringLiteral("queued");
const QString kFailed = QStringLiteral("failed");
const QString kOctetStream = QStringLiteral("application/octet-stream");
const QString kNoSource = QStringLiteral("aucune source pour le téléversement");

// Absent, empty and whitespace-only values count alike, so each of them clears the city in
// updateCity.
bool isBlank(const std::optional<QString>& v)
{
    return !v || v->trimmed().isEmpty();
}

// Goes only into the preview kept on the conversation; the message's own text is stored without
// it.
QString vous(const QString& preview)
{
    return QStringLiteral("Vous : ") + preview;
}

struct MediaLabel {
    QString type;    // the message type written
    QString preview; // after "Vous : "
};

MediaLabel mediaLabelOf(MessageType type)
{
    switch (type) {
    case MessageType::Image:
        return {QStringLiteral("image"), QStringLiteral("📷 Photo")};
    case MessageType::Video:
        return {QStringLiteral("video"), QStringLiteral("🎬 Vidéo")};
    case MessageType::Audio:
        return {QStringLiteral("audio"), QStringLiteral("🎤 Message vocal")};
    // Text and other types without a label of their own fall here, so whatever goes through this
    // function is written with a media type.
    default:
        return {QStringLiteral("document"), QStringLiteral("📄 Document")};
    }
}

// Answering clears the unread mark and the response-time marks.
QVariantMap fullSet(const QString& preview)
{
    // The two sla marks are written as null on purpose: in a merging write a null replaces the old
    // value, whereas a key left out would keep it.
    return QVariantMap{
        {QStringLiteral("lastMessagePreview"), preview},
        {QStringLiteral("lastMessageTime"), FieldValue::serverTimestamp()},
        {QStringLiteral("lastFromMe"), true},
        {QStringLiteral("unreadCount"), 0},
        {QStringLiteral("hasUnread"), false},
        {QStringLiteral("slaWarnedAt"), QVariant()},
        {QStringLiteral("slaEscalatedAt"), QVariant()},
    };
}

// Used for contact cards and locations. Since it is merged, the unread count, the unread flag and
// the sla marks it leaves out stay as they are on the conversation.
QVariantMap shortSet(const QString& preview)
{
    return QVariantMap{
        {QStringLiteral("lastMessagePreview"), preview},
        {QStringLiteral("lastMessageTime"), FieldValue::serverTimestamp()},
        {QStringLiteral("lastFromMe"), true},
    };
}

// The extension of a path or a user's file name: only its base name is
// looked at, and only a plain extension is kept, so neither a folder's dot
// nor odd characters reach a storage name.
QString extensionOfPath(const QString& path)
{
    return services::extensionSure(services::nomDeFichierSur(path));
}

// The extensions of sent media without one of their own.
const QHash<QString, QString>& outboxMediaExtensions()
{
    // Built at the first call and kept until the process ends, so handing out a reference is fine.
    static const QHash<QString, QString> byType{
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},  {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")}, {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral(".m4a")},   {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},  {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
        {QStringLiteral("application/pdf"), QStringLiteral(".pdf")},
    };
    return byType;
}


// The shortest text that reads back to the same number, ".0" kept on whole ones.
QString shortestNumber(double value)
{
    // The 'f' format never switches to an exponent, so 0.00001 stays plain in a map link. 48 gives
    // "48" and becomes "48.0", while 2.35 already has its point. The test for 'n' leaves "nan" and
    // "inf" without a suffix.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

Conversation conversationFrom(const DocumentSnapshot& snapshot)
{
    return Conversation::fromMap(snapshot.data, snapshot.id);
}

void sortNewestFirst(QList<Conversation>& list)
{
    // A stable sort keeps conversations with equal times in the order they came in, so a prefix
    // search still shows name matches before company matches among them.
    std::stable_sort(list.begin(), list.end(), [](const Conversation& a, const Conversation& b) {
        return a.lastMessageTime > b.lastMessageTime;
    });
}

QStringList textsOf(const QVariant& value)
{
    QStringList out;
    // toString gives an empty string for an element it can't convert, so the result has one entry
    // per element of the list.
    for (const QVariant& v : values::asList(value))
        out.append(v.toString());
    return out;
}

// An empty word list gives true, which is what lets a one-word search accept each document the
// store returned. Words must equal a token exactly: "dup" doesn't match the token "dupont".
bool containsAll(const QStringList& tokens, const QStringList& words)
{
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return tokens.contains(w); });
}

// Media uploads ----------------------------------------------------------------------
// They outlive the call that starts them, so they hold what they need, never
// the repository.

// Through the collections, so a bad identifier is refused before any write.
DocumentReference conversationIn(const std::shared_ptr<cloud::DocumentStore>& store, const QString& tenantId,
                                 const QString& conversationId)
{
    return store->collection(cloudpath::conversations(tenantId)).doc(conversationId);
}

DocumentReference messageIn(const std::shared_ptr<cloud::DocumentStore>& store, const QString& tenantId,
                            const QString& conversationId, const QString& messageId)
{
    return conversationIn(store, tenantId, conversationId).collection(QStringLiteral("messages")).doc(messageId);
}

// Copied into each upload's coroutine frame, where the shared pointers keep the services and the
// transfer register alive until the upload ends. documents comes from documents(), which throws
// rather than give null; storage may be null, and televerserEtEnvoyer checks for it.
struct UploadContext {
    std::shared_ptr<cloud::DocumentStore> documents;
    std::shared_ptr<cloud::Storage> storage;
    QString tenantId;
    std::shared_ptr<Transferts> uploads;
};

// Messages whose upload runs in this process: a second resume leaves them alone.
QSet<QString>& uploadsInFlight()
{
    // Filled by televerserEtEnvoyer and read by reprendreMediasEnAttente without a lock, so both
    // have to run on the same thread.
    static QSet<QString> ids;
    return ids;
}

// Reads the message before writing, because a cancelled upload has had its document removed and
// there is nothing left to mark. Errors are logged and go no further, since nobody awaits the
// upload that calls this.
QCoro::Task<void> markFailed(DocumentReference message, QString messageId)
{
    try {
        const DocumentSnapshot snapshot = co_await message.get();
        if (!snapshot.exists)
            co_return;
        QVariantMap fields;
        fields.insert(QStringLiteral("status"), kFailed);
        co_await message.update(fields);
        // Dropped only after the status is written: if the update throws, the note stays and a
        // later resume can settle the message.
        oublierMediaEnAttente(messageId);
    } catch (const std::exception& e) {
        zlog(kEnvoiTag, QStringLiteral("statut d'échec de %1 non écrit : %2").arg(messageId, QString::fromUtf8(e.what())));
    }
}

// Sends one file up, then completes its message with the download address. Arguments are taken by
// value because the callers start this without awaiting it, and their locals may be gone while it
// is suspended. Errors from the upload and from the final update are caught, and end in markFailed
// unless the session is over.
QCoro::Task<void> televerserEtEnvoyer(UploadContext context, QString conversationId, QString messageId, QString path,
                                      QString extension, QString mimeType)
{
    const DocumentReference message = messageIn(context.documents, context.tenantId, conversationId, messageId);
    // Done before the first suspension. A QCoro task runs at once up to that point, so by the time
    // the caller goes on, a resume already finds the id here.
    uploadsInFlight().insert(messageId);
    std::shared_ptr<cloud::UploadTask> task;
    // A catch handler can't contain co_await, and markFailed has to be awaited, so the exception
    // is kept and dealt with after the block.
    std::exception_ptr failure;
    try {
        // A fresh UUID names each object, so sending the same message up again never writes over
        // the object of an earlier attempt.
        const QString objectPath = cloudpath::outboxObject(context.tenantId, newUuid() + extension);
        const QFileInfo file(path);
        if (!file.isFile())
            throw ChatRepositoryException(kNoSource);
        // Thrown inside the try, so a session without storage ends like a failed upload and the
        // message shows it.
        if (!context.storage)
            throw cloud::StorageException(QStringLiteral("unknown"), QStringLiteral("Stockage indisponible."));
        task = context.storage->putFile(objectPath, path, mimeType);
        // Registered under the message id, the key by which annulerEnvoi looks up the transfer to
        // stop.
        context.uploads->suivre(messageId, task, file.size());
        co_await task->result();
        context.uploads->oublierTache(messageId, task.get());
        const QString url = co_await context.storage->downloadUrl(objectPath);
        // The address and the new status go in one update, so no reader sees "pending" on a
        // message that has no mediaUrl yet.
        QVariantMap fields;
        fields.insert(QStringLiteral("mediaUrl"), url);
        fields.insert(QStringLiteral("status"), kPending);
        co_await message.update(fields);
        // The note may go only now that the document is complete. Dropped earlier, a crash in
        // between would leave a queued message that no resume takes up.
        oublierMediaEnAttente(messageId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed after success and failure alike; an id left here would make each later resume in
    // this process skip the message.
    uploadsInFlight().remove(messageId);
    if (!failure)
        co_return;
    // Tested before the failure is recorded, because an interrupted transfer also arrives here as
    // an exception and markFailed would drop the note the next session needs.
    if (context.uploads->interrompu()) {
        // Signed out: the device preference keeps the file for the next session to restart.
        zlog(kEnvoiTag, QStringLiteral("téléversement de %1 interrompu par la fin de session").arg(messageId));
        co_return;
    }
    zlog(kEnvoiTag, QStringLiteral("téléversement de %1 en échec : %2").arg(messageId, errorText(failure)));
    // With a task, its pointer goes along with the id. Without one, the failure came before
    // putFile returned and only the message id is there to clear.
    if (task)
        context.uploads->oublierTache(messageId, task.get());
    else
        context.uploads->oublier(messageId);
    co_await markFailed(message, messageId);
}

} // namespace

// Construction -----------------------------------------------------------------------

QString FirestoreChatRepository::defaultMapSearchUrl()
{
    return QStringLiteral("https://maps.google.com/");
}

// Without a cloud app both services are null and the object can still be built: documents() then
// throws when it is first needed.
FirestoreChatRepository::FirestoreChatRepository(QString tenantId, QString agentName)
    : FirestoreChatRepository(std::move(tenantId), std::move(agentName),
                              cloud::hasCloudApp() ? cloud::cloudServices().documents : nullptr,
                              cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr)
{
}

// A null uploads gives the repository a register of its own; passing one in lets the caller see
// and stop the same transfers.
FirestoreChatRepository::FirestoreChatRepository(QString tenantId, QString agentName,
                                                 std::shared_ptr<cloud::DocumentStore> documents,
                                                 std::shared_ptr<cloud::Storage> storage,
                                                 std::shared_ptr<Transferts> uploads)
    : m_tenantId(std::move(tenantId)), m_agentName(agentName.trimmed()), m_documents(std::move(documents)),
      m_storage(std::move(storage)), m_uploads(uploads ? std::move(uploads) : std::make_shared<Transferts>()),
      m_mapSearchUrl(defaultMapSearchUrl())
{
    // Keeps the agentName written on each message from being empty, also when the given name is
    // only spaces.
    if (m_agentName.isEmpty())
        m_agentName = QStringLiteral("Vous");
}

FirestoreChatRepository::~FirestoreChatRepository() = default;

// The members reach the store through here, so a missing service shows up as an "unavailable"
// error instead of a null pointer. In a coroutine the exception reaches whoever awaits it;
// watchCounters is a plain function and throws straight at its caller.
std::shared_ptr<cloud::DocumentStore> FirestoreChatRepository::documents() const
{
    if (!m_documents) {
        throw cloud::FirestoreException(QStringLiteral("unavailable"),
                                        QStringLiteral("Le service des discussions n'est pas disponible."));
    }
    return m_documents;
}

// Unlike documents(), this may return null; the check is left to the upload, which turns it into a
// failed message.
std::shared_ptr<cloud::Storage> FirestoreChatRepository::storage() const
{
    return m_storage;
}

DocumentReference FirestoreChatRepository::conversationRef(const QString& conversationId) const
{
    return conversationIn(documents(), m_tenantId, conversationId);
}

CollectionReference FirestoreChatRepository::messagesOf(const QString& conversationId) const
{
    return conversationRef(conversationId).collection(QStringLiteral("messages"));
}

DocumentReference FirestoreChatRepository::messageRef(const QString& conversationId, const QString& messageId) const
{
    return messageIn(documents(), m_tenantId, conversationId, messageId);
}

// The fields an outgoing message starts from; each sender adds its own. The server fills in
// timestamp when it stores the write, while clientAt comes from this device's clock, in UTC, and
// has a value at once.
QVariantMap FirestoreChatRepository::commonKeys(const QString& conversationId, const QString& type,
                                                const QString& text, const QString& status) const
{
    return QVariantMap{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("direction"), kOutgoing},
        {QStringLiteral("type"), type},
        {QStringLiteral("text"), text},
        {QStringLiteral("timestamp"), FieldValue::serverTimestamp()},
        {QStringLiteral("clientAt"), zerya::now().toUTC()},
        {QStringLiteral("status"), status},
        {QStringLiteral("agentName"), m_agentName},
    };
}

// The store picks the id, so two calls make two messages. Senders that need the id beforehand,
// such as sendTextAs and sendMediaFile, don't go through here.
QCoro::Task<void> FirestoreChatRepository::addMessage(QString conversationId, QVariantMap data)
{
    const CollectionReference messages = messagesOf(conversationId);
    co_await messages.add(data);
}

// Merges: keys that aren't given keep their value, nested maps are merged key by key, and a
// missing document is created. Clearing a field therefore takes an explicit null or deleteField.
QCoro::Task<void> FirestoreChatRepository::mergeConversation(QString conversationId, QVariantMap fields)
{
    const DocumentReference ref = conversationRef(conversationId);
    co_await ref.set(fields, true);
}

// The function's reply is dropped: callers learn only that it succeeded or, by exception, that it
// didn't.
QCoro::Task<void> FirestoreChatRepository::callFunction(QString name, QVariantMap payload)
{
    const CallableClient client;
    co_await client.call(name, payload);
}

// Reads -------------------------------------------------------------------------------

Stream<models::ChipCounts> FirestoreChatRepository::watchCounters()
{
    // A missing counter document and a listening error both give counts whose shared part is
    // nullopt. The stream thus carries no error, and a reader can tell "no counters" from counters
    // at zero.
    const DocumentReference ref = documents()->doc(cloudpath::counter(m_tenantId, QStringLiteral("_all")));
    auto core = std::make_shared<zerya::detail::StreamCore>();
    // Created empty and filled on listen, because the subscription doesn't exist yet when the two
    // callbacks are set and both must reach the same one.
    auto source = std::make_shared<Subscription>();
    // Held weakly because the core owns onListen, which holds this callback: a strong pointer
    // would close a cycle and the core would never be freed. A late snapshot that finds the core
    // gone or closed is dropped.
    std::weak_ptr<zerya::detail::StreamCore> weak = core;
    const auto emitCounts = [weak](std::optional<QMap<QString, qint64>> shared) {
        const auto c = weak.lock();
        if (!c || c->isClosed())
            return;
        models::ChipCounts counts;
        counts.shared = std::move(shared);
        c->post(zerya::detail::dataVisit<models::ChipCounts>(counts));
    };
    // The document is listened to only once the stream has a listener, and cancelling the stream
    // cancels that inner subscription.
    core->onListen = [ref, source, emitCounts] {
        *source = services::SafeDocSnapshots::safeSnapshots(ref).listen(
            [emitCounts](const DocumentSnapshot& snapshot) {
                if (!snapshot.exists)
                    emitCounts(std::nullopt);
                else
                    emitCounts(models::ChipCounts::numbersOf(snapshot.data));
            },
            [emitCounts](std::exception_ptr) { emitCounts(std::nullopt); });
    };
    core->onCancel = [source] { source->cancel(); };
    return Stream<models::ChipCounts>(core);
}

// A non-blank query turns this into a search, which sorts newest first; without one the result is
// alphabetical. Firestore leaves documents without the ordering field out of such a query, so a
// conversation lacking contactNameLower isn't listed.
QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContacts(QString query, int limit)
{
    if (!query.trimmed().isEmpty())
        co_return co_await searchConversations(query, limit);
    const Query q = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)))
                        .orderBy(QStringLiteral("contactNameLower"))
                        .limit(limit);
    const QuerySnapshot snapshot = co_await services::safeGet(q);
    QList<Conversation> out;
    for (const DocumentSnapshot& doc : snapshot.docs)
        out.append(conversationFrom(doc));
    co_return out;
}

QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContactsPage(std::optional<QString> afterNameLower,
                                                                           int limit)
{
    Query q = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)))
                  .orderBy(QStringLiteral("contactNameLower"));
    // A null or empty name asks for the first page. Otherwise the value must be a contactNameLower
    // as stored, since it is compared with the ordering field.
    if (afterNameLower && !afterNameLower->isEmpty())
        q = q.startAfter(QVariantList{*afterNameLower});
    q = q.limit(limit);
    const QuerySnapshot snapshot = co_await services::safeGet(q);
    QList<Conversation> out;
    for (const DocumentSnapshot& doc : snapshot.docs)
        out.append(conversationFrom(doc));
    co_return out;
}

namespace {

// Takes the query by value so that the running read owns it: fichesParIds starts several reads
// before awaiting the first, and the temporary query it passes is gone by then.
QCoro::Task<QuerySnapshot> cacheFirst(Query query)
{
    co_return co_await services::cacheDabord(query);
}

// One prefix query; a failure contributes nothing.
QCoro::Task<QList<Conversation>> prefixQuery(Query base, QString field, QString prefix, int limit)
{
    QList<Conversation> out;
    try {
        const QVariantList from{prefix};
        // U+F8FF sorts after nearly all ordinary characters, so the range from the prefix to the
        // prefix plus this character covers the texts that begin with it: "dup" takes in "dupont"
        // and "dupuis" and stops before "duq".
        const QVariantList to{prefix + QChar(0xF8FF)};
        const Query q = base.orderBy(field).startAt(from).endAt(to).limit(limit);
        const QuerySnapshot snapshot = co_await services::safeGet(q);
        for (const DocumentSnapshot& doc : snapshot.docs)
            out.append(conversationFrom(doc));
    } catch (const std::exception& e) {
        zlog(kFicheTag, QStringLiteral("recherche par préfixe sur %1 en échec : %2").arg(field, QString::fromUtf8(e.what())));
        // Also discards what was converted before the exception, so a query contributes all of its
        // results or none.
        out.clear();
    }
    co_return out;
}

// "jean  DUPONT" becomes "Jean Dupont": runs of spaces shrink to one and the rest of each word is
// lowered. The result is one of the spellings tried on company names.
QString capitalisedWords(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace

// Reads conversations by document id within the user's reach. An id without a matching document is
// simply absent, and inside a group the order is the query's, not the list's, which is why
// searchConversations sorts afterwards.
QCoro::Task<QList<Conversation>> FirestoreChatRepository::fichesParIds(QStringList ids)
{
    QList<Conversation> out;
    if (ids.isEmpty())
        co_return out;
    const Query conversations = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)));
    // The groups are read at the same time, then taken in order.
    std::vector<QCoro::Task<QuerySnapshot>> reads;
    for (qsizetype i = 0; i < ids.size(); i += kIdsPerQuery) {
        // std::min stops the last group at the end of the list: 65 ids give groups starting at 0,
        // 30 and 60 that hold 30, 30 and 5 ids.
        const QVariantList group(ids.begin() + i, ids.begin() + std::min<qsizetype>(i + kIdsPerQuery, ids.size()));
        reads.push_back(cacheFirst(conversations.where(cloud::kDocumentIdField, FilterOp::In, QVariant(group))));
    }
    // The tasks are already running; awaiting them in turn keeps the groups in order whichever
    // finishes first. A failed read throws out of here, and searchConversations then goes on to
    // its next source.
    for (auto& read : reads) {
        const QuerySnapshot snapshot = co_await read;
        for (const DocumentSnapshot& doc : snapshot.docs)
            out.append(conversationFrom(doc));
    }
    co_return out;
}

// Tries up to three sources in turn: the search index, the tokens on the conversations, then
// prefix queries. A source that fails or finds nothing hands over to the next, and the first one
// with a result answers alone, so results of different sources are never mixed.
QCoro::Task<QList<Conversation>> FirestoreChatRepository::searchConversations(QString query, int limit)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return QList<Conversation>{};
    // Firestore accepts a single array-contains clause per query, so one word goes to the server
    // as the token and the others are checked here against the tokens of each document returned.
    // The token leaves that list because the query already guarantees it.
    const std::optional<QString> token = queryToken(trimmed);
    QStringList others = queryWords(trimmed);
    if (token)
        others.removeAll(*token);

    // The server's search index first; it holds every client's words, so a
    // sales agent's search goes to his own conversations' tokens.
    if (token && m_reach.whole()) {
        try {
            // Reads four times the limit because checking the other words can discard entries:
            // with a limit of 20, up to 80 index entries are read and at most 20 conversations
            // fetched.
            const Query q = documents()->collection(cloudpath::searchIndex(m_tenantId))
                                .where(QStringLiteral("tokens"), FilterOp::ArrayContains, *token)
                                .limit(4 * limit);
            const QuerySnapshot index = co_await services::cacheDabord(q);
            QStringList ids;
            for (const DocumentSnapshot& doc : index.docs) {
                if (containsAll(textsOf(doc.data.value(QStringLiteral("tokens"))), others))
                    ids.append(doc.id);
            }
            if (!ids.isEmpty()) {
                // Cut before fetching, so no more than limit conversations are read; the sort that
                // follows orders only those.
                const QStringList firstIds = ids.mid(0, limit);
                QList<Conversation> found = co_await fichesParIds(firstIds);
                sortNewestFirst(found);
                co_return found;
            }
        } catch (const std::exception& e) {
            zlog(kFicheTag, QStringLiteral("index de recherche en échec : %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (token) {
        // Then the tokens kept on the conversations themselves.
        try {
            const Query q = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)))
                                .where(QStringLiteral("searchTokens"), FilterOp::ArrayContains, *token)
                                .limit(4 * limit);
            const QuerySnapshot snapshot = co_await services::safeGet(q);
            QList<Conversation> found;
            for (const DocumentSnapshot& doc : snapshot.docs) {
                if (containsAll(textsOf(doc.data.value(QStringLiteral("searchTokens"))), others))
                    found.append(conversationFrom(doc));
            }
            // The conversations are already in hand here, so all matches are sorted first and cut
            // afterwards, and the newest ones are kept.
            if (!found.isEmpty()) {
                sortNewestFirst(found);
                co_return found.mid(0, limit);
            }
        } catch (const std::exception& e) {
            zlog(kFicheTag, QStringLiteral("recherche par jetons en échec : %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // Reached when the query gives no token, or when the sources tried above failed or came back
    // empty.
    co_return co_await searchByPrefix(trimmed, limit);
}

// Runs prefix queries on several fields at once and merges their results. The limits hold for each
// query, not for the merged list, which can be longer.
QCoro::Task<QList<Conversation>> FirestoreChatRepository::searchByPrefix(QString query, int limit)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return QList<Conversation>{};
    const QString digits = asciiDigitsOf(q);
    const QString lower = q.toLower();
    QStringList variants;
    // Range comparisons are case-sensitive, so several spellings of the company name are queried
    // and equal ones only once. "dupont sa" gives three: itself, "DUPONT SA" and "Dupont Sa", the
    // lower-case form being the same as the input.
    for (const QString& v : {q, lower, q.toUpper(), capitalisedWords(q)}) {
        if (!variants.contains(v))
            variants.append(v);
    }

    const Query conversations = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)));
    std::vector<QCoro::Task<QList<Conversation>>> queries;
    // One spelling is enough here because renameContact and migratePhone store this field in lower
    // case.
    queries.push_back(prefixQuery(conversations, QStringLiteral("contactNameLower"), lower, limit));
    for (const QString& v : variants)
        queries.push_back(prefixQuery(conversations, QStringLiteral("business.entreprise"), v, kPrefixSideLimit));
    // Skipped without digits: an empty prefix would cover nearly the whole field and return
    // unrelated clients.
    if (!digits.isEmpty())
        queries.push_back(prefixQuery(conversations, QStringLiteral("business.idmClient"), digits, kPrefixSideLimit));
    // "1234" is looked for only as a client number, "12345" also as the start of a phone number.
    if (digits.size() >= 5)
        queries.push_back(prefixQuery(conversations, QStringLiteral("phone"), digits, limit));
    // A short query reaches the e-mail field only if it holds an '@': "ab" doesn't, "a@" and "abc"
    // do.
    if (q.contains(QLatin1Char('@')) || q.size() >= 3)
        queries.push_back(prefixQuery(conversations, QStringLiteral("business.email"), lower, kPrefixSideLimit));

    // One conversation can match by name and by e-mail, so it is kept at its first appearance and
    // later ones are dropped by id.
    QList<Conversation> merged;
    QSet<QString> seen;
    for (auto& pending : queries) {
        const QList<Conversation> part = co_await pending;
        for (const Conversation& c : part) {
            if (!seen.contains(c.conversationId)) {
                seen.insert(c.conversationId);
                merged.append(c);
            }
        }
    }
    sortNewestFirst(merged);
    co_return merged;
}

// Conversation edits -------------------------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::setStage(QString conversationId, std::optional<QString> stage,
                                                    std::optional<QString> lostReason, std::optional<QString> note)
{
    const QVariantMap fields = stageFields(models::StageChange::of(stage, lostReason, note));
    co_await mergeConversation(conversationId, fields);
}

QCoro::Task<void> FirestoreChatRepository::setWorker(QString conversationId, bool worker)
{
    QVariantMap fields;
    // False deletes the field rather than storing false, so after this call worker is either true
    // or absent.
    fields.insert(QStringLiteral("worker"), worker ? QVariant(true) : FieldValue::deleteField());
    co_await mergeConversation(conversationId, fields);
}

QCoro::Task<void> FirestoreChatRepository::updateCity(QString conversationId, std::optional<QString> city)
{
    QVariantMap fields;
    // A blank city removes the field, so no empty text is left on the conversation.
    fields.insert(QStringLiteral("city"), !isBlank(city) ? QVariant(city->trimmed()) : FieldValue::deleteField());
    co_await mergeConversation(conversationId, fields);
}

// Saves the client's details on this conversation, then copies the company's part to the others
// with the same client number. The document's id stays the same even if the number changed; moving
// to a new number is done by migratePhone.
QCoro::Task<void> FirestoreChatRepository::updateBusiness(QString conversationId, models::ClientDetails details)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("business"), details.toMap());
    const QString digits = asciiDigitsOf(details.telWhatsapp);
    // With fewer than eight digits the phone already stored is left alone, so a half-typed or
    // emptied number doesn't replace it.
    if (digits.size() >= 8)
        fields.insert(QStringLiteral("phone"), digits);
    co_await mergeConversation(conversationId, fields);
    // Comes after the conversation's own write and logs store errors instead of passing them on,
    // so the edit stands even if the copying fails.
    co_await propagateCompanyInfo(conversationId, details);
}

QCoro::Task<void> FirestoreChatRepository::propagateCompanyInfo(QString conversationId, models::ClientDetails details)
{
    const QString idm = details.idmClient.trimmed();
    // Without a number nothing links the conversations: searching for an empty one would match
    // those that store it empty and spread one company's details over unrelated clients.
    if (idm.isEmpty())
        co_return;
    try {
        const Query q = m_reach.apply(documents()->collection(cloudpath::conversations(m_tenantId)))
                            .where(QStringLiteral("business.idmClient"), FilterOp::Equal, idm)
                            .limit(kPropagationLimit);
        // Asked of the server because the cache may lack conversations this device hasn't loaded.
        // When the server can't be reached this throws, and the copying is skipped with a log
        // line.
        const QuerySnapshot snapshot = co_await q.get(cloud::Source::Server);
        // Only the company's own details: each conversation keeps its phones,
        // e-mail and place.
        const QVariantMap company{
            {QStringLiteral("entreprise"), details.entreprise.trimmed()},
            {QStringLiteral("adresse"), details.adresse.trimmed()},
            {QStringLiteral("secteur"), details.secteur.trimmed()},
            {QStringLiteral("rccm"), details.rccm.trimmed()},
            {QStringLiteral("idNat"), details.idNat.trimmed()},
            {QStringLiteral("numImpot"), details.numImpot.trimmed()},
            {QStringLiteral("finAbonnement"), details.finAbonnement.trimmed()},
            {QStringLiteral("montantAbonnement"),
             details.montantAbonnement ? QVariant(*details.montantAbonnement) : QVariant()},
            {QStringLiteral("hasBrevlo"), details.hasBrevlo},
        };
        // Nested under business and merged, so the keys not listed above survive in each target.
        // Emptied values are copied as well, as empty text or null, which is how a detail cleared
        // here is cleared there.
        const QVariantMap fields{{QStringLiteral("business"), company}};
        // A single batch is applied as a whole, so the company's conversations don't end up half
        // updated. The edited one is left out because updateBusiness has just written it.
        cloud::WriteBatch batch = documents()->batch();
        for (const DocumentSnapshot& doc : snapshot.docs) {
            if (doc.id != conversationId)
                batch.set(documents()->doc(doc.path), fields, true);
        }
        if (batch.size() > 0)
            co_await batch.commit();
    } catch (const std::exception& e) {
        zlog(kFicheTag, QStringLiteral("propagation idm=%1 impossible : %2").arg(idm, QString::fromUtf8(e.what())));
    }
}

// contactNameLower is what the contact list sorts by and the prefix search looks in. It must
// change together with contactName, or the contact would still be filed under the old name.
QCoro::Task<void> FirestoreChatRepository::renameContact(QString conversationId, QString name)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("contactName"), name);
    fields.insert(QStringLiteral("contactNameLower"), name.toLower());
    co_await mergeConversation(conversationId, fields);
}

QCoro::Task<void> FirestoreChatRepository::markRead(QString conversationId)
{
    // The count and the flag are stored separately and have to agree, so zero goes with false. The
    // sla marks are set to null because a merge keeps keys that are left out.
    QVariantMap fields;
    fields.insert(QStringLiteral("unreadCount"), 0);
    fields.insert(QStringLiteral("hasUnread"), false);
    fields.insert(QStringLiteral("slaWarnedAt"), QVariant());
    fields.insert(QStringLiteral("slaEscalatedAt"), QVariant());
    co_await mergeConversation(conversationId, fields);
}

QCoro::Task<void> FirestoreChatRepository::markUnread(QString conversationId)
{
    // Marked unread keeps the count of messages already unread (at least 1).
    const DocumentReference ref = conversationRef(conversationId);
    const DocumentSnapshot current = co_await ref.get();
    QVariantMap fields;
    // A count of 0 becomes 1. At 3 the key is left out, so the merge keeps what the server holds,
    // even if a new message raised it after the read.
    if (values::integer(current.data, QStringLiteral("unreadCount")) < 1)
        fields.insert(QStringLiteral("unreadCount"), 1);
    fields.insert(QStringLiteral("hasUnread"), true);
    co_await mergeConversation(conversationId, fields);
}

QCoro::Task<void> FirestoreChatRepository::setBlocked(QString conversationId, bool blocked)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("blocked"), blocked);
    // Present only while the conversation is blocked: blocking writes the server's time and
    // unblocking deletes the field.
    fields.insert(QStringLiteral("blockedAt"), blocked ? FieldValue::serverTimestamp() : FieldValue::deleteField());
    co_await mergeConversation(conversationId, fields);
}

// Conversation lifecycle ----------------------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::deleteConversation(QString conversationId)
{
    // Deletion is first asked of the server function. The exception is stored because the fallback
    // must be awaited, which a catch handler can't do.
    std::exception_ptr failure;
    try {
        QVariantMap args;
        args.insert(QStringLiteral("conversationId"), conversationId);
        const QString function = QStringLiteral("deleteConversationDeep");
        co_await callFunction(function, args);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only an unreachable function falls back to deleting by hand: a refusal
    // (rights, a conversation that must stay) is the server's answer.
    if (!services::estPanneReseau(failure))
        std::rethrow_exception(failure);
    zlog(kFicheTag, QStringLiteral("suppression de %1 par l'application : %2").arg(conversationId, errorText(failure)));
    co_await deleteConversationLocalement(conversationId);
}

// Removes the messages page by page and the conversation last. Firestore doesn't delete a
// subcollection along with its parent, so the other order could leave messages with no
// conversation above them. Stopped halfway, this leaves the conversation in place and can be run
// again.
QCoro::Task<void> FirestoreChatRepository::deleteConversationLocalement(QString conversationId)
{
    const auto store = documents();
    const DocumentReference conversation = conversationRef(conversationId);
    const CollectionReference messages = conversation.collection(QStringLiteral("messages"));
    for (;;) {
        // No cursor is needed: the previous page has been deleted, so the first page is always the
        // next one to handle.
        const Query page = messages.limit(kDeletePage);
        const QuerySnapshot snapshot = co_await page.get();
        if (snapshot.isEmpty())
            break;
        // Media files go before their messages, because the message document is where their
        // address is found. A mediaUrl that isn't text is passed over.
        for (const DocumentSnapshot& doc : snapshot.docs) {
            const QVariant url = doc.data.value(QStringLiteral("mediaUrl"));
            if (url.typeId() == QMetaType::QString) {
                const std::optional<QString> address = url.toString();
                co_await services::deleteStorageByUrl(address);
            }
        }
        cloud::WriteBatch batch = store->batch();
        for (const DocumentSnapshot& doc : snapshot.docs)
            batch.remove(store->doc(doc.path));
        co_await batch.commit();
        // 1000 messages take pages of 400, 400 and 200, and the short one ends the loop without a
        // further read. Exactly 800 take a third read, which comes back empty.
        if (snapshot.size() < kDeletePage)
            break;
    }
    co_await conversation.remove();
}

// A conversation's id is its phone number in digits, so a changed number needs another document,
// whose id is returned for the caller to switch to. nullopt means there is nothing to move: fewer
// than eight digits, or the number the conversation already has. The old conversation and its
// messages aren't touched.
QCoro::Task<std::optional<QString>> FirestoreChatRepository::migratePhone(QString conversationId,
                                                                          models::ClientDetails details,
                                                                          std::optional<QString> contactName)
{
    const QString digits = asciiDigitsOf(details.telWhatsapp);
    if (digits.size() < 8 || digits == conversationId)
        co_return std::nullopt;
    const auto store = documents();
    const DocumentReference target = conversationRef(digits);
    // Asked of the server because a conversation missing from the cache may still exist, and the
    // code below would then overwrite its name, preview and unread state.
    const DocumentSnapshot existing = co_await target.get(cloud::Source::Server);
    // The number already has a conversation: only the client details are merged in, and its name,
    // stage and preview stay its own.
    if (existing.exists) {
        QVariantMap fields;
        fields.insert(QStringLiteral("business"), details.toMap());
        co_await target.set(fields, true);
        co_return digits;
    }

    const DocumentReference source = conversationRef(conversationId);
    const DocumentSnapshot old = co_await source.get();
    const QVariantMap data = old.data;
    // A value that isn't text counts as missing, so the fallbacks below apply to it too.
    const auto oldText = [&data](const char* key) {
        const QVariant v = data.value(QString::fromLatin1(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    // The name is the first one that isn't empty among the given name, the old conversation's name
    // and the number itself, so the new conversation always has something to show and sort by.
    QString name = contactName ? contactName->trimmed() : QString();
    if (name.isEmpty())
        name = oldText("contactName");
    if (name.isEmpty())
        name = digits;
    const QString oldStatus = oldText("status");

    QVariantMap fields;
    fields.insert(QStringLiteral("contactName"), name);
    fields.insert(QStringLiteral("contactNameLower"), name.toLower());
    fields.insert(QStringLiteral("phone"), digits);
    fields.insert(QStringLiteral("business"), details.toMap());
    // Carries the follow-up over to the new conversation. Absent and null values are skipped, so
    // the target gets no empty keys.
    for (const char* key : {"stage", "stageAt", "stageNote", "lostReason", "assignedTo", "assignedToName", "city",
                            "worker", "avatarUrl"}) {
        const QString k = QString::fromLatin1(key);
        const QVariant v = data.value(k);
        if (v.isValid() && !v.isNull())
            fields.insert(k, v);
    }
    fields.insert(QStringLiteral("status"), oldStatus.isEmpty() ? QStringLiteral("open") : oldStatus);
    fields.insert(QStringLiteral("lastMessagePreview"), QStringLiteral("📱 Numéro WhatsApp mis à jour"));
    // The server's time places the conversation among the latest in lists sorted newest first.
    fields.insert(QStringLiteral("lastMessageTime"), FieldValue::serverTimestamp());
    fields.insert(QStringLiteral("lastFromMe"), true);
    fields.insert(QStringLiteral("unreadCount"), 0);
    fields.insert(QStringLiteral("hasUnread"), false);
    // Merged even though the document was absent a moment ago: if it has been created since, its
    // other fields survive.
    co_await target.set(fields, true);
    co_return digits;
}

// Outgoing messages -------------------------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::sendText(QString conversationId, QString text,
                                                    std::optional<QString> replyToWamid,
                                                    std::optional<QString> replyToText,
                                                    std::optional<bool> replyToFromMe)
{
    // Drawn without writing: the id the document will have.
    const QString messageId = messagesOf(conversationId).newDoc().id();
    // Taken before the first await, so clientAt is the moment of sending and not the end of a slow
    // write.
    const QDateTime clientAt = zerya::now();
    // sendTextAs takes the three reply arguments in the reverse of this method's order. Two of
    // them are optional strings, so swapping those would still compile.
    co_await sendTextAs(conversationId, messageId, text, clientAt, replyToFromMe, replyToText, replyToWamid);
}

// Writes under an id chosen by the caller. A retry must pass the same id: the second call then
// finds the message and returns without writing.
QCoro::Task<void> FirestoreChatRepository::sendTextAs(QString conversationId, QString messageId, QString text,
                                                      QDateTime clientAt, std::optional<bool> replyToFromMe,
                                                      std::optional<QString> replyToText,
                                                      std::optional<QString> replyToWamid)
{
    QVariantMap data = commonKeys(conversationId, QStringLiteral("text"), text, kPending);
    // Replaces the time set by commonKeys, so a message sent late keeps the time its caller gave
    // it.
    data.insert(QStringLiteral("clientAt"), clientAt.toUTC());
    if (replyToWamid)
        data.insert(QStringLiteral("replyToWamid"), *replyToWamid);
    if (replyToText)
        data.insert(QStringLiteral("replyToText"), *replyToText);
    if (replyToFromMe)
        data.insert(QStringLiteral("replyToFromMe"), *replyToFromMe);
    // Sent again after an answer was lost, the message may already be on the
    // server, which has moved it on (status, WhatsApp id): it is written only
    // when absent, and with the conversation's preview in one batch, so a
    // message found there means both were written.
    const DocumentReference ref = messageRef(conversationId, messageId);
    // Reading from the server makes the call fail when it can't be reached, instead of answering
    // from a cache that may not know what became of the first attempt.
    const DocumentSnapshot existing = co_await ref.get(cloud::Source::Server);
    if (existing.exists)
        co_return;
    const QVariantMap conversationFields = fullSet(vous(text));
    cloud::WriteBatch batch = documents()->batch();
    // The message is written whole (false), the conversation merged (true) so that its name, stage
    // and other fields stay.
    batch.set(ref, data, false);
    batch.set(conversationRef(conversationId), conversationFields, true);
    co_await batch.commit();
}

// Tells whether a send whose answer was lost went through. For a message written by sendTextAs,
// true means its preview is stored too, as both go in one batch. An unreachable server gives an
// exception, not false, so "unknown" isn't taken for "absent".
QCoro::Task<bool> FirestoreChatRepository::messageOnServer(QString conversationId, QString messageId)
{
    const DocumentSnapshot snapshot = co_await messageRef(conversationId, messageId).get(cloud::Source::Server);
    co_return snapshot.exists;
}

QCoro::Task<void> FirestoreChatRepository::sendMediaUrl(QString conversationId, std::optional<QString> caption,
                                                        std::optional<QString> fileName, QString mediaUrl,
                                                        std::optional<QString> mimeType, models::MessageType type)
{
    const MediaLabel label = mediaLabelOf(type);
    // The media already has an address, so there is no upload and the message starts as "pending".
    // The file name is kept in the text field.
    QVariantMap data = commonKeys(conversationId, label.type, fileName.value_or(QString()), kPending);
    data.insert(QStringLiteral("mediaUrl"), mediaUrl);
    if (mimeType)
        data.insert(QStringLiteral("mimeType"), *mimeType);
    if (caption && !caption->isEmpty())
        data.insert(QStringLiteral("caption"), *caption);
    co_await addMessage(conversationId, data);
    const QVariantMap conversationFields = fullSet(vous(label.preview));
    co_await mergeConversation(conversationId, conversationFields);
}

QCoro::Task<void> FirestoreChatRepository::sendTemplate(QString conversationId, QStringList buttons, QString footer,
                                                        QString header, QStringList params, QString renderedText,
                                                        QString lang, QString templateName)
{
    // Without a rendered text the message shows the template's name, while the preview below uses
    // a general label.
    const QString text = renderedText.isEmpty() ? QStringLiteral("📋 ") + templateName : renderedText;
    QVariantMap data = commonKeys(conversationId, QStringLiteral("template"), text, kPending);
    data.insert(QStringLiteral("templateName"), templateName);
    data.insert(QStringLiteral("templateLang"), lang);
    if (!params.isEmpty())
        data.insert(QStringLiteral("templateParams"), params);
    if (!header.isEmpty())
        data.insert(QStringLiteral("templateHeader"), header);
    if (!footer.isEmpty())
        data.insert(QStringLiteral("templateFooter"), footer);
    if (!buttons.isEmpty())
        data.insert(QStringLiteral("templateButtons"), buttons);
    QString oneLine = renderedText;
    // The pair goes first so that a Windows line break becomes one space: "A\r\nB" gives "A B",
    // where replacing the two characters separately would give two spaces.
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString preview = renderedText.isEmpty() ? QStringLiteral("📋 Modèle") : oneLine;
    co_await addMessage(conversationId, data);
    const QVariantMap conversationFields = fullSet(vous(preview));
    co_await mergeConversation(conversationId, conversationFields);
}

// Builds the nested interactive payload, then writes the message and the preview like the other
// sends. Any kind other than "list" is built as reply buttons. Only the button form reads header,
// so media given with a list must be sent as a message of its own.
QCoro::Task<void> FirestoreChatRepository::sendInteractiveWithHeader(
    QString conversationId, QString body, QString kind, QString buttonLabel, QList<InteractiveOption> options,
    std::optional<models::AutoMessageContent> header)
{
    QVariantMap interactive;
    QStringList titles;
    for (const InteractiveOption& o : options)
        titles.append(o.title);
    const QVariantMap bodyMap{{QStringLiteral("text"), body}};
    if (kind == QLatin1String("list")) {
        QVariantList rows;
        for (qsizetype i = 0; i < options.size(); ++i) {
            // Ids come from the position, counted from 1: the second option is "opt_2" in a list
            // as well as among buttons, so a reply's id leads back to its option.
            QVariantMap row{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                            {QStringLiteral("title"), options[i].title}};
            if (options[i].description && !options[i].description->isEmpty())
                row.insert(QStringLiteral("description"), *options[i].description);
            rows.append(row);
        }
        const QVariantMap section{{QStringLiteral("title"), QStringLiteral("Options")}, {QStringLiteral("rows"), rows}};
        interactive.insert(QStringLiteral("type"), QStringLiteral("list"));
        interactive.insert(QStringLiteral("body"), bodyMap);
        interactive.insert(QStringLiteral("action"), QVariantMap{{QStringLiteral("button"), buttonLabel},
                                                                 {QStringLiteral("sections"), QVariantList{section}}});
    } else {
        QVariantList buttons;
        for (qsizetype i = 0; i < options.size(); ++i) {
            const QVariantMap reply{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                                    {QStringLiteral("title"), options[i].title}};
            buttons.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("reply")}, {QStringLiteral("reply"), reply}});
        }
        interactive.insert(QStringLiteral("type"), QStringLiteral("button"));
        if (header && header->hasMedia()) {
            const QString mediaType = models::toText(header->mediaType);
            QVariantMap media{{QStringLiteral("link"), header->mediaUrl.value_or(QString())}};
            // The file name goes along only for documents, and only if it isn't empty.
            if (header->mediaType == models::AutoMediaType::Document && header->fileName && !header->fileName->isEmpty())
                media.insert(QStringLiteral("filename"), *header->fileName);
            // The media type serves twice, as the value of "type" and as the key that holds the
            // link, so both must come from the same text.
            interactive.insert(QStringLiteral("header"),
                               QVariantMap{{QStringLiteral("type"), mediaType}, {mediaType, media}});
        }
        interactive.insert(QStringLiteral("body"), bodyMap);
        interactive.insert(QStringLiteral("action"), QVariantMap{{QStringLiteral("buttons"), buttons}});
    }
    QVariantMap data = commonKeys(conversationId, QStringLiteral("interactive"), body, kPending);
    data.insert(QStringLiteral("interactive"), interactive);
    // The titles are also stored flat, under the key sendTemplate uses for its buttons, whichever
    // form was built.
    data.insert(QStringLiteral("templateButtons"), titles);
    co_await addMessage(conversationId, data);
    const QVariantMap conversationFields = fullSet(vous(body));
    co_await mergeConversation(conversationId, conversationFields);
}

// Here the header is an address given as text. The kind of media is worked out from the MIME type
// of the file name in that address, and whatever isn't image, video or audio goes as a document. A
// blank header sends the message without media.
QCoro::Task<void> FirestoreChatRepository::sendInteractive(QString conversationId, QString body, QString kind,
                                                           QString buttonLabel, QList<InteractiveOption> options,
                                                           std::optional<QString> header)
{
    std::optional<models::AutoMessageContent> content;
    if (header && !header->trimmed().isEmpty()) {
        models::AutoMessageContent media;
        media.mediaUrl = header->trimmed();
        const QString name = services::nomDeFichierDepuisUrl(*media.mediaUrl, QString());
        const QString mime = services::mimeForFileName(name);
        if (mime.startsWith(QLatin1String("image/")))
            media.mediaType = models::AutoMediaType::Image;
        else if (mime.startsWith(QLatin1String("video/")))
            media.mediaType = models::AutoMediaType::Video;
        else if (mime.startsWith(QLatin1String("audio/")))
            media.mediaType = models::AutoMediaType::Audio;
        else
            media.mediaType = models::AutoMediaType::Document;
        if (!name.isEmpty())
            media.fileName = name;
        content = media;
    }
    co_await sendInteractiveWithHeader(conversationId, body, kind, buttonLabel, options, content);
}

// Cards with a blank name are dropped, and if none is left the method returns without writing a
// message or a preview.
QCoro::Task<void> FirestoreChatRepository::sendContacts(QString conversationId, QList<models::FicheContact> cards)
{
    QList<models::FicheContact> kept;
    for (const auto& card : cards) {
        if (!card.nom.trimmed().isEmpty())
            kept.append(card);
    }
    if (kept.isEmpty())
        co_return;
    QStringList texts;
    QVariantList maps;
    for (const auto& card : kept) {
        texts.append(card.libelle());
        maps.append(card.toMap());
    }
    // The cards are stored twice: as readable text, separated by an empty line, and as structured
    // maps under "contacts". The preview names only the first card kept.
    QVariantMap data = commonKeys(conversationId, QStringLiteral("contacts"), texts.join(QStringLiteral("\n\n")),
                                  kPending);
    data.insert(QStringLiteral("contacts"), maps);
    co_await addMessage(conversationId, data);
    const QVariantMap conversationFields = shortSet(vous(QStringLiteral("👤 ") + kept.first().nom));
    co_await mergeConversation(conversationId, conversationFields);
}

QCoro::Task<void> FirestoreChatRepository::sendLocation(QString conversationId, QString address, QString name,
                                                        double latitude, double longitude)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedAddress = address.trimmed();
    QStringList lines;
    lines.append(QStringLiteral("📍 ") + (trimmedName.isEmpty() ? QStringLiteral("Position partagée") : trimmedName));
    if (!trimmedAddress.isEmpty())
        lines.append(trimmedAddress);
    lines.append(m_mapSearchUrl + QStringLiteral("?q=") + shortestNumber(latitude) + QLatin1Char(',') +
                 shortestNumber(longitude));
    QVariantMap location{{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}};
    if (!trimmedName.isEmpty())
        location.insert(QStringLiteral("name"), trimmedName);
    if (!trimmedAddress.isEmpty())
        location.insert(QStringLiteral("address"), trimmedAddress);
    QVariantMap data = commonKeys(conversationId, QStringLiteral("location"), lines.join(QLatin1Char('\n')), kPending);
    data.insert(QStringLiteral("location"), location);
    co_await addMessage(conversationId, data);
    const QVariantMap conversationFields = shortSet(vous(QStringLiteral("📍 position")));
    co_await mergeConversation(conversationId, conversationFields);
}

QCoro::Task<void> FirestoreChatRepository::sendAutoContent(QString conversationId, models::AutoMessageContent content)
{
    using models::AutoMediaType;
    using models::AutoMessageKind;
    // Simple content goes out as plain text or media; the other kinds go through
    // sendInteractiveWithHeader. Each message is awaited before the next is written, which keeps a
    // text and its media in order.
    const QString text = content.text.trimmed();
    const AutoMessageKind kind = content.sentKind();

    // Text stands for "no media" here. The value is passed on only where hasMedia() holds.
    MessageType mediaType = MessageType::Text;
    switch (content.mediaType) {
    case AutoMediaType::Image:
        mediaType = MessageType::Image;
        break;
    case AutoMediaType::Audio:
        mediaType = MessageType::Audio;
        break;
    case AutoMediaType::Video:
        mediaType = MessageType::Video;
        break;
    case AutoMediaType::Document:
        mediaType = MessageType::Document;
        break;
    case AutoMediaType::None:
        break;
    }
    const QString url = content.mediaUrl.value_or(QString());
    const std::optional<QString> noCaption;
    const std::optional<QString> noText;
    const std::optional<bool> noFlag;

    if (kind == AutoMessageKind::Simple) {
        if (content.hasMedia() && content.mediaType == AutoMediaType::Audio) {
            // A voice note carries no caption: the text goes first on its own.
            if (!text.isEmpty())
                co_await sendText(conversationId, text, noText, noText, noFlag);
            co_await sendMediaUrl(conversationId, noCaption, content.fileName, url, content.mimeType, mediaType);
        } else if (content.hasMedia()) {
            // For media other than audio the text travels as the caption, so a single message is
            // written.
            const std::optional<QString> caption = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            co_await sendMediaUrl(conversationId, caption, content.fileName, url, content.mimeType, mediaType);
        } else if (!text.isEmpty()) {
            co_await sendText(conversationId, text, noText, noText, noFlag);
        }
        // Simple content with neither text nor media ends here with nothing sent.
        co_return;
    }

    // Media that goes on its own is sent before the options, and the header then stays empty so
    // that it doesn't appear twice.
    const bool separately = content.hasMedia() && content.mediaGoesSeparately();
    if (separately)
        co_await sendMediaUrl(conversationId, noCaption, content.fileName, url, content.mimeType, mediaType);
    QList<InteractiveOption> options;
    for (const QString& title : content.sentOptions())
        options.append(InteractiveOption{title, std::nullopt});
    const QString label = content.listButtonLabel.trimmed().isEmpty() ? QStringLiteral("Voir les options")
                                                                       : content.listButtonLabel.trimmed();
    const QString interactiveKind = kind == AutoMessageKind::List ? QStringLiteral("list") : QStringLiteral("button");
    std::optional<models::AutoMessageContent> header;
    if (content.hasMedia() && !separately)
        header = content;
    co_await sendInteractiveWithHeader(conversationId, text, interactiveKind, label, options, header);
}

// Chooses among three ways. With no address but a file still on this device, the same document is
// queued and uploaded again. Media that has an address is sent as a new message. Anything else is
// sent as text, or as its caption if the text is blank. In the last two cases the old message is
// removed only after the new one is written, so a failed send leaves it in place.
QCoro::Task<void> FirestoreChatRepository::resendMessage(QString conversationId, models::Message message)
{
    const QString localPath = message.localPath.value_or(QString()).trimmed();
    const QString address = message.mediaUrl.value_or(QString());
    const DocumentReference old = messageRef(conversationId, message.id);

    if (address.isEmpty() && !localPath.isEmpty() && QFileInfo(localPath).isFile()) {
        // Noted like a first send, so a restart resumes it instead of leaving
        // it queued; noted first, so a bubble never sees it queued with
        // nothing on this device to take it up.
        const QString mimeType = message.mimeType.value_or(kOctetStream);
        noterMediaEnAttente(conversationId, message.id, localPath, mimeType);
        // The same document goes back to "queued" and the local copy up again.
        QVariantMap fields;
        fields.insert(QStringLiteral("status"), kQueued);
        try {
            co_await old.update(fields);
        } catch (...) {
            // The upload isn't started when the status can't be written, so the note made just
            // above is taken back before the error goes on.
            oublierMediaEnAttente(message.id);
            throw;
        }
        const UploadContext context{documents(), storage(), m_tenantId, m_uploads};
        televerserEtEnvoyer(context, conversationId, message.id, localPath, extensionOfPath(localPath), mimeType);
        co_return;
    }

    if (!address.trimmed().isEmpty() && message.type != MessageType::Text) {
        // sendMediaUrl and sendMediaFile keep the file name in the text field, so it is read back
        // from there.
        const std::optional<QString> fileName =
            message.text.isEmpty() ? std::nullopt : std::optional<QString>(message.text);
        co_await sendMediaUrl(conversationId, message.caption, fileName, address, message.mimeType, message.type);
    } else {
        QString text = message.text.trimmed();
        if (text.isEmpty())
            text = message.caption.value_or(QString()).trimmed();
        // Nothing to send: leaving here skips the removal below, and the old message stays.
        if (text.isEmpty())
            co_return;
        co_await sendText(conversationId, text, message.replyToWamid, message.replyToText, message.replyToFromMe);
    }
    try {
        co_await old.remove();
    } catch (const std::exception& e) {
        // A duplicate stays visible rather than the resend failing.
        zlog(kEnvoiTag, QStringLiteral("ancien message %1 non supprimé : %2").arg(message.id, QString::fromUtf8(e.what())));
    }
}

// Media files ---------------------------------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                                         std::optional<QString> fileName, QString filePath,
                                                         QString mimeType, models::MessageType type)
{
    const QFileInfo source(filePath);
    // Checked before anything is noted or written, so an unreadable file gives the caller an
    // exception and leaves no message behind.
    if (!source.isFile() || !source.isReadable())
        throw ChatRepositoryException(QStringLiteral("fichier introuvable ou illisible : ") + filePath);
    const qint64 size = source.size();
    // Only the base name counts: a folder's dot says nothing of the file.
    const QString name = services::nomDeFichierSur(fileName && !fileName->isEmpty() ? *fileName : filePath);
    const QString extension = services::extensionFor(name, mimeType, outboxMediaExtensions());

    // A copy of our own survives the user moving or deleting the file; it is
    // made on a worker thread, the file may be large.
    QString uploadPath = filePath;
    std::optional<QString> localPath;
    try {
        // Captures copies of the two strings rather than the repository, since it runs on another
        // thread. nullopt means the outbox folder is missing or the copy failed; the upload then
        // reads the user's original file.
        auto copyToOutbox = [filePath, extension]() -> std::optional<QString> {
            const QString folder = paths::outboxFolder();
            if (!QFileInfo(folder).isDir())
                return std::nullopt;
            const QString copy = QDir(folder).filePath(newUuid() + extension);
            if (!QFile::copy(filePath, copy))
                return std::nullopt;
            paths::makePrivateFile(copy);
            return copy;
        };
        localPath = co_await inBackground(std::move(copyToOutbox));
        if (localPath)
            uploadPath = *localPath;
    } catch (const std::exception& e) {
        zlog(kEnvoiTag, QStringLiteral("copie locale impossible : %1").arg(QString::fromUtf8(e.what())));
    }

    const MediaLabel label = mediaLabelOf(type);
    // The id is needed before the document exists, for the note and for the upload.
    const DocumentReference ref = messagesOf(conversationId).newDoc();
    // The text gets the name as the caller gave it, or nothing; the cleaned name above serves only
    // to find the extension.
    QVariantMap data = commonKeys(conversationId, label.type, fileName.value_or(QString()), kQueued);
    data.insert(QStringLiteral("mimeType"), mimeType);
    data.insert(QStringLiteral("mediaSize"), size);
    // Written only for the outbox copy, never for the original: annulerEnvoi deletes the file this
    // field names.
    if (localPath)
        data.insert(QStringLiteral("localPath"), *localPath);
    // An unknown duration, or one under a millisecond, is left out rather than stored as zero.
    if (durationMs && *durationMs >= 1)
        data.insert(QStringLiteral("mediaDurationMs"), *durationMs);
    // Noted before the message exists: its bubble tells an upload this
    // device will take up from one nothing here will ever send.
    noterMediaEnAttente(conversationId, ref.id(), uploadPath, mimeType);
    try {
        co_await ref.set(data, false);
        const QVariantMap conversationFields = fullSet(vous(label.preview));
        co_await mergeConversation(conversationId, conversationFields);
    } catch (...) {
        // If either write fails, the note is dropped, the caller gets the error and the upload
        // isn't started.
        oublierMediaEnAttente(ref.id());
        throw;
    }

    const UploadContext context{documents(), storage(), m_tenantId, m_uploads};
    // Started, not awaited: the message shows its progress meanwhile.
    televerserEtEnvoyer(context, conversationId, ref.id(), uploadPath, extension, mimeType);
}

// Restarts uploads noted on this device and returns how many it started. max bounds the notes
// looked at, not the restarts: with max 5 and 8 notes, the first 5 are read, and if 2 of them are
// passed over the result is at most 3.
QCoro::Task<int> FirestoreChatRepository::reprendreMediasEnAttente(int max)
{
    const QVariantList entries = lireMediasEnAttente();
    // Leaves before documents() is called, which would throw without a store even though nothing
    // is waiting.
    if (entries.isEmpty())
        co_return 0;
    const UploadContext context{documents(), storage(), m_tenantId, m_uploads};
    int restarted = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(max, entries.size()); ++i) {
        const QVariantMap entry = entries[i].toMap();
        const QString c = values::asText(entry.value(QStringLiteral("c")));
        const QString m = values::asText(entry.value(QStringLiteral("m")));
        const QString p = values::asText(entry.value(QStringLiteral("p")));
        // An empty id or path gives nothing to resume, and a '/' in an id would make the reference
        // point to another document. Such a note is passed over and left as it is.
        if (c.isEmpty() || m.isEmpty() || p.isEmpty() || c.contains(u'/') || m.contains(u'/'))
            continue;
        if (uploadsInFlight().contains(m))
            continue; // already going up in this process
        const DocumentReference message = messageIn(context.documents, context.tenantId, c, m);
        DocumentSnapshot snapshot;
        try {
            snapshot = co_await services::safeGetDoc(message);
        } catch (const std::exception& e) {
            // Unknown for now: kept for the next resume.
            zlog(kEnvoiTag, QStringLiteral("reprise de %1 remise : %2").arg(m, QString::fromUtf8(e.what())));
            continue;
        }
        // Only a message still "queued" needs its file. One that was removed, sent or marked
        // failed has left a stale note, which is dropped at the end of the loop.
        const bool queued = snapshot.exists && snapshot.data.value(QStringLiteral("status")).toString() == kQueued;
        if (queued && QFileInfo(p).isFile()) {
            const QString t = values::asText(entry.value(QStringLiteral("t")));
            // Started without awaiting, so several files can go up at once. A note without a MIME
            // type is sent as a plain byte stream.
            televerserEtEnvoyer(context, c, m, p, extensionOfPath(p), t.isEmpty() ? kOctetStream : t);
            ++restarted;
            continue;
        }
        if (queued) {
            // The file is gone: the message can never go up, so it shows
            // "failed" (and "Renvoyer") instead of waiting forever. The write
            // is not awaited: offline it completes once the server is back.
            QVariantMap fields;
            fields.insert(QStringLiteral("status"), kFailed);
            message.update(fields);
        }
        // Reached when the message is gone, is no longer queued or has lost its file; in each case
        // a further resume would have nothing to do.
        oublierMediaEnAttente(m);
    }
    co_return restarted;
}

// Stops the transfer, then deletes the device copy, the note and the message, in that order, so
// the file isn't removed under a running upload. Failures of the two store steps are logged, so an
// unreadable message doesn't prevent its removal.
QCoro::Task<void> FirestoreChatRepository::annulerEnvoi(QString conversationId, QString messageId)
{
    // Empty when no transfer is registered, for instance for a message whose upload has already
    // failed; the clean-up below still runs.
    if (const auto transfert = (*m_uploads)[messageId]) {
        transfert->annuler();
        m_uploads->oublier(messageId);
    }
    const DocumentReference message = messageRef(conversationId, messageId);
    try {
        const DocumentSnapshot snapshot = co_await message.get();
        // Read before the message is removed, since the document is where the copy's path is kept.
        const QVariant path = snapshot.data.value(QStringLiteral("localPath"));
        if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
            QFile::remove(path.toString());
    } catch (const std::exception& e) {
        zlog(kEnvoiTag, QStringLiteral("copie locale de %1 non supprimée : %2").arg(messageId, QString::fromUtf8(e.what())));
    }
    // Dropped before the removal is tried: if that fails, a later resume still won't send the
    // cancelled file.
    oublierMediaEnAttente(messageId);
    try {
        co_await message.remove();
    } catch (const std::exception& e) {
        zlog(kEnvoiTag, QStringLiteral("message %1 non supprimé : %2").arg(messageId, QString::fromUtf8(e.what())));
    }
}

} // namespace zerya::data
