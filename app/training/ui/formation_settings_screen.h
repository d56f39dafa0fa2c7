#pragma once

// "Centre de formation": the mode proposed for new sessions and the
// reminders the cloud sends trainees before each class. Shows what the live
// read of the settings delivers; each change is written at once, by
// administrators only.

#include "common/models/app_user.h"
#include "session/app_context.h"
#include "training/data/formation_repository.h"
#include "training/models/config_formation.h"

#include "base/subscription.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;
struct ScreenArgs;

class FormationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    // The hours the chips offer, in their order.
    static constexpr int kHeures[] = {2, 3, 12, 24, 48};

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit FormationSettingsScreen(Deps deps, QWidget* parent = nullptr);
    ~FormationSettingsScreen() override;

    bool estAdmin() const { return m_admin; }
    // The settings last received; the defaults before the first.
    const models::ConfigFormation& config() const { return m_config; }

    // Each replaces one value of the settings shown and writes the four;
    // nothing for anybody but an administrator.
    void choisirMode(models::ModeFormation mode);
    void activerRappels(bool actifs);
    void choisirCanal(const QString& canal);
    void choisirHeures(int heures);

    // "Aucun rappel n’est envoyé", or "Actif — 24 h avant, par WhatsApp".
    static QString sousTitreRappels(const models::ConfigFormation& config);
    // "2 h avant" below a day, "1 j avant" from a day on.
    static QString libelleHeures(int heures);
    static QString noteCanal(const QString& canal);

signals:
    // New settings are shown (the live read delivered, or a write failed).
    void configAffichee();

private:
    void afficher(const models::ConfigFormation& config);
    void changer(const models::ConfigFormation& nouvelle);

    Deps m_deps;
    bool m_admin = false;
    std::optional<data::FormationRepository> m_repo;
    models::ConfigFormation m_config;  // last received
    models::ConfigFormation m_montree; // shown: the last received, or a change being written

    QList<QRadioButton*> m_modes; // in the order of kModesFormation
    ToggleSwitch* m_rappels = nullptr;
    QLabel* m_sousTitre = nullptr;
    QWidget* m_details = nullptr;
    QList<QPushButton*> m_canaux;
    QList<QPushButton*> m_heures;
    QLabel* m_note = nullptr;

    Subscription m_abonnement;
};

// The registered page; no parameter.
QWidget* creerFormationSettingsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
