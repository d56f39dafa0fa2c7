/*
 * Shows the inbox, from header, search field and chips to list, footer and bulk actions, and
 * carries out what the user picks there. Taps, typing and menu choices change the chat controller
 * or m_selection; the controller's changed signal or a direct call then leads to rebuild, which
 * copies both into the widgets. The chip row is refreshed apart from that, in a queued call or at
 * once after a tap. Bulk actions are coroutines: they take the selected ids, ask in a sheet where
 * a choice is needed, write through m_flows, then show a message and leave selection mode.
 */
#include "inbox/ui/inbox_panel.h"

#include "base/guarded_await.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "inbox/ui/add_contacts_sheet.h"
#include "inbox/ui/bell_button.h"
#include "inbox/ui/bulk_action_bar.h"
#include "inbox/ui/bulk_choice_sheet.h"
#include "inbox/ui/conversation_tile.h"
#include "inbox/ui/follow_up_screen.h"
#include "inbox/ui/inbox_footer.h"
#include "inbox/ui/inbox_panel_list_view.h"
#include "inbox/ui/selection_header.h"
#include "inbox/ui/stage_picker.h"
#include "inbox/ui/template_picker.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QMenu>
#include <QAction>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

QColor accentColor()
{
    return theme::brandRed();
}

// The settings are read only once a cloud app is known to exist; without one the id is empty.
QString operatorTenantId()
{
    return cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
}

} // namespace

InboxPanel::InboxPanel(const state::AppContext& context, bool showBack, std::function<void(const QString&)> onOpen,
                       QWidget* parent)
    : QWidget(parent), m_context(context), m_chat(context.chat), m_showBack(showBack), m_onOpen(std::move(onOpen)),
      m_now(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("inboxPanel"));
    // Read before m_flows is made, since the controller takes the tenant id in its constructor.
    // Without a signed-in user it stays empty, and the follow-up button, the due count and most
    // bulk actions are then left out.
    if (auto u = user())
        m_tenantId = u->tenantId;

    m_flows = new state::inbox::InboxPanelController(m_chat, m_tenantId, this);
    // m_model and m_refreshIndicator are created further down, so these handlers rely on m_flows
    // not signalling before the constructor has reached them.
    connect(m_flows, &state::inbox::InboxPanelController::stagesChanged, this, [this] {
        m_model->setWonStages(m_flows->wonStages());
        rebuild();
    });
    connect(m_flows, &state::inbox::InboxPanelController::refreshingChanged, this, [this] {
        m_refreshIndicator->setVisible(m_flows->isRefreshing());
    });
    connect(m_flows, &state::inbox::InboxPanelController::refreshFinished, this, &InboxPanel::refreshFinished);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // Header: the application bar, or the selection header in its place.
    m_appBar = new ZeryaAppBar(QString(), {}, nullptr, showBack, this);
    // The same condition guards the "follow_up" key in chooseMenuEntry, so the button is there
    // only when its page can open.
    if (!m_tenantId.isEmpty()) {
        auto* followUp = new BellButton(m_appBar);
        m_followUpButton = followUp;
        followUp->setObjectName(QStringLiteral("followUpButton"));
        followUp->setAutoRaise(true);
        followUp->setToolTip(QStringLiteral("À relancer aujourd'hui"));
        followUp->setIcon(icons::icon(u"notifications_active", Qt::white, 24));
        connect(followUp, &QToolButton::clicked, this, [this] { chooseMenuEntry(QStringLiteral("follow_up")); });
        m_appBar->addActionWidget(followUp);
    }
    auto* menuButton = new QToolButton(m_appBar);
    menuButton->setObjectName(QStringLiteral("inboxMenuButton"));
    menuButton->setAutoRaise(true);
    menuButton->setToolTip(QStringLiteral("Menu"));
    menuButton->setIcon(icons::icon(u"more_vert", Qt::white, 24));
    connect(menuButton, &QToolButton::clicked, this, &InboxPanel::openMenu);
    m_appBar->addActionWidget(menuButton);
    if (m_context.tenant)
        m_appBar->followWorkspace(m_context.tenant);
    // m_onBack is looked up at the click, so it may be set after construction.
    connect(m_appBar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    m_layout->addWidget(m_appBar);

    m_selectionHeader = new SelectionHeader([this] { exitSelection(); }, [this] { selectAllVisible(); }, this);
    m_layout->addWidget(m_selectionHeader);

    m_searchField = new ZeryaSearchField(
        [this](const QString& text) {
            // If the new text makes the controller signal a change, rebuild has queued a chip
            // refresh by the time this returns; settling it here updates the chips with the
            // keystroke instead of one event loop turn later.
            if (m_chat)
                m_chat->setSearch(text);
            settleFilterBar();
        },
        QStringLiteral("Rechercher"), ZeryaSearchField::standardInsets(), QString(), this);
    m_searchField->setObjectName(QStringLiteral("inboxSearch"));
    m_layout->addWidget(m_searchField);

    // A lasting place in the layout for the chips: rebuildFilterBar swaps the bar inside it
    // without disturbing the widgets around, and rebuild hides or shows the slot as a whole.
    m_filterSlot = new QWidget(this);
    auto* slotLayout = new QVBoxLayout(m_filterSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_filterSlot);

    m_refreshIndicator = new QWidget(this);
    m_refreshIndicator->setObjectName(QStringLiteral("refreshIndicator"));
    {
        auto* h = new QHBoxLayout(m_refreshIndicator);
        h->setContentsMargins(0, theme::space::tight, 0, theme::space::tight);
        h->addWidget(new ProgressRing(20, 2, m_refreshIndicator), 0, Qt::AlignHCenter);
    }
    m_refreshIndicator->hide();
    m_layout->addWidget(m_refreshIndicator);

    m_model = new ConversationListModel(this);
    m_list = new InboxPanelListView(this);
    m_list->setObjectName(QStringLiteral("inboxList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ConversationTileDelegate(m_list));
    // Rows grow when their mini tiles wrap; a new width lays them out again.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own selection is off because the picked rows live in m_selection, by conversation id.
    // They reach the model through rebuild, so they hold when rows move or reload.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& i) { tapRow(i.row()); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = m_list->indexAt(pos);
        // Below the last row there is nothing to select or delete, so the menu only offers the
        // refresh action. It is looked up by name at click time because it is created later in
        // this constructor.
        if (!i.isValid()) {
            QMenu menu(this);
            if (auto* refreshAction = findChild<QAction*>(QStringLiteral("refreshAction")))
                menu.addAction(refreshAction);
            menu.exec(m_list->viewport()->mapToGlobal(pos));
            return;
        }
        // While selecting, a plain tap already toggles rows, so the right click has no menu.
        if (m_selection.active())
            return;
        // A right click stands for the long press; administrators may also delete from here.
        if (!isAdmin())
            return longPressRow(i.row());
        QMenu menu(this);
        menu.addAction(QStringLiteral("Sélectionner"), this, [this, row = i.row()] { longPressRow(row); });
        menu.addAction(icons::icon(u"delete", accentColor(), 18), QStringLiteral("Supprimer"), this,
                       [this, row = i.row()] { confirmDelete(row); });
        menu.exec(m_list->viewport()->mapToGlobal(pos));
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &InboxPanel::onScroll);
    m_layout->addWidget(m_list, 1);

    // The list, this label and the loading page all take the stretch of the same area; rebuild
    // shows exactly one of the three.
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("inboxEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_empty, 1);
    m_listLoading = loadingPage(this, QStringLiteral("inboxLoading"));
    m_layout->addWidget(m_listLoading, 1);

    // Pull to refresh on a desktop: wheel upward at the top, or F5.
    auto* refreshAction = new QAction(icons::icon(u"refresh", palette().color(QPalette::Text), 20),
                                      QStringLiteral("Actualiser"), this);
    refreshAction->setObjectName(QStringLiteral("refreshAction"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works while the focus is on the panel or on any widget inside it, such as the search
    // field, but not elsewhere in the window.
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshAction, &QAction::triggered, this, &InboxPanel::refresh);
    addAction(refreshAction);
    // Wheel events over a scroll area arrive at its viewport, not at the list itself. The empty
    // label is watched too, so that an empty inbox can also be pulled to refresh.
    m_list->viewport()->installEventFilter(this);
    m_empty->installEventFilter(this);

    m_footer = new InboxFooter(
        [this] {
            if (m_chat)
                m_chat->loadMore();
        },
        this);
    m_layout->addWidget(m_footer);

    // Each of these calls is a coroutine that returns here at its first suspension and goes on
    // from the event loop, so the bar is never blocked while a sheet is open or a write runs.
    m_bulkBar = new BulkActionBar(
        [this](BulkAction action) {
            switch (action) {
            case BulkAction::Unread: bulkUnread(); break;
            case BulkAction::Assign: bulkAssign(); break;
            case BulkAction::Stage: bulkStage(); break;
            case BulkAction::Status: bulkStatus(); break;
            }
        },
        this);
    m_layout->addWidget(m_bulkBar);

    // Both a tenant and a registered factory are needed; otherwise no count is followed and the
    // bell keeps no badge from here.
    if (!m_tenantId.isEmpty() && FollowUpSource::factory()) {
        // One live count for the panel's life.
        state::inbox::AgentScope scope;
        // The count should cover the same conversations as the list, so the chat's scope comes
        // first. Without a chat it is built from the user's role and uid, and with neither the
        // default scope is used.
        if (m_chat)
            scope = m_chat->scope();
        else if (m_context.auth && m_context.auth->user())
            scope = {m_context.auth->user()->isCommercial(), m_context.auth->user()->uid};
        auto source = std::make_shared<FollowUpSource>(FollowUpSource::factory()(m_tenantId).within(scope));
        // Connected before the count is followed, so that a value that arrives at once is not
        // missed.
        connect(m_flows, &state::inbox::InboxPanelController::dueCountChanged, this,
                [this] { setFollowUpCount(m_flows->dueCount()); });
        if (source->watchDueCount)
            m_flows->followDueCount(source->watchDueCount, source);
    }
    // These three come after all widgets exist, because rebuild touches nearly every one of them.
    if (m_chat)
        connect(m_chat, &state::ChatController::changed, this, &InboxPanel::rebuild);
    if (m_context.auth)
        connect(m_context.auth, &state::AuthController::changed, this, &InboxPanel::rebuild);
    if (m_context.tenant)
        connect(m_context.tenant, &state::TenantController::changed, this, &InboxPanel::rebuild);
    // The signals only tell of later changes; this call fills the panel with the state the
    // controllers already hold.
    rebuild();
}

InboxPanel::~InboxPanel() = default;

// Empty both without an auth controller and when nobody is signed in, so callers need one test for
// the two cases.
std::optional<models::AppUser> InboxPanel::user() const
{
    if (!m_context.auth)
        return std::nullopt;
    return m_context.auth->user();
}

bool InboxPanel::isAdmin() const
{
    const auto u = user();
    return u && u->isAdmin();
}

// The model is not told here: it takes the won stages in the stagesChanged handler, which also
// rebuilds the panel.
void InboxPanel::setConfiguredStages(const QStringList& names, const QSet<QString>& wonNames)
{
    m_flows->setConfiguredStages(names, wonNames);
}

void InboxPanel::setNow(const QDateTime& now)
{
    m_now = now;
    m_model->setNow(now);
}

// Joins the configured names with the stages rebuild has met on conversations, so a stage in use
// can have a chip even when the configuration doesn't list it.
QStringList InboxPanel::stageNames() const
{
    return inboxStageNames(m_flows->configuredStages(), m_seenStages);
}

// Several rebuilds in one event loop turn share a single chip refresh: the first sets the flag and
// queues the call, the others return here. With the panel as context, Qt drops the queued call if
// the panel is destroyed first.
void InboxPanel::scheduleFilterBar()
{
    if (m_filterBarPending)
        return;
    m_filterBarPending = true;
    QMetaObject::invokeMethod(this, [this] { settleFilterBar(); }, Qt::QueuedConnection);
}

// Does the waiting refresh now, or nothing when none is waiting. That is why it can be called
// early after a tap: the queued call then finds the flag cleared and returns.
void InboxPanel::settleFilterBar()
{
    if (!m_filterBarPending)
        return;
    // Cleared before the visibility test, so a request made for a slot since hidden is dropped and
    // not kept; the next rebuild with a visible slot queues a new one.
    m_filterBarPending = false;
    if (m_chat && m_filterSlot->isVisible())
        rebuildFilterBar();
}

// For the user's own gestures, which should show in the chips without waiting for the queued call.
void InboxPanel::rebuildNow()
{
    rebuild();
    settleFilterBar();
}

// Brings every part of the panel in line with the controllers and m_selection. It keeps no state
// of its own apart from m_seenStages, so it can be run for any change without knowing which one it
// was.
void InboxPanel::rebuild()
{
    const auto u = user();
    m_appBar->setTitle(u ? u->displayName : QStringLiteral("Agent"));
    const bool selecting = m_selection.active();
    m_appBar->setVisible(!selecting);
    m_selectionHeader->setVisible(selecting);
    m_searchField->setVisible(!selecting);
    if (m_chat)
        m_searchField->setTrailing(m_chat->searching(), !m_chat->search().isEmpty());
    m_filterSlot->setVisible(!selecting && m_chat && !m_chat->isCommercial());

    QList<models::Conversation> rows;
    if (m_chat) {
        rows = m_chat->conversations();
        // The set only grows, and only from unfiltered lists, so a stage keeps its chip after its
        // last loaded conversation leaves the list. Blank stages are skipped, or they would give a
        // chip without a name.
        if (!m_chat->isFiltering())
            for (const auto& c : rows)
                if (c.stage && !c.stage->trimmed().isEmpty())
                    m_seenStages.insert(*c.stage);
    }
    // isVisible is also false while a parent is hidden, so no chips are built for a panel that is
    // not on screen.
    if (m_filterSlot->isVisible())
        scheduleFilterBar();

    // A fresh list keeps the reader's place.
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setConversations(rows);
    m_list->verticalScrollBar()->setValue(scroll);
    m_model->setOpenId(m_chat ? m_chat->selectedId() : std::nullopt);
    m_model->setSelectionMode(selecting);
    m_model->setSelectedIds(m_selection.idSet());

    const bool empty = rows.isEmpty();
    // No conversation is only said once the store has answered.
    const bool waiting = empty && m_chat && !m_chat->listRead() && !m_chat->isFiltering();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty && !waiting);
    m_listLoading->setVisible(waiting);
    m_empty->setText(inboxEmptyText(m_chat && (!m_chat->search().isEmpty() || m_chat->isFiltering())));
    // Footer and header read the row count from the model, so they must follow setConversations;
    // the header and bulk bar also read m_selection.
    updateFooter();
    rebuildHeader();
    rebuildBulkBar();
}

// Gathers the controller's filters and counts into FilterBarInputs, then updates the present bar
// or replaces it. It uses m_chat without a test; settleFilterBar makes sure there is one.
void InboxPanel::rebuildFilterBar()
{
    auto* chat = m_chat.data();
    const QStringList stages = stageNames();
    // The controller learns which stages to count before countForStage is asked for them below.
    chat->updateCountStages(stages);
    // During a search the filter chips are drawn as off, even if the controller still holds the
    // filter. With a stage filter set and text in the search field, currentStage is empty and no
    // stage chip lights up.
    const bool searching = !chat->search().isEmpty();
    const auto u = user();
    FilterBarInputs in;
    in.allOn = !chat->isFiltering();
    in.unreadOn = chat->unreadOnly() && !searching;
    in.stageNames = stages;
    in.currentStage = searching ? std::nullopt : chat->stageFilter();
    in.showMine = !chat->isCommercial();
    in.mineOn = chat->assignedToMe() && !searching;
    in.mineFirst = u && u->inboxMineFirst;
    in.currentStatus = searching ? std::nullopt : chat->statusFilter();
    for (const auto& city : chat->cities())
        in.cities << city.name;
    in.currentCity = searching ? std::nullopt : chat->cityFilter();
    // The callbacks hold a guarded pointer, so a call after the controller has gone gives zeros
    // instead of reaching into a deleted object.
    QPointer<state::ChatController> guard(chat);
    in.cityCount = [guard](const QString& name) {
        const auto cc = guard ? guard->cityCountFor(name) : state::CityCount{};
        return std::pair<qint64, qint64>{cc.total, cc.unread};
    };
    in.countTotal = chat->countTotal();
    in.countUnread = chat->countUnread();
    in.countMine = chat->countMine();
    in.countPending = chat->countPending();
    in.countResolved = chat->countResolved();
    in.stageCount = [guard](const QString& stage) { return guard ? guard->countForStage(stage) : 0; };

    // The same chips keep the same bar (and its scroll): counts answer one by one.
    QList<FilterChip> chips = filterChips(in);
    // A count going from 3 to 4 only changes a text, and the bar stays. A new branch, or a chip
    // turning on, makes showCounts return false with nothing changed, and a new bar is built. This
    // must come before the list is moved into that bar.
    if (m_filterBar && m_filterBar->showCounts(chips)) {
        applyDefaultFilter();
        return;
    }
    auto* bar = new InboxFilterBar(std::move(chips), [this](const FilterChip& chip) { handleChip(chip); },
                                   m_filterSlot);
    if (m_filterBar) {
        bar->horizontalScrollBar()->setValue(m_filterBar->horizontalScrollBar()->value());
        // Hidden at once so that two bars are never seen together, but deleted later: the tap that
        // led here may come from a button of this very bar, whose handler is still running.
        m_filterBar->hide();
        m_filterBar->deleteLater();
    }
    m_filterBar = bar;
    m_filterSlot->layout()->addWidget(bar);
    applyDefaultFilter();
}

// Turns on the "mine" filter once per panel for users who have inboxMineFirst. Until such a user
// is known the flag stays unset, so a user who arrives late still gets the default.
void InboxPanel::applyDefaultFilter()
{
    const auto u = user();
    if (m_defaultFilterDone || !u || !u->inboxMineFirst)
        return;
    // Set even if a filter is already on: the user's choice then stands, and the default doesn't
    // come back when that filter is cleared later.
    m_defaultFilterDone = true;
    if (m_chat && m_chat->isFiltering())
        return;
    // Put off to the next event loop turn, so the change and the rebuild it can cause don't run
    // inside the bar's own refresh. The chat is tested again because it may have gone by then.
    QTimer::singleShot(0, this, [this] {
        if (m_chat)
            m_chat->setAssignedToMe(true);
    });
}

// Turns a chip tap into controller calls. Apart from "all", a chip is a switch: tapping one that
// is on clears its filter and scrolls the list up. Unread, branch and stage also empty the search,
// while mine, pending and resolved leave search and other filters as they are.
void InboxPanel::handleChip(const FilterChip& chip)
{
    auto* chat = m_chat.data();
    if (!chat)
        return;
    using K = FilterChip::Kind;
    // Empties only the text field; the cases that use it tell the controller separately, through
    // clearFilters or setSearch.
    const auto clearSearch = [&] { m_searchField->clearQuietly(); };
    switch (chip.kind) {
    case K::All:
        clearSearch();
        chat->clearFilters();
        scrollToTop();
        break;
    case K::Unread:
        if (chat->unreadOnly())
            scrollToTop();
        clearSearch();
        chat->setSearch(QString());
        chat->setStageFilter(std::nullopt);
        chat->setCityFilter(std::nullopt);
        chat->setUnreadOnly(!chat->unreadOnly());
        break;
    case K::City: {
        // Taken before the calls below change the controller. If the filter is "Goma", tapping
        // "Goma" gives true and clears it, while tapping another branch switches to that one. An
        // unset filter never equals a key.
        const bool current = chat->cityFilter() == chip.key;
        if (current)
            scrollToTop();
        clearSearch();
        chat->setSearch(QString());
        chat->setUnreadOnly(false);
        chat->setCityFilter(current ? std::nullopt : std::optional<QString>(chip.key));
        break;
    }
    case K::Mine:
        if (chat->assignedToMe())
            scrollToTop();
        chat->setAssignedToMe(!chat->assignedToMe());
        break;
    case K::Pending:
    case K::Resolved: {
        const QString status = chip.kind == K::Pending ? QStringLiteral("pending") : QStringLiteral("resolved");
        // Both statuses share one filter, so tapping "resolved" while "pending" is on replaces it
        // rather than adding to it.
        const bool current = chat->statusFilter() == status;
        if (current)
            scrollToTop();
        chat->setStatusFilter(current ? std::nullopt : std::optional<QString>(status));
        break;
    }
    case K::Stage: {
        const bool current = chat->stageFilter() == chip.key;
        if (current)
            scrollToTop();
        clearSearch();
        chat->setSearch(QString());
        chat->setUnreadOnly(false);
        chat->setStageFilter(current ? std::nullopt : std::optional<QString>(chip.key));
        break;
    }
    }
    // A tap shows its chip at once.
    settleFilterBar();
}

void InboxPanel::scrollToTop()
{
    if (!m_list)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    // A glide still running is stopped first, or two animations would move the same scroll bar.
    // Stopping also disposes of it, as it was started with DeleteWhenStopped.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (bar->value() == 0)
        return;
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(250);
    animation->setStartValue(bar->value());
    animation->setEndValue(0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void InboxPanel::setFollowUpCount(std::optional<int> count)
{
    m_followUpBadge = followUpBadgeText(count);
    if (m_followUpButton) {
        // The cast holds because the constructor stores a BellButton in this pointer. Without a
        // tenant id no button is made, and only the badge text is kept.
        static_cast<BellButton*>(m_followUpButton)->setBadge(m_followUpBadge);
        m_followUpButton->setAccessibleDescription(m_followUpBadge);
    }
}

void InboxPanel::setRefreshSteps(RecycleStep recycle, std::function<void()> recount)
{
    m_flows->setRefreshSteps(std::move(recycle), std::move(recount));
}

// The common way in for F5, the context menu and the wheel; a call during a running refresh is
// ignored. The wheel travel is dropped so that the next pull starts from zero.
void InboxPanel::refresh()
{
    if (m_flows->isRefreshing())
        return;
    m_pullTravel = 0;
    m_flows->refresh();
}

bool InboxPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == m_empty || (m_list && watched == m_list->viewport()))) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        const QScrollBar* bar = m_list->verticalScrollBar();
        // The empty label has no scroll position, so over it any upward turn counts as a pull.
        const bool atTop = watched == m_empty || bar->value() <= bar->minimum();
        if (dy > 0 && atTop) {
            // Adds up upward turns made at the top. Qt reports 120 for one notch of a common mouse
            // wheel, so two notches bring the travel to 240, and a refresh starts once it reaches
            // kPullRefreshThreshold.
            m_pullTravel += dy;
            if (m_pullTravel >= kPullRefreshThreshold) {
                m_pullTravel = 0;
                refresh();
            }
        } else if (dy != 0) {
            // Scrolling down, or up from further down the list, ends the pull, so only an unbroken
            // upward turn at the top refreshes. A purely sideways wheel has dy 0 and changes
            // nothing.
            m_pullTravel = 0;
        }
    }
    // The event is watched, not consumed, so the list still scrolls as usual.
    return QWidget::eventFilter(watched, event);
}

void InboxPanel::onScroll(int value)
{
    const int max = m_list->verticalScrollBar()->maximum();
    // Asks for the next page 300 pixels before the end: with a maximum of 2000, from 1700 on.
    // Values are pixels because the list scrolls per pixel. A maximum of 0 means all rows fit; the
    // footer's button then does the asking.
    if (m_chat && max > 0 && value >= max - 300)
        m_chat->loadMore();
}

void InboxPanel::updateFooter()
{
    const int loaded = m_model->rowCount();
    // Without rows the empty text or loading page speaks instead, and a list that is complete and
    // not capped needs no footer.
    const bool show = m_chat && loaded > 0 && (m_chat->hasMore() || m_chat->chargementPlafonne());
    m_footer->setVisible(show);
    if (!show)
        return;
    m_footer->setState(loaded, m_chat->loadingMore(), m_chat->chargementPlafonne(), m_chat->visibleTotal());
}

void InboxPanel::rebuildHeader()
{
    m_selectionHeader->setCounts(m_selection.count(), m_model->rowCount());
}

void InboxPanel::rebuildBulkBar()
{
    m_bulkBar->setVisible(m_selection.active());
    const auto u = user();
    // Outside selection mode, or without a user whose rights could choose the actions, the hidden
    // bar is emptied so that no old cells remain.
    if (!m_selection.active() || !u)
        return m_bulkBar->setCells({}, false);
    // Selection mode can be on with no row picked, after enterSelectionMode; the flag is then
    // false.
    m_bulkBar->setCells(bulkActionCells(*u), m_selection.count() > 0);
}

// A tap means two things: it toggles the row while selecting and opens the conversation otherwise.
// The row is tested against the model first, so an invalid index, whose row is -1, does nothing.
void InboxPanel::tapRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QString id = m_model->conversationAt(row).conversationId;
    if (m_selection.active()) {
        m_selection.toggle(id);
        rebuildNow();
        return;
    }
    if (m_onOpen)
        m_onOpen(id);
}

// Starts selection mode with this row already picked. Once selecting it does nothing, so it can't
// reset a selection under way.
void InboxPanel::longPressRow(int row)
{
    if (m_selection.active() || row < 0 || row >= m_model->rowCount())
        return;
    m_selection.enterWith(m_model->conversationAt(row).conversationId);
    rebuildNow();
}

void InboxPanel::enterSelectionMode()
{
    // With no rows there would be nothing to pick, and the selection header would only hide the
    // search field.
    if (m_model->rowCount() == 0)
        return;
    m_selection.enterEmpty();
    rebuildNow();
}

void InboxPanel::exitSelection()
{
    m_selection.exit();
    rebuildNow();
}

void InboxPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken only while selecting; otherwise it goes on to the base class, so a parent
    // can still use it.
    if (event->key() == Qt::Key_Escape && m_selection.active()) {
        exitSelection();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InboxPanel::selectAllVisible()
{
    // "All" means the rows loaded in the model; conversations of pages not yet fetched are not
    // picked.
    m_selection.selectAllVisible(m_model->ids());
    rebuildNow();
}

void InboxPanel::openMenu()
{
    const auto u = user();
    std::optional<models::Tenant> tenant;
    if (m_context.tenant)
        tenant = m_context.tenant->tenant();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("inboxMenu"));
    // The pointers lead to the two local copies above, which outlive the loop; null stands for no
    // user or no tenant.
    for (const auto& e : inboxMenuEntries(u ? &*u : nullptr, tenant ? &*tenant : nullptr, m_model->rowCount() > 0,
                                          operatorTenantId())) {
        QAction* a = menu.addAction(icons::icon(e.icon, palette().color(QPalette::Text), 20), mnemonicSafe(e.label));
        // The key travels in the action's data, so the choice is told by key and not by the shown
        // text.
        a->setData(e.key);
        a->setEnabled(e.enabled);
    }
    const NavContext nav = NavContext::of(m_context);
    const auto navItems = entreesNav(nav);
    if (!navItems.isEmpty())
        menu.addSeparator();
    for (const auto& item : navItems)
        menu.addAction(icons::icon(item.icone, palette().color(QPalette::Text), 20), mnemonicSafe(item.libelle))->setData(item.cle);
    // exec waits in its own event loop until the menu closes, and gives null when it is dismissed.
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    const QString key = chosen->data().toString();
    // The navigation entries get the first say; a key they don't handle is one of the inbox's own.
    if (ouvrirNav(this, nav, key))
        return;
    chooseMenuEntry(key);
}

// Carries out one inbox menu key; the header's follow-up button comes here too. A key that matches
// no branch does nothing.
void InboxPanel::chooseMenuEntry(const QString& key)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_context;
    // The pages get a copy of the callback and not the panel, so choosing a conversation in them
    // doesn't depend on the panel still being there.
    const auto onOpen = m_onOpen;
    args.openConversation = [onOpen](const models::Conversation& c) {
        if (onOpen)
            onOpen(c.conversationId);
    };
    if (key == QStringLiteral("follow_up")) {
        if (!m_tenantId.isEmpty())
            openPage(QStringLiteral("FollowUpScreen"), args, this);
    } else if (key == QStringLiteral("select")) {
        enterSelectionMode();
    } else if (key == QStringLiteral("search_messages")) {
        args.params.insert(QStringLiteral("query"), m_searchField->text().trimmed());
        openPage(QStringLiteral("MessageSearchScreen"), args, this);
    } else if (key == QStringLiteral("add_contacts")) {
        // A sheet over the panel, not a page.
        if (const auto me = user()) {
            // The empty id is ruled out first, so a panel without a tenant can't count as the home
            // tenant.
            const bool homeTenant = !m_tenantId.isEmpty() && cloud::hasCloudApp()
                                    && cloud::cloudSettings().operatorTenantId == m_tenantId;
            AddContactsSheet::show(this, *me, homeTenant);
        }
    } else if (key == QStringLiteral("clients")) {
        if (m_tenantId.isEmpty())
            return;
        const auto me = user();
        const bool commercial = me && me->isCommercial();
        args.params.insert(QStringLiteral("title"), commercial ? QStringLiteral("Mes clients") : QStringLiteral("Clients"));
        args.params.insert(QStringLiteral("mayRegister"), me && me->mayCreateContact());
        args.params.insert(QStringLiteral("tenantId"), m_tenantId);
        // Choosing a client closes the directory before the conversation opens.
        auto page = std::make_shared<QPointer<QWidget>>();
        args.openConversation = [page, onOpen](const models::Conversation& c) {
            if (QWidget* w = page->data()) {
                // Hidden now and deleted later, because this runs from inside the page's own
                // handler.
                w->hide();
                w->deleteLater();
            }
            if (onOpen)
                onOpen(c.conversationId);
        };
        *page = openPage(QStringLiteral("ClientsDirectoryScreen"), args, this);
    } else if (key == QStringLiteral("blocked")) {
        openPage(QStringLiteral("BlockedContactsScreen"), args, this);
    } else if (key == QStringLiteral("broadcast") && !m_tenantId.isEmpty()) {
        std::optional<QString> stage;
        // The picker starts from the stage the inbox is filtered by, or from none.
        if (m_chat && m_chat->stageFilter())
            stage = *m_chat->stageFilter();
        SendTemplatePicker::show(this, stage, m_tenantId, m_context);
    }
}

QCoro::Task<void> InboxPanel::confirmDelete(int row)
{
    // The right is tested here as well as in the context menu, so another caller can't get round
    // it.
    if (!isAdmin() || row < 0 || row >= m_model->rowCount())
        co_return;
    // A copy, taken before the wait: rows may move while the sheet is open, and the conversation
    // deleted must be the one named in the question.
    const auto c = m_model->conversationAt(row);
    ConfirmSheet question;
    question.objectName = QStringLiteral("deleteConversationDialog");
    question.title = QStringLiteral("Supprimer la conversation");
    question.text = QStringLiteral("Supprimer définitivement la conversation avec %1 ?").arg(c.contactName);
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Supprimer");
    question.confirmColor = accentColor();
    emit deleteConfirmRequested(c.conversationId);
    const bool yes = co_await guarded(this, confirmInSheet(this, question));
    // The chat is tested after the wait because it may have gone while the sheet was open.
    if (!yes || !m_chat)
        co_return;
    m_chat->deleteConversation(c.conversationId);
}

// What a bulk action needs across its waits: the ids as they were when it started, and the acting
// user's uid.
struct InboxPanel::BulkTarget {
    QStringList ids;
    QString myUid;
};

// The common gate of assign, stage and status. The caller passes the right it needs, such as
// &AppUser::mayAssign, which is called on the current user. An empty result means the action ends
// without a word.
std::optional<InboxPanel::BulkTarget> InboxPanel::bulkTarget(bool (models::AppUser::*right)() const) const
{
    const QStringList ids = m_selection.ids();
    const auto me = user();
    if (ids.isEmpty() || m_tenantId.isEmpty() || !m_chat || !me || !((*me).*right)())
        return std::nullopt;
    if (!m_chat->collaboration())
        return std::nullopt;
    return BulkTarget{ids, me->uid};
}

QCoro::Task<void> InboxPanel::bulkUnread()
{
    // Copied before the wait, so the message counts the rows that were sent. Unlike the other
    // actions this one asks for no right, only for a selection and a chat.
    const QStringList ids = m_selection.ids();
    if (ids.isEmpty() || !m_chat)
        co_return;
    co_await m_flows->markUnread(ids);
    SnackBar::showMessage(this, bulk_texts::unreadDone(int(ids.size())));
    exitSelection();
}

QCoro::Task<void> InboxPanel::bulkAssign()
{
    const auto target = bulkTarget(&models::AppUser::mayAssign);
    if (!target)
        co_return;
    const int n = int(target->ids.size());
    const QList<data::TeamMember> members = co_await m_flows->teamMembers();
    SheetBuilder builder = BulkChoiceSheet::assign(n, members, target->myUid);
    const QVariant chosen = co_await guarded(this, showZeryaSheet(this, builder));
    // Two empty answers differ here: an invalid QVariant means nothing was chosen and ends the
    // action with the selection kept, while a valid but empty uid means taking the assignment
    // away.
    if (!chosen.isValid())
        co_return;
    const QString uid = chosen.toString();
    QString name;
    for (const auto& m : members)
        if (m.uid == uid)
            name = m.name;
    co_await m_flows->assign(target->ids, uid, name);
    if (uid.isEmpty())
        SnackBar::showMessage(this, bulk_texts::unassigned(), SnackKind::Info, 4000);
    else
        SnackBar::showMessage(this, bulk_texts::assignedTo(n, name));
    exitSelection();
}

// Asks for the stage to move n conversations to, through m_stagePicker when one is set, else
// through the standard sheet. An empty result means nothing was chosen.
QCoro::Task<std::optional<BulkStagePick>> InboxPanel::askStage(int n)
{
    const QString title = bulk_texts::stageTitle(n);
    if (m_stagePicker) {
        auto asking = m_stagePicker(this, title, m_tenantId, m_flows->configuredStages());
        const std::optional<BulkStagePick> pick = co_await std::move(asking);
        co_return pick;
    }
    // The sheet answers through a callback, so the pick is stored in a shared slot that callback
    // and coroutine both hold. If the callback never runs, the slot stays empty.
    auto chosen = std::make_shared<std::optional<BulkStagePick>>();
    StageChosen onChosen = [chosen](std::optional<QString> stage, std::optional<QString> lostReason, bool won,
                                    QString note) {
        *chosen = BulkStagePick{stage, lostReason, won, note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
    };
    const QString tenant = m_tenantId;
    co_await StagePicker::show(this, title, std::nullopt, onChosen, tenant);
    co_return *chosen;
}

QCoro::Task<void> InboxPanel::bulkStage()
{
    const auto target = bulkTarget(&models::AppUser::maySetStage);
    if (!target)
        co_return;
    const int n = int(target->ids.size());
    const std::optional<BulkStagePick> pick = co_await guarded(this, askStage(n));
    if (!pick)
        co_return;
    // Made before the write, because once the panel is gone only locals may be used.
    const QString done = bulk_texts::stageDone(n, pick->stage.value_or(QString()));
    // The window outlives a rebuilt list: it tells of a move that ended after the panel.
    QPointer<QWidget> messenger(window());
    try {
        co_await m_flows->moveToStage(target->ids, *pick);
    } catch (const OwnerGone&) {
        if (messenger)
            SnackBar::showMessage(messenger, done);
        // Leaves without exitSelection, which would touch the panel that no longer exists.
        co_return;
    }
    SnackBar::showMessage(this, done);
    exitSelection();
}

QCoro::Task<void> InboxPanel::bulkStatus()
{
    const auto target = bulkTarget(&models::AppUser::mayChangeStatus);
    if (!target)
        co_return;
    const int n = int(target->ids.size());
    SheetBuilder builder = BulkChoiceSheet::status(n);
    const QVariant v = co_await guarded(this, showZeryaSheet(this, builder));
    if (!v.isValid())
        co_return;
    const QString key = v.toString();
    // The key serves as the label if no choice matches it, so the message is never left without a
    // status.
    QString label = key;
    for (const auto& s : bulkStatusChoices())
        if (s.key == key)
            label = s.label;
    const QString done = bulk_texts::statusDone(n, label);
    // As for a stage move: the window tells of a write that ended after the panel.
    QPointer<QWidget> messenger(window());
    try {
        co_await m_flows->setStatus(target->ids, key);
    } catch (const OwnerGone&) {
        if (messenger)
            SnackBar::showMessage(messenger, done);
        co_return;
    }
    SnackBar::showMessage(this, done);
    exitSelection();
}

} // namespace zerya::ui
