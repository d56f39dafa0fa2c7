#pragma once

// "Ressources humaines": the one screen of human resources, four tabs
// ("Manuel", "Lettres", "Personnel", "Postes") under the app bar and the
// options menu of the procedures manual and its sending queue.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class OngletManuel;

class RhScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        bool avecRetour = false; // the "Retour" arrow
        std::function<void()> onBack;
    };

    explicit RhScreen(Deps deps, QWidget* parent = nullptr);
    ~RhScreen() override;

    // The options menu's entries, in order: their values ("" for the divider).
    QStringList valeursDuMenu() const;
    // What an entry of the menu does: the Manuel tab acts on it.
    void actionMenu(const QString& valeur);

    QTabBar* onglets() const { return m_onglets; }
    QMenu* menu() const { return m_menu; }

private:
    Deps m_deps;
    QTabBar* m_onglets = nullptr;
    QStackedWidget* m_vues = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    OngletManuel* m_manuel = nullptr;
};

} // namespace zerya::ui
