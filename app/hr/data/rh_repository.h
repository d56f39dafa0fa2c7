#pragma once

// The repository of human resources, over `tenants/{tenantId}`: the workers
// (`rhTravailleurs`), the accounts they may be linked to (`users`, read
// only), the job posts (`rhPostes`), the procedures manual (`rhManuel`), the
// daily extract's settings (`automations/rh`) and the cloud functions of the
// manual. Cheap to build, holds nothing open.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/travailleur.h"
#include "hr/models/poste.h"
#include "hr/models/article_procedure.h"
#include "hr/models/file_envoi.h"
#include "hr/models/reglages_extrait.h"
#include "hr/models/resultats_manuel.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class CollectionReference;
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

class RhRepository {
public:
    // Null documents: the process's cloud connection.
    explicit RhRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                          CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const CallableClient& client() const { return m_client; }

    // ---- Workers, accounts and job posts (rh_repository.cpp) ----

    // A user account of the workspace that a worker may be linked to.
    struct CompteRh {
        QString nom;
        QString role;
        QString uid;
        bool operator==(const CompteRh&) const = default;
    };

    // The signed-in user's own record and post.
    struct MonPoste {
        models::Travailleur fiche;
        models::Poste poste;
    };

    // Every worker ordered by name, read once; a failure reaches the caller.
    QCoro::Task<QList<models::Travailleur>> fetchTravailleurs() const;
    // The same, live; it resubscribes after failures.
    Stream<QList<models::Travailleur>> watchTravailleurs() const;
    // Handed to the store and not awaited: the identifier comes back at once
    // (a new one for a worker never saved); a store failure is only logged.
    // The number is stored normalised. An existing worker is merged, its pay
    // items replaced whole. Only an administrator's save writes `uid`: any
    // other leaves the stored link as it is, and a new record without one.
    QString saveTravailleur(const models::Travailleur& travailleur, bool parAdministrateur = false) const;
    // Completes once deleted; nothing else is touched.
    QCoro::Task<void> deleteTravailleur(QString id) const;
    // The workspace's accounts that have a name, by name without case.
    QCoro::Task<QList<CompteRh>> fetchComptes() const;

    // Every post ordered by title, read once; a failure reaches the caller.
    QCoro::Task<QList<models::Poste>> fetchPostes() const;
    // The same, live; it resubscribes after failures.
    Stream<QList<models::Poste>> watchPostes() const;
    // As saveTravailleur: merged when it has an identifier, else created with
    // `createdAt`; not awaited.
    QString savePoste(const models::Poste& poste) const;
    QCoro::Task<void> deletePoste(QString id) const;
    // The worker linked to the account and that worker's post; nothing
    // without an account, a worker, a post on the record or the post itself.
    QCoro::Task<std::optional<MonPoste>> monPoste(QString uid) const;

    // ---- The procedures manual, the daily extract and the sending queue (rh_repository_manuel.cpp) ----

    // The manual's articles by `ordre`, read once; a failure reaches the caller.
    QCoro::Task<QList<models::ArticleProcedure>> fetchManuel() const;
    // The same, live; it resubscribes after failures.
    Stream<QList<models::ArticleProcedure>> watchManuel() const;
    // An existing article as edited: normalised against the others' numbers
    // and merged (never "ordre"; "reformuleParIA" false: saving reviews the
    // WhatsApp text); the manual is reordered when its number changed.
    QCoro::Task<void> saveArticle(models::ArticleProcedure article) const;
    // A new article, normalised (an unnumbered heading takes the next free
    // number), placed last, then the manual reordered; its identifier. The
    // number is taken and the article written in one transaction, so two
    // users adding at once never take the same one; it needs the server
    // ("unavailable" offline).
    QCoro::Task<QString> ajouterArticle(models::ArticleProcedure article) const;
    // Deletes the article alone: the others keep their `ordre`.
    QCoro::Task<void> supprimerArticle(QString id) const;
    // The cloud replaces the manual with the pasted text, or with a Word or
    // PDF file; cloud failures arrive as CallableException.
    QCoro::Task<models::ResultatImport> importerTexte(QString texte) const;
    QCoro::Task<models::ResultatImport> importerWord(QByteArray octets, QString nomFichier) const;
    // The stored manual as a Word document, its name safe for a folder;
    // UserFacingError "Le serveur n'a rien rendu." when the cloud gives no
    // document.
    QCoro::Task<models::ExportWord> exporterWord() const;
    // The AI rewords the article's WhatsApp text in the cloud.
    QCoro::Task<models::ResultatReformulation> reformuler(QString id) const;

    // The daily extract's settings, live; defaults while the document is missing.
    Stream<models::ReglagesRh> watchReglages() const;
    // Merges the four device fields: the cloud's own fields stay.
    QCoro::Task<void> saveReglages(models::ReglagesRh reglages) const;
    // Sends the next extract now, or with `dry` only says what would go.
    QCoro::Task<models::ResultatEnvoi> envoyerMaintenant(bool dry) const;

    // The cloud's sending queue.
    QCoro::Task<models::FileDEnvoi> fileEnvoi() const;
    // Moves the queue's position: `cle` for ActionEnvoi::Morceau, `articleId`
    // for ActionEnvoi::Article, each sent only when not empty.
    QCoro::Task<models::PositionEnvoi> replacer(models::ActionEnvoi action, QString articleId = {},
                                                QString cle = {}) const;

private:
    // Workers, accounts and job posts: `rhTravailleurs` and `rhPostes`.
    cloud::CollectionReference gens() const;
    cloud::CollectionReference postes() const;

    // The procedures manual, the daily extract and the sending queue:
    // `rhManuel` and `automations/rh`.
    cloud::CollectionReference manuel() const;
    cloud::DocumentReference reglagesDoc() const;
    // Rewrites "ordre" where it differs from the manual's order, in one
    // batch. Static: it runs after waits the repository may not outlive.
    static QCoro::Task<void> reclasser(cloud::CollectionReference manuel, QList<models::ArticleProcedure> articles);

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
