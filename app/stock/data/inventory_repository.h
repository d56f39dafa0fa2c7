#pragma once

// The one way into a workspace's inventories: the list, one inventory and
// its lines, live; the opening, the validation batch after batch and the
// cancellation, asked of cloud functions; and the count of a line, the only
// write the application makes into inventory data, straight into the line
// document so that counters on several devices see each other's counts.
//
// Inventories are for administrators and users who manage the stock of
// every branch: each request and count checks that right first and fails
// with a StockException when the user lacks it.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "stock/models/inventory.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::models {
struct AppUser;
}

namespace zerya::data {

// Whether the signed-in user may run inventories, asked at each request.
using DroitInventaire = std::function<bool()>;

class InventoryRepository {
public:
    static constexpr int kListLimit = 60;
    // Lines are read this many at a time, by product identifier, until the
    // last page; every line of the sheet is read.
    static constexpr int kLinesPage = 1000;

    // Null documents: the process's cloud connection. Without a right,
    // every request is refused.
    InventoryRepository(QString tenantId, DroitInventaire droit,
                        std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                        CallableClient client = CallableClient());

    // The right of the user `user` reads (the one signed in at the time of
    // each request; none when nobody is).
    static DroitInventaire droitDe(std::function<std::optional<models::AppUser>()> user);
    // The refusal shown when the user lacks the right.
    static const QString& refus();

    const QString& tenantId() const { return m_tenantId; }
    bool autorise() const { return m_droit && m_droit(); }

    // None while the document does not exist.
    Stream<std::optional<models::Inventaire>> watch(const QString& inventoryId) const;
    // The 60 most recently opened, newest first.
    Stream<QList<models::Inventaire>> watchAll() const;
    // Every line, sorted by name (lower case, by character codes).
    Stream<QList<models::LigneInventaire>> watchLines(const QString& inventoryId) const;

    // The new inventory's identifier (empty when the reply has none).
    QCoro::Task<QString> ouvrir(QString cityId, QString label, bool catalogueEntier) const;
    // Writes the count (none clears it), the note, the counter and the
    // server's time into the line.
    QCoro::Task<void> compter(QString inventoryId, QString productId, std::optional<double> compte, QString note,
                              QString parNom) const;
    // One batch of the validation; uncounted lines are set to zero with
    // `zero`, else left alone and marked ignored.
    QCoro::Task<models::PaquetValidation> validerPaquet(QString inventoryId, bool zero) const;
    QCoro::Task<QVariantMap> annuler(QString inventoryId) const;

private:
    void exigerDroit() const;
    QCoro::Task<QVariantMap> appeler(QString name, QVariantMap args) const;

    QString m_tenantId;
    DroitInventaire m_droit;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
