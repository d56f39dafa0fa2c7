/*
 * Turns the general history screen into the campaigns section by handing it a title and a factory
 * for the floating button, then wiring that button to the composer.
 */
#include "campaigns/ui/campaign_screen.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"

#include <QPushButton>

namespace zerya::ui {

CampaignsHistoryScreen::Deps CampaignScreen::historyDeps(Deps deps)
{
    CampaignsHistoryScreen::Deps history;
    history.title = QStringLiteral("Campagnes");
    history.repository = std::move(deps.repository);
    history.context = deps.context;
    history.showBack = deps.showBack;
    history.onBack = std::move(deps.onBack);
    // Only makes the button: this runs inside the base constructor, before CampaignScreen itself
    // is built, so the click is connected later.
    history.floatingButton = [](QWidget* parent) -> QWidget* {
        auto* button = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouvelle"), parent);
        button->setObjectName(QStringLiteral("newCampaignButton"));
        theme::ZeryaTheme::makeRaised(button);
        return button;
    };
    return history;
}

CampaignScreen::CampaignScreen(Deps deps, QWidget* parent)
    : CampaignsHistoryScreen(historyDeps(deps), parent), m_context(deps.context)
{
    setObjectName(QStringLiteral("campaignScreen"));
    // Found by its object name; without a repository the base makes no button, and there is
    // nothing to connect.
    if (auto* button = findChild<QPushButton*>(QStringLiteral("newCampaignButton")))
        connect(button, &QPushButton::clicked, this, &CampaignScreen::openComposer);
}

void CampaignScreen::openComposer()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_context;
    openPage(QStringLiteral("CampaignComposerScreen"), args, this);
}

} // namespace zerya::ui
