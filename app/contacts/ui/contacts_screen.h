#pragma once

// The home shell's "Clients" section: the workspace's contacts as a list
// that grows while the user scrolls, an instant filter over what is loaded
// plus a deeper search, each contact's sale stage as a chip; cards on a
// narrow window, a table on a wide one.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "session/app_context.h"
#include "session/contact_conversations.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace zerya::ui {

class ContactsListModel;
class ProgressRing;
class ZeryaSearchField;

class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchLimit = 300;
    static constexpr int kShownLimit = 300;
    static constexpr qint64 kDebounceMs = 300;
    static constexpr int kPagingMargin = 400;

    using Open = std::function<void(const models::Conversation&)>;

    // Where the screen reads and what it opens; an empty member falls back
    // to the context (the inbox controller, the signed-in user, the stages,
    // the contact sheet, the registering sheet by name).
    struct Sources {
        std::function<std::optional<models::AppUser>()> user;
        std::function<QCoro::Task<state::ContactsPage>(std::optional<QString> cursor)> listPage;
        std::function<QCoro::Task<QList<models::Conversation>>(QString query, int limit)> listContacts;
        std::function<QCoro::Task<QSet<QString>>(QString tenantId)> wonStages;
        std::function<QCoro::Task<std::optional<models::Conversation>>(QWidget*, models::Conversation)> edit;
        std::function<QCoro::Task<void>(QWidget*)> add;
    };

    ContactsScreen(state::AppContext context, Open open, QWidget* parent = nullptr, Sources sources = {});
    ~ContactsScreen() override;

    // The loaded contacts matching every word of the query (lower case,
    // cut on white space), or whose number holds its 4 or more digits.
    static QList<models::Conversation> chercherLocalement(const QString& query,
                                                          const QList<models::Conversation>& loaded);
    // The deeper search's contacts, then the local ones, each id once.
    static QList<models::Conversation> merged(const QList<models::Conversation>& found,
                                              const QList<models::Conversation>& local);

    // What the screen shows now.
    const QString& query() const { return m_query; }
    const QList<models::Conversation>& loaded() const { return m_loaded; }
    QList<models::Conversation> shown() const;
    bool searching() const { return m_searching; }
    bool hasMore() const { return m_hasMore; }
    std::optional<QString> errorText() const { return m_error; }
    // "" while hidden.
    QString statusText() const;
    // "loading", "error", "empty", "cards" or "table".
    QString bodyState() const;
    QString emptyText() const;
    const QSet<QString>& wonStages() const { return m_wonStages; }
    // The rows the cards and the table show.
    ContactsListModel* listModel() const { return m_model; }

    // The search field's change.
    void onSearch(const QString& text);
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> runSearch();
    // The scroll position of the shown list changed.
    void onScroll(int value, int maximum);
    QCoro::Task<void> edit(models::Conversation conversation);
    QCoro::Task<void> add();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<models::AppUser> user() const;
    QCoro::Task<void> loadWonStages();
    void render();
    // Brings the model to the shown list: a further page is appended, a
    // new list (search, reload) replaces the rows.
    void syncModel(bool mayEdit);
    void tapRow(const QModelIndex& index, bool onEdit);
    void replaceEverywhere(const models::Conversation& updated);

    state::AppContext m_context;
    Open m_open;
    Sources m_sources;

    ZeryaSearchField* m_search = nullptr;
    QLabel* m_status = nullptr;
    ProgressRing* m_statusRing = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    ContactsListModel* m_model = nullptr;
    QListView* m_cards = nullptr;
    QTableView* m_table = nullptr;
    QPoint m_cardsRelease;
    QPushButton* m_addButton = nullptr;

    Subscription m_debounce;
    QString m_query;
    std::optional<QString> m_error;
    QList<models::Conversation> m_loaded;
    std::optional<QString> m_cursor;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_firstLoad = true;
    std::optional<QList<models::Conversation>> m_results;
    bool m_searching = false;
    int m_generation = 0;
    QSet<QString> m_wonStages;
    // Raised when the loaded contacts start again, and at each new list of
    // search results; the model shows one of them.
    int m_loadedVersion = 0;
    int m_resultsVersion = 0;
    std::pair<bool, int> m_modelShows{false, -1};
};

} // namespace zerya::ui
