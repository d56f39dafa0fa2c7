#pragma once

// The directory of the workspace's clients as the server lets the user see
// them: a paged, searchable list. Tapping a client opens its conversation
// (claiming it first when nobody follows it); a sales agent who taps a
// client followed by another agent gets a read-only record with the field
// actions instead.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "contacts/directory_repository.h"
#include "session/app_context.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QListView;
class QStackedWidget;

namespace zerya::ui {

class DirectoryListModel;
class ProgressRing;
class ZeryaSearchField;

// One field action of a client's record, in the order shown.
struct FieldAction {
    QString key;   // "encaisser", "contrat", "intervention", "proforma", "whatsapp"
    QString label;
    QString icon;
    bool operator==(const FieldAction&) const = default;
};

// The field actions `user` may run on a client with this WhatsApp number;
// none without a user.
QList<FieldAction> fieldActionsFor(const models::AppUser* user, const QString& phone);

class ClientsDirectoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 350;
    static constexpr int kPagingMargin = 400;

    struct Options {
        QString tenantId;
        QString title = QStringLiteral("Clients");
        bool mayRegister = false;
        std::function<void(const QString& conversationId)> open;
        state::AppContext context;
        std::function<void()> onBack;
        // Empty members fall back to the context and the process's services.
        std::function<std::optional<models::AppUser>()> user;
        std::function<QCoro::Task<data::DirectoryPage>(int limit, QString afterNameLower, QString query)> fetch;
        std::function<QCoro::Task<QList<data::DirectoryContact>>(QString query, QString uid, bool salesAgent)> searchLocal;
        std::function<QCoro::Task<void>(QString conversationId, QString uid, QString name)> claim;
        std::function<QCoro::Task<void>(QWidget*)> registerContacts;
        // Opens another subsystem's page (field actions); none: by name.
        std::function<void(const QString& screen, const QVariantMap& params)> openScreen;
        // Shows the record sheet of a client followed by someone else.
        std::function<void(const data::DirectoryContact&)> showFiche;
    };

    explicit ClientsDirectoryScreen(Options options, QWidget* parent = nullptr);
    ~ClientsDirectoryScreen() override;

    const QString& query() const { return m_query; }
    const QList<data::DirectoryContact>& loaded() const { return m_loaded; }
    QList<data::DirectoryContact> shown() const;
    bool searching() const { return m_searching; }
    bool hasMore() const { return m_hasMore; }
    bool scoped() const { return m_scoped; }
    std::optional<QString> errorText() const { return m_error; }
    QString statusText() const;
    // "loading", "error", "empty" or "list".
    QString bodyState() const;
    QString emptyText() const;
    // The row's title and subtitle.
    static QString titleOf(const data::DirectoryContact& c);
    static QString subtitleOf(const data::DirectoryContact& c);
    // The record sheet's note about who follows the client.
    static QString followedNote(const data::DirectoryContact& c);
    // The rows the list shows.
    DirectoryListModel* listModel() const { return m_model; }

    void onSearch(const QString& text);
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> runSearch();
    void onScroll(int value, int maximum);
    QCoro::Task<void> ouvrir(data::DirectoryContact contact);
    QCoro::Task<void> enregistrerContact();
    // Runs one field action on the client.
    void runAction(const QString& key, const data::DirectoryContact& contact);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<models::AppUser> user() const;
    void render();
    // Brings the model to the shown list: a further page is appended, a
    // new list (search, reload) replaces the rows.
    void syncModel();
    void ficheSheet(const data::DirectoryContact& contact);

    Options m_options;
    ZeryaSearchField* m_search = nullptr;
    QLabel* m_status = nullptr;
    ProgressRing* m_statusRing = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    DirectoryListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_registerButton = nullptr;

    Subscription m_debounce;
    QString m_query;
    std::optional<QString> m_error;
    QList<data::DirectoryContact> m_loaded;
    QString m_cursor;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_firstLoad = true;
    std::optional<QList<data::DirectoryContact>> m_results;
    bool m_searching = false;
    int m_generation = 0;
    bool m_scoped = false;
    // Raised when the loaded contacts start again, and at each new list of
    // search results; the model shows one of them.
    int m_loadedVersion = 0;
    int m_resultsVersion = 0;
    std::pair<bool, int> m_modelShows{false, -1};
};

} // namespace zerya::ui
