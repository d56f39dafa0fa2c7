#pragma once

// The training module's one way to the cloud, over `tenants/{tenantId}`:
// sessions, enrolments, attendance sheets, expenses and the centre's
// settings, read live and written with merges, server times and
// increments. Calls no function. Cheap to build, holds nothing open.

#include "base/stream.h"
#include "training/models/bilan_session.h"
#include "training/models/config_formation.h"
#include "training/models/depense_formation.h"
#include "training/models/inscription.h"
#include "training/models/presence_formation.h"
#include "training/models/seance.h"
#include "training/models/session_formation.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class CollectionReference;
class DocumentReference;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::data {

class FormationRepository {
public:
    // The caps of the live reads; none of them says when it was reached.
    static constexpr int kMaxSessions = 300;
    static constexpr int kMaxInscriptions = 500;
    static constexpr int kMaxToutesInscriptions = 3000;
    static constexpr int kMaxPresences = 400;
    static constexpr int kMaxDepenses = 300;
    static constexpr int kMaxToutesDepenses = 2000;

    // Null documents: the process's cloud connection.
    explicit FormationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    const QString& tenantId() const { return m_tenantId; }

    // Live reads. A document that cannot be read (a value of the wrong
    // kind) makes that one value an error; the next snapshot is read again.
    // By "debut", latest first; a document without the key is left out.
    Stream<QList<models::SessionFormation>> sessions() const;
    // None while the document does not exist.
    Stream<std::optional<models::SessionFormation>> session(QString sessionId) const;
    // By name, in lower case.
    Stream<QList<models::Inscription>> inscriptions(QString sessionId) const;
    Stream<QList<models::Inscription>> toutesInscriptions() const;
    // Latest class first.
    Stream<QList<models::Presence>> presences(QString sessionId) const;
    // Latest day first.
    Stream<QList<models::DepenseFormation>> depenses(QString sessionId) const;
    Stream<QList<models::DepenseFormation>> toutesDepenses() const;
    // The defaults while the document does not exist.
    Stream<models::ConfigFormation> config() const;

    // Writes; the store's failures reach the caller unchanged.
    // The new session's identifier.
    QCoro::Task<QString> creerSession(models::SessionFormation session) const;
    // Never writes "inscrits".
    QCoro::Task<void> majSession(models::SessionFormation session) const;
    // One transaction: a new enrolment is written whole with "inscritLe" and
    // raises the session's count by one; an enrolment already there (same
    // number, same session) takes only the form's fields (name, e-mail,
    // status, agreed amount, note) and keeps what was paid, its conversation
    // and its source; the count stays. Needs the server (fails
    // "unavailable" offline).
    QCoro::Task<void> inscrire(models::Inscription inscription) const;
    QCoro::Task<void> majInscription(QString inscriptionId, QVariantMap champs) const;
    // One transaction: the enrolment deleted and the count lowered by one,
    // or nothing when it is already gone.
    QCoro::Task<void> retirerInscription(QString inscriptionId, QString sessionId) const;
    // Raises the amount paid on the server and stamps the collection; fails
    // "not-found" when the enrolment was removed meanwhile.
    QCoro::Task<void> encaisser(QString inscriptionId, double montant) const;
    // The class's sheet, its list of present trainees replaced.
    QCoro::Task<void> pointer(QString sessionId, QString date, QString creneau, QSet<QString> presents,
                              QString par) const;
    QCoro::Task<void> ajouterDepense(models::DepenseFormation depense) const;
    QCoro::Task<void> supprimerDepense(QString depenseId) const;
    QCoro::Task<void> enregistrerConfig(models::ConfigFormation config) const;

    // Sums per currency: what was collected, what is left to collect, what
    // was spent; and the number of active enrolments.
    static models::BilanSession bilan(const QList<models::Inscription>& inscriptions,
                                      const QList<models::DepenseFormation>& depenses);
    // One enrolment or expense more in a summary, as `bilan` counts it: sums
    // of many sessions are made in one pass.
    static void ajouter(models::BilanSession& bilan, const models::Inscription& inscription);
    static void ajouter(models::BilanSession& bilan, const models::DepenseFormation& depense);
    // The session's classes on the calendar days from the day of `du` up to
    // `au`, within its own first and last days; by day, then slot order.
    static QList<models::Seance> seances(const models::SessionFormation& session, const QDateTime& du,
                                         const QDateTime& au);

private:
    cloud::CollectionReference collection(const QString& name) const;
    cloud::DocumentReference document(const QString& path) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
