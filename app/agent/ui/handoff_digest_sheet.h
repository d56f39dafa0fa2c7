#pragma once

// "Résumé WhatsApp du soir": where an administrator switches the evening
// digest of the clients still waiting on or off, sets its time, gives each
// branch's number and a fallback, names the approved template used outside
// the 24-hour window, and previews or sends tonight's digest. Switches and
// choices change the copy in memory, text fields are read on "Enregistrer";
// nothing is written before.

#include "agent/models/handoff_digest.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;
class ToggleSwitch;

class HandoffDigestSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // the signed-in user; its workspace
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's
    };

    static inline const QString kRefus = QStringLiteral("Accès refusé : réservé à l'administrateur.");

    explicit HandoffDigestSheet(Deps deps, QWidget* parent = nullptr);
    ~HandoffDigestSheet() override;

    // Over `context`, for an administrator only (anyone else gets a red
    // message and nothing opens); completes when the sheet closes.
    static QCoro::Task<void> ouvrir(QWidget* context, Deps deps);

    // Reads the stored settings and the branches; a failure shows its text
    // above the form, which keeps its first values and cannot be saved.
    QCoro::Task<void> charger();
    QCoro::Task<void> enregistrer();
    // Asks the cloud for tonight's digest from the stored settings: a
    // preview, or sent at once.
    QCoro::Task<void> essai(bool send);
    QCoro::Task<void> choisirHeure();

    bool chargement() const { return m_chargement; }
    bool occupe() const { return m_occupe; }
    bool lu() const { return m_lu; }
    QString erreur() const { return m_erreur; }
    const models::HandoffDigest& reglages() const { return m_reglages; }
    const QList<models::City>& villes() const { return m_villes; }

signals:
    // After each change of what the sheet shows.
    void changed();

private:
    void construireFormulaire();
    void rafraichir();
    QWidget* hote() const;

    Deps m_deps;
    QPointer<QWidget> m_hote; // where the messages show once the sheet has closed
    models::HandoffDigest m_reglages;
    QList<models::City> m_villes;
    bool m_chargement = true;
    bool m_occupe = false;
    bool m_lu = false;
    QString m_erreur;

    ProgressRing* m_anneau = nullptr;
    QWidget* m_formulaire = nullptr;
    QLabel* m_erreurTexte = nullptr;
    QPushButton* m_reessayer = nullptr;
    ToggleSwitch* m_actif = nullptr;
    QLabel* m_heure = nullptr;
    QVBoxLayout* m_numerosBox = nullptr;
    QMap<QString, QLineEdit*> m_numeros; // branch identifier → its field
    QLineEdit* m_repli = nullptr;
    QLineEdit* m_modele = nullptr;
    QLineEdit* m_langue = nullptr;
    QLabel* m_dernier = nullptr;
    QPushButton* m_apercu = nullptr;
    QPushButton* m_envoyer = nullptr;
    QPushButton* m_enregistrer = nullptr;
    ProgressRing* m_enregistrerAnneau = nullptr;
};

} // namespace zerya::ui
