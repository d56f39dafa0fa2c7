/*
 * Builds the administrators' dashboard page and ties it to one DashboardController. Chips, menus
 * and the wheel change the controller's filters or force a load; its changed() signal redraws the
 * chips and picks the loading, error or list page, and reportShown() rebuilds the scrolled column
 * from the report. The finance, performance and agent picker blocks are built once and travel
 * between the screen and successive columns, so they must be taken out before an old column is
 * deleted. When the user is refused, the constructor stops before creating the controller, which
 * is why many methods test it first.
 */
#include "dashboard/ui/dashboard_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/operator_workspace.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "dashboard/data/agent_profile.h"
#include "dashboard/services/dashboard_csv.h"
#include "dashboard/services/dashboard_pdf.h"
#include "dashboard/ui/dashboard_sections.h"
#include "dashboard/ui/finance_section.h"
#include "dashboard/ui/meta_options_dialog.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/rafraichissement_silencieux.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/date_range_dialog.h"

#include "platform/cloud/cloud_app.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidgetAction>

namespace zerya::ui {

namespace {

// Upward wheel travel at the top of the list, in eighths of a degree, that reloads it.
constexpr int kDashPullThreshold = 240;
// The preset chips are created in this order and redrawFilters() pairs chip i with entry i, so
// both must keep the same order and length.
constexpr int kDashPresets[] = {7, 30, 90};
// The success notice of an export stays a little longer than the others.
constexpr int kDashSavedMs = 6000;

// The colour is read at the call: a label styled with this keeps it until the column is rebuilt.
QString dashHint(int px)
{
    return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(theme::ZeryaTheme::current().hint)).arg(px);
}

// Checkable by default, for the chips that show a filter as chosen; callers whose chip merely
// opens something switch that off.
QPushButton* dashChip(const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
    return chip;
}

void dashChipIcon(QPushButton* chip, const QString& icon)
{
    theme::ZeryaTheme::follow(chip, [chip, icon] {
        chip->setIcon(icons::icon(icon, theme::ZeryaTheme::current().onSurface, 16));
    });
}

} // namespace

DashboardScreen::DashboardScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_bar = new ZeryaAppBar(QStringLiteral("Tableau de bord"), {}, nullptr, m_deps.showBack, this);
    m_bar->setObjectName(QStringLiteral("dashboardAppBar"));
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(m_bar);

    // Cost prices, margins and every agent's figures: administrators only,
    // whoever opened the screen.
    if (!m_deps.user || !m_deps.user->isAdmin()) {
        // A missing user is refused like a non-administrator. Returning here leaves the bar and
        // this label: no controller is created, so no report, member list or stage list is
        // requested.
        auto* refusal = new QLabel(QStringLiteral("Réservé à l'administrateur."), this);
        refusal->setObjectName(QStringLiteral("dashboardRefus"));
        refusal->setAlignment(Qt::AlignCenter);
        refusal->setWordWrap(true);
        refusal->setMargin(theme::space::xxl);
        theme::ZeryaTheme::setTextRole(refusal, theme::TextRole::muted);
        root->addWidget(refusal, 1);
        return;
    }
    // May be empty. The finance and performance blocks, the sales card and both member loads are
    // then skipped, while the report itself is still requested.
    m_tenantId = m_deps.user->tenantId;

    m_controller = new dashboard::DashboardController(data::AnalyticsRepository(m_deps.client), this);
    buildBar();
    root->addWidget(buildFilterBar());
    root->addWidget(theme::ZeryaTheme::divider(this));

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("dashboardBody"));
    m_loadingPage = loadingPage(m_stack, QStringLiteral("dashboardLoading"));
    m_stack->addWidget(m_loadingPage);

    auto* retry = new QPushButton(QStringLiteral("Réessayer"));
    retry->setObjectName(QStringLiteral("dashboardRetry"));
    theme::ZeryaTheme::makeFilled(retry);
    theme::ZeryaTheme::follow(retry, [retry] { retry->setIcon(icons::icon(u"refresh", theme::onBrandRed(), 18)); });
    // A plain load is enough: a failed answer is not put in the cache, so the lookup misses and
    // the request is sent again.
    connect(retry, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    m_errorPage = messageView(QStringLiteral("error_outline"), QStringLiteral("Rapport indisponible"), QString(), retry,
                              m_stack, QStringLiteral("dashboardError"));
    // messageView() names its text label by adding "Text" to the page's name, so "dashboardError"
    // gives "dashboardErrorText". Changing one name without the other breaks this lookup, and
    // redrawState() writes through the pointer.
    m_errorText = m_errorPage->findChild<QLabel*>(QStringLiteral("dashboardErrorText"));
    m_stack->addWidget(m_errorPage);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("dashboardList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter goes on the viewport because that is the widget a scroll area receives wheel
    // events through; eventFilter() compares against the same object.
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll);
    root->addWidget(m_stack, 1);

    if (!m_tenantId.isEmpty()) {
        // The finance block starts on the controller's period so that both describe the same days;
        // setRange() keeps them together afterwards.
        const dashboard::DashboardPeriod range = m_controller->range();
        m_finance = new dashboard::FinanceSection(m_tenantId, range.start, range.end, this, m_deps.documents,
                                                  m_deps.client);
        // Until a column takes it, the block is a child of the screen outside any layout; left
        // visible, it would be drawn over the other content.
        m_finance->hide();
        // Built once: its period and figures stay while the column is rebuilt.
        ScreenArgs args;
        args.context = m_deps.context;
        args.params = {{QStringLiteral("tenantId"), m_tenantId}};
        // Created by name and tested for null, so the dashboard still works when no such block
        // comes back.
        m_performance = createScreen(QStringLiteral("PerformanceSection"), args, this);
        if (m_performance)
            m_performance->hide();
    }
    // Kept outside the column like the two blocks above, so the loaded team and the busy state of
    // its chips survive a rebuild. The first redrawPicker() fills it with the empty-team text.
    m_picker = new QWidget(this);
    m_picker->setObjectName(QStringLiteral("dashboardAgentPicker"));
    m_pickerLayout = new QVBoxLayout(m_picker);
    m_pickerLayout->setContentsMargins(0, 0, 0, 0);
    m_picker->hide();
    redrawPicker();

    // Both connections must exist before refresh() is called below: it emits changed() before its
    // first suspension, and that first emission would otherwise be lost.
    connect(m_controller, &dashboard::DashboardController::changed, this, [this] {
        redrawFilters();
        redrawState();
    });
    connect(m_controller, &dashboard::DashboardController::reportShown, this, [this] {
        rebuildColumn();
        redrawState();
    });

    // The first callable starts a silent load; the second answers true when the screen is gone or
    // when a load of either kind is already running. Both hold a QPointer, so they can be called
    // after the screen's end.
    QPointer<DashboardScreen> self(this);
    m_refresh = new RafraichissementSilencieux(
        this,
        [self] {
            if (self && self->m_controller)
                self->m_controller->rafraichirEnSilence();
        },
        [self] { return !self || self->m_controller->isLoading() || self->m_controller->silentRunning(); });

    // First drawing, before any answer: the list gets a column with the empty message, and the
    // controller's initial loading flag puts the loading page in front of it.
    rebuildColumn();
    redrawFilters();
    redrawState();
    if (!m_tenantId.isEmpty()) {
        // These two run beside the report load, and nothing waits for them: the filter chips and
        // the picker fill in whenever their answers come.
        loadFilters();
        loadPicker();
    }
    m_controller->refresh();
    m_refresh->demarrerBattement();
}

DashboardScreen::~DashboardScreen()
{
    // A refused screen never started the timer, hence the test.
    if (m_refresh)
        m_refresh->arreterBattement();
}

void DashboardScreen::buildBar()
{
    m_refreshButton = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"),
                                     QStringLiteral("dashboardRefresh"), 22, m_bar, true);
    connect(m_refreshButton, &QToolButton::clicked, this, &DashboardScreen::forceRefresh);
    m_bar->addActionWidget(m_refreshButton);

    m_exportButton = iconToolButton(QStringLiteral("share"), QStringLiteral("Exporter"),
                                    QStringLiteral("dashboardExport"), 22, m_bar, true);
    m_exportMenu = new QMenu(m_exportButton);
    m_exportMenu->setObjectName(QStringLiteral("dashboardExportMenu"));
    struct Entry {
        const char* value;
        const char* title;
        const char* subtitle;
    };
    // The value makes both the action's object name and the choice passed to exportReport(). That
    // method writes the CSV for whatever is neither "pdf" nor "meta", so a new entry needs its own
    // branch there.
    static const Entry entries[] = {{"pdf", "Rapport PDF", "À présenter ou archiver"},
                                    {"csv", "Excel / CSV", "Toutes les tables, retraitables"},
                                    {"meta", "Événements Meta", "À importer dans Events Manager"}};
    for (const Entry& e : entries) {
        const QString value = QString::fromUtf8(e.value);
        QWidgetAction* action =
            TwoLineMenuItem::add(m_exportMenu, QStringLiteral("dashboardExport_") + value, QString::fromUtf8(e.title),
                                 QString::fromUtf8(e.subtitle));
        connect(action, &QAction::triggered, this, [this, value] { exportReport(value); });
    }
    m_exportButton->setMenu(m_exportMenu);
    // A click opens the menu straight away; the button has no action of its own.
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_bar->addActionWidget(m_exportButton);
}

QWidget* DashboardScreen::buildFilterBar()
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    h->setSpacing(0);

    m_periodChip = dashChip(QStringLiteral("dashboardPeriod"), row);
    // This chip opens a dialog and has no chosen state to show.
    m_periodChip->setCheckable(false);
    dashChipIcon(m_periodChip, QStringLiteral("calendar_today"));
    connect(m_periodChip, &QPushButton::clicked, this, [this] { chooseCustomRange(); });
    h->addWidget(m_periodChip);
    h->addSpacing(theme::space::s);
    for (const int days : kDashPresets) {
        // The gap goes before each preset but the first, whose spacing was added above.
        if (days != kDashPresets[0])
            h->addSpacing(theme::space::tight);
        QPushButton* chip = dashChip(QStringLiteral("dashboardPreset_%1").arg(days), row);
        chip->setText(QStringLiteral("%1 j").arg(days));
        connect(chip, &QPushButton::clicked, this, [this, days] {
            choosePreset(days);
            redrawFilters(); // a click toggles the chip: the state decides
        });
        h->addWidget(chip);
        m_presetChips << chip;
    }

    m_agentChip = dashChip(QStringLiteral("dashboardAgentFilter"), row);
    dashChipIcon(m_agentChip, QStringLiteral("person"));
    connect(m_agentChip, &QPushButton::clicked, this, [this] {
        // The click has already toggled the chip. It is put back to the real state before the menu
        // opens, because exec() blocks until the menu closes and a dismissed menu changes no
        // filter.
        redrawFilters();
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("dashboardAgentMenu"));
        menu.addAction(QStringLiteral("Tous les agents"), this, [this] { chooseAgent(std::nullopt); });
        for (const Member& m : m_members) {
            // Copied, so the callback does not refer to an entry of m_members, a list that
            // loadFilters() may extend while the menu is open.
            const QString uid = m.uid;
            menu.addAction(m.name, this, [this, uid] { chooseAgent(uid); });
        }
        menu.exec(m_agentChip->mapToGlobal(QPoint(0, m_agentChip->height())));
    });
    m_stageChip = dashChip(QStringLiteral("dashboardStageFilter"), row);
    dashChipIcon(m_stageChip, QStringLiteral("timeline"));
    connect(m_stageChip, &QPushButton::clicked, this, [this] {
        redrawFilters();
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("dashboardStageMenu"));
        menu.addAction(QStringLiteral("Toutes les étapes"), this, [this] { chooseStage(std::nullopt); });
        for (const QString& name : m_stageNames)
            menu.addAction(name, this, [this, name] { chooseStage(name); });
        menu.exec(m_stageChip->mapToGlobal(QPoint(0, m_stageChip->height())));
    });
    h->addSpacing(theme::space::s);
    h->addWidget(m_agentChip);
    h->addSpacing(theme::space::s);
    h->addWidget(m_stageChip);
    h->addStretch(1);

    // The chips sit in a strip of fixed height that scrolls sideways, so a narrow window does not
    // squeeze them or wrap them onto a second line.
    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("dashboardFilterBar"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(50);
    StripScroller::install(strip);
    strip->setWidget(row);
    return strip;
}

// Writes the chips and bar buttons from the controller's state and the two loaded lists. It
// changes no filter, so it can be called at any time, notably to undo the toggle a click leaves on
// a chip.
void DashboardScreen::redrawFilters()
{
    if (!m_controller)
        return;
    const dashboard::DashboardPeriod range = m_controller->range();
    m_periodChip->setText(dashboard::periodLabel(range));
    // The presets are worked out again for the present day. A range chosen yesterday ends 24 hours
    // before today's preset, which is not under 24, so its chip is unchecked at the next redraw
    // after midnight.
    const QDateTime now = zerya::now();
    for (int i = 0; i < m_presetChips.size(); ++i)
        m_presetChips[i]->setChecked(dashboard::presetSelected(range, dashboard::presetRange(kDashPresets[i], now)));

    const std::optional<QString>& agent = m_controller->agentUid();
    QString agentLabel = QStringLiteral("Tous les agents");
    if (agent) {
        for (const Member& m : m_members)
            if (m.uid == *agent)
                agentLabel = m.name;
    }
    m_agentChip->setText(agentLabel);
    m_agentChip->setChecked(agent.has_value());
    // Hidden as long as no member is known, that is until loadFilters() succeeds; the stage chip
    // below follows the same rule.
    m_agentChip->setVisible(!m_members.isEmpty());

    const std::optional<QString>& stage = m_controller->stage();
    m_stageChip->setText(stage ? *stage : QStringLiteral("Toutes les étapes"));
    m_stageChip->setChecked(stage.has_value());
    m_stageChip->setVisible(!m_stageNames.isEmpty());

    m_refreshButton->setEnabled(!m_controller->isLoading());
    const bool exporting = m_controller->exporting();
    // Exporting needs a report in hand and no other export running. A load in progress does not
    // disable it, as the previous report is still held.
    m_exportButton->setEnabled(m_controller->report().has_value() && !exporting);
    // A still frame of the ring replaces the icon during an export; the redraw that follows
    // setExporting(false) brings the icon back.
    if (exporting)
        m_exportButton->setIcon(QIcon(ProgressRing::frame(20, 2, theme::onBrandRed(), 0)));
    else
        m_exportButton->setIcon(icons::icon(u"share", theme::ZeryaTheme::current().appBarForeground, 22));
}

// The order of the tests sets the priority: loading hides an earlier error, and an error hides the
// list even when an older report is still held. The pages are switched, not rebuilt.
void DashboardScreen::redrawState()
{
    if (!m_controller)
        return;
    if (m_controller->isLoading()) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (m_controller->error()) {
        m_errorText->setText(*m_controller->error());
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        m_stack->setCurrentWidget(m_scroll);
    }
    emit redrawn();
}

// Takes the long-lived blocks back from the column they were placed in. A widget is deleted with
// its parent, so a block left there would die with the old column and lose its period and figures.
// Blocks that are null or already under the screen are passed over.
void DashboardScreen::detachBlocks()
{
    for (QWidget* block : {m_performance.data(), m_finance.data(), m_picker.data()}) {
        if (block && block->parent() != this) {
            block->hide();
            block->setParent(this);
        }
    }
}

void DashboardScreen::rebuildColumn()
{
    // Must come before the old column is scheduled for deletion.
    detachBlocks();
    if (QWidget* old = m_scroll->takeWidget()) {
        // Deleted later, and kept under the screen so that it goes with it
        // all the same.
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }

    // Filled first and handed to the scroll area at the very end, which then owns it: QScrollArea
    // expects the widget's layout to be in place before setWidget().
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("dashboardColumn"));
    auto* v = new QVBoxLayout(m_column);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::dashboardFoot);
    v->setSpacing(0);

    const std::optional<models::AnalyticsReport>& report = m_controller->report();
    const QString emptyTitle = QStringLiteral("Aucune activité sur cette période");
    const QString emptyText = QStringLiteral("Élargissez les dates ou retirez les filtres.");
    // A period without conversations still has its sales, cash and targets:
    // the business's blocks show whenever the workspace is known.
    const bool businessOnly = report && report->isEmpty() && !m_tenantId.isEmpty();
    // Three cases lead here or to the message. A report with conversations is shown in full; an
    // empty one is shown without its conversation part if the workspace is known; an empty one
    // without a workspace, or no report yet, falls to the else branch.
    if (report && (!report->isEmpty() || businessOnly)) {
        if (report->partial) {
            v->addWidget(partialBanner(m_column));
            v->addSpacing(theme::space::m);
        }
        dashboard::DashboardSections::Blocks blocks;
        blocks.performance = m_performance;
        blocks.finance = m_finance;
        if (!m_tenantId.isEmpty())
            blocks.salesTrendCard = salesTrendCard(m_column);
        blocks.agentPicker = m_picker;
        blocks.withoutConversations = businessOnly;
        // With no tracked subscriber, the loyalty block is not created and its slot keeps its
        // default.
        if (report->fidelisation.tracked != 0)
            blocks.loyalty = loyaltyBlock(*report, m_column);
        // The callback is stored in a child widget, so it checks that the screen still exists
        // before calling it.
        QPointer<DashboardScreen> self(this);
        blocks.openAgent = [self](const QString& uid, const QString& name) {
            if (self)
                self->openAgent(uid, name);
        };
        v->addWidget(new dashboard::DashboardSections(*report, std::move(blocks), m_column));

        auto* footer = new QLabel(QStringLiteral("Analysé : %1 conversations, %2 messages · Généré le %3")
                                      .arg(report->scannedConversations)
                                      .arg(report->scannedMessages)
                                      .arg(dashboard::stamp(report->generatedAt)),
                                  m_column);
        footer->setObjectName(QStringLiteral("dashboardFooter"));
        footer->setWordWrap(true);
        footer->setStyleSheet(dashHint(theme::text::caption));
        v->addWidget(footer);
        v->addStretch(1);
        // The blocks were hidden when detached. Those now under another parent have been placed
        // and can be shown again; one still directly under the screen has no place in the column
        // and stays hidden.
        for (QWidget* block : {m_performance.data(), m_finance.data(), m_picker.data()})
            if (block && block->parent() != this)
                block->show();
    } else {
        // Loyalty figures come from subscription end dates, not from conversations, so they are
        // worth showing even when the report is otherwise empty.
        if (report && report->fidelisation.tracked != 0) {
            v->addWidget(new dashboard::sections::Section(
                QStringLiteral("Fidélisation des abonnés"),
                QStringLiteral("Dérivée des dates de fin d'abonnement — mise à jour automatiquement à chaque "
                               "réabonnement Dosra"),
                loyaltyBlock(*report, m_column), m_column));
        }
        // Alone, the message stands in the middle of the body.
        const bool alone = !(report && report->fidelisation.tracked != 0);
        // Alone, the message takes the free height with a stretch of 1 and centres itself in it;
        // below the loyalty section it keeps its natural height and the stretch added after it
        // fills the rest.
        v->addWidget(messageView(QStringLiteral("insights"), emptyTitle, emptyText, nullptr, m_column,
                                 QStringLiteral("dashboardEmpty")),
                     alone ? 1 : 0);
        if (!alone)
            v->addStretch(1);
    }
    m_scroll->setWidget(m_column);
}

// Shared by the error page and the empty column. The page's name is the root of its labels' names,
// with "Title" and "Text" added, and other code finds the labels by them. The equal stretches
// above and below centre the content.
QWidget* DashboardScreen::messageView(const QString& icon, const QString& title, const QString& text, QWidget* button,
                                      QWidget* parent, const QString& name)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    outer->addStretch(1);
    auto* iconLabel = new QLabel(page);
    iconLabel->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::follow(iconLabel, [iconLabel, icon] {
        iconLabel->setPixmap(icons::pixmap(icon, theme::ZeryaTheme::current().hint, 46));
    });
    outer->addWidget(iconLabel);
    outer->addSpacing(theme::space::m);
    auto* titleLabel = new QLabel(title, page);
    titleLabel->setObjectName(name + QStringLiteral("Title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:600;").arg(theme::text::subtitle));
    outer->addWidget(titleLabel);
    outer->addSpacing(theme::space::xs);
    auto* textLabel = new QLabel(text, page);
    textLabel->setObjectName(name + QStringLiteral("Text"));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(textLabel, theme::TextRole::muted);
    outer->addWidget(textLabel);
    if (button) {
        outer->addSpacing(theme::space::l);
        // The caller may create the button without a parent; from here the page owns it.
        button->setParent(page);
        outer->addWidget(button, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    return page;
}

QWidget* DashboardScreen::partialBanner(QWidget* parent)
{
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("dashboardPartial"));
    QColor fill = dashboard::sections::orange();
    fill.setAlphaF(0.12);
    QColor border = dashboard::sections::orange();
    border.setAlphaF(0.40);
    // The rule names this one frame because QLabel derives from QFrame: a plain QFrame rule would
    // also draw the fill and border around the icon and the text inside.
    banner->setStyleSheet(QStringLiteral("QFrame#dashboardPartial{background:%1;border:1px solid %2;border-radius:%3px;}")
                              .arg(theme::css(fill), theme::css(border))
                              .arg(theme::radius::l));
    auto* h = new QHBoxLayout(banner);
    h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::s);
    auto* icon = new QLabel(banner);
    icon->setPixmap(icons::pixmap(u"warning_amber", dashboard::sections::orange(), 20));
    icon->setAlignment(Qt::AlignTop);
    h->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Plafond d'analyse atteint : les chiffres sont un minimum. Réduisez la "
                                           "période pour un total exact."),
                            banner);
    text->setObjectName(QStringLiteral("dashboardPartialText"));
    text->setWordWrap(true);
    h->addWidget(text, 1);
    return banner;
}

// A shortcut, not a figure: the card shows fixed text and opens the sales page by name, passing on
// the screen's own context. It needs nothing from the report, so it can be built for an empty
// period.
QWidget* DashboardScreen::salesTrendCard(QWidget* parent)
{
    auto* card = new TapFrame(parent);
    card->setObjectName(QStringLiteral("dashboardSalesTrend"));
    card->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#dashboardSalesTrend{background:%1;border:none;border-radius:%2px;}")
            .arg(theme::css(t.surface))
            .arg(theme::radius::l);
    });
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    auto* icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(u"pie_chart", dashboard::sections::red(), 28));
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(QStringLiteral("Tendance des ventes"), card);
    title->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:600;").arg(theme::text::subtitle));
    texts->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Le chiffre mois par mois, la part de chaque catégorie, et le suivi d'un "
                                           "produit en particulier"),
                            card);
    text->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(text, theme::TextRole::hint);
    texts->addWidget(text);
    h->addLayout(texts, 1);
    auto* chevron = new QLabel(card);
    theme::ZeryaTheme::follow(chevron, [chevron] {
        chevron->setPixmap(icons::pixmap(u"chevron_right", theme::ZeryaTheme::current().hint, 22));
    });
    h->addWidget(chevron);
    QPointer<DashboardScreen> self(this);
    card->onTap = [self] {
        if (!self)
            return;
        ScreenArgs args;
        args.showBack = true;
        args.context = self->m_deps.context;
        openPage(QStringLiteral("SalesTrendScreen"), args, self);
    };
    return card;
}

QWidget* DashboardScreen::loyaltyBlock(const models::AnalyticsReport& report, QWidget* parent)
{
    // The client base's block, by name: its relaunches only in the operator's own workspace.
    ScreenArgs args;
    args.context = m_deps.context;
    // The figures travel as a generic map because the block is created by name and its class is
    // not known here. The relaunch permission depends on the user's workspace, not on the report.
    args.params = {{QStringLiteral("fidelisation"), dashboard::fidelisationMap(report.fidelisation)},
                   {QStringLiteral("canRelaunch"), isOperatorWorkspace(m_deps.user ? &*m_deps.user : nullptr)}};
    QWidget* block = createScreen(QStringLiteral("FidelisationSection"), args, parent);
    block->setObjectName(QStringLiteral("dashboardLoyalty"));
    // The signal is looked up at run time for the same reason; indexOfSignal() gives -1 when the
    // block has none, and no connection is made. The string form of connect() needs
    // loyaltyReload() to remain a slot with exactly this signature.
    if (block->metaObject()->indexOfSignal("rechargementDemande()") >= 0)
        QObject::connect(block, SIGNAL(rechargementDemande()), this, SLOT(loyaltyReload()));
    return block;
}

void DashboardScreen::loyaltyReload()
{
    // Forced, because a plain load would find the current signature in the cache and show the same
    // figures again.
    forceRefresh();
}

// Rebuilds the picker from m_pickerMembers and m_agentBusy. It runs at construction, when the team
// arrives, and on both sides of opening an agent.
void DashboardScreen::redrawPicker()
{
    if (!m_picker)
        return;
    while (QLayoutItem* item = m_pickerLayout->takeAt(0)) {
        // Deleted later, not now: a click on a chip runs openAgent(), which calls this before its
        // first suspension, so the chip being removed may be the one still emitting clicked().
        if (QWidget* w = item->widget())
            w->deleteLater();
        // takeAt() gives up the layout item, which must be freed apart from its widget.
        delete item;
    }
    if (m_pickerMembers.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucun compte dans l'équipe."), m_picker);
        none->setObjectName(QStringLiteral("dashboardPickerEmpty"));
        none->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;")
                                .arg(theme::css(theme::ZeryaTheme::current().hint)));
        m_pickerLayout->addWidget(none);
        return;
    }
    auto* chips = new QWidget(m_picker);
    auto* flow = new FlowLayout(chips, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_pickerMembers.size(); ++i) {
        const Member member = m_pickerMembers.at(i);
        QPushButton* chip = dashChip(QStringLiteral("dashboardPickerChip%1").arg(i), chips);
        chip->setCheckable(false);
        chip->setText(member.name);
        dashChipIcon(chip, QStringLiteral("insights"));
        // While one agent is being opened the whole row is disabled, which shows the user the lock
        // openAgent() holds.
        chip->setEnabled(!m_agentBusy);
        connect(chip, &QPushButton::clicked, this, [this, member] { openAgent(member.uid, member.name); });
        flow->addWidget(chip);
    }
    m_pickerLayout->addWidget(chips);
}

void DashboardScreen::choosePreset(int days)
{
    if (m_controller)
        setRange(dashboard::presetRange(days, zerya::now()));
}

// The finance block is told first because the controller may answer from its cache and rebuild the
// column before setRange() returns; the block then already has the right period. The cast yields
// null when there is no finance block.
void DashboardScreen::setRange(const dashboard::DashboardPeriod& range)
{
    // The finance block keeps its live year and follows the period.
    if (auto* finance = qobject_cast<dashboard::FinanceSection*>(m_finance.data()))
        finance->setPeriod(range.start, range.end);
    m_controller->setRange(range);
}

QCoro::Task<void> DashboardScreen::chooseCustomRange()
{
    if (!m_controller)
        co_return;
    const QDate today = zerya::now().toLocalTime().date();
    // The earliest day offered is 1 January three years back: on 10 March 2026 that is 1 January
    // 2023. The latest is today.
    const QDate first(today.year() - 3, 1, 1);
    const dashboard::DashboardPeriod current = m_controller->range();
    const DateRange initial{current.start, current.end};
    const QPointer<DashboardScreen> self(this);
    std::optional<DateRange> chosen;
    // A supplied picker replaces the dialog entirely; both ways end in the same optional, empty
    // when nothing was chosen.
    if (m_deps.pickRange) {
        auto pick = m_deps.pickRange(this, first, today, initial);
        chosen = co_await std::move(pick);
    } else {
        auto* dialog = new DateRangeDialog(QStringLiteral("Période à analyser"), first, today, initial, window());
        dialog->setObjectName(QStringLiteral("dashboardRangeDialog"));
        dialog->confirmButton()->setText(QStringLiteral("Appliquer"));
        const QPointer<DateRangeDialog> guard(dialog);
        // Shared between the callback and this coroutine, so the range is copied out while the
        // dialog exists and can be read after the wait even if the dialog has been destroyed.
        auto picked = std::make_shared<std::optional<DateRange>>();
        std::function<void(int)> read = [guard, picked](int r) {
            if (r == QDialog::Accepted && guard)
                *picked = guard->range();
        };
        auto run = runAlertDialog(dialog, std::move(read));
        const int result = co_await std::move(run);
        if (result == QDialog::Accepted)
            chosen = *picked;
    }
    endIfGone(self);
    // A cancelled choice leaves the filters as they are and starts no load.
    if (!chosen || !m_controller)
        co_return;
    // Just the days are kept; pickedRange() sets the hours. A choice from 3 to 5 March covers 3
    // March 00:00:00 to 5 March 23:59:59, whatever times the picker returned.
    setRange(dashboard::pickedRange(chosen->start.toLocalTime().date(), chosen->end.toLocalTime().date()));
    redrawFilters();
}

// An empty uid lifts the filter, as an empty stage does in chooseStage(). The redraw comes from
// the controller's changed() signal.
void DashboardScreen::chooseAgent(std::optional<QString> uid)
{
    if (m_controller)
        m_controller->setAgent(std::move(uid));
}

void DashboardScreen::chooseStage(std::optional<QString> stage)
{
    if (m_controller)
        m_controller->setStage(std::move(stage));
}

// Common path of the refresh button, the wheel pull and the loyalty block. It empties the cached
// reports of the other filters too.
void DashboardScreen::forceRefresh()
{
    if (m_controller)
        m_controller->refresh(true);
}

// Fills the agent and stage menus. The entries are appended without clearing the lists, so calling
// it a second time on the same screen would double them.
QCoro::Task<void> DashboardScreen::loadFilters()
{
    const QPointer<DashboardScreen> self(this);
    std::shared_ptr<cloud::DocumentStore> store = m_deps.documents ? m_deps.documents : cloud::cloudServices().documents;
    const data::CollaborationRepository team(m_tenantId, store);
    const data::StageRepository stages(m_tenantId, store);
    // Both asked together, both awaited: the repositories live in this frame.
    auto membersTask = team.teamMembers();
    auto stagesTask = stages.fetch();
    QList<data::TeamMember> members;
    QList<models::SaleStage> list;
    QString failure;
    // Each wait has its own try block so that a failure of the first does not skip the second:
    // leaving early would destroy the stage repository while its request is still running.
    try {
        members = co_await std::move(membersTask);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    try {
        list = co_await std::move(stagesTask);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    // Both or neither: if one request fails, the other's good answer is dropped as well.
    if (failure.isEmpty()) {
        for (const data::TeamMember& m : members)
            m_members << Member{m.name, m.uid};
        for (const models::SaleStage& s : list)
            m_stageNames << s.name;
    } else {
        // Both lists stay empty: the agent and stage filters stay hidden.
        zlog("[DASHBOARD]", QStringLiteral("filtres illisibles : ") + failure);
    }
    // Makes the two chips visible now that their lists have entries.
    redrawFilters();
    emit filtersLoaded();
}

// Reads the team separately from loadFilters() and keeps it in its own list, so a failure to read
// the stages does not empty the picker.
QCoro::Task<void> DashboardScreen::loadPicker()
{
    std::shared_ptr<cloud::DocumentStore> store = m_deps.documents ? m_deps.documents : cloud::cloudServices().documents;
    const data::CollaborationRepository team(m_tenantId, store);
    auto task = team.teamMembers();
    const Attempt<QList<data::TeamMember>> members = co_await attempt(this, std::move(task));
    // On a failure "Aucun compte dans l'équipe." stays.
    if (members) {
        m_pickerMembers.clear();
        for (const data::TeamMember& m : *members)
            m_pickerMembers << Member{m.name, m.uid};
    }
    redrawPicker();
    emit pickerLoaded();
}

// The texts are taken by value because the coroutine outlives the click: the chip whose callback
// holds them is deleted during the wait, and references would dangle.
QCoro::Task<void> DashboardScreen::openAgent(QString uid, QString name)
{
    // One agent at a time: the flag goes up before the profile is read and comes down once the
    // sheet's task has ended, so a second request in between is ignored.
    if (m_agentBusy)
        co_return;
    m_agentBusy = true;
    redrawPicker();
    const QString tenantId = m_tenantId;
    QString failure;
    auto read = data::readAgentProfile(m_deps.documents, tenantId, uid);
    const Attempt<std::optional<QVariantMap>> document = co_await attempt(this, std::move(read));
    // This tests whether the read worked, not whether a profile was found: a missing document is
    // an empty optional, passed on with the agent's name to build the map.
    if (document) {
        ScreenArgs args;
        args.showBack = true;
        args.context = m_deps.context;
        args.params = {{QStringLiteral("uid"), uid},
                       {QStringLiteral("user"), data::agentProfileMap(*document, tenantId, name)}};
        // The activity screen of one agent; it names the user it is built for.
        auto page = openSheet(QStringLiteral("MyPerformanceScreen"), args, QPointer<QWidget>(this));
        const Attempt<void> shown = co_await attempt(this, std::move(page));
        if (!shown)
            failure = errorText(shown.error());
    } else {
        failure = errorText(document.error());
    }
    // A failed read and a failed sheet share this one notice; the lock is released below in both
    // cases.
    if (!failure.isEmpty())
        SnackBar::failure(this, QStringLiteral("Fiche de ") + name + QStringLiteral(" illisible : ") + failure);
    m_agentBusy = false;
    redrawPicker();
}

QCoro::Task<void> DashboardScreen::exportReport(QString choice)
{
    // Nothing to export without a report, and a second export is refused while one runs. The flag
    // lives in the controller, whose signal also disables the button.
    if (!m_controller || !m_controller->report() || m_controller->exporting())
        co_return;
    m_controller->setExporting(true);
    // A copy, so a filter change or a refresh during the export does not alter the figures of the
    // file being written.
    const models::AnalyticsReport report = *m_controller->report();
    const QString tenantId = m_tenantId;
    const QPointer<DashboardScreen> self(this);
    QString path;
    QString failure;
    namespace rx = dashboard::ReportExport;
    // The options are the screen's answer, asked before the file's work, which goes on if the screen goes.
    std::optional<rx::MetaOptions> options;
    if (choice == QLatin1String("meta")) {
        auto ask = askMetaOptions(this);
        const Attempt<std::optional<rx::MetaOptions>> chosen = co_await attempt(this, std::move(ask));
        // Two levels of answer: the outer one says whether asking worked, the inner one whether
        // the user confirmed. Cancelling must lower the exporting flag here because it skips the
        // end of the method.
        if (chosen && !*chosen) {
            // Cancelled: no file and no notice.
            m_controller->setExporting(false);
            co_return;
        }
        if (chosen)
            options = *chosen;
        else
            failure = errorText(chosen.error());
    }
    try {
        if (choice == QLatin1String("pdf")) {
            auto build = rx::pdfReport(report, tenantId);
            const QByteArray bytes = co_await std::move(build);
            auto save = rx::saveAndOpen(bytes, rx::fileName(report, rx::ExportKind::pdf), m_deps.openUrl);
            path = co_await std::move(save);
        } else if (choice == QLatin1String("meta")) {
            // The options are missing here only when asking for them failed; that failure is
            // already recorded and is reported below, with no file written.
            if (options) {
                const QByteArray bytes =
                    rx::utf8Bytes(rx::csvMeta(report, options->currency, options->leads, options->value));
                auto save = rx::saveAndOpen(bytes, rx::fileName(report, rx::ExportKind::meta), m_deps.openUrl);
                path = co_await std::move(save);
            }
        } else {
            const QByteArray bytes = rx::utf8Bytes(rx::csvSummary(report, tenantId));
            auto save = rx::saveAndOpen(bytes, rx::fileName(report, rx::ExportKind::csv), m_deps.openUrl);
            path = co_await std::move(save);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    // An empty path without a failure shows no notice.
    if (!failure.isEmpty())
        SnackBar::failure(this, QStringLiteral("Export impossible : ") + failure);
    else if (!path.isEmpty())
        SnackBar::showMessage(this, QStringLiteral("Enregistré : ") + path, SnackKind::Success, kDashSavedMs, true);
    if (m_controller)
        m_controller->setExporting(false);
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The cast is valid because the event type was tested just above.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        // Travel counts upward and with the list already at its top. A usual wheel notch is 120,
        // so two in a row reach 240 and force a reload; a downward turn, or one while the list is
        // scrolled, starts the count again from zero.
        if (dy > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            m_pullTravel += dy;
            if (m_pullTravel >= kDashPullThreshold && m_controller && !m_controller->isLoading()) {
                m_pullTravel = 0;
                forceRefresh();
            }
        } else {
            m_pullTravel = 0;
        }
    }
    // The event is passed on, not consumed, so the list scrolls as usual.
    return QWidget::eventFilter(watched, event);
}

// Builds the screen from generic arguments. Without a session the user is empty and the
// constructor shows the refusal. The dependencies not set here keep their defaults; with no
// document store, for instance, the member and stage loads use the application's own.
QWidget* creerDashboardScreen(const ScreenArgs& args, QWidget* parent)
{
    DashboardScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new DashboardScreen(std::move(deps), parent);
}

} // namespace zerya::ui
