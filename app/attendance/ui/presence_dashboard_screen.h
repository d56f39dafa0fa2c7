#pragma once

// "Présence": the managers' view of the staff's attendance, two tabs under
// the app bar: "Ce matin" (the day of every worker followed) and "Le mois"
// (one worker's month). A tab left keeps nothing: shown again, it starts
// afresh.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTabBar;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class PresenceRepository;
class RhRepository;
} // namespace zerya::data

namespace zerya::ui {

struct ScreenArgs;

class PresenceDashboardScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        bool avecRetour = true; // the "Retour" arrow
        std::function<void()> onBack;
    };

    explicit PresenceDashboardScreen(Deps deps, QWidget* parent = nullptr);
    ~PresenceDashboardScreen() override;

    // Null without a workspace.
    QTabBar* onglets() const { return m_onglets; }
    // The view of the tab shown (JourneeView or MoisView); null without a workspace.
    QWidget* vue() const { return m_vue; }

private:
    void montrerOnglet(int index);

    Deps m_deps;
    std::shared_ptr<const data::PresenceRepository> m_repo;
    std::shared_ptr<const data::RhRepository> m_rh;
    QVBoxLayout* m_racine = nullptr;
    QTabBar* m_onglets = nullptr;
    QWidget* m_vue = nullptr;
};

// The screen as the registry opens it: no parameter, the signed-in user's workspace.
QWidget* creerPresenceDashboardScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
