#pragma once

// The rows of the mailbox's folder lists: the texts a row shows, the model
// of one folder's loaded window and the delegate that paints its rows, so
// that thousands of messages stay cheap to show.

#include "mail/models/email_message.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zerya::ui {

// In tab order.
enum class EmailFolderKind { Inbox, Sent, Drafts, Spam };

namespace emailrows {

// Today (the device's calendar day): "HH:mm"; else "dd/MM".
QString whenLabel(const QDateTime& date, const QDateTime& now);
// "effacement sous 24 h", "effacé dans 3 h" or "effacement imminent".
QString purgeNotice(const models::EmailMessage& message, const QDateTime& now);
// The orange line of a spam row: its reason, when any, then the notice.
QString spamLine(const models::EmailMessage& message, const QDateTime& now);
// Case-blind, accents as they are; `lowered` is the query already in lower case.
bool matches(const models::EmailMessage& message, const QString& lowered);
QList<models::EmailMessage> filtered(const QList<models::EmailMessage>& messages, const QString& query);
// Received and not read.
bool isUnread(EmailFolderKind kind, const models::EmailMessage& message);

} // namespace emailrows

class EmailListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit EmailListModel(EmailFolderKind kind, QObject* parent = nullptr);

    // The messages shown, then a progress row when more may exist.
    void setRows(QList<models::EmailMessage> rows, bool more, const QDateTime& now);
    void setAdmin(bool admin);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    EmailFolderKind kind() const { return m_kind; }
    bool admin() const { return m_admin; }
    const QDateTime& now() const { return m_now; }
    bool hasMoreRow() const { return m_more; }
    bool isMoreRow(int row) const { return m_more && row == m_rows.size(); }
    int messageCount() const { return m_rows.size(); }
    const models::EmailMessage& messageAt(int row) const { return m_rows.at(row); }
    const QList<models::EmailMessage>& messages() const { return m_rows; }

    // The button at the end of the rows; received and sent mail only for
    // administrators.
    bool hasTrailing() const;
    QString trailingTip() const;
    QString trailingIcon() const;

private:
    EmailFolderKind m_kind;
    bool m_admin = false;
    bool m_more = false;
    QDateTime m_now;
    QList<models::EmailMessage> m_rows;
};

class EmailRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Room under the last row, for the floating button.
    static constexpr int kRoom = 88;
    static constexpr int kMoreHeight = 48;

    using QStyledItemDelegate::QStyledItemDelegate;

    static int rowHeight(EmailFolderKind kind);
    // Where the trailing button sits in a row drawn in `rowRect`.
    static QRect trailingArea(const QRect& rowRect, EmailFolderKind kind);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // True once after a click that landed on the trailing button: the
    // view still reports that click as one on the row.
    bool takeTrailingClick();

signals:
    void trailingClicked(int row);

private:
    bool m_trailingClick = false;
};

} // namespace zerya::ui
