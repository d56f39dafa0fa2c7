#pragma once

// The first two tabs of the stock screen, for the branch it shows and
// filtered by its search: the stock of each product, corrected by the moves
// this device still holds in its queue, and what the agents hold or have
// yet to confirm.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"
#include "widgets/basics/paged_rows.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QResizeEvent;
class QVBoxLayout;

namespace zerya::ui {

// "2.50", "7", "-2": decimals only when the quantity has a fraction.
QString stockQte(double qte);

class StockLevelsTab : public QWidget {
    Q_OBJECT
public:
    using OpenHandler = std::function<void(const models::CatalogItem&, const std::optional<models::StockLevel>&)>;
    // The device's queue; only the repository's workspace's rows count.
    using QueueSource = std::function<Stream<QList<models::ArgentEnFile>>()>;

    struct Row {
        models::CatalogItem product;
        std::optional<models::StockLevel> level;
        double shown = 0;  // with the queued moves
        double stored = 0; // as the server holds it
    };

    StockLevelsTab(data::StockRepository repo, QueueSource queue, OpenHandler open, QWidget* parent = nullptr);

    // Listens again when the branch changes.
    void setBranch(const QString& cityId);
    void setProducts(const QList<models::CatalogItem>& products, bool catalogLoading);
    void setQuery(const QString& query);

    // The rows shown, the query applied.
    QList<Row> rows() const;
    // How many of them have their widget: a long list is drawn page by page
    // as it scrolls down.
    int drawnRows() const { return m_drawn; }
    static constexpr int kPage = kRowsPerPage;

signals:
    void redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A product of the list, its search text read once.
    struct Entry {
        models::CatalogItem product;
        mutable std::optional<QString> index;
    };

    void redraw();
    // The rows of the next page, after those drawn.
    void drawMore();
    void drawRow(const Row& row);
    void maybeDrawMore();
    // Kept as their sources change, so that a keystroke only filters.
    // `productsChanged`: the catalogue's entries too, else only the levels'
    // products missing from it.
    void rebuildEntries(bool productsChanged);
    void rebuildLevelIndex();
    void rebuildQueued();
    bool matches(const Entry& entry) const;
    Row rowOf(const Entry& entry) const;
    // The figures in columns on a wide list, in the subtitle on a narrow one.
    void placeFacts();

    data::StockRepository m_repo;
    OpenHandler m_open;
    QString m_cityId;
    bool m_listening = false;
    QList<models::CatalogItem> m_products;
    bool m_catalogLoading = true;
    QString m_query;
    QList<models::StockLevel> m_levels;
    QList<models::ArgentEnFile> m_queue;
    QList<Entry> m_entries;
    QSet<QString> m_productIds;
    QHash<QString, qsizetype> m_levelAt;  // product → its level in m_levels
    QHash<QString, double> m_queuedQte;    // products the queue moves → their quantity shown
    qsizetype m_scanned = 0;               // entries looked at by the pages drawn
    int m_drawn = 0;
    Subscription m_levelsSub;
    Subscription m_queueSub;
    QVBoxLayout* m_list = nullptr;
    bool m_wide = false;
};

class StockAllocationsTab : public QWidget {
    Q_OBJECT
public:
    StockAllocationsTab(data::StockRepository repo, QString tenantId, QWidget* parent = nullptr);

    void setBranch(const QString& cityId);
    void setQuery(const QString& query);

    // The lists shown, the query applied.
    QList<models::StockHandover> handovers() const;
    QList<models::AgentStock> shares() const;

    // Cancels a hand-over after asking.
    QCoro::Task<void> annuler(models::StockHandover handover);

signals:
    void redrawn();

private:
    void redraw();
    void startTask(QCoro::Task<void> task);

    data::StockRepository m_repo;
    QString m_tenantId;
    QString m_cityId;
    bool m_listening = false;
    QString m_query;
    QList<models::StockHandover> m_handovers;
    QList<models::AgentStock> m_shares;
    QSet<QString> m_cancelling; // hand-overs asked about or being cancelled
    Subscription m_handoversSub;
    Subscription m_sharesSub;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
