/*
 * Turns the stock levels of one scope into a table with value cards, rebuilt whenever new levels
 * arrive. The constructor settles rights and scope from the user, then load() reads branches and
 * catalogue once; from there follow() subscribes to the levels of m_scope, and showRows() computes
 * m_rows and redraws the body. exporter() prints m_rows as they stand, without reading the store
 * again. An empty m_scope means all branches, except for a locked user, for whom it means none.
 * When access is refused the constructor stops early and leaves the page widgets null, so
 * choisirPortee() and exporter() test m_allowed.
 */
#include "stock/ui/reports/stock_report_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/documents/pdf_document.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Adding inner to the layout reparents it to the page, which parent owns; callers can therefore
// create the ring without a parent. The equal stretches above and below hold it at mid-height.
QWidget* stockReportCentred(QWidget* inner, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    lay->addWidget(inner, 0, Qt::AlignHCenter);
    lay->addStretch(1);
    return page;
}

// The accent laid over the surface at that opacity, as one solid colour:
// header sections ignore translucent backgrounds.
QColor stockReportTint(const theme::ThemeData& look, qreal opacity)
{
    // Each channel moves from the surface towards the red by that share, and int() cuts the
    // fraction: 250 towards 200 at 0.07 gives 246.5, so 246. Opacity must stay between 0 (the
    // surface) and 1 (the red), or a channel can leave the range QColor accepts.
    const QColor base = look.surface;
    const QColor red = theme::brandRed();
    const auto mix = [opacity](int a, int b) { return int(a + (b - a) * opacity); };
    return QColor(mix(base.red(), red.red()), mix(base.green(), red.green()), mix(base.blue(), red.blue()));
}

// Tall enough for every row: the page scrolls, not the table.
void stockReportFitHeight(QTableWidget* table)
{
    // The scroll bar's height is counted whether or not the bar shows, so that it cannot cover the
    // last row. With a header of 30, a frame of 1, a bar of 14 and three rows of 30, the table
    // gets 30 + 2 + 14 + 90 = 136.
    int h = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth()
            + table->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < table->rowCount(); ++r)
        h += table->rowHeight(r);
    table->setFixedHeight(h);
}

// ItemIsEnabled alone leaves out the selectable and editable flags, so the cell is for reading.
// The item has no owner until the caller passes it to setItem(), which gives it to the table.
QTableWidgetItem* stockReportCell(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(numeric ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    return item;
}

} // namespace

StockReportScreen::StockReportScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("stockReportScreen"));
    // Read from m_deps, since deps has already been moved from.
    const auto& user = m_deps.user;
    // The screen is reached from the stock screen's menu; whoever opens it
    // otherwise still needs the stock right.
    m_allowed = user && user->mayManageStock() && !user->tenantId.isEmpty();
    // A user who may not manage stock everywhere is tied to his own branch: m_scope is set here
    // and choisirPortee() refuses to change it. An empty cityId still locks him; follow() deals
    // with that case.
    if (user) {
        m_tenantId = user->tenantId;
        m_admin = user->isAdmin();
        if (!user->mayManageStockAnywhere()) {
            m_locked = true;
            m_scope = user->cityId;
        }
    }
    // Needs m_tenantId from the block above, and must come before load(), because follow()
    // dereferences m_repo without testing it.
    m_repo.emplace(m_tenantId, m_deps.documents);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Both are required: an arrow without a callback would end in calling an empty std::function,
    // which throws.
    const bool back = m_deps.showBack && m_deps.onBack;
    auto* bar = new ZeryaAppBar(QStringLiteral("Rapport de stock"), {}, nullptr, back, this);
    if (back)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    if (!m_allowed) {
        auto* denied = plainText(QStringLiteral("Réservé aux gestionnaires du stock."), this,
                                        QStringLiteral("stockReportDenied"));
        denied->setAlignment(Qt::AlignCenter);
        root->addWidget(denied, 1);
        // load() does not run on this path, so the flag is cleared here; otherwise isLoading()
        // would stay true for good.
        m_loading = false;
        return;
    }

    m_options = new QToolButton(bar);
    m_options->setObjectName(QStringLiteral("stockReportOptions"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setAutoRaise(true);
    // The lambda reads the current theme each time it runs instead of keeping a colour, so a later
    // run picks up the foreground of the theme then in force.
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_options);
    m_menu->setObjectName(QStringLiteral("stockReportMenu"));
    IconMenuItem::add(m_menu, QStringLiteral("pdf"), u"picture_as_pdf", QStringLiteral("Générer le rapport PDF"),
                      QStringLiteral("S'ouvre dans le lecteur intégré"), true);
    // The menu has a single entry, so the triggered action is not looked at; a second entry would
    // have to be told apart here.
    connect(m_menu, &QMenu::triggered, this, [this](QAction*) { exporter(); });
    m_options->setMenu(m_menu);
    bar->addActionWidget(m_options);
    m_busy = new ProgressRing(20, 2, bar);
    m_busy->setObjectName(QStringLiteral("stockReportExporting"));
    m_busy->hide();
    bar->addActionWidget(m_busy);

    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);
    // Pages are chosen by number: this waiting page is 0 and the main page added further down is
    // 1, the index load() switches to. Inserting a page between them would break that.
    m_pages->addWidget(stockReportCentred(new ProgressRing(36, 3), m_pages));

    auto* main = new QWidget(m_pages);
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, 0);
    ml->setSpacing(theme::space::xs);
    auto* scopeLabel = plainText(QStringLiteral("Portée"), main, QStringLiteral("stockReportScopeLabel"));
    theme::ZeryaTheme::setTextRole(scopeLabel, theme::TextRole::hint);
    ml->addWidget(scopeLabel);
    m_scopeBox = new DropDown(main);
    m_scopeBox->setObjectName(QStringLiteral("stockReportScope"));
    // activated is emitted when the user picks an entry, not on setCurrentIndex(), so fillScope()
    // cannot call back into here. toString() yields a separate string, which outlives the clear()
    // that fillScope() does on the box.
    connect(m_scopeBox, &QComboBox::activated, this,
            [this](int index) { choisirPortee(m_scopeBox->itemData(index).toString()); });
    ml->addWidget(m_scopeBox);
    m_lockedNote = plainText(QStringLiteral("Votre succursale de rattachement."), main,
                                    QStringLiteral("stockReportLockedNote"));
    theme::ZeryaTheme::setTextRole(m_lockedNote, theme::TextRole::hint);
    m_lockedNote->setVisible(m_locked);
    ml->addWidget(m_lockedNote);
    m_body = new QWidget(main);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, theme::space::s, 0, 0);
    ml->addWidget(m_body, 1);
    m_pages->addWidget(main);

    // Comes last because a QCoro task runs at once up to its first suspension, and load() uses the
    // box, the pages and the body layout.
    load();
}

// m_levelsSub is declared after m_repo, m_catalog and m_rows, so it is destroyed before the data
// its callback works on.
StockReportScreen::~StockReportScreen() = default;

// Branches and catalogue are read once, one after the other; the levels are what is followed live.
// The page leaves the waiting state whether or not the reads succeed.
QCoro::Task<void> StockReportScreen::load()
{
    const data::CityRepository cities(m_tenantId, m_deps.documents);
    const data::CatalogRepository catalog(m_tenantId, m_deps.documents);
    const Attempt<QList<models::City>> branches = co_await attempt(this, cities.fetch());
    // Neither result is stored until both have arrived, so branch names and prices are present
    // together or not at all.
    if (branches) {
        const Attempt<QList<models::CatalogItem>> items = co_await attempt(this, catalog.fetchActive());
        if (items) {
            m_branches = *branches;
            for (const models::CatalogItem& item : *items)
                m_catalog.insert(item.id, item);
        }
    }
    // The catalogue must be filled before follow(), since showRows() looks prices up in it, and
    // the scope box before its page is shown. follow() then puts a second, smaller ring in the
    // body until the first levels come.
    m_loading = false;
    fillScope();
    m_pages->setCurrentIndex(1);
    follow();
}

void StockReportScreen::fillScope()
{
    // Clearing and refilling moves the current index several times; the block keeps those steps
    // from anyone listening to the box. It lifts when the function returns, on the locked path
    // too.
    const QSignalBlocker block(m_scopeBox);
    m_scopeBox->clear();
    // A locked user gets his own branch as the one entry, in a disabled box, so the list does not
    // offer what choisirPortee() would refuse.
    if (m_locked) {
        for (const models::City& city : m_branches) {
            if (city.id == m_scope)
                m_scopeBox->addItem(city.name, city.id);
        }
        m_scopeBox->setEnabled(false);
        return;
    }
    // The general entry carries an empty id, the same value m_scope uses for all branches, so
    // findData() below finds it without a special case.
    m_scopeBox->addItem(QStringLiteral("Général — toutes les succursales"), QString());
    for (const models::City& city : m_branches)
        m_scopeBox->addItem(city.name, city.id);
    const int at = m_scopeBox->findData(m_scope);
    m_scopeBox->setCurrentIndex(at < 0 ? 0 : at);
}

void StockReportScreen::choisirPortee(const QString& cityId)
{
    // The rights test also protects the widgets: without access m_scopeBox and m_bodyLayout were
    // never created.
    if (m_locked || !m_allowed)
        return;
    // m_scope is set first because both calls read it: fillScope() to select the matching entry,
    // also when the change came from code, and follow() to choose what to watch.
    m_scope = cityId;
    fillScope();
    follow();
}

void StockReportScreen::follow()
{
    // The former subscription ends before anything else, so levels of the previous scope cannot be
    // drawn under the new one. m_levelsShown stays false until showRows() runs again.
    m_levelsSub.cancel();
    m_levelsShown = false;
    clearLayout(m_bodyLayout);
    if (m_locked && m_scope.isEmpty()) {
        // Without a home branch a locked user is shown nothing, not every branch.
        showRows({});
        return;
    }
    m_bodyLayout->addWidget(stockReportCentred(new ProgressRing(28, 3), m_body));
    m_levelsSub = m_repo->watchLevels(m_scope).listen(
        [this](const QList<models::StockLevel>& levels) { showRows(levels); }, [](std::exception_ptr) {});
}

// Runs for each delivery of levels and rebuilds the body from scratch, so no widget from an
// earlier drawing is reused. Both the empty and the filled path end with redrawn().
void StockReportScreen::showRows(const QList<models::StockLevel>& levels)
{
    // Makes a price lookup for the given catalogue field, so one piece of code serves both prices.
    // A product missing from m_catalog is priced 0.0: it keeps its row and quantities, with
    // nothing added to the values.
    const auto price = [this](double models::CatalogItem::*field) {
        return [this, field](const QString& id) {
            const auto it = m_catalog.constFind(id);
            return it == m_catalog.constEnd() ? 0.0 : (*it).*field;
        };
    };
    m_rows = stock::buildStockReport(levels, price(&models::CatalogItem::pa), price(&models::CatalogItem::pv));
    m_levelsShown = true;
    // Removes the waiting ring on the first delivery and the previous table on later ones.
    clearLayout(m_bodyLayout);
    if (m_rows.isEmpty()) {
        auto* empty = plainText(QStringLiteral("Aucun stock enregistré ici."), m_body,
                                       QStringLiteral("stockReportEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(empty, 1);
        emit redrawn();
        return;
    }
    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the table scrolls sideways itself
    auto* content = new QWidget(scroll);
    auto* cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, theme::space::m);
    cl->setSpacing(theme::space::s);

    // The headings fix the column count and must be added in the same order and under the same
    // m_admin tests as the cells below: eight columns for an administrator, six otherwise.
    QStringList headings{QStringLiteral("Produit"), QStringLiteral("Initial"), QStringLiteral("Entrées"),
                         QStringLiteral("Sorties"), QStringLiteral("Reste")};
    if (m_admin)
        headings << QStringLiteral("Valeur achat");
    headings << QStringLiteral("Valeur vente");
    if (m_admin)
        headings << QStringLiteral("Bénéfice");
    auto* table = new QTableWidget(int(m_rows.size()), int(headings.size()), content);
    table->setObjectName(QStringLiteral("stockReportTable"));
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The first arg() call fills %1 to %3 together, which leaves %4 and %5 for the two numbers.
    // The background goes through stockReportTint() because a header section needs a solid colour.
    theme::ZeryaTheme::styleWith(table->horizontalHeader(), [](const theme::ThemeData& t) {
        return QStringLiteral("QHeaderView::section { color: %1; font-weight: bold; background: %2; "
                              "padding: %4px %5px; border: none; border-right: 1px solid %3; }")
            .arg(theme::css(theme::brandRed()), theme::css(stockReportTint(t, 0.07)), theme::css(t.divider))
            .arg(theme::space::xs)
            .arg(theme::space::s);
    });
    const QColor red = theme::brandRed();
    const QColor green = theme::successGreen();
    for (int r = 0; r < m_rows.size(); ++r) {
        const stock::StockReportRow& row = m_rows.at(r);
        const QString devise = QLatin1Char(' ') + row.devise;
        // A running index rather than fixed numbers, because the optional columns shift the rest:
        // the sale value is column 6 for an administrator and 5 for others.
        int c = 0;
        auto* name = stockReportCell(row.productName, false);
        name->setToolTip(row.productName);
        table->setItem(r, c++, name);
        table->setItem(r, c++, stockReportCell(models::montantTexte(row.qteInit), true));
        table->setItem(r, c++, stockReportCell(models::montantTexte(row.entrees), true));
        table->setItem(r, c++, stockReportCell(models::montantTexte(row.sorties), true));
        auto* reste = stockReportCell(models::montantTexte(row.qte), true);
        QFont bold = reste->font();
        bold.setBold(true);
        reste->setFont(bold);
        if (row.qte < 0)
            reste->setForeground(red);
        table->setItem(r, c++, reste);
        if (m_admin)
            table->setItem(r, c++, stockReportCell(models::montantTexte(row.valeurAchat()) + devise, true));
        table->setItem(r, c++, stockReportCell(models::montantTexte(row.valeurVente()) + devise, true));
        if (m_admin) {
            // A profit of exactly zero counts as green; red starts below it.
            auto* profit = stockReportCell(models::montantTexte(row.benefice()) + devise, true);
            profit->setForeground(row.benefice() >= 0 ? green : red);
            table->setItem(r, c++, profit);
        }
    }
    // The order matters: the product column is set to 180 after the automatic widths, which would
    // overwrite it, then rows are sized for the final widths, and the table height is summed from
    // those rows.
    table->resizeColumnsToContents();
    table->setColumnWidth(0, 180);
    table->resizeRowsToContents();
    stockReportFitHeight(table);
    cl->addWidget(table);

    // Totals come from the same m_rows as the table, so cards and rows agree. The sale card is for
    // everyone; the purchase and profit cards follow the same m_admin test as their columns.
    const QList<stock::StockReportTotal> totaux = stock::stockReportTotaux(m_rows);
    if (m_admin)
        cl->addWidget(totalsCard(QStringLiteral("achat"), QStringLiteral("Valeur du stock restant (prix d'achat)"),
                                 QStringLiteral("Ce que la marchandise en stock nous a coûté."), totaux,
                                 &stock::StockReportTotal::achat, false));
    cl->addWidget(totalsCard(QStringLiteral("vente"), QStringLiteral("Valeur du stock restant (prix de vente)"),
                             QStringLiteral("Ce qu'elle rapportera si tout se vend."), totaux,
                             &stock::StockReportTotal::vente, false));
    if (m_admin)
        cl->addWidget(totalsCard(QStringLiteral("benefice"), QStringLiteral("Bénéfice éventuel"),
                                 QStringLiteral("La différence, produit par produit, totalisée."), totaux,
                                 &stock::StockReportTotal::benefice, true));
    cl->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    m_bodyLayout->addWidget(scroll, 1);
    emit redrawn();
}

// One builder for the three cards: champ is a member pointer naming which figure of each total to
// print, and key makes the object name unique. The card is created without a parent and gets one
// when the caller adds it to a layout.
QWidget* StockReportScreen::totalsCard(const QString& key, const QString& title, const QString& subtitle,
                                       const QList<stock::StockReportTotal>& totaux,
                                       double stock::StockReportTotal::*champ, bool highlight)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stockReportCard_") + key);
    // The selector names this card because QLabel derives from QFrame: a bare QFrame rule would
    // draw the border around the icon and the texts as well.
    theme::ZeryaTheme::styleWith(card, [name = card->objectName()](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(name, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QHBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* icon = new QLabel(card);
    const QColor tone = highlight ? theme::successGreen() : theme::brandRed();
    icon->setPixmap(icons::pixmap(highlight ? u"trending_up" : u"summarize", tone, 24));
    lay->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* t = plainText(title, card, QStringLiteral("stockReportCardTitle"));
    t->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(t);
    auto* s = plainText(subtitle, card, QStringLiteral("stockReportCardSubtitle"));
    theme::ZeryaTheme::setTextRole(s, theme::TextRole::hint);
    texts->addWidget(s);
    lay->addLayout(texts, 1);
    // One line per total, each with its own currency, because amounts in different currencies
    // cannot be added: two currencies in stock give two lines.
    QStringList lines;
    for (const stock::StockReportTotal& total : totaux)
        lines << models::montantTexte(total.*champ) + QLatin1Char(' ') + total.devise;
    auto* amounts = plainText(lines.join(QLatin1Char('\n')), card, QStringLiteral("stockReportCardAmounts"));
    // Without wrapping, lines break at the newlines alone and an amount stays beside its currency.
    amounts->setWordWrap(false);
    amounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts->setStyleSheet(highlight ? QStringLiteral("font-weight: bold; color: %1;").arg(theme::css(tone))
                                     : QStringLiteral("font-weight: bold;"));
    lay->addWidget(amounts);
    return card;
}

// The options button and the ring take turns in the app bar, which removes the export command
// while one is running. The pointers are tested because both are null when access was refused.
void StockReportScreen::setExporting(bool on)
{
    m_exporting = on;
    if (m_options)
        m_options->setVisible(!on);
    if (m_busy)
        m_busy->setVisible(on);
}

QCoro::Task<void> StockReportScreen::exporter()
{
    // The flag is tested here as well as hidden in the bar, since this method is public and can be
    // called without the menu.
    if (!m_allowed || m_exporting)
        co_return;
    if (m_rows.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucune donnée à mettre au rapport."), SnackKind::Info, 4000);
        co_return;
    }
    setExporting(true);
    // Three outcomes: an empty scope keeps this text, a known branch gives its name, and an id
    // absent from m_branches gives the plain word "Succursale".
    QString scopeName = QStringLiteral("Toutes les succursales");
    if (!m_scope.isEmpty()) {
        scopeName = QStringLiteral("Succursale");
        for (const models::City& city : m_branches) {
            if (city.id == m_scope)
                scopeName = city.name;
        }
    }
    // Taken once, so the document and its file name carry the same moment even if midnight passes
    // between the two calls.
    const QDateTime now = QDateTime::currentDateTime();
    documents::PdfDocument doc = stock::stockReportDocument(m_rows, m_admin, scopeName, now);
    const QString name = stock::stockReportFileName(now);
    QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
    co_await guarded(this, montrerPdfConstruit(this, std::move(building), name));
    // Reached after the await, so the menu comes back when building and showing are over, not when
    // they start.
    setExporting(false);
}

} // namespace zerya::ui
