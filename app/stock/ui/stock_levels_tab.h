#pragma once

// The first tab of the stock screen, for the branch it shows and filtered
// by its search: the stock of each product, corrected by the moves this
// device still holds in its queue.

#include "common/models/catalog_item.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"
#include "stock/state/stock_levels_feed.h"
#include "widgets/basics/paged_rows.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QResizeEvent;
class QVBoxLayout;

namespace zerya::ui {

class TapFrame;

class StockLevelsTab : public QWidget {
    Q_OBJECT
public:
    using OpenHandler = std::function<void(const models::CatalogItem&, const std::optional<models::StockLevel>&)>;
    // The device's queue; only the repository's workspace's rows count.
    using QueueSource = state::StockLevelsFeed::QueueSource;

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
    // Whether the whole branch's levels are in; until then the rows drawn
    // have those read with their page.
    bool hasAllLevels() const { return m_model.levelsIn; }
    static constexpr int kPage = kRowsPerPage;

signals:
    void redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One document of a product's level, its name lower-cased once: the
    // levels' order.
    struct Held {
        QString docId;
        QString key;
        models::StockLevel level;
    };
    // A product with a level but out of the catalogue, at the place of its
    // first level.
    struct Extra {
        models::CatalogItem product;
        QString index; // its search text
        QString key;
        QString docId;
    };
    // What the list is drawn from, made on the thread pool for a long
    // catalogue or a whole branch, so that a keystroke only filters and a
    // level that changes is put in place.
    struct Model {
        int catalogueVersion = -1;             // the setProducts the search texts were made from
        QStringList index;                     // the search text of each product of the catalogue
        QSet<QString> inCatalogue;
        bool levelsIn = false;                 // the whole branch has answered
        QHash<QString, QList<Held>> levels;    // product → its levels (several only over every branch)
        QHash<QString, QString> productOf;     // level's document → its product
        QList<Extra> extras;                   // in the order of their first level
    };
    static Model remodel(const Model& before, const QList<models::CatalogItem>& products, int version,
                         const std::optional<QList<data::StockLevelDoc>>& whole);
    // The changes put in the model; the first place of the extras they
    // moved, or -1.
    static qsizetype applyTo(Model& model, const data::StockLevelChanges& changes);

    // Draws the list again from its first row, with at least `keep` rows.
    void redraw(int keep = 0);
    // The rows of the next page, after those drawn.
    void drawMore();
    void drawRow(qsizetype entry, const Row& row);
    TapFrame* newRow();
    void fillRow(TapFrame* tile, const Row& row);
    // The rows drawn whose figures changed are filled again.
    void refillDrawn();
    // The rows from `keep` on, and their dividers, leave the list.
    void dropRows(int keep);
    void maybeDrawMore();
    // Makes the model again from the latest catalogue and whole branch; the
    // newest asked is the one kept, with the changes given since.
    void rebuild();
    void install(Model made);
    // Changes of the levels, from the live branch or a page read.
    void takeChanges(const data::StockLevelChanges& changes);
    // No level is known any more: none shown until they come.
    void forgetLevels();
    void rebuildQueued();
    bool catalogueReady() const { return m_model.catalogueVersion == m_productsVersion; }
    // The catalogue, then, once its search texts are made, the extras.
    qsizetype entryCount() const { return m_products.size() + (catalogueReady() ? m_model.extras.size() : 0); }
    const models::CatalogItem& productAt(qsizetype k) const
    {
        return k < m_products.size() ? m_products.at(k) : m_model.extras.at(k - m_products.size()).product;
    }
    bool matchesAt(qsizetype k) const;
    Row rowOf(qsizetype k) const;
    // The figures in columns on a wide list, in the subtitle on a narrow one.
    void placeFacts();

    state::StockLevelsFeed* m_feed = nullptr;
    OpenHandler m_open;
    // The latest catalogue and whole branch, which the model is made from.
    QList<models::CatalogItem> m_products;
    int m_productsVersion = 0;
    bool m_catalogLoading = true;
    std::optional<QList<data::StockLevelDoc>> m_whole; // until a model made from it is in
    QList<data::StockLevelChanges> m_sinceAsked;        // to put in the model being made
    Model m_model;
    quint64 m_asked = 0; // models asked for
    quint64 m_given = 0; // the newest of them in m_model
    QString m_query;
    QHash<QString, double> m_queuedQte;    // products the queue moves → their quantity shown
    qsizetype m_scanned = 0;               // entries looked at by the pages drawn
    int m_drawn = 0;
    bool m_searchWaits = false;            // a search drawn before the catalogue's search texts
    int m_drawnVersion = -1;               // the catalogue drawn
    QVBoxLayout* m_list = nullptr;
    bool m_wide = false;
    // The rows drawn and the dividers between them, in order; a redrawing
    // fills them again. Each drawn row's entry and what it shows.
    QList<TapFrame*> m_tiles;
    QList<QWidget*> m_dividers;
    QList<qsizetype> m_tileEntry;
    QList<Row> m_tileRows;
    QPixmap m_badge;
    QColor m_badgeColour;
};

} // namespace zerya::ui
