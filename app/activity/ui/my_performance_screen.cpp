/*
 * Builds one person's activity page and keeps it current. The constructor settles who is shown or
 * refuses, then creates the two controllers, the bar and the body, and starts the first load and
 * the silent refresh. Data comes by two paths: the performance controller signals its changes and
 * the targets, pay and collections blocks are redrawn from its state, while the other sections run
 * loads of their own that load() hands to that controller. Full and silent reloads share load()
 * and are skipped while one of the watched blocks is still loading. Sections the identity doesn't
 * grant stay null, so code that touches them tests the pointer first.
 */
#include "activity/ui/my_performance_screen.h"

#include "activity/ui/activity_reports_menu.h"
#include "activity/ui/ad_tracking_section.h"
#include "activity/ui/cash_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/contracts_section.h"
#include "activity/ui/interventions_section.h"
#include "activity/ui/period_targets_block.h"
#include "activity/ui/stock_section.h"
#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/rafraichissement_silencieux.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tonal_button.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <utility>

namespace zerya::ui {

namespace {

// A task that is already finished when returned. load() is a plain function returning a task, so
// it needs one to give back when there is nothing to load.
QCoro::Task<void> mpsNothing()
{
    co_return;
}

// Returns null when no screen is registered under the name, and callers then add nothing to their
// layout. Otherwise the registered screen is created as a child of the given parent, with the
// screen's context and the parameters it reads its data from.
QWidget* mpsEmbedded(const QString& name, const QVariantMap& params, const state::AppContext& context,
                     QWidget* parent)
{
    // Shown only when pay registered it: the placeholder page has no place here.
    if (!hasScreen(name))
        return nullptr;
    ScreenArgs args;
    args.context = context;
    args.params = params;
    return createScreen(name, args, parent);
}

} // namespace

// Has three outcomes: refused (a notice), nobody to show (a loader that stays), or the full page.
// The first two return before the bar's actions, the stack and the refresh exist, so m_stack,
// m_menu and m_refresh stay null there and the methods that may run in those states test for it.
MyPerformanceScreen::MyPerformanceScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("myPerformanceScreen"));
    m_documents = m_deps.documents;
    const data::CallableClient client = m_deps.client ? *m_deps.client : data::CallableClient();
    m_agentGiven = m_deps.agent.has_value();
    // The chosen agent takes precedence over the signed-in user, who is the fallback when no agent
    // was given.
    std::optional<models::AppUser> shown = m_deps.agent ? m_deps.agent : m_deps.signedIn;
    // Another user's figures (pay, cash, stock): administrators of his own
    // workspace only, whoever opened the screen.
    if (m_deps.agent
        && (!m_deps.signedIn || m_deps.signedIn->tenantId != m_deps.agent->tenantId
            || (m_deps.signedIn->uid != m_deps.agent->uid && !m_deps.signedIn->isAdmin())))
        m_refused = true;
    // A refusal leaves m_identity empty, which also turns load(), actualiser() and the silent
    // refresh into no-ops. For instance, a non-administrator opening his own uid in his workspace
    // is accepted, another uid is refused, and an administrator is refused for an agent whose
    // workspace differs from his.
    if (shown && !m_refused)
        m_identity = ActivityIdentity::from(*shown);
    // Nobody shown: the controllers hold the first loading state and never read.
    const ActivityIdentity controlled = m_identity.value_or(ActivityIdentity{});
    // Created even when refused or without anyone to show, because the header's accessors, such as
    // loading() and operations(), dereference m_performance without a test.
    m_performance = new state::MyPerformanceController(controlled, m_documents, client, m_deps.fetchOperations, this);
    m_reports = new state::ActivityReportsController(controlled, m_documents, client, this);
    // Connected before the body is built; redraw() ignores a signal that arrives while there is no
    // stack.
    connect(m_performance, &state::MyPerformanceController::changed, this, &MyPerformanceScreen::redraw);
    // A change in operations touches the collections section alone, so the target and pay widgets
    // are not rebuilt for it.
    connect(m_performance, &state::MyPerformanceController::operationsChanged, this, [this] {
        applyOperations();
        emit redrawn();
    });
    // Targets and pay are redrawn together here, while the choice between the list and the failure
    // page is left to redraw().
    connect(m_performance, &state::MyPerformanceController::targetsChanged, this, [this] {
        redrawTargets();
        redrawPay();
        emit redrawn();
    });
    connect(m_performance, &state::MyPerformanceController::loaded, this, &MyPerformanceScreen::loaded);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_bar = new ZeryaAppBar(title(), {}, nullptr, m_deps.showBack, this);
    m_bar->setObjectName(QStringLiteral("activityAppBar"));
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(m_bar);

    if (m_refused) {
        auto* refusal = new QLabel(QStringLiteral("Réservé à l'administrateur."), this);
        refusal->setObjectName(QStringLiteral("activityRefus"));
        refusal->setAlignment(Qt::AlignCenter);
        refusal->setWordWrap(true);
        refusal->setMargin(theme::space::xxl);
        theme::ZeryaTheme::setTextRole(refusal, theme::TextRole::muted);
        root->addWidget(refusal, 1);
        return;
    }
    if (!m_identity) {
        // Nobody to show: the first loading state stays.
        root->addWidget(sectionLoader(this), 1);
        return;
    }
    // The bar may come first although its menu drives the cash and stock sections: the actions
    // read m_cash and m_stock when triggered, not when created.
    buildBar();
    buildBody();
    root->addWidget(m_stack, 1);

    // Both callbacks go through a QPointer. Once the screen is gone the first does nothing and the
    // second answers true, as it does while a load is running.
    QPointer<MyPerformanceScreen> self(this);
    m_refresh = new RafraichissementSilencieux(
        this,
        [self] {
            if (self)
                self->rafraichirEnSilence();
        },
        [self] { return !self || self->blocksLoading(); });
    // The first load is a full one, with its loading states. The completion callback is empty
    // because results reach the widgets through signals and the sections themselves.
    QCoro::connect(load(false), this, [] {});
    m_refresh->demarrerBattement();
}

// m_refresh is null when the constructor stopped at the refusal or at the loader.
MyPerformanceScreen::~MyPerformanceScreen()
{
    if (m_refresh)
        m_refresh->arreterBattement();
}

QString MyPerformanceScreen::title() const
{
    if (m_agentGiven && m_deps.agent)
        return QStringLiteral("Activités - ") + m_deps.agent->displayName;
    return QStringLiteral("Activités");
}

// Needs a set m_identity, which it dereferences: the cashier and stock rights decide which report
// entries the menu gets.
void MyPerformanceScreen::buildBar()
{
    m_refreshButton = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"),
                                     QStringLiteral("activityRefresh"), 22, m_bar, true);
    connect(m_refreshButton, &QToolButton::clicked, this, &MyPerformanceScreen::actualiser);
    m_bar->addActionWidget(m_refreshButton);

    m_menuButton = iconToolButton(QStringLiteral("more_vert"), QStringLiteral("Rapports"),
                                  QStringLiteral("activityReports"), 22, m_bar, true);
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("activityReportsMenu"));
    const ActivityIdentity& id = *m_identity;
    for (const ReportMenuEntry& e : reportMenuEntries(id.isCashier(), id.stockAllowed)) {
        // An entry with an empty value stands for a separator and carries no action.
        if (e.value.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QWidgetAction* action = TwoLineMenuItem::add(m_menu, QStringLiteral("activityReport_") + e.value, e.title,
                                                     e.subtitle);
        action->setData(e.value);
        // Copied because e refers to the loop's current entry, while the lambda runs long after
        // the loop has ended.
        const QString value = e.value;
        connect(action, &QAction::triggered, this, [this, value] {
            if (value == QLatin1String("pdf"))
                QCoro::connect(reportDialog(), this, [] {});
            else if (value == QLatin1String("caisse") && m_cash)
                QCoro::connect(m_cash->rapportDepuisMenu(), this, [] {});
            else if (value == QLatin1String("stock") && m_stock)
                QCoro::connect(m_stock->rapportDepuisMenu(), this, [] {});
            else if (value == QLatin1String("poste"))
                QCoro::connect(maFicheDePoste(), this, [] {});
            else if (value == QLatin1String("manuel"))
                QCoro::connect(leManuel(), this, [] {});
        });
    }
    m_menuButton->setMenu(m_menu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_bar->addActionWidget(m_menuButton);
}

// Reads back the values stored with setData in buildBar, in menu order and without separators. The
// list is empty when the menu was never built.
QStringList MyPerformanceScreen::menuEntries() const
{
    QStringList values;
    if (!m_menu)
        return values;
    for (QAction* a : m_menu->actions())
        if (!a->isSeparator())
            values << a->data().toString();
    return values;
}

// Needs a set m_identity. The order of the two stack pages matters: the list is added first and
// the failure page second, and redraw() selects them as 0 and 1.
void MyPerformanceScreen::buildBody()
{
    const ActivityIdentity& id = *m_identity;
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("activityBody"));

    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("activityList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget(scroll);
    m_column->setObjectName(QStringLiteral("activityColumn"));
    m_column->setMaximumWidth(theme::kReadableWidth);
    // This wrapper fills the scroll area's width while m_column inside it stops at kReadableWidth,
    // so the text doesn't stretch across a wide window.
    auto* outer = new QWidget(scroll);
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(m_column);
    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    col->setSpacing(theme::space::m);

    auto* head = new QVBoxLayout;
    head->setSpacing(theme::space::xxs);
    head->addWidget(styledLabel(id.displayName, QStringLiteral("activityName"), m_column, 18, 700));
    head->addWidget(styledLabel(QStringLiteral("Vos résultats, mis à jour en direct."),
                                QStringLiteral("activityLive"), m_column, 12, 400, {}, true));
    col->addLayout(head);

    // Targets and pay each get a container of their own, so their layouts can be emptied and
    // refilled without disturbing the sections below or their position in the column.
    auto* targets = new QWidget(m_column);
    targets->setObjectName(QStringLiteral("activityTargets"));
    m_targetsBox = new QVBoxLayout(targets);
    m_targetsBox->setContentsMargins(0, 0, 0, 0);
    m_targetsBox->setSpacing(theme::space::m);
    col->addWidget(targets);

    auto* pay = new QWidget(m_column);
    pay->setObjectName(QStringLiteral("activityPay"));
    m_payBox = new QVBoxLayout(pay);
    m_payBox->setContentsMargins(0, 0, 0, 0);
    m_payBox->setSpacing(theme::space::m);
    col->addWidget(pay);

    const state::AppContext& ctx = m_deps.context;
    // Collections, contracts and ad tracking are created for every identity shown; interventions,
    // cash and stock depend on it. Collections receives no document store because
    // applyOperations() pushes the controller's figures into it.
    m_collections = new CollectionsSection(id, ctx, m_column);
    col->addWidget(m_collections);
    if (id.isHome) {
        m_interventions = new InterventionsSection(id, ctx, m_column, InterventionsSection::Deps{m_documents});
        col->addWidget(m_interventions);
    }
    if (id.isCashier()) {
        m_cash = new CashSection(id, ctx, m_column, CashSection::Deps{m_documents});
        col->addWidget(m_cash);
    }
    if (id.stockAllowed) {
        m_stock = new StockSection(id, ctx, m_column, StockSection::Deps{m_documents});
        col->addWidget(m_stock);
    }
    m_contracts = new ContractsSection(id, ctx, m_column, ContractsSection::Deps{m_documents});
    col->addWidget(m_contracts);
    AdTrackingSection::Deps adDeps;
    adDeps.documents = m_documents;
    adDeps.callable = m_deps.client;
    // Hidden by itself while the user follows no branch.
    m_ad = new AdTrackingSection(id, ctx, m_column, std::move(adDeps));
    col->addWidget(m_ad);
    // Has to follow the creation of both sections, since it links one to the other.
    m_contracts->suivre(m_ad);

    col->addWidget(styledLabel(
        QStringLiteral("Rien n'est compté à la main : chaque indicateur est mesuré depuis vos contacts, vos "
                       "encaissements et vos conversions. Ce que vous voyez ici est exactement ce que voit votre "
                       "administrateur."),
        QStringLiteral("activityClosingNote"), m_column, 12, 400, {}, true));
    col->addStretch(1);
    scroll->setWidget(outer);
    m_stack->addWidget(scroll);

    auto* failure = new QWidget(m_stack);
    failure->setObjectName(QStringLiteral("activityFailure"));
    auto* fl = new QVBoxLayout(failure);
    fl->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    fl->setSpacing(theme::space::m);
    fl->addStretch(1);
    fl->addWidget(icons::glyphLabel(u"cloud_off", {}, 48, failure), 0, Qt::AlignHCenter);
    m_failureText = new QLabel(failure);
    m_failureText->setObjectName(QStringLiteral("activityFailureText"));
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    fl->addWidget(m_failureText);
    QPushButton* retry = tonalButton(QStringLiteral("Réessayer"), u"refresh", failure);
    retry->setObjectName(QStringLiteral("activityRetry"));
    connect(retry, &QPushButton::clicked, this, &MyPerformanceScreen::actualiser);
    fl->addWidget(retry, 0, Qt::AlignHCenter);
    fl->addStretch(1);
    m_stack->addWidget(failure);

    // Draws the controller's current state at once, so the page has its loading blocks before any
    // signal arrives. It comes last because it uses the stack, the two boxes, the failure label
    // and the collections section.
    redraw();
}

// Brings the whole screen in line with the controller. The blocks are redrawn even when the
// failure page is in front, so the list is up to date when it comes back.
void MyPerformanceScreen::redraw()
{
    if (!m_stack)
        return;
    const std::optional<QString>& failure = m_performance->screenFailure();
    m_stack->setCurrentIndex(failure ? 1 : 0);
    if (failure)
        m_failureText->setText(*failure);
    redrawTargets();
    redrawPay();
    applyOperations();
    emit redrawn();
}

// Rebuilds the block from nothing on each call and leaves it in one of four states: a loader, an
// error, empty when no target is active, or one block per target period. Loading is tested first,
// so an error doesn't show during a reload.
void MyPerformanceScreen::redrawTargets()
{
    clearLayout(m_targetsBox);
    QWidget* parent = m_targetsBox->parentWidget();
    const state::MyPerformanceController& c = *m_performance;
    if (c.targetsLoading()) {
        m_targetsBox->addWidget(sectionLoader(parent));
        return;
    }
    if (c.targetsFailed()) {
        m_targetsBox->addWidget(sectionError(QStringLiteral("Objectifs illisibles"), parent));
        return;
    }
    if (!c.targets().isActive())
        return;
    // Read once, so that the day, week and month blocks are judged at the same instant even if
    // midnight passes during the loop.
    const QDateTime now = zerya::now().toLocalTime();
    for (const models::TargetPeriod p : models::kTargetPeriods) {
        // value() alone would give a default result for a period missing from the map; the empty
        // optional keeps "no result" distinct from a result of zero.
        const std::optional<models::SalesResult> result =
            c.results().contains(p) ? std::optional(c.results().value(p)) : std::nullopt;
        auto* block = new PeriodTargetsBlock(p, c.targets(), c.indicators(), result, c.reglages(), now, parent);
        block->setObjectName(QStringLiteral("activityPeriod_%1").arg(int(p)));
        // Hidden explicitly, so adding it to the layout doesn't show it and it takes up no space.
        // It still joins the layout, so the next clearLayout() finds it with the others.
        if (block->isEmpty())
            block->hide();
        m_targetsBox->addWidget(block);
    }
}

// Adds up to three widgets, the month's statement, the long-run performance and an error, each on
// its own condition. If the statement is missing after a failure but performances are there, the
// long-run block and the error both appear.
void MyPerformanceScreen::redrawPay()
{
    clearLayout(m_payBox);
    QWidget* parent = m_payBox->parentWidget();
    const std::optional<models::DecompteCommercial>& decompte = m_performance->decompte();
    const QList<QPair<QString, models::PerformanceCommercial>>& performances = m_performance->performances();
    if (decompte) {
        // The month's sales target counts sales, and the gauges above judge it
        // so; the commission's units against it would contradict them.
        models::DecompteCommercial shown = *decompte;
        // Changed on the copy only: the controller's statement, which decompte() also exposes,
        // keeps its count.
        shown.ventesMois = 0;
        const QVariantMap params{{QStringLiteral("decompte"), QVariant::fromValue(shown)},
                                 {QStringLiteral("titre"), QStringLiteral("Rémunération du mois")},
                                 {QStringLiteral("sousTitre"), QStringLiteral("Transport, fixe et commission")},
                                 {QStringLiteral("compact"), false}};
        if (QWidget* w = mpsEmbedded(QStringLiteral("SituationFinanciere"), params, m_deps.context, parent)) {
            w->setObjectName(QStringLiteral("activityPayStatement"));
            m_payBox->addWidget(w);
        }
    }
    if (!performances.isEmpty()) {
        const QVariantMap params{{QStringLiteral("lignes"), QVariant::fromValue(performances)},
                                 {QStringLiteral("titre"), QStringLiteral("Performance et évolution")},
                                 {QStringLiteral("sousTitre"), QStringLiteral("Trimestre, semestre et année en cours")}};
        if (QWidget* w = mpsEmbedded(QStringLiteral("PerformanceLongue"), params, m_deps.context, parent)) {
            w->setObjectName(QStringLiteral("activityLongRun"));
            m_payBox->addWidget(w);
        }
    }
    // The error needs both a failure and no statement. When a statement is held, a failed read
    // leaves it on screen without a notice.
    if (!decompte && m_performance->payFailed())
        m_payBox->addWidget(sectionError(QStringLiteral("Situation financière illisible"), parent));
}

// Hands over the operations with their loading and failed flags, so the section can tell an empty
// month from one not yet read. m_collections is null until buildBody() has created it.
void MyPerformanceScreen::applyOperations()
{
    if (m_collections)
        m_collections->appliquer(m_performance->operations(), m_performance->stockLeft(),
                                 m_performance->operationsLoading(), m_performance->operationsFailed());
}

// True while operations, targets, interventions or contracts are loading. A missing interventions
// section counts as idle; cash, stock and ad tracking are not consulted, so a slow read there
// doesn't hold back the next refresh.
bool MyPerformanceScreen::blocksLoading() const
{
    return m_performance->operationsLoading() || m_performance->targetsLoading() || (m_interventions && m_interventions->enChargement())
           || (m_contracts && m_contracts->enChargement());
}

void MyPerformanceScreen::actualiser()
{
    // A full reload already running shows its spinners.
    if (!m_identity || blocksLoading())
        return;
    QCoro::connect(load(false), this, [] {});
}

// A beat that falls during a load is dropped, not queued; the next one tries again.
void MyPerformanceScreen::rafraichirEnSilence()
{
    if (!m_identity || blocksLoading())
        return;
    QCoro::connect(load(true), this, [] {});
}

// Not a coroutine itself: the sections are marked as loading before the function returns, so their
// loading state doesn't wait for the controller's work.
QCoro::Task<void> MyPerformanceScreen::load(bool silencieux)
{
    if (!m_identity)
        return mpsNothing();
    // A silent load skips these marks, which leaves the sections' current figures in place while
    // new ones are read. Collections needs no mark, its flags coming from the controller.
    if (!silencieux) {
        if (m_interventions)
            m_interventions->debutRechargement();
        if (m_contracts)
            m_contracts->debutRechargement();
        if (m_ad)
            m_ad->debutRechargement();
        if (m_stock)
            m_stock->debutRechargement();
        if (m_cash)
            m_cash->debutRechargement();
    }
    // Both arguments are functions, so the controller chooses when the section loads start and
    // reads the interventions' outcome at the time it asks, not as it stands here. The second
    // answers true when there is no interventions section, so outside the home workspace that
    // section can't make it false.
    return m_performance->load(
        silencieux, [this] { return chargerSections(); },
        [this] { return !m_interventions || m_interventions->echec(); });
}

// Calling charger() starts each section's work, since QCoro tasks run up to their first wait when
// called. The reads therefore overlap, and the caller awaits the returned tasks.
std::vector<QCoro::Task<void>> MyPerformanceScreen::chargerSections()
{
    std::vector<QCoro::Task<void>> loads;
    if (m_interventions)
        loads.push_back(m_interventions->charger());
    // Contracts and ad tracking are used without a test because buildBody() creates both whenever
    // there is an identity, and load() returns early when there is none.
    loads.push_back(m_contracts->charger());
    loads.push_back(m_ad->charger());
    if (m_cash)
        loads.push_back(m_cash->charger());
    if (m_stock)
        loads.push_back(m_stock->charger());
    return loads;
}

// Leaves the document store, the functions client, the viewer, the period picker and the
// operations query unset, so the defaults described in Deps apply.
QWidget* creerMyPerformanceScreen(const ScreenArgs& args, QWidget* parent)
{
    MyPerformanceScreen::Deps deps;
    // Without an auth controller nobody is signed in: the constructor then refuses a chosen agent,
    // and shows the lasting loader when there is no agent either.
    deps.signedIn = args.context.auth ? args.context.auth->user() : std::nullopt;
    const QVariant user = args.params.value(QStringLiteral("user"));
    // A missing or empty "user" map means no agent was chosen, and the screen shows the signed-in
    // user under the plain title.
    if (user.isValid() && !user.toMap().isEmpty()) {
        const QString uid = args.params.value(QStringLiteral("uid")).toString();
        // The uid is passed separately from the map. It is what the constructor compares with the
        // signed-in user's to recognise someone opening his own figures.
        deps.agent = models::AppUser::fromMap(uid, user.toMap());
        // A user document read without its workspace: the opener's.
        if (deps.agent->tenantId.isEmpty() && deps.signedIn)
            deps.agent->tenantId = deps.signedIn->tenantId;
    }
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new MyPerformanceScreen(std::move(deps), parent);
}

} // namespace zerya::ui
