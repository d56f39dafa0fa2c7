/*
 * Measures, paints and hit-tests the cards of the catalogue list, and holds the model that feeds
 * them. catalogTextsOf does the measuring for sizeHint, paint and cardRect alike, so row height,
 * drawn text and button places agree as long as each is given the same width and font. rowLayout
 * picks stacked texts or columns from the card's width, never from its item, which keeps the
 * columns aligned from card to card. The delegate reads an item through the model's roles. Clicks
 * are not handled here: buttonAt names the button under a point and the caller acts on it.
 */
#include "catalogue/ui/catalog_list.h"

#include "common/models/montant_texte.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>

#include <cmath>

namespace zerya::ui {

using models::CatalogItem;

namespace {

constexpr int kCatalogPad = theme::space::m;
constexpr int kCatalogRoom = 90; // under the last card, for the floating button
// Twice kThumb. paint passes this same width to the cache lookup and to the download, so both ask
// for the same picture.
constexpr int kCatalogPhotoWidth = 80;

// sizeHint needs the width the card will really get, because the wrapping and so the height depend
// on it. That is the viewport's width, which leaves out a scroll bar; the option's rectangle
// serves only when the delegate's parent is not a view.
int catalogViewWidth(const QObject* delegate, const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(delegate->parent()))
        return view->viewport()->width();
    return option.rect.width();
}

bool catalogNarrow(int width)
{
    return width < CatalogCardDelegate::kNarrowWidth;
}

QFont catalogNameFont(QFont font)
{
    font.setWeight(QFont::Bold);
    return font;
}

QFont catalogSmallFont(QFont font)
{
    font.setPixelSize(theme::text::hint);
    return font;
}

// The lines a text takes at this width, at most `maxLines`, the last one
// cut with "…" when the text goes on.
QStringList catalogLines(const QString& text, const QFont& font, int width, int maxLines)
{
    // A width of zero or less gives no line at all. Any other width gives at least one, even for
    // an empty text, so the callers' heights count a line for it.
    QStringList lines;
    if (width <= 0)
        return lines;
    QTextLayout layout(text, font);
    // A word longer than the line (a code, a pasted run of letters) breaks
    // anywhere rather than running over the facts and the buttons.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    const QFontMetrics metrics(font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no start or length worth reading until its width is set: this call does the
        // breaking.
        line.setLineWidth(width);
        lines << metrics.elidedText(text.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
        // The last allowed line stops before the end of the text, so it is redone from its start
        // with all that remains. That is what makes elidedText cut it with "…"; the wrapped piece
        // alone would fit and hide that more follows.
        if (lines.size() == maxLines && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart());
            lines.back() = metrics.elidedText(rest, Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// The room the texts have in a card of this width.
int catalogTextWidth(int width, bool withAdMark)
{
    // Must stay the same offset as `left` in rowLayout and paint: padding, thumbnail, padding.
    const int left = kCatalogPad + CatalogCardDelegate::kThumb + kCatalogPad;
    // On a narrow card the buttons have their own row, so only the right padding is taken off.
    // With m for the padding, a 400 wide card leaves 360 - 3m for the texts, and an 800 wide one
    // 800 - (40 + 2m) - (144 + m) = 616 - 3m.
    const int buttons = catalogNarrow(width) ? kCatalogPad : 4 * CatalogCardDelegate::kButtonSide + kCatalogPad;
    // The 22 pixels are the ad mark, 16 wide, and the gap of 6 that paint puts before it. The
    // floor of 40 keeps the width positive, since catalogLines returns nothing otherwise.
    return std::max(40, width - left - buttons - (withAdMark ? 22 : 0));
}

// What one card shows and how tall it is, worked out anew at each call. `summary` stays empty in
// the column layout, and paint relies on that to skip it.
struct CatalogCardTexts {
    QStringList name;
    QStringList summary;
    int textHeight = 0;
    int cardHeight = 0;
};

CatalogCardTexts catalogTextsOf(const QModelIndex& index, const QFont& base, int width)
{
    CatalogCardTexts t;
    const bool ad = index.data(CatalogListModel::AdRole).toBool();
    const int textWidth = catalogTextWidth(width, ad);
    const QFont nameFont = catalogNameFont(base);
    const QFont small = catalogSmallFont(base);
    // Only the width counts here: the rectangle's height does not change the choice of columns or
    // the width of the name.
    const CatalogRowLayout layout = CatalogCardDelegate::rowLayout(QRect(0, 0, width, CatalogCardDelegate::kThumb));
    if (layout.columns) {
        // The facts have their columns: the name keeps to its own.
        t.name = catalogLines(index.data(Qt::DisplayRole).toString(), nameFont,
                              std::max(40, layout.name.width() - (ad ? 22 : 0)), 2);
        // In columns the summary has no lines and the facts sit beside the thumbnail, so the name
        // alone can make the card taller.
        t.textHeight = int(t.name.size()) * QFontMetrics(nameFont).lineSpacing();
        t.cardHeight = kCatalogPad + std::max(CatalogCardDelegate::kThumb, t.textHeight) + kCatalogPad;
        return t;
    }
    t.name = catalogLines(index.data(Qt::DisplayRole).toString(), nameFont, textWidth, 3);
    // The ad mark stands on the name's last line, so the summary keeps the full width even on the
    // advertised product.
    t.summary = catalogLines(index.data(CatalogListModel::SummaryRole).toString(), small, catalogTextWidth(width, false),
                             2);
    // The 2 is the gap paint leaves between name and summary; change both together. With two name
    // lines of 20 and one summary line of 16 this gives 40 + 16 + 2 = 58, more than the
    // thumbnail's 40, so the body is 58 high.
    t.textHeight = int(t.name.size()) * QFontMetrics(nameFont).lineSpacing()
                   + int(t.summary.size()) * QFontMetrics(small).lineSpacing() + 2;
    const int body = std::max(CatalogCardDelegate::kThumb, t.textHeight);
    t.cardHeight = kCatalogPad + body + kCatalogPad;
    // Room for the button row that buttonRect hangs from the card's bottom on a narrow list.
    if (catalogNarrow(width))
        t.cardHeight += CatalogCardDelegate::kButtonSide;
    return t;
}

void catalogIconTile(QPainter* p, const QRectF& r, bool product, const QColor& colour)
{
    QColor tint = colour;
    tint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(r, theme::radius::m, theme::radius::m);
    const QPixmap glyph =
        icons::pixmap(product ? u"inventory_2" : u"handyman", colour, 22, p->device()->devicePixelRatioF());
    // Half of the 22 pixel glyph on each side of the centre.
    p->drawPixmap(QPointF(r.center().x() - 11, r.center().y() - 11), glyph);
}

} // namespace

// ---- model ----

int CatalogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const
{
    // Roles not listed below also get an empty value, so the base classes find no icon, tooltip or
    // font of their own here.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const CatalogItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.name;
    case SummaryRole:
        return summaryOf(item);
    case ActiveRole:
        return item.active;
    case ProductRole:
        return item.isProduct();
    case PhotoRole:
        return item.photoUrl;
    case AdRole:
        return isAdProduct(item.id);
    case OnlineRole:
        return m_online.contains(item.id);
    case NatureRole:
        return QString((item.isProduct() ? QStringLiteral("Produit") : QStringLiteral("Service"))
                       + (item.inCrm ? QStringLiteral(" · Dosra") : QString()));
    case PriceRole:
        return models::montantTexte(item.pv, item.devise);
    case StockRole:
        // Empty for a service and also for a product whose quantity is zero or less: the column
        // stays blank rather than showing 0.
        return item.isProduct() && item.qte > 0 ? QString::number(item.qte) : QString();
    case CodeRole:
        return item.barcode;
    default:
        return {};
    }
}

void CatalogListModel::setItems(QList<CatalogItem> items)
{
    // The reset invalidates every persistent index, which is how a photo arriving late for an old
    // row is dropped in paint. The online ids and the ad product are kept, as they go by item id
    // and not by row.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void CatalogListModel::setOnlineIds(QSet<QString> ids)
{
    m_online = std::move(ids);
    refreshAll();
}

void CatalogListModel::setAdProductId(QString id)
{
    // An empty id clears the mark: isAdProduct refuses empty ids, so it then matches no item.
    m_adProductId = id.trimmed();
    refreshAll();
}

void CatalogListModel::refreshAll()
{
    // An empty list has no last row to name: the second index would be row -1. Without a list of
    // roles, the signal covers them all.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

QString CatalogListModel::summaryOf(const CatalogItem& item)
{
    // Facts that do not apply are left out instead of leaving an empty place between two dots: a
    // service without barcode and not in Dosra gives just "Service" and its price.
    QStringList parts;
    parts << (item.isProduct() ? QStringLiteral("Produit") : QStringLiteral("Service"));
    parts << models::montantTexte(item.pv, item.devise);
    if (item.isProduct() && item.qte > 0)
        parts << QStringLiteral("stock ") + QString::number(item.qte);
    if (item.inCrm)
        parts << QStringLiteral("Dosra");
    if (!item.barcode.isEmpty())
        parts << item.barcode;
    return parts.join(QStringLiteral(" · "));
}

// ---- delegate ----

QStringList CatalogCardDelegate::nameLines(const QModelIndex& index, const QFont& font, int width)
{
    return catalogTextsOf(index, font, width).name;
}

QRect CatalogCardDelegate::cardRect(const QRect& visualRect, const QModelIndex& index, const QFont& font)
{
    // The height comes from the texts and not from `visualRect`, because the last row is
    // kCatalogRoom taller than its card. On a narrow list the buttons hang from the card's bottom,
    // so taking the row's height would put them 90 pixels too low there.
    return {visualRect.topLeft(), QSize(visualRect.width(), catalogTextsOf(index, font, visualRect.width()).cardHeight)};
}

QRect CatalogCardDelegate::buttonRect(const QRect& cardRect, Button button)
{
    const int right = cardRect.right() - kCatalogPad + 4;
    // Counts from the right edge, so the order of the Button enum is the order on screen.
    // QRect::right() is the last pixel inside, hence the + 1: DeleteButton (3) starts at right -
    // 35 and covers 36 pixels up to `right`, AdButton (0) starts at right - 143.
    const int left = right - (4 - int(button)) * kButtonSide + 1;
    const int top = catalogNarrow(cardRect.width()) ? cardRect.bottom() - kCatalogPad - kButtonSide + 6
                                                    : cardRect.top() + kCatalogPad + (kThumb - kButtonSide) / 2;
    return {left, top, kButtonSide, kButtonSide};
}

CatalogRowLayout CatalogCardDelegate::rowLayout(const QRect& cardRect)
{
    constexpr int kNatureWidth = 120;
    constexpr int kPriceWidth = 130;
    constexpr int kStockWidth = 80;
    constexpr int kCodeWidth = 150;
    constexpr int kNameWidthMax = 420;
    CatalogRowLayout out;
    const int width = cardRect.width();
    const int left = cardRect.left() + kCatalogPad + kThumb + kCatalogPad;
    // Taken without the ad mark, so that the advertised card keeps its columns level with the
    // others; catalogTextsOf takes the 22 pixels off the name alone.
    const int textWidth = catalogTextWidth(width, false);
    const QRect text(left, cardRect.top() + kCatalogPad, textWidth, kThumb);
    out.columns = !catalogNarrow(width) && textWidth >= theme::kColumnsFromWidth;
    if (!out.columns) {
        out.name = text;
        return out;
    }
    const int gap = theme::space::m;
    // 120 + 130 + 80 + 150 = 480, plus four gaps. kColumnsFromWidth has to stay above this sum, or
    // nothing would be left for the name. Past 900 plus the gaps the name stops at 420 and the
    // rest stays blank on the right.
    const int facts = kNatureWidth + kPriceWidth + kStockWidth + kCodeWidth + 4 * gap;
    // The name takes what is left up to a readable measure.
    const int nameWidth = std::min(kNameWidthMax, textWidth - facts);
    int x = text.left();
    out.name = QRect(x, text.top(), nameWidth, text.height());
    x += nameWidth + gap;
    out.nature = QRect(x, text.top(), kNatureWidth, text.height());
    x += kNatureWidth + gap;
    out.price = QRect(x, text.top(), kPriceWidth, text.height());
    x += kPriceWidth + gap;
    out.stock = QRect(x, text.top(), kStockWidth, text.height());
    x += kStockWidth + gap;
    out.code = QRect(x, text.top(), kCodeWidth, text.height());
    return out;
}

int CatalogCardDelegate::buttonAt(const QRect& cardRect, const QPoint& pos)
{
    // Walks the enum from first to last, so a new button has to be placed between these two to be
    // found.
    for (int b = AdButton; b <= DeleteButton; ++b)
        if (buttonRect(cardRect, Button(b)).contains(pos))
            return b;
    return -1;
}

QString CatalogCardDelegate::tooltipOf(Button button, bool on)
{
    switch (button) {
    case AdButton:
        return on ? QStringLiteral("Produit phare de la publicité") : QStringLiteral("Désigner comme produit phare");
    case OnlineButton:
        return on ? QStringLiteral("Vendu en ligne — les paiements par lien prennent cette catégorie")
                  : QStringLiteral("Désigner comme vendu en ligne");
    case EditButton:
        return QStringLiteral("Modifier");
    case DeleteButton:
        return QStringLiteral("Supprimer");
    }
    return {};
}

QSize CatalogCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = catalogViewWidth(this, option);
    // The last row is taller than its card, so that it can be scrolled clear of the floating
    // button. paint and cardRect leave this extra out.
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {width, catalogTextsOf(index, option.font, width).cardHeight + (last ? kCatalogRoom : 0)};
}

void CatalogCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    const int width = option.rect.width();
    // Measured again with the row's own width; it must equal the one sizeHint used, or the lines
    // would wrap differently from the height reserved.
    const CatalogCardTexts texts = catalogTextsOf(index, option.font, width);
    const QRect card(option.rect.left(), option.rect.top(), width, texts.cardHeight);
    const bool active = index.data(CatalogListModel::ActiveRole).toBool();
    const bool ad = index.data(CatalogListModel::AdRole).toBool();
    const bool online = index.data(CatalogListModel::OnlineRole).toBool();
    const qreal dpr = p->device()->devicePixelRatioF();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        QColor shade = look.onSurface;
        shade.setAlphaF(0.04);
        p->fillRect(card, shade);
    }
    if (index.row() > 0)
        p->fillRect(QRect(card.left(), card.top(), card.width(), 1), look.divider);

    // Thumbnail: the photo, else the icon tile.
    const QRectF thumb(card.left() + kCatalogPad, card.top() + kCatalogPad, kThumb, kThumb);
    const QColor tileColour = active ? look.primary : look.hint;
    const QString photo = index.data(CatalogListModel::PhotoRole).toString();
    // Three cases: no value means the cache has nothing yet and a download is asked for; a null
    // image means there is no picture to draw, and no new download is asked for; anything else is
    // drawn. The first two show the icon tile.
    std::optional<QImage> picture;
    if (!photo.isEmpty()) {
        auto& cache = services::ImageCache::instance();
        picture = cache.cached(QUrl(photo), kCatalogPhotoWidth);
        if (!picture) {
            QAbstractItemView* view = qobject_cast<QAbstractItemView*>(parent());
            // The rows may be replaced while the photo is on its way. A persistent index follows
            // its row or turns invalid, so the answer never repaints some other item.
            const QPersistentModelIndex at(index);
            cache.fetch(QUrl(photo), kCatalogPhotoWidth, view, [view, at](const QImage& image) {
                if (view && at.isValid() && !image.isNull())
                    view->update(at);
            });
        }
    }
    if (picture && !picture->isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(thumb, theme::radius::m, theme::radius::m);
        p->save();
        p->setClipPath(clip);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the square and lets the clip cut what sticks out: an 80 by 60 photo becomes about
        // 53 by 40, centred, and loses some 7 pixels on each side.
        const QSizeF size = QSizeF(picture->size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
        p->drawImage(QRectF(thumb.center().x() - size.width() / 2, thumb.center().y() - size.height() / 2,
                            size.width(), size.height()),
                     *picture);
        p->restore();
    } else {
        catalogIconTile(p, thumb, index.data(CatalogListModel::ProductRole).toBool(), tileColour);
    }

    // Texts.
    const int left = int(thumb.right()) + kCatalogPad;
    const CatalogRowLayout layout = rowLayout(card);
    int y = card.top() + kCatalogPad;
    // In columns the name stands level with its facts, beside the thumbnail's middle.
    if (layout.columns)
        y += std::max(0, (kThumb - texts.textHeight) / 2);
    const QFont nameFont = catalogNameFont(option.font);
    QFont shownName = nameFont;
    shownName.setStrikeOut(!active);
    // Metrics of the font the lines were wrapped with; the strike-out of an inactive item is only
    // added for drawing.
    const QFontMetrics nameMetrics(nameFont);
    p->setFont(shownName);
    p->setPen(active ? option.palette.color(QPalette::Text) : look.hint);
    int lastLineEnd = left;
    for (const QString& line : texts.name) {
        p->drawText(QPoint(left, y + nameMetrics.ascent()), line);
        lastLineEnd = left + nameMetrics.horizontalAdvance(line);
        y += nameMetrics.lineSpacing();
    }
    if (ad) {
        const QPixmap mark = icons::pixmap(u"campaign", look.primary, 16, dpr);
        // `y` has already moved past the last name line, so one line spacing is taken back to
        // centre the mark on it.
        p->drawPixmap(QPointF(lastLineEnd + 6, y - nameMetrics.lineSpacing() + (nameMetrics.height() - 16) / 2.0),
                      mark);
    }
    const QFont small = catalogSmallFont(option.font);
    const QFontMetrics smallMetrics(small);
    p->setFont(small);
    p->setPen(look.hint);
    y += 2;
    for (const QString& line : texts.summary) {
        p->drawText(QPoint(left, y + smallMetrics.ascent()), line);
        y += smallMetrics.lineSpacing();
    }
    if (layout.columns) {
        const auto fact = [&](const QRect& r, int role, Qt::Alignment side) {
            const QString value = index.data(role).toString();
            p->drawText(r, side | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(value, Qt::ElideRight, r.width()));
        };
        fact(layout.nature, CatalogListModel::NatureRole, Qt::AlignLeft);
        fact(layout.stock, CatalogListModel::StockRole, Qt::AlignRight);
        fact(layout.code, CatalogListModel::CodeRole, Qt::AlignLeft);
        // `fact` draws and shortens with whatever font and pen the painter holds, so the price
        // comes last, after the switch to the full-size font.
        p->setFont(option.font);
        p->setPen(active ? option.palette.color(QPalette::Text) : look.hint);
        fact(layout.price, CatalogListModel::PriceRole, Qt::AlignRight);
    }

    // Buttons.
    struct Shown {
        Button button;
        QStringView icon;
        QColor colour;
    };
    const Shown buttons[] = {
        {AdButton, u"campaign", ad ? look.primary : look.hint},
        {OnlineButton, online ? u"link" : u"link_off", online ? look.primary : look.hint},
        {EditButton, u"edit", look.hint},
        {DeleteButton, u"delete", theme::brandRed()},
    };
    for (const Shown& b : buttons) {
        const QRect r = buttonRect(card, b.button);
        const QPixmap glyph = icons::pixmap(b.icon, b.colour, 20, dpr);
        p->drawPixmap(QPointF(r.center().x() - 9.5, r.center().y() - 9.5), glyph);
    }
    p->restore();
}

bool CatalogCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const int b = buttonAt(cardRect(option.rect, index, option.font), event->pos());
        // Away from the buttons the tooltip is hidden and the event counts as handled, or the text
        // of the button just left would linger.
        if (b < 0) {
            QToolTip::hideText();
            return true;
        }
        // For the edit and delete buttons this reads the online state, which tooltipOf ignores for
        // them.
        const bool on = b == AdButton ? index.data(CatalogListModel::AdRole).toBool()
                                      : index.data(CatalogListModel::OnlineRole).toBool();
        QToolTip::showText(event->globalPos(), tooltipOf(Button(b), on), view->viewport());
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace zerya::ui
