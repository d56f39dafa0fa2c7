/*
 * Paints each operation as a row of one fixed height, and places column titles above the list when
 * it is wide enough for columns. The header and the delegate both take their rectangles from
 * operationRowLayout, which is what keeps titles and cells in line. Painting pulls a row's texts
 * from the model and works out its quick action afresh from the operation and the admin callback.
 * Mouse releases and tooltips are tested against the same quick and menu rectangles, and a release
 * is handed to the press callback, so nothing here changes an operation.
 */
#include "operations/ui/collections/operations_list_view.h"

#include "common/theme/zerya_theme.h"
#include "operations/ui/operation_actions.h"
#include "widgets/basics/material_icons.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <tuple>

namespace zerya::ui {

OperationsListHeader::OperationsListHeader(QListView* list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("operationsListHeader"));
    // A QWidget subclass does not draw a style sheet's background or border by itself; without
    // this attribute the bottom line would not show.
    setAttribute(Qt::WA_StyledBackground);
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("#operationsListHeader{border-bottom:1px solid %1;}").arg(theme::css(t.divider));
    });
    // The order matters: place() pairs these titles one by one with the date, text, total, paid
    // and state rectangles, and the alignment below picks Total and Paid by position.
    const std::initializer_list<std::pair<const char*, QString>> titles{
        {"Date", QStringLiteral("Date")},
        {"Client", QStringLiteral("Client")},
        {"Total", QStringLiteral("Total")},
        {"Paid", QStringLiteral("Payé")},
        {"State", QStringLiteral("État")}};
    for (const auto& [name, text] : titles) {
        auto* title = new QLabel(text, this);
        title->setObjectName(QStringLiteral("operationsColumn") + QLatin1String(name));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
        m_titles << title;
    }
    // Amounts are right-aligned in the rows, so their titles are too.
    m_titles[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_titles[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedHeight(fontMetrics().height() + 2 * theme::space::s);
    // The viewport is watched rather than the list, since its width is the one the rows get and it
    // also changes when a scroll bar comes or goes.
    list->viewport()->installEventFilter(this);
}

void OperationsListHeader::place()
{
    // Lays out a pretend row as wide as the viewport; only the horizontal places of its columns
    // are used below.
    const operations::OperationRowLayout at =
        operations::operationRowLayout(QRect(0, 0, m_list->viewport()->width(), kOpsTileHeight));
    // isVisibleTo ignores whether the parent itself is on screen yet, so the header can settle its
    // state before the window is shown.
    setVisible(at.columns && m_list->isVisibleTo(parentWidget()));
    if (!at.columns)
        return;
    // Turns a viewport x into a header x; this holds while list and header share a parent. With
    // the list at 12, its viewport 1 further in and the header at 10, x is 3, so a column starting
    // at 60 gets its title at 63.
    const int x = m_list->viewport()->mapTo(m_list, QPoint(0, 0)).x() + m_list->x() - this->x();
    int i = 0;
    for (const QRect& column : {at.date, at.text, at.total, at.paid, at.state})
        m_titles[i++]->setGeometry(x + column.left(), 0, column.width(), height());
}

bool OperationsListHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the list may be part-destroyed when its viewport goes.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == m_list->viewport())
        place();
    return QWidget::eventFilter(watched, event);
}

// Index rows are passed straight to the model, so the view must show this very model, with no
// sorting or filtering proxy between. The admin and busy callbacks are asked again at each paint;
// a change in them shows only once the row is repainted.
OperationsTileDelegate::OperationsTileDelegate(const operations::OperationsListModel* model,
                                               std::function<bool()> admin, std::function<bool()> busy, Press press,
                                               QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_admin(std::move(admin)), m_busy(std::move(busy)),
      m_press(std::move(press))
{
}

QSize OperationsTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height must stay the one the header lays out with. The width is a token value: the row
    // is painted across whatever rectangle the view gives.
    return {1, kOpsTileHeight};
}

void OperationsTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const operations::TuileOperation& t = m_model->tuileAt(index.row());
    const auto& look = theme::ZeryaTheme::current();
    const operations::OperationRowLayout at = operations::operationRowLayout(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor disc = t.colour;
    disc.setAlphaF(0.12);
    const QRect circle = at.disc;
    p->setPen(Qt::NoPen);
    p->setBrush(disc);
    p->drawEllipse(circle);
    // A margin of 9 on each side leaves exactly 22 for the icon in a disc 40 wide.
    icons::icon(t.icon, t.colour, 22).paint(p, circle.adjusted(9, 9, -9, -9));
    QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    const QFont small = theme::ZeryaTheme::scaled(base, 0.85);
    QFont smallBold = small;
    smallBold.setBold(true);
    // Lines from the top of `box`, each cut to its width.
    auto lines = [&](const QRect& box, Qt::Alignment align,
                     std::initializer_list<std::tuple<QString, QFont, QColor>> texts) {
        int y = box.top();
        for (const auto& [text, font, colour] : texts) {
            // An empty text takes no height, so the following ones move up: with fonts 15 high,
            // lines start at 0, 16 and 32, and skipping the second puts the third at 16.
            if (text.isEmpty())
                continue;
            p->setFont(font);
            p->setPen(colour);
            const QFontMetrics fm(font);
            p->drawText(QRect(box.left(), y, box.width(), fm.height()), align | Qt::AlignVCenter,
                        fm.elidedText(text, Qt::ElideRight, box.width()));
            y += fm.height() + 1;
        }
    };
    if (at.columns) {
        lines(at.date, Qt::AlignLeft, {{t.date, small, look.hint}});
        // The details stand in for the meta line here, as the date already has its own column.
        lines(at.text, Qt::AlignLeft,
              {{t.title, bold, look.onSurface}, {t.products, smallBold, look.onSurface},
               {t.details, small, look.hint}});
        lines(at.total, Qt::AlignRight, {{t.total, base, look.onSurface}});
        lines(at.paid, Qt::AlignRight, {{t.paid, bold, look.onSurface}, {t.left, small, look.hint}});
        lines(at.state, Qt::AlignLeft,
              {{t.kind, small, look.onSurface}, {t.late, small, theme::warningOrange()},
               {t.dosra, small, theme::brandRed()}});
    } else {
        lines(at.text, Qt::AlignLeft,
              {{t.title, bold, look.onSurface}, {t.summary, small, look.onSurface},
               {t.products, smallBold, look.onSurface}, {t.meta, small, look.hint},
               {t.late, small, theme::warningOrange()}, {t.dosra, small, theme::brandRed()}});
    }

    const models::FieldOperation& op = m_model->shownAt(index.row());
    const OperationQuickAction quick = quickActionOf(op, m_admin());
    const QRect quickRect = this->quickRect(option.rect);
    const bool enabled = quick.pressable && !m_busy();
    QColor tone = quick.colour.isValid() ? quick.colour : look.onSurface;
    // Only an action that could be pressed but is held back by busy is faded; one that is never
    // pressable keeps its full tone.
    if (!enabled && quick.pressable)
        tone.setAlphaF(0.4);
    if (!quick.icon.isEmpty())
        icons::icon(quick.icon, tone, 20).paint(p, QRect(quickRect.left(), quickRect.center().y() - 10, 20, 20));
    if (!quick.label.isEmpty()) {
        p->setFont(small);
        p->setPen(tone);
        // The label starts 24 in, past the 20 of the icon and a gap of 4, and keeps that place
        // when there is no icon.
        const QRect labelRect = quickRect.adjusted(24, 0, 0, 0);
        p->drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, quick.label);
    }
    icons::icon(u"more_vert", look.onSurface, 20)
        .paint(p, QRect(menuRect(option.rect).center().x() - 10, menuRect(option.rect).center().y() - 10, 20, 20));
    p->setPen(look.divider);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
}

bool OperationsTileDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // Other events are left to the view, which still needs them for selection and the like.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // Zone 1 is the quick action, 2 the menu and 0 the rest of the row. It depends on position
    // alone; neither pressable nor busy is consulted here.
    int zone = 0;
    if (quickRect(option.rect).contains(at))
        zone = 1;
    else if (menuRect(option.rect).contains(at))
        zone = 2;
    m_press(index.row(), zone, mouse->globalPosition().toPoint());
    return true;
}

bool OperationsTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (quickRect(option.rect).contains(event->pos())) {
        // The hint is worked out now, as in paint, so it follows the operation's present state. An
        // empty one hides the tooltip instead of showing a blank box.
        QToolTip::showText(event->globalPos(), quickActionOf(m_model->shownAt(index.row()), m_admin()).hint, view);
        return true;
    }
    if (menuRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Options"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
} // namespace zerya::ui
