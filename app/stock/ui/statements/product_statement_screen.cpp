/*
 * Shows the stock moves of one product in one branch as a table with running balances, and exports
 * the same figures to PDF. Two independent sources feed it: a one-time read of the opening balance
 * and a live subscription to the moves. Either may arrive first, so each stores its result and
 * calls redraw(), which keeps the progress ring up until ready() finds both. Changing the period
 * clears both values and starts both again. Clients and sellers are looked up afterwards, so lines
 * appear first and gain their names on a later redraw. Nothing is cached: table, summary and PDF
 * each rebuild the statement from the stored moves, parties and opening balance.
 */
#include "stock/ui/statements/product_statement_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/documents/pdf_document.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "stock/services/stock_statement_pdf.h"
#include "stock/ui/statements/statement_table.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/pdf_generation.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using stock::PeriodeReleve;

// Rows do not grow with their content, so the label and the detail that setDetail stacks in one
// cell have to share this height.
constexpr int kProduitRowHeight = 46;

struct ProduitChip {
    PeriodeReleve periode;
    const char* name;
    const char* label;
};

// The order here is the order of the chips on screen and of m_chips: redraw() pairs the two lists
// by index. PeriodeReleve::plage has no entry, because the separate custom chip stands for it.
const QList<ProduitChip>& produitChips()
{
    static const QList<ProduitChip> all{{PeriodeReleve::semaine, "statementWeek", "7 jours"},
                                        {PeriodeReleve::mois, "statementMonth", "30 jours"},
                                        {PeriodeReleve::trimestre, "statementQuarter", "90 jours"},
                                        {PeriodeReleve::tout, "statementAll", "Tout"}};
    return all;
}

} // namespace

// Decides the right of access first, then builds the widgets, then starts the loads. A refused
// screen returns early with only its bar and a message, so m_repo stays empty and the table, chips
// and labels stay null. That is why the methods that would touch them test m_refused or ready()
// first.
ProductStatementScreen::ProductStatementScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("productStatementScreen"));
    const auto* auth = m_deps.context.auth;
    // Null when there is no auth or nobody is signed in; both cases refuse the screen, with the
    // "Aucune session." text.
    const models::AppUser* user = auth && auth->user() ? &*auth->user() : nullptr;
    // Those who manage stock; one held to his branch sees only that branch.
    m_refused = !user || !user->mayManageStock() ||
                (!user->mayManageStockAnywhere() && user->cityId != m_deps.cityId);
    // A caller may leave the tenant blank and get the user's own. This has to happen before m_repo
    // is built from m_deps.tenantId further down.
    if (m_deps.tenantId.isEmpty() && user)
        m_deps.tenantId = user->tenantId;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The arrow needs the flag and a callback together; an empty std::function throws when it is
    // called.
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Relevé — ") + m_deps.productName, {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    root->addWidget(m_bar);

    if (m_refused) {
        root->addWidget(statementRefusal(user ? QStringLiteral("Le relevé de stock est réservé aux gestionnaires "
                                                               "du stock de cette succursale.")
                                              : QStringLiteral("Aucune session."),
                                         this),
                        1);
        return;
    }

    m_options = new QToolButton(m_bar);
    m_options->setObjectName(QStringLiteral("statementOptions"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setAutoRaise(true);
    // The colour is read inside the callback, not captured once, so each run of it draws the icon
    // for the theme then current.
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_options);
    menu->setObjectName(QStringLiteral("statementOptionsMenu"));
    m_options->setMenu(menu);
    // The entry is rebuilt at each opening, so its enabled state comes from pdfEnabled() at that
    // moment and redraw() need not keep the menu up to date.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        IconMenuItem::add(menu, QStringLiteral("statementPdf"), u"picture_as_pdf",
                          QStringLiteral("Générer le relevé PDF"), QStringLiteral("S'ouvre dans le lecteur intégré"),
                          pdfEnabled());
    });
    // The menu holds a single entry, so the handler ignores which action fired. A second entry
    // would have to be told apart here.
    connect(menu, &QMenu::triggered, this, [this](QAction*) { startTask(exporter()); });
    m_bar->addActionWidget(m_options);

    // The period bar.
    auto* chipsScroll = new QScrollArea(this);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    // The chips keep the fixed height and scroll sideways when the window is too narrow for them.
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(48);
    auto* chips = new QWidget(chipsScroll);
    auto* cl = new QHBoxLayout(chips);
    cl->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    cl->setSpacing(theme::space::s);
    for (const ProduitChip& c : produitChips()) {
        auto* chip = statementChip(QString::fromLatin1(c.label), QString::fromLatin1(c.name), chips);
        connect(chip, &QPushButton::clicked, this, [this, p = c.periode] { choisirPeriode(p); });
        cl->addWidget(chip);
        m_chips << chip;
    }
    // Kept out of m_chips on purpose: that list must match produitChips() index for index.
    m_customChip = statementChip(QStringLiteral("Période…"), QStringLiteral("statementCustom"), chips);
    connect(m_customChip, &QPushButton::clicked, this, [this] { startTask(choisirPlage()); });
    cl->addWidget(m_customChip);
    cl->addStretch(1);
    chipsScroll->setWidget(chips);
    root->addWidget(chipsScroll);

    // Page 0 is the ring and page 1 the content. redraw() selects them by number, so the order of
    // the two addWidget calls matters.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    loading->setObjectName(QStringLiteral("statementLoading"));
    auto* ll = new QVBoxLayout(loading);
    ll->addStretch(1);
    ll->addWidget(new ProgressRing(36, 3, loading), 0, Qt::AlignHCenter);
    ll->addStretch(1);
    m_body->addWidget(loading);

    auto* content = new QWidget(m_body);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::s);
    col->setSpacing(theme::space::s);
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("statementSummary"));
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("#statementSummary{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* cardLay = new QVBoxLayout(card);
    m_resumeTitle = plainText({}, card, QStringLiteral("statementSummaryTitle"));
    m_resumeTitle->setStyleSheet(QStringLiteral("font-weight:bold;"));
    m_resumeText = plainText({}, card, QStringLiteral("statementSummaryText"));
    theme::ZeryaTheme::setTextRole(m_resumeText, theme::TextRole::hint);
    cardLay->addWidget(m_resumeTitle);
    cardLay->addWidget(m_resumeText);
    col->addWidget(card);
    m_truncNote = plainText(QStringLiteral("Relevé limité aux 400 derniers mouvements de la période — les soldes "
                                                "affichés restent exacts."),
                                 content, QStringLiteral("statementTruncated"));
    theme::ZeryaTheme::setTextRole(m_truncNote, theme::TextRole::warning);
    col->addWidget(m_truncNote);
    m_emptyText = plainText({}, content, QStringLiteral("statementEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_emptyText, theme::TextRole::muted);
    col->addWidget(m_emptyText, 1);
    // Each column gives its title, width and right alignment, then the bounds of the flexible one:
    // "Opération" has width -1 and moves between 160 and 360. It must stay at index 1, where
    // remplirTable() places the two-line cell.
    m_table = statementTable({{QStringLiteral("Date"), 116, false},
                              {QStringLiteral("Opération"), -1, false, 160, 360},
                              {QStringLiteral("Entrée"), 72, true},
                              {QStringLiteral("Sortie"), 72, true},
                              {QStringLiteral("Solde"), 84, true}},
                             kProduitRowHeight, content);
    m_table->setObjectName(QStringLiteral("statementTable"));
    col->addWidget(m_table, 1);
    m_body->addWidget(content);
    root->addWidget(m_body, 1);

    // Both loads below dereference m_repo, so it comes first. The last redraw() checks the chip of
    // the default period and shows the ring while the reads are pending.
    m_repo.emplace(m_deps.tenantId, m_deps.documents);
    chargerOuverture();
    ecouterMouvements();
    redraw();
}

ProductStatementScreen::~ProductStatementScreen() = default;

// Starts a coroutine that nobody awaits. The screen is the context of the completion callback,
// which is empty because each task stores its own result and redraws by itself.
void ProductStatementScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// Computed afresh at each call from today's local date, so the bounds of a relative period move
// with the day. The two hand-picked dates are passed whatever the period is.
stock::BornesReleve ProductStatementScreen::bornes() const
{
    return stock::bornesReleve(m_periode, m_premier, m_dernier, zerya::now().toLocalTime().date());
}

// A list that reaches the limit is taken as cut. A period with exactly that many moves counts too,
// since the list alone cannot tell the two cases apart.
bool ProductStatementScreen::truncated() const
{
    return m_moves && m_moves->size() >= data::StockRepository::kProductMovesLimit;
}

// Rebuilt at each call, and empty until both the moves and the opening balance are there; the
// dereferences at the end rely on that test.
stock::ProductStatement ProductStatementScreen::statement() const
{
    if (!ready())
        return {};
    // An operation whose sale has not been read yet, or has no party, gives an empty name. The
    // next redraw after lireParties() fills in those that were found.
    const auto client = [this](const QString& id) {
        const auto it = m_parties.constFind(id);
        return it == m_parties.cend() ? QString() : it->resume();
    };
    const auto vendeur = [this](const QString& id) {
        const auto it = m_parties.constFind(id);
        return it == m_parties.cend() ? QString() : it->userName;
    };
    return stock::buildProductStatement(*m_moves, client, vendeur, *m_ouverture);
}

// Needs at least one line: a period without moves cannot be exported, even when it has an opening
// balance.
bool ProductStatementScreen::pdfEnabled() const
{
    return !m_refused && ready() && !statement().lines.isEmpty();
}

// m_periode is set before the loads because both go through bornes(). Choosing the current period
// again reloads it, and redraw() also restores the check that a click on a checked chip has just
// removed.
void ProductStatementScreen::choisirPeriode(stock::PeriodeReleve periode)
{
    if (m_refused)
        return;
    m_periode = periode;
    chargerOuverture();
    ecouterMouvements();
    redraw();
}

QCoro::Task<void> ProductStatementScreen::choisirPlage()
{
    if (m_refused)
        co_return;
    std::optional<DateRange> initial;
    // Reopens on the last range picked by hand, even if a fixed period has been chosen since.
    if (m_premier && m_dernier)
        initial = DateRange{QDateTime(*m_premier, QTime(0, 0)), QDateTime(*m_dernier, QTime(0, 0))};
    else
        initial = plageDuJour();
    std::optional<DateRange> picked;
    if (m_deps.pickRange) {
        QCoro::Task<std::optional<DateRange>> asking = m_deps.pickRange(this, initial);
        picked = co_await guarded(this, std::move(asking));
    } else {
        // The dialog accepts dates from 1 January five years back up to today: on any day of 2024
        // the first one is 1 January 2019.
        const QDate today = zerya::now().toLocalTime().date();
        QCoro::Task<std::optional<DateRange>> asking = DateRangeDialog::pick(
            this, QStringLiteral("Période du relevé"), QDate(today.year() - 5, 1, 1), today, initial);
        picked = co_await guarded(this, std::move(asking));
    }
    // No range picked: the period and the dates stay as they were and nothing is reloaded.
    if (!picked)
        co_return;
    // Both dates are stored before the period changes, because bornes() and the text of the custom
    // chip read them during that call.
    m_premier = picked->start.date();
    m_dernier = picked->end.date();
    choisirPeriode(PeriodeReleve::plage);
}

// Sets the balance carried into the period. m_requestKey names the start now wanted, so that an
// answer for an earlier choice can be recognised. Going from 30 days to "Tout" sets the key to
// "all" and the balance to 0; the 30-day answer, if it comes later, carries its own start in
// milliseconds and is dropped.
void ProductStatementScreen::chargerOuverture()
{
    const stock::BornesReleve b = bornes();
    m_requestKey = b.debut ? QString::number(b.debut->toMSecsSinceEpoch()) : QStringLiteral("all");
    // Without a start date no move lies before the period, so the balance is 0 and no read is
    // needed.
    if (!b.debut) {
        m_ouverture = 0.0;
        return;
    }
    // Emptied before the read so that ready() turns false; otherwise new moves could be added to
    // the balance of the previous period.
    m_ouverture.reset();
    startTask(lireOuverture(m_requestKey, *b.debut));
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> ProductStatementScreen::lireOuverture(QString key, QDateTime start)
{
    const data::StockRepository repo = *m_repo;
    QCoro::Task<double> reading = repo.fetchOpeningBalance(start, m_deps.cityId, m_deps.productId);
    const Attempt<double> read = co_await attempt(this, std::move(reading));
    // The period may have changed during the wait. Only the answer whose key is still current may
    // set the balance.
    if (key != m_requestKey)
        co_return;
    m_ouverture = read ? *read : 0.0; // unreadable: the statement starts from 0
    redraw();
}

// Replaces the subscription with one for the current bounds. The old list is emptied before
// listening, not after, so that a list delivered early could not be thrown away.
void ProductStatementScreen::ecouterMouvements()
{
    const stock::BornesReleve b = bornes();
    m_moves.reset();
    m_movesSub = m_repo->watchProductMoves(m_deps.cityId, b.debut, m_deps.productId, b.fin)
                     .listen(
                         [this](const QList<models::StockMove>& moves) {
                             // Each delivery is the whole list and replaces the previous one. It
                             // is shown with the names already known, and the lookup redraws when
                             // it brings more.
                             m_moves = moves;
                             completerClients();
                             redraw();
                         },
                         [](std::exception_ptr) {});
}

// Asks for the parties of operations not asked for yet, one lookup at a time. Say A and B are
// being read when a new list adds C: this call returns at once because m_lookup is set, then
// lireParties() calls again at its end and C alone is asked for.
void ProductStatementScreen::completerClients()
{
    if (!m_moves || m_lookup)
        return;
    QStringList fresh;
    for (const models::StockMove& m : *m_moves) {
        // Moves without an operation are skipped, and an operation shared by several moves is
        // asked for once.
        if (!m.operationId.isEmpty() && !m_asked.contains(m.operationId) && !fresh.contains(m.operationId))
            fresh << m.operationId;
    }
    if (fresh.isEmpty())
        return;
    // The flag and the asked ids are set before the task starts, because a QCoro task runs at once
    // up to its first suspension and lireParties() itself clears the flag and calls back here.
    m_lookup = true;
    for (const QString& id : fresh)
        m_asked.insert(id);
    startTask(lireParties(fresh));
}

// Merges what it finds into m_parties, keeping the names from earlier lookups. The ids stay in
// m_asked even when the read fails, so the closing call to completerClients() does not ask for
// them again in a loop.
QCoro::Task<void> ProductStatementScreen::lireParties(QStringList ids)
{
    const data::StockRepository repo = *m_repo;
    const Attempt<QMap<QString, models::StockSaleParty>> found = co_await attempt(this, repo.fetchSaleParties(ids));
    // Unread, the lines keep the move's own author, without client.
    if (found)
        m_parties.insert(*found);
    // Cleared before the call below, which would otherwise return without looking for ids that
    // came in meanwhile.
    m_lookup = false;
    completerClients();
    redraw();
}

// Brings all the widgets in line with the stored state, and emits redrawn() whether it ends on the
// ring or on the content.
void ProductStatementScreen::redraw()
{
    if (m_refused)
        return;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(produitChips().at(i).periode == m_periode);
    // For a hand-picked range no fixed chip matches, so the loop above has unchecked them all and
    // only this one is checked.
    const bool custom = m_periode == PeriodeReleve::plage;
    m_customChip->setChecked(custom);
    m_customChip->setText(custom && m_premier && m_dernier
                              ? models::jourMoisTexte(*m_premier) + QStringLiteral(" → ") +
                                    models::jourMoisTexte(*m_dernier)
                              : QStringLiteral("Période…"));
    if (!ready()) {
        m_body->setCurrentIndex(0);
        emit redrawn();
        return;
    }
    m_body->setCurrentIndex(1);
    const stock::ProductStatement st = statement();
    m_resumeTitle->setText(m_deps.cityName + QStringLiteral(" · solde ") + stock::texteQuantite(st.cloture()));
    m_resumeText->setText(QStringLiteral("Report ") + stock::texteQuantite(st.ouverture) + QStringLiteral(" · entrées ") +
                          stock::texteQuantite(st.entrees) + QStringLiteral(" · sorties ") +
                          stock::texteQuantite(st.sorties));
    m_truncNote->setVisible(truncated());
    // The table and the empty text share the same stretch, and only one is visible at a time. A
    // hidden table keeps its old rows; they are cleared when it is next filled.
    const bool empty = st.lines.isEmpty();
    m_emptyText->setText(QStringLiteral("Aucun mouvement de ce produit à ") + m_deps.cityName +
                         QStringLiteral(" sur cette période."));
    m_emptyText->setVisible(empty);
    m_table->setVisible(!empty);
    if (!empty)
        remplirTable(st);
    emit redrawn();
}

// Refills the table from nothing: the balance carried in, the lines, the totals, then the closing
// balance. Empty braces stand for blank cells, which keep the other amounts under their own
// headers.
void ProductStatementScreen::remplirTable(const stock::ProductStatement& st)
{
    const QColor red = theme::brandRed();
    const QColor green = theme::successGreen();
    const QColor tint = theme::brandRed(0.05);
    m_table->setRowCount(0);
    StatementRows rows(m_table);
    rows.add({{QStringLiteral("—")},
              {QStringLiteral("Report de la période"), {}, false, true},
              {},
              {},
              {stock::texteQuantite(st.ouverture), {}, true}},
             tint, QStringLiteral("report"));
    // Lines with an odd index are tinted, starting with the second; the others pass an invalid
    // colour, which leaves the background alone.
    for (qsizetype i = 0; i < st.lines.size(); ++i) {
        const stock::ProductStatementLine& l = st.lines.at(i);
        const QString date =
            l.at ? models::dateHeureTexte(l.at->toLocalTime()) : QStringLiteral("—");
        // A quantity that is not above zero shows as a dash, and a negative balance turns red.
        // With entree 0, sortie 3 and solde -1, the row reads a dash, 3 in red and -1 in bold red.
        const int row = rows.add({{date},
                                  {l.label},
                                  {l.entree > 0 ? stock::texteQuantite(l.entree) : QStringLiteral("—"), green},
                                  {l.sortie > 0 ? stock::texteQuantite(l.sortie) : QStringLiteral("—"), red},
                                  {stock::texteQuantite(l.solde), l.solde < 0 ? red : QColor(), true}},
                                 i % 2 ? tint : QColor(), QStringLiteral("line"));
        // Comes after add() because setDetail() blanks the item that add() has just placed in
        // column 1.
        const QString detail = l.detail().trimmed();
        if (!detail.isEmpty())
            rows.setDetail(row, 1, l.label, detail);
    }
    rows.add({{QStringLiteral("TOTAL")},
              {stock::texteMouvements(st.lines.size())},
              {stock::texteQuantite(st.entrees), green, true},
              {stock::texteQuantite(st.sorties), red, true},
              {}},
             tint, QStringLiteral("total"));
    const double closing = st.cloture();
    rows.add({{QStringLiteral("SOLDE")},
              {stock::libelleCloture(st.ouverture)},
              {},
              {},
              {stock::texteQuantite(closing), red, true, false, 1.25}},
             theme::brandRed(0.12), QStringLiteral("solde"));
}

// Tests pdfEnabled() again, since a new list of moves may have arrived while the menu was open.
QCoro::Task<void> ProductStatementScreen::exporter()
{
    if (!pdfEnabled())
        co_return;
    // One instant serves the file name and the document, so the two cannot disagree around
    // midnight.
    const QDateTime edition = zerya::now();
    // A copy taken before the wait: moves that arrive while the PDF is being built do not alter
    // it.
    const stock::ProductStatement st = statement();
    const QString period = stock::libellePeriodeReleve(m_periode, m_premier, m_dernier);
    const QString name = stock::productStatementFileName(m_deps.productName, m_deps.cityName,
                                                         edition.toLocalTime().date());
    documents::PdfDocument doc = stock::productStatementPdf(st, m_deps.productName, m_deps.cityName, period, edition);
    QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
    co_await montrerPdfConstruit(this, std::move(building), name);
}

} // namespace zerya::ui
