/*
 * Draws a branch's products with their stock as a list of reused rows, page by page as the user
 * scrolls. The feed's signals bring level changes into a model of search texts, levels by product
 * and extras, meaning products with a level but no place in the catalogue. Entries are numbered
 * with the catalogue first and the extras after it, and rows remember their entry number. Large
 * models are made on a background thread under a ticket number, so that a late one can be told
 * from the current one, while changes arriving meanwhile are kept and applied on top. Queued
 * quantities must be rebuilt before rows are filled, because filling reads them.
 */
#include "stock/ui/stock_levels_tab.h"

#include "base/background.h"
#include "common/theme/zerya_theme.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/page_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// These widths are shared by the header and the rows; changing one in only one place would shift
// the figures away from their titles.
constexpr int kStockTabsFactWidth = 96;
constexpr int kStockTabsQteWidth = 128;
constexpr int kStockTabsBadgeSize = 40;
// Products and levels up to which the list's model is made on the UI thread.
constexpr qsizetype kStockTabsMadeAtOnce = 2000;

// The width is capped before the comparison because the content is held to a readable width: a
// very wide window counts for no more than that.
bool stockTabsWide(const QWidget* tab)
{
    return std::min(tab->width(), theme::kReadableWidth) >= theme::kColumnsFromWidth;
}

// One figure of a product's row, or its column's title, at a fixed width.
QLabel* stockTabsFact(const QString& value, const QString& name, QWidget* parent, int width = kStockTabsFactWidth)
{
    auto* cell = plainText(value, parent, name);
    cell->setWordWrap(false);
    cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell->setFixedWidth(width);
    return cell;
}

// The titles over the columns of a wide list, at the places of the rows' parts.
QWidget* stockTabsHeader(int badgeSize, QWidget* parent)
{
    // Margins, spacing and the gap for the badge repeat those of newRow, so a title stands over
    // its figures only as long as both are changed together.
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("stockLevelsHeader"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xs);
    h->setSpacing(theme::space::m);
    h->addSpacing(badgeSize);
    QList<QLabel*> titles;
    titles << plainText(QStringLiteral("Produit"), header, QStringLiteral("stockColumnProduct"));
    h->addWidget(titles.back(), 1);
    titles << stockTabsFact(QStringLiteral("Initial"), QStringLiteral("stockColumnInitial"), header);
    titles << stockTabsFact(QStringLiteral("Entrées"), QStringLiteral("stockColumnEntrees"), header);
    titles << stockTabsFact(QStringLiteral("Sorties"), QStringLiteral("stockColumnSorties"), header);
    titles << stockTabsFact(QStringLiteral("En stock"), QStringLiteral("stockColumnQte"), header, kStockTabsQteWidth);
    // The product title is already in the layout with the stretch, so it gets its text role here
    // but is not added a second time.
    for (QLabel* title : titles) {
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
        if (title != titles.front())
            h->addWidget(title);
    }
    return header;
}

// The quantity of a row: grey for none, red below zero, else green.
QString stockTabsQteStyle(const QLabel* qte, const theme::ThemeData& t)
{
    // The tone is read from the label's property rather than passed in, so the same function can
    // restyle the label after a theme change without knowing the row.
    const QString ton = qte->property("ton").toString();
    const QColor colour = ton == QLatin1String("rien")    ? t.hint
                          : ton == QLatin1String("rouge") ? theme::brandRed()
                                                          : theme::successGreen();
    return QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
        .arg(theme::css(colour))
        .arg(theme::text::headline);
}

} // namespace

StockLevelsTab::StockLevelsTab(data::StockRepository repo, QueueSource queue, OpenHandler open, QWidget* parent)
    : QWidget(parent), m_feed(new state::StockLevelsFeed(std::move(repo), std::move(queue), this)),
      m_open(std::move(open))
{
    setObjectName(QStringLiteral("stockLevelsTab"));
    m_list = stockTabsColumn(this);
    // Scrolling alone is not enough to ask for more: a first page shorter than the view has
    // nothing to scroll, and a resize moves the end closer. The range signal covers both.
    if (auto* scroll = findChild<QScrollArea*>()) {
        QScrollBar* bar = scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { maybeDrawMore(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { maybeDrawMore(); });
    }
    // The queued quantities come first, since refillDrawn compares each row with what rowOf makes
    // of them.
    connect(m_feed, &state::StockLevelsFeed::queueChanged, this, [this] {
        rebuildQueued();
        // The queue moves quantities, never rows.
        refillDrawn();
        emit redrawn();
    });
    connect(m_feed, &state::StockLevelsFeed::levelsChanged, this, &StockLevelsTab::takeChanges);
    connect(m_feed, &state::StockLevelsFeed::levelsLost, this, [this] {
        // No data until the live query answers again, whole.
        forgetLevels();
        redraw();
    });
    // Started only once the signals are connected and the list's layout exists, so that nothing
    // the feed reports on starting is missed or drawn into a null layout.
    m_feed->start();
    redraw();
}

StockLevelsTab::~StockLevelsTab()
{
    // A year of products takes as long to free as to read: off the UI thread.
    releaseInBackground(std::move(m_model), std::move(m_whole), std::move(m_products), std::move(m_sinceAsked));
}

void StockLevelsTab::setBranch(const QString& cityId)
{
    // The feed tells whether the branch really changed; when it did not, the levels and the scroll
    // position are left alone.
    if (!m_feed->setBranch(cityId))
        return;
    forgetLevels();
    redraw();
}

void StockLevelsTab::setProducts(const QList<models::CatalogItem>& products, bool catalogLoading)
{
    // The screen hands the same catalogue at each of its updates.
    if (products.isSharedWith(m_products) && catalogLoading == m_catalogLoading)
        return;
    // The old catalogue is swapped out and handed to a background task that does nothing but own
    // it, so that freeing a long list does not hold up the UI thread.
    startInBackground([before = std::exchange(m_products, products)] {});
    // The version must go up before rebuild, which stamps it on the model; install compares it
    // with the version last drawn to decide on a full redraw.
    ++m_productsVersion;
    m_catalogLoading = catalogLoading;
    rebuild();
    // A long catalogue is drawn at once, its search texts and extras to come.
    if (!catalogueReady())
        redraw();
}

void StockLevelsTab::setQuery(const QString& query)
{
    // The text is later compared as it stands, with no folding of case or accents here, so it has
    // to come in the same form as the search texts.
    m_query = query;
    redraw();
}

// Raising m_given to m_asked voids the models still being made: with 3 given and 5 asked, tickets
// 4 and 5 are both turned away on arrival. Nothing is drawn here, so callers redraw afterwards.
void StockLevelsTab::forgetLevels()
{
    // A model still being made holds the levels before: none of them counts.
    m_given = m_asked;
    m_whole.reset();
    startInBackground([sinceAsked = std::exchange(m_sinceAsked, {}), levels = std::exchange(m_model.levels, {}),
                       docs = std::exchange(m_model.productOf, {}), extras = std::exchange(m_model.extras, {})] {});
    m_model.levelsIn = false;
    // With no levels left the merge has nothing to work on, so this empties the queued quantities
    // of the former branch.
    rebuildQueued();
    // The catalogue it was making is asked for again.
    if (!catalogueReady())
        rebuild();
}

namespace {

// The level a product shows among its documents: the last by name, then as read.
template<class H>
const H& stockTabsShown(const QList<H>& held)
{
    // The list must not be empty, as the result is dereferenced. With documents "a" and "b" both
    // named "riz", the names tie and "b" is shown, whatever order they were read in.
    return *std::max_element(held.cbegin(), held.cend(), [](const H& a, const H& b) {
        return a.key != b.key ? a.key < b.key : a.docId < b.docId;
    });
}

// The counterpart of stockTabsShown: the lowest name, then the lowest document id, gives an extra
// its name and its place. The list must not be empty here either.
template<class H>
const H& stockTabsFirst(const QList<H>& held)
{
    return *std::min_element(held.cbegin(), held.cend(), [](const H& a, const H& b) {
        return a.key != b.key ? a.key < b.key : a.docId < b.docId;
    });
}

// The document id settles equal names, so the order does not depend on hash iteration, and the
// sort in remodel agrees with the search for a place in applyTo.
template<class E>
bool stockTabsExtraBefore(const E& a, const E& b)
{
    return a.key != b.key ? a.key < b.key : a.docId < b.docId;
}

bool stockTabsSameRow(const StockLevelsTab::Row& a, const StockLevelsTab::Row& b)
{
    // Other catalogue fields are not compared, because a changed catalogue goes through redraw,
    // which fills each drawn row again.
    return a.product.id == b.product.id && a.product.name == b.product.name && a.level == b.level
           && a.shown == b.shown && a.stored == b.stored;
}

} // namespace

// Works on its arguments alone and touches nothing of the widget, which is what lets rebuild run
// it on another thread.
StockLevelsTab::Model StockLevelsTab::remodel(const Model& before, const QList<models::CatalogItem>& products,
                                              int version, const std::optional<QList<data::StockLevelDoc>>& whole)
{
    Model m;
    m.catalogueVersion = version;
    // The catalogue's search texts stay when only the levels changed.
    if (before.catalogueVersion == version) {
        // With the version unchanged these copies share the data of the model before, so a change
        // of levels alone does not pay for the search texts again.
        m.index = before.index;
        m.inCatalogue = before.inCatalogue;
    } else {
        m.index.reserve(products.size());
        m.inCatalogue.reserve(products.size());
        for (const models::CatalogItem& p : products) {
            m.index.append(p.searchIndex());
            m.inCatalogue.insert(p.id);
        }
    }
    if (whole) {
        m.levelsIn = true;
        m.levels.reserve(whole->size());
        m.productOf.reserve(whole->size());
        for (const data::StockLevelDoc& d : *whole) {
            // One product may have several documents in a branch, so each product holds a list.
            // The lower-case name is kept as the sorting key, to avoid folding it at each
            // comparison.
            m.levels[d.level.productId].append(Held{d.id, d.level.productName.toLower(), d.level});
            // The way back from a document to its product: a removal names only the document, and
            // applyTo needs the product to find its list.
            m.productOf.insert(d.id, d.level.productId);
        }
    } else {
        // Without a whole branch the levels before are carried over, but the extras below are
        // still worked out anew, since a new catalogue can take products in or leave them out.
        m.levelsIn = before.levelsIn;
        m.levels = before.levels;
        m.productOf = before.productOf;
    }
    // The products that have a level but are out of the catalogue, after it.
    for (auto it = m.levels.cbegin(); it != m.levels.cend(); ++it) {
        if (m.inCatalogue.contains(it.key()))
            continue;
        const Held& first = stockTabsFirst(it.value());
        models::CatalogItem extra;
        extra.id = it.key();
        extra.name = first.level.productName;
        extra.nature = QStringLiteral("produit");
        extra.devise = QStringLiteral("USD");
        extra.active = true;
        m.extras.append(Extra{extra, extra.searchIndex(), first.key, first.docId});
    }
    // The levels come out of the map in no useful order; sorting here is also what allows applyTo
    // to place an extra by binary search.
    std::sort(m.extras.begin(), m.extras.end(), stockTabsExtraBefore<Extra>);
    return m;
}

// Applies the changes in place and returns the lowest position among the extras that was touched,
// or -1 if none was. With extras A, B, C, renaming B to D removes position 1 and inserts at 2, so
// 1 is returned: rows before it keep their entry.
qsizetype StockLevelsTab::applyTo(Model& model, const data::StockLevelChanges& changes)
{
    QSet<QString> touched;
    const auto drop = [&model, &touched](const QString& docId) {
        // An unknown document gives an empty product id, for which there is normally no list, so
        // removing it twice does no harm.
        const QString productId = model.productOf.take(docId);
        const auto it = model.levels.find(productId);
        if (it == model.levels.end())
            return;
        it->removeIf([&docId](const Held& h) { return h.docId == docId; });
        // A product never keeps an empty list: stockTabsShown and stockTabsFirst dereference their
        // result, and a product found in levels counts as having a level.
        if (it->isEmpty())
            model.levels.erase(it);
        touched.insert(productId);
    };
    for (const QString& docId : changes.removed)
        drop(docId);
    for (const data::StockLevelDoc& d : changes.set) {
        const auto was = model.productOf.constFind(d.id);
        // A document that now names another product has to leave the old product's list first, or
        // both would show it.
        if (was != model.productOf.cend() && *was != d.level.productId)
            drop(d.id);
        // The operator creates the list of a product seen for the first time; it is filled a few
        // lines below, so it does not stay empty.
        QList<Held>& held = model.levels[d.level.productId];
        Held now{d.id, d.level.productName.toLower(), d.level};
        const auto same = std::find_if(held.begin(), held.end(), [&d](const Held& h) { return h.docId == d.id; });
        if (same != held.end())
            *same = std::move(now);
        else
            held.append(std::move(now));
        model.productOf.insert(d.id, d.level.productId);
        touched.insert(d.level.productId);
    }
    // The extras of the products touched, out and back at their places.
    touched.removeIf([&model](const QString& id) { return model.inCatalogue.contains(id); });
    if (touched.isEmpty())
        return -1;
    qsizetype moved = -1;
    const auto note = [&moved](qsizetype at) { moved = moved < 0 ? at : std::min(moved, at); };
    // The index moves on only when nothing was removed, because the next extra slides into the
    // freed position.
    for (qsizetype k = 0; k < model.extras.size();) {
        if (touched.contains(model.extras.at(k).product.id)) {
            model.extras.removeAt(k);
            note(k);
        } else {
            ++k;
        }
    }
    // Touched products that lost their last document are not put back. The others are inserted
    // into a list that the removals left sorted, as lower_bound needs.
    for (const QString& id : std::as_const(touched)) {
        const auto it = model.levels.constFind(id);
        if (it == model.levels.cend())
            continue;
        const Held& first = stockTabsFirst(*it);
        models::CatalogItem product;
        product.id = id;
        product.name = first.level.productName;
        product.nature = QStringLiteral("produit");
        product.devise = QStringLiteral("USD");
        product.active = true;
        Extra extra{product, product.searchIndex(), first.key, first.docId};
        const auto at = std::lower_bound(model.extras.begin(), model.extras.end(), extra, stockTabsExtraBefore<Extra>);
        note(at - model.extras.begin());
        model.extras.insert(at, std::move(extra));
    }
    return moved;
}

void StockLevelsTab::rebuild()
{
    // Each request takes a higher number than the one before. The model with the highest number
    // accepted so far wins, whatever order the background tasks finish in.
    const quint64 ticket = ++m_asked;
    // The model is made from the whole branch when it is in, else from the
    // one before with every change given: none to give it again.
    if (!m_whole)
        m_sinceAsked.clear();
    // Without a whole branch the work is measured by the level documents already known, which
    // productOf counts one by one.
    const qsizetype size = m_products.size() + (m_whole ? m_whole->size() : m_model.productOf.size());
    // A short list is made at once, cheaper than a trip to the thread pool.
    if (size <= kStockTabsMadeAtOnce) {
        // Marked as given before installing, so an older model still being made is refused: if
        // ticket 7 is in the background and 8 is made here, 7 arrives to find 7 <= 8.
        m_given = ticket;
        install(remodel(m_model, m_products, m_productsVersion, m_whole));
        return;
    }
    // The task gets its own copies, which share their data until one side writes, so the UI thread
    // may go on changing its model. It is mutable so that the copies can be let go inside the
    // task.
    auto work = [before = m_model, products = m_products, version = m_productsVersion, whole = m_whole]() mutable {
        Model made = remodel(before, products, version, whole);
        // What only it held goes here, not on the UI thread.
        before = Model();
        whole.reset();
        return made;
    };
    deliverTo(this, startInBackground(std::move(work)), [this, ticket](Model made) {
        if (ticket <= m_given) {
            releaseInBackground(std::move(made));
            return;
        }
        m_given = ticket;
        install(std::move(made));
    });
}

void StockLevelsTab::install(Model made)
{
    // Asked before the models are swapped: it tells whether the extras of the model going out
    // belonged to the catalogue on screen.
    const bool extrasShown = catalogueReady();
    Model before = std::exchange(m_model, std::move(made));
    // The newest asked is in: it was made from the whole branch, if any.
    if (m_whole)
        releaseInBackground(std::exchange(m_whole, std::nullopt));
    // These changes came while the model was being made, so it may not hold them. They are applied
    // in the order they arrived, as a later one may replace the same document.
    for (const data::StockLevelChanges& c : std::as_const(m_sinceAsked))
        applyTo(m_model, c);
    m_sinceAsked.clear();
    rebuildQueued();
    // The rows drawn stay unless the extras they reach changed.
    bool sameExtras = extrasShown && before.extras.size() == m_model.extras.size();
    for (qsizetype k = 0; sameExtras && k < m_model.extras.size(); ++k)
        sameExtras = before.extras.at(k).product.id == m_model.extras.at(k).product.id
                     && before.extras.at(k).product.name == m_model.extras.at(k).product.name;
    releaseInBackground(std::move(before));
    // A new catalogue starts again from the first page. If only the extras changed and the scan
    // got as far as them, as many rows as before are drawn, to keep the scroll position. With 3000
    // products and 60 scanned, changed extras alone redraw nothing.
    if (m_drawnVersion != m_productsVersion) {
        redraw();
    } else if (m_searchWaits || m_drawn == 0 || (!sameExtras && m_scanned >= m_products.size())) {
        redraw(m_drawn);
    } else {
        refillDrawn();
        emit redrawn();
    }
}

void StockLevelsTab::takeChanges(const data::StockLevelChanges& changes)
{
    if (changes.whole) {
        // The whole branch: what was known or given before it is moot.
        m_whole = changes.set;
        m_sinceAsked.clear();
        rebuild();
        return;
    }
    // A model being made gets them too.
    if (m_given < m_asked)
        m_sinceAsked.append(changes);
    const qsizetype moved = applyTo(m_model, changes);
    rebuildQueued();
    // With 100 products and 120 entries scanned, a change at extra 5 gives 105 and redraws.
    // Equality counts too: when the scan had reached the end, an extra added just after it would
    // otherwise stay unseen until the next scroll.
    if (moved >= 0 && catalogueReady() && m_products.size() + moved <= m_scanned) {
        redraw(m_drawn);
        return;
    }
    refillDrawn();
    emit redrawn();
}

void StockLevelsTab::rebuildQueued()
{
    m_queuedQte.clear();
    // Only this branch's queued moves; without a branch, none.
    if (m_feed->cityId().isEmpty())
        return;
    // Only the products the queue names can change: the merge runs on them.
    QMap<QString, double> touched;
    for (const models::ArgentEnFile& q : m_feed->queue()) {
        for (auto it = q.quantities.cbegin(); it != q.quantities.cend(); ++it) {
            const auto at = m_model.levels.constFind(it.key());
            // A product without a level in this branch is left out of the merge, so a queued move
            // does not give it a quantity here.
            if (at != m_model.levels.cend())
                touched.insert(it.key(), stockTabsShown(*at).level.qte);
        }
    }
    const QMap<QString, double> merged = m_feed->withQueue(touched);
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        m_queuedQte.insert(it.key(), it.value());
}

// With a query, the caller must first make sure the catalogue's search texts are ready: the index
// could be shorter than the catalogue otherwise, and at(k) would run past its end. An empty query
// returns before touching the model.
bool StockLevelsTab::matchesAt(qsizetype k) const
{
    if (m_query.isEmpty())
        return true;
    if (k < m_products.size())
        return m_model.index.at(k).contains(m_query);
    return m_model.extras.at(k - m_products.size()).index.contains(m_query);
}

StockLevelsTab::Row StockLevelsTab::rowOf(qsizetype k) const
{
    Row row;
    row.product = productAt(k);
    const auto at = m_model.levels.constFind(row.product.id);
    if (at != m_model.levels.cend()) {
        row.level = stockTabsShown(*at).level;
        row.stored = row.level->qte;
    }
    const auto queued = m_queuedQte.constFind(row.product.id);
    // Both figures are kept: if 10 is stored and the merge gives 7, the row shows 7 and fillRow
    // marks it as local because the two differ.
    row.shown = queued != m_queuedQte.cend() ? *queued : row.stored;
    return row;
}

// Goes through the entries of the whole list, not just the rows drawn so far.
QList<StockLevelsTab::Row> StockLevelsTab::rows() const
{
    QList<Row> out;
    // A search waits for the catalogue's search texts.
    if (!m_query.isEmpty() && !catalogueReady())
        return out;
    for (qsizetype k = 0; k < entryCount(); ++k) {
        if (matchesAt(k))
            out.append(rowOf(k));
    }
    return out;
}

// Draws from the top, at least one page, and on until keep rows are shown or the entries run out.
// Existing row widgets are filled again in order, and those left over are dropped at the end.
void StockLevelsTab::redraw(int keep)
{
    // The rows stay to be filled again; the rest of the list goes.
    for (QWidget* w : std::as_const(m_tiles))
        m_list->removeWidget(w);
    for (QWidget* w : std::as_const(m_dividers))
        m_list->removeWidget(w);
    clearLayout(m_list);
    m_scanned = 0;
    m_drawn = 0;
    m_tileEntry.clear();
    m_tileRows.clear();
    m_drawnVersion = m_productsVersion;
    QWidget* host = m_list->parentWidget();
    m_searchWaits = !m_query.isEmpty() && !catalogueReady();
    if (!m_searchWaits) {
        // Stops on the first match without consuming it: drawMore starts from that very entry.
        // Reaching the end here means there is nothing to draw.
        while (m_scanned < entryCount() && !matchesAt(m_scanned))
            ++m_scanned;
    }
    if (m_searchWaits || m_scanned == entryCount()) {
        // The order of the cases matters: a search that ran and found nothing says so even while
        // the catalogue loads, the ring stands for a pending search or catalogue, and only then is
        // the catalogue called empty.
        if (!m_searchWaits && !m_query.isEmpty()) {
            m_list->addWidget(stockTabsEmpty(
                {QStringLiteral("Aucun produit ne correspond à « ") + m_query + QStringLiteral(" ».")}, host));
        } else if (m_searchWaits || m_catalogLoading) {
            auto* ring = new ProgressRing(32, 3, host);
            ring->setObjectName(QStringLiteral("stockLoading"));
            m_list->addSpacing(theme::space::xxl);
            m_list->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            m_list->addWidget(stockTabsEmpty({QStringLiteral("Aucun produit au catalogue. Ajoutez-en (nature "
                                                             "« Produit ») dans Paramètres → Produits & services.")},
                                             host));
        }
        m_list->addStretch(1);
        dropRows(0);
        emit redrawn();
        return;
    }
    m_list->addWidget(stockTabsHeader(kStockTabsBadgeSize, host));
    // The stretch must be in place before any row, since drawRow inserts just ahead of the
    // layout's last item.
    m_list->addStretch(1);
    // Set before the first page, because placeFacts, called by drawMore, arranges the rows by it.
    m_wide = stockTabsWide(this);
    do
        drawMore();
    while (m_drawn < keep && m_scanned < entryCount());
    dropRows(m_drawn);
    emit redrawn();
}

void StockLevelsTab::drawMore()
{
    // A page counts rows drawn, not entries read. If only entries 2 and 7 of 10 match, the scan
    // ends at 10 with 2 rows drawn, and m_tileEntry holds 2 and 7.
    const int end = m_drawn + kPage;
    QStringList unread;
    while (m_drawn < end && m_scanned < entryCount()) {
        const qsizetype k = m_scanned++;
        if (!matchesAt(k))
            continue;
        const Row row = rowOf(k);
        if (!row.level)
            unread << row.product.id;
        drawRow(k, row);
    }
    placeFacts();
    // Before the whole branch is in, a page reads the levels it shows.
    if (m_feed->listening() && !m_feed->wholeSeen() && !unread.isEmpty())
        QCoro::connect(m_feed->readPage(std::move(unread)), this, [] {});
}

void StockLevelsTab::maybeDrawMore()
{
    // No row drawn means the ring or a message is showing, and scrolling must not add rows beneath
    // it.
    if (m_drawn == 0 || m_scanned >= entryCount())
        return;
    if (nearScrollEnd(findChild<QScrollArea*>()))
        drawMore();
}

void StockLevelsTab::drawRow(qsizetype entry, const Row& row)
{
    QWidget* host = m_list->parentWidget();
    // Rows go before the closing stretch, those of the last drawing filled again.
    if (m_drawn > 0) {
        // A divider stands between two rows, so row n uses divider n - 1 and the first row has
        // none. Dividers from an earlier drawing are used before a new one is made.
        if (m_drawn > m_dividers.size())
            m_dividers.append(theme::ZeryaTheme::divider(host));
        m_list->insertWidget(m_list->count() - 1, m_dividers.at(m_drawn - 1));
    }
    if (m_drawn >= m_tiles.size())
        m_tiles.append(newRow());
    TapFrame* tile = m_tiles.at(m_drawn);
    ++m_drawn;
    fillRow(tile, row);
    // Entry, shown row and tile share the same position in their lists, which refillDrawn relies
    // on; all three must grow together.
    m_tileEntry.append(entry);
    m_tileRows.append(row);
    m_list->insertWidget(m_list->count() - 1, tile);
}

void StockLevelsTab::refillDrawn()
{
    // Rows of extras that are gone: the list is drawn again.
    if (std::any_of(m_tileEntry.cbegin(), m_tileEntry.cend(), [this](qsizetype k) { return k >= entryCount(); })) {
        redraw(m_drawn);
        return;
    }
    bool refilled = false;
    // Only rows whose content differs are filled, so a change to one product does not set the
    // texts and styles of the whole list again.
    for (int k = 0; k < m_drawn; ++k) {
        Row row = rowOf(m_tileEntry.at(k));
        if (stockTabsSameRow(row, m_tileRows.at(k)))
            continue;
        fillRow(m_tiles.at(k), row);
        m_tileRows[k] = std::move(row);
        refilled = true;
    }
    // A row may have gained or lost its level, which decides between its columns and its subtitle.
    if (refilled)
        placeFacts();
}

void StockLevelsTab::dropRows(int keep)
{
    // As clearLayout does: out of the widget tree at once, deleted after the event.
    const auto drop = [this](QWidget* w) {
        m_list->removeWidget(w);
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    };
    for (qsizetype k = keep; k < m_tiles.size(); ++k)
        drop(m_tiles.at(k));
    m_tiles.resize(std::min<qsizetype>(keep, m_tiles.size()));
    // Three rows keep two dividers; the lower bound of zero covers an empty list, where keep - 1
    // would be negative.
    const qsizetype dividers = std::max(0, keep - 1);
    for (qsizetype k = dividers; k < m_dividers.size(); ++k)
        drop(m_dividers.at(k));
    m_dividers.resize(std::min(dividers, m_dividers.size()));
}

// Builds a row without any product in it. The object names given here are how fillRow and
// placeFacts find its parts again, so they must be changed in all those places together.
TapFrame* StockLevelsTab::newRow()
{
    constexpr int badgeSize = kStockTabsBadgeSize;
    QWidget* host = m_list->parentWidget();
    auto* tile = new TapFrame(host);
    tile->setObjectName(QStringLiteral("stockRow"));
    tile->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    h->setSpacing(theme::space::m);
    auto* badge = new QLabel(tile);
    badge->setFixedSize(badgeSize, badgeSize);
    badge->setAlignment(Qt::AlignCenter);
    // The same glyph on every row: drawn once.
    if (m_badge.isNull() || m_badgeColour != theme::onBrandRed()) {
        m_badgeColour = theme::onBrandRed();
        m_badge = icons::pixmap(u"inventory_2", m_badgeColour, 22);
    }
    badge->setPixmap(m_badge);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::css(theme::brandRed()))
                             .arg(badgeSize / 2));
    h->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new ElidedLabel(QString(), tile);
    title->setObjectName(QStringLiteral("stockRowTitle"));
    // Room for three lines of title plus two pixels, so a long name cannot stretch the row without
    // end.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 3 + 2);
    texts->addWidget(title);
    auto* sub = plainText(QString(), tile, QStringLiteral("stockRowSubtitle"));
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
    texts->addWidget(sub);
    h->addLayout(texts, 1);

    // On a wide list the figures of the subtitle stand in columns.
    auto* facts = new QWidget(tile);
    facts->setObjectName(QStringLiteral("stockRowFacts"));
    auto* factsRow = new QHBoxLayout(facts);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(theme::space::m);
    for (const char* name : {"stockRowInitial", "stockRowEntrees", "stockRowSorties"})
        factsRow->addWidget(stockTabsFact(QString(), QLatin1String(name), facts));
    h->addWidget(facts);

    auto* trailingBox = new QWidget(tile);
    trailingBox->setObjectName(QStringLiteral("stockRowTrailing"));
    auto* trailing = new QVBoxLayout(trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(0);
    auto* qte = plainText(QString(), tile, QStringLiteral("stockRowQte"));
    qte->setWordWrap(false);
    qte->setAlignment(Qt::AlignRight);
    // The tone has to be set before styleWith, whose function reads it. fillRow later changes the
    // property, so a theme change restyles the label with the row's latest tone.
    qte->setProperty("ton", QStringLiteral("vert"));
    theme::ZeryaTheme::styleWith(qte, [qte](const theme::ThemeData& t) { return stockTabsQteStyle(qte, t); });
    trailing->addWidget(qte);
    auto* note = plainText(QString(), tile, QStringLiteral("stockRowNote"));
    note->setWordWrap(false);
    note->setAlignment(Qt::AlignRight);
    trailing->addWidget(note);
    h->addWidget(trailingBox);
    return tile;
}

// Has to set each part on every call, because the tile may have shown another product before:
// anything skipped would keep the former product's value.
void StockLevelsTab::fillRow(TapFrame* tile, const Row& row)
{
    tile->setProperty("productId", row.product.id);
    // The pointer is used without a check below, so each name must match a label made in newRow.
    const auto part = [tile](const char* name) { return tile->findChild<QLabel*>(QLatin1String(name)); };
    part("stockRowTitle")->setText(row.product.name);
    part("stockRowSubtitle")->setText(
        row.level ? QStringLiteral("Initial ") + stockQte(row.level->qteInit) + QStringLiteral(" · Entrées ")
                        + stockQte(row.level->entrees) + QStringLiteral(" · Sorties ") + stockQte(row.level->sorties)
                  : QStringLiteral("Aucun mouvement dans cette succursale"));
    // Without a level the figures stay empty, and hidden.
    part("stockRowInitial")->setText(row.level ? stockQte(row.level->qteInit) : QString());
    part("stockRowEntrees")->setText(row.level ? stockQte(row.level->entrees) : QString());
    part("stockRowSorties")->setText(row.level ? stockQte(row.level->sorties) : QString());
    // Kept on the tile for placeFacts, which visits the widgets without having their rows.
    tile->setProperty("hasLevel", row.level.has_value());

    QLabel* qte = part("stockRowQte");
    qte->setText(stockQte(row.shown));
    const bool nothing = row.shown == 0;
    const QString ton = nothing ? QStringLiteral("rien") : row.shown < 0 ? QStringLiteral("rouge") : QStringLiteral("vert");
    qte->setProperty("couleur", nothing ? theme::ZeryaTheme::current().hint.name()
                                        : (row.shown < 0 ? theme::brandRed() : theme::successGreen()).name());
    // A row filled again is styled anew only when its colour changes.
    if (qte->property("ton").toString() != ton) {
        qte->setProperty("ton", ton);
        qte->setStyleSheet(stockTabsQteStyle(qte, theme::ZeryaTheme::current()));
    }
    // Compares the figures rather than looking for queued moves: moves that cancel out leave the
    // row unmarked.
    const bool local = row.shown != row.stored;
    QLabel* note = part("stockRowNote");
    note->setText(local ? QStringLiteral("en stock · local") : QStringLiteral("en stock"));
    // The property is unset on a new row, which forces a first styling; after that the note is
    // restyled only when it turns local or back.
    const QVariant before = note->property("local");
    if (!before.isValid() || before.toBool() != local) {
        note->setProperty("local", local);
        if (local) {
            note->setProperty("textRole", QVariant());
            note->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;")
                                    .arg(theme::css(theme::warningOrange()))
                                    .arg(theme::text::caption));
        } else {
            // The orange style was put directly on the label and has to be cleared before the hint
            // role takes over; a new row has none to clear.
            if (before.isValid())
                note->setStyleSheet(QString());
            theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
        }
    }
    // Replaced at each filling, with copies of the product and level, so a reused tile opens what
    // it shows now and does not depend on the model staying as it is.
    tile->onTap = [this, product = row.product, level = row.level] {
        if (m_open)
            m_open(product, level);
    };
}

// Settles what depends on the width and on having a level. Wide rows with a level swap the
// subtitle for columns; a row without one keeps its subtitle, the only place that says there was
// no movement.
void StockLevelsTab::placeFacts()
{
    // The header is missing when the list shows the ring or a message.
    if (auto* header = findChild<QWidget*>(QStringLiteral("stockLevelsHeader")))
        header->setVisible(m_wide);
    for (QWidget* tile : findChildren<QWidget*>(QStringLiteral("stockRow"))) {
        const bool hasLevel = tile->property("hasLevel").toBool();
        if (auto* facts = tile->findChild<QWidget*>(QStringLiteral("stockRowFacts")))
            facts->setVisible(m_wide && hasLevel);
        if (auto* sub = tile->findChild<QWidget*>(QStringLiteral("stockRowSubtitle")))
            sub->setVisible(!m_wide || !hasLevel);
        // A fixed width puts the quantities of every row at the same place.
        if (auto* trailing = tile->findChild<QWidget*>(QStringLiteral("stockRowTrailing"))) {
            // Equal minimum and maximum fix the width; when narrow, both limits are lifted so the
            // box follows its text.
            trailing->setMinimumWidth(m_wide ? kStockTabsQteWidth : 0);
            trailing->setMaximumWidth(m_wide ? kStockTabsQteWidth : QWIDGETSIZE_MAX);
        }
    }
}

void StockLevelsTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rows are rearranged only when the width crosses the threshold, not at every step of a
    // resize.
    if (stockTabsWide(this) == m_wide)
        return;
    m_wide = !m_wide;
    placeFacts();
}

} // namespace zerya::ui
