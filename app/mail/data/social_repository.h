#pragma once

// The workspace's connected social accounts (Facebook page, Instagram
// professional account) and the import of their history. The connection
// lives on the server: the access token goes only into the connecting call's
// arguments and never comes back. Every failure is the callable client's.

#include "common/cloud/callable_client.h"
#include "mail/models/bilan_import_social.h"
#include "mail/models/fil_social.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zerya::data {

using models::CompteSocial;

struct ConnexionSociale {
    bool abonnee = false;
    QString nom;
    QString raison; // why the subscription failed
};

class SocialRepository {
public:
    explicit SocialRepository(CallableClient client = CallableClient());

    // The accounts in the server's order; none listed: empty.
    QCoro::Task<QList<CompteSocial>> etat() const;
    // Identifier and token are sent trimmed.
    QCoro::Task<ConnexionSociale> connecter(QString compteId, QString reseau, QString token) const;
    QCoro::Task<void> deconnecter(QString compteId, QString reseau) const;

    // The history import, batch after batch ("importerHistoriqueSocial").
    QCoro::Task<models::BilanImportSocial> importerUnLot(QString reseau, QString compteId) const;
    QCoro::Task<void> reinitialiserImport(QString reseau, QString compteId) const;
    // Why the social inbox holds nothing: the server's report.
    QCoro::Task<QString> diagnostiquer() const;
    QCoro::Task<models::NomsRetrouves> retrouverLesNoms() const;

private:
    CallableClient m_client;
};

} // namespace zerya::data
