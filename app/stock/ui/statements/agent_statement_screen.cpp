/*
 * Joins two live feeds, what the agent holds and the moves of his stock, into a statement with
 * running and final balances. Each feed stores its latest list and calls redraw(), which shows the
 * waiting page until both have delivered. lines() recomputes the statement from the two lists on
 * each call; the table, the PDF and the state of the menu entry all go through it, so they follow
 * the same product filter. A refused user gets a notice in place of the body, and no feed is
 * opened.
 */
#include "stock/ui/statements/agent_statement_screen.h"

#include "base/clock.h"
#include "base/errors.h"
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

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kAgentReleveRowHeight = 40;

} // namespace

// For a user who does not manage stock, the uid must match: "a1" may open the statement of "a1",
// but not that of "b2", nor one with an empty uid. A manager passes without that comparison.
AgentStatementScreen::AgentStatementScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("agentStatementScreen"));
    const auto* auth = m_deps.context.auth;
    // Null both without an auth controller and without a session. It points into the controller's
    // own user, so it is used within this constructor and not kept.
    const models::AppUser* user = auth && auth->user() ? &*auth->user() : nullptr;
    // Stock managers see any agent's statement; an agent sees his own.
    m_refused = !user || (!user->mayManageStock() && (m_deps.uid.isEmpty() || user->uid != m_deps.uid));
    // A tenant given by the caller wins; the user's own fills in when none is given. It must be
    // settled before m_repo is built from it below.
    if (m_deps.tenantId.isEmpty() && user)
        m_deps.tenantId = user->tenantId;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(title(), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    root->addWidget(m_bar);

    // Returning here leaves m_body, the labels and the table null and m_repo empty. redraw() and
    // pdfEnabled() test m_refused for that reason.
    if (m_refused) {
        root->addWidget(statementRefusal(user ? QStringLiteral("Ce relevé est réservé aux gestionnaires du stock et à "
                                                               "l'agent concerné.")
                                              : QStringLiteral("Aucune session."),
                                         this),
                        1);
        return;
    }

    auto* options = new QToolButton(m_bar);
    options->setObjectName(QStringLiteral("statementOptions"));
    options->setToolTip(QStringLiteral("Options"));
    options->setAutoRaise(true);
    theme::ZeryaTheme::follow(options, [options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    menu->setObjectName(QStringLiteral("statementOptionsMenu"));
    options->setMenu(menu);
    // The entry is rebuilt at each opening because whether it is enabled depends on data that
    // arrives later; built once here, it would stay as it was before the first delivery. clear()
    // keeps entries from piling up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        IconMenuItem::add(menu, QStringLiteral("statementPdf"), u"picture_as_pdf",
                          QStringLiteral("Générer le relevé PDF"), QStringLiteral("S'ouvre dans le lecteur intégré"),
                          pdfEnabled());
    });
    connect(menu, &QMenu::triggered, this, [this](QAction*) { startTask(exporter()); });
    m_bar->addActionWidget(options);

    // redraw() selects by number: 0 is this waiting page, 1 the content added after it.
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
    col->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    col->setSpacing(theme::space::s);
    m_enMain = plainText({}, content, QStringLiteral("statementHoldings"));
    m_enMain->setStyleSheet(QStringLiteral("QLabel{font-weight:bold;background:%1;border-radius:%2px;padding:%3px;}")
                                .arg(theme::css(theme::brandRed(0.08)))
                                .arg(theme::radius::l)
                                .arg(theme::space::m));
    col->addWidget(m_enMain);
    // The figure is written out in the text while truncated() compares with kAgentMovesLimit, so a
    // change to that limit has to be carried over here.
    m_truncNote = plainText(
        QStringLiteral("Relevé limité aux 500 derniers mouvements — les soldes affichés restent exacts."), content,
        QStringLiteral("statementTruncated"));
    theme::ZeryaTheme::setTextRole(m_truncNote, theme::TextRole::warning);
    col->addWidget(m_truncNote);
    m_emptyText = plainText(QStringLiteral("Aucun mouvement : rien n'a encore été confié à ") + m_deps.agentName +
                                     QStringLiteral("."),
                                 content, QStringLiteral("statementEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_emptyText, theme::TextRole::muted);
    col->addWidget(m_emptyText, 1);
    // These six columns set the order in which redraw() must list its cells, for the move lines
    // and the final balances alike.
    m_table = statementTable({{QStringLiteral("Date"), 116, false},
                              {QStringLiteral("Produit"), -1, false, 150, 320},
                              {QStringLiteral("Opération"), 104, false},
                              {QStringLiteral("Entrée"), 70, true},
                              {QStringLiteral("Sortie"), 70, true},
                              {QStringLiteral("Solde"), 82, true}},
                             kAgentReleveRowHeight, content);
    m_table->setObjectName(QStringLiteral("statementTable"));
    col->addWidget(m_table, 1);
    m_body->addWidget(content);
    root->addWidget(m_body, 1);

    // The two feeds are independent and either may answer first. Each callback stores its list
    // before calling redraw(), and ready() holds back the content until both lists exist, even if
    // one of them is empty.
    m_repo.emplace(m_deps.tenantId, m_deps.documents);
    m_sharesSub = m_repo->watchAllocations({}, m_deps.uid)
                      .listen(
                          [this](const QList<models::AgentStock>& shares) {
                              m_shares = shares;
                              redraw();
                          },
                          [](std::exception_ptr) {});
    m_movesSub = m_repo->watchAgentMoves(m_deps.uid)
                     .listen(
                         [this](const QList<models::StockMove>& moves) {
                             m_moves = moves;
                             redraw();
                         },
                         [](std::exception_ptr) {});
    // Puts the screen in its starting state without waiting for a delivery; running redraw() once
    // more does no harm, as it rebuilds from the stored lists.
    redraw();
}

// The subscriptions are declared after the repository and the lists, so they are destroyed before
// them.
AgentStatementScreen::~AgentStatementScreen() = default;

// Starts a task nobody waits for. The screen is the context of the empty callback, so QCoro drops
// that call if the screen is gone by the time the task ends.
void AgentStatementScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// Agent "A" and product "B" give "Relevé — A · B"; without a product name the text stops after the
// agent.
QString AgentStatementScreen::title() const
{
    QString t = QStringLiteral("Relevé — ") + m_deps.agentName;
    if (!m_deps.productName.isEmpty())
        t += QStringLiteral(" · ") + m_deps.productName;
    return t;
}

// A count exactly at the limit is reported as truncated, since a full batch cannot tell whether
// older moves exist. Before the moves arrive the answer is false.
bool AgentStatementScreen::truncated() const
{
    // Counted before the product filter.
    return m_moves && m_moves->size() >= data::StockRepository::kAgentMovesLimit;
}

QList<stock::AgentStatementLine> AgentStatementScreen::lines() const
{
    // Both optionals are dereferenced below, so this test must stay first. It also makes the
    // result empty for a refused user, whose lists are never set.
    if (!ready())
        return {};
    // The same filter is applied to holdings and moves, so the statement is never built from the
    // moves of one product and the holdings of another. An empty id lets everything through.
    const QString& only = m_deps.productId;
    QHash<QString, double> detenu;
    for (const models::AgentStock& s : *m_shares) {
        if (only.isEmpty() || s.productId == only)
            detenu.insert(s.productId, s.qte);
    }
    QList<models::StockMove> used;
    for (const models::StockMove& m : *m_moves) {
        if (only.isEmpty() || m.productId == only)
            used << m;
    }
    return stock::buildAgentStatement(used, detenu);
}

// Recomputes the statement to see whether it has lines, so there is no flag to keep up to date.
// The menu uses it to enable the entry and exporter() to decide whether to run.
bool AgentStatementScreen::pdfEnabled() const
{
    return !m_refused && !lines().isEmpty();
}

void AgentStatementScreen::redraw()
{
    if (m_refused)
        return;
    // redrawn() is emitted on this path too, so a listener hears of the waiting state as well as
    // of the content.
    if (!ready()) {
        m_body->setCurrentIndex(0);
        emit redrawn();
        return;
    }
    m_body->setCurrentIndex(1);
    // Computed once per drawing: the band at the top, the move lines and the final rows all rest
    // on this one list and agree with each other.
    const QList<stock::AgentStatementLine> all = lines();
    const QList<stock::SoldeFinal> finals = stock::soldesFinals(all);
    const bool empty = all.isEmpty();
    m_enMain->setText(stock::texteEnMain(finals));
    m_enMain->setVisible(!empty);
    m_truncNote->setVisible(!empty && truncated());
    m_emptyText->setVisible(empty);
    m_table->setVisible(!empty);
    // Drops the rows of the previous drawing before new ones are added, and is done for an empty
    // statement too, so none stay in the hidden table.
    m_table->setRowCount(0);
    if (!empty) {
        const QColor red = theme::brandRed();
        const QColor tint = theme::brandRed(0.05);
        StatementRows rows(m_table);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const stock::AgentStatementLine& l = all.at(i);
            rows.add({{l.at ? models::dateHeureTexte(l.at->toLocalTime()) : QStringLiteral("—")},
                      {l.productName},
                      {l.label},
                      {l.entree > 0 ? stock::texteQuantite(l.entree) : QStringLiteral("—"), theme::successGreen()},
                      {l.sortie > 0 ? stock::texteQuantite(l.sortie) : QStringLiteral("—"), red},
                      {stock::texteQuantite(l.solde), l.solde < 0 ? red : QColor(), true}},
                     i % 2 ? tint : QColor(), QStringLiteral("line"));
        }
        // One closing row per final balance, after all the moves. The three empty cells keep the
        // balance in the sixth column, under the running balances.
        for (const stock::SoldeFinal& s : finals) {
            rows.add({{QStringLiteral("SOLDE FINAL"), {}, true},
                      {s.productName, {}, true},
                      {},
                      {},
                      {},
                      {stock::texteQuantite(s.solde), red, true, false, 1.25}},
                     theme::brandRed(0.1), QStringLiteral("final"));
        }
    }
    emit redrawn();
}

QCoro::Task<void> AgentStatementScreen::exporter()
{
    // Tested again because exporter() is public and can be called without the menu. It covers a
    // refused user, missing data and an empty statement alike.
    if (!pdfEnabled())
        co_return;
    const QDateTime edition = zerya::now();
    // Lines and finals are taken before the wait, so the document describes one state even if a
    // delivery redraws the screen while it is being built.
    const QList<stock::AgentStatementLine> shown = lines();
    const QList<stock::SoldeFinal> finals = stock::soldesFinals(shown);
    // The file is dated by the local day: an edition at 23:30 UTC, on a machine one hour ahead,
    // carries the next day's date.
    const QString name = stock::agentStatementFileName(m_deps.agentName, edition.toLocalTime().date());
    documents::PdfDocument doc = stock::agentStatementPdf(shown, finals, m_deps.agentName, edition);
    QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
    co_await montrerPdfConstruit(this, std::move(building), name);
}

} // namespace zerya::ui
