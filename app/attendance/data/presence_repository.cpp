/*
 * Records clock-ins and reads or writes attendance, conduct and pay data for one workspace.
 * Clock-ins, trips and payroll go through m_client as named server functions, while settings,
 * conduct notes and pay items are read and written directly in the document store under the
 * tenant's path. When the network fails, pointer and pointerAlaMain put their request in the
 * outbox; outboxKinds says how such a row is replayed, and watchPointagesEnAttente lists the
 * waiting rows from the local database. A server refusal is rethrown to the caller, not queued.
 * secretDuPoste has a fallback of its own, the copy kept in m_secrets.
 */
#include "attendance/data/presence_repository.h"

#include "attendance/data/presence_secrets.h"

#include "base/clock.h"
#include "base/timeout.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/network_service.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "common/models/code_pointage.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/outbox_table.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace zerya::data {

namespace {

const QString kPresenceNonEnregistre =
    QStringLiteral("Le pointage n'a pas pu être enregistré sur cet appareil. Prévenez un responsable : il peut le "
                   "poser à la main.");
const QString kPresenceJamaisRelie =
    QStringLiteral("Le poste n'a jamais été relié : branchez-le une fois à internet, puis il fonctionnera seul.");

qint64 presenceAtMs(const QDateTime& moment)
{
    return moment.toMSecsSinceEpoch();
}

// The month and day are zero-padded, so the keys have a fixed width and sort as text in date
// order. The same form names the documents under rhPresence and the jour argument of journee.
QString presenceCleJour(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Both arguments are taken by value, so the coroutine's frame owns them, and the client too, for
// as long as the call is suspended. The reply is dropped: a replay either finishes or throws.
QCoro::Task<void> presenceRejouer(QString function, QVariantMap request)
{
    const CallableClient client;
    co_await client.call(std::move(function), std::move(request));
}

sync::OutboxKind presenceKind(const QString& kind, const QString& function)
{
    sync::OutboxKind out;
    out.kind = kind;
    // The function name is captured by value because the replay runs long after presenceKind has
    // returned. The lambda is not a coroutine itself: it hands copies to presenceRejouer, so a
    // suspended replay does not refer back to the captures.
    out.replay = [function](sync::OutboxRequest request) {
        return presenceRejouer(function, std::move(request.payload));
    };
    // A clock-in carries no key of its own: "already-exists" is a refusal
    // like the others, never a sign that an earlier try was booked.
    out.dejaApplique = [](const QString&) { return false; };
    return out;
}

} // namespace

// These kinds match the ones pointer and pointerAlaMain give to mettreEnFile, and each names the
// same server function as the direct call. A new kind of queued clock-in needs its entry here, or
// the outbox has no replay for it from this class.
QList<sync::OutboxKind> PresenceRepository::outboxKinds()
{
    return {presenceKind(db::outbox_kind::pointerPresence, QStringLiteral("pointerPresence")),
            presenceKind(db::outbox_kind::presenceManuelle, QStringLiteral("presenceManuelle"))};
}

// A null document store or secret store is replaced by the process's own. The queue and the
// database have no such default: without a queue mettreEnFile answers false, and without a
// database the list of waiting clock-ins is empty.
PresenceRepository::PresenceRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       CallableClient client, MiseEnFileArgent file,
                                       std::shared_ptr<secrets::SecretStore> secrets,
                                       std::shared_ptr<db::AppDatabase> database)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
    , m_file(std::move(file))
    , m_secrets(secrets ? std::move(secrets) : presenceSecretsDuProcessus())
    , m_database(std::move(database))
{
}

// Turns one outbox row into what the waiting list shows, or nullopt when the payload is not a JSON
// object or gives no usable moment. It reads the keys that pointer and pointerAlaMain write, so
// renaming one there means renaming it here, with rows already queued under the old name in mind.
std::optional<PointageEnAttente> PresenceRepository::pointageEnAttente(const db::OutboxRow& row)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(row.payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject map = doc.object();
    PointageEnAttente out;
    std::optional<QDateTime> quand;
    // A quand text that instantDuQr can parse wins. When it is absent, as in a request from
    // pointerAlaMain, or cannot be parsed, the moment comes from atMs.
    if (map.value(QStringLiteral("quand")).isString())
        quand = models::instantDuQr(map.value(QStringLiteral("quand")).toString());
    if (!quand) {
        const QJsonValue atMs = map.value(QStringLiteral("atMs"));
        const double ms = atMs.toDouble();
        // atMs must be a whole number. 1700000000000 survives the round trip through qint64 and is
        // kept; 1700000000000.5 comes back as 1700000000000, differs, and the row is dropped. A
        // missing key is not a double and is dropped as well.
        if (!atMs.isDouble() || ms != static_cast<double>(static_cast<qint64>(ms)))
            return std::nullopt;
        quand = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toLocalTime();
    }
    out.quand = *quand;
    // Anything other than "sortie", a missing value included, is shown as an arrival, so sens
    // holds one of two words.
    out.sens = map.value(QStringLiteral("sens")).toString() == QStringLiteral("sortie") ? QStringLiteral("sortie")
                                                                                       : QStringLiteral("arrivee");
    // A failed row gets a text that is not empty, "refusé" when the outbox kept no reason. For a
    // row in another state erreur is left untouched, which is how the list can tell waiting from
    // refused.
    if (row.status == db::outbox_status::failed)
        out.erreur = row.lastError && !row.lastError->isEmpty() ? *row.lastError : QStringLiteral("refusé");
    return out;
}

Stream<QList<PointageEnAttente>> PresenceRepository::watchPointagesEnAttente() const
{
    // With no workspace or no database the follower gets an empty list instead of an error.
    if (m_tenantId.isEmpty() || !m_database)
        return streamOf(QList<PointageEnAttente>());
    db::OutboxDao dao(*m_database);
    // The rows' database lives as long as the list is followed.
    return dao.watchPointages(m_tenantId).map([database = m_database](const QList<db::OutboxRow>& rows) {
        QList<PointageEnAttente> out;
        // A row that cannot be read is left out, so one bad payload does not hide the others.
        for (const db::OutboxRow& row : rows) {
            if (std::optional<PointageEnAttente> one = pointageEnAttente(row))
                out.append(std::move(*one));
        }
        return out;
    });
}

// Minutes to add to UTC to get local time: an offset of 3600 seconds gives 60, one of -12600 gives
// -210. It is worked out again at each call, so a change to summer time is followed while the
// program runs.
int PresenceRepository::decalageMin()
{
    return zerya::now().toLocalTime().offsetFromUtc() / 60;
}

QCoro::Task<models::ReglagesPresence> PresenceRepository::fetchReglages() const
{
    // Inside a coroutine this throw is held in the task and reaches the caller at its co_await,
    // not at the call itself.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::DocumentReference ref =
        m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/presence"));
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
    // Settings that were never saved are not an error: fromMap gets an empty map and the model
    // settles the values.
    co_return models::ReglagesPresence::fromMap(snap.exists ? snap.data : QVariantMap());
}

QCoro::Task<void> PresenceRepository::enregistrerReglages(models::ReglagesPresence reglages) const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::DocumentReference ref =
        m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/presence"));
    co_await ref.set(reglages.toMap(), true);
}

// Finds the worker record linked to a user account. An empty uid gives nullopt before the store is
// touched, and so does an account with no record. If several records carry the same uid, the query
// returns one of them with no order asked.
QCoro::Task<std::optional<models::Travailleur>> PresenceRepository::maFiche(QString uid) const
{
    if (uid.isEmpty())
        co_return std::nullopt;
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::Query query = m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhTravailleurs"))
                                   .where(QStringLiteral("uid"), cloud::FilterOp::Equal, uid)
                                   .limit(1);
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    if (snap.docs.isEmpty())
        co_return std::nullopt;
    co_return models::Travailleur::fromMap(snap.docs.first().id, snap.docs.first().data);
}

Stream<std::optional<QVariantMap>> PresenceRepository::watchMaJournee(QString travailleurId) const
{
    // This method is not a coroutine, so the exception leaves at the call, before there is a
    // stream to listen to.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    // The id is the local day, an underscore and the worker's id. The day is taken once, at the
    // call: the stream stays on that document after midnight, and following the new day takes a
    // new call.
    const QString id = presenceCleJour(zerya::now().toLocalTime().date()) + QStringLiteral("_") + travailleurId;
    const cloud::DocumentReference ref =
        m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhPresence/") + id);
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& snap) -> std::optional<QVariantMap> {
            if (!snap.exists)
                return std::nullopt;
            return snap.data;
        });
}

// False means that nothing was queued, either because no queue was given or because the queue
// itself said so. Both callers turn false into an exception, so a lost clock-in is not reported as
// recorded.
QCoro::Task<bool> PresenceRepository::mettreEnFile(QString kind, QVariantMap request) const
{
    if (!m_file)
        co_return false;
    QCoro::Task<bool> enqueue = m_file(std::move(kind), std::move(request));
    co_return co_await std::move(enqueue);
}

// Tries the server first when the network is up, and queues the request when it is down or the
// call fails for a network reason. The result's flag tells the two apart: false comes with the
// server's reply, true means queued, with an empty reply.
QCoro::Task<ResultatPointage> PresenceRepository::pointer(QString code, std::optional<QString> quand,
                                                          QDateTime moment, QString sens, QString source) const
{
    QVariantMap request;
    request.insert(QStringLiteral("code"), code);
    request.insert(QStringLiteral("sens"), sens);
    if (quand)
        request.insert(QStringLiteral("quand"), *quand);
    // The moment is the caller's, not the time of sending, so a request replayed hours later still
    // carries the time of the clock-in.
    request.insert(QStringLiteral("atMs"), presenceAtMs(moment));
    request.insert(QStringLiteral("decalageMin"), decalageMin());
    request.insert(QStringLiteral("source"), source);

    if (services::NetworkService::instance().online()) {
        // The exception is kept and dealt with after the handler, because C++ does not allow
        // co_await inside a catch block and the queue has to be awaited.
        std::exception_ptr failure;
        try {
            // The request is copied into the call, not moved, since the queue may need it further
            // down.
            QCoro::Task<QVariantMap> call = m_client.call(QStringLiteral("pointerPresence"), request);
            QCoro::Task<QVariantMap> bounded = withDeadline(std::move(call), kAttentePointageMs);
            QVariantMap reply = co_await std::move(bounded);
            co_return ResultatPointage{false, std::move(reply)};
        } catch (...) {
            failure = std::current_exception();
        }
        // A refusal is the server's answer: never queued. The time-out
        // counts as a network failure (its text says "deadline").
        if (!services::estPanneReseau(failure))
            std::rethrow_exception(failure);
    }
    // The server takes a moment older than the code's window only from the
    // queue: the replay says it was queued here.
    request.insert(QStringLiteral("enFile"), true);
    const bool queued = co_await mettreEnFile(db::outbox_kind::pointerPresence, request);
    if (!queued)
        throw std::runtime_error(kPresenceNonEnregistre.toStdString());
    co_return ResultatPointage{true, {}};
}

// Clocks a worker in or out by hand. Unlike pointer, it calls the server without asking whether
// the network is up and sets no deadline of its own; a network failure then leads to the queue.
QCoro::Task<ResultatPointage> PresenceRepository::pointerAlaMain(QString sens, QString travailleurId) const
{
    QVariantMap request;
    request.insert(QStringLiteral("travailleurId"), travailleurId);
    request.insert(QStringLiteral("sens"), sens);
    request.insert(QStringLiteral("decalageMin"), decalageMin());
    // Read once, before the call, so the queued request keeps the moment of the gesture and not
    // that of the replay.
    request.insert(QStringLiteral("atMs"), presenceAtMs(zerya::now()));
    std::exception_ptr failure;
    try {
        QCoro::Task<QVariantMap> call = m_client.call(QStringLiteral("presenceManuelle"), request);
        QVariantMap reply = co_await std::move(call);
        co_return ResultatPointage{false, std::move(reply)};
    } catch (...) {
        failure = std::current_exception();
    }
    if (!services::estPanneReseau(failure))
        std::rethrow_exception(failure);
    const bool queued = co_await mettreEnFile(db::outbox_kind::presenceManuelle, request);
    // With no queue to take it, the caller sees the network error that started the fallback.
    if (!queued)
        std::rethrow_exception(failure);
    co_return ResultatPointage{true, {}};
}

// Calls the same server function as pointerAlaMain, but the moment and the offset are those stored
// in the pointage, not the present ones. Nothing is queued here: a failure, network or not, goes
// to the caller.
QCoro::Task<QVariantMap> PresenceRepository::confirmerPointage(QString travailleurId,
                                                             models::PointageAConfirmer pointage) const
{
    const QVariantMap request{{QStringLiteral("travailleurId"), travailleurId},
                              {QStringLiteral("sens"), pointage.sens},
                              {QStringLiteral("decalageMin"), pointage.decalageMin},
                              {QStringLiteral("atMs"), pointage.atMs}};
    co_return co_await m_client.call(QStringLiteral("presenceManuelle"), request);
}

// Asks the server for the station's secret and keeps a copy, so that the station can go on without
// a network. The copy serves when the network fails or when the reply holds no secret. With
// neither, the call fails with the sentence asking to connect once.
QCoro::Task<SecretPoste> PresenceRepository::secretDuPoste() const
{
    // The workspace is part of the key, so two workspaces used on one device keep separate
    // entries.
    const QString key = QStringLiteral("presence_secret_") + m_tenantId;
    std::exception_ptr failure;
    QVariantMap reply;
    try {
        QCoro::Task<QVariantMap> call = m_client.call(QStringLiteral("presenceSecret"), QVariantMap());
        reply = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // A refusal reaches the caller; the stored entry is not read.
    if (failure && !services::estPanneReseau(failure))
        std::rethrow_exception(failure);
    if (!failure) {
        const QString secret = reply.value(QStringLiteral("secret")).toString();
        if (!secret.isEmpty()) {
            // A missing graceMin converts to 0. A value of 5 is stored as "g":5 and read back the
            // same way below.
            const int grace = static_cast<int>(reply.value(QStringLiteral("graceMin")).toDouble());
            QJsonObject entry;
            entry.insert(QStringLiteral("s"), secret);
            entry.insert(QStringLiteral("g"), grace);
            const QString text = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
            QCoro::Task<void> written = m_secrets->write(key, text);
            // The copy is written before the secret is returned, so a caller that has it can count
            // on the entry for a later start offline. An exception from the write goes to the
            // caller.
            co_await std::move(written);
            co_return SecretPoste{grace, secret};
        }
    }
    QCoro::Task<std::optional<QString>> read = m_secrets->read(key);
    const std::optional<QString> stored = co_await std::move(read);
    // Text that is missing or is not valid JSON gives an empty object, hence an empty secret, and
    // ends in the same error as a station that was never connected.
    const QJsonObject entry =
        stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
    const QString secret = entry.value(QStringLiteral("s")).toString();
    if (secret.isEmpty())
        throw std::runtime_error(kPresenceJamaisRelie.toStdString());
    co_return SecretPoste{static_cast<int>(entry.value(QStringLiteral("g")).toDouble()), secret};
}

// The entry kept by secretDuPoste is not touched here; it changes the next time that method gets a
// secret from the server.
QCoro::Task<QVariantMap> PresenceRepository::renouvelerSecret() const
{
    co_return co_await m_client.call(QStringLiteral("presenceRenouvelerSecret"), QVariantMap());
}

QCoro::Task<QVariantMap> PresenceRepository::sortir(QString motif) const
{
    QVariantMap args;
    args.insert(QStringLiteral("motif"), motif);
    args.insert(QStringLiteral("atMs"), presenceAtMs(zerya::now()));
    args.insert(QStringLiteral("decalageMin"), decalageMin());
    co_return co_await m_client.call(QStringLiteral("presenceDeplacement"), std::move(args));
}

// Ends a trip through the same server function as sortir: the fin flag marks the return, and the
// motif is a fixed word instead of one typed by the user.
QCoro::Task<QVariantMap> PresenceRepository::rentrer() const
{
    QVariantMap args;
    args.insert(QStringLiteral("fin"), true);
    args.insert(QStringLiteral("motif"), QStringLiteral("retour"));
    args.insert(QStringLiteral("atMs"), presenceAtMs(zerya::now()));
    args.insert(QStringLiteral("decalageMin"), decalageMin());
    co_return co_await m_client.call(QStringLiteral("presenceDeplacement"), std::move(args));
}

QCoro::Task<JourneeEquipe> PresenceRepository::journee(std::optional<QDate> date) const
{
    QVariantMap args;
    // Without a date the key is left out and the choice of day falls to the server; the day it
    // answered for comes back in jour.
    if (date)
        args.insert(QStringLiteral("jour"), presenceCleJour(*date));
    args.insert(QStringLiteral("decalageMin"), decalageMin());
    QCoro::Task<QVariantMap> call = m_client.call(QStringLiteral("presenceJournee"), std::move(args));
    const QVariantMap reply = co_await std::move(call);
    JourneeEquipe out;
    out.jour = reply.value(QStringLiteral("jour")).toString();
    const QVariant ouvre = reply.value(QStringLiteral("ouvre"));
    const QVariant ferie = reply.value(QStringLiteral("ferie"));
    // The type is checked first because QVariant's toBool is generous: the number 1 or the text
    // "non" would read as true. A flag that is missing or of another type counts as false.
    out.ouvre = ouvre.typeId() == QMetaType::Bool && ouvre.toBool();
    out.ferie = ferie.typeId() == QMetaType::Bool && ferie.toBool();
    const QVariantList lignes = reply.value(QStringLiteral("lignes")).toList();
    for (const QVariant& ligne : lignes)
        out.lignes.append(models::LigneJournee::fromMap(ligne.toMap()));
    co_return out;
}

QCoro::Task<QVariantMap> PresenceRepository::mois(int annee, int mois, QString travailleurId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("annee"), annee);
    args.insert(QStringLiteral("mois"), mois);
    co_return co_await m_client.call(QStringLiteral("presenceMois"), std::move(args));
}

QCoro::Task<QVariantMap> PresenceRepository::effacerPointage(QString jour, QString quoi, QString travailleurId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("jour"), jour);
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("quoi"), quoi);
    co_return co_await m_client.call(QStringLiteral("presenceEffacer"), std::move(args));
}

// The two ids and the day are all QStrings, so the compiler accepts them in the wrong order. The
// same care applies to the other methods here that take several strings in a row.
QCoro::Task<QVariantMap> PresenceRepository::validerDeplacement(QString deplacementId, QString jour, bool paye,
                                                                QString travailleurId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("jour"), jour);
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("deplacementId"), deplacementId);
    args.insert(QStringLiteral("paye"), paye);
    co_return co_await m_client.call(QStringLiteral("presenceValiderDeplacement"), std::move(args));
}

QCoro::Task<QVariantMap> PresenceRepository::validerHeuresSup(QString jour, int minutes, QString travailleurId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("jour"), jour);
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("minutes"), minutes);
    co_return co_await m_client.call(QStringLiteral("presenceValiderHeuresSup"), std::move(args));
}

QCoro::Task<QVariantMap> PresenceRepository::bulletin(int annee, int mois, QString travailleurId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("annee"), annee);
    args.insert(QStringLiteral("mois"), mois);
    co_return co_await m_client.call(QStringLiteral("rhBulletinDePaie"), std::move(args));
}

QCoro::Task<QVariantMap> PresenceRepository::etatDePaie(int annee, int mois) const
{
    QVariantMap args;
    args.insert(QStringLiteral("annee"), annee);
    args.insert(QStringLiteral("mois"), mois);
    co_return co_await m_client.call(QStringLiteral("rhEtatDePaie"), std::move(args));
}

QCoro::Task<QVariantMap> PresenceRepository::avanceSurSalaire(QString city, QString devise, QString moisPaie,
                                                              QString travailleurId, double montant) const
{
    QVariantMap args;
    args.insert(QStringLiteral("travailleurId"), travailleurId);
    args.insert(QStringLiteral("montant"), montant);
    args.insert(QStringLiteral("devise"), devise);
    // An empty city or pay month is left out of the request instead of being sent as an empty
    // text, so the server sees the key as absent.
    if (!city.isEmpty())
        args.insert(QStringLiteral("city"), city);
    if (!moisPaie.isEmpty())
        args.insert(QStringLiteral("moisPaie"), moisPaie);
    co_return co_await m_client.call(QStringLiteral("rhAvanceSurSalaire"), std::move(args));
}

// Common way into the workspace's collections for conduct notes and pay items. It throws at once
// without a store; called from a coroutine, the error shows at that coroutine's co_await.
cloud::CollectionReference PresenceRepository::collection(const QString& name) const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->collection(cloudpath::tenant(m_tenantId) + u'/' + name);
}

Stream<QList<models::NoteConduite>> PresenceRepository::watchConduite(QString travailleurId) const
{
    // Ordered by the server's stamp in the query itself, so that the cap
    // keeps the newest notes; sorted again for a note not stamped yet.
    const cloud::Query query = collection(QStringLiteral("rhConduite"))
                                   .where(QStringLiteral("travailleurId"), cloud::FilterOp::Equal, travailleurId)
                                   .orderBy(QStringLiteral("at"), true)
                                   .limit(kMaxNotesConduite);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::NoteConduite> notes;
        notes.reserve(snap.size());
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            notes.append(models::NoteConduite::fromMap(doc.id, doc.data));
        models::trierNotesConduite(notes);
        return notes;
    });
}

QCoro::Task<void> PresenceRepository::noterConduite(QString nom, QString parNom, QString texte, QString travailleurId,
                                                    QString type, QString parUid) const
{
    QVariantMap data;
    data.insert(QStringLiteral("travailleurId"), travailleurId);
    data.insert(QStringLiteral("nom"), nom);
    data.insert(QStringLiteral("type"), type);
    data.insert(QStringLiteral("texte"), texte);
    data.insert(QStringLiteral("parNom"), parNom);
    data.insert(QStringLiteral("parUid"), parUid);
    // The server sets this stamp, so the order used by watchConduite does not depend on the clock
    // of the device that wrote the note.
    data.insert(QStringLiteral("at"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference notes = collection(QStringLiteral("rhConduite"));
    co_await notes.add(std::move(data));
}

// Follows the pay items in the order of their ordre field. The query does not filter on actif, so
// items switched off by desactiverRubrique are part of the list and the caller has to tell them
// apart.
Stream<QList<models::RubriquePaie>> PresenceRepository::watchRubriques() const
{
    const cloud::Query query = collection(QStringLiteral("rhRubriques")).orderBy(QStringLiteral("ordre"));
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::RubriquePaie> out;
        out.reserve(snap.size());
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            out.append(models::RubriquePaie::fromMap(doc.id, doc.data));
        return out;
    });
}

// The single-read counterpart of watchRubriques, with the same query and mapping; a change to one
// belongs in the other.
QCoro::Task<QList<models::RubriquePaie>> PresenceRepository::fetchRubriques() const
{
    const cloud::Query query = collection(QStringLiteral("rhRubriques")).orderBy(QStringLiteral("ordre"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<models::RubriquePaie> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(models::RubriquePaie::fromMap(doc.id, doc.data));
    co_return out;
}

// An item with an id is written onto its existing document and keeps that id. An empty id means a
// new item: the reference gets its id before the write, so it can be returned without reading
// anything back.
QCoro::Task<QString> PresenceRepository::enregistrerRubrique(models::RubriquePaie rubrique) const
{
    const cloud::CollectionReference rubriques = collection(QStringLiteral("rhRubriques"));
    if (!rubrique.id.isEmpty()) {
        const cloud::DocumentReference ref = rubriques.doc(rubrique.id);
        co_await ref.set(rubrique.toMap(), true);
        co_return rubrique.id;
    }
    const cloud::DocumentReference ref = rubriques.newDoc();
    co_await ref.set(rubrique.toMap());
    co_return ref.id();
}

// The item is switched off, not deleted, so its document stays available under the same id.
QCoro::Task<void> PresenceRepository::desactiverRubrique(QString id) const
{
    const cloud::DocumentReference ref = collection(QStringLiteral("rhRubriques")).doc(id);
    QVariantMap data;
    data.insert(QStringLiteral("actif"), false);
    co_await ref.set(std::move(data), true);
}

} // namespace zerya::data
