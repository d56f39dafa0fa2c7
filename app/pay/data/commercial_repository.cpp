/*
 * Reads and writes the pay schemes of sales agents in the document store, and asks two cloud
 * functions for their statements and performance figures. A tenant has one scheme, and an agent
 * may have his own, kept in a separate document with a map in his user document as second choice.
 * Document paths are built in three helpers that check the connection and the identifiers first,
 * so a bad one fails before a request is sent. Answers of the cloud functions are turned into
 * models in the background, long lists of statements by several threads at once.
 */
#include "pay/data/commercial_repository.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/side_by_side.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace zerya::data {

namespace {

// An identifier with a "/" would name another document: refused before any
// path is built.
void commercialVerifierId(const QString& id, const QString& message)
{
    // Trimming serves the test only; the identifier is used as given. Both "  " and "u1/notes" are
    // refused.
    if (id.trimmed().isEmpty() || id.contains(QLatin1Char('/')))
        throw UserFacingError(message);
}

// Thousands of statements: an answer read, and let go, on the pool.
template<class Resultat>
QCoro::Task<Resultat> lireEnFond(QVariantMap reponse)
{
    auto lire = [reponse = std::move(reponse)]() mutable {
        Resultat lu = Resultat::fromMap(reponse);
        // Empties the map while still on the pool; otherwise its contents would last as long as
        // the lambda does.
        reponse = {};
        return lu;
    };
    co_return co_await inBackground(std::move(lire));
}

// Below this many statements a second thread costs more than it saves.
constexpr qsizetype kCommercialLusParFil = 400;

// Thousands of statements read by several threads, each its run of the list
// made variants and read: the same statements, in the same order, and the
// same failure (the first in the list's order) as one read of the whole
// answer made variants.
models::ResultatDecomptes lireDecomptes(const QJsonObject& reponse)
{
    // toArray() gives an empty list for a missing or wrong value, so the size can be asked for
    // before the type is tested.
    const QJsonValue agents = reponse.value(QStringLiteral("agents"));
    const QJsonArray liste = agents.toArray();
    // A single run means the plain reading below. So does an answer whose "agents" isn't a list of
    // objects: toObject() would turn a wrong element into an empty statement and hide the failure.
    const int fils = zerya::sideBySideRuns(liste.size(), kCommercialLusParFil);
    // A list that is not all statements fails as a whole first.
    if (!agents.isArray() || fils <= 1 ||
        !std::all_of(liste.begin(), liste.end(), [](const auto& v) { return v.isObject(); }))
        return models::ResultatDecomptes::fromMap(reponse.toVariantMap());
    // One slot per run, sized beforehand: each thread writes to its own element, so no lock is
    // needed, and the vectors must not grow meanwhile.
    std::vector<models::ResultatDecomptes> lus(static_cast<size_t>(fils));
    std::vector<std::exception_ptr> echecs(static_cast<size_t>(fils));
    // A run covers premier up to but not including fin: one from 0 to 500 reads elements 0 to 499,
    // and the next starts at 500.
    zerya::sideBySide(liste.size(), fils, [&](int fil, qsizetype premier, qsizetype fin) {
        try {
            QVariantList morceau;
            morceau.reserve(fin - premier);
            for (qsizetype i = premier; i < fin; ++i)
                morceau.append(QVariant(liste.at(i).toObject().toVariantMap()));
            // The piece is wrapped as an answer holding nothing but "agents", so each statement
            // goes through the same fromMap() as in an undivided reading.
            lus[size_t(fil)] = models::ResultatDecomptes::fromMap(
                QVariantMap{{QStringLiteral("agents"), std::move(morceau)}});
        } catch (...) {
            // Kept instead of thrown, as which failure counts is known only once all the runs are
            // over.
            echecs[size_t(fil)] = std::current_exception();
        }
    });
    // Looked through in run order, not in order of time: if runs 1 and 2 both fail, the failure of
    // run 1 is thrown even when run 2 failed earlier.
    for (const std::exception_ptr& echec : echecs)
        if (echec)
            std::rethrow_exception(echec);
    // The answer's other fields, without its statements made variants again.
    QVariantMap autres;
    for (auto it = reponse.begin(); it != reponse.end(); ++it)
        if (it.key() != u"agents")
            autres.insert(it.key(), it.value().toVariant());
    // Read after the failures are looked at, so a bad statement is reported before a bad field
    // here.
    models::ResultatDecomptes out = models::ResultatDecomptes::fromMap(autres);
    out.agents.reserve(liste.size());
    // Joining the runs by rising number restores the order of the list.
    for (models::ResultatDecomptes& lu : lus)
        out.agents.append(std::move(lu.agents));
    return out;
}

} // namespace

// Without a store of its own it takes the application's, which may be null too. Nothing is checked
// here: a repository can be built without connection or tenant, and the failure comes at the first
// path asked for.
CommercialRepository::CommercialRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                           CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

QString CommercialRepository::refusNonAdministrateur()
{
    return QStringLiteral("Seul un administrateur peut modifier la rémunération des commerciaux.");
}

cloud::DocumentReference CommercialRepository::schemaDoc() const
{
    // A missing connection is a plain runtime_error, while a bad identifier carries a text meant
    // for the user.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    commercialVerifierId(m_tenantId, QStringLiteral("Aucune entreprise."));
    return m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/commercial"));
}

cloud::DocumentReference CommercialRepository::userDoc(const QString& uid) const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    // The tenant is checked before the agent, so when both are bad the message is about the
    // company.
    commercialVerifierId(m_tenantId, QStringLiteral("Aucune entreprise."));
    commercialVerifierId(uid, QStringLiteral("Agent inconnu."));
    return m_documents->doc(cloudpath::tenantUser(m_tenantId, uid));
}

// An agent's own scheme, which his colleagues reading his user document
// (names, branches) must not see.
cloud::DocumentReference CommercialRepository::derogationDoc(const QString& uid) const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    commercialVerifierId(m_tenantId, QStringLiteral("Aucune entreprise."));
    commercialVerifierId(uid, QStringLiteral("Agent inconnu."));
    // The uid is appended as it is; the check above is what keeps the path at one document
    // directly under commercialSchemes.
    return m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/commercialSchemes/") + uid);
}

QCoro::Task<models::SchemaCommercial> CommercialRepository::schema() const
{
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(schemaDoc());
    // A missing document is read as an empty map, so the caller always gets a scheme; derogation()
    // tells absence apart instead.
    co_return models::SchemaCommercial::fromMap(snap.exists ? snap.data : QVariantMap());
}

QCoro::Task<std::optional<models::SchemaCommercial>> CommercialRepository::derogation(QString uid) const
{
    // The agent's separate document comes first, and the user document is read only when that one
    // is missing or empty. No value means that neither place holds a scheme, which isn't the same
    // as a scheme with empty fields.
    const cloud::DocumentSnapshot own = co_await services::safeGetDoc(derogationDoc(uid));
    if (own.exists && !own.data.isEmpty())
        co_return models::SchemaCommercial::fromMap(own.data);
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(userDoc(uid));
    if (!snap.exists)
        co_return std::nullopt;
    const std::optional<QVariantMap> propre = models::reading::map(snap.data, QStringLiteral("commercial"));
    if (!propre || propre->isEmpty())
        co_return std::nullopt;
    co_return models::SchemaCommercial::fromMap(*propre);
}

QCoro::Task<void> CommercialRepository::enregistrer(models::SchemaCommercial schema, bool parAdministrateur) const
{
    // The caller says whether the user is an administrator; the refusal comes before any path is
    // built or anything is sent.
    if (!parAdministrateur)
        throw UserFacingError(refusNonAdministrateur());
    co_await schemaDoc().set(schema.toMap(), true);
}

QCoro::Task<void> CommercialRepository::enregistrerDerogation(QString uid, models::SchemaCommercial schema,
                                                              bool parAdministrateur) const
{
    if (!parAdministrateur)
        throw UserFacingError(refusNonAdministrateur());
    // The scheme replaced whole; of the user document (role, rights: other
    // subsystems') only the map it held before goes.
    cloud::WriteBatch batch = m_documents->batch();
    // derogation() falls back on this map, so one left behind would come back if the separate
    // document were ever missing or empty. Both paths are checked while the batch is being filled,
    // hence a bad uid throws before the commit.
    batch.update(userDoc(uid), {{QStringLiteral("commercial"), cloud::FieldValue::deleteField()}});
    batch.set(derogationDoc(uid), schema.toMap());
    co_await batch.commit();
}

QCoro::Task<models::ResultatDecomptes> CommercialRepository::decompte(QString du, QString au, QString uid) const
{
    QVariantMap args{{QStringLiteral("du"), du}, {QStringLiteral("au"), au}};
    // An empty uid is left out of the call rather than sent as an empty text.
    if (!uid.isEmpty())
        args.insert(QStringLiteral("uid"), uid);
    co_return co_await decompteDe(std::move(args));
}

QCoro::Task<models::ResultatDecomptes> CommercialRepository::decompteTranche(QString du, QString au, int debut,
                                                                             int limite) const
{
    // The start is sent even when it is 0, but the limit only when positive: 400 and 200 send
    // both, 400 and 0 send the start alone.
    QVariantMap args{{QStringLiteral("du"), du}, {QStringLiteral("au"), au}, {QStringLiteral("debut"), debut}};
    if (limite > 0)
        args.insert(QStringLiteral("limite"), limite);
    co_return co_await decompteDe(std::move(args));
}

QCoro::Task<models::ResultatDecomptes> CommercialRepository::decompteDe(QVariantMap args) const
{
    // Asks for the raw JSON and not for a map, because making the variants is part of the work
    // that lireDecomptes() divides among threads.
    QJsonObject reponse = co_await m_client.callJson(QStringLiteral("commercialDecompte"), std::move(args));
    auto lire = [reponse = std::move(reponse)]() mutable {
        models::ResultatDecomptes lu = lireDecomptes(reponse);
        // Lets go of the JSON on the pool, once the statements have been read from it.
        reponse = {};
        return lu;
    };
    co_return co_await inBackground(std::move(lire));
}

QCoro::Task<models::ResultatPerformances> CommercialRepository::performance(QString periode, QString uid) const
{
    QVariantMap args{{QStringLiteral("periode"), periode}};
    if (!uid.isEmpty())
        args.insert(QStringLiteral("uid"), uid);
    co_return co_await performanceDe(std::move(args));
}

QCoro::Task<models::ResultatPerformances> CommercialRepository::performanceTranche(QString periode, int debut,
                                                                                   int limite) const
{
    QVariantMap args{{QStringLiteral("periode"), periode}, {QStringLiteral("debut"), debut}};
    // As for the statements, a limit of 0 or less is not sent.
    if (limite > 0)
        args.insert(QStringLiteral("limite"), limite);
    co_return co_await performanceDe(std::move(args));
}

QCoro::Task<models::ResultatPerformances> CommercialRepository::performanceDe(QVariantMap args) const
{
    // The inner wait ends first, then its map is handed to the pool and read in one piece, with no
    // division into runs.
    co_return co_await lireEnFond<models::ResultatPerformances>(
        co_await m_client.call(QStringLiteral("commercialPerformance"), std::move(args)));
}

} // namespace zerya::data
