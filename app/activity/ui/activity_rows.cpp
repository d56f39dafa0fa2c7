/*
 * Draws a titled, bordered list in which each item takes one painted line. activityRowsBox()
 * builds the frame and hands the rows to a small read-only model; a delegate reads them back
 * through the roles and paints them, so no widget is created per row. The model and the delegate
 * must agree on what each role carries, and the delegate and the box on the height of a row.
 */
#include "activity/ui/activity_rows.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QFrame>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Used both for the delegate's size hint and for the fixed height of the view: 5 rows make 170 px.
// If the two differed, the last rows would be cut or a gap would follow them.
constexpr int arRowHeight = 34;
constexpr int arIcon = 18;

class ArModel : public QAbstractListModel {
public:
    ArModel(QList<ActivityRow> rows, QObject* parent) : QAbstractListModel(parent), m_rows(std::move(rows)) {}

    // A flat list: its items have no children, so a valid parent has to answer 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const ActivityRow& r = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        // The tooltip gives the whole client name, which the painted line may have cut.
        case Qt::ToolTipRole:
            return r.client;
        case activityRowState:
            return r.state;
        case activityRowWhen:
            return r.when;
        case activityRowIcon:
            return r.icon;
        // This role carries a plain colour here, not an icon; the delegate reads it as the tint of
        // the glyph named by activityRowIcon.
        case Qt::DecorationRole:
            return r.iconColour;
        default:
            return {};
        }
    }

private:
    QList<ActivityRow> m_rows;
};

class ArDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the height matters: the width is nominal, as the delegate paints in the rectangle it is
    // given.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, arRowHeight}; }

    // Space is taken from both ends before the client is drawn: the icon on the left, then the
    // date and the state from the right. The client gets what is left, so a long name is cut and
    // the date and state are not.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        // The view uses one painter for its rows, so the font and pen set here must not leak into
        // the next one.
        painter->save();
        QRect r = option.rect.adjusted(theme::space::m, 0, -theme::space::m, 0);
        const QString icon = index.data(activityRowIcon).toString();
        if (!icon.isEmpty()) {
            const QPixmap glyph = icons::pixmap(icon, index.data(Qt::DecorationRole).value<QColor>(), arIcon);
            painter->drawPixmap(r.left(), r.center().y() - arIcon / 2, glyph);
            r.setLeft(r.left() + arIcon + theme::space::s);
        }
        QFont small = option.font;
        small.setPixelSize(theme::text::hint);
        const QFontMetrics smallMetrics(small);
        const QString when = index.data(activityRowWhen).toString();
        const QString state = index.data(activityRowState).toString();
        painter->setFont(small);
        painter->setPen(t.hint);
        const int whenWidth = smallMetrics.horizontalAdvance(when);
        painter->drawText(QRect(r.right() - whenWidth, r.top(), whenWidth, r.height()),
                          Qt::AlignRight | Qt::AlignVCenter, when);
        // Moves the right edge in past the date: a date 60 px wide takes 60 px plus the gap, and
        // the state then ends there. An empty date still takes the gap.
        r.setRight(r.right() - whenWidth - theme::space::m);
        const int stateWidth = smallMetrics.horizontalAdvance(state);
        painter->drawText(QRect(r.right() - stateWidth, r.top(), stateWidth, r.height()),
                          Qt::AlignRight | Qt::AlignVCenter, state);
        r.setRight(r.right() - stateWidth - theme::space::m);

        QFont name = option.font;
        name.setPixelSize(theme::text::label);
        name.setWeight(QFont::DemiBold);
        painter->setFont(name);
        painter->setPen(t.onSurface);
        const QString client = QFontMetrics(name).elidedText(index.data().toString(), Qt::ElideRight, r.width());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, client);
        painter->restore();
    }
};

} // namespace

QWidget* activityRowsBox(const QString& title, const QList<ActivityRow>& rows, const QString& objectName,
                         QWidget* parent)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    QColor border = t.hint;
    border.setAlphaF(0.35);
    // The rule is tied to the object name because labels and list views are QFrames too: a bare
    // QFrame rule would draw a border around each of them.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; }")
                           .arg(objectName, theme::css(border))
                           .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    lay->setSpacing(theme::space::xs);
    auto* head = styledLabel(title, QStringLiteral("activityRowsTitle"), box, theme::text::label, 700);
    head->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    lay->addWidget(head);

    auto* view = new QListView(box);
    view->setObjectName(QStringLiteral("activityRows"));
    // A view does not own the model or delegate set on it; giving it as their parent is what frees
    // them with it.
    view->setModel(new ArModel(rows, view));
    view->setItemDelegate(new ArDelegate(view));
    // Lets the view measure one row and reuse the result, which holds since sizeHint() is the same
    // for all.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // As tall as its rows: the page scrolls, not the list.
    view->setFixedHeight(int(rows.size()) * arRowHeight);
    lay->addWidget(view);
    return box;
}

} // namespace zerya::ui
