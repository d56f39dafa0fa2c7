#pragma once

// The campaigns section: the history of the workspace's broadcasts, with
// the "Nouvelle" button that opens the composer.

#include "campaigns/ui/campaigns_history_screen.h"

namespace zerya::ui {

class CampaignScreen : public CampaignsHistoryScreen {
    Q_OBJECT
public:
    struct Deps {
        std::optional<data::CampaignRepository> repository; // none: the user has no workspace
        state::AppContext context;
        bool showBack = false; // false in the home shell, true as a page of its own
        std::function<void()> onBack;
    };

    explicit CampaignScreen(Deps deps, QWidget* parent = nullptr);

    // Opens the composer with nothing filled in.
    void openComposer();

private:
    static CampaignsHistoryScreen::Deps historyDeps(Deps deps);

    state::AppContext m_context;
};

} // namespace zerya::ui
