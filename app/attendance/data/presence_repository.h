#pragma once

// The repository of attendance and payroll, over `tenants/{tenantId}`: the
// attendance rules, clock-ins (queued on this device when the network
// fails), the station secret, the cloud functions of days, months and pay
// slips, and the workspace's pay items (`rhRubriques`). Cheap to build,
// holds nothing open.

#include "attendance/models/note_conduite.h"
#include "common/cloud/callable_client.h"
#include "common/models/journee_presence.h"
#include "common/models/reglages_presence.h"
#include "common/models/rubrique_paie.h"
#include "common/models/travailleur.h"
#include "base/stream.h"
#include "sync/file_argent.h"
#include "sync/outbox_kind.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
struct OutboxRow;
} // namespace zerya::db

namespace zerya::cloud {
class CollectionReference;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::secrets {
class SecretStore;
}

namespace zerya::data {

using MiseEnFileArgent = sync::MiseEnFileArgent;

// enFile: queued on this device, resultat then empty; else the reply.
struct ResultatPointage {
    bool enFile = false;
    QVariantMap resultat;
};

struct SecretPoste {
    int graceMin = 0;
    QString secret;
};

// erreur: empty while it waits, the refusal once the server refused it.
struct PointageEnAttente {
    QString erreur;
    QDateTime quand;
    QString sens;
    bool operator==(const PointageEnAttente&) const = default;
};

struct JourneeEquipe {
    bool ferie = false;
    QString jour;
    QList<models::LigneJournee> lignes;
    bool ouvre = false;
};

class PresenceRepository {
public:
    // How long a clock-in waits for the cloud before it is queued.
    static constexpr qint64 kAttentePointageMs = 6000;

    // The clock-ins queued on this device, sent again by the outbox as they
    // were queued: a refusal of the server stays there, shown to the worker.
    static QList<sync::OutboxKind> outboxKinds();

    // Null documents: the process's cloud connection. No queue: a clock-in
    // that meets no network fails. Null secrets: the system keyring, or this
    // process's memory where there is no keyring.
    explicit PresenceRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                CallableClient client = CallableClient(), MiseEnFileArgent file = {},
                                std::shared_ptr<secrets::SecretStore> secrets = nullptr,
                                std::shared_ptr<db::AppDatabase> database = nullptr);

    const QString& tenantId() const { return m_tenantId; }
    const CallableClient& client() const { return m_client; }

    // The device's offset from UTC now, in minutes, positive east.
    static int decalageMin();

    QCoro::Task<models::ReglagesPresence> fetchReglages() const;
    QCoro::Task<void> enregistrerReglages(models::ReglagesPresence reglages) const;

    // The worker record whose "uid" is this user's; none for an empty uid.
    QCoro::Task<std::optional<models::Travailleur>> maFiche(QString uid) const;
    // The worker's day document of today (the local day when the watch
    // starts); none while it does not exist.
    Stream<std::optional<QVariantMap>> watchMaJournee(QString travailleurId) const;

    // quand: the station minute of a QR clock-in; source "qr" or "code".
    // Queued, the request also carries "enFile": true.
    QCoro::Task<ResultatPointage> pointer(QString code, std::optional<QString> quand, QDateTime moment,
                                          QString sens, QString source) const;
    QCoro::Task<ResultatPointage> pointerAlaMain(QString sens, QString travailleurId) const;
    // A manager records a clock-in sent late with a code, at the moment it claims.
    QCoro::Task<QVariantMap> confirmerPointage(QString travailleurId, models::PointageAConfirmer pointage) const;

    // The clock-ins of this workspace still in this device's queue, oldest
    // first; one empty list without a workspace or a database.
    Stream<QList<PointageEnAttente>> watchPointagesEnAttente() const;
    // One queue row as a waiting clock-in; none when it cannot be read.
    static std::optional<PointageEnAttente> pointageEnAttente(const db::OutboxRow& row);

    QCoro::Task<SecretPoste> secretDuPoste() const;
    QCoro::Task<QVariantMap> renouvelerSecret() const;

    QCoro::Task<QVariantMap> sortir(QString motif) const;
    QCoro::Task<QVariantMap> rentrer() const;
    QCoro::Task<JourneeEquipe> journee(std::optional<QDate> date = std::nullopt) const;
    QCoro::Task<QVariantMap> mois(int annee, int mois, QString travailleurId) const;
    QCoro::Task<QVariantMap> effacerPointage(QString jour, QString quoi, QString travailleurId) const;
    QCoro::Task<QVariantMap> validerDeplacement(QString deplacementId, QString jour, bool paye,
                                                QString travailleurId) const;
    QCoro::Task<QVariantMap> validerHeuresSup(QString jour, int minutes, QString travailleurId) const;
    QCoro::Task<QVariantMap> bulletin(int annee, int mois, QString travailleurId) const;
    QCoro::Task<QVariantMap> etatDePaie(int annee, int mois) const;
    // city and moisPaie travel only when not empty.
    QCoro::Task<QVariantMap> avanceSurSalaire(QString city, QString devise, QString moisPaie,
                                              QString travailleurId, double montant) const;

    // A worker's conduct notes, newest first (at most 200, the newest).
    Stream<QList<models::NoteConduite>> watchConduite(QString travailleurId) const;
    // A new note, stamped with the server's time and its author's account.
    QCoro::Task<void> noterConduite(QString nom, QString parNom, QString texte, QString travailleurId, QString type,
                                    QString parUid) const;

    // Every pay item, active or not, ordered by `ordre`: live, or read once
    // (a failure reaches the caller).
    Stream<QList<models::RubriquePaie>> watchRubriques() const;
    QCoro::Task<QList<models::RubriquePaie>> fetchRubriques() const;
    // Merged into its document when it has an identifier, else a new
    // document; the item's identifier.
    QCoro::Task<QString> enregistrerRubrique(models::RubriquePaie rubrique) const;
    // Withdrawn, never deleted: pay slips already made still show it.
    QCoro::Task<void> desactiverRubrique(QString id) const;

    // Most notes a worker's file shows.
    static constexpr int kMaxNotesConduite = 200;

private:
    cloud::CollectionReference collection(const QString& name) const;
    QCoro::Task<bool> mettreEnFile(QString kind, QVariantMap request) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
    MiseEnFileArgent m_file;
    std::shared_ptr<secrets::SecretStore> m_secrets;
    std::shared_ptr<db::AppDatabase> m_database;
};

} // namespace zerya::data
