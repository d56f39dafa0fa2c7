#pragma once

// "Fournisseurs d'IA": the platform operator declares the outside AI
// providers of every workspace, tries them, switches the platform from one
// to another and back to the historic configuration. Super administrator
// only.

#include "agent/models/ai_provider.h"
#include "agent/models/ai_provider_presets.h"
#include "agent/state/ai_providers_controller.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

// What the banner of the conversation provider says, from the registry as
// read. On the embedded backend the workspace's server has no historic
// configuration: it calls only an active "Compatible OpenAI" provider.
struct AiProvidersBanner {
    QString title;
    QString line;
    bool active = false;    // a conversation provider is active
    bool answering = false; // green: the clients are answered through it
    QString offButton;      // the switch-off button; empty: none
    QString offDone;        // the message once switched off
};
AiProvidersBanner aiProvidersBanner(const QList<models::AiProvider>& providers, bool embedded);

class AiProvidersScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;        // the signed-in user
        std::optional<data::CallableClient> client; // none: the process's
        state::AppContext context;                  // to open the consumption screen
        bool showBack = false;
        std::function<void()> onBack;
        // none: the process's backend tells (the local one is embedded)
        std::optional<bool> embedded;
    };

    explicit AiProvidersScreen(Deps deps, QWidget* parent = nullptr);
    ~AiProvidersScreen() override;

    // Reads the registry again; a failure shows its text with "Réessayer".
    QCoro::Task<void> charger();
    QCoro::Task<void> essayer(models::AiProvider provider);
    QCoro::Task<void> activer(models::AiProvider provider);
    QCoro::Task<void> supprimer(models::AiProvider provider);
    QCoro::Task<void> toutEteindre();
    QCoro::Task<void> choisirDansCatalogue();
    QCoro::Task<void> montrerTutoriel(const models::AiProviderPreset* preset, bool puisFormulaire = false);
    QCoro::Task<void> formulaire(const models::AiProviderPreset* preset,
                                 std::optional<models::AiProvider> existant = std::nullopt);

    bool allowed() const { return m_controller->allowed(); }
    bool loading() const { return m_controller->loading(); }
    QString error() const { return m_controller->error(); }
    const QList<models::AiProvider>& providers() const { return m_controller->providers(); }

signals:
    // After every redraw.
    void changed();

private:
    void rebuild();
    QWidget* bandeauActif(QWidget* parent);
    QWidget* carte(const models::AiProvider& p, QWidget* parent);
    void start(QCoro::Task<void> task);

    Deps m_deps;
    state::AiProvidersController* m_controller = nullptr;
    bool m_embedded = false;

    QPushButton* m_refresh = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
