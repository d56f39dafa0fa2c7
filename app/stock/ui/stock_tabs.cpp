/*
 * Fills two scrolling lists for one branch: the products with their quantities, and the stock
 * handed or being handed to agents. Live streams from the repository write into member lists, and
 * a redraw empties the column and builds its widgets again from them. The product list also keeps
 * a position index, the quantities corrected by the offline queue and cached search texts, which
 * are rebuilt in that order before a redraw. It draws its rows page by page as the user scrolls,
 * while the agents' list is drawn whole. A branch must be set before either tab receives branch
 * data.
 */
#include "stock/ui/stock_tabs.h"

#include "base/errors.h"
#include "cash/services/cash_format.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "sync/argent_en_file.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// The header and the rows take their widths from the same constants, so a column's title keeps the
// width of the figures under it.
constexpr int kStockTabsFactWidth = 96;
constexpr int kStockTabsQteWidth = 128;
constexpr int kStockTabsBadgeSize = 40;

bool stockTabsWide(const QWidget* tab)
{
    // The width counted stops at kReadableWidth: a tab wider than that is judged as if it had just
    // that width.
    return std::min(tab->width(), theme::kReadableWidth) >= theme::kColumnsFromWidth;
}

// One figure of a product's row, or its column's title, at a fixed width.
QLabel* stockTabsFact(const QString& value, const QString& name, QWidget* parent, int width = kStockTabsFactWidth)
{
    auto* cell = plainText(value, parent, name);
    // Without wrapping a figure stays on one line, and with the fixed width and right alignment
    // the figures of successive rows stand under one another.
    cell->setWordWrap(false);
    cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell->setFixedWidth(width);
    return cell;
}

// The titles over the columns of a wide list, at the places of the rows' parts.
QWidget* stockTabsHeader(int badgeSize, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("stockLevelsHeader"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xs);
    h->setSpacing(theme::space::m);
    // Keeps the width of the rows' badge free before the first title.
    h->addSpacing(badgeSize);
    QList<QLabel*> titles;
    titles << plainText(QStringLiteral("Produit"), header, QStringLiteral("stockColumnProduct"));
    h->addWidget(titles.back(), 1);
    titles << stockTabsFact(QStringLiteral("Initial"), QStringLiteral("stockColumnInitial"), header);
    titles << stockTabsFact(QStringLiteral("Entrées"), QStringLiteral("stockColumnEntrees"), header);
    titles << stockTabsFact(QStringLiteral("Sorties"), QStringLiteral("stockColumnSorties"), header);
    titles << stockTabsFact(QStringLiteral("En stock"), QStringLiteral("stockColumnQte"), header, kStockTabsQteWidth);
    for (QLabel* title : titles) {
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
        // The product title is already in the layout, with stretch 1 so that it takes the width
        // the fixed columns leave; only the others are added here.
        if (title != titles.front())
            h->addWidget(title);
    }
    return header;
}

// The centred text of an empty list, in the hint colour.
QWidget* stockTabsEmpty(const QStringList& lines, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("stockEmpty"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xxl);
    // The object names count from 1: the first line is stockEmptyText1.
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = plainText(lines.at(i), box, QStringLiteral("stockEmptyText%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        lay->addWidget(label);
    }
    return box;
}

// A scrolling column whose layout the tab refills at each update.
QVBoxLayout* stockTabsColumn(QWidget* tab)
{
    auto* root = new QVBoxLayout(tab);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // The layout is installed on the content widget, so callers get the parent for their rows from
    // the returned column's parentWidget().
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll);
    return column;
}

// The day/month hour:minute of the hand-overs.
QString stockTabsWhen(const QDateTime& at)
{
    // Converted to local time first, whatever zone the date is stored in; the year is not shown,
    // so 5 March at 14:07 gives "05/03 14:07".
    return at.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

} // namespace

QString stockQte(double qte)
{
    // Both tabs write their quantities through this one function, so a change of format here
    // reaches the rows, the hand-overs and the dialog.
    return cash::montantSimple(qte);
}

// ---------------------------------------------------------------------------
// Stock levels

StockLevelsTab::StockLevelsTab(data::StockRepository repo, QueueSource queue, OpenHandler open, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_open(std::move(open))
{
    setObjectName(QStringLiteral("stockLevelsTab"));
    // The column must exist before the queue is listened to, since the listener redraws and a
    // redraw starts by clearing m_list.
    m_list = stockTabsColumn(this);
    if (auto* scroll = findChild<QScrollArea*>()) {
        // Two signals ask for more rows: valueChanged when the user scrolls, and rangeChanged when
        // the content or the view changes height, which covers a first page too short to scroll at
        // all.
        QScrollBar* bar = scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { maybeDrawMore(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { maybeDrawMore(); });
    }
    // A caller may supply its own queue stream; otherwise the tenant's queue is used.
    const Stream<QList<models::ArgentEnFile>> file = queue ? queue() : sync::argentEnFile(m_repo.tenantId());
    // An error of the queue is ignored, so the last queue received stays in force. A new queue
    // alters only the corrected quantities, which is why the entries are not rebuilt here.
    m_queueSub = file.listen(
        [this](const QList<models::ArgentEnFile>& rows) {
            m_queue = rows;
            rebuildQueued();
            redraw();
        },
        [](std::exception_ptr) {});
    redraw();
}

void StockLevelsTab::setBranch(const QString& cityId)
{
    // m_listening covers the first call: an empty cityId equals the initial m_cityId, and without
    // the flag that call would return before any subscription was made.
    if (m_listening && cityId == m_cityId)
        return;
    m_listening = true;
    m_cityId = cityId;
    // The former branch's figures go at once, so they are not shown under the new branch while its
    // first answer is awaited.
    m_levels.clear();
    rebuildLevelIndex();
    // One member holds the subscription, so that of the new branch replaces the former one. Each
    // answer is the full list of levels and not a change to it, hence the plain assignment
    // followed by a new index.
    m_levelsSub = m_repo.watchLevels(cityId).listen(
        [this](const QList<models::StockLevel>& levels) {
            m_levels = levels;
            rebuildLevelIndex();
            redraw();
        },
        [this](std::exception_ptr) {
            // No data until the live query answers again.
            m_levels.clear();
            rebuildLevelIndex();
            redraw();
        });
    redraw();
}

void StockLevelsTab::setProducts(const QList<models::CatalogItem>& products, bool catalogLoading)
{
    m_products = products;
    m_catalogLoading = catalogLoading;
    // The set of ids has to be complete before rebuildEntries, which uses it to tell the products
    // that left the catalogue from those still in it.
    m_productIds.clear();
    m_productIds.reserve(m_products.size());
    for (const models::CatalogItem& p : std::as_const(m_products))
        m_productIds.insert(p.id);
    // True drops every cached search text, since a product may have been renamed. The index of
    // levels and the queued quantities do not depend on the catalogue and stay as they are.
    rebuildEntries(true);
    redraw();
}

void StockLevelsTab::setQuery(const QString& query)
{
    // Only the filter changes, so the entries and their cached search texts are reused; the redraw
    // starts again from the first page.
    m_query = query;
    redraw();
}

void StockLevelsTab::rebuildLevelIndex()
{
    // m_levelAt holds positions in m_levels, not copies, so this must run after every change of
    // that list: an old position could point at another product or past the end. Levels of A, B,
    // then A again give A position 2.
    m_levelAt.clear();
    m_levelAt.reserve(m_levels.size());
    // The last level of a product wins, as in a map filled in order.
    for (qsizetype i = 0; i < m_levels.size(); ++i)
        m_levelAt.insert(m_levels.at(i).productId, i);
    // The queued quantities read m_levelAt, so they come after the index is filled. The entries
    // follow because a level may bring in or take away a product that is not in the catalogue.
    rebuildQueued();
    rebuildEntries(false);
}

void StockLevelsTab::rebuildQueued()
{
    // Cleared before the early return, so that no corrected quantity of a former branch survives
    // when there is no branch.
    m_queuedQte.clear();
    // Only this branch's queued moves; without a branch, none.
    if (m_cityId.isEmpty())
        return;
    // Only the products the queue names can change: the merge runs on them.
    QMap<QString, double> touched;
    // Collects the stored quantity of each product that is both in the queue and in the levels.
    // With a queue naming P1 and P9, and levels holding only P1 at 12, touched is {P1: 12}.
    for (const models::ArgentEnFile& q : std::as_const(m_queue)) {
        for (auto it = q.quantities.cbegin(); it != q.quantities.cend(); ++it) {
            const auto at = m_levelAt.constFind(it.key());
            if (at != m_levelAt.cend())
                touched.insert(it.key(), m_levels.at(*at).qte);
        }
    }
    // The merge receives the whole queue with the branch and the tenant, as touched was gathered
    // from the queue's rows without looking at their branch.
    const QMap<QString, double> merged = sync::stockAvecLaFile(touched, m_queue, m_cityId, m_repo.tenantId());
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        m_queuedQte.insert(it.key(), it.value());
}

void StockLevelsTab::rebuildEntries(bool productsChanged)
{
    // m_entries keeps the catalogue's products first, in their order, and the extra products after
    // them. The size test makes sure that the resize below can only shorten the list: growing it
    // would add blank entries.
    if (productsChanged || m_entries.size() < m_products.size()) {
        m_entries.clear();
        m_entries.reserve(m_products.size());
        for (const models::CatalogItem& p : std::as_const(m_products))
            m_entries.append(Entry{p, std::nullopt});
    } else {
        // The catalogue's entries stay, their search texts with them.
        m_entries.resize(m_products.size());
    }
    // The products that have a level but left the catalogue, after it.
    QSet<QString> extras;
    // The set of extras gives one row to a product that has several levels.
    for (const models::StockLevel& level : std::as_const(m_levels)) {
        if (m_productIds.contains(level.productId) || extras.contains(level.productId))
            continue;
        extras.insert(level.productId);
        // Built from the level alone, with fixed values for what a level does not tell. This item
        // is also what the open handler receives when the row is tapped.
        models::CatalogItem extra;
        extra.id = level.productId;
        extra.name = level.productName;
        extra.nature = QStringLiteral("produit");
        extra.devise = QStringLiteral("USD");
        extra.active = true;
        m_entries.append(Entry{extra, std::nullopt});
    }
}

bool StockLevelsTab::matches(const Entry& entry) const
{
    // Without a query no search text is built, so the first drawing of a large catalogue does not
    // pay for it.
    if (m_query.isEmpty())
        return true;
    // The text is built at the first search that reaches this entry and then kept in it, although
    // the method is const. It lasts until the entry itself is replaced, as setProducts does.
    if (!entry.index)
        entry.index = entry.product.searchIndex();
    return entry.index->contains(m_query);
}

StockLevelsTab::Row StockLevelsTab::rowOf(const Entry& entry) const
{
    // Keeps two quantities: stored, from the branch's level, and shown, which takes the queue into
    // account. If the level says 12 and the merge gave 9, stored is 12 and shown is 9; without a
    // queued quantity both are equal, and drawRow relies on this.
    Row row;
    row.product = entry.product;
    const auto at = m_levelAt.constFind(entry.product.id);
    if (at != m_levelAt.cend()) {
        row.level = m_levels.at(*at);
        row.stored = row.level->qte;
    }
    const auto queued = m_queuedQte.constFind(entry.product.id);
    row.shown = queued != m_queuedQte.cend() ? *queued : row.stored;
    return row;
}

QList<StockLevelsTab::Row> StockLevelsTab::rows() const
{
    // Goes through all entries, so it also returns the matching rows that the scroll has not drawn
    // yet.
    QList<Row> out;
    for (const Entry& entry : m_entries) {
        if (matches(entry))
            out.append(rowOf(entry));
    }
    return out;
}

void StockLevelsTab::redraw()
{
    clearLayout(m_list);
    // m_scanned is the next entry to examine and m_drawn the number of rows on screen. With
    // m_drawn at 0, maybeDrawMore ignores the scroll signals that arrive while the column is being
    // rebuilt.
    m_scanned = 0;
    m_drawn = 0;
    QWidget* host = m_list->parentWidget();
    // Stops at the first match without drawing it, which tells an empty result from a list to
    // draw. If entries 4 and 7 match, m_scanned is left at 4 and drawMore starts there; if none
    // does, it reaches the size of the list.
    while (m_scanned < m_entries.size() && !matches(m_entries.at(m_scanned)))
        ++m_scanned;
    if (m_scanned == m_entries.size()) {
        // A query comes before the loading state: while the catalogue loads, a search without
        // result shows its message and not the ring.
        if (!m_query.isEmpty()) {
            m_list->addWidget(stockTabsEmpty(
                {QStringLiteral("Aucun produit ne correspond à « ") + m_query + QStringLiteral(" ».")}, host));
        } else if (m_catalogLoading) {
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
        emit redrawn();
        return;
    }
    m_list->addWidget(stockTabsHeader(kStockTabsBadgeSize, host));
    // The stretch goes in before the rows, because drawRow inserts each one just ahead of the
    // layout's last item.
    m_list->addStretch(1);
    // Measured before drawMore, which ends in placeFacts and lays the new rows out according to
    // m_wide.
    m_wide = stockTabsWide(this);
    drawMore();
    emit redrawn();
}

void StockLevelsTab::drawMore()
{
    // The page counts rows drawn, not entries read: drawRow advances m_drawn, while m_scanned also
    // passes over entries that do not match. Since m_scanned is a position in m_entries, any
    // rebuild of that list has to be followed by a redraw before the next page.
    const int end = m_drawn + kPage;
    while (m_drawn < end && m_scanned < m_entries.size()) {
        const Entry& entry = m_entries.at(m_scanned++);
        if (matches(entry))
            drawRow(rowOf(entry));
    }
    // New tiles carry both the narrow and the wide form; until this call neither is hidden.
    placeFacts();
}

void StockLevelsTab::maybeDrawMore()
{
    // Nothing to continue when no row is drawn, as in the empty and loading states, or when every
    // entry has been examined.
    if (m_drawn == 0 || m_scanned >= m_entries.size())
        return;
    // Added rows change the scroll range, which leads back here, so pages follow one another until
    // the end is no longer near or the entries run out.
    if (nearScrollEnd(findChild<QScrollArea*>()))
        drawMore();
}

void StockLevelsTab::drawRow(const Row& row)
{
    constexpr int badgeSize = kStockTabsBadgeSize;
    QWidget* host = m_list->parentWidget();
    // Rows go before the closing stretch.
    const int at = m_list->count() - 1;
    // The divider goes above every row but the first. It takes the stretch's place and pushes it
    // down, so the position is computed anew for the tile at the end of this method.
    if (m_drawn > 0)
        m_list->insertWidget(at, theme::ZeryaTheme::divider(host));
    ++m_drawn;
    auto* tile = new TapFrame(host);
    tile->setObjectName(QStringLiteral("stockRow"));
    tile->setProperty("productId", row.product.id);
    tile->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    h->setSpacing(theme::space::m);
    auto* badge = new QLabel(tile);
    badge->setFixedSize(badgeSize, badgeSize);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(u"inventory_2", theme::onBrandRed(), 22));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::css(theme::brandRed()))
                             .arg(badgeSize / 2));
    h->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new ElidedLabel(row.product.name, tile);
    title->setObjectName(QStringLiteral("stockRowTitle"));
    // Limits the name to the height of three lines, with 2 pixels to spare, so that a long name
    // cannot stretch the row.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 3 + 2);
    texts->addWidget(title);
    // A product without a level in this branch gets a sentence in place of figures.
    const QString subtitle =
        row.level ? QStringLiteral("Initial ") + stockQte(row.level->qteInit) + QStringLiteral(" · Entrées ")
                        + stockQte(row.level->entrees) + QStringLiteral(" · Sorties ") + stockQte(row.level->sorties)
                  : QStringLiteral("Aucun mouvement dans cette succursale");
    auto* sub = plainText(subtitle, tile, QStringLiteral("stockRowSubtitle"));
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
    texts->addWidget(sub);
    h->addLayout(texts, 1);

    // On a wide list the figures of the subtitle stand in columns.
    auto* facts = new QWidget(tile);
    facts->setObjectName(QStringLiteral("stockRowFacts"));
    auto* factsRow = new QHBoxLayout(facts);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(theme::space::m);
    if (row.level) {
        factsRow->addWidget(stockTabsFact(stockQte(row.level->qteInit), QStringLiteral("stockRowInitial"), facts));
        factsRow->addWidget(stockTabsFact(stockQte(row.level->entrees), QStringLiteral("stockRowEntrees"), facts));
        factsRow->addWidget(stockTabsFact(stockQte(row.level->sorties), QStringLiteral("stockRowSorties"), facts));
    }
    // Recorded on the tile because placeFacts works from the widgets alone and no longer has the
    // row.
    tile->setProperty("hasLevel", row.level.has_value());
    h->addWidget(facts);

    auto* trailingBox = new QWidget(tile);
    trailingBox->setObjectName(QStringLiteral("stockRowTrailing"));
    auto* trailing = new QVBoxLayout(trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(0);
    auto* qte = plainText(stockQte(row.shown), tile, QStringLiteral("stockRowQte"));
    qte->setWordWrap(false);
    qte->setAlignment(Qt::AlignRight);
    // Three cases: zero in the hint colour, a negative quantity in red, a positive one in green.
    const bool nothing = row.shown == 0;
    const QColor colour = row.shown < 0 ? theme::brandRed() : theme::successGreen();
    qte->setProperty("couleur", nothing ? theme::ZeryaTheme::current().hint.name() : colour.name());
    // The hint colour is read from the theme passed in, not captured, so the style built for
    // another theme takes that theme's own hint.
    theme::ZeryaTheme::styleWith(qte, [nothing, colour](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
            .arg(theme::css(nothing ? t.hint : colour))
            .arg(theme::text::headline);
    });
    trailing->addWidget(qte);
    // An exact comparison is enough, since rowOf copies stored into shown when the queue has
    // nothing for the product. A merge that ends on the stored value is not marked as local
    // either.
    const bool local = row.shown != row.stored;
    auto* note = plainText(local ? QStringLiteral("en stock · local") : QStringLiteral("en stock"), tile,
                                QStringLiteral("stockRowNote"));
    note->setWordWrap(false);
    note->setAlignment(Qt::AlignRight);
    if (local) {
        note->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;")
                                .arg(theme::css(theme::warningOrange()))
                                .arg(theme::text::caption));
    } else {
        theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    }
    trailing->addWidget(note);
    h->addWidget(trailingBox);

    // The product and the level are captured by value: the row passed in is a temporary that is
    // gone long before a tap. The level may be empty, and without a handler the tap does nothing.
    tile->onTap = [this, product = row.product, level = row.level] {
        if (m_open)
            m_open(product, level);
    };
    // Counted again after the divider. With the header and the stretch, the count is 2 and the
    // first tile goes to 1; for the second row the divider goes to 2 and the tile to 3, the
    // stretch staying last.
    m_list->insertWidget(m_list->count() - 1, tile);
}

void StockLevelsTab::placeFacts()
{
    // Works on all the tiles drawn so far, found by their object names, so renaming one of those
    // names would leave its part out of the layout.
    if (auto* header = findChild<QWidget*>(QStringLiteral("stockLevelsHeader")))
        header->setVisible(m_wide);
    for (QWidget* tile : findChildren<QWidget*>(QStringLiteral("stockRow"))) {
        const bool hasLevel = tile->property("hasLevel").toBool();
        if (auto* facts = tile->findChild<QWidget*>(QStringLiteral("stockRowFacts")))
            facts->setVisible(m_wide && hasLevel);
        // The exact opposite of the condition for the columns, so each row shows one of the two. A
        // product without a level keeps its sentence even on a wide list, where it has no figures
        // to put in columns.
        if (auto* sub = tile->findChild<QWidget*>(QStringLiteral("stockRowSubtitle")))
            sub->setVisible(!m_wide || !hasLevel);
        // A fixed width puts the quantities of every row at the same place.
        if (auto* trailing = tile->findChild<QWidget*>(QStringLiteral("stockRowTrailing"))) {
            trailing->setMinimumWidth(m_wide ? kStockTabsQteWidth : 0);
            // QWIDGETSIZE_MAX is Qt's way of lifting a maximum, needed to undo the fixed width
            // when the list becomes narrow again.
            trailing->setMaximumWidth(m_wide ? kStockTabsQteWidth : QWIDGETSIZE_MAX);
        }
    }
}

void StockLevelsTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Acts only when the width crosses the limit. The rows are rearranged and not rebuilt, so the
    // scroll and the pages already drawn are kept.
    if (stockTabsWide(this) == m_wide)
        return;
    m_wide = !m_wide;
    placeFacts();
}

// ---------------------------------------------------------------------------
// Allocations

StockAllocationsTab::StockAllocationsTab(data::StockRepository repo, QString tenantId, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_tenantId(std::move(tenantId))
{
    setObjectName(QStringLiteral("stockAllocationsTab"));
    m_list = stockTabsColumn(this);
    redraw();
}

void StockAllocationsTab::startTask(QCoro::Task<void> task)
{
    // The task reports its own result, so nothing is left to do at its end. The tab is only the
    // context of that callback; annuler has to check for itself whether the tab still exists.
    QCoro::connect(std::move(task), this, [] {});
}

void StockAllocationsTab::setBranch(const QString& cityId)
{
    // As in the levels tab, the flag lets a first call with an empty branch through to the
    // subscriptions.
    if (m_listening && cityId == m_cityId)
        return;
    m_listening = true;
    m_cityId = cityId;
    m_handovers.clear();
    m_shares.clear();
    // The two streams are independent: each replaces its own list and redraws, and an error of one
    // empties its list without touching the other.
    m_handoversSub = m_repo.watchHandovers({}, cityId).listen(
        [this](const QList<models::StockHandover>& list) {
            m_handovers = list;
            redraw();
        },
        [this](std::exception_ptr) {
            m_handovers.clear();
            redraw();
        });
    m_sharesSub = m_repo.watchAllocations(cityId).listen(
        [this](const QList<models::AgentStock>& list) {
            m_shares = list;
            redraw();
        },
        [this](std::exception_ptr) {
            m_shares.clear();
            redraw();
        });
    redraw();
}

void StockAllocationsTab::setQuery(const QString& query)
{
    // Expected in lower case: shares() lowers the names before comparing but leaves the query as
    // it is.
    m_query = query;
    redraw();
}

QList<models::StockHandover> StockAllocationsTab::handovers() const
{
    QList<models::StockHandover> out;
    for (const models::StockHandover& h : m_handovers) {
        if (m_query.isEmpty() || h.searchIndex().contains(m_query))
            out.append(h);
    }
    return out;
}

QList<models::AgentStock> StockAllocationsTab::shares() const
{
    QList<models::AgentStock> out;
    for (const models::AgentStock& s : m_shares) {
        // A share used up entirely is left out; a negative one is kept.
        if (s.qte == 0)
            continue;
        // Either name is enough. The query "riz" keeps a share of the product "Riz blanc" whoever
        // holds it.
        if (!m_query.isEmpty() && !s.userName.toLower().contains(m_query)
            && !s.productName.toLower().contains(m_query))
            continue;
        out.append(s);
    }
    return out;
}

void StockAllocationsTab::redraw()
{
    clearLayout(m_list);
    QWidget* host = m_list->parentWidget();
    const QList<models::StockHandover> waiting = handovers();
    const QList<models::AgentStock> held = shares();
    // Both lists are already filtered, so the full layout is drawn as soon as one of them has
    // something to show.
    if (waiting.isEmpty() && held.isEmpty()) {
        m_list->addWidget(stockTabsEmpty(
            {QStringLiteral("Aucune part de stock confiée à un agent dans cette succursale."),
             QStringLiteral("Touchez un produit (onglet Stock) puis « Affecter à un agent ».")},
            host));
        m_list->addStretch(1);
        emit redrawn();
        return;
    }
    if (!waiting.isEmpty()) {
        // The number is that of the hand-overs matching the query, not of all those waiting in the
        // branch.
        auto* head = plainText(QStringLiteral("📤 En attente de confirmation (") + QString::number(waiting.size())
                                        + QStringLiteral(")"),
                                    host, QStringLiteral("stockHandoversHeading"));
        head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, 0);
        head->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::warningOrange())));
        m_list->addWidget(head);
        auto* explain = plainText(
            QStringLiteral("Remis, mais pas encore signé par l'agent : ces quantités ne sont comptées dans la part "
                           "de personne. Elles restent réservées sur le stock de la succursale."),
            host, QStringLiteral("stockHandoversNote"));
        explain->setContentsMargins(theme::space::l, theme::space::xxs, theme::space::l, theme::space::s);
        theme::ZeryaTheme::setTextRole(explain, theme::TextRole::hint);
        m_list->addWidget(explain);
        for (const models::StockHandover& h : waiting) {
            auto* row = new QWidget(host);
            row->setObjectName(QStringLiteral("stockHandover"));
            row->setProperty("handoverId", h.id);
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
            lay->setSpacing(theme::space::m);
            auto* icon = new QLabel(row);
            icon->setPixmap(icons::pixmap(u"hourglass_top", theme::warningOrange(), 22));
            lay->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(theme::space::xxs);
            texts->addWidget(plainText(stockQte(h.qte) + QStringLiteral(" × ") + h.productName
                                                + QStringLiteral(" → ") + h.agentName,
                                            row, QStringLiteral("stockHandoverTitle")));
            // The author and the date are each optional; joining a list avoids a separator with
            // nothing beside it.
            QStringList parts;
            if (!h.byName.isEmpty())
                parts << QStringLiteral("par ") + h.byName;
            if (h.at)
                parts << QStringLiteral("affecté le ") + stockTabsWhen(*h.at);
            auto* sub = plainText(parts.join(QStringLiteral(" · ")), row, QStringLiteral("stockHandoverSubtitle"));
            theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
            texts->addWidget(sub);
            lay->addLayout(texts, 1);
            auto* cancel = new QPushButton(QStringLiteral("Annuler"), row);
            cancel->setObjectName(QStringLiteral("stockHandoverCancel"));
            theme::ZeryaTheme::makeTextButton(cancel);
            cancel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
            // The hand-over is copied into the handler, because the list it comes from is local to
            // this redraw.
            connect(cancel, &QPushButton::clicked, this, [this, h] { startTask(annuler(h)); });
            lay->addWidget(cancel);
            m_list->addWidget(row);
        }
        m_list->addWidget(theme::ZeryaTheme::divider(host));
    }
    // A heading is drawn at each change of uid, and nothing is sorted here, so the shares must
    // arrive grouped by agent: A, A, B gives two headings, but A, B, A would give three.
    QString previousUid;
    // Ensures a heading over the first share even if its uid is empty, which would equal the
    // initial previousUid.
    bool first = true;
    for (const models::AgentStock& s : held) {
        if (first || s.uid != previousUid) {
            auto* head = plainText(s.userName, host, QStringLiteral("stockAgentHeading"));
            head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xs);
            head->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::brandRed())));
            m_list->addWidget(head);
        }
        first = false;
        previousUid = s.uid;
        auto* tile = new TapFrame(host);
        tile->setObjectName(QStringLiteral("stockShare"));
        tile->setCursor(Qt::PointingHandCursor);
        auto* lay = new QHBoxLayout(tile);
        lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        lay->setSpacing(theme::space::m);
        auto* icon = new QLabel(tile);
        // A pixmap has its colour painted in, so it is made in a callback that reads the current
        // hint, and not once with a fixed colour.
        theme::ZeryaTheme::follow(icon, [icon] {
            icon->setPixmap(icons::pixmap(u"inventory_2", theme::ZeryaTheme::current().hint, 22));
        });
        lay->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* shareTitle = new ElidedLabel(s.productName, tile);
        shareTitle->setObjectName(QStringLiteral("stockShareTitle"));
        texts->addWidget(shareTitle);
        auto* sub = plainText(QStringLiteral("Toucher pour le relevé de l'agent"), tile,
                                   QStringLiteral("stockShareSubtitle"));
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        texts->addWidget(sub);
        lay->addLayout(texts, 1);
        auto* qte = plainText(stockQte(s.qte) + QStringLiteral(" en main"), tile, QStringLiteral("stockShareQte"));
        qte->setWordWrap(false);
        qte->setStyleSheet(QStringLiteral("font-weight: 600;"));
        lay->addWidget(qte);
        // Copies the agent's uid and name, as the share belongs to a list that ends with this
        // redraw. The tenant is read from the tab at the time of the tap.
        tile->onTap = [this, uid = s.uid, name = s.userName] {
            ScreenArgs args;
            args.showBack = true;
            args.params = {{QStringLiteral("tenantId"), m_tenantId},
                           {QStringLiteral("uid"), uid},
                           {QStringLiteral("userName"), name}};
            openPage(QStringLiteral("AgentStatementScreen"), args, this);
        };
        m_list->addWidget(tile);
    }
    m_list->addStretch(1);
    emit redrawn();
}

QCoro::Task<void> StockAllocationsTab::annuler(models::StockHandover handover)
{
    // One request per hand-over, however often its button is pressed.
    if (m_cancelling.contains(handover.id))
        co_return;
    m_cancelling.insert(handover.id);
    // The tab can be destroyed during either wait below; after each one, members are reached only
    // once this pointer has been tested.
    QPointer<StockAllocationsTab> self(this);
    QDialog* dialog = alertDialog(this, QStringLiteral("stockCancelHandoverDialog"),
                                  QStringLiteral("Annuler la remise ?"));
    // Relies on alertDialog giving the dialog a QVBoxLayout; the cast does not check it.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* text = new QLabel(stockQte(handover.qte) + QStringLiteral(" × ") + handover.productName
                                + QStringLiteral(" destinés à ") + handover.agentName
                                + QStringLiteral(". La quantité redevient disponible dans la succursale, et l'agent "
                                                 "ne verra plus rien à confirmer."),
                            dialog);
    text->setObjectName(QStringLiteral("stockCancelHandoverText"));
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* back = addDialogAction(actions, dialog, QStringLiteral("stockCancelHandoverBack"), QStringLiteral("Retour"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("stockCancelHandoverConfirm"),
                                    QStringLiteral("Annuler la remise"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int result = co_await runAlertDialog(dialog);
    if (!self)
        co_return;
    if (result != QDialog::Accepted) {
        m_cancelling.remove(handover.id);
        co_return;
    }
    // Local copies, so that the request uses nothing of the tab while it is suspended.
    const data::StockRepository repo = m_repo;
    const QString handoverId = handover.id;
    const QString verdict = QStringLiteral("cancel");
    const QString reason;
    try {
        // A cancellation goes through the same call as a confirmation, told apart by its verdict.
        // The row is not removed here: m_handovers changes when its stream sends a new list.
        co_await repo.confirmHandover(handoverId, verdict, reason);
        if (self)
            SnackBar::showMessage(self, QStringLiteral("Remise annulée."), SnackKind::Partial, 4000);
    } catch (...) {
        if (self)
            SnackBar::failure(self, errorText(std::current_exception()));
    }
    // Reached after success and after failure, so a request that failed can be tried again with
    // the same button.
    if (self)
        self->m_cancelling.remove(handoverId);
}

} // namespace zerya::ui
