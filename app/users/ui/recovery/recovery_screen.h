#pragma once

// "Demandes de récupération": the requests to recover an access left on the
// public website, for the platform's staff to search, take in charge while
// calling the requester back (WhatsApp or e-mail), and close with a note.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "session/section_registry.h"
#include "users/models/recovery_request.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QUrl;
class QVBoxLayout;

namespace zerya::data {
class RecoveryRepository;
}

namespace zerya::ui {

class ZeryaSearchField;

class RecoveryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 450;
    // How near the end of the list a scroll asks for the next page.
    static constexpr int kLoadMoreMarginPx = 300;

    struct Deps {
        std::optional<models::AppUser> user; // the signed-in user
        // None: one over the process's cloud functions.
        std::shared_ptr<data::RecoveryRepository> repository;
        state::AppContext context;
        // Opens a link outside the application; false when nothing opened
        // it. None: the system's.
        std::function<bool(const QUrl&)> openUrl;
        // Opens the e-mail composer with these arguments; none: the screen
        // registered as "EmailComposeScreen".
        std::function<void(const ScreenArgs&)> openEmail;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit RecoveryScreen(Deps deps, QWidget* parent = nullptr);
    ~RecoveryScreen() override;

    // The operator's own workspace and `mayRecovery`.
    bool allowed() const { return m_allowed; }
    const QList<models::RecoveryRequest>& rows() const { return m_rows; }
    qint64 total() const { return m_total; }
    const QString& statut() const { return m_statut; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString>& error() const { return m_error; }

    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    void setStatut(const QString& statut);
    QCoro::Task<void> whatsapp(models::RecoveryRequest request);
    QCoro::Task<void> email(models::RecoveryRequest request);
    QCoro::Task<void> resolve(models::RecoveryRequest request);

    // "05/03/2025 à 14:07".
    static QString stamp(const QDateTime& at);
    // "à l'instant", "il y a 5 min", "il y a 3 h", "il y a 12 j", "il y a 2 mois".
    static QString since(const QDateTime& at, const QDateTime& now);
    // The digits of a phone number when there are at least eight, else none.
    static std::optional<QString> whatsappDigits(const QString& phone);

signals:
    // After every redraw of the body.
    void changed();

private:
    QCoro::Task<bool> claim(models::RecoveryRequest request, QString canal);
    QCoro::Task<std::optional<QString>> askNote(models::RecoveryRequest request);
    void replace(const models::RecoveryRequest& row);
    void onSearchEdited(const QString& text);
    void onScroll();
    void startLoad();
    void rebuild();
    void buildChips(QWidget* parent, QVBoxLayout* into);
    QWidget* tile(const models::RecoveryRequest& request, QWidget* parent);
    void open(const QUrl& link);

    Deps m_deps;
    bool m_allowed = false;
    std::shared_ptr<data::RecoveryRepository> m_repository;
    QList<models::RecoveryRequest> m_rows;
    qint64 m_total = 0;
    QString m_statut;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    QString m_search;
    Subscription m_searchTimer;
    int m_loadSerial = 0;

    QToolButton* m_options = nullptr;
    ZeryaSearchField* m_searchField = nullptr;
    QList<QPushButton*> m_chips;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_list = nullptr;
};

QWidget* creerRecoveryScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
