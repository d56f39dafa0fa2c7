#pragma once

// "Rubriques de paie": the workspace's pay items, listed live, the active
// ones first and the withdrawn ones under "RETIRÉES"; each active item is
// edited in a sheet or withdrawn (never deleted). For administrators and the
// HR right.

#include "attendance/data/presence_repository.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/rubrique_paie.h"
#include "session/app_context.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct ScreenArgs;

class RubriquesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit RubriquesScreen(Deps deps, QWidget* parent = nullptr);
    ~RubriquesScreen() override;

    // The user may keep the pay items (administrator or HR right).
    bool autorise() const { return m_autorise; }
    // The live list has given a first value.
    bool charge() const { return m_charge; }
    const QList<models::RubriquePaie>& rubriques() const { return m_rubriques; }

    // The sheet on an item (none: a new one), then the save of what it gives back.
    QCoro::Task<void> editer(std::optional<models::RubriquePaie> rubrique);
    // Asks, then withdraws the item.
    QCoro::Task<void> desactiver(models::RubriquePaie rubrique);

signals:
    // A list was drawn.
    void listeAffichee();
    // An edit or a withdrawal ended, written or not.
    void termine();

private:
    void afficher(const QList<models::RubriquePaie>& rubriques);
    QWidget* ligne(const models::RubriquePaie& rubrique, QWidget* parent);

    Deps m_deps;
    bool m_autorise = false;
    std::optional<data::PresenceRepository> m_repo;
    QList<models::RubriquePaie> m_rubriques;
    bool m_charge = false;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_pageListe = nullptr;
    QVBoxLayout* m_lignes = nullptr;
    QWidget* m_pageVide = nullptr;
    QLabel* m_message = nullptr;
    Subscription m_abonnement;
};

// The registered page.
QWidget* creerRubriquesScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
