#pragma once

// The evening digest's one way to the cloud: the automatic sending switch
// (the one document written here), the dry run and the sends through the
// cloud functions, and a client's extra numbers read from its conversation
// and saved through their function. Each write and send checks the
// signed-in user's right first.

#include "clientbase/models/digest_candidat.h"
#include "clientbase/models/digest_numeros.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include "base/stream.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::data {

class DigestRepository {
public:
    // The operator's own workspace from the process's cloud settings (empty: none).
    static QString operatorTenantIdDuProcessus();

    // Null documents: the process's cloud connection.
    DigestRepository(models::AppUser user, QString operatorTenantId, CallableClient client = CallableClient(),
                     std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    const models::AppUser& user() const { return m_user; }
    // The switch, the dry run and the sends: an administrator of the operator's workspace.
    bool mayDigest() const;
    // A client's extra numbers.
    bool mayNumeros() const { return m_user.mayDigestNumbers(); }

    // `enabled` of tenants/{t}/automations/digest, true only when stored as true.
    Stream<bool> automatique() const;
    QCoro::Task<void> basculer(bool actif) const;
    // previewDosraDigest {envoyer}.
    QCoro::Task<models::EssaiDigest> essai(bool envoyer) const;
    // previewDosraDigest {envoyer: false, tout: true, frais}.
    QCoro::Task<models::ListeDigest> candidats(bool frais) const;
    // sendDosraDigest {ids, canal}.
    QCoro::Task<models::EnvoiDigest> envoyer(QStringList ids, QString canal) const;

    // One read of the conversation from the server; a failure is thrown.
    QCoro::Task<models::NumerosDigest> numeros(QString conversationId) const;
    // setDigestExtraNumbers {conversationId, numeros}: replaces the whole list.
    QCoro::Task<void> enregistrerNumeros(QString conversationId, models::NumerosDigest numeros) const;

private:
    void exigerDigest() const;
    void exigerNumeros() const;
    cloud::DocumentReference reglages() const;

    models::AppUser m_user;
    QString m_operatorTenantId;
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
