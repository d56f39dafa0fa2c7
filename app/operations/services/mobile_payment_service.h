#pragma once

// Mobile-money collection through the payment gateway: the client's phone is
// debited after the client confirms on it, and the transaction is then
// queried until the operator gives a verdict. Requests are bounded on the
// process clock (45 s to start, 20 s to query) and never raise.

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::services {

struct LancementPaiement {
    QString erreur;
    bool ok = false;
    QString transactionId;
};

struct SuiviPaiement {
    QString message;
    bool succes = false;
    bool termine = false;
};

// What a start request carries.
struct DemandePaiement {
    QString devise;
    QString email;
    QString idm;
    QString idSuc;
    QString modePaiement;
    double montant = 0;
    QString nomClient;
    QString reference;
    QString numero; // as typed
    QString user;
};

class MobilePaymentService {
public:
    static constexpr qint64 kLancerMs = 45'000;
    static constexpr qint64 kVerifierMs = 20'000;
    static inline const QString kCheminLancer = QStringLiteral("/varko/mob/process_payment_brevlo.php");
    static inline const QString kCheminVerifier = QStringLiteral("/varko/mob/transactionid_brevlo.php");

    // Empty host: the gateway of the settings. Null network: one of its own.
    explicit MobilePaymentService(QString host = {}, QNetworkAccessManager* network = nullptr);

    // Digits only, then a leading "243" dropped, then one leading "0".
    static QString normaliserNumero(const QString& numero);
    // Nine digits once normalised.
    static bool numeroValide(const QString& numero);
    static bool estMobile(int code);
    // The invoice settings' merchant identifier, else the workspace's.
    static QString idmPour(const QString& crmIdm, const QString& tenantId);
    // The gateway's currency code: upper case, "FC" as "CDF".
    static QString codeDevise(const QString& devise);
    // "FS" and the local date and time, yyyyMMddHHmmss.
    static QString nouvelleReference();
    // The start request's JSON text.
    static QByteArray corpsLancement(const DemandePaiement& demande);

    // The branch's gateway identifier, read from its document and never
    // written: a missing branch or identifier fails with a French message,
    // so that nothing is sent to the gateway. Store errors propagate.
    static QCoro::Task<QString> resoudreIdSuc(QString cityId, QString tenantId,
                                              std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    QCoro::Task<LancementPaiement> lancer(DemandePaiement demande) const;
    QCoro::Task<SuiviPaiement> verifier(QString transactionId) const;

    const QString& host() const { return m_host; }

private:
    QString m_host;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace zerya::services
