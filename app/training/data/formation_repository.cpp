/*
 * Reads and writes one workspace's training data (sessions, enrolments, attendance sheets,
 * expenses and a settings document) and computes balances and class dates. The reads return live
 * streams of parsed records. The writes are coroutines that take their arguments by value and use
 * the repository itself only before they first wait. The count inscrits is kept on the session
 * document, apart from the enrolments, so inscrire and retirerInscription change both in one
 * transaction. The computations work only on what they are passed and touch no stored data.
 */
#include "training/data/formation_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/centimes.h"
#include "common/models/date_texte.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QTime>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace zerya::data {

using models::BilanSession;
using models::ConfigFormation;
using models::DepenseFormation;
using models::Inscription;
using models::Presence;
using models::Seance;
using models::SessionFormation;

namespace {

// Names below the workspace's own path, shared by the reads and the writes. Changing one would
// leave the records already stored under the old name out of sight.
const QString kFormationSessions = QStringLiteral("sessions");
const QString kFormationInscriptions = QStringLiteral("inscriptions");
const QString kFormationPresences = QStringLiteral("presences");
const QString kFormationDepenses = QStringLiteral("formationDepenses");

// Keeps the snapshot's order, on which sessions relies for its sort.
template<class T>
QList<T> formationRecords(const cloud::QuerySnapshot& snap)
{
    QList<T> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(T::fromMap(doc.id, doc.data));
    return out;
}

// The day a stored date names: "yyyy-MM-dd", or a fuller ISO date-time.
QDate formationJourDe(const QString& texte)
{
    if (texte.isEmpty())
        return {};
    // The short form is tried first. A fuller text gives the day as written in it: with a time of
    // 23:30Z, the day before the T is kept even where local time is already on the next one. Text
    // in neither form gives an invalid date, which seances takes as no limit.
    const QDate jour = dateFromDayKey(texte);
    if (jour.isValid())
        return jour;
    const QDateTime at = QDateTime::fromString(texte, Qt::ISODate);
    return at.isValid() ? at.date() : QDate();
}

// The first instant of a day in local time (not always 00:00 where the
// clocks change at midnight).
QDateTime formationMinuit(const QDate& jour)
{
    return jour.startOfDay();
}

} // namespace

// A null store falls back to the process's connection, which may itself be null. That is tested in
// collection and document, at first use, and not here.
FormationRepository::FormationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

cloud::CollectionReference FormationRepository::collection(const QString& name) const
{
    // The read methods throw this straight at their caller; from the coroutines it comes out when
    // their task is awaited.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->collection(cloudpath::tenant(m_tenantId) + u'/' + name);
}

cloud::DocumentReference FormationRepository::document(const QString& path) const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->doc(cloudpath::tenant(m_tenantId) + u'/' + path);
}

// Live reads -----------------------------------------------------------------------------

Stream<QList<SessionFormation>> FormationRepository::sessions() const
{
    // The store orders by debut before the limit applies, so debut decides which sessions are kept
    // when there are more than kMaxSessions.
    const cloud::Query query =
        collection(kFormationSessions).orderBy(QStringLiteral("debut"), true).limit(kMaxSessions);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(
        [](const cloud::QuerySnapshot& snap) { return formationRecords<SessionFormation>(snap); });
}

Stream<std::optional<SessionFormation>> FormationRepository::session(QString sessionId) const
{
    const cloud::DocumentReference ref = collection(kFormationSessions).doc(sessionId);
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& snap) -> std::optional<SessionFormation> {
            // A deleted or unknown session is passed on as an empty value, so the watcher hears of
            // it instead of keeping the last record.
            if (!snap.exists)
                return std::nullopt;
            return SessionFormation::fromMap(snap.id, snap.data);
        });
}

Stream<QList<Inscription>> FormationRepository::inscriptions(QString sessionId) const
{
    // The limit applies with no order asked for, and the sort comes after it: past
    // kMaxInscriptions, the names left out need not be the last of the alphabet.
    const cloud::Query query = collection(kFormationInscriptions)
                                   .where(QStringLiteral("sessionId"), cloud::FilterOp::Equal, sessionId)
                                   .limit(kMaxInscriptions);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<Inscription> out = formationRecords<Inscription>(snap);
        // Lower-cased so that "alice" comes before "Bob". The comparison is by character code, so
        // an accented first letter follows z, and equal names come in no fixed order.
        std::sort(out.begin(), out.end(),
                  [](const Inscription& a, const Inscription& b) { return a.nom.toLower() < b.nom.toLower(); });
        return out;
    });
}

Stream<QList<Inscription>> FormationRepository::toutesInscriptions() const
{
    // Left in the order the store gives; no sort follows, unlike in inscriptions.
    const cloud::Query query = collection(kFormationInscriptions).limit(kMaxToutesInscriptions);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(
        [](const cloud::QuerySnapshot& snap) { return formationRecords<Inscription>(snap); });
}

Stream<QList<Presence>> FormationRepository::presences(QString sessionId) const
{
    const cloud::Query query = collection(kFormationPresences)
                                   .where(QStringLiteral("sessionId"), cloud::FilterOp::Equal, sessionId)
                                   .limit(kMaxPresences);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<Presence> out = formationRecords<Presence>(snap);
        // Latest first. std::sort is not stable, so two sheets of the same day may come in either
        // order.
        std::sort(out.begin(), out.end(), [](const Presence& a, const Presence& b) { return a.date > b.date; });
        return out;
    });
}

Stream<QList<DepenseFormation>> FormationRepository::depenses(QString sessionId) const
{
    const cloud::Query query = collection(kFormationDepenses)
                                   .where(QStringLiteral("sessionId"), cloud::FilterOp::Equal, sessionId)
                                   .limit(kMaxDepenses);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<DepenseFormation> out = formationRecords<DepenseFormation>(snap);
        std::sort(out.begin(), out.end(),
                  [](const DepenseFormation& a, const DepenseFormation& b) { return a.date > b.date; });
        return out;
    });
}

Stream<QList<DepenseFormation>> FormationRepository::toutesDepenses() const
{
    const cloud::Query query = collection(kFormationDepenses).limit(kMaxToutesDepenses);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(
        [](const cloud::QuerySnapshot& snap) { return formationRecords<DepenseFormation>(snap); });
}

Stream<ConfigFormation> FormationRepository::config() const
{
    const cloud::DocumentReference ref = document(QStringLiteral("automations/formation"));
    // A workspace that has not saved its settings has no document; fromMap then gets an empty
    // optional, and the stream still carries a ConfigFormation.
    return services::SafeDocSnapshots::safeSnapshots(ref).map([](const cloud::DocumentSnapshot& snap) {
        return ConfigFormation::fromMap(snap.exists ? std::optional<QVariantMap>(snap.data) : std::nullopt);
    });
}

// Writes -----------------------------------------------------------------------------------

QCoro::Task<QString> FormationRepository::creerSession(SessionFormation session) const
{
    QVariantMap data = session.toMap();
    // Overrides any count the record carried: a new session has no enrolment, and inscrire and
    // retirerInscription then move the number in steps of one.
    data.insert(QStringLiteral("inscrits"), qint64(0));
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference sessions = collection(kFormationSessions);
    const cloud::DocumentReference ref = co_await sessions.add(std::move(data));
    co_return ref.id();
}

QCoro::Task<void> FormationRepository::majSession(SessionFormation session) const
{
    QVariantMap data = session.toMap();
    data.insert(QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = collection(kFormationSessions).doc(session.id);
    // A merge: stored fields that toMap leaves out stay as they are. session.id must name the
    // stored session, since it is the path written to.
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> FormationRepository::inscrire(Inscription inscription) const
{
    const cloud::CollectionReference inscriptions = collection(kFormationInscriptions);
    // The identifier is built from session and phone, so enrolling the same phone twice reaches
    // the same document. When it comes out empty a fresh document is used, and each such call adds
    // and counts an enrolment.
    const QString id = Inscription::identifiant(inscription.sessionId, inscription.phone);
    const cloud::DocumentReference ref = id.isEmpty() ? inscriptions.newDoc() : inscriptions.doc(id);
    const cloud::DocumentReference sessionRef = collection(kFormationSessions).doc(inscription.sessionId);

    QVariantMap nouvelle = inscription.toMap();
    nouvelle.insert(QStringLiteral("inscritLe"), cloud::FieldValue::serverTimestamp());
    // What the enrolment form edits; the rest of an existing enrolment
    // (amount paid, conversation, source, currency) stays.
    const QVariantMap formulaire{
        {QStringLiteral("nom"), inscription.nom},
        {QStringLiteral("email"), inscription.email},
        {QStringLiteral("statut"), models::code(inscription.statut)},
        {QStringLiteral("montantConvenu"), inscription.montantConvenu},
        {QStringLiteral("note"), inscription.note},
    };
    const QVariantMap compte{{QStringLiteral("inscrits"), cloud::FieldValue::increment(qint64(1))}};

    // Captures of a coroutine lambda live in the closure, not in the coroutine's frame, so the
    // closure must exist until the body ends; corps is therefore moved into runTransaction.
    // Everything is captured by value for the same reason.
    std::function<QCoro::Task<void>(cloud::Transaction&)> corps =
        [ref, sessionRef, nouvelle, formulaire, compte](cloud::Transaction& tx) -> QCoro::Task<void> {
        // This read decides the outcome. For a phone's first enrolment the full record is written
        // and inscrits goes, say, from 7 to 8. For the same phone again only the five form fields
        // change; inscritLe and the count stay.
        const cloud::DocumentSnapshot existante = co_await tx.get(ref);
        if (existante.exists) {
            tx.set(ref, formulaire, true);
            co_return;
        }
        tx.set(ref, nouvelle, true);
        tx.set(sessionRef, compte, true);
    };
    // m_documents cannot be null here, since collection would have thrown above.
    co_await m_documents->runTransaction(std::move(corps));
}

QCoro::Task<void> FormationRepository::majInscription(QString inscriptionId, QVariantMap champs) const
{
    const cloud::DocumentReference ref = collection(kFormationInscriptions).doc(inscriptionId);
    // Each value in champs replaces the stored one. A payment goes through encaisser, which adds
    // to the amount instead.
    co_await ref.set(std::move(champs), true);
}

QCoro::Task<void> FormationRepository::retirerInscription(QString inscriptionId, QString sessionId) const
{
    const cloud::DocumentReference ref = collection(kFormationInscriptions).doc(inscriptionId);
    // sessionId must be the session of this very enrolment: it is not read back from the document,
    // and the count that falls is that of the session named here.
    const cloud::DocumentReference sessionRef = collection(kFormationSessions).doc(sessionId);
    const QVariantMap compte{{QStringLiteral("inscrits"), cloud::FieldValue::increment(qint64(-1))}};

    std::function<QCoro::Task<void>(cloud::Transaction&)> corps =
        [ref, sessionRef, compte](cloud::Transaction& tx) -> QCoro::Task<void> {
        const cloud::DocumentSnapshot existante = co_await tx.get(ref);
        // Removed meanwhile (another device): the count already fell.
        if (!existante.exists)
            co_return;
        // Both writes or neither. When two devices remove the same enrolment from a count of 12,
        // the result is 11 and not 10, because the second finds no document and stops above.
        tx.remove(ref);
        tx.set(sessionRef, compte, true);
    };
    co_await m_documents->runTransaction(std::move(corps));
}

// The store adds montant to the amount it holds, with no read here, so two payments taken at the
// same time both count: 200, then 100 and 50, gives 350.
QCoro::Task<void> FormationRepository::encaisser(QString inscriptionId, double montant) const
{
    // An update, not a merge: a payment on an enrolment removed meanwhile
    // must fail rather than leave a stray enrolment holding the money.
    QVariantMap champs{
        {QStringLiteral("montantPaye"), cloud::FieldValue::increment(montant)},
        {QStringLiteral("dernierPaiementAt"), cloud::FieldValue::serverTimestamp()},
    };
    const cloud::DocumentReference ref = collection(kFormationInscriptions).doc(inscriptionId);
    co_await ref.update(std::move(champs));
}

QCoro::Task<void> FormationRepository::pointer(QString sessionId, QString date, QString creneau,
                                               QSet<QString> presents, QString par) const
{
    // The set becomes a list in no particular order. An empty set is written as an empty list, so
    // the sheet exists with nobody present.
    QVariantList liste;
    liste.reserve(presents.size());
    for (const QString& id : std::as_const(presents))
        liste.append(id);
    QVariantMap feuille{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("date"), date},
        {QStringLiteral("creneau"), creneau},
        {QStringLiteral("presents"), liste},
        {QStringLiteral("par"), par},
        {QStringLiteral("at"), cloud::FieldValue::serverTimestamp()},
    };
    // One document per session, day and slot: saving the sheet again writes to the same one.
    // presents is replaced as a whole, so a person taken off the set is also taken off the sheet.
    const cloud::DocumentReference ref =
        collection(kFormationPresences).doc(Presence::identifiant(sessionId, date, creneau));
    co_await ref.set(std::move(feuille), true);
}

QCoro::Task<void> FormationRepository::ajouterDepense(DepenseFormation depense) const
{
    QVariantMap data = depense.toMap();
    data.insert(QStringLiteral("at"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference depenses = collection(kFormationDepenses);
    // Each call adds a document under a new identifier, so repeating a call records the expense
    // twice.
    co_await depenses.add(std::move(data));
}

QCoro::Task<void> FormationRepository::supprimerDepense(QString depenseId) const
{
    const cloud::DocumentReference ref = collection(kFormationDepenses).doc(depenseId);
    // No count or total has to follow, as one does for enrolments: bilan adds the expenses up from
    // the list it is given.
    co_await ref.remove();
}

QCoro::Task<void> FormationRepository::enregistrerConfig(ConfigFormation config) const
{
    // The same document that config watches.
    const cloud::DocumentReference ref = document(QStringLiteral("automations/formation"));
    co_await ref.set(config.toMap(), true);
}

// Computations ---------------------------------------------------------------------------

BilanSession FormationRepository::bilan(const QList<Inscription>& inscriptions,
                                        const QList<DepenseFormation>& depenses)
{
    // Both ajouter overloads file amounts under the record's own currency, so currencies are not
    // added together.
    BilanSession b;
    for (const Inscription& i : inscriptions)
        ajouter(b, i);
    for (const DepenseFormation& d : depenses)
        ajouter(b, d);
    return b;
}

void FormationRepository::ajouter(BilanSession& b, const Inscription& i)
{
    // Asking for a currency not met yet creates its entry, even if the amounts added turn out to
    // be zero.
    models::MontantsBilan& m = b.parDevise[i.devise];
    // Agreed 300 and paid 120 leaves 180 to collect. Paid 350 would give -50 and is held at 0, so
    // one person's excess does not lower what the others owe.
    if (models::doitEncore(i.statut))
        models::ajouterCentimes(m.resteAEncaisser, std::max(0.0, models::moinsCentimes(i.montantConvenu, i.montantPaye)));
    // One count for the whole balance, not one per currency.
    if (models::estActif(i.statut))
        ++b.inscritsActifs;
    // Added whatever the status: money received on an enrolment that is no longer active stays in
    // the total.
    models::ajouterCentimes(m.encaisse, i.montantPaye);
}

void FormationRepository::ajouter(BilanSession& b, const DepenseFormation& d)
{
    models::ajouterCentimes(b.parDevise[d.devise].depense, d.montant);
}

QList<Seance> FormationRepository::seances(const SessionFormation& session, const QDateTime& du, const QDateTime& au)
{
    QList<Seance> out;
    if (session.horaires.isEmpty() || !du.isValid() || !au.isValid())
        return out;
    // Whole days count: the time in du is dropped, so a class held earlier on that first day is
    // listed too. At the other end a day is included when its first instant is not after au.
    const QDate debutDemande = du.toLocalTime().date();
    const QDate debutSession = formationJourDe(session.debut);
    // A session without a readable start runs from the requested day. Without a readable end
    // dernier is invalid, and only au stops the loop.
    const QDate premier = debutSession.isValid() ? debutSession : debutDemande;
    const QDate dernier = formationJourDe(session.fin);
    // Calendar days, not 24-hour steps: a day is 23 or 25 hours long where
    // the clocks change.
    for (QDate jour = debutDemande; formationMinuit(jour) <= au; jour = jour.addDays(1)) {
        if (jour < premier)
            continue;
        // The last day itself still counts; the loop ends on the day after it.
        if (dernier.isValid() && jour > dernier)
            break;
        const QString nom = models::nomDuJour(jour.dayOfWeek());
        const QString date = dayKey(jour);
        // With classes on Monday and Wednesday, a request from Tuesday to the next Monday gives
        // Wednesday, then Monday. Two entries for one day give two results in the timetable's
        // order, not sorted by hour.
        for (const models::Horaire& h : session.horaires) {
            if (h.jour == nom)
                out.append(Seance{nom, date, h.de, h.a});
        }
    }
    return out;
}

} // namespace zerya::data
