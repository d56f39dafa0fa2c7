#pragma once

// The checklist of the templates without which an automatic message of the
// workspace cannot leave: one line per message, the approved template it
// uses (written at once into the feature's settings), and how many of them
// cannot leave today.

#include "common/models/whatsapp_template.h"
#include "session/app_context.h"
#include "templates/data/modeles_vitaux_repository.h"
#include "templates/models/modeles_vitaux.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QScrollArea;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ModelesVitauxSheet : public QWidget {
    Q_OBJECT
public:
    // What the sheet needs of the workspace.
    struct Espace {
        QString tenantId; // empty: no signed-in workspace
        bool operateur = false; // the platform operator's own workspace
        QSet<QString> modulesOuverts;
    };

    // `templates`: the workspace's templates as the list holds them.
    static QCoro::Task<void> show(QWidget* from, state::AppContext context, QList<models::WhatsAppTemplate> templates);
    static Espace espaceDe(const state::AppContext& context);

    // Starts loading the declarations. Null documents: the process's cloud.
    ModelesVitauxSheet(Espace espace, QList<models::WhatsAppTemplate> templates,
                       std::shared_ptr<cloud::DocumentStore> documents = nullptr, QWidget* parent = nullptr);
    ~ModelesVitauxSheet() override;

    const QList<models::ModeleVital>& usages() const { return m_usages; }
    const QMap<QString, data::DeclarationModele>& declarations() const { return m_declarations; }
    bool chargement() const { return m_chargement; }
    // Shown lines that nothing would leave for.
    int bloquants() const;
    // The approved templates, in the given order.
    QList<models::WhatsAppTemplate> approuves() const;

    // Reads every declaration again.
    QCoro::Task<void> charger();
    // Declares `nom` (empty: none) for the line, shown at once, then written.
    QCoro::Task<void> choisir(models::ModeleVital ligne, QString nom);

private:
    void redessiner();
    QWidget* corps();
    QWidget* ligne(const models::ModeleVital& ligne, const QStringList& nomsApprouves);

    data::ModelesVitauxRepository m_repo;
    QList<models::WhatsAppTemplate> m_templates;
    QList<models::ModeleVital> m_usages;
    QMap<QString, data::DeclarationModele> m_declarations;
    bool m_chargement = true;
    QScrollArea* m_scroll = nullptr;
};

} // namespace zerya::ui
