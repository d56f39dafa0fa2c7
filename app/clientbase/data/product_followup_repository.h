#pragma once

// The after-sale follow-up of a product's buyers: who bought it on a day
// (from the server), the marks left on them (read live), a mark recorded or
// withdrawn, a sale without a client file linked to one, and the counts of
// an agent's activity report. The marks are written by the server only.
// Calls carry the signed-in user's token, never the workspace.

#include "base/errors.h"
#include "base/stream.h"
#include "clientbase/models/acheteur_produit.h"
#include "clientbase/models/suivi_produit.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class CollectionReference;
class DocumentStore;
}

namespace zerya::data {

// Both reads of the collection stop there.
inline constexpr int kMaxSuivisLus = 1000;

// The failure of a follow-up operation, its message ready for the user.
class FollowupException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// A mark to record; an empty `etat` (with an empty note and type) withdraws it.
struct NoteSuivi {
    QString clientName;
    QString conversationId;
    QString etat;
    QString jalon;
    QString jourAchat;
    QString note;
    QString productId;
    QString productName;
    QString type;
};

// What links a sale without a client file to a client.
struct VenteACompleter {
    QString adresse;
    QString email;
    QString entreprise;
    QString idmClient;
    QString jourAchat;
    QString operationId;
    QString telAppel;
    QString telWhatsapp;
};

// A failed read gives 0 for both, with `echec`; `plafonne` when the read
// reached its cap, so the counts may be short.
struct ChiffresSuivi {
    int aRevoir = 0;
    int notesSurPeriode = 0;
    bool echec = false;
    bool plafonne = false;
};

class ProductFollowupRepository {
public:
    // user: the signed-in account, whose right the calls need. Null
    // documents: the process's cloud connection.
    explicit ProductFollowupRepository(QString tenantId, std::optional<models::AppUser> user = std::nullopt,
                                       std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                       CallableClient client = CallableClient());

    // The buyers of the day `days` before today (since: up to now); every
    // branch when `city` is empty. No partial list on a failure.
    QCoro::Task<QList<models::AcheteurProduit>> acheteurs(QString productId, int days, bool sinceMode,
                                                          QString city) const;
    // The product's marks by document identifier, live (at most 1000).
    Stream<QMap<QString, models::SuiviProduit>> suivis(const QString& productId) const;
    QCoro::Task<void> noter(NoteSuivi note) const;
    // The conversation the sale is now attached to.
    QCoro::Task<QString> completerVente(VenteACompleter vente) const;
    // Open marks of the workspace, and marks made in [start, end) by `uid`
    // (every author when empty). Never throws.
    QCoro::Task<ChiffresSuivi> chiffresRapport(QDateTime start, QDateTime end, QString uid) const;

    static QString refusDroit();

private:
    cloud::CollectionReference col() const;
    void exigerDroit() const;
    QCoro::Task<QVariantMap> call(QString function, QVariantMap args, QString failure) const;

    QString m_tenantId;
    std::optional<models::AppUser> m_user;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
