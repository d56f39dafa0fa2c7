#pragma once

// "Utilisateurs": every account of the workspace, live, with a search, a
// button for a new account and an edit button on each row. The screen never
// writes the user documents: the forms go through the cloud functions.

#include "base/stream.h"
#include "base/subscription.h"
#include "session/app_context.h"
#include "users/ui/user_account_form.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QStackedWidget;

namespace zerya::ui {

struct ScreenArgs;
class ZeryaSearchField;

// The rows shown: the signed-in user's own first when it has no document,
// then the documents' rows by name (accents and case folded), those matching
// the query (lower-cased name, e-mail or role key).
QList<models::UserRow> usersVisibles(const QList<models::UserRow>& docs, const models::AppUser& me,
                                     const QString& query);

class UsersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, InitialRole, ChipRole, MineFirstRole, SelfRole };

    explicit UsersListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(QList<models::UserRow> rows, QString selfUid);
    const QList<models::UserRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<models::UserRow> m_rows;
    QString m_selfUid;
};

// One account drawn as a list tile: avatar, name, e-mail, role chip, pencil.
class UsersRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(int row)> onEdit; // the pencil

    static QRect editRect(const QRect& rowRect);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class UsersScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::function<data::CallableClient()> client;    // none: a client of the process
        std::optional<QString> operatorTenantId;         // none: the process setting
        state::AppContext context;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit UsersScreen(Deps deps, QWidget* parent = nullptr);

    // The documents of the last snapshot; none before the first.
    const std::optional<QList<models::UserRow>>& docs() const { return m_docs; }
    const QList<models::UserRow>& visibles() const { return m_model->rows(); }
    QString error() const { return m_error; }
    UsersListModel* model() const { return m_model; }

    void setQuery(const QString& typed);
    QCoro::Task<void> ouvrirCreation();
    QCoro::Task<void> ouvrirEdition(models::UserRow row);

signals:
    void changed();

private:
    void listen();
    void rebuild();
    UserFormDeps formDeps() const;

    Deps m_deps;
    QString m_operatorTenantId;
    std::optional<QList<models::UserRow>> m_docs;
    QString m_error;
    QString m_query;
    Subscription m_watch;
    UsersListModel* m_model = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;
};

QWidget* creerUsersScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
