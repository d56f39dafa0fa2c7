#pragma once

// The settings hub: the rows of the table the signed-in user may see,
// grouped under their headings, with a search field that filters them by
// accent-insensitive words. Drawn again whenever the sign-in, workspace or
// theme controller notifies.

#include "session/app_context.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QAction;

namespace zerya::ui::settings {

struct SettingEntry;
struct SettingsCtx;

// Lower case with the common accented letters folded (à→a, ç→c…); œ, æ,
// apostrophes and dashes stay.
QString fold(const QString& text);

// Whether every word of the folded query is found in the row's title,
// section, current subtitle and keywords.
bool matches(const SettingEntry& entry, const QString& foldedQuery, const state::AppContext& app);

// The rows to show, in order: visible for the context, first of each title,
// matching the query when it is not blank.
QList<const SettingEntry*> shownEntries(const SettingsCtx& ctx, const QString& query, const state::AppContext& app);

// Headings, dividers and rows of the hub's list.
class SettingsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Kind { Divider, Heading, Row };
    enum Roles {
        KindRole = Qt::UserRole + 1,
        SubtitleRole,
        IconRole,
        IconColorRole,
        TitleColorRole,
        TrailingRole,
        TrailingColorRole,
        TappableRole,
    };

    struct Item {
        Kind kind = Row;
        QString text; // title or heading
        QString subtitle;
        QString icon;
        QColor iconColor; // invalid: default colour
        QColor titleColor;
        int trailing = 0; // TrailingMark::Kind
        QColor trailingColor;
        const SettingEntry* entry = nullptr;
    };

    explicit SettingsModel(QObject* parent = nullptr);

    // Groups the rows: a divider then a heading each time the section changes.
    void setEntries(const QList<const SettingEntry*>& entries, const state::AppContext& app);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Item& item(int row) const { return m_items.at(row); }

private:
    QList<Item> m_items;
};

// Draws headings, dividers and rows (icon, title, second line, trailing mark).
class SettingsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(state::AppContext context, QWidget* parent = nullptr);

    QString query() const { return m_query; }
    QListView* list() const { return m_list; }
    SettingsModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }

    // Draws the rows again from the table, the controllers and the query.
    void refresh();

private:
    void onQueryEdited(const QString& text);
    void backToTop();
    void activate(const QModelIndex& index);

    state::AppContext m_context;
    QString m_query;
    QLineEdit* m_search = nullptr;
    QAction* m_clear = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_list = nullptr;
    SettingsModel* m_model = nullptr;
    QLabel* m_noMatch = nullptr;
};

} // namespace zerya::ui::settings
