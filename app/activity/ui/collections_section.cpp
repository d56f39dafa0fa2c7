/*
 * Turns the month's operations and the entrusted stock into ready-made text lines, painted as a
 * table on a wide screen and as cards on a narrow one. It reads no data itself: appliquer receives
 * everything, along with the loading and failure flags, and has ccLines compute the lines once.
 * CcModel then serves these lines to one of two delegates, which measure and paint them. rebuild
 * discards the content and makes it again for the current state; it runs at construction, at each
 * appliquer and when a resize crosses the wide limit.
 */
#include "activity/ui/collections_section.h"

#include "activity/models/product_aggregation.h"
#include "activity/ui/painted_rows.h"
#include "base/clock.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/basics/styled_label.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Column shares of the wide table: product, stock, sold, amount.
constexpr int ccShares[] = {4, 2, 2, 3};

// A dash means that stock has no meaning or is not known for this line: another nature than
// "produit", or no entry for the product. The contains test matters, because value() alone would
// turn a missing entry into a 0, which here stands for a product really at zero.
QString ccStockValue(const models::ProductAgg& p, const StockLeft& stock)
{
    if (p.nature != QLatin1String("produit") || !stock.quantites.contains(p.productId))
        return QStringLiteral("—");
    return models::montantTexte(stock.quantites.value(p.productId));
}

constexpr int ccRowHeight = 40;
constexpr int ccGlyph = 14;
constexpr int ccCardGap = theme::space::s;

class CcModel : public QAbstractListModel {
public:
    // The table's model starts with its head; the cards' has none.
    CcModel(QList<CollectionsLine> lines, bool head) : m_lines(std::move(lines)), m_head(head) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_lines.size()) + (m_head ? 1 : 0);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Bounds are checked here because line() does not check them.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const CollectionsLine& l = line(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return l.name;
        case paintedTextsRole:
            // Under a head, the column titles already say what each number is; a card has no
            // titles, so its texts carry their own prefix. The delegates paint from line() and not
            // from this role, so a change to the "Stock : " or "Vendus : " wording must also be
            // made in CcCardDelegate::paint.
            if (m_head || l.total)
                return QStringList{l.name, l.stock, l.vendus, l.montant};
            return QStringList{l.name, QStringLiteral("Stock : ") + l.stock, QStringLiteral("Vendus : ") + l.vendus,
                               l.montant};
        default:
            return {};
        }
    }

    // `row` must be below rowCount(). The reference points into the model or to the shared static
    // head, so it holds as long as the model does.
    const CollectionsLine& line(int row) const
    {
        static const CollectionsLine head{false, QStringLiteral("Produit"), QStringLiteral("Reste en stock"),
                                          QStringLiteral("Vendus"), QStringLiteral("Montant")};
        if (m_head)
            return row == 0 ? head : m_lines.at(row - 1);
        return m_lines.at(row);
    }
    bool isHead(int row) const { return m_head && row == 0; }
    bool isLast(int row) const { return row == rowCount() - 1; }

private:
    QList<CollectionsLine> m_lines;
    bool m_head;
};

// An unchecked cast: the delegates may only be used on a view whose model is a CcModel itself, not
// a proxy placed over one.
const CcModel* ccModel(const QModelIndex& index)
{
    return static_cast<const CcModel*>(index.model());
}

// Sizes are in pixels, and weights follow the scale where 400 is normal and 700 is bold.
QFont ccFont(const QFont& base, int size, int weight)
{
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The wide table: its head, then each row under a divider.
class CcTableDelegate : public PaintedRowsDelegate {
public:
    explicit CcTableDelegate(const QFont& base) : m_base(base) {}

    int rowHeight(const QModelIndex& index, int) const override
    {
        // The extra pixel of the rows below the head is their divider. The width plays no part,
        // since each cell is one line cut to its column.
        return ccModel(index)->isHead(index.row()) ? ccRowHeight : ccRowHeight + 1;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const CcModel* model = ccModel(index);
        const bool head = model->isHead(index.row());
        const CollectionsLine& l = model->line(index.row());
        painter->save();
        QRect row = option.rect;
        // The divider takes the top pixel and the cells get what is left. A row at y 40, 41 high,
        // has its divider at 40 and its cells from 41 to 80, so its text is centred in 40 pixels
        // just like the head's.
        if (!head) {
            painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), t.divider);
            row.setTop(row.top() + 1);
        }
        if (l.total)
            painter->fillRect(row, theme::brandRed(0.06));
        const QList<QRect> cells = columns(row);
        // Draws one cell on one line. The text is cut with the metrics of the very font that
        // paints it; measuring with another weight would cut too early or let it run past the
        // column.
        const auto cell = [&](int i, const QString& text, int weight, const QColor& colour, bool right) {
            const QFont f = ccFont(m_base, theme::text::label, weight);
            painter->setFont(f);
            painter->setPen(colour);
            painter->drawText(cells[i], (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                              QFontMetrics(f).elidedText(text, Qt::ElideRight, cells[i].width()));
        };
        if (head) {
            cell(0, l.name, 700, t.onSurface, false);
            cell(1, l.stock, 700, t.onSurface, true);
            cell(2, l.vendus, 700, t.onSurface, true);
            cell(3, l.montant, 700, t.onSurface, true);
        } else if (l.total) {
            // A total has no stock or sold count, so its two middle columns stay blank.
            cell(0, l.name, 800, theme::brandRed(), false);
            cell(3, l.montant, 800, theme::brandRed(), true);
        } else {
            cell(0, l.name, 600, t.onSurface, false);
            cell(1, l.stock, 400, t.onSurface, true);
            cell(2, l.vendus, 400, t.onSurface, true);
            cell(3, l.montant, 400, t.onSurface, true);
        }
        painter->restore();
    }

    // Gives the full name over the product column, where the painted text may be cut. The head,
    // the totals and the other columns answer an empty string.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const override
    {
        const CcModel* model = ccModel(index);
        const CollectionsLine& l = model->line(index.row());
        return !model->isHead(index.row()) && !l.total && columns(option.rect).at(0).contains(pos) ? l.name
                                                                                                   : QString();
    }

private:
    // Product, stock, sold, amount: the width parted 4/2/2/3 between margins and spacings.
    static QList<QRect> columns(const QRect& row)
    {
        // Painting and tooltips both take their columns from here, so the tip area follows the
        // painted one. The shares add up to 11: 1100 pixels left after margins and spacings give
        // 400, 200, 200 and 300.
        return partedColumns(row.adjusted(theme::space::m, 0, -theme::space::m, 0), ccShares, theme::space::m);
    }

    QFont m_base;
};

// The narrow cards: the name on up to two lines, the stock and sold pills,
// the amount on their right.
class CcCardDelegate : public PaintedRowsDelegate {
public:
    // The three fonts are fixed here and used both to measure and to paint; a height computed with
    // another font would no longer fit what is drawn.
    explicit CcCardDelegate(const QFont& base)
        : m_name(ccFont(base, theme::text::body, 700)), m_pill(ccFont(base, theme::text::hint, 600)),
          m_amount(ccFont(base, theme::text::label, 700))
    {
    }

    // The row is the card plus the room under it, smaller after the last card. `width` must be the
    // width the row is painted at, because it decides whether the name takes one line or two.
    int rowHeight(const QModelIndex& index, int width) const override
    {
        const CollectionsLine& l = ccModel(index)->line(index.row());
        const int gap = ccModel(index)->isLast(index.row()) ? theme::space::xs : ccCardGap;
        return cardHeight(l, width) + gap;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const CollectionsLine& l = ccModel(index)->line(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Only the card's own height is painted; the rest of the row stays empty and forms the gap
        // between cards.
        const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight(l, option.rect.width()));
        painter->setPen(QPen(t.divider, 1));
        painter->setBrush(t.surface);
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel puts the
        // line on whole pixels and keeps it inside the card.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);

        // One pixel of border plus the padding. cardHeight and toolTipAt count the same offsets,
        // so the three must change together.
        const QRect inner = card.adjusted(1 + theme::space::m, 1 + theme::space::m, -1 - theme::space::m, 0);
        const QStringList names = nameLines(l.name, inner.width());
        const QFontMetrics nameMetrics(m_name);
        painter->setFont(m_name);
        painter->setPen(t.onSurface);
        int y = inner.top();
        for (const QString& text : names) {
            painter->drawText(QRect(inner.left(), y, inner.width(), nameMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
            y += nameMetrics.lineSpacing();
        }

        // The top comes from nameHeight and not from `y`, which has also moved past the last line
        // by a full line spacing; cardHeight relies on nameHeight, and the pills must sit where it
        // expects them.
        const QRect pills(inner.left(), inner.top() + nameHeight(l.name, inner.width()) + theme::space::s,
                          inner.width(), pillHeight());
        int x = pills.left();
        x = pill(painter, x, pills, u"inventory_2", QStringLiteral("Stock : ") + l.stock) + theme::space::s;
        x = pill(painter, x, pills, u"shopping_cart", QStringLiteral("Vendus : ") + l.vendus) + theme::space::s;
        painter->setFont(m_amount);
        // Recognises the text that montantsLabel gives for no amount; the two dashes must stay
        // identical for the muted colour to apply.
        painter->setPen(l.montant == QStringLiteral("—") ? t.hint : t.onSurface);
        // QRect::right() is left + width - 1, hence the + 1. When the pills use up the line the
        // difference goes negative, for instance 299 - 310 + 1 = -10, and max turns it into an
        // empty width.
        const QRect amount(x, pills.top(), std::max(0, pills.right() - x + 1), pills.height());
        // Cut on the left, so the end of the text stays visible.
        painter->drawText(amount, Qt::AlignRight | Qt::AlignVCenter,
                          QFontMetrics(m_amount).elidedText(l.montant, Qt::ElideLeft, amount.width()));
        painter->restore();
    }

    // Works out the name's area again with the offsets and wrapping used by paint; the tip shows
    // over the name even when it was not cut.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const override
    {
        const CollectionsLine& l = ccModel(index)->line(index.row());
        const int width = option.rect.width() - 2 * (1 + theme::space::m);
        const QRect name(option.rect.left() + 1 + theme::space::m, option.rect.top() + 1 + theme::space::m, width,
                         nameHeight(l.name, width));
        return name.contains(pos) ? l.name : QString();
    }

private:
    // Adds up, from top to bottom, what paint lays out: border and padding, name, gap, pills, then
    // padding and border again. A part added to the card in paint must be counted here, or it
    // would overlap the next row.
    int cardHeight(const CollectionsLine& l, int width) const
    {
        const int inner = width - 2 * (1 + theme::space::m);
        return 2 * (1 + theme::space::m) + nameHeight(l.name, inner) + theme::space::s + pillHeight();
    }
    int pillHeight() const
    {
        // The taller of icon and text decides: with a 14 pixel icon and a text line of 17, the
        // pill is 17 plus its two paddings.
        return 2 * theme::space::xxs + std::max(ccGlyph, QFontMetrics(m_pill).height());
    }
    int nameHeight(const QString& name, int width) const
    {
        const QFontMetrics m(m_name);
        // The first line counts its height, and a second one adds a line spacing. With a height of
        // 16 and a spacing of 18, one line takes 16 and two take 34.
        return m.height() + (int(nameLines(name, width).size()) - 1) * m.lineSpacing();
    }
    // Wrapped at words, two lines at most, the second cut with an ellipsis.
    QStringList nameLines(const QString& name, int width) const
    {
        const QFontMetrics m(m_name);
        // A name that fits stays whole. So does any name when the width is zero or negative, where
        // no wrapping could be worked out.
        if (width <= 0 || m.horizontalAdvance(name) <= width)
            return {name};
        QTextLayout layout(name, m_name);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        // Only the first line is laid out, since all that is needed is where it ends. If it takes
        // the 14 characters of "Savon liquide " out of "Savon liquide parfumé citron", the second
        // line is "parfumé citron", cut with an ellipsis if it is too wide. A single word wider
        // than the line is broken inside the word.
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        layout.endLayout();
        const QString head = name.left(first.textLength()).trimmed();
        const QString rest = name.mid(first.textLength()).trimmed();
        // Nothing but spaces was left after the break, so a blank second line is avoided.
        if (rest.isEmpty())
            return {head};
        return {head, m.elidedText(rest, Qt::ElideRight, width)};
    }
    // Draws a pill from `x`; answers its right edge.
    int pill(QPainter* painter, int x, const QRect& band, QStringView icon, const QString& text) const
    {
        const QFontMetrics m(m_pill);
        const int width = 2 * theme::space::s + ccGlyph + theme::space::xs + m.horizontalAdvance(text);
        const QRect box(x, band.top(), width, band.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::brandRed(0.08));
        painter->drawRoundedRect(box, theme::radius::m, theme::radius::m);
        // The + 1 makes up for QRect::center() rounding down on an even height: in a box 20 high
        // from y 0 the centre is 9, and 9 - 7 + 1 = 3 leaves three pixels above and below the 14
        // of the icon.
        painter->drawPixmap(box.left() + theme::space::s, box.center().y() - ccGlyph / 2 + 1,
                            icons::pixmap(icon, theme::brandRed(), ccGlyph));
        painter->setFont(m_pill);
        painter->setPen(theme::brandRed());
        painter->drawText(box.adjusted(theme::space::s + ccGlyph + theme::space::xs, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        // The first free pixel after the pill, as QRect::right() is still inside it; the caller
        // adds the spacing and starts the next item there.
        return box.right() + 1;
    }

    QFont m_name;
    QFont m_pill;
    QFont m_amount;
};

// Summed per product then per currency, every text ready to paint.
QList<CollectionsLine> ccLines(const QList<models::FieldOperation>& operations, const StockLeft& stock)
{
    // The products are copied out in the order of the aggregate's keys, which becomes the order on
    // screen. The list also serves for the totals below.
    const models::ProductAggs aggs = models::aggregateProducts(operations, stock.quantites, stock.noms);
    QList<models::ProductAgg> products;
    products.reserve(aggs.size());
    for (const QString& key : aggs.keys())
        products.append(aggs.value(key));
    QList<CollectionsLine> out;
    for (const models::ProductAgg& p : products)
        out.append({false, p.name, ccStockValue(p, stock), QString::number(p.qte), montantsLabel(p.montants)});
    // Currencies are never added to each other: products at 100 USD, 50 USD and 20 EUR end in two
    // total lines, 150 USD and 20 EUR. Totals come after all the products and leave stock and sold
    // empty.
    const models::MontantsParDevise totals = models::totalsByDevise(products);
    for (const QString& devise : totals.keys())
        out.append({true, QStringLiteral("TOTAL ") + devise, {}, {}, models::montantTexte(totals.value(devise), devise)});
    return out;
}

} // namespace

QString montantsLabel(const models::MontantsParDevise& montants)
{
    return montants.isEmpty() ? QStringLiteral("—") : models::montantsTexte(montants);
}

CollectionsSection::CollectionsSection(const ActivityIdentity& identity, const state::AppContext&, QWidget* parent)
    : QWidget(parent), m_identity(identity)
{
    setObjectName(QStringLiteral("activityCollectionsSection"));
    m_body = sectionBody(this);
    m_body->addWidget(styledLabel(QStringLiteral("Encaissements et stock"), QStringLiteral("collectionsTitle"), nullptr,
                                  15, 700, theme::brandRed()));
    m_since = styledLabel({}, QStringLiteral("collectionsSince"), nullptr, theme::text::hint, 400, {}, true);
    m_body->addWidget(m_since);
    m_content = sectionContent(m_body);
    // Must come last: it writes to m_since and fills m_content.
    rebuild();
}

CollectionsSection::~CollectionsSection() = default;

// Replaces the whole state at each call; nothing is merged with the previous data. While loading
// or after a failure the lines are dropped, so old figures cannot come back with a later redraw.
void CollectionsSection::appliquer(const QList<models::FieldOperation>& operations, const StockLeft& stock,
                                   bool loading, bool failed)
{
    m_operations = operations;
    m_stock = stock;
    m_loading = loading;
    m_failed = failed;
    m_lines = loading || failed ? QList<CollectionsLine>() : ccLines(m_operations, m_stock);
    rebuild();
}

// Answers what the user sees, hence nothing while the loader or the error is on screen.
QList<CollectionsLine> CollectionsSection::lignesAffichees() const
{
    return m_loading || m_failed ? QList<CollectionsLine>() : m_lines;
}

// Redraws only when the layout changes between table and cards. rebuild records the new m_wide, so
// the resizes that follow on the same side do not make the views again. A crossing emits changed
// too, through rebuild.
void CollectionsSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Responsive::isWide(this) != m_wide)
        rebuild();
}

QWidget* CollectionsSection::table(QWidget* parent) const
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("collectionsTable"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#collectionsTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(box);
    // The margin keeps the painted rows, whose total lines are filled edge to edge, off the
    // frame's border.
    lay->setContentsMargins(theme::space::hairline, theme::space::hairline, theme::space::hairline,
                            theme::space::hairline);
    lay->addWidget(new PaintedRowsView(new CcModel(m_lines, true), new CcTableDelegate(box->font()),
                                       QStringLiteral("collectionsRows"), box));
    return box;
}

// The totals are set apart from the products, each group keeping its order: the products become
// painted cards and the totals go into one tinted card of ordinary labels below them.
QWidget* CollectionsSection::cards(QWidget* parent) const
{
    QList<CollectionsLine> products;
    QList<CollectionsLine> totals;
    for (const CollectionsLine& l : m_lines)
        (l.total ? totals : products).append(l);
    auto* column = new QWidget(parent);
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::xs);
    // The model gets no head and no total line, as CcCardDelegate draws every row as a product
    // with its two pills.
    if (!products.isEmpty())
        lay->addWidget(new PaintedRowsView(new CcModel(std::move(products), false), new CcCardDelegate(column->font()),
                                           QStringLiteral("collectionsCards"), column));
    if (totals.isEmpty())
        return column;
    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("collectionsTotals"));
    card->setStyleSheet(QStringLiteral("#collectionsTotals { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(theme::css(theme::brandRed(0.07)), theme::css(theme::brandRed(0.30)))
                            .arg(theme::radius::l));
    auto* totalsLay = new QVBoxLayout(card);
    totalsLay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    totalsLay->setSpacing(theme::space::xs);
    for (const CollectionsLine& l : totals) {
        auto* row = new QHBoxLayout;
        // The stretch on the label pushes the amount to the right edge of the card.
        row->addWidget(styledLabel(l.name, QStringLiteral("collectionsTotalLabel"), card, theme::text::body, 800,
                                   theme::brandRed()),
                       1);
        auto* value = styledLabel(l.montant, QStringLiteral("collectionsTotal"), card, theme::text::body, 800,
                                  theme::brandRed());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        totalsLay->addLayout(row);
    }
    lay->addWidget(card);
    return column;
}

// Makes the content from scratch, so no pointer to a widget inside m_content may be kept from one
// call to the next.
void CollectionsSection::rebuild()
{
    clearLayout(m_content);
    // Recorded in every state, even while loading, since resizeEvent compares against it.
    m_wide = Responsive::isWide(this);
    const QDate today = zerya::now().toLocalTime().date();
    // The first day of the current local month: on 17 March it reads 1 March. It is worked out at
    // each redraw, so it follows a change of month.
    m_since->setText(QStringLiteral("Depuis le ") + models::dateTexte(QDate(today.year(), today.month(), 1))
                     + QStringLiteral(" — toutes opérations, frais de démonstration compris, et stock confié."));

    // The order of the tests is the priority: loading hides an earlier failure, and the empty
    // message appears only once data has arrived without either flag.
    if (m_loading) {
        m_content->addWidget(sectionLoader());
    } else if (m_failed) {
        m_content->addWidget(sectionError(QStringLiteral("Encaissements illisibles")));
    } else if (m_lines.isEmpty()) {
        m_content->addSpacing(theme::space::s);
        m_content->addWidget(sectionEmpty(QStringLiteral("Aucun encaissement ce mois-ci, et aucun stock confié."),
                                          QStringLiteral("collectionsEmpty")));
    } else {
        m_content->addSpacing(theme::space::s);
        m_content->addWidget(m_wide ? table(nullptr) : cards(nullptr));
    }
    // Comes after the new widgets are in place, so a listener that measures the section finds its
    // new content.
    emit changed();
}

} // namespace zerya::ui
