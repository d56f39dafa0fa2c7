#pragma once

// "Suivi produit": the after-sale call list of one catalogue product. The
// buyers of the day of the sale, of 3, 7 and 15 days ago, or of a number of
// days the user types, by branch, each with the mark left on him; and the
// marks still to review. Each load is numbered: a result for an earlier
// product, branch or day count is dropped.

#include "base/stream.h"
#include "base/subscription.h"
#include "clientbase/data/product_followup_repository.h"
#include "clientbase/models/acheteur_produit.h"
#include "clientbase/models/parc.h"
#include "clientbase/models/suivi_produit.h"
#include "clientbase/ui/client_card_actions.h"
#include "clientbase/ui/parc/acheteur_card.h"
#include "common/models/app_user.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "session/app_context.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {
class BarreVille;
struct ScreenArgs;
}

namespace zerya::ui::parc {

// What the days dialog closes with.
struct ChoixJours {
    int jours = 0;
    bool depuis = false;
};

class ProductFollowupScreen : public QWidget, public ClientCardActions {
    Q_OBJECT
public:
    static constexpr int kJalonLibre = 4;
    static constexpr int kVueARevoir = -1;
    static constexpr int kJoursMax = 3650;

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        // None: the workspace's branches.
        std::function<QCoro::Task<QList<models::City>>(QString tenantId)> chargerVilles;
        // None: the workspace's live catalogue.
        std::function<Stream<QList<models::CatalogItem>>(QString tenantId)> catalogue;
        // None: the product picker sheet.
        std::function<QCoro::Task<std::optional<ProductChoice>>(QWidget* from, ProductPickerSheet::Settings)> choisir;
        // None: the repository's `acheteurs`.
        std::function<QCoro::Task<QList<models::AcheteurProduit>>(const data::ProductFollowupRepository& depot,
                                                                  QString productId, int days, bool since,
                                                                  QString city)>
            acheteurs;
        // None: MrrRepository::parc of the workspace.
        std::function<QCoro::Task<models::ParcSnapshot>(QString tenantId)> chargerParc;
        // None: the days dialog.
        std::function<QCoro::Task<std::optional<ChoixJours>>(QWidget* from, int jours, bool depuis)> demanderJours;
        bool avecRetour = true;
        std::function<void()> onBack;
    };

    explicit ProductFollowupScreen(Deps deps, QWidget* parent = nullptr);
    ~ProductFollowupScreen() override;

    // The five milestones; the fifth's days are the free day count.
    QList<models::JalonSuivi> jalons() const;

    // The controls' operations, public for tests; each completes when its work is over.
    QCoro::Task<void> choisirProduit();
    void appliquerProduit(const ProductChoice& choix);
    void changerVille(const QString& ville);
    // A tap on a chip: a milestone index, or kVueARevoir.
    void toucherPuce(int vue);
    QCoro::Task<void> demanderJours();
    void appliquerJours(const ChoixJours& choix);
    void recharger();
    void basculerFermes();

    // "Voir" of the days dialog: the typed days held between 0 and 3650, 0
    // when they are not a number.
    static int joursSaisis(const QString& texte);
    // The explanation under the days field.
    static QString explicationJours(int jours, bool depuis, const QDateTime& maintenant);
    // The banner of the fifth milestone.
    static QString texteBandeau(int jours, bool depuis, const QDateTime& maintenant);

    // The state, for tests.
    const QString& espace() const { return m_tenantId; }
    const std::optional<ProduitChoisi>& produit() const { return m_produit; }
    const QString& ville() const { return m_ville; }
    int vue() const { return m_vue; }
    int joursLibres() const { return m_joursLibres; }
    bool depuis() const { return m_depuis; }
    std::optional<QList<models::AcheteurProduit>> acheteurs(int jalon) const;
    QString erreur(int jalon) const { return m_erreurs.value(jalon); }
    bool enCharge(int jalon) const { return m_enCharge.contains(jalon); }
    const QMap<QString, models::SuiviProduit>& suivis() const { return m_suivis; }
    const QHash<QString, models::ParcFiche>& fiches() const { return m_fiches; }
    bool parcDemande() const { return m_parcDemande; }
    const QStringList& villes() const { return m_villes; }
    // The milestone's buyers in their order: no mark, open mark, closed mark, then by name.
    QList<models::AcheteurProduit> liste(int jalon) const;
    // 0: no mark; 1: an open one; 2: a closed one.
    int priorite(const models::AcheteurProduit& acheteur) const;
    // The marks of the "À revoir" view, in their order.
    QList<models::SuiviProduit> ouverts() const;
    int nbOuverts() const;
    // The subtitle of a chip ("" while a ring stands there).
    QString sousTitrePuce(int vue) const;

signals:
    // After every change of the state (tests wait on it).
    void changed();

protected:
    QWidget* ecranActions() override { return this; }
    state::AppContext contexteActions() const override { return m_deps.context; }
    QString tenantId() const override { return m_tenantId; }
    QString sujetEmail() const override { return sujetEmailProduit(m_produit); }
    void fermerPage() override;

private:
    void demarrer();
    QCoro::Task<void> chargerVilles();
    void ecouterSuivis(const QString& productId);
    QCoro::Task<void> charger(int jalon);
    QCoro::Task<void> chargerParc();
    void chargerJalonsFixes(bool avecLibre);
    void oublierListes();

    void redessiner();
    QWidget* puces(QWidget* parent);
    QWidget* bandeau(QWidget* parent);
    QWidget* corps(QWidget* parent);
    QWidget* corpsJalon(QWidget* parent);
    QWidget* corpsARevoir(QWidget* parent);
    QWidget* accueil(QWidget* parent);
    CartesSuivi etatCartes();

    Deps m_deps;
    QString m_tenantId;
    std::shared_ptr<data::ProductFollowupRepository> m_depot;
    std::optional<ProduitChoisi> m_produit;
    QString m_ville;
    QStringList m_villes;
    int m_vue = 0;
    int m_joursLibres = 0;
    bool m_depuis = false;
    QMap<int, QList<models::AcheteurProduit>> m_acheteurs;
    QMap<int, QString> m_erreurs;
    QSet<int> m_enCharge;
    // The number of the latest load of each milestone: an older one's result is dropped.
    QMap<int, quint64> m_numeros;
    quint64 m_prochainNumero = 0;
    QMap<QString, models::SuiviProduit> m_suivis;
    bool m_fermesAffiches = false;
    Subscription m_abonnementSuivis;
    QHash<QString, models::ParcFiche> m_fiches;
    bool m_parcDemande = false;

    QLabel* m_nomProduit = nullptr;
    BarreVille* m_barreVille = nullptr;
    QWidget* m_haut = nullptr;      // chips and banner
    QVBoxLayout* m_hautLay = nullptr;
    QVBoxLayout* m_corpsLay = nullptr;
    QWidget* m_corps = nullptr;
    QToolButton* m_recharger = nullptr;
};

// The screen by name: "ProductFollowupScreen", no parameter.
QWidget* creerProductFollowupScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui::parc
