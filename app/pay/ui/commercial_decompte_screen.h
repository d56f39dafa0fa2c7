#pragma once

// "Décompte des commerciaux": for a period the user picks (this week by
// default), every sales agent's statement with what the cash desk must
// still hand out, the detail of his transport day by day, his payment, his
// long-period performance, the statement PDF and the pay scheme's settings.

#include "common/models/app_user.h"
#include "pay/models/decompte_commercial.h"
#include "pay/state/decomptes_commerciaux.h"
#include "session/app_context.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::pay {
class DecomptesCommerciauxModel;
}

namespace zerya::ui {

class FlowLayout;
class ZeryaAppBar;
class ZeryaSearchField;

class CommercialDecompteScreen : public QWidget {
    Q_OBJECT
public:
    // Above this many statements the search bar shows.
    static constexpr int kRechercheDes = 6;
    static constexpr int kLusDabord = pay::DecomptesCommerciaux::kLusDabord;
    static constexpr int kLusParAppel = pay::DecomptesCommerciaux::kLusParAppel;

    using Performances = pay::Performances;

    struct Deps {
        std::optional<models::AppUser> user; // the signed-in user
        state::AppContext context;
        bool avecRetour = false;
        std::function<void()> onBack;
        // The statements and performance functions, whole answers.
        std::function<QCoro::Task<models::ResultatDecomptes>(QString du, QString au)> decompte;
        std::function<QCoro::Task<models::ResultatPerformances>(QString periode)> performance;
        // The same a run of the team at a time (the agents from `debut`,
        // `limite` of them at most, all the others when 0), used when the
        // whole ones are empty; the workspace's CommercialRepository when
        // both are.
        std::function<QCoro::Task<models::ResultatDecomptes>(QString du, QString au, int debut, int limite)>
            decompteTranche;
        std::function<QCoro::Task<models::ResultatPerformances>(QString periode, int debut, int limite)>
            performanceTranche;
    };

    explicit CommercialDecompteScreen(Deps deps, QWidget* parent = nullptr);
    ~CommercialDecompteScreen() override;

    // From the Monday of the week of `aujourdhui` to that day.
    static std::pair<QDate, QDate> periodeParDefaut(QDate aujourdhui);
    // "dd/MM → dd/MM".
    static QString textePeriode(QDate du, QDate au);
    // A date as a day key: "2025-02-05".
    static QString cleDuJour(QDate jour);

    QDate du() const { return m_etat->du(); }
    QDate au() const { return m_etat->au(); }
    // Until every agent's statement is in, though the first cards may show.
    bool chargement() const { return m_etat->chargement(); }
    const QString& erreur() const { return m_etat->erreur(); }
    bool partiel() const { return m_etat->partiel(); }
    const QHash<QString, Performances>& performances() const { return m_etat->performances(); }
    pay::DecomptesCommerciauxModel* modele() const { return m_modele; }

    // Loads the statements of the period; a load started later wins over one
    // that finishes after it.
    void charger();
    // The period changed as the range picker does, then a load.
    void choisirPeriode(QDate du, QDate au);

private:
    void lotRecu(const QList<models::DecompteCommercial>& anciens, const QHash<QString, Performances>& anciennes,
                 bool joints, bool fin);
    void demanderPeriode();
    void exporter();
    void payer(models::DecompteCommercial decompte);
    void reglerTraitement(QString uid, QString nom);
    QCoro::Task<void> detailDesJours(models::DecompteCommercial decompte);
    void montrer();
    void montrerCartes();
    void ajouterPage();
    void pageSiProche();
    void montrerLignes(int jusqua);
    QWidget* carteDeLigne(int ligne);
    void garderCartes(const QList<models::DecompteCommercial>& anciens, const QHash<QString, Performances>& anciennes);
    // The card shows the statement at `index` in place; false when it has
    // not the parts that statement needs.
    bool remettre(QWidget* carte, int index);
    bool payerMontre(const models::DecompteCommercial& d) const;
    // The card of the statement at `index` in the model's statements.
    QWidget* carte(int index, QWidget* parent);
    void bandeauTotal();
    bool ouvert() const { return !m_ferme; }

    Deps m_deps;
    bool m_ferme = false;

    pay::DecomptesCommerciaux* m_etat = nullptr;
    pay::DecomptesCommerciauxModel* m_modele = nullptr;
    ZeryaAppBar* m_barre = nullptr;
    QToolButton* m_pdf = nullptr;
    QPushButton* m_periode = nullptr;
    QToolButton* m_recalculer = nullptr;
    ZeryaSearchField* m_recherche = nullptr;
    QWidget* m_partielBande = nullptr;
    QWidget* m_totalBande = nullptr;
    QVBoxLayout* m_totalPlace = nullptr;
    QLabel* m_totalAgents = nullptr;
    FlowLayout* m_totalFlux = nullptr;
    QStringList m_totalDevises; // the currencies the band's amounts show, in order
    QList<QLabel*> m_totalMontants;
    QStackedWidget* m_corps = nullptr;
    QWidget* m_anneau = nullptr;
    QWidget* m_panne = nullptr;
    QVBoxLayout* m_pannePlace = nullptr;
    QWidget* m_vide = nullptr;
    QLabel* m_aucun = nullptr;
    QScrollArea* m_defilement = nullptr;
    QVBoxLayout* m_cartes = nullptr;
    // The cards built for this load, by index in the model's statements; the
    // layout holds them in that order. A search shows and hides them.
    QList<QWidget*> m_carteDe;
    int m_cartesMontrees = 0; // rows of the search shown, from the first
    QString m_rechercheMontree; // the search the shown rows are of
};

} // namespace zerya::ui
