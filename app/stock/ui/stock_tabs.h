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

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QResizeEvent;
class QVBoxLayout;

namespace zerya::ui {

class TapFrame;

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
    ~StockLevelsTab() override;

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
    // A product of the list and its search text.
    struct Entry {
        models::CatalogItem product;
        QString index;
    };
    // What the list is drawn from, made on the thread pool as the catalogue
    // or the levels change, so that a keystroke only filters.
    struct Model {
        int catalogueVersion = -1; // the setProducts it was made from
        bool catalogLoading = true;
        QList<models::StockLevel> levels;
        QHash<QString, qsizetype> levelAt; // product → its level in levels
        QList<Entry> catalogue;            // the catalogue's products, in order
        QList<Entry> extras;               // then those with a level but out of the catalogue
    };
    static Model remodel(const Model& before, QList<models::CatalogItem> products, int version, bool catalogLoading,
                         QList<models::StockLevel> levels);

    void redraw();
    // The rows of the next page, after those drawn.
    void drawMore();
    void drawRow(const Row& row);
    TapFrame* newRow();
    void fillRow(TapFrame* tile, const Row& row);
    // The rows from `keep` on, and their dividers, leave the list.
    void dropRows(int keep);
    void maybeDrawMore();
    // Makes the model again from the latest catalogue and levels; the newest
    // asked is the one kept.
    void rebuild();
    // A branch without its levels yet: none shown until they come.
    void dropLevels();
    void rebuildQueued();
    qsizetype entryCount() const { return m_model.catalogue.size() + m_model.extras.size(); }
    const Entry& entryAt(qsizetype k) const
    {
        return k < m_model.catalogue.size() ? m_model.catalogue.at(k) : m_model.extras.at(k - m_model.catalogue.size());
    }
    bool matches(const Entry& entry) const;
    Row rowOf(const Entry& entry) const;
    // The figures in columns on a wide list, in the subtitle on a narrow one.
    void placeFacts();

    data::StockRepository m_repo;
    OpenHandler m_open;
    QString m_cityId;
    bool m_listening = false;
    // The latest catalogue and levels, which the model is made from.
    QList<models::CatalogItem> m_products;
    int m_productsVersion = 0;
    bool m_catalogLoading = true;
    QList<models::StockLevel> m_levels;
    Model m_model;
    quint64 m_asked = 0; // models asked for
    quint64 m_given = 0; // the newest of them in m_model
    QString m_query;
    QList<models::ArgentEnFile> m_queue;
    QHash<QString, double> m_queuedQte;    // products the queue moves → their quantity shown
    qsizetype m_scanned = 0;               // entries looked at by the pages drawn
    int m_drawn = 0;
    Subscription m_levelsSub;
    Subscription m_queueSub;
    QVBoxLayout* m_list = nullptr;
    bool m_wide = false;
    // The rows drawn and the dividers between them, in order; a redrawing fills them again.
    QList<TapFrame*> m_tiles;
    QList<QWidget*> m_dividers;
    QPixmap m_badge;
    QColor m_badgeColour;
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
