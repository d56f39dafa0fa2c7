/*
 * Builds the managers' attendance screen: an app bar holding two tabs, and under it the view of
 * the tab chosen. The constructor makes one pair of repositories for the signed-in user's
 * workspace, and montrerOnglet hands them to the views, so a change of tab replaces the view but
 * not its data source. Without a workspace id the constructor stops at a message, and the tabs,
 * the repositories and the view stay null.
 */
#include "attendance/ui/presence_dashboard_screen.h"

#include "attendance/data/presence_repository.h"
#include "attendance/ui/journee_view.h"
#include "attendance/ui/mois_view.h"
#include "common/theme/zerya_theme.h"
#include "hr/data/rh_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace zerya::ui {

PresenceDashboardScreen::PresenceDashboardScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("presenceDashboardScreen"));
    m_racine = new QVBoxLayout(this);
    m_racine->setContentsMargins(0, 0, 0, 0);
    m_racine->setSpacing(0);

    const QString tid = m_deps.user ? m_deps.user->tenantId : QString();
    if (!tid.isEmpty()) {
        m_repo = std::make_shared<const data::PresenceRepository>(tid, m_deps.documents, m_deps.client);
        m_rh = std::make_shared<const data::RhRepository>(tid, m_deps.documents, m_deps.client);
        m_onglets = new QTabBar(this);
        m_onglets->setObjectName(QStringLiteral("presenceOnglets"));
        m_onglets->setExpanding(false);
        m_onglets->setDrawBase(false);
        m_onglets->addTab(QStringLiteral("Ce matin"));
        m_onglets->addTab(QStringLiteral("Le mois"));
    }

    auto* barre = new ZeryaAppBar(QStringLiteral("Présence"), {}, m_onglets, m_deps.avecRetour, this);
    barre->setObjectName(QStringLiteral("presenceAppBar"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    m_racine->addWidget(barre);

    if (tid.isEmpty()) {
        // No workspace: no tab and no request.
        auto* message = new QLabel(QStringLiteral("Entreprise inconnue."), this);
        message->setObjectName(QStringLiteral("presenceSansEntreprise"));
        message->setAlignment(Qt::AlignCenter);
        message->setMargin(theme::space::xl);
        theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        m_racine->addWidget(message, 1);
        return;
    }
    // The first view is built by hand and the signal connected afterwards: QTabBar already made
    // tab 0 current when it was added, and no later signal would announce it.
    montrerOnglet(0);
    connect(m_onglets, &QTabBar::currentChanged, this, &PresenceDashboardScreen::montrerOnglet);
}

PresenceDashboardScreen::~PresenceDashboardScreen() = default;

void PresenceDashboardScreen::montrerOnglet(int index)
{
    if (m_vue) {
        // Later: the tab bar's signal may come from inside it.
        m_vue->hide();
        // Leaving the parent takes the old view out of the layout at once, so it does not share
        // the height with the new one while its deletion waits for the event loop.
        m_vue->setParent(nullptr);
        m_vue->deleteLater();
    }
    if (index == 1)
        m_vue = new MoisView(MoisView::Deps{m_repo, m_rh, m_deps.user, m_deps.context}, this);
    else
        m_vue = new JourneeView(JourneeView::Deps{m_repo, m_deps.user}, this);
    m_racine->addWidget(m_vue, 1);
}

QWidget* creerPresenceDashboardScreen(const ScreenArgs& args, QWidget* parent)
{
    // documents and client keep their defaults; a null auth gives no user, hence the "Entreprise
    // inconnue." page.
    PresenceDashboardScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new PresenceDashboardScreen(std::move(deps), parent);
}

} // namespace zerya::ui
