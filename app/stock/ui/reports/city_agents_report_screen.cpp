/*
 * Shows what the agents of one branch hold in stock, as a table closed by three total rows, and
 * exports it as a PDF. The constructor builds the pages and starts load(), which fetches the
 * branches, settles on one and calls follow(). That subscribes to the branch's shares and levels,
 * and each delivery runs body(), which recomputes the rows and rebuilds the table. m_rows and
 * m_depot, written by body(), are what exporter() prints, and ouvrirReleve() finds the clicked
 * agent in m_rows. The table and m_rows must therefore change together.
 */
#include "stock/ui/reports/city_agents_report_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/documents/pdf_document.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/pdf_generation.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

QWidget* agentsReportCentred(QWidget* inner, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    // The layout belongs to page, so adding inner makes it page's child. Callers may pass a widget
    // created without a parent.
    lay->addWidget(inner, 0, Qt::AlignHCenter);
    lay->addStretch(1);
    return page;
}

// The accent laid over the surface at that opacity, as one solid colour:
// header sections and cells ignore translucent backgrounds.
QColor agentsReportTint(const theme::ThemeData& look, qreal opacity)
{
    const QColor base = look.surface;
    const QColor red = theme::brandRed();
    // Each channel moves from the surface towards the accent by the opacity, then is cut to a
    // whole number. From 255 towards 200 at 0.12: 255 - 6.6 = 248.4, so 248.
    const auto mix = [opacity](int a, int b) { return int(a + (b - a) * opacity); };
    return QColor(mix(base.red(), red.red()), mix(base.green(), red.green()), mix(base.blue(), red.blue()));
}

QTableWidgetItem* agentsReportCell(const QString& text, bool numeric, QColor color = {}, bool bold = false)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled and nothing else: the cell can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(numeric ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    // The default QColor is invalid and means the table's own text colour, which is how a caller
    // asks for no particular one.
    if (color.isValid())
        item->setForeground(color);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

} // namespace

CityAgentsReportScreen::CityAgentsReportScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("cityAgentsReportScreen"));
    const auto& user = m_deps.user;
    // Shows every agent's holdings of a branch: the stock right is needed,
    // whichever screen opens it.
    m_allowed = user && user->mayManageStock() && !user->tenantId.isEmpty();
    if (user)
        m_tenantId = user->tenantId;
    m_repo.emplace(m_tenantId, m_deps.documents);
    // Only a wish at this point: load() keeps it if the branch exists and otherwise picks another.
    m_selected = m_deps.cityId;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const bool back = m_deps.showBack && m_deps.onBack;
    auto* bar = new ZeryaAppBar(QStringLiteral("Situation des agents"), {}, nullptr, back, this);
    if (back)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    // A refused user gets neither pages nor picker, and nothing is loaded. m_allowed stays false,
    // which is what stops choisirSuccursale() and exporter() later.
    if (!m_allowed) {
        auto* denied = plainText(QStringLiteral("Réservé aux gestionnaires du stock."), this,
                                         QStringLiteral("agentsReportDenied"));
        denied->setAlignment(Qt::AlignCenter);
        root->addWidget(denied, 1);
        m_loading = false;
        return;
    }

    auto* options = new QToolButton(bar);
    options->setObjectName(QStringLiteral("agentsReportOptions"));
    options->setToolTip(QStringLiteral("Options"));
    options->setAutoRaise(true);
    theme::ZeryaTheme::follow(options, [options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    menu->setObjectName(QStringLiteral("agentsReportMenu"));
    IconMenuItem::add(menu, QStringLiteral("pdf"), u"picture_as_pdf", QStringLiteral("Générer la situation en PDF"),
                      QStringLiteral("S'ouvre dans le lecteur intégré"), true);
    // The handler ignores which action was triggered, which holds as long as the menu has a single
    // entry.
    connect(menu, &QMenu::triggered, this, [this](QAction*) { exporter(); });
    options->setMenu(menu);
    bar->addActionWidget(options);

    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);
    // The order of the pages matters, since load() selects them by index: 0 is this ring, shown
    // first, 1 the notice that there is no branch, 2 the report.
    m_pages->addWidget(agentsReportCentred(new ProgressRing(36, 3), m_pages));
    auto* none = plainText(QStringLiteral("Aucune succursale."), m_pages, QStringLiteral("agentsNoCity"));
    none->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(none);

    auto* main = new QWidget(m_pages);
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, 0);
    ml->setSpacing(theme::space::xs);
    auto* pickerLabel = plainText(QStringLiteral("Succursale"), main, QStringLiteral("agentsCityLabel"));
    theme::ZeryaTheme::setTextRole(pickerLabel, theme::TextRole::hint);
    ml->addWidget(pickerLabel);
    m_picker = new DropDown(main);
    m_picker->setObjectName(QStringLiteral("agentsCityPicker"));
    // activated comes only from the user's choice, not from setCurrentIndex(), so the code can
    // move the picker without calling choisirSuccursale() again.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { choisirSuccursale(m_picker->itemData(index).toString()); });
    ml->addWidget(m_picker);
    m_lockedNote = plainText(QStringLiteral("Votre succursale de rattachement."), main,
                                     QStringLiteral("agentsCityLockedNote"));
    theme::ZeryaTheme::setTextRole(m_lockedNote, theme::TextRole::hint);
    ml->addWidget(m_lockedNote);
    m_body = new QWidget(main);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, theme::space::s, 0, 0);
    ml->addWidget(m_body, 1);
    m_pages->addWidget(main);

    // Comes last because the coroutine starts running at once, up to its first wait, and later
    // uses the pages, picker and layout made above.
    load();
}

CityAgentsReportScreen::~CityAgentsReportScreen() = default;

bool CityAgentsReportScreen::cityLocked() const
{
    const auto& user = m_deps.user;
    // Locked means a right to manage stock that does not extend to every branch, together with a
    // home branch. A user without a home branch is not locked, as there is nothing to hold him to.
    return user && !user->mayManageStockAnywhere() && !user->cityId.isEmpty();
}

QString CityAgentsReportScreen::cityName() const
{
    for (const models::City& city : m_branches) {
        if (city.id == m_selected)
            return city.name;
    }
    // No branch chosen, or one that is not in the list, gives an empty name.
    return {};
}

QCoro::Task<void> CityAgentsReportScreen::load()
{
    const data::CityRepository cities(m_tenantId, m_deps.documents);
    const Attempt<QList<models::City>> branches = co_await attempt(this, cities.fetch());
    // A failed fetch is treated as an empty list and ends on the page saying there is no branch.
    m_branches = branches ? *branches : QList<models::City>();
    const auto has = [this](const QString& id) {
        return !id.isEmpty() && std::any_of(m_branches.cbegin(), m_branches.cend(),
                                            [&](const models::City& c) { return c.id == id; });
    };
    // The requested branch wins if it exists, then the user's home branch, then the first of the
    // list. With branches c1 and c2, a request for c9 and a home of c2 gives c2; with no home it
    // gives c1. The result is empty only when the list is.
    if (!has(m_selected)) {
        const QString home = m_deps.user ? m_deps.user->cityId : QString();
        m_selected = has(home) ? home : (m_branches.isEmpty() ? QString() : m_branches.first().id);
    }
    m_loading = false;
    if (m_selected.isEmpty()) {
        m_pages->setCurrentIndex(1);
        emit redrawn();
        co_return;
    }
    {
        // Filling a combo box changes its current index, as the first item added becomes current.
        // Blocking its signals keeps those passing changes from being heard.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const models::City& city : m_branches)
            m_picker->addItem(city.name, city.id);
        m_picker->setCurrentIndex(std::max(0, m_picker->findData(m_selected)));
    }
    m_picker->setEnabled(!cityLocked());
    m_lockedNote->setVisible(cityLocked());
    m_pages->setCurrentIndex(2);
    follow();
}

void CityAgentsReportScreen::choisirSuccursale(const QString& cityId)
{
    // Before loading ends there is no branch list to choose from, and choosing the current branch
    // again would only drop both subscriptions and start them over.
    if (!m_allowed || m_loading || cityLocked() || cityId == m_selected)
        return;
    m_selected = cityId;
    // After a click the picker already stands there; this matters when the method is called from
    // code. findData() returns -1 for an unknown id, which becomes 0.
    m_picker->setCurrentIndex(std::max(0, m_picker->findData(m_selected)));
    follow();
}

void CityAgentsReportScreen::choisirAgent(const QString& uid)
{
    // An empty uid means all agents. The shares already held are filtered again, so no new
    // subscription is needed.
    m_filter = uid;
    body();
}

void CityAgentsReportScreen::follow()
{
    // The order matters. The old subscriptions end first, so that the previous branch can no
    // longer deliver. Both results are then emptied, so that body() shows the ring rather than the
    // old figures. Listening starts last, as emptying afterwards could discard a fresh delivery.
    m_sharesSub.cancel();
    m_levelsSub.cancel();
    m_shares.reset();
    m_levels.reset();
    body();
    // The two lists arrive separately and in no fixed order; each stores its own part and calls
    // body(), which decides whether there is enough to show. An error is ignored, so what last
    // arrived stays on screen.
    m_sharesSub = m_repo->watchAllocations(m_selected).listen(
        [this](const QList<models::AgentStock>& shares) {
            m_shares = shares;
            body();
        },
        [](std::exception_ptr) {});
    m_levelsSub = m_repo->watchLevels(m_selected).listen(
        [this](const QList<models::StockLevel>& levels) {
            m_levels = levels;
            body();
        },
        [](std::exception_ptr) {});
}

void CityAgentsReportScreen::body()
{
    clearLayout(m_bodyLayout);
    // m_shares and m_levels are dereferenced further down, so this test must not let either
    // through while it is empty. m_rows is not cleared here and may still hold earlier rows.
    if (!dataShown()) {
        m_bodyLayout->addWidget(agentsReportCentred(new ProgressRing(28, 3), m_body));
        emit redrawn();
        return;
    }
    m_rows = stock::agentsSituationRows(*m_shares, m_filter);
    const stock::AgentsSituationTotals totals = stock::agentsSituationTotals(m_rows, *m_levels);
    // Kept for exporter(), which runs later and has no totals of its own.
    m_depot = totals.depot;
    if (m_rows.isEmpty()) {
        // With no share to list, the sum of all levels is announced as the depot's: levels of 12
        // and 3.5 give 15.5 articles.
        double stockTotal = 0;
        for (const models::StockLevel& level : *m_levels)
            stockTotal += level.qte;
        auto* empty = plainText(QStringLiteral("Aucune part confiée aux agents de cette succursale.\nLe dépôt "
                                                       "détient tout le stock : ")
                                            + models::montantTexte(stockTotal) + QStringLiteral(" article(s)."),
                                        m_body, QStringLiteral("agentsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
        m_bodyLayout->addWidget(empty, 1);
        emit redrawn();
        return;
    }
    // The agents are taken from all the shares, not from the filtered rows; otherwise choosing one
    // agent would remove the chips of the others.
    m_bodyLayout->addWidget(table(stock::agentsSituationAgents(*m_shares), totals), 1);
    emit redrawn();
}

QWidget* CityAgentsReportScreen::table(const QList<QPair<QString, QString>>& agents,
                                       const stock::AgentsSituationTotals& totals)
{
    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the table scrolls sideways itself
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, theme::space::m);
    col->setSpacing(theme::space::s);

    // With a single agent, his chip and the one for all agents would show the same rows, so none
    // are made.
    if (agents.size() >= 2) {
        auto* chips = new QWidget(content);
        chips->setObjectName(QStringLiteral("agentsChips"));
        auto* flow = new FlowLayout(chips, 6);
        QList<QPair<QString, QString>> all{{QString(), QStringLiteral("Tous les agents")}};
        all << agents;
        for (const auto& [uid, name] : all) {
            auto* chip = new QPushButton(name, chips);
            chip->setObjectName(QStringLiteral("agentsChip"));
            chip->setProperty("uid", uid);
            chip->setCheckable(true);
            // The checked state comes from m_filter alone. A click rebuilds the whole body, chips
            // included, so no button group is needed to keep exactly one checked.
            chip->setChecked(uid == m_filter);
            // Tapping the selected chip keeps it selected.
            connect(chip, &QPushButton::clicked, this, [this, uid] { choisirAgent(uid); });
            flow->addWidget(chip);
        }
        col->addWidget(chips);
    }

    const QColor red = theme::brandRed();
    const QColor negative = theme::brandRed();
    const QColor green = theme::successGreen();
    const int n = int(m_rows.size());
    // One grid row for each entry of m_rows, then three closing rows. With n = 4 the grid has 7
    // rows: 0 to 3 are agents, 4 the agents' total, 5 the depot, 6 the branch.
    auto* grid = new QTableWidget(n + 3, 5, content);
    grid->setObjectName(QStringLiteral("agentsTable"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Agent"), QStringLiteral("Produit"), QStringLiteral("Confié"),
                                     QStringLiteral("Sorti"), QStringLiteral("Reste")});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    theme::ZeryaTheme::styleWith(grid->horizontalHeader(), [](const theme::ThemeData& t) {
        return QStringLiteral("QHeaderView::section { color: %1; font-weight: bold; background: %2; "
                              "padding: %4px %5px; border: none; border-right: 1px solid %3; }")
            .arg(theme::css(theme::brandRed()), theme::css(agentsReportTint(t, 0.07)), theme::css(t.divider))
            .arg(theme::space::xs)
            .arg(theme::space::s);
    });
    // Grid row r shows m_rows.at(r), and ouvrirReleve() relies on that match. Letting the user
    // sort the table would open the wrong agent's statement.
    for (int r = 0; r < n; ++r) {
        const stock::AgentSituationRow& row = m_rows.at(r);
        grid->setItem(r, 0, agentsReportCell(row.agentName, false));
        grid->setItem(r, 1, agentsReportCell(row.productName, false));
        grid->setItem(r, 2, agentsReportCell(models::montantTexte(row.entrees), true, green));
        grid->setItem(r, 3, agentsReportCell(models::montantTexte(row.sorties), true, red));
        grid->setItem(r, 4, agentsReportCell(models::montantTexte(row.qte), true,
                                             row.qte < 0 ? negative : QColor(), true));
    }
    // Fills all five cells of a closing row, even the blank ones. It must run before the item()
    // calls that follow and before the tinting, since item() returns null for a cell never set.
    const auto closing = [&](int r, const QString& label) {
        grid->setItem(r, 0, agentsReportCell(label, false, {}, true));
        for (int c = 1; c < 5; ++c)
            grid->setItem(r, c, agentsReportCell({}, c >= 2, {}, true));
    };
    closing(n, QStringLiteral("TOTAL AGENTS"));
    grid->item(n, 2)->setText(models::montantTexte(totals.entrees));
    grid->item(n, 3)->setText(models::montantTexte(totals.sorties));
    grid->item(n, 4)->setText(models::montantTexte(totals.qte));
    closing(n + 1, QStringLiteral("RESTE AU DÉPÔT (gestionnaire)"));
    grid->item(n + 1, 4)->setText(models::montantTexte(totals.depot));
    grid->item(n + 1, 4)->setForeground(totals.depot < 0 ? negative : red);
    closing(n + 2, QStringLiteral("TOTAL VILLE"));
    grid->item(n + 2, 4)->setText(models::montantTexte(totals.ville()));
    grid->item(n + 2, 4)->setForeground(red);
    // The closing rows are tinted from the surface of the theme.
    theme::ZeryaTheme::follow(grid, [grid, n] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QColor grey = t.hint;
        grey.setAlphaF(0.1f);
        const QColor fills[] = {grey, agentsReportTint(t, 0.06), agentsReportTint(t, 0.12)};
        // Row n + i takes fills[i]: grey for the agents' total, a light accent for the depot and a
        // stronger one for the branch.
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 5; ++c)
                grid->item(n + i, c)->setBackground(fills[i]);
    });
    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int) { ouvrirReleve(row); });
    // Columns come before rows, and both before the height is added up below, because rowHeight()
    // must already be final there.
    grid->resizeColumnsToContents();
    grid->resizeRowsToContents();
    // Tall enough for every row: the page scrolls, not the table.
    int height = grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth()
                 + grid->horizontalScrollBar()->sizeHint().height();
    // The height includes room for the sideways scroll bar, so it cannot cover the last row. With
    // a header of 30, a frame of 1, a bar of 14 and 7 rows of 24, it is 30 + 2 + 14 + 168 = 214.
    for (int r = 0; r < grid->rowCount(); ++r)
        height += grid->rowHeight(r);
    grid->setFixedHeight(height);
    col->addWidget(grid);

    auto* note = plainText(
        QStringLiteral("Le « reste au dépôt » est le stock de la succursale moins tout ce que les agents détiennent : "
                       "c'est ce que le gestionnaire doit pouvoir présenter physiquement. Touchez un agent pour ouvrir "
                       "son relevé."),
        content, QStringLiteral("agentsNote"));
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    col->addWidget(note);
    col->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    return scroll;
}

void CityAgentsReportScreen::ouvrirReleve(int row)
{
    // Clicks reach this method from every row of the grid, but m_rows has three fewer.
    if (row < 0 || row >= m_rows.size())
        return; // the closing lines open nothing
    const stock::AgentSituationRow& r = m_rows.at(row);
    // The statement page is opened by name and receives its subject only through these string
    // keys, so they must match what that page reads. A row stands for one agent and one product,
    // and both are passed.
    ScreenArgs args;
    args.showBack = true;
    args.params = {{QStringLiteral("tenantId"), m_tenantId},
                   {QStringLiteral("uid"), r.uid},
                   {QStringLiteral("userName"), r.agentName},
                   {QStringLiteral("productId"), r.productId},
                   {QStringLiteral("productName"), r.productName}};
    openPage(QStringLiteral("AgentStatementScreen"), args, this);
}

QCoro::Task<void> CityAgentsReportScreen::exporter()
{
    if (!m_allowed)
        co_return;
    // Both tests are needed: rows may be left over from the branch shown before while the new one
    // is loading, and loaded data may contain no row at all.
    if (m_rows.isEmpty() || !dataShown()) {
        SnackBar::showMessage(this, QStringLiteral("Aucune donnée à mettre au rapport."), SnackKind::Info, 4000);
        co_return;
    }
    // The time is read once, so the date in the file name and the one in the document agree even
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = stock::agentsSituationFileName(cityName(), now.date());
    // Built from the rows on screen, so a chosen agent limits the PDF to his rows. It is made
    // before any wait, while m_rows, m_depot and the branch name still belong together.
    documents::PdfDocument doc = stock::agentsSituationDocument(m_rows, m_depot, cityName(), now);
    // The document is moved into the task, so the building shares nothing with the screen and
    // later deliveries cannot change it.
    QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
    co_await montrerPdfConstruit(this, std::move(building), name);
}

} // namespace zerya::ui
