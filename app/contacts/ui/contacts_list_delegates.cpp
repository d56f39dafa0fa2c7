/*
 * Sizes and paints contact rows in three forms: cards, table cells and directory rows that turn
 * into columns when wide enough. The delegates read what they show from model roles at the moment
 * of painting and hand it to a shared set of helpers for avatar, chip, text, divider and hover
 * shade. Row heights and hit areas come from the same functions in sizing, painting and tooltips,
 * so a change of geometry has to be made there. A row flagged as progress is painted blank;
 * ensureListProgress puts a real ring widget over it.
 */
#include "contacts/ui/contacts_list_delegates.h"

#include "common/theme/zerya_theme.h"
#include "contacts/ui/contacts_list_model.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/contact_avatar.h"
#include "widgets/controls/progress_ring.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// ContactAvatar's looks, painted: the photo, else the initials on their
// colour, else a person symbol on grey.
void paintListAvatar(QPainter* p, const QRectF& circle, const QString& initials, const QImage& photo, QFont font)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(circle);
    // Intersecting keeps the clip already set on the painter; replacing it would let the circle
    // draw outside the area being repainted.
    p->setClipPath(clip, Qt::IntersectClip);
    p->setPen(Qt::NoPen);
    const qreal radius = circle.width() / 2;
    if (!photo.isNull()) {
        // Scales the photo to cover the circle without distortion, the overflow falling to the
        // clip: a 200x100 photo in a 44 px circle becomes 88x44, centred, and loses 22 px on
        // either side.
        const QSizeF size = QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        p->drawImage(QRectF(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2,
                            size.width(), size.height()),
                     photo);
    } else if (ContactAvatar::hasLetter(initials)) {
        p->fillRect(circle, ContactAvatar::colorFor(initials));
        // Letters follow the circle's size: radius 22 gives 15 px, radius 13 gives 9 px. The floor
        // of 1 is there because Qt accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, int(std::lround(0.7 * radius))));
        font.setWeight(QFont::DemiBold);
        p->setFont(font);
        p->setPen(Qt::white);
        p->drawText(circle, Qt::AlignCenter, initials);
    } else {
        p->fillRect(circle, theme::lightGrey());
        const int size = std::max(1, int(std::lround(1.1 * radius)));
        const QPixmap glyph = icons::pixmap(u"person", Qt::white, size, p->device()->devicePixelRatioF());
        p->drawPixmap(QPointF(circle.center().x() - size / 2.0, circle.center().y() - size / 2.0), glyph);
    }
    p->restore();
}

QFont listChipFont(QFont font)
{
    font.setPixelSize(theme::text::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Natural size of a chip, measured in the font it is painted with: 8 px of padding left and right,
// 2 px above and below the text. The table's column width relies on it too.
QSize listChipSize(const QString& stage, const QFont& base)
{
    const QFontMetrics fm(listChipFont(base));
    return {fm.horizontalAdvance(stage) + 16, fm.height() + 4};
}

// The stage chip, its left edge at `left`, centred on `centreY`.
void paintListChip(QPainter* p, int left, int centreY, const QString& stage, bool won, const QFont& base, int maxWidth)
{
    const QColor colour = won ? theme::settledGreen() : theme::brandRed();
    QColor background = colour;
    background.setAlphaF(0.12);
    const QFont font = listChipFont(base);
    QSize size = listChipSize(stage, base);
    // Caps the chip at the room given, yet never below 20 px for a narrow row, so a sliver of chip
    // remains even when `maxWidth` is 0.
    size.setWidth(std::min(size.width(), std::max(20, maxWidth)));
    const QRect chip(left, centreY - size.height() / 2, size.width(), size.height());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(background);
    p->drawRoundedRect(chip, 10, 10);
    p->setFont(font);
    p->setPen(colour);
    // Cut only when the room is short of the chip's natural width.
    const QString shown = size.width() < listChipSize(stage, base).width()
                              ? QFontMetrics(font).elidedText(stage, Qt::ElideRight, chip.width() - 16)
                              : stage;
    p->drawText(chip, Qt::AlignCenter | Qt::TextDontClip, shown);
    p->restore();
}

// One line of text, vertically centred and cut with an ellipsis at the rectangle's width. It
// leaves its font and pen set on the painter, so callers wrap their painting in save() and
// restore().
void paintListText(QPainter* p, const QRect& rect, const QString& text, const QFont& font, const QColor& colour)
{
    p->setFont(font);
    p->setPen(colour);
    p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

// A 1 px line along the row's top edge. Callers skip row 0, so lines appear between rows and not
// above the first.
void paintListDivider(QPainter* p, const QRect& row, int indent)
{
    p->fillRect(QRect(row.left() + indent, row.top(), row.width() - indent, 1), theme::ZeryaTheme::current().divider);
}

// Takes the content height rather than the whole option.rect, so the extra room under the last row
// stays unshaded. Must run before the row's contents, which are drawn over the shade.
void paintListHover(QPainter* p, const QStyleOptionViewItem& option, int height)
{
    if (option.state & QStyle::State_MouseOver) {
        QColor shade = theme::ZeryaTheme::current().onSurface;
        shade.setAlphaF(0.04);
        p->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), height), shade);
    }
}

// Width of the visible area when the delegate's parent is the item view; with another parent or
// none, it falls back to the option's rectangle.
int listViewWidth(const QObject* delegate, const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(delegate->parent()))
        return view->viewport()->width();
    return option.rect.width();
}

// Counts top-level rows only, which suits a flat list model.
bool lastListRow(const QModelIndex& index)
{
    return index.row() == index.model()->rowCount() - 1;
}

} // namespace

// Height of a card without the last row's extra room. It adds up the strips that paint() steps
// through: 8 margin, 22 name, 20 company if present, 18 number, 26 stage if present, 8 margin. A
// bare contact sums to 56 and is raised to 64; with both company and stage it is 102.
int ContactCardDelegate::contentHeight(const QModelIndex& index)
{
    if (index.data(ContactsListModel::ProgressRole).toBool())
        return kProgressHeight;
    const bool company = !index.data(ContactsListModel::CompanyLineRole).toString().isEmpty();
    const bool stage = !index.data(ContactsListModel::StageRole).toString().isEmpty();
    return std::max(64, 8 + 22 + (company ? 20 : 0) + 18 + (stage ? 26 : 0) + 8);
}

// The 40x40 square of the edit icon, 8 px from the row's right edge, or a null rectangle when the
// contact is not editable. Painting and the tooltip both use it.
QRect ContactCardDelegate::editArea(const QRect& rowRect, const QModelIndex& index)
{
    if (!index.data(ContactsListModel::EditableRole).toBool())
        return {};
    // QRect::right() is the last pixel inside, hence the + 1: a row covering 0 to 299 gives a
    // square from 252 to 291, leaving 8 px. The vertical centring uses the content height, so the
    // last row's icon lines up like the others.
    return {rowRect.right() - 8 - 40 + 1, rowRect.top() + (contentHeight(index) - 40) / 2, 40, 40};
}

QSize ContactCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The last row is made kRoom taller; painting leaves that strip empty.
    return {listViewWidth(this, option), contentHeight(index) + (lastListRow(index) ? kRoom : 0)};
}

void ContactCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(ContactsListModel::ProgressRole).toBool())
        return;
    const theme::ThemeData& theme = theme::ZeryaTheme::current();
    const QRect r = option.rect;
    const int height = contentHeight(index);
    p->save();
    paintListHover(p, option, height);
    if (index.row() > 0)
        paintListDivider(p, r, 72);

    paintListAvatar(p, QRectF(r.left() + 16, r.top() + 8, 44, 44), index.data(ContactsListModel::InitialsRole).toString(),
                    index.data(ContactsListModel::PhotoRole).value<QImage>(), option.font);

    const QRect edit = editArea(r, index);
    if (!edit.isNull()) {
        const QPixmap icon = icons::pixmap(u"edit", theme.hint, 20, p->device()->devicePixelRatioF());
        // The offset is 9 and not 10 for a 20 px icon because center() rounds down on an even
        // width: for a square from 252 to 291 it gives 271, so the icon starts at 262 with 10 px
        // on both sides.
        p->drawPixmap(edit.center().x() - 9, edit.center().y() - 9, icon);
    }
    const int left = r.left() + 16 + 44 + 16;
    // Text stops 4 px before the edit square, or 8 px from the row's edge when there is none, so
    // long names are cut before they reach the icon.
    const int right = (edit.isNull() ? r.right() - 8 : edit.left() - 4);
    const int width = std::max(0, right - left);
    int y = r.top() + 8;
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::DemiBold);
    paintListText(p, QRect(left, y, width, 22), index.data(Qt::DisplayRole).toString(), nameFont,
                  option.palette.color(QPalette::Text));
    // From here `y` moves on by the same amounts contentHeight() counts; changing one without the
    // other makes the text overflow or leaves a gap.
    y += 22;
    const QString company = index.data(ContactsListModel::CompanyLineRole).toString();
    if (!company.isEmpty()) {
        paintListText(p, QRect(left, y, width, 20), company, option.font, option.palette.color(QPalette::Text));
        y += 20;
    }
    QFont small = option.font;
    small.setPixelSize(theme::text::hint);
    paintListText(p, QRect(left, y, width, 18), index.data(ContactsListModel::NumberRole).toString(), small, theme.hint);
    y += 18;
    const QString stage = index.data(ContactsListModel::StageRole).toString();
    // The chip is centred in its 26 px strip, hence the 13.
    if (!stage.isEmpty())
        paintListChip(p, left, y + 13, stage, index.data(ContactsListModel::WonRole).toBool(), option.font, width);
    p->restore();
}

// Shows the tip only over the edit square. Elsewhere on a valid row it hides the tip and still
// returns true, so the base class does not show one of its own.
bool ContactCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        if (editArea(option.rect, index).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Modifier la fiche"), view->viewport());
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Width a cell needs for its contents, at the fixed row height. Name, chip and edit cells have
// their own sums; an empty stage or a contact that can't be edited falls through to the base
// class's width.
QSize ContactsTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Zero width keeps the progress row from widening a column.
    if (index.data(ContactsListModel::ProgressRole).toBool())
        return {0, kRowHeight};
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (index.column()) {
    case ContactsListModel::NameColumn: {
        QFont nameFont = option.font;
        // Measured in the same bold weight as paint() uses; the regular weight would come out too
        // narrow and the name would be cut.
        nameFont.setWeight(QFont::DemiBold);
        return {8 + 26 + 8 + QFontMetrics(nameFont).horizontalAdvance(text) + 8, kRowHeight};
    }
    case ContactsListModel::StageColumn: {
        const QString stage = index.data(ContactsListModel::StageRole).toString();
        if (!stage.isEmpty())
            return {listChipSize(stage, option.font).width() + 16, kRowHeight};
        break;
    }
    case ContactsListModel::EditColumn:
        if (index.data(ContactsListModel::EditableRole).toBool())
            return {kEditWidth, kRowHeight};
        break;
    default:
        break;
    }
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

void ContactsTableDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(ContactsListModel::ProgressRole).toBool())
        return;
    const QRect r = option.rect;
    const QColor text = option.palette.color(QPalette::Text);
    p->save();
    switch (index.column()) {
    case ContactsListModel::NameColumn: {
        // center() names the middle pixel, whose own middle lies half a pixel further, so half of
        // 26 becomes 12.5: in a 49 px row the avatar runs from 11.5 to 37.5.
        paintListAvatar(p, QRectF(r.left() + 8, r.center().y() - 12.5, 26, 26),
                        index.data(ContactsListModel::InitialsRole).toString(),
                        index.data(ContactsListModel::PhotoRole).value<QImage>(), option.font);
        QFont nameFont = option.font;
        nameFont.setWeight(QFont::DemiBold);
        paintListText(p, r.adjusted(8 + 26 + 8, 0, -8, 0), index.data(Qt::DisplayRole).toString(), nameFont, text);
        break;
    }
    case ContactsListModel::StageColumn: {
        const QString stage = index.data(ContactsListModel::StageRole).toString();
        // Without a stage the base class draws the cell's display text in place of a chip.
        if (!stage.isEmpty())
            paintListChip(p, r.left() + 8, r.center().y(), stage, index.data(ContactsListModel::WonRole).toBool(),
                          option.font, r.width() - 16);
        else
            QStyledItemDelegate::paint(p, option, index);
        break;
    }
    case ContactsListModel::EditColumn:
        if (index.data(ContactsListModel::EditableRole).toBool()) {
            const QPixmap icon =
                icons::pixmap(u"edit", theme::ZeryaTheme::current().hint, 20, p->device()->devicePixelRatioF());
            p->drawPixmap(r.center().x() - 9, r.center().y() - 9, icon);
            break;
        }
        // A contact that can't be edited gets the base class's plain cell.
        [[fallthrough]];
    default:
        QStyledItemDelegate::paint(p, option, index);
        break;
    }
    p->restore();
}

// Places the parts of a directory row. Narrow rows get the avatar and one text block, and the
// company, phone and email rectangles stay null; wide ones get four columns. Height and painting
// both go through here, so they agree on which form applies.
DirectoryRowLayout directoryRowLayout(const QRect& row)
{
    constexpr int kAvatar = 44;
    constexpr int kPhoneWidth = 160;
    using namespace theme;
    DirectoryRowLayout out;
    out.avatar = QRect(row.left() + space::l, row.top() + (row.height() - kAvatar) / 2, kAvatar, kAvatar);
    const int left = out.avatar.right() + 1 + space::l;
    const QRect text(left, row.top(), std::max(0, row.right() - space::l - left), row.height());
    // The threshold is compared with the text's width, after avatar and margins are taken off, not
    // with the row's width.
    out.columns = text.width() >= theme::kColumnsFromWidth;
    if (!out.columns) {
        out.text = text;
        return out;
    }
    const int gap = space::m;
    // What is left for name, company and email once the fixed phone column and the three gaps are
    // removed.
    const int shared = text.width() - kPhoneWidth - 3 * gap;
    const int nameWidth = shared * 35 / 100;
    const int companyWidth = shared * 30 / 100;
    int x = text.left();
    out.text = QRect(x, text.top(), nameWidth, text.height());
    x += nameWidth + gap;
    out.company = QRect(x, text.top(), companyWidth, text.height());
    x += companyWidth + gap;
    out.phone = QRect(x, text.top(), kPhoneWidth, text.height());
    x += kPhoneWidth + gap;
    // Email takes the remainder, about 35 %, including what integer division dropped: 601 shared
    // pixels give 210 for the name, 180 for the company and 211 here.
    out.email = QRect(x, text.top(), text.right() + 1 - x, text.height());
    return out;
}

namespace {

// Height without the last row's extra room. Only a narrow row with a subtitle needs 64 px for its
// two lines; in columns the subtitle is not drawn and so does not count.
int directoryRowHeight(const QModelIndex& index, int width)
{
    if (index.data(DirectoryListModel::ProgressRole).toBool())
        return DirectoryRowDelegate::kProgressHeight;
    // The 60 is only a trial height: whether columns fit depends on the width alone.
    if (directoryRowLayout(QRect(0, 0, width, 60)).columns)
        return 60;
    return index.data(DirectoryListModel::SubtitleRole).toString().isEmpty() ? 60 : 64;
}

} // namespace

QSize DirectoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = listViewWidth(this, option);
    return {width, directoryRowHeight(index, width) + (lastListRow(index) ? kRoom : 0)};
}

void DirectoryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(DirectoryListModel::ProgressRole).toBool())
        return;
    const QRect r = option.rect;
    const QString subtitle = index.data(DirectoryListModel::SubtitleRole).toString();
    const int height = directoryRowHeight(index, r.width());
    // Laid out over the content height, not option.rect, so the last row's avatar and text are not
    // pushed down by its extra room.
    const DirectoryRowLayout at = directoryRowLayout(QRect(r.left(), r.top(), r.width(), height));
    p->save();
    paintListHover(p, option, height);
    if (index.row() > 0)
        paintListDivider(p, r, at.avatar.right() + 1 - r.left() + theme::space::m);
    // The empty image makes the avatar fall to initials, or to the person symbol when they hold no
    // letter.
    paintListAvatar(p, QRectF(at.avatar), index.data(DirectoryListModel::InitialsRole).toString(), QImage(),
                    option.font);
    const QRect texts = at.text;
    const int left = texts.left();
    QFont titleFont = option.font;
    titleFont.setWeight(QFont::DemiBold);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QColor ink = option.palette.color(QPalette::Text);
    const QColor hint = theme::ZeryaTheme::current().hint;
    if (at.columns) {
        paintListText(p, texts, title, titleFont, ink);
        paintListText(p, at.company, index.data(DirectoryListModel::CompanyRole).toString(), option.font, ink);
        paintListText(p, at.phone, index.data(DirectoryListModel::PhoneRole).toString(), option.font, hint);
        paintListText(p, at.email, index.data(DirectoryListModel::EmailRole).toString(), option.font, hint);
    } else if (subtitle.isEmpty()) {
        paintListText(p, texts, title, titleFont, option.palette.color(QPalette::Text));
    } else {
        // The two lines meet at the centre without overlapping. In a 64 px row starting at 0,
        // center() is 31: the title covers 10 to 31 and the subtitle 32 to 51.
        paintListText(p, QRect(left, texts.center().y() - 21, texts.width(), 22), title, titleFont,
                      option.palette.color(QPalette::Text));
        paintListText(p, QRect(left, texts.center().y() + 1, texts.width(), 20), subtitle, option.font,
                      theme::ZeryaTheme::current().hint);
    }
    p->restore();
}

// Puts a ring over the last row when the model flags it as progress. Can be called repeatedly: it
// does nothing on an empty model, on an ordinary last row, or where a widget already sits. The
// view must have its model set beforehand.
void ensureListProgress(QAbstractItemView* view, int progressRole, int ringSize)
{
    QAbstractItemModel* model = view->model();
    const int last = model->rowCount() - 1;
    if (last < 0)
        return;
    const QModelIndex index = model->index(last, 0);
    if (!index.data(progressRole).toBool() || view->indexWidget(index))
        return;
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("listProgress"));
    // Clicks over the ring reach the view beneath as if the holder were not there.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, theme::space::m, 0, 0);
    column->addWidget(new ProgressRing(ringSize, 2, holder), 0, Qt::AlignHCenter);
    // Keeps the ring at the top of the holder when the row is taller than the ring needs.
    column->addStretch(1);
    // The view takes ownership of the holder, which is why it is created without a parent and not
    // deleted here.
    view->setIndexWidget(index, holder);
}

} // namespace zerya::ui
