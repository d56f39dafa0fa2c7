/*
 * Builds a page that holds one charts section in a scroll area and swaps it for a new one on
 * refresh. The constructor lays out the bar, the ring and the column, then calls placeSection(). A
 * wheel turned up at the top of the list reaches eventFilter(), which adds up the travel and calls
 * rafraichir(). That replaces the section at once and shows the ring for kRefreshMs, with
 * m_counter telling the waiting coroutines which refresh is the latest. Without a tenant id the
 * constructor stops early, and the scroll, column, ring and section pointers stay null.
 */
#include "dashboard/ui/sales_trend_screen.h"

#include "base/tasks.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

SalesTrendScreen::SalesTrendScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("salesTrendScreen"));
    m_tenantId = m_deps.user ? m_deps.user->tenantId : QString();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Tendance des ventes"), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("salesTrendAppBar"));
    bar->addActionWidget(new AppNavMenu(NavContext::of(m_deps.context)));
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    if (m_tenantId.isEmpty()) {
        auto* message = new QLabel(QStringLiteral("Entreprise inconnue."), this);
        message->setObjectName(QStringLiteral("salesTrendSansEntreprise"));
        message->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        root->addWidget(message, 1);
        return;
    }

    m_indicator = new ProgressRing(22, 2.5, this);
    m_indicator->setObjectName(QStringLiteral("salesTrendRefresh"));
    m_indicator->hide();
    root->addWidget(m_indicator, 0, Qt::AlignHCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("salesTrendList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport receives the wheel events first, so a filter here sees them before the area
    // scrolls.
    m_scroll->viewport()->installEventFilter(this);
    auto* content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(theme::space::roomy, theme::space::roomy, theme::space::roomy,
                                 theme::space::salesTrendFoot);
    m_column->setSpacing(0);
    auto* intro = new QLabel(QStringLiteral("Le chiffre mois par mois et la part de chaque catégorie — par succursale "
                                            "ou toutes confondues, sur l'ensemble du catalogue ou sur un seul produit."),
                             content);
    intro->setObjectName(QStringLiteral("salesTrendIntro"));
    intro->setWordWrap(true);
    theme::ZeryaTheme::styleWith(intro, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(t.hint));
    });
    m_column->addWidget(intro);
    m_column->addSpacing(theme::space::roomy);
    // Keeps the content at the top of a tall page. placeSection() counts on this stretch staying
    // the last item.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    root->addWidget(m_scroll, 1);
    placeSection();
}

void SalesTrendScreen::placeSection()
{
    // The old section leaves the layout before the new index is computed: intro, spacing and
    // stretch make 3 items, so the section goes in at 2 each time. deleteLater() waits for the
    // event loop, so code of the old section still on the call stack can finish.
    if (m_section) {
        m_column->removeWidget(m_section);
        m_section->deleteLater();
    }
    m_section = new SalesChartsSection(m_tenantId, m_deps.section, m_column->parentWidget());
    // Before the final stretch.
    m_column->insertWidget(m_column->count() - 1, m_section);
}

void SalesTrendScreen::rafraichir()
{
    // Null when the page was built without a tenant id: the counter stays put and refreshEnded()
    // isn't emitted.
    if (!m_column)
        return;
    ++m_counter;
    placeSection();
    m_refreshing = true;
    m_indicator->show();
    // Screen and counter are parameters, not captures, because the coroutine keeps its parameters
    // while the lambda object is gone after this method. The QPointer turns null if the screen is
    // destroyed during the pause. With refreshes at 0 and 300 ms, the first wakes at 450, finds
    // counter 2 instead of 1 and leaves; the second ends at 750, so the signal comes once.
    auto task = [](QPointer<SalesTrendScreen> self, int counter) -> QCoro::Task<void> {
        co_await pause(kRefreshMs);
        if (!self || self->m_counter != counter)
            co_return;
        self->m_refreshing = false;
        self->m_indicator->hide();
        emit self->refreshEnded();
    };
    task(this, m_counter);
}

bool SalesTrendScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Upward travel counts only while the list is at its top. At the usual 120 a wheel notch,
        // two notches reach kPullThreshold.
        if (dy > 0 && bar->value() <= bar->minimum()) {
            m_pullTravel += dy;
            if (m_pullTravel >= kPullThreshold) {
                m_pullTravel = 0;
                rafraichir();
            }
            return true;
        }
        // A turn down, a sideways turn or a normal scroll starts the count again, so one notch up,
        // one down and one up don't refresh.
        m_pullTravel = 0;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* creerSalesTrendScreen(const ScreenArgs& args, QWidget* parent)
{
    SalesTrendScreen::Deps deps;
    // Without an auth controller the user is empty, which leads the constructor to its "Entreprise
    // inconnue." page.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SalesTrendScreen(std::move(deps), parent);
}

} // namespace zerya::ui
