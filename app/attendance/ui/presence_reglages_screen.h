#pragma once

// "Présence et horaires": the workspace's attendance rules, edited as a
// working copy in seven sections and written whole on "Enregistrer", and the
// renewal of the clock-in stations' secret, which takes effect at once. For
// administrators and the HR right; leaving drops the edits.

#include "attendance/state/presence_reglages_controller.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/reglages_presence.h"
#include "session/app_context.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;
struct ScreenArgs;

class PresenceReglagesScreen : public QWidget {
    Q_OBJECT
public:
    using ChoixDate = std::function<std::optional<QDate>(QWidget* parent, const QString& titre, QDate initial,
                                                         QDate premier, QDate dernier)>;
    using ChoixHeure = std::function<std::optional<QTime>(QWidget* parent, QTime initial)>;

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client; // the secret's renewal
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack;
        ChoixDate pickDate; // none: the platform's date picker
        ChoixHeure pickTime; // none: the platform's time picker
    };

    explicit PresenceReglagesScreen(Deps deps, QWidget* parent = nullptr);
    ~PresenceReglagesScreen() override;

    // The user may change the rules (administrator or HR right).
    bool autorise() const { return m_autorise; }
    bool chargement() const { return m_controleur->chargement(); }
    // The rules could be read: saving is allowed only then.
    bool lu() const { return m_controleur->lu(); }
    bool occupe() const { return m_controleur->occupe(); }
    const models::ReglagesPresence& reglages() const { return m_controleur->reglages(); }

    // Reads the stored rules; a failed read shows its reason and "Réessayer".
    QCoro::Task<void> charger();
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> renouveler();
    QCoro::Task<void> ajouterFerie();
    void choisirDepuis();
    // The start (`debut`) or end of a weekday ("lun" … "dim").
    void choisirHeure(const QString& cle, bool debut);

    // "Un scan à 8 h 59 sera retenu comme 08:49 : …", or the no-grace text.
    static QString phraseGrace(int graceMin);
    // The warning past 59 minutes; empty below.
    static QString avertissementGrace(int graceMin);
    // The example of the exchange rate box.
    static QString exempleChange(double taux, const QString& devise, const QString& formule);

signals:
    // A read, a save or a renewal ended.
    void termine();

private:
    void construireFormulaire(QWidget* page, QVBoxLayout* v);
    QWidget* section(const QString& titre, QWidget* parent);
    QWidget* ligneJour(int index, QWidget* parent);
    void majJour(const QString& cle, const models::JourHoraire& jour);
    void remplirChamps();
    void dessinerFeries();
    void rafraichir();
    void dire(const QString& texte);
    void dire(const state::PresenceReglagesController::Issue& issue);
    models::ReglagesPresence& brouillon() { return m_controleur->brouillon(); }
    void fermer();

    Deps m_deps;
    bool m_autorise = false;
    state::PresenceReglagesController* m_controleur = nullptr;

    struct LigneJour {
        QCheckBox* ouvre = nullptr;
        QWidget* heures = nullptr;
        QPushButton* debut = nullptr;
        QPushButton* fin = nullptr;
        QLabel* refus = nullptr; // an open day that ends at or before it starts
    };

    QStackedWidget* m_pages = nullptr;
    QLabel* m_texteEchec = nullptr;
    QLabel* m_depuis = nullptr;
    QList<LigneJour> m_jours;
    QLineEdit* m_grace = nullptr;
    QLabel* m_phraseGrace = nullptr;
    QLabel* m_avertissementGrace = nullptr;
    QVBoxLayout* m_feries = nullptr;
    ToggleSwitch* m_deduire = nullptr;
    QLabel* m_noteDeduire = nullptr;
    ToggleSwitch* m_heuresSup = nullptr;
    QWidget* m_blocHeuresSup = nullptr;
    QLineEdit* m_majoration = nullptr;
    QLineEdit* m_taux = nullptr;
    QLineEdit* m_monnaie = nullptr;
    QList<QPushButton*> m_formules;
    QFrame* m_boiteChange = nullptr;
    QLabel* m_iconeChange = nullptr;
    QLabel* m_exempleChange = nullptr;
    QPushButton* m_renouveler = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

// The registered page.
QWidget* creerPresenceReglagesScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
