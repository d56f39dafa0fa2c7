#pragma once

// The installed base and the recurring revenue as the server writes them
// under tenants/{t}/analytics/: the reading of the base (a head and its
// pieces), the agents' outreach marks, the recurring-revenue report, and
// the two calls, a new reading and a mark. The server writes every
// document; this side reads them and says what an agent did.

#include "base/errors.h"
#include "base/stream.h"
#include "clientbase/models/parc.h"
#include "clientbase/models/rapport_mrr.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

// The failure of a reading or a call, its message ready for the user.
class MrrException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class MrrRepository {
public:
    // Reads one piece `parc_<i>`: its data, or none when it does not exist.
    using LecteurMorceau = std::function<QCoro::Task<std::optional<QVariantMap>>(int)>;

    // user: the signed-in account, whose rights the two calls need (none:
    // reads only). operatorTenantId: the operator's own workspace (none: the
    // process setting). Null documents: the process's cloud connection.
    explicit MrrRepository(QString tenantId, std::optional<models::AppUser> user = std::nullopt,
                           std::optional<QString> operatorTenantId = std::nullopt,
                           std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                           CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The latest reading, live: each head re-reads its pieces, one reading
    // after the other; a failed reading is an error of the stream, which
    // goes on with the next head.
    Stream<models::ParcSnapshot> watchParc() const;
    // One reading.
    QCoro::Task<models::ParcSnapshot> parc() const;
    // The marks by conversation, live.
    Stream<QMap<QString, models::ParcAction>> watchOutreach() const;
    // An empty type removes the client's mark.
    QCoro::Task<void> marquerAction(QString conversationId, QString note, QString type) const;
    // Asks for a new reading; the summary for a snack bar.
    QCoro::Task<QString> rafraichir() const;
    // The recurring-revenue report, live; no document gives the empty report.
    Stream<models::MrrReport> watchMrr() const;

    // The rights of the two calls: a mark needs the usage right, a new
    // reading an administrator, both in the operator's workspace.
    bool peutMarquer() const;
    bool peutRafraichir() const;

    // The snapshot of a head (none: no document) and the pieces it
    // announces, all read at once through `lire`, the files in piece order.
    // The pieces are parsed off the UI thread. A failed read, or a value of
    // the wrong kind, fails the whole reading.
    static QCoro::Task<models::ParcSnapshot> lireMorceaux(std::optional<QVariantMap> tete, LecteurMorceau lire);
    // The summary of a new reading's reply; a number key holding another
    // kind throws models::FormatError.
    static QString resume(const QVariantMap& reply);

private:
    cloud::DocumentReference doc(const QString& name) const;
    LecteurMorceau lecteur() const;
    QCoro::Task<QVariantMap> call(QString function, QVariantMap args, QString failure) const;

    QString m_tenantId;
    std::optional<models::AppUser> m_user;
    QString m_operatorTenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
