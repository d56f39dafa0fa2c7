#pragma once

// The one door between the subscribers module and the document store: the
// records of models/abonnement.h under the workspace, each subscriber keyed
// by its phone number (one number, one subscriber), and the subscriber's
// running totals kept with field increments written in the same batch as
// the service rendered or the payment that changes them, so that records
// made at the same time on several devices all count.
//
// Every write (saves, the catalogue import, the settings, records,
// cancellations and deletions) needs the signed-in user's subscription right
// (`maySubscription`); without a user or without the right it throws a
// UserFacingError and writes nothing. Failed reads reach the caller.
// Saves, records and cancellations are handed to the store and not waited
// for: they return once queued (the cache shows them at once, offline too),
// and a later refusal by the server is only logged. Deletions, the
// settings and the catalogue import wait for the server and fail to the
// caller.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/abonnement.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// What a catalogue import wrote: services are written by batches of at most
// 500; a failing batch stops the import, and `echec` then says why.
struct ImportServicesAbo {
    int demandes = 0;
    int ecrits = 0;
    QString echec;

    bool complet() const { return echec.isEmpty() && ecrits == demandes; }
};

// A page of the active subscribers as the server orders them, most overdue
// first, with how many the filter and the search keep and what they owe.
struct PageAbonnes {
    qint64 total = 0;
    QMap<QString, double> attente; // by currency
    QList<models::Abonne> lignes;
    QList<models::Abonne> cibles; // every one kept, name, number and e-mail only; when asked
};

// The dashboard's figures of a day, worked out by the server.
struct ChiffresAbonnes {
    int abonnes = 0;
    int aJour = 0;
    int bientot = 0;
    int expire = 0;
    QMap<QString, double> attente;
    QList<models::LigneFormuleAbo> formules; // largest collected first
};

class AbonnementRepository {
public:
    static constexpr int kHistoriqueLimite = 200;
    static constexpr int kLotMax = 500;

    // Null documents, default client: the process's cloud connection.
    explicit AbonnementRepository(QString tenantId, std::optional<models::AppUser> user,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                  CallableClient client = {});

    const QString& tenantId() const { return m_tenantId; }
    const std::optional<models::AppUser>& user() const { return m_user; }
    bool peutGerer() const { return m_user && m_user->maySubscription(); }

    // "243" and the nine national digits when the number reduces to them;
    // otherwise the digits of the text as typed ("" without any digit).
    static QString idDepuisTelephone(const QString& telephone);

    // Reads.
    // By nom; each answer made into records on the thread pool, an older
    // one overtaken by a newer one dropped.
    Stream<QList<models::Abonne>> watchAbonnes() const;
    // Counts up at each write of any subscriber (the writes below stamp it):
    // the server's figures are then asked again.
    Stream<int> watchChangements() const;
    // The server's answers over every subscriber, each at the local day
    // `jour`: a page of the active ones under the filter ("tous", "aJour",
    // "bientot", "expire"), the urgency limit and the search; the
    // dashboard's figures with the money collected in [de, a). Fail when
    // the server cannot answer (no functions host, offline): the screens
    // then read every subscriber themselves.
    QCoro::Task<PageAbonnes> pageAbonnes(QDate jour, QString filtre, std::optional<int> urgence, QString recherche,
                                         int debut, int limite, bool cibles = false) const;
    QCoro::Task<ChiffresAbonnes> chiffresAbonnes(QDate jour, QDateTime de, QDateTime a) const;
    Stream<std::optional<models::Abonne>> watchAbonne(const QString& id) const; // none while absent
    // None without a read when the number gives fewer than 8 characters.
    QCoro::Task<std::optional<models::Abonne>> chercherParTelephone(QString telephone) const;
    Stream<QList<models::FormuleAbo>> watchFormules() const;
    QCoro::Task<QList<models::FormuleAbo>> fetchFormules() const;
    Stream<QList<models::ServiceAbo>> watchServices() const;
    QCoro::Task<QList<models::ServiceAbo>> fetchServices() const;
    // Newest first, the 200 latest.
    Stream<QList<models::Prestation>> watchPrestations(const QString& abonneId) const;
    Stream<QList<models::PaiementAbo>> watchPaiements(const QString& abonneId) const;
    // `at` from `de` (included) to `a` (excluded), newest first, all.
    QCoro::Task<QList<models::Prestation>> prestationsEntre(QDateTime de, QDateTime a) const;
    QCoro::Task<QList<models::PaiementAbo>> paiementsEntre(QDateTime de, QDateTime a) const;
    // The same from the server's kept payments, without reading their
    // documents, holding what the dashboard reads of each: moment, amount,
    // currency, mode and subscriber. Fails as pageAbonnes does.
    QCoro::Task<QList<models::PaiementAbo>> paiementsDuServeur(QDateTime de, QDateTime a) const;
    // Defaults when the document is absent.
    QCoro::Task<models::ReglagesAbo> fetchReglages() const;
    Stream<models::ReglagesAbo> watchReglages() const;

    // Writes; each gives back the identifier used.
    // Merged, so the running totals stay; a new subscriber is keyed by its
    // number and gets `createdAt`.
    QCoro::Task<QString> saveAbonne(models::Abonne abonne) const;
    // An existing plan is merged (an absent threshold removes the stored
    // one); a new one is written whole with `createdAt`.
    QCoro::Task<QString> saveFormule(models::FormuleAbo formule) const;
    QCoro::Task<void> deleteFormule(QString id) const;
    QCoro::Task<QString> saveService(models::ServiceAbo service) const;
    QCoro::Task<void> deleteService(QString id) const;
    QCoro::Task<ImportServicesAbo> importerDuCatalogue(QList<models::ServiceAbo> liste) const;

    // The record and its increment of the subscriber's totals, in one batch.
    // A service rendered or a payment must be in the currency of the
    // subscriber's account (its plan's, else its own): the totals are single
    // numbers.
    QCoro::Task<QString> enregistrerPrestation(models::Prestation prestation) const;
    QCoro::Task<QString> enregistrerPaiement(models::PaiementAbo paiement) const;
    // The deletion and the decrement, in one batch; nothing for a record
    // without an id. The latest service or payment dates stay.
    QCoro::Task<void> annulerPrestation(models::Prestation prestation) const;
    QCoro::Task<void> annulerPaiement(models::PaiementAbo paiement) const;

    QCoro::Task<void> saveReglages(models::ReglagesAbo reglages) const;

private:
    void exigerDroit() const;
    // The currency of the subscriber's account: its plan's, else its own.
    QCoro::Task<QString> deviseDuCompte(QString abonneId) const;

    QString m_tenantId;
    std::optional<models::AppUser> m_user;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
