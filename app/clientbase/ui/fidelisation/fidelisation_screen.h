#pragma once

// The loyalty screen: the overview of the loyalty figures with its
// relaunches, and the schedule that lists, step by step, the clients the
// cloud places on each step today, with their contact buttons and the sheet
// that notes what was done. Twice in the settings: the subscribers, and the
// clients of the point-of-sale product (modeBrevlo).

#include "base/stream.h"
#include "clientbase/data/fidelisation_repository.h"
#include "clientbase/models/fidelisation_report.h"
#include "clientbase/models/suivi_abonnement.h"
#include "clientbase/ui/client_card_actions.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "session/section_registry.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class FidelisationSection;
class ZeryaAppBar;

class FidelisationScreen : public QWidget, public ClientCardActions {
    Q_OBJECT
public:
    // The marker of the free day filter in place of a step key.
    static QString echelonLibre();

    struct Deps {
        bool modeBrevlo = false;
        state::AppContext context;
        // None: read from the context's sign-in controller.
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // Null: the default callable client.
        std::function<data::CallableClient()> client;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit FidelisationScreen(Deps deps, QWidget* parent = nullptr);
    ~FidelisationScreen() override;

    // "{n} j avant échéance" from 0 up, "{-n} j après échéance" below.
    static QString libelleJours(int n);
    // The first step whose list is not empty, else the first step, else "".
    static QString premierEchelonPeuple(const models::FidelisationReport& report);
    // The day count of the day dialog: the trimmed text as a whole number
    // (0 when it is none), negative after the end, positive before it.
    static int joursSaisis(const QString& texte, bool apres);
    // To do first, then with a gesture on the step, then closed; each group
    // by days, the most urgent first.
    static QList<models::FidelisationRow> trier(QList<models::FidelisationRow> rows,
                                                const QMap<QString, models::SuiviAbonnement>& suivis,
                                                const QString& echelon);
    // Rows of the step not closed and without a gesture on it.
    static int aFaire(const QList<models::FidelisationRow>& rows,
                      const QMap<QString, models::SuiviAbonnement>& suivis, const QString& echelon);

    // The signed-in user may relaunch and note gestures.
    bool mayFidelisation() const;
    bool modeBrevlo() const { return m_deps.modeBrevlo; }

    // Loads the report for the current day count and branch; a result of an
    // earlier load that ends later is dropped.
    void load();
    // A step chip: selects it, no reload.
    void selectionnerEchelon(const QString& cle);
    // What "Voir" of the day dialog does.
    void choisirJours(int jours);
    // The branch bar: "" for every branch; reloads.
    void choisirVille(const QString& ville);
    // "Noter ce que j'ai fait" on a row.
    QCoro::Task<void> noter(models::FidelisationRow row);
    // The day dialog; completes once it closed.
    QCoro::Task<void> demanderJours();

    bool chargement() const { return m_chargement; }
    const std::optional<QString>& messageErreur() const { return m_messageErreur; }
    const std::optional<models::FidelisationReport>& rapport() const { return m_rapport; }
    int exclus() const { return m_exclus; }
    const QString& echelon() const { return m_echelon; }
    std::optional<int> jours() const { return m_jours; }
    const QString& ville() const { return m_ville; }
    const QList<models::City>& villes() const { return m_villes; }
    const QMap<QString, models::SuiviAbonnement>& suivis() const { return m_suivis; }
    // The rows of the schedule as shown.
    QList<models::FidelisationRow> liste() const;
    FidelisationSection* section() const { return m_section; }

signals:
    // The page was drawn again from the current state.
    void redessine();
    // A load ended and was taken (or shown as a failure).
    void chargementTermine();
    // The follow-up files were replaced.
    void suivisRecus();
    // The branches were read.
    void villesRecues();

protected:
    QWidget* ecranActions() override { return this; }
    state::AppContext contexteActions() const override { return m_deps.context; }
    QString tenantId() const override { return m_tenantId; }
    QString sujetEmail() const override { return QStringLiteral("Votre abonnement"); }
    void fermerPage() override;

private:
    const data::FidelisationRepository& repo();
    QCoro::Task<void> chargerRapport(quint64 numero, std::optional<int> jours, QString ville);
    QCoro::Task<void> chargerVilles();
    void demarrer();
    void redessiner();
    void redessinerEcheancier();
    QWidget* barreVille(QWidget* parent);
    QWidget* puces(QWidget* parent);
    QWidget* puce(const QString& ligne1, const QString& ligne2, bool choisie, std::function<void()> onTap,
                  QWidget* parent);
    QWidget* bandeauEchelon(QWidget* parent);
    QWidget* carte(const models::FidelisationRow& row, QWidget* parent);
    models::SuiviAbonnement suivi(const QString& id) const;
    QCoro::Task<void> marquer(data::MarqueEchelon marque, bool retrait);

    Deps m_deps;
    std::optional<models::AppUser> m_user;
    std::optional<data::FidelisationRepository> m_repo;
    std::optional<models::FidelisationReport> m_rapport;
    int m_exclus = 0;
    bool m_chargement = true;
    std::optional<QString> m_messageErreur;
    QString m_echelon;
    std::optional<int> m_jours;
    QString m_ville;
    QList<models::City> m_villes;
    QString m_tenantId;
    QMap<QString, models::SuiviAbonnement> m_suivis;
    Subscription m_abonnementSuivis;
    quint64 m_numeroChargement = 0;

    ZeryaAppBar* m_barre = nullptr;
    QToolButton* m_rafraichir = nullptr;
    QTabBar* m_onglets = nullptr;
    QStackedWidget* m_corps = nullptr;
    QWidget* m_erreur = nullptr;
    QLabel* m_erreurTexte = nullptr;
    QStackedWidget* m_vues = nullptr;
    FidelisationSection* m_section = nullptr;
    QWidget* m_echeancier = nullptr;
    QVBoxLayout* m_echeancierLayout = nullptr;
};

QWidget* creerFidelisationScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
