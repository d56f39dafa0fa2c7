/*
 * Builds the takings screen and keeps it in step with its controller and two list models. User
 * gestures change m_filtres or the period; filter changes go through appliquer to the models, and
 * a new period also restarts the read through relancerFlux. The models' recomputed signals and the
 * controller's own signals lead back to redessiner, which redraws the page from current state and
 * rebuilds chips and totals only when their key in m_faits differs. m_model feeds the visible
 * list, while m_entier holds the whole period and serves exports and campaigns once m_entierPret
 * is true. Without the right to view, the constructor stops early and no controller exists.
 */
#include "operations/ui/collections/operations_screen.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "common/models/write_target.h"
#include "common/theme/zerya_theme.h"
#include "operations/state/operations_controller.h"
#include "operations/ui/collections/operations_export.h"
#include "operations/ui/collections/operations_list_view.h"
#include "operations/ui/operation_actions.h"
#include "platform/prefs/preferences.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/bouton_en_file.h"
#include "widgets/sheets/product_picker_sheet.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace zerya::ui {

namespace {

// Written by the filter toggle and read back in start(); renaming it would make the screen forget
// whether the panel was left open.
const QString kOpsScreenPref = QStringLiteral("operations_filtres_ouverts");

// The icon is drawn inside the theme callback because its colour is part of the picture: set once
// outside it, the icon would keep the old colour after a change of look. An empty icon name gives
// a button with text only.
QPushButton* opsScreenButton(const QString& text, const QString& name, const QString& icon, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        theme::ZeryaTheme::follow(
            b, [b, icon] { b->setIcon(icons::icon(icon, theme::ZeryaTheme::current().onSurface, 18)); });
    return b;
}

// A checkable button flips itself on every click, even when it is the one already chosen. The
// checked state given here is therefore only a start: redessiner sets it again from m_filtres,
// which alone decides what is selected.
QPushButton* opsScreenChip(const QString& text, const QString& name, bool selected, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
        // The two-string arg fills %1 and %2 in one pass, then each later arg fills the lowest
        // number left. Pill, xs and m must stay in that order to land on %3, %4 and %5.
        return QStringLiteral("QPushButton{border:1px solid %1;border-radius:%3px;padding:%4px %5px;}"
                              "QPushButton:checked{border-color:%2;color:%2;}")
            .arg(theme::css(t.divider), theme::css(theme::brandRed()))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}

// A one-row strip of chips that scrolls sideways; the row to fill.
QHBoxLayout* opsScreenStrip(QVBoxLayout* into, QWidget* parent, QWidget** strip)
{
    auto* area = new QScrollArea(parent);
    *strip = area;
    area->setFrameShape(QFrame::NoFrame);
    // The content stretches to the strip's width when the chips are few, and keeps its own larger
    // width when they are many, which is what leaves something to scroll. The strip itself is
    // handed back through the pointer so that a caller can hide it whole.
    area->setWidgetResizable(true);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    area->setFixedHeight(40);
    auto* content = new QWidget(area);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(theme::space::s);
    area->setWidget(content);
    StripScroller::install(area);
    into->addWidget(area);
    return row;
}

// Plain text is forced because these labels show client searches, branch names and error texts: a
// "<" in one of them must appear as typed and not be read as markup. The totals need rich text, so
// they use their own QLabel and escape their values.
QLabel* opsScreenLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// The report's form, chosen in a sheet; none when dismissed.
QCoro::Task<std::optional<operations::FormeRapportVente>> opsScreenChoisirForme(QWidget* from, bool admin)
{
    SheetOptions options;
    options.showDragHandle = true;
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [admin](ZeryaSheet& sheet) -> QWidget* {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        auto* title = opsScreenLabel(QStringLiteral("Quel rapport ?"), QStringLiteral("formeTitre"), box);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        column->addWidget(title);
        // The wording follows the rights: purchase price and margin are announced to an
        // administrator only, and others are told that the cost is reserved.
        const QString detail =
            admin ? QStringLiteral("Chaque article vendu : quantité, prix d'achat, prix de vente, marge unitaire et "
                                   "totale, remise, TVA, client, date, heure, opérateur et caissier.")
                  : QStringLiteral("Chaque article vendu : quantité, prix de vente, remise, TVA, client, date, heure "
                                   "et caissier. Le coût de revient est réservé à l'administrateur.");
        const QList<std::tuple<QString, QString, int, QString>> choices{
            {QStringLiteral("Synthèse — facture par facture"),
             QStringLiteral("Une ligne par opération : client, moyen de paiement, encaissé, reste dû, qui a "
                            "enregistré et qui a validé."),
             0, QStringLiteral("formeSynthese")},
            {QStringLiteral("Détaillé — article par article"), detail, 1, QStringLiteral("formeDetaille")}};
        for (const auto& [label, sub, v, name] : choices) {
            auto* b = new QPushButton(label + QLatin1Char('\n') + sub, box);
            b->setObjectName(name);
            b->setStyleSheet(QStringLiteral("text-align:left;padding:%1px;").arg(theme::space::s));
            // Each button keeps its own copy of the number, since the list of choices is gone by
            // the time a click arrives.
            const int picked = v;
            QObject::connect(b, &QPushButton::clicked, box, [&sheet, picked] { sheet.pop(picked); });
            column->addWidget(b);
        }
        return box;
    };
    const QVariant value = co_await showZeryaSheet(from, builder, options);
    // Validity is tested before the number, because an invalid QVariant also converts to 0 and a
    // dismissed sheet would pass for the first form. Pressing the first button pops 0, which is
    // valid and gives synthese; the second pops 1 and gives detaille.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toInt() == 0 ? operations::FormeRapportVente::synthese : operations::FormeRapportVente::detaille;
}

} // namespace

OperationsScreen::OperationsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("operationsScreen"));
    // The whole period's figures are shown once all counted: a new sale's
    // drawn at once, a period's thousands on the thread pool.
    m_entier.setDrawnAtOnce(50);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Encaissements"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.auth)
        bar->addActionWidget(new BoutonEnFile(m_deps.auth, true));
    root->addWidget(bar);

    // A missing user, one without a company, or one without the right to view gets a single
    // message and nothing else. The return below leaves the controller, the stack and the list
    // unmade, so busy(), tronque(), loaded(), redessiner and the destructor all test for them.
    const std::optional<models::AppUser>& user = m_deps.user;
    if (!user || user->tenantId.isEmpty() || !user->mayViewOperations()) {
        const QString text = !user || user->tenantId.isEmpty()
                                 ? ui::texts::aucuneEntreprise()
                                 : QStringLiteral("Votre compte n'est pas autorisé à consulter les encaissements.\n"
                                                  "Demandez ce droit à votre administrateur.");
        auto* label = opsScreenLabel(text, QStringLiteral("operationsDenied"), this);
        label->setAlignment(Qt::AlignCenter);
        root->addWidget(label, 1);
        return;
    }

    operations::OperationsController::Deps controllerDeps;
    controllerDeps.user = *user;
    controllerDeps.documents = m_deps.documents;
    controllerDeps.file = m_deps.file;
    // A caller may supply its own spreadsheet builder; classeurOperations stands in when none is
    // given, so the controller is never handed an empty function.
    controllerDeps.buildSpreadsheet = m_deps.buildSpreadsheet
                                          ? m_deps.buildSpreadsheet
                                          : [](const QList<models::FieldOperation>& rows) {
                                                return operations::classeurOperations(rows);
                                            };
    m_controller = new operations::OperationsController(std::move(controllerDeps), this);

    const QDateTime now = zerya::now().toLocalTime();
    // 2,592,000 seconds is 30 × 86,400, so the screen opens on the thirty days up to now.
    m_start = now.addSecs(-2592000);
    m_end = now;

    // The order of the addWidget calls fixes the page numbers redessiner relies on: 0 is loading,
    // 1 the error message, 2 the body. A page inserted between them would shift those numbers.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(loadingPage(m_stack, {}, 32));
    m_message = opsScreenLabel(QString(), QStringLiteral("operationsError"), m_stack);
    m_message->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_message);

    auto* body = new QWidget(m_stack);
    auto* page = new QVBoxLayout(body);
    page->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, 0);
    page->setSpacing(theme::space::s);
    // The actions, filters and totals keep a readable measure on the left;
    // the list below takes the window's width for its columns.
    auto* head = new QWidget(body);
    head->setObjectName(QStringLiteral("operationsHead"));
    head->setMaximumWidth(theme::kReadableWidth);
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::s);
    auto* headRow = new QHBoxLayout;
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(head, 1);
    headRow->addStretch(0);
    page->addLayout(headRow);
    // The period and the actions wrap onto a second line on a narrow window.
    auto* actions = new QWidget(head);
    actions->setObjectName(QStringLiteral("operationsActions"));
    auto* first = new FlowLayout(actions, theme::space::s);
    first->setContentsMargins(0, 0, 0, 0);
    m_period = opsScreenButton(QString(), QStringLiteral("operationsPeriod"), QStringLiteral("date_range"), actions);
    connect(m_period, &QPushButton::clicked, this, [this] { choisirPeriode(); });
    first->addWidget(m_period);
    m_pdf = opsScreenButton(QStringLiteral("Exporter en PDF"), QStringLiteral("operationsPdf"),
                            QStringLiteral("picture_as_pdf"), actions);
    connect(m_pdf, &QPushButton::clicked, this, [this] { exportPdf(); });
    m_excel = opsScreenButton(QStringLiteral("Exporter en Excel"), QStringLiteral("operationsExcel"),
                              QStringLiteral("table_chart"), actions);
    connect(m_excel, &QPushButton::clicked, this, [this] { exportExcel(); });
    m_campaign = opsScreenButton(QStringLiteral("Campagne vers cette liste"), QStringLiteral("operationsCampaign"),
                                 QStringLiteral("campaign"), actions);
    connect(m_campaign, &QPushButton::clicked, this, [this] { campagne(); });
    m_filterToggle = new QToolButton(actions);
    m_filterToggle->setObjectName(QStringLiteral("operationsFilterToggle"));
    m_filterToggle->setAutoRaise(true);
    connect(m_filterToggle, &QToolButton::clicked, this, [this] {
        // The choice is saved at once, then redrawn directly: no filter changes, so the models
        // have nothing to recompute and would not trigger a redraw.
        m_panelOpen = !m_panelOpen;
        prefs::Preferences::instance().setValue(kOpsScreenPref, m_panelOpen);
        redessiner();
    });
    for (QWidget* w : {static_cast<QWidget*>(m_pdf), static_cast<QWidget*>(m_excel),
                       static_cast<QWidget*>(m_campaign), static_cast<QWidget*>(m_filterToggle)})
        first->addWidget(w);
    column->addWidget(actions);

    m_panel = new QWidget(body);
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    // The callback runs setSearch, which only narrows the rows already read; typing does not start
    // a new query.
    m_search = new ZeryaSearchField([this](const QString& text) { setSearch(text); },
                                    QStringLiteral("Client, produit, facture, agent…"), {}, {}, m_panel);
    m_search->setObjectName(QStringLiteral("operationsSearch"));
    panel->addWidget(m_search);
    m_branchRow = opsScreenStrip(panel, m_panel, &m_branchStrip);
    m_branchNote = opsScreenLabel(QString(), QStringLiteral("operationsBranchNote"), m_panel);
    theme::ZeryaTheme::setTextRole(m_branchNote, theme::TextRole::hint);
    panel->addWidget(m_branchNote);
    m_productField = opsScreenButton(QString(), QStringLiteral("operationsProduct"), QStringLiteral("inventory_2"),
                                     m_panel);
    connect(m_productField, &QPushButton::clicked, this, [this] {
        if (!busy())
            choisirProduit();
    });
    auto* productRow = new QHBoxLayout;
    productRow->addWidget(m_productField, 1);
    m_productClear = new QToolButton(m_panel);
    m_productClear->setObjectName(QStringLiteral("operationsProductClear"));
    m_productClear->setAutoRaise(true);
    m_productClear->setToolTip(QStringLiteral("Retirer le filtre produit"));
    theme::ZeryaTheme::follow(m_productClear, [clear = m_productClear] {
        clear->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 18));
    });
    connect(m_productClear, &QToolButton::clicked, this, [this] { setProduct(std::nullopt); });
    productRow->addWidget(m_productClear);
    panel->addLayout(productRow);
    // The strip's pointer is dropped on purpose of use: redessiner hides the branch strip when
    // there is nothing to choose, but the kind strip has its three fixed chips and stays visible
    // with the panel.
    QWidget* kindStrip = nullptr;
    m_kindRow = opsScreenStrip(panel, m_panel, &kindStrip);
    column->addWidget(m_panel);

    m_summary = opsScreenLabel(QString(), QStringLiteral("operationsSummary"), head);
    // Red while filters narrow the list, grey otherwise (the "actifs" property).
    theme::ZeryaTheme::styleWith(m_summary, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{color:%1;font-size:%2px;}QLabel[actifs=\"true\"]{color:%3;font-weight:600;}")
            .arg(theme::css(t.hint))
            .arg(theme::text::label)
            .arg(theme::css(theme::brandRed()));
    });
    auto* summaryRow = new QHBoxLayout;
    auto* filterIcon = new QLabel(head);
    filterIcon->setObjectName(QStringLiteral("operationsSummaryIcon"));
    summaryRow->addWidget(filterIcon);
    summaryRow->addWidget(m_summary, 1);
    m_clearAll = new QPushButton(QStringLiteral("Tout effacer"), head);
    m_clearAll->setObjectName(QStringLiteral("operationsClearAll"));
    m_clearAll->setFlat(true);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    connect(m_clearAll, &QPushButton::clicked, this, [this] { clearFilters(); });
    summaryRow->addWidget(m_clearAll);
    column->addLayout(summaryRow);
    m_capNote = opsScreenLabel(QString(), QStringLiteral("operationsTronque"), head);
    theme::ZeryaTheme::setTextRole(m_capNote, theme::TextRole::warning);
    column->addWidget(m_capNote);
    m_totals = new QVBoxLayout;
    column->addLayout(m_totals);
    // The list is created before its header, which needs it to align the titles, yet is added to
    // the page after it so that the titles sit above the rows.
    m_list = new QListView(body);
    auto* listHeader = new OperationsListHeader(m_list, body);
    m_listHeader = listHeader;
    page->addWidget(listHeader);
    m_list->setObjectName(QStringLiteral("operationsList"));
    m_list->setModel(&m_model);
    // Tiles share one height, so the view can measure a single row and reuse the result, which
    // matters on a long list. Tiles of differing heights would be laid out wrongly with this set.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the view would receive mouse moves only while a button is held down.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    const bool admin = user->isAdmin();
    m_list->setItemDelegate(new OperationsTileDelegate(
        &m_model, [admin] { return admin; }, [this] { return busy(); },
        [this](int row, int zone, QPoint globalPos) {
            // The row number comes from a press on the view, and a snapshot may have shortened the
            // list since; a number outside the present rows is dropped.
            if (row < 0 || row >= m_model.rowCount())
                return;
            // A copy, not a reference: the menu, sheet or action opened below can stay up while a
            // new snapshot replaces the model's rows.
            const models::FieldOperation op = m_model.shownAt(row);
            OperationActionsContext context;
            context.repository = m_controller->repository();
            context.seesAll = m_filtres.seesAll;
            // The callbacks handed to the action go through a QPointer, because an action may
            // finish after this screen and its controller are gone. busy then answers false and
            // setBusy does nothing.
            const QPointer<operations::OperationsController> controller(m_controller);
            context.busy = [controller] { return controller && controller->busy(); };
            context.setBusy = [controller](bool b) {
                if (controller)
                    controller->setBusy(b);
            };
            context.app = m_deps.app;
            context.user = [user = m_deps.user] { return user; };
            context.documents = m_deps.documents;
            if (zone == 1) {
                const OperationQuickAction quick = quickActionOf(op, m_filtres.seesAll);
                // The quick action is checked again at the press: it must be pressable for this
                // operation and nothing else may be running. If either fails the press is ignored,
                // and it does not fall through to the detail sheet.
                if (quick.pressable && !busy())
                    runQuickAction(this, op, context);
            } else if (zone == 2) {
                showOperationMenu(this, globalPos, op, context);
            } else {
                showOperationDetail(this, op, context);
            }
        },
        m_list));
    page->addWidget(m_list, 1);
    m_empty = opsScreenLabel(QString(), QStringLiteral("operationsEmpty"), body);
    m_empty->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    page->addWidget(m_empty, 1);
    m_stack->addWidget(body);
    root->addWidget(m_stack, 1);

    // Both models redraw the same page, but m_entier is listened to only once it is ready. When it
    // is emptied for a new period its signal is ignored, and the wholeChanged handler does the
    // redraw itself.
    connect(&m_model, &operations::OperationsListModel::recomputed, this, [this] { redessiner(); });
    connect(&m_entier, &operations::OperationsListModel::recomputed, this, [this] {
        if (m_entierPret)
            redessiner();
    });
    // Called after the widgets exist and the models are connected, since start() ends in
    // redessiner, which touches nearly all of them.
    start();
    // The totals, the icons and the chips are drawn with the look of the moment.
    theme::ZeryaTheme::follow(this, [this] {
        // Forgetting the keys forces a rebuild. A real branch key begins with 0 or 1 and a real
        // kind key lists at least three kinds, so neither can equal the empty one left here.
        m_faits = {};
        redessiner();
    });
}

// QObject deletes its children only after this class's members are destroyed. Left to that, the
// controller and the list would outlive m_model and m_entier and could still reach them. On the
// denied page the controller is null, and deleting null does nothing.
OperationsScreen::~OperationsScreen()
{
    // Before the models it feeds.
    delete m_controller.data();
    if (m_list)
        m_list->setModel(nullptr); // the model is a member, gone before the view
}

// m_start and m_end keep the moments as picked, for reopening the date picker and naming the
// spreadsheet. The query, the models and the period's texts take the bounds from here and from
// to(), so that they all speak of the same span.
QDateTime OperationsScreen::from() const
{
    return operations::debutPeriode(m_start);
}

QDateTime OperationsScreen::to() const
{
    return operations::finPeriode(m_end);
}

// Runs once, from the constructor, and only for a user who passed its checks, hence the unchecked
// access to m_deps.user. All signals are connected before the controller starts, so that one
// emitted during c->start() is not lost; the period is then set on the models before the first
// read is asked for.
void OperationsScreen::start()
{
    const models::AppUser& user = *m_deps.user;
    m_filtres.seesAll = user.isAdmin();
    surLesDeux([&](operations::OperationsListModel& m) { m.setUser(user.uid, user.displayName); });
    // Without a saved choice the panel keeps the state it was given at construction.
    if (const std::optional<bool> open = prefs::Preferences::instance().flag(kOpsScreenPref))
        m_panelOpen = *open;
    operations::OperationsController* c = m_controller;
    connect(c, &operations::OperationsController::citiesChanged, this, [this] {
        m_allNames = operations::nomsSuccursales(m_controller->cityNames());
        // The offered branches are renewed before relancerFlux, which sends them in the query of a
        // walled user. The other order would read with the previous list.
        m_filtres.proposees = operations::villesProposees(m_allNames, m_filtres.scope, m_filtres.seesAll);
        relancerFlux();
        appliquer();
    });
    connect(c, &operations::OperationsController::adProductChanged, this, [this] {
        m_filtres.campagne = m_controller->adProduct();
        // The promo chip exists only while a campaign product is set. When it goes, a choice of
        // promo falls back to everything; otherwise the list would stay narrowed with no chip to
        // show why.
        if (!m_filtres.campagne.isSet() && m_filtres.kind == QLatin1String("promo"))
            m_filtres.kind = QStringLiteral("tout");
        appliquer();
    });
    connect(c, &operations::OperationsController::scopeChanged, this, [this] {
        m_filtres.scope = m_controller->scope();
        m_filtres.proposees = operations::villesProposees(m_allNames, m_filtres.scope, false);
        // A branch that left the user's scope cannot stay chosen: it would have no chip and would
        // filter out the rows of the branches that remain.
        if (!m_filtres.succursale.isEmpty() && !m_filtres.proposees.contains(m_filtres.succursale))
            m_filtres.succursale.clear();
        relancerFlux();
        appliquer();
    });
    connect(c, &operations::OperationsController::queueChanged, this, [this] {
        surLesDeux([rows = m_controller->queued()](operations::OperationsListModel& m) { m.setFile(rows); });
    });
    connect(c, &operations::OperationsController::periodRead, this,
            [this](const data::OperationsLues& lues, bool first) {
                m_model.setNow(zerya::now());
                // The set of changes is passed on only after a period's first read. The first one
                // goes in without it, as there is no earlier read of that same period to differ
                // from, and the model takes the rows as new.
                m_model.setOperations(lues.operations, first ? std::nullopt : lues.changees);
            });
    connect(c, &operations::OperationsController::wholeChanged, this, [this] {
        // The flag is set before the rows go in, because setOperations can lead to the recomputed
        // handler, which looks at it to decide whether to redraw.
        m_entierPret = m_controller->wholeReady();
        if (m_entierPret) {
            std::optional<QSet<QString>> changees = m_controller->takeWholeChanges();
            m_entier.setNow(zerya::now());
            m_entier.setOperations(m_controller->whole(), changees);
            // The model has been given the set by now, so it can be moved away. Moving it any
            // earlier would hand setOperations an emptied set.
            releaseInBackground(std::move(changees));
        } else {
            m_entier.setOperations({});
        }
        redessiner();
    });
    connect(c, &operations::OperationsController::errorChanged, this, [this] { redessiner(); });
    connect(c, &operations::OperationsController::busyChanged, this, [this] {
        redessiner();
        // The tiles ask busy() while painting, and no row has changed in the model, so the view
        // would not repaint by itself.
        if (m_list)
            m_list->viewport()->update();
    });
    connect(c, &operations::OperationsController::saved, this, [this](const QString& path) {
        SnackBar::showMessage(this, QStringLiteral("Enregistré : ") + path, SnackKind::Success, 5000);
    });
    connect(c, &operations::OperationsController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    c->start();
    surLesDeux([this](operations::OperationsListModel& m) { m.setPeriode(from(), to()); });
    relancerFlux();
    redessiner();
}

void OperationsScreen::relancerFlux()
{
    // A walled user's query names their branches; the chosen branch is narrowed on the device.
    std::optional<QStringList> branches;
    // No value and a list mean different things here: without a wall the query names no branch,
    // with one it names those offered. For a walled user offered two branches, both are sent even
    // if one chip is chosen, so switching chips in setBranch needs no new read.
    if (operations::borne(m_filtres))
        branches = m_filtres.proposees;
    m_controller->watchPeriod(from(), to(), std::move(branches));
}

void OperationsScreen::appliquer()
{
    // The clock is read once, outside the lambda, so that what depends on the time is judged at
    // the same instant in each model it visits.
    const QDateTime now = zerya::now();
    surLesDeux([&](operations::OperationsListModel& m) {
        m.setNow(now);
        m.setFiltres(m_filtres);
    });
}

void OperationsScreen::setKind(const QString& kind)
{
    m_filtres.kind = kind;
    appliquer();
}

void OperationsScreen::setSearch(const QString& text)
{
    m_filtres.recherche = text;
    appliquer();
}

void OperationsScreen::setBranch(const QString& branch)
{
    m_filtres.succursale = branch;
    appliquer();
}

// An id or a name is enough to make a product filter; a value with both empty counts as none.
// Setting one also selects the produit kind. Removing it returns produit to tout, since that chip
// is about to vanish, but a kind such as sale is left as it was.
void OperationsScreen::setProduct(std::optional<operations::ProduitFiltre> product)
{
    if (product && (!product->id.isEmpty() || !product->name.isEmpty())) {
        m_filtres.produit = product;
        m_filtres.kind = QStringLiteral("produit");
    } else {
        m_filtres.produit.reset();
        if (m_filtres.kind == QLatin1String("produit"))
            m_filtres.kind = QStringLiteral("tout");
    }
    appliquer();
}

// The models get the new bounds before the read restarts, so rows arriving from it are not
// measured against the old period. The filters carry over unchanged, and no call to appliquer is
// needed.
void OperationsScreen::setRange(const QDateTime& start, const QDateTime& end)
{
    m_start = start;
    m_end = end;
    surLesDeux([this](operations::OperationsListModel& m) { m.setPeriode(from(), to()); });
    relancerFlux();
}

// The period stays, as do the scope, the offered branches and the campaign product: these are not
// choices made with the filters. The search text is cleared in m_filtres as well as in the field,
// so the result does not depend on the field calling setSearch.
void OperationsScreen::clearFilters()
{
    m_filtres.kind = QStringLiteral("tout");
    m_filtres.succursale.clear();
    m_filtres.recherche.clear();
    m_filtres.produit.reset();
    if (m_search)
        m_search->clearQuietly();
    appliquer();
}

// False when there is no controller, as on the denied page; tronque() and loaded() answer the same
// way.
bool OperationsScreen::busy() const
{
    return m_controller && m_controller->busy();
}

bool OperationsScreen::tronque() const
{
    return m_controller && m_controller->tronque();
}

bool OperationsScreen::loaded() const
{
    return m_controller && m_controller->loaded();
}

QString OperationsScreen::periodeTexte() const
{
    return operations::jourTexte(from()) + QStringLiteral(" → ") + operations::jourTexte(to());
}

// Both ways of asking end in the same place: a range goes to setRange, and a dismissed picker
// changes nothing and starts no read. The built-in dialog reaches back to 1 January three years
// before, so a day in 2025 allows dates from 1 January 2022, and never a date after today.
QCoro::Task<void> OperationsScreen::choisirPeriode()
{
    const DateRange initial{m_start, m_end};
    std::optional<DateRange> picked;
    if (m_deps.pickRange) {
        QCoro::Task<std::optional<DateRange>> asking = m_deps.pickRange(this, initial);
        picked = co_await guarded(this, std::move(asking));
    } else {
        const QDate today = zerya::now().toLocalTime().date();
        QCoro::Task<std::optional<DateRange>> asking =
            DateRangeDialog::pick(this, QStringLiteral("Période"), QDate(today.year() - 3, 1, 1), today, initial);
        picked = co_await guarded(this, std::move(asking));
    }
    if (!picked)
        co_return;
    setRange(picked->start, picked->end);
}

QCoro::Task<void> OperationsScreen::choisirProduit()
{
    ProductPickerSheet::Settings settings;
    settings.title = QStringLiteral("Filtrer par produit");
    settings.subtitle = QStringLiteral("Les encaissements ne montreront que les opérations contenant cette référence");
    settings.offerAll = true;
    if (m_filtres.produit)
        settings.current = ProductChoice{m_filtres.produit->id, m_filtres.produit->name};
    QCoro::Task<std::optional<ProductChoice>> asking =
        ProductPickerSheet::show(this, m_controller->watchCatalogue(), settings);
    const std::optional<ProductChoice> choice = co_await guarded(this, std::move(asking));
    // Dismissing the sheet keeps the present filter. Choosing all products is a different answer:
    // a choice with empty id and name goes through to setProduct, which removes the filter.
    if (!choice)
        co_return;
    setProduct(operations::ProduitFiltre{choice->id, choice->name});
}

QCoro::Task<void> OperationsScreen::campagne()
{
    // The source is picked once, before the wait: the whole period if it is ready, otherwise the
    // listed rows. It does not switch if the whole becomes ready meanwhile. The rows are read
    // after the wait, so that a computation still under way is not caught halfway.
    operations::OperationsListModel& source = m_entierPret ? m_entier : m_model;
    co_await source.attendreComplet();
    const QList<models::FieldOperation> shown = source.shown();
    if (shown.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucune opération affichée : rien à qui écrire."), SnackKind::Info,
                              4000);
        co_return;
    }
    // The label tells the campaign screen how the audience was chosen: kind, branches and period,
    // then the search between « » when there is one. A search made only of spaces is left out.
    QString audience = QStringLiteral("Encaissements · ") + operations::libelleFiltre(m_filtres) +
                       QStringLiteral(" · ") + operations::libellePerimetre(m_filtres) + QStringLiteral(" · ") +
                       periodeTexte();
    if (!m_filtres.recherche.trimmed().isEmpty())
        audience += QStringLiteral(" · « ") + m_filtres.recherche.trimmed() + QStringLiteral(" »");
    QVariantList targets;
    for (const models::FieldOperation& op : shown) {
        models::WriteTarget t;
        // The client's own record comes first: company name before contact name, WhatsApp number
        // before the operation's phone. Each shown operation adds one target, so a client with
        // three operations appears three times in this list.
        t.name = op.client.entreprise.isEmpty() ? op.contactName : op.client.entreprise;
        t.phone = op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp;
        t.email = op.client.email;
        t.conversationId = op.conversationId;
        targets << t.toMap();
    }
    ScreenArgs args;
    args.params = {{QStringLiteral("audienceLabel"), audience}, {QStringLiteral("targets"), targets}};
    openSheet(QStringLiteral("WriteToClientCampaign"), args, this);
}

QCoro::Task<void> OperationsScreen::exportExcel()
{
    operations::OperationsListModel& source = m_entierPret ? m_entier : m_model;
    co_await source.attendreComplet();
    QList<models::FieldOperation> shown = source.shown();
    // Busy is tested after the wait, because another action may have started during it. An empty
    // list ends here without a file.
    if (shown.isEmpty() || busy())
        co_return;
    const QString name = operations::nomTableur(m_start.toLocalTime().date(), m_end.toLocalTime().date());
    co_await m_controller->exportSpreadsheet(std::move(shown), name);
}

QCoro::Task<void> OperationsScreen::exportPdf()
{
    operations::OperationsListModel& source = m_entierPret ? m_entier : m_model;
    co_await source.attendreComplet();
    // The rows are copied before the form is asked for, so the report holds what was shown at that
    // point, even if new operations arrive while the sheet is open.
    QList<models::FieldOperation> shown = source.shown();
    if (shown.isEmpty() || busy())
        co_return;
    const bool admin = m_deps.user->isAdmin();
    // Not a conditional expression: GCC miscompiles a co_await inside one.
    std::optional<operations::FormeRapportVente> forme;
    if (m_deps.pickForm)
        forme = co_await guarded(this, m_deps.pickForm(this, admin));
    else
        forme = co_await guarded(this, opsScreenChoisirForme(this, admin));
    if (!forme)
        co_return;
    const QString sousTitre = QStringLiteral("Du ") + operations::jourTexte(from()) + QStringLiteral(" au ") +
                              operations::jourTexte(to()) + QStringLiteral("  -  ") +
                              operations::libelleFiltre(m_filtres);
    co_await m_controller->exportReport(*forme, std::move(shown), operations::libellePerimetre(m_filtres), sousTitre);
}

// Safe to call as often as signals arrive: it reads the state and changes no filter. Cheap parts
// such as texts and visibility are set each time, while chips and totals are compared with the
// keys in m_faits and rebuilt only on a difference. It needs the controller, which exists whenever
// the stack does.
void OperationsScreen::redessiner()
{
    if (!m_stack)
        return;
    const std::optional<QString>& error = m_controller->error();
    // An error takes the whole page and ends the redraw; the body behind keeps its last content
    // and is brought up to date by the first redraw after the error has gone.
    if (error) {
        m_message->setText(QStringLiteral("Lecture impossible : ") + *error);
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(loaded() ? 2 : 0);
    const auto& look = theme::ZeryaTheme::current();
    const bool actifs = operations::filtresActifs(m_filtres);
    m_period->setText(periodeTexte());
    for (QPushButton* b : {m_pdf, m_excel, m_campaign})
        b->setEnabled(!busy());
    m_filterToggle->setToolTip(m_panelOpen ? QStringLiteral("Masquer les filtres")
                                           : QStringLiteral("Afficher les filtres"));
    // With the panel closed the chips are out of sight, so the icon turns red to tell that filters
    // are still at work. With it open the chips show that themselves.
    m_filterToggle->setIcon(icons::icon(m_panelOpen ? u"filter_alt_off" : u"filter_alt",
                                        !m_panelOpen && actifs ? theme::brandRed() : look.onSurface, 22));
    m_panel->setVisible(m_panelOpen);

    // Branch chips, made again only when they change: a snapshot or a
    // keystroke leaves them as they are.
    const QStringList& offered = m_filtres.proposees;
    const bool walled = operations::borne(m_filtres);
    // The 0x1f character keeps the parts apart: without it, branches "AB" and "C" would give the
    // same key as "A" and "BC". The chosen branch is part of the key, so choosing another one
    // rebuilds the chips too.
    const QString branchKey = (walled ? QStringLiteral("1") : QStringLiteral("0")) + QChar(0x1f) +
                              m_filtres.succursale + QChar(0x1f) + offered.join(QChar(0x1f));
    // Done before the key is compared, because clicking the chosen chip changes its look but not
    // the key, and the rebuild below would not put it right.
    for (const auto& [value, chip] : std::as_const(m_faits.branchChips))
        if (chip) // a click on the chosen chip unchecked it
            chip->setChecked(m_filtres.succursale == value);
    if (branchKey != m_faits.branches) {
        m_faits.branches = branchKey;
        m_faits.branchChips.clear();
        clearLayout(m_branchRow);
        m_branchStrip->hide();
        m_branchNote->hide();
        if (!offered.isEmpty()) {
            // Four cases come out of this. No branch offered: strip and note stay hidden. A walled
            // user with one branch: the note alone, as there is nothing to choose. A walled user
            // with several: chips and note. Anyone else: chips alone.
            if (walled && offered.size() == 1) {
                m_branchNote->setText(QStringLiteral("Succursale de ") + offered.first() +
                                      QStringLiteral(" — vous ne voyez que ses encaissements."));
                m_branchNote->show();
            } else {
                auto addChip = [this](const QString& label, const QString& value) {
                    auto* chip = opsScreenChip(label, QStringLiteral("operationsBranch_") + value,
                                               m_filtres.succursale == value, m_branchRow->parentWidget());
                    connect(chip, &QPushButton::clicked, this, [this, value] { setBranch(value); });
                    m_branchRow->addWidget(chip);
                    m_faits.branchChips.append({value, chip});
                };
                // The first chip carries an empty value, which setBranch stores as no chosen
                // branch. An empty succursale then equals that value and the chip shows as
                // checked.
                addChip(walled ? QStringLiteral("Mes succursales") : ui::texts::toutesLesSuccursales(), QString());
                for (const QString& name : offered)
                    addChip(name, name);
                m_branchRow->addStretch(1);
                m_branchStrip->show();
                if (walled) {
                    m_branchNote->setText(QStringLiteral("Vous ne voyez que vos succursales : ") +
                                          offered.join(QStringLiteral(", ")) + QStringLiteral("."));
                    m_branchNote->show();
                }
            }
        }
    }

    // Product field.
    const operations::ComptesFiltres& c = figures().comptes();
    m_productField->setEnabled(!busy());
    m_productClear->setVisible(m_filtres.produit.has_value());
    m_productField->setText(m_filtres.produit ? m_filtres.produit->name + QStringLiteral("  ·  ") +
                                                    QString::number(c.produit) + QStringLiteral(" opération(s)")
                                              : QStringLiteral("Filtrer par produit…"));

    // Kind chips, made again only when a label or the choice changes.
    QList<std::pair<QString, QString>> kinds;
    auto addKind = [&kinds](const QString& value, const QString& label) { kinds.append({value, label}); };
    addKind(QStringLiteral("tout"), QStringLiteral("Tout (") + QString::number(c.base) + QLatin1Char(')'));
    addKind(QStringLiteral("demo"), QStringLiteral("Frais de démo"));
    addKind(QStringLiteral("sale"), QStringLiteral("Ventes"));
    // This chip and the product one appear only while their filter has something to name; the
    // three below appear only for a count above zero. With 3 unpaid operations the chip reads
    // "Impayées (3)", with none it is left out.
    if (m_filtres.campagne.isSet())
        addKind(QStringLiteral("promo"), QStringLiteral("★ ") + operations::court(m_filtres.campagne.productName) +
                                             QStringLiteral(" (") + QString::number(c.promo) + QLatin1Char(')'));
    if (m_filtres.produit)
        addKind(QStringLiteral("produit"), QStringLiteral("📦 ") + operations::court(m_filtres.produit->name) +
                                               QStringLiteral(" (") + QString::number(c.produit) + QLatin1Char(')'));
    if (c.impaye > 0)
        addKind(QStringLiteral("impaye"), QStringLiteral("🧾 Impayées (") + QString::number(c.impaye) + QLatin1Char(')'));
    if (c.expire > 0)
        addKind(QStringLiteral("expire"), QStringLiteral("⏰ Échues (") + QString::number(c.expire) + QLatin1Char(')'));
    if (c.crm > 0)
        addKind(QStringLiteral("crm"),
                QStringLiteral("↗ À envoyer à Dosra (") + QString::number(c.crm) + QLatin1Char(')'));
    // The same chips with other counts are given their new texts.
    QString kindKey = m_filtres.kind;
    for (const auto& [value, label] : kinds)
        kindKey += QChar(0x1f) + value;
    // Chips are matched to kinds by position, so reuse also requires equal numbers and every
    // button still alive; one missing button is enough to rebuild the row.
    bool kept = kindKey == m_faits.genres && m_faits.chips.size() == kinds.size();
    for (qsizetype i = 0; kept && i < kinds.size(); ++i)
        kept = !m_faits.chips.at(i).isNull();
    if (kept) {
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QPushButton* chip = m_faits.chips.at(i);
            if (chip->text() != kinds.at(i).second)
                chip->setText(kinds.at(i).second);
            // A click on the chosen chip unchecked it.
            chip->setChecked(m_filtres.kind == kinds.at(i).first);
        }
    } else {
        m_faits.genres = kindKey;
        m_faits.chips.clear();
        clearLayout(m_kindRow);
        for (const auto& [value, label] : kinds) {
            auto* chip = opsScreenChip(label, QStringLiteral("operationsKind_") + value, m_filtres.kind == value,
                                       m_kindRow->parentWidget());
            connect(chip, &QPushButton::clicked, this, [this, value = value] { setKind(value); });
            m_kindRow->addWidget(chip);
            m_faits.chips.append(chip);
        }
        m_kindRow->addStretch(1);
    }

    // Summary line.
    QStringList parts{periodeTexte(), operations::libellePerimetre(m_filtres)};
    if (m_filtres.kind != QLatin1String("tout"))
        parts << operations::libelleFiltre(m_filtres);
    if (!m_filtres.recherche.trimmed().isEmpty())
        parts << QStringLiteral("« ") + m_filtres.recherche.trimmed() + QStringLiteral(" »");
    m_summary->setText(parts.join(QStringLiteral("  ·  ")));
    if (auto* icon = findChild<QLabel*>(QStringLiteral("operationsSummaryIcon")))
        icons::setGlyph(icon, u"filter_list", actifs ? theme::brandRed() : look.hint, 16);
    m_clearAll->setVisible(!m_panelOpen && actifs);
    // Qt does not look at a style sheet's property selectors again when a property changes, so the
    // label must be unpolished and polished to take its new colour. This is done only on a real
    // change, as it is costly to repeat at each keystroke. A property not yet set reads as false,
    // the grey look.
    if (m_summary->property("actifs").toBool() != actifs) {
        m_summary->setProperty("actifs", actifs);
        m_summary->style()->unpolish(m_summary);
        m_summary->style()->polish(m_summary);
    }
    m_capNote->setText(wholeReady()
                           ? QStringLiteral("Seuls les 500 encaissements les plus récents sont listés : les comptes, "
                                            "les totaux et les exports portent sur toute la période.")
                           : QStringLiteral("Seuls les 500 encaissements les plus récents de la période sont "
                                            "listés ; les totaux de toute la période se calculent…"));
    m_capNote->setVisible(tronque());

    // Totals, made again only when a text changes.
    const operations::TotauxOperations& t = figures().totaux();
    struct LigneTotal {
        QString name;
        QString html;
        QString trailing;
    };
    QList<LigneTotal> lignes;
    // Partial sums would read as the period's: they wait for every operation,
    // of the whole period when the list is capped.
    if (!t.vide() && figures().complet() && (!tronque() || wholeReady())) {
        // Amounts in different currencies are never added up: each currency gets its own bold
        // figure after the label, so two currencies give two figures on one line. Label and
        // amounts are escaped because the line is shown as rich text.
        auto addLine = [&lignes, &look](const QString& name, const QString& label,
                                        const models::MontantsParDevise& amounts, const QColor& colour,
                                        const QString& trailing) {
            QStringList amountsText;
            for (const QString& d : amounts.keys())
                amountsText << QStringLiteral("<b style='color:%1'>%2</b>")
                                   .arg(theme::css(colour), models::montantTexte(amounts.value(d), d).toHtmlEscaped());
            lignes.append({name,
                           QStringLiteral("<span style='color:%1'>%2 : </span>")
                                   .arg(theme::css(look.hint), label.toHtmlEscaped()) +
                               amountsText.join(QStringLiteral(" ")),
                           trailing});
        };
        if (!t.ventes.isEmpty())
            addLine(QStringLiteral("operationsVentes"), QStringLiteral("Chiffre d'affaires HT"), t.ventes,
                    theme::infoBlue(), t.compte());
        if (!t.encaisse.isEmpty())
            addLine(QStringLiteral("operationsEncaisse"), QStringLiteral("Encaissé"), t.encaisse, theme::brandRed(), {});
        if (!t.reste.isEmpty())
            addLine(QStringLiteral("operationsReste"), QStringLiteral("Reste à percevoir"), t.reste,
                    theme::warningOrange(), {});
    }
    // 0x1f ends a field and 0x1e ends a line. With no line to show the key is empty, which differs
    // from the key of totals on display and so clears them. The colours are inside the html, so
    // they count as a change as well.
    QString totalsKey;
    for (const LigneTotal& l : lignes)
        totalsKey += l.name + QChar(0x1f) + l.html + QChar(0x1f) + l.trailing + QChar(0x1e);
    if (totalsKey != m_faits.totaux) {
        m_faits.totaux = totalsKey;
        clearLayout(m_totals);
        for (const LigneTotal& l : lignes) {
            auto* row = new QHBoxLayout;
            auto* text = new QLabel(m_stack);
            text->setObjectName(l.name);
            text->setTextFormat(Qt::RichText);
            text->setText(l.html);
            row->addWidget(text, 1);
            if (!l.trailing.isEmpty()) {
                auto* count = opsScreenLabel(l.trailing, QStringLiteral("operationsCount"), m_stack);
                theme::ZeryaTheme::setTextRole(count, theme::TextRole::hint);
                row->addWidget(count);
            }
            m_totals->addLayout(row);
        }
    }

    // List or empty message.
    const bool empty = m_model.shownCount() == 0;
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    // Placed after the list's visibility has been settled. The cast holds because the constructor
    // stores an OperationsListHeader in m_listHeader and nothing here replaces it.
    static_cast<OperationsListHeader*>(m_listHeader)->place();
    if (empty) {
        // The most specific cause is named first: a search, then a chosen or imposed branch, then
        // the period alone. A walled user is not told to choose all branches, since that chip is
        // not offered to them.
        const QString query = m_filtres.recherche.trimmed();
        if (!query.isEmpty())
            m_empty->setText(QStringLiteral("Rien ne correspond à « ") + query +
                             QStringLiteral(" » sur cette période. La recherche ne cherche que dans les dates "
                                            "choisies : élargissez-les si l'opération est plus ancienne."));
        else if (!m_filtres.succursale.isEmpty() || walled)
            m_empty->setText(QStringLiteral("Aucun encaissement sur cette période pour ") +
                             operations::libellePerimetre(m_filtres) + QLatin1Char('.') +
                             (walled ? QString()
                                     : QStringLiteral(" Choisissez « Toutes les succursales » pour voir le reste.")));
        else
            m_empty->setText(QStringLiteral("Aucun encaissement sur cette période."));
    }
}

} // namespace zerya::ui
