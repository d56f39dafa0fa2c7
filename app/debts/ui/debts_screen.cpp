#include "debts/ui/debts_screen.h"

#include "base/completion.h"
#include "base/errors.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "debts/ui/debt_widgets.h"
#include "debts/ui/debtor_screen.h"
#include "debts/ui/import_debt_sheet.h"
#include "session/section_registry.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/pages/page_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QWidget* debtsCard(const models::Debtor& debtor, std::function<void()> open, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    card->setObjectName(QStringLiteral("debtorCard"));
    card->setProperty("conversationId", debtor.conversationId);
    card->setFlat(true);
    const bool vieille = debtor.joursPlusAncienne() > 60;
    const QString red = theme::css(theme::brandRed());
    const QString grey = theme::css(theme::ZeryaTheme::current().hint);
    auto* layout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* name = new ElidedLabel(debtor.nom(), card);
    name->setObjectName(QStringLiteral("debtorName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* amount = new QLabel(models::montantsFr(debtor.reste), card);
    amount->setObjectName(QStringLiteral("debtorAmount"));
    amount->setProperty("vieille", vieille);
    amount->setStyleSheet(vieille ? QStringLiteral("font-weight: 800; color: %1;").arg(red)
                                  : QStringLiteral("font-weight: 800;"));
    top->addWidget(name, 1);
    top->addWidget(amount);
    top->addWidget(new QLabel(QStringLiteral("›"), card));
    layout->addLayout(top);
    if (!debtor.sousTitre().isEmpty()) {
        auto* sub = new ElidedLabel(debtor.sousTitre(), card);
        sub->setObjectName(QStringLiteral("debtorSubtitle"));
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(grey));
        layout->addWidget(sub);
    }
    QStringList details{QString::number(debtor.factures.size()) + QStringLiteral(" facture(s)")};
    if (!debtor.phone.isEmpty())
        details.append(QStringLiteral("+") + debtor.phone);
    if (!debtor.city.isEmpty())
        details.append(debtor.city);
    if (const int days = debtor.joursPlusAncienne(); days >= 1)
        details.append(QStringLiteral("la plus ancienne : ") + QString::number(days) + QStringLiteral(" j"));
    auto* line = new ElidedLabel(details.join(QStringLiteral(" · ")), card);
    line->setObjectName(QStringLiteral("debtorDetails"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(vieille ? red : grey));
    layout->addWidget(line);
    card->setMinimumHeight(layout->sizeHint().height());
    QObject::connect(card, &QPushButton::clicked, card, [open] { open(); });
    return card;
}

// Pushes the debtor page and waits for its verdict.
QCoro::Task<std::optional<bool>> debtsOpenDebtor(QWidget* from, DebtorScreen::Deps deps)
{
    auto shared = std::make_shared<DebtorScreen::Deps>(std::move(deps));
    ScreenArgs args;
    args.showBack = true;
    args.params.insert(QStringLiteral("deps"), QVariant::fromValue(shared));
    const QPointer<QWidget> page = openPage(QStringLiteral("DebtorScreen"), args, from);
    if (!page)
        co_return std::nullopt;
    auto result = std::make_shared<std::optional<bool>>();
    if (auto* screen = qobject_cast<DebtorScreen*>(page.data()))
        QObject::connect(screen, &DebtorScreen::termine, screen, [result](bool changed) { *result = changed; });
    auto closed = std::make_shared<Completion>();
    QObject::connect(page.data(), &QObject::destroyed, [closed] { closed->finish(); });
    co_await Completion::wait(closed);
    co_return *result;
}

} // namespace

DebtsScreen::DebtsScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("debtsScreen"));
    construire();
    redessiner();
    QTimer::singleShot(0, this, [this] { charger(); });
}

bool DebtsScreen::mayManage() const
{
    return m_deps.user && m_deps.user->mayManageDebts();
}

QList<models::Debtor> DebtsScreen::filtres() const
{
    if (m_query.isEmpty())
        return m_report.clients;
    QList<models::Debtor> out;
    for (const models::Debtor& debtor : m_report.clients)
        if (debtor.searchIndex().contains(m_query))
            out.append(debtor);
    return out;
}

void DebtsScreen::construire()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("debtsRefresh"));
    m_refresh->setText(QStringLiteral("⟳"));
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { charger(); });
    m_takeOver = new QToolButton(this);
    m_takeOver->setObjectName(QStringLiteral("debtsTakeOver"));
    m_takeOver->setText(QStringLiteral("⟲"));
    m_takeOver->setToolTip(QStringLiteral("Reprendre une dette d'avant Zerya"));
    connect(m_takeOver, &QToolButton::clicked, this, [this] { reprendre(); });
    QList<QWidget*> actions;
    if (mayManage())
        actions.append(m_takeOver);
    else
        m_takeOver->hide();
    actions.append(m_refresh);
    m_bar = new ZeryaAppBar(QStringLiteral("Dettes clients"), actions, nullptr, m_deps.showBack, this);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
        else
            close();
    });
    layout->addWidget(m_bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("debtsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Client, numéro, succursale, n° de facture…"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text.trimmed().toLower();
        redessinerListe();
    });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_body);
    // The search field stays put while the list under it is redrawn, so
    // that typing keeps the focus.
    m_search->setParent(content);
    contentLayout->addWidget(m_search);
    m_list = new QWidget(content);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_list);
    contentLayout->addStretch();
    scroll->setWidget(readableColumn(content, scroll));
    layout->addWidget(scroll, 1);

    m_remindAll = new QPushButton(this);
    m_remindAll->setObjectName(QStringLiteral("debtsRemindAll"));
    theme::ZeryaTheme::makeFilled(m_remindAll);
    connect(m_remindAll, &QPushButton::clicked, this, [this] { relancerTous(); });
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(m_remindAll);
    layout->addLayout(foot);
}

void DebtsScreen::redessiner()
{
    m_refresh->setEnabled(!m_loading);
    m_takeOver->setEnabled(!m_loading);
    m_remindAll->setVisible(mayManage() && !m_report.clients.isEmpty());
    m_remindAll->setText(QStringLiteral("📣 Relancer les ") + QString::number(m_report.clients.size()));

    clearLayout(m_bodyLayout);
    clearLayout(m_listLayout);
    if (m_loading) {
        m_search->hide();
        auto* label = new QLabel(QStringLiteral("Chargement…"), m_body);
        label->setObjectName(QStringLiteral("debtsLoading"));
        label->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(label);
        return;
    }
    if (!m_error.isEmpty()) {
        m_search->hide();
        auto* label = new QLabel(m_error, m_body);
        label->setObjectName(QStringLiteral("debtsError"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_bodyLayout->addWidget(label);
        auto* retry = new QPushButton(QStringLiteral("Réessayer"), m_body);
        retry->setObjectName(QStringLiteral("debtsRetry"));
        theme::ZeryaTheme::makeFilled(retry);
        connect(retry, &QPushButton::clicked, this, [this] { charger(); });
        m_bodyLayout->addWidget(retry, 0, Qt::AlignHCenter);
        return;
    }
    QStringList entete{QStringLiteral("%1 client(s) doivent encore").arg(m_report.clients.size())};
    QWidget* totals =
        debtSynthesisBox(m_report.reste.keys(), m_report.du, m_report.paye, m_report.reste, entete, m_body, true);
    if (m_report.reste.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucune dette en cours."), totals);
        none->setObjectName(QStringLiteral("debtsNoDebt"));
        totals->layout()->addWidget(none);
    }
    m_bodyLayout->addWidget(totals);
    if (m_report.clients.isEmpty()) {
        m_search->hide();
        auto* done = new QLabel(QStringLiteral("✔\nAucune facture impayée.\nTout est encaissé."), m_body);
        done->setObjectName(QStringLiteral("debtsAllPaid"));
        done->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(done);
        return;
    }
    m_search->show();
    redessinerListe();
}

void DebtsScreen::redessinerListe()
{
    clearLayout(m_listLayout);
    if (m_loading || !m_error.isEmpty() || m_report.clients.isEmpty())
        return;
    const QList<models::Debtor> shown = filtres();
    if (shown.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("Aucun client ne correspond à « ") + m_query + QStringLiteral(" »."), m_list);
        label->setObjectName(QStringLiteral("debtsNoMatch"));
        label->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(label);
        return;
    }
    for (const models::Debtor& debtor : shown)
        m_listLayout->addWidget(debtsCard(debtor, [this, debtor] { ouvrir(debtor); }, m_list));
    m_listLayout->addSpacing(72);
}

QCoro::Task<void> DebtsScreen::charger()
{
    QPointer<DebtsScreen> self(this);
    m_loading = true;
    m_error.clear();
    redessiner();
    try {
        const data::DebtRepository repository(m_deps.user, m_deps.client);
        models::DebtReport report = co_await repository.fetch();
        if (!self)
            co_return;
        m_report = std::move(report);
    } catch (...) {
        const QString why = failureText(std::current_exception());
        if (!self)
            co_return;
        m_error = why;
    }
    m_loading = false;
    redessiner();
}

QCoro::Task<void> DebtsScreen::ouvrir(models::Debtor debtor)
{
    QPointer<DebtsScreen> self(this);
    std::optional<bool> changed;
    if (m_deps.ouvrirDebiteur) {
        changed = co_await m_deps.ouvrirDebiteur(this, debtor);
    } else {
        DebtorScreen::Deps deps;
        deps.debtor = debtor;
        deps.user = m_deps.user;
        deps.modules = m_deps.modules;
        deps.client = m_deps.client;
        changed = co_await debtsOpenDebtor(this, std::move(deps));
    }
    if (self && changed == true)
        co_await charger();
}

QCoro::Task<void> DebtsScreen::relancerTous()
{
    if (!mayManage())
        co_return;
    QPointer<DebtsScreen> self(this);
    DebtReminderSheet::Deps deps;
    const int count = static_cast<int>(m_report.clients.size());
    deps.title = QStringLiteral("Relancer ") + QString::number(count) + QStringLiteral(" client(s)");
    deps.count = count;
    deps.user = m_deps.user;
    deps.modules = m_deps.modules;
    deps.client = m_deps.client;
    std::optional<bool> sent;
    if (m_deps.relancer)
        sent = co_await m_deps.relancer(this, deps);
    else
        sent = co_await DebtReminderSheet::show(this, deps);
    if (self && sent == true)
        co_await charger();
}

QCoro::Task<void> DebtsScreen::reprendre()
{
    if (!mayManage())
        co_return;
    QPointer<DebtsScreen> self(this);
    std::optional<bool> recorded;
    if (m_deps.reprendre) {
        recorded = co_await m_deps.reprendre(this);
    } else {
        ImportDebtSheet::Deps deps;
        deps.user = m_deps.user;
        deps.client = m_deps.client;
        recorded = co_await ImportDebtSheet::ouvrir(this, std::move(deps));
    }
    if (self && recorded == true)
        co_await charger();
}

} // namespace zerya::ui
