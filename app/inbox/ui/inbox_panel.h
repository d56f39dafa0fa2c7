#pragma once

// The shared inbox: the conversations of the inbox controller under the
// application bar, the search box and the filter chips, with paging, a
// selection mode and its bulk actions.

#include "base/subscription.h"
#include "inbox/state/inbox_panel_controller.h"
#include "inbox/ui/inbox_filter_bar.h"
#include "inbox/ui/inbox_selection.h"
#include "session/section_registry.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPropertyAnimation;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::models {
struct AppUser;
struct Tenant;
} // namespace zerya::models

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class BulkActionBar;
class ConversationListModel;
class InboxFooter;
class SelectionHeader;
class ZeryaAppBar;
class ZeryaSearchField;

using state::inbox::BulkStagePick;
using state::inbox::followUpBadgeText;
using state::inbox::inboxEmptyText;
using state::inbox::InboxMenuEntry;
using state::inbox::inboxMenuEntries;
using state::inbox::inboxStageNames;

// Upward wheel travel, in eighths of a degree, that pulls a refresh at the top.
inline constexpr int kPullRefreshThreshold = 240;

class InboxPanel : public QWidget {
    Q_OBJECT
public:
    using BulkStagePicker = std::function<QCoro::Task<std::optional<BulkStagePick>>(
        QWidget* context, QString title, QString tenantId, QStringList stages)>;

    InboxPanel(const state::AppContext& context, bool showBack, std::function<void(const QString&)> onOpen,
               QWidget* parent = nullptr);
    ~InboxPanel() override;

    // The workspace's stages, as the stage stream gives them.
    void setConfiguredStages(const QStringList& names, const QSet<QString>& wonNames);
    // Replaces the built-in stage choice of the bulk "Étape" action.
    void setStagePicker(BulkStagePicker picker) { m_stagePicker = std::move(picker); }
    void setNow(const QDateTime& now);
    // What the back arrow does (shown with showBack).
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    // Tells the CRM side about conversations moved to a won stage.
    void setWonSync(std::function<void(const QStringList&)> sync) { m_flows->setWonSync(std::move(sync)); }

    ConversationListModel* model() const { return m_model; }
    QListView* listView() const { return m_list; }
    const InboxSelection& selection() const { return m_selection; }
    InboxFilterBar* filterBar() const { return m_filterBar; }
    QStringList stageNames() const;
    ZeryaAppBar* appBar() const { return m_appBar; }

    // The row actions, as a tap and a long press (a right click) do them.
    void tapRow(int row);
    void longPressRow(int row);
    void enterSelectionMode();
    void exitSelection();
    void selectAllVisible();
    void handleChip(const FilterChip& chip);
    void chooseMenuEntry(const QString& key);

    // The follow-up bell's badge text (empty: no badge).
    QString followUpBadge() const { return m_followUpBadge; }

    // Pull to refresh: by default the network recycle (forced) and then the
    // controller's recount. Tests put their own steps here.
    using RecycleStep = state::inbox::InboxPanelController::RecycleStep;
    void setRefreshSteps(RecycleStep recycle, std::function<void()> recount);
    bool isRefreshing() const { return m_flows->isRefreshing(); }

    // Bulk actions over the selection; each completes when its work is done.
    QCoro::Task<void> bulkUnread();
    QCoro::Task<void> bulkAssign();
    QCoro::Task<void> bulkStage();
    QCoro::Task<void> bulkStatus();

public slots:
    // Starts a refresh unless one runs; F5, "Actualiser" and a pull at the top.
    void refresh();

signals:
    void deleteConfirmRequested(const QString& conversationId);
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape leaves the selection mode before the shell sees it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    // The controllers' signals come in bursts at start: the chips are built
    // once per event turn, and at once for what the user just did.
    void scheduleFilterBar();
    void settleFilterBar();
    void rebuildNow();
    void rebuildFilterBar();
    void rebuildHeader();
    void rebuildBulkBar();
    void updateFooter();
    void onScroll(int value);
    void scrollToTop();
    void applyDefaultFilter();
    void setFollowUpCount(std::optional<int> count);
    void openMenu();
    QCoro::Task<void> confirmDelete(int row);
    std::optional<models::AppUser> user() const;
    // What a bulk action needs, or none when the selection is empty or the
    // user lacks the action's right.
    struct BulkTarget;
    std::optional<BulkTarget> bulkTarget(bool (models::AppUser::*right)() const) const;
    QCoro::Task<std::optional<BulkStagePick>> askStage(int n);
    QString tenantId() const;
    bool isAdmin() const;

    state::AppContext m_context;
    QPointer<state::ChatController> m_chat;
    bool m_showBack;
    std::function<void(const QString&)> m_onOpen;
    QDateTime m_now;
    QString m_tenantId;

    state::inbox::InboxPanelController* m_flows = nullptr;
    QSet<QString> m_seenStages;
    InboxSelection m_selection;
    bool m_defaultFilterDone = false;
    bool m_filterBarPending = false;
    BulkStagePicker m_stagePicker;
    std::function<void()> m_onBack;
    QString m_followUpBadge;
    QToolButton* m_followUpButton = nullptr;
    int m_pullTravel = 0;
    QWidget* m_refreshIndicator = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;

    QVBoxLayout* m_layout = nullptr;
    ZeryaAppBar* m_appBar = nullptr;
    SelectionHeader* m_selectionHeader = nullptr;
    ZeryaSearchField* m_searchField = nullptr;
    QWidget* m_filterSlot = nullptr;
    InboxFilterBar* m_filterBar = nullptr;
    QListView* m_list = nullptr;
    ConversationListModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_listLoading = nullptr; // until the first read of the list answers
    InboxFooter* m_footer = nullptr;
    BulkActionBar* m_bulkBar = nullptr;
};

} // namespace zerya::ui
