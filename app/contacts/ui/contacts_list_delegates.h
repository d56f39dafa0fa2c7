#pragma once

// Painting of the contacts lists' rows (ContactsListModel, DirectoryListModel):
// cards, table cells and directory rows. The trailing progress row is left
// to the index widget the screen puts there.

#include <QRect>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zerya::ui {

// A contact card: avatar, name, company line, number, stage chip and, for
// users who may edit, the edit button's area at the end.
class ContactCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Room under the last row, for the floating button.
    static constexpr int kRoom = 90;
    static constexpr int kProgressHeight = 48;

    using QStyledItemDelegate::QStyledItemDelegate;
    // The row's height without the room under the last one.
    static int contentHeight(const QModelIndex& index);
    // Where the edit button sits in a row drawn in `rowRect`; empty when
    // the user may not edit.
    static QRect editArea(const QRect& rowRect, const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The contacts table's cells: avatar and name, stage chip, edit button; the
// other columns as plain text.
class ContactsTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kEditWidth = 44;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Where a directory row's parts go in a row of `row` (without the room under
// the last one): on a narrow list the title over the subtitle beside the
// avatar; on a wide one the name, company, number and e-mail in columns at
// the same places on every row.
struct DirectoryRowLayout {
    QRect avatar;
    QRect text; // stacked: title and subtitle; in columns: the name
    bool columns = false;
    QRect company;
    QRect phone;
    QRect email;
};
DirectoryRowLayout directoryRowLayout(const QRect& row);

// A clients directory row: avatar with the initials, title and subtitle, or
// its facts in columns on a wide list.
class DirectoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRoom = 24;
    static constexpr int kProgressHeight = 48;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Puts a progress circle on the model's trailing progress row of `view`
// (column 0), when there is one and it has none yet.
void ensureListProgress(QAbstractItemView* view, int progressRole, int ringSize);

} // namespace zerya::ui
