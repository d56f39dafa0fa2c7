/*
 * Prepares, measures and paints the rows of the conversation list. The model keeps the
 * conversations beside a parallel list of display texts, which it recomputes when the
 * conversations, the clock or the won stages change, so painting formats no dates or badges. The
 * delegate reads both lists by row number, and row height and painting place the mini tiles
 * through the same wrapping function. Photos are requested by the first paint that needs them;
 * initials or a person icon stand in until the scaled image arrives and its rows are announced as
 * changed.
 */
#include "inbox/ui/conversation_tile.h"

#include "common/services/image_cache.h"
#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/contact_avatar.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace zerya::ui {

ConversationTileTexts conversationTileTexts(const models::Conversation& c, const QDateTime& now,
                                            const QSet<QString>& wonStages)
{
    ConversationTileTexts t;
    // One flag drives the bold name, the accented stamp and the badge, so they switch together.
    // For a read conversation the badge stays empty, which paint() takes as "draw no pill".
    const bool unread = c.isUnread();
    t.name = c.contactName;
    t.nameBold = unread;
    t.stamp = TimeFormat::conversationStamp(c.lastMessageTime, now);
    t.stampAccent = unread;
    t.preview = c.lastMessagePreview;
    if (unread)
        t.badge = QString::number(c.unreadBadge()); // never capped
    t.megaphone = c.referral.has_value();
    t.tiles = conversationMiniTiles(c, wonStages);
    return t;
}

ConversationListModel::ConversationListModel(QObject* parent) : QAbstractListModel(parent) {}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    // Both lists are read with the same row number, so m_texts must hold one entry per
    // conversation, in the same order.
    const auto& c = m_rows.at(index.row());
    const auto& t = m_texts.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return t.name;
    case Qt::ToolTipRole:
        return c.phone;
    case IdRole:
        return c.conversationId;
    case IsOpenRole:
        return isOpen(index.row());
    case SelectedRole:
        return isSelected(index.row());
    case UnreadRole:
        return c.unreadBadge();
    case StampRole:
        return t.stamp;
    case PreviewRole:
        return t.preview;
    case BadgeRole:
        return t.badge;
    case PhotoRole:
        // Reading this role can start a download, and gives a null image until the photo is ready.
        return photoAt(index.row());
    default:
        return {};
    }
}

void ConversationListModel::setConversations(const QList<models::Conversation>& conversations)
{
    // A reset makes views drop their selection and current item, so an unchanged list must not
    // cause one.
    if (m_rows == conversations)
        return;
    beginResetModel();
    m_rows = conversations;
    // Done inside the reset, so no view can ask for a row while the two lists differ in length.
    recomputeTexts();
    endResetModel();
}

void ConversationListModel::setOpenId(const std::optional<QString>& id)
{
    if (m_openId == id)
        return;
    m_openId = id;
    refreshAll();
}

void ConversationListModel::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    // The check circle narrows the rows: their tiles may wrap differently.
    emit layoutAboutToBeChanged();
    // Changed between the two layout signals, so a view that measures again afterwards already
    // sees the new mode.
    m_selectionMode = on;
    emit layoutChanged();
}

void ConversationListModel::setSelectedIds(const QSet<QString>& ids)
{
    if (m_selected == ids)
        return;
    m_selected = ids;
    refreshAll();
}

void ConversationListModel::setNow(const QDateTime& now)
{
    // There is no equality check here: each call formats the stamps again against the new time,
    // then announces every row.
    m_now = now;
    recomputeTexts();
    refreshAll();
}

void ConversationListModel::setWonStages(const QSet<QString>& won)
{
    if (m_won == won)
        return;
    m_won = won;
    recomputeTexts();
    refreshAll();
}

QStringList ConversationListModel::ids() const
{
    QStringList out;
    out.reserve(m_rows.size());
    for (const auto& c : m_rows)
        out << c.conversationId;
    return out;
}

bool ConversationListModel::isOpen(int row) const
{
    // With no open conversation the optional is empty and no row matches. The row must be valid,
    // here and in isSelected().
    return m_openId && m_rows.at(row).conversationId == *m_openId;
}

bool ConversationListModel::isSelected(int row) const
{
    return m_selected.contains(m_rows.at(row).conversationId);
}

// Gives the photo if it is ready, otherwise a null image, and starts the load on the first
// request. It is called from paint(), so it must return at once.
QImage ConversationListModel::photoAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // The trimmed address is the key in all three photo collections, and photoArrived() trims the
    // same way when it looks for matching rows.
    const QString url = m_rows.at(row).avatarUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        return {};
    if (const QImage* photo = m_photos.object(url))
        return *photo;
    if (m_photosLoading.contains(url) || m_photosFailed.contains(url))
        return {}; // the initials stay
    // Same size as the avatars elsewhere, so the cache holds one copy.
    m_photosLoading.insert(url);
    // The method is const because paint() reaches it through a const model, but storing an arrived
    // photo and signalling the change need the mutable object.
    auto* self = const_cast<ConversationListModel*>(this);
    auto& cache = services::ImageCache::instance();
    if (auto hit = cache.cached(QUrl(url), ContactAvatar::kPhotoMaxWidth)) {
        self->photoArrived(url, *hit);
        // Even a cache hit gives nothing this time: scaling goes through the picture pool, and the
        // photo appears with the repaint that follows.
        return {};
    }
    cache.fetch(QUrl(url), ContactAvatar::kPhotoMaxWidth, self,
                [self, url](const QImage& image) { self->photoArrived(url, image); });
    return {};
}

void ConversationListModel::photoArrived(const QString& url, const QImage& image)
{
    if (image.isNull()) {
        m_photosLoading.remove(url);
        // The url moves from the loading set to the failed set, so later paints fall through to
        // the initials without a request.
        m_photosFailed.insert(url); // no second try while the model lives
        return;
    }
    // The image is captured by value, so the work in the pool does not touch the model.
    auto scale = [image] {
        // Scaled to cover the square, not to fit in it: a 400 by 200 photo becomes twice
        // kPhotoSide wide and kPhotoSide high. The overflow is cut by the round clip in paint().
        return image.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    };
    QCoro::connect(services::inPicturePool(this, std::move(scale)), this, [this, url](const QImage& photo) {
        m_photosLoading.remove(url);
        m_photos.insert(url, new QImage(photo));
        // Rows are searched by address because the list may have changed during the load, and
        // several rows may share one photo. Finding none is fine: the photo is kept for later.
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).avatarUrl.value_or(QString()).trimmed() == url)
                emit dataChanged(index(row), index(row), {PhotoRole});
        }
    });
}

void ConversationListModel::recomputeTexts()
{
    // Until setNow() has given a valid time, the system clock is used.
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    m_texts.clear();
    m_texts.reserve(m_rows.size());
    for (const auto& c : m_rows)
        m_texts << conversationTileTexts(c, now, m_won);
}

void ConversationListModel::refreshAll()
{
    // With no rows the last index would be row -1, so nothing is announced.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

namespace {

// The mini tiles' metrics, as the shared mini tile widget draws them.
constexpr int kTilePadX = 6;
constexpr int kTileIcon = 11;
constexpr int kTileIconGap = 2;
constexpr int kTileHeight = 16;
constexpr int kTileSpacing = 4;
// Left of the text column: margin, avatar and gap; the check circle adds its own.
constexpr int kColumnLeft = 12 + 48 + 12;
// Must match the step paint() takes past the check circle: 22 px of circle and 8 px of gap.
constexpr int kCheckWidth = 30;
constexpr int kRightMargin = 12;

int tileWidth(const MiniTileSpec& tile, const QFontMetrics& fm)
{
    // Padding on both sides, the label, and one spare pixel against eliding. A 40 px label gives
    // 12 + 40 + 1 = 53, and an icon adds 11 + 2 for 66. A label too long for the cap is elided
    // when painted.
    int w = 2 * kTilePadX + fm.horizontalAdvance(tile.label) + 1;
    if (!tile.icon.isEmpty())
        w += kTileIcon + kTileIconGap;
    return std::min(MiniTile::kMaxWidth, w);
}

// The avatar of a contact without a letter to show: the same in both looks.

// Read at paint time, so an open list follows a change of look.
QColor secondaryText()
{
    return theme::ZeryaTheme::current().hint;
}

QColor highlight()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    return t.dark ? t.surfaceHighest : t.pageBackground;
}

} // namespace

// Places the tiles left to right and wraps when the next one does not fit. In a width of 100,
// tiles of 60, 30 and 50 give x = 0 and 64 on the first line; the third would end at 148, so it
// goes to x = 0, y = 20.
QList<QRect> miniTileRects(const QList<MiniTileSpec>& tiles, const QFont& font, int width)
{
    const QFontMetrics fm(font);
    QList<QRect> out;
    out.reserve(tiles.size());
    int x = 0;
    int y = 0;
    for (const auto& tile : tiles) {
        // A tile wider than the column is cut to it, and the lower bound of 1 keeps a zero or
        // negative column from giving an empty rectangle.
        const int w = std::min(tileWidth(tile, fm), std::max(1, width));
        // The first tile on a line is placed without wrapping, so no line stays empty.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kTileHeight + kTileSpacing;
        }
        out << QRect(x, y, w, kTileHeight);
        x += w + kTileSpacing;
    }
    return out;
}

QFont ConversationTileDelegate::tileFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(theme::text::caption);
    f.setWeight(QFont::DemiBold);
    return f;
}

int ConversationTileDelegate::rowHeight(const ConversationTileTexts& texts, const QFont& font, int rowWidth,
                                        bool selectionMode)
{
    // A 360 px row leaves 360 - 72 - 12 = 276 px for tiles, and 246 in selection mode.
    const int column = rowWidth - kColumnLeft - kRightMargin - (selectionMode ? kCheckWidth : 0);
    const QList<QRect> rects = miniTileRects(texts.tiles, tileFont(font), column);
    if (rects.isEmpty())
        return kRowHeight;
    static_assert(kTileHeight + kTileSpacing == ConversationTileDelegate::kTileLine);
    // kRowHeight already has room for one tile line, whose top is 0. Each further line adds 20:
    // with three lines the last top is 40, so the row grows by 40.
    return kRowHeight + rects.last().top();
}

QSize ConversationTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view's width decides how the mini tiles wrap.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent()))
        width = view->viewport()->width();
    // Before the view has a size, a plausible width still gives usable heights.
    if (width <= 0)
        width = 360;
    // The cast fails for any other model, a proxy included; such rows get the base height here and
    // the standard painting in paint().
    const auto* model = qobject_cast<const ConversationListModel*>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return {width, kRowHeight};
    return {width, rowHeight(model->textsAt(index.row()), option.font, width, model->selectionMode())};
}

void ConversationTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConversationListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    const int row = index.row();
    const auto& c = model->conversationAt(row);
    const auto& t = model->textsAt(row);
    const QColor accent = theme::brandRed();
    const QColor secondary = secondaryText();
    const bool selected = model->isSelected(row);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect r = option.rect;
    // Selected and open rows share one fill, and it wins over the hover tint.
    if (selected || model->isOpen(row))
        painter->fillRect(r, highlight());
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, highlight().lighter(103));

    int x = r.left() + 12;
    if (model->selectionMode()) {
        const QRect box(x, r.center().y() - 11, 22, 22);
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawEllipse(box);
            painter->setPen(QPen(theme::onBrandRed(), 2));
            // Two strokes that meet at the low point of the check mark, 10 px in and 4 px below
            // the centre.
            painter->drawLine(box.left() + 6, box.center().y(), box.left() + 10, box.center().y() + 4);
            painter->drawLine(box.left() + 10, box.center().y() + 4, box.right() - 5, box.top() + 7);
        } else {
            painter->setPen(QPen(secondary, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(box.adjusted(1, 1, -1, -1));
        }
        x += 30;
    }

    // Avatar: the photo once loaded, else the initials on their own colour.
    const int d = 48;
    // Measured from the top, not centred, so the avatar stays beside the name when extra tile
    // lines make the row taller.
    const QRect avatar(x, r.top() + 12, d, d);
    const QImage photo = model->photoAt(row);
    if (!photo.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addEllipse(QRectF(avatar));
        // Intersecting keeps the clip the view has already set; replacing it could let the photo
        // paint outside the exposed area.
        painter->setClipPath(clip, Qt::IntersectClip);
        const QSizeF size = QSizeF(photo.size()).scaled(QSizeF(avatar.size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(avatar.center().x() + 0.5 - size.width() / 2,
                            avatar.center().y() + 0.5 - size.height() / 2, size.width(), size.height());
        painter->drawImage(target, photo);
        painter->restore();
    } else {
        const QString initials = c.initials();
        const bool letters = ContactAvatar::hasLetter(initials);
        painter->setPen(Qt::NoPen);
        painter->setBrush(letters ? ContactAvatar::colorFor(initials) : theme::noLetterGrey());
        painter->drawEllipse(avatar);
        if (letters) {
            QFont f = option.font;
            f.setPixelSize(qRound(d * 0.35)); // 0.7 of the radius
            f.setWeight(QFont::DemiBold);
            painter->setFont(f);
            painter->setPen(Qt::white);
            painter->drawText(avatar, Qt::AlignCenter, initials);
        } else {
            const int size = 26;
            const QPixmap person = icons::pixmap(u"person", Qt::white, size);
            // QRect::center() rounds down: in a 48 px box starting at 0 it gives 23. Adding 1
            // gives 24, which leaves 11 px on both sides of the 26 px icon.
            painter->drawPixmap(avatar.center().x() + 1 - size / 2, avatar.center().y() + 1 - size / 2, person);
        }
    }
    x += d + 12;

    const int right = r.right() - 12;
    int y = r.top() + 10;

    // First line: megaphone, name, stamp.
    QFont stampFont = option.font;
    stampFont.setPixelSize(theme::text::hint);
    stampFont.setWeight(t.stampAccent ? QFont::DemiBold : QFont::Normal);
    // Measured before the name is drawn, because the name gets the width the stamp leaves over.
    const int stampW = QFontMetrics(stampFont).horizontalAdvance(t.stamp);
    painter->setFont(stampFont);
    painter->setPen(t.stampAccent ? accent : secondary);
    painter->drawText(QRect(right - stampW, y, stampW, 20), Qt::AlignRight | Qt::AlignVCenter, t.stamp);
    int nx = x;
    if (t.megaphone) {
        const QPixmap mega = icons::pixmap(u"campaign", accent, 16);
        if (!mega.isNull())
            painter->drawPixmap(nx, y + 2, mega);
        // The space is taken even if the glyph could not be loaded, so the name's position depends
        // only on the flag.
        nx += 20;
    }
    QFont nameFont = option.font;
    nameFont.setPixelSize(theme::text::body);
    nameFont.setWeight(t.nameBold ? QFont::Bold : QFont::Medium);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(QPalette::Text));
    // Clamped at zero, since a very narrow row would make it negative.
    const int nameW = std::max(0, right - stampW - 8 - nx);
    painter->drawText(QRect(nx, y, nameW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(t.name, Qt::ElideRight, nameW));
    y += 22;

    // Second line: preview and unread badge.
    int previewRight = right;
    if (!t.badge.isEmpty()) {
        QFont bf = option.font;
        bf.setPixelSize(theme::text::caption);
        bf.setBold(true);
        // At least 20 px wide so that one digit still gets a rounded pill: 7 px of text would give
        // 19 and becomes 20, while 21 px gives 33.
        const int bw = std::max(20, QFontMetrics(bf).horizontalAdvance(t.badge) + 12);
        const QRect pill(right - bw, y + 1, bw, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
        painter->drawRoundedRect(pill, 9, 9);
        painter->setFont(bf);
        painter->setPen(theme::onBrandRed());
        painter->drawText(pill, Qt::AlignCenter, t.badge);
        previewRight = pill.left() - 8;
    }
    QFont pf = option.font;
    pf.setPixelSize(theme::text::label);
    painter->setFont(pf);
    painter->setPen(secondary);
    // simplified() below turns line breaks into single spaces, so a message of several lines stays
    // on this one.
    const int pw = std::max(0, previewRight - x);
    painter->drawText(QRect(x, y, pw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(pf).elidedText(t.preview.simplified(), Qt::ElideRight, pw));
    y += 24;

    // Mini tiles, wrapping over as many lines as they need.
    const QFont tf = tileFont(option.font);
    painter->setFont(tf);
    const QFontMetrics tm(tf);
    // The rectangles start at 0,0; each is moved to the text column when drawn.
    const QList<QRect> rects = miniTileRects(t.tiles, tf, right - x);
    for (int i = 0; i < t.tiles.size(); ++i) {
        const auto& tile = t.tiles.at(i);
        const QRect box = rects.at(i).translated(x, y);
        QColor bg = tile.color;
        bg.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(bg);
        painter->drawRoundedRect(box, 6, 6);
        int lx = box.left() + kTilePadX;
        if (!tile.icon.isEmpty()) {
            const QPixmap glyph = icons::pixmap(tile.icon, tile.color, kTileIcon);
            if (!glyph.isNull())
                painter->drawPixmap(lx, box.top() + (box.height() - kTileIcon) / 2, glyph);
            // Advances by the icon's slot even without a glyph, because tileWidth() reserves it
            // whenever an icon is named.
            lx += kTileIcon + kTileIconGap;
        }
        // QRect::right() is left + width - 1, hence the + 1. The 53 px tile leaves 41 px for its
        // 40 px label.
        const QRect textRect(lx, box.top(), std::max(0, box.right() - kTilePadX - lx + 1), box.height());
        painter->setPen(tile.color);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(tile.label, Qt::ElideRight, textRect.width()));
    }

    // Divider.
    painter->setPen(QPen(option.palette.color(QPalette::Mid).lighter(130), 0.5));
    // Starts 72 px in, at the text column's normal left edge, and stays there in selection mode.
    painter->drawLine(r.left() + 72, r.bottom(), r.right(), r.bottom());
    painter->restore();
}

} // namespace zerya::ui
