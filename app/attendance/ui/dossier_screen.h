#pragma once

// "Dossier — <name>": a worker's conduct file, every blame, congratulation
// and observation newest first with who wrote it and when, and "Noter" to
// add one. Notes are evidence: never edited nor deleted here.

#include "attendance/models/note_conduite.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/travailleur.h"
#include "session/app_context.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class PresenceRepository;
}

namespace zerya::ui {

struct ScreenArgs;

class DossierScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        models::Travailleur travailleur; // its identifier and name
        bool avecRetour = true;
        std::function<void()> onBack;
    };

    // What the noting sheet gives back.
    struct NoteSaisie {
        QString texte;
        QString type;
    };

    explicit DossierScreen(Deps deps, QWidget* parent = nullptr);
    ~DossierScreen() override;

    // The sheet "Noter au dossier — <name>": none when dismissed.
    static QCoro::Task<std::optional<NoteSaisie>> ajouterNote(QWidget* from, QString nom);

    // None until the first list arrives (for ever without a workspace).
    const std::optional<QList<models::NoteConduite>>& notes() const { return m_notes; }
    QPushButton* boutonNoter() const { return m_noter; }

signals:
    // After each list received.
    void recu();

private:
    QCoro::Task<void> noter();
    void afficher();
    QWidget* carte(const models::NoteConduite& note, QWidget* parent) const;

    Deps m_deps;
    std::shared_ptr<const data::PresenceRepository> m_repo;
    std::optional<QList<models::NoteConduite>> m_notes;
    Subscription m_abonnement;
    QVBoxLayout* m_racine = nullptr;
    QStackedWidget* m_pile = nullptr; // one state at a time
    QPushButton* m_noter = nullptr;
};

// The screen as the registry opens it: params "travailleurId" and "nom".
QWidget* creerDossierScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
