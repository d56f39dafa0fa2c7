#pragma once

// The workspace's connected social accounts (Facebook page, Instagram
// professional account). The connection lives on the server: the access
// token goes only into the connecting call's arguments and never comes back.

#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zerya::data {

// One connected account as the server reports it.
struct CompteSocial {
    QString reseau;   // "facebook", "instagram", …
    QString compteId; // any stored value, as text
    QString nom;
    bool abonnee = false; // subscribed to the network's events
    bool vivant = false;  // the stored token still opens the account
    QString raison;       // why the token no longer opens it

    // Throws UserFacingError when a text member holds another type.
    static CompteSocial fromMap(const QVariantMap& map);
};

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

private:
    CallableClient m_client;
};

} // namespace zerya::data
