#pragma once

// "Entreprises": the platform operator's list of every workspace, how alive
// each one is (accounts, last opening, channels, CRM link), with a search,
// pages of 30 rows and a selection to write to several workspaces at once.
// A row opens the workspace's sheet. The changes (CRM link, broadcasts,
// provisioning, the platform's sender) are offered to the super
// administrator only; a "billing" account reads the list and the sheets.

#include "agent/data/super_admin_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant_summary.h"
#include "operator/ui/tenant_sheet.h"
#include "session/section_registry.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zerya::ui {

class ZeryaAppBar;
class ZeryaSearchField;

inline constexpr int kTenantsPage = 30;

// The row's title: the verified name, else the registered one.
QString tenantTitle(const models::TenantSummary& tenant);
// "<id> · <number>", the number being the displayed one, else "ID " and the
// number identifier, else "—".
QString tenantNumberLine(const models::TenantSummary& tenant);
// The last opening after idleDays: its label and colour.
QString tenantSeenLabel(std::optional<int> idleDays);
QColor tenantSeenColor(std::optional<int> idleDays);
QString tenantAccountsLabel(int count);
QString tenantResultsLabel(int count);
QString tenantMoreLabel(int remaining);

// One small chip under a row.
struct TenantChip {
    QString text;
    QString icon;
    QColor colour;
    bool operator==(const TenantChip&) const = default;
};
QList<TenantChip> tenantChips(const models::TenantSummary& tenant, const QDateTime& now);

// The search over the loaded workspaces: the query trimmed and lowered is
// found in the lowered name, identifier, display name, verified name or
// contact address, or as typed in the displayed number. An empty query
// matches all. The texts are lowered once, when the list is set.
class TenantsFilter {
public:
    void setTenants(const QList<models::TenantSummary>& tenants);
    // Positions in the list, in its order.
    QList<int> match(const QString& query) const;
    static bool matches(const models::TenantSummary& tenant, const QString& query);

private:
    struct Prepared {
        QStringList lowered;
        QString phone;
    };
    QList<Prepared> m_prepared;
};

// The rows shown: the first `limit` matching workspaces, then one row for
// "Voir plus" while more match.
class TenantsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TenantRole = Qt::UserRole + 1, MoreRole, SelectedRole, SelectingRole };

    explicit TenantsListModel(QObject* parent = nullptr);

    void show(const QList<models::TenantSummary>* tenants, QList<int> matching, int limit,
              const QSet<QString>* selection);
    // Only the ticks changed.
    void selectionChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int shownCount() const;
    int remaining() const;
    bool isMoreRow(int row) const { return row == shownCount() && remaining() > 0; }
    const models::TenantSummary& tenantAt(int row) const;

private:
    const QList<models::TenantSummary>* m_tenants = nullptr;
    const QSet<QString>* m_selection = nullptr;
    QList<int> m_matching;
    int m_limit = kTenantsPage;
};

class TenantsScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // the signed-in user
        std::optional<data::CallableClient> client; // none: the process's
        ScreenArgs args; // handed on to the sheets and screens opened from here
        // What the screen opens; none: the real sheets.
        std::function<QCoro::Task<void>(QWidget*, models::TenantSummary, TenantSheetActions)> openDetail;
        std::function<QCoro::Task<bool>(QWidget*, models::TenantSummary, QString defaultEndpoint)> openCrm;
        std::function<QCoro::Task<bool>(QWidget*, QList<models::TenantSummary>)> openBroadcast;
        std::function<QCoro::Task<void>(QWidget*)> openSender;
        std::function<QCoro::Task<void>(QWidget*)> openOnboarding;
    };

    explicit TenantsScreen(Deps deps, QWidget* parent = nullptr);
    ~TenantsScreen() override;

    // Whether the user may open the list at all, and make changes.
    bool allowed() const { return m_repository != nullptr; }
    bool mayChange() const;
    std::shared_ptr<data::SuperAdminRepository> repository() const { return m_repository; }

    QCoro::Task<void> load();
    // What a successful load shows.
    void showParc(models::TenantParc parc);
    void setQuery(const QString& text);
    void showMore();
    void toggle(const QString& tenantId);
    void tapRow(int row);
    void tapAvatar(int row);
    void longPressRow(int row);
    // "Écrire aux entreprises": every matching workspace is selected.
    void selectAllMatching();
    void cancelSelection();

    QCoro::Task<void> openDetail(models::TenantSummary tenant);
    QCoro::Task<void> openCrm(models::TenantSummary tenant);
    QCoro::Task<void> openBroadcast();
    // The broadcast sheet for these workspaces; true when it sent to all.
    QCoro::Task<bool> broadcastTo(QList<models::TenantSummary> tenants);
    QCoro::Task<void> openSender();
    QCoro::Task<void> openOnboarding();

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<models::TenantSummary>& tenants() const { return m_tenants; }
    QString defaultEndpoint() const { return m_defaultEndpoint; }
    const QSet<QString>& selection() const { return m_selection; }
    bool selecting() const { return !m_selection.isEmpty(); }
    int limit() const { return m_limit; }
    const QList<int>& matching() const { return m_matching; }
    TenantsListModel* listModel() const { return m_model; }
    QString titleText() const;
    // The menu as it would open now (entries named "tenantsWriteAll",
    // "tenantsSender", "tenantsRefresh").
    QMenu* optionsMenu() const { return m_menu; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    void render();
    QWidget* buildList(QWidget* parent);
    void onRelease(const QPoint& pos);

    Deps m_deps;
    std::shared_ptr<data::SuperAdminRepository> m_repository; // none: refused
    QList<models::TenantSummary> m_tenants;
    TenantsFilter m_filter;
    QString m_defaultEndpoint;
    bool m_loading = true;
    std::optional<QString> m_error;
    QSet<QString> m_selection;
    QString m_query;
    int m_limit = kTenantsPage;
    QList<int> m_matching;
    int m_loads = 0;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QToolButton* m_cancel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_errorPage = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QLabel* m_count = nullptr;
    TenantsListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_fab = nullptr;
    QWidget* m_fabCorner = nullptr;
};

QWidget* creerTenantsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
