#pragma once

// What the counter sale screen works from: the catalogue and the invoice
// settings, the stock of the branch sold from (the seller's, or the one the
// sale chooses), this device's money queue, the clients found for a typed
// name or number, and the sale being recorded (CounterSale). The screen
// keeps the cart and the fields, and draws what this holds.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/invoice_settings.h"
#include "operations/models/stock_context.h"
#include "operations/state/counter_sale.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

class CounterSaleController : public QObject {
    Q_OBJECT
public:
    using ChercheClients = std::function<QCoro::Task<QList<models::Conversation>>(QString text, int limit)>;

    struct Deps {
        // The signed-in person, asked when needed: the workspace sold for.
        std::function<std::optional<models::AppUser>()> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // What each sale is made with; its workspace and settings are set here.
        CounterSaleDeps sale;
        // Empty: the device's queue (the signed-in workspace's rows).
        std::function<Stream<QList<models::ArgentEnFile>>()> queue;
        ChercheClients chercherClients; // empty: the workspace's conversations
    };

    static constexpr int kResultats = 8;

    CounterSaleController(Deps deps, QObject* parent);
    ~CounterSaleController() override;

    // Catalogue and invoice settings, then the stock context; a single
    // branch to choose from is chosen.
    QCoro::Task<void> load();
    // The branch whose stock the sale reads and moves, for a seller attached
    // to none; the last asked wins.
    QCoro::Task<void> chooseBranch(QString cityId);
    // The clients whose name or number holds `text`.
    QCoro::Task<void> searchClients(QString text);
    void clearProposals();
    // Records the checked sale; none when it was refused (why in error()).
    QCoro::Task<std::optional<CounterSaleOutcome>> record(CounterSaleEntry entry);
    void setError(const QString& text);

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    // What the sale is doing, while busy.
    const QString& progress() const { return m_progress; }
    const QList<models::CatalogItem>& catalogue() const { return m_catalogue; }
    const models::InvoiceSettings& settings() const { return m_settings; }
    const models::StockContext& stock() const { return m_stock; }
    // The branch the stock figures are of; empty without one.
    const QString& cityId() const { return m_cityId; }
    const QList<models::City>& branches() const { return m_branches; }
    // The seller has no branch of their own: the sale chooses one.
    bool choosesBranch() const { return m_choixSuccursale; }
    // The branch's stock with this device's queued entries and sales.
    QMap<QString, double> dispo() const;
    const QList<models::Conversation>& proposals() const { return m_proposes; }
    bool searching() const { return m_searching; }

signals:
    void changed();
    void progressChanged();
    void clientsChanged();
    // The ticket could not print; the sale stands.
    void printFailed(const QString& text);

private:
    QString tenantId() const;

    Deps m_deps;
    QList<models::CatalogItem> m_catalogue;
    models::InvoiceSettings m_settings;
    models::StockContext m_stock;
    QString m_cityId;
    QList<models::City> m_branches;
    bool m_choixSuccursale = false;
    int m_branchLoads = 0;
    QList<models::ArgentEnFile> m_queued;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    QString m_progress;
    QList<models::Conversation> m_proposes;
    bool m_searching = false;
    Subscription m_queueSub;
};

} // namespace zerya::operations
