#include "activity/ui/my_performance_screen.h"

#include "activity/data/sales_results_repository.h"
#include "activity/ui/activity_reports_menu.h"
#include "activity/ui/ad_tracking_section.h"
#include "activity/ui/cash_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/contracts_section.h"
#include "activity/ui/interventions_section.h"
#include "activity/ui/period_targets_block.h"
#include "activity/ui/stock_section.h"
#include "attendance/data/presence_repository.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "pay/data/commercial_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "targets/target_repository.h"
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

const QString mpsEchecLecture = QStringLiteral("Lecture impossible. Vérifiez votre connexion, puis réessayez.");

// The three long-run performances asked together, kept in their order when
// their list of agents is not empty.
QCoro::Task<QList<QPair<QString, models::PerformanceCommercial>>> mpsPerformances(data::CommercialRepository repo,
                                                                                   QString uid)
{
    QCoro::Task<models::ResultatPerformances> trimestre = repo.performance(QStringLiteral("trimestre"), uid);
    QCoro::Task<models::ResultatPerformances> semestre = repo.performance(QStringLiteral("semestre"), uid);
    QCoro::Task<models::ResultatPerformances> annee = repo.performance(QStringLiteral("annee"), uid);
    QList<models::ResultatPerformances> replies;
    replies << co_await std::move(trimestre);
    replies << co_await std::move(semestre);
    replies << co_await std::move(annee);
    QList<QPair<QString, models::PerformanceCommercial>> lines;
    for (const models::ResultatPerformances& r : replies)
        if (!r.agents.isEmpty())
            lines << qMakePair(r.libelle, r.agents.first());
    co_return lines;
}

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

// The call's task with the repository it runs on: a bounded read goes on
// after its waiter gave up, and must not outlive its repository.
template<class T, class Repo, class Call>
QCoro::Task<T> mpsHeld(Repo repo, Call call)
{
    QCoro::Task<T> running = call(std::as_const(repo));
    co_return co_await std::move(running);
}

} // namespace

// The month's operations query, run once and waited for by two loaders.
struct MyPerformanceScreen::OpsShared {
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    std::optional<data::OperationsLues> value;

    static QCoro::Task<void> run(QCoro::Task<data::OperationsLues> read, std::shared_ptr<OpsShared> self)
    {
        try {
            self->value = co_await std::move(read);
            self->done->finish();
        } catch (...) {
            self->done->finish(std::current_exception());
        }
    }
    // The operations, or the query's failure.
    static QCoro::Task<data::OperationsLues> result(std::shared_ptr<OpsShared> self)
    {
        co_await Completion::wait(self->done);
        co_return *self->value;
    }
};

MyPerformanceScreen::MyPerformanceScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_stockLeft(std::make_shared<StockLeft>())
{
    setObjectName(QStringLiteral("myPerformanceScreen"));
    m_documents = m_deps.documents;
    m_client = m_deps.client ? *m_deps.client : data::CallableClient();
    m_agentGiven = m_deps.agent.has_value();
    std::optional<models::AppUser> shown = m_deps.agent ? m_deps.agent : m_deps.signedIn;
    // Another user's figures (pay, cash, stock): administrators of his own
    // workspace only, whoever opened the screen.
    if (m_deps.agent
        && (!m_deps.signedIn || m_deps.signedIn->tenantId != m_deps.agent->tenantId
            || (m_deps.signedIn->uid != m_deps.agent->uid && !m_deps.signedIn->isAdmin())))
        m_refused = true;
    if (shown && !m_refused)
        m_identity = ActivityIdentity::from(*shown);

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
    buildBar();
    buildBody();
    root->addWidget(m_stack, 1);

    QPointer<MyPerformanceScreen> self(this);
    m_refresh = new RafraichissementSilencieux(
        this,
        [self] {
            if (self)
                self->rafraichirEnSilence();
        },
        [self] { return !self || self->blocksLoading(); });
    QCoro::connect(load(false), this, [] {});
    m_refresh->demarrerBattement();
}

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
        if (e.value.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QWidgetAction* action = TwoLineMenuItem::add(m_menu, QStringLiteral("activityReport_") + e.value, e.title,
                                                     e.subtitle);
        action->setData(e.value);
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

    redraw();
}

void MyPerformanceScreen::redraw()
{
    if (!m_stack)
        return;
    m_stack->setCurrentIndex(m_screenFailure ? 1 : 0);
    if (m_screenFailure)
        m_failureText->setText(*m_screenFailure);
    redrawTargets();
    redrawPay();
    applyOperations();
    emit redrawn();
}

void MyPerformanceScreen::redrawTargets()
{
    clearLayout(m_targetsBox);
    QWidget* parent = m_targetsBox->parentWidget();
    if (m_targetsLoading) {
        m_targetsBox->addWidget(sectionLoader(parent));
        return;
    }
    if (m_targetsFailed) {
        m_targetsBox->addWidget(sectionError(QStringLiteral("Objectifs illisibles"), parent));
        return;
    }
    if (!m_targets.isActive())
        return;
    const QDateTime now = zerya::now().toLocalTime();
    for (const models::TargetPeriod p : models::kTargetPeriods) {
        const std::optional<models::SalesResult> result =
            m_results.contains(p) ? std::optional(m_results.value(p)) : std::nullopt;
        auto* block = new PeriodTargetsBlock(p, m_targets, m_indicators, result, m_reglages, now, parent);
        block->setObjectName(QStringLiteral("activityPeriod_%1").arg(int(p)));
        if (block->isEmpty())
            block->hide();
        m_targetsBox->addWidget(block);
    }
}

void MyPerformanceScreen::redrawPay()
{
    clearLayout(m_payBox);
    QWidget* parent = m_payBox->parentWidget();
    if (m_decompte) {
        // The month's sales target counts sales, and the gauges above judge it
        // so; the commission's units against it would contradict them.
        models::DecompteCommercial shown = *m_decompte;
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
    if (!m_performances.isEmpty()) {
        const QVariantMap params{{QStringLiteral("lignes"), QVariant::fromValue(m_performances)},
                                 {QStringLiteral("titre"), QStringLiteral("Performance et évolution")},
                                 {QStringLiteral("sousTitre"), QStringLiteral("Trimestre, semestre et année en cours")}};
        if (QWidget* w = mpsEmbedded(QStringLiteral("PerformanceLongue"), params, m_deps.context, parent)) {
            w->setObjectName(QStringLiteral("activityLongRun"));
            m_payBox->addWidget(w);
        }
    }
    if (!m_decompte && m_payFailed)
        m_payBox->addWidget(sectionError(QStringLiteral("Situation financière illisible"), parent));
}

void MyPerformanceScreen::applyOperations()
{
    if (m_collections)
        m_collections->appliquer(m_operations, *m_stockLeft, m_opsLoading, m_opsFailed);
}

bool MyPerformanceScreen::blocksLoading() const
{
    return m_opsLoading || m_targetsLoading || (m_interventions && m_interventions->enChargement())
           || (m_contracts && m_contracts->enChargement());
}

void MyPerformanceScreen::actualiser()
{
    // A full reload already running shows its spinners.
    if (!m_identity || blocksLoading())
        return;
    QCoro::connect(load(false), this, [] {});
}

void MyPerformanceScreen::rafraichirEnSilence()
{
    if (!m_identity || blocksLoading())
        return;
    QCoro::connect(load(true), this, [] {});
}

QCoro::Task<void> MyPerformanceScreen::load(bool silencieux)
{
    if (!m_identity)
        co_return;
    QPointer<MyPerformanceScreen> self(this);
    const ActivityIdentity id = *m_identity;
    const QDateTime now = zerya::now().toLocalTime();
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    ++m_loads;
    if (!silencieux) {
        m_screenFailure.reset();
        m_opsLoading = true;
        m_targetsLoading = true;
        m_opsFailed = false;
        m_targetsFailed = false;
        m_payFailed = false;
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
        redraw();
    }

    auto ops = std::make_shared<OpsShared>();
    {
        const data::OperationRepository repo(id.tenantId, m_documents, m_client);
        const QString uid = id.uid;
        QCoro::Task<data::OperationsLues> read =
            m_deps.fetchOperations ? m_deps.fetchOperations(uid, monthStart, now)
                                   : mpsHeld<data::OperationsLues>(repo, [uid, monthStart, now](const auto& r) {
                                         return r.fetchForAgent(uid, monthStart, now);
                                     });
        QCoro::Task<data::OperationsLues> bounded = withDeadline(std::move(read), kBorneMs);
        OpsShared::run(std::move(bounded), ops);
    }
    // Every loader starts now; each catches its own failures.
    QCoro::Task<void> operations = loadOperations(ops);
    QCoro::Task<void> targets = loadTargets(ops, now, monthStart);
    std::optional<QCoro::Task<void>> interventions;
    if (m_interventions)
        interventions.emplace(m_interventions->charger());
    QCoro::Task<void> contracts = m_contracts->charger();
    QCoro::Task<void> ad = m_ad->charger();
    std::optional<QCoro::Task<void>> cash;
    if (m_cash)
        cash.emplace(m_cash->charger());
    std::optional<QCoro::Task<void>> stock;
    if (m_stock)
        stock.emplace(m_stock->charger());

    co_await std::move(operations);
    co_await std::move(targets);
    if (interventions)
        co_await std::move(*interventions);
    co_await std::move(contracts);
    co_await std::move(ad);
    if (cash)
        co_await std::move(*cash);
    if (stock)
        co_await std::move(*stock);
    endIfGone(self);
    --m_loads;
    const bool interventionsFailed = !m_interventions || m_interventions->echec();
    if (m_opsFailed && m_targetsFailed && (!id.isHome || interventionsFailed)) {
        m_screenFailure = mpsEchecLecture;
        redraw();
    }
    emit loaded();
}

QCoro::Task<void> MyPerformanceScreen::loadOperations(std::shared_ptr<OpsShared> ops)
{
    QCoro::Task<StockLeft> stockRead = fetchStockLeft(m_identity->tenantId, m_identity->uid, m_documents);
    QCoro::Task<data::OperationsLues> wait = OpsShared::result(ops);
    const Attempt<data::OperationsLues> read = co_await attempt(this, std::move(wait));
    StockLeft stock = co_await guarded(this, std::move(stockRead));
    if (read) {
        m_operations = read->operations;
        m_opsTronque = read->tronque;
        *m_stockLeft = std::move(stock);
    } else {
        m_opsFailed = true;
    }
    m_opsLoading = false;
    applyOperations();
    emit redrawn();
}

QCoro::Task<void> MyPerformanceScreen::loadTargets(std::shared_ptr<OpsShared> ops, QDateTime now,
                                                   QDateTime monthStart)
{
    QPointer<MyPerformanceScreen> self(this);
    const ActivityIdentity id = *m_identity;
    const data::TargetRepository targetsRepo(id.tenantId, m_documents);
    const data::PresenceRepository presence(id.tenantId, m_documents, m_client);
    const data::CommercialRepository pay(id.tenantId, m_documents, m_client);
    const data::SalesResultsRepository results(id.tenantId, m_documents, m_client);

    std::optional<models::ReglagesPresence> reglages;
    std::optional<models::DecompteCommercial> decompte;
    QList<QPair<QString, models::PerformanceCommercial>> performances;
    bool payFailed = false;
    bool failed = false;
    models::TargetsBundle bundle;
    QMap<models::TargetPeriod, models::SalesResult> measured;
    try {
        QCoro::Task<models::TargetsBundle> bundleRead = withDeadline(
            mpsHeld<models::TargetsBundle>(targetsRepo, [](const auto& r) { return r.fetchBundle(); }), kBorneMs);
        QCoro::Task<data::OperationsLues> opsWait = OpsShared::result(ops);
        std::optional<data::OperationsLues> operations;
        std::exception_ptr opsError;
        try {
            operations = co_await std::move(opsWait);
        } catch (...) {
            opsError = std::current_exception();
        }
        bundle = co_await std::move(bundleRead);
        if (opsError)
            std::rethrow_exception(opsError);

        try {
            QCoro::Task<models::ReglagesPresence> rules = withDeadline(
                mpsHeld<models::ReglagesPresence>(presence, [](const auto& r) { return r.fetchReglages(); }),
                kBorneMs);
            reglages = co_await std::move(rules);
        } catch (...) {
            reglages = models::ReglagesPresence{};
        }

        if (id.isCommercial()) {
            try {
                const QString du = cleJour(monthStart);
                const QString au = cleJour(now);
                const QString uid = id.uid;
                QCoro::Task<models::ResultatDecomptes> statement =
                    withDeadline(mpsHeld<models::ResultatDecomptes>(
                                     pay, [du, au, uid](const auto& r) { return r.decompte(du, au, uid); }),
                                 kBorneMs);
                const models::ResultatDecomptes reply = co_await std::move(statement);
                if (!reply.agents.isEmpty())
                    decompte = reply.agents.first();
                QCoro::Task<QList<QPair<QString, models::PerformanceCommercial>>> longRun =
                    withDeadline(mpsPerformances(pay, id.uid), kBorneMs);
                performances = co_await std::move(longRun);
            } catch (...) {
                payFailed = true;
            }
        }

        const QList<models::FieldOperation> measuredFrom = operations->operations;
        const QString uid = id.uid;
        const QString name = id.displayName;
        QCoro::Task<QMap<models::TargetPeriod, models::SalesResult>> periods =
            withDeadline(mpsHeld<QMap<models::TargetPeriod, models::SalesResult>>(
                             results,
                             [uid, name, now, measuredFrom](const auto& r) {
                                 return r.resultsForPeriods(uid, name, now, measuredFrom);
                             }),
                         kBorneMs);
        measured = co_await std::move(periods);
    } catch (...) {
        failed = true;
    }
    endIfGone(self);
    if (reglages)
        m_reglages = reglages;
    if (id.isCommercial()) {
        if (decompte || !payFailed)
            m_decompte = decompte;
        if (!payFailed)
            m_performances = performances;
        if (payFailed)
            m_payFailed = true;
    }
    if (failed) {
        m_targetsFailed = true;
    } else {
        m_targets = bundle.forUser(id.uid, id.role);
        m_indicators = bundle.indicators;
        m_results = measured;
    }
    m_targetsLoading = false;
    redrawTargets();
    redrawPay();
    emit redrawn();
}

QWidget* creerMyPerformanceScreen(const ScreenArgs& args, QWidget* parent)
{
    MyPerformanceScreen::Deps deps;
    deps.signedIn = args.context.auth ? args.context.auth->user() : std::nullopt;
    const QVariant user = args.params.value(QStringLiteral("user"));
    if (user.isValid() && !user.toMap().isEmpty()) {
        const QString uid = args.params.value(QStringLiteral("uid")).toString();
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
