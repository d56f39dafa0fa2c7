#pragma once

// Declares the campaign of one ad, then takes its spends. The ad is picked
// among those that really brought contacts, so that its identifier is not
// copied by hand; saving under an identifier that already has a campaign
// modifies that campaign, once the user has said so. An administrator's;
// another workspace than one's own only for the super administrator.

#include "ads/data/ad_campaign_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "session/app_context.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class Depenses;
class DropDown;
class ToggleSwitch;
class ZeryaAppBar;

class AdCampaignFormScreen : public QWidget {
    Q_OBJECT
public:
    using DatePicker = std::function<std::optional<QDate>(QWidget* parent, const QString& title, QDate initial,
                                                          QDate first, QDate last)>;

    struct Deps {
        std::optional<models::AppUser> user;
        QString tenantId; // the workspace asked for; empty: the user's own
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        data::CallableClient client;
        bool showBack = true;
        std::function<void()> onBack;
        DatePicker pickDate; // empty: the platform's
    };

    explicit AdCampaignFormScreen(Deps deps, QWidget* parent = nullptr);
    ~AdCampaignFormScreen() override;

    // Shown the refusal instead of the form.
    bool refused() const { return !m_repo.has_value(); }
    const QString& tenantId() const { return m_tenantId; }
    // The identifier of the last successful save; empty before.
    const QString& savedId() const { return m_savedId; }
    const QList<QVariantMap>& sources() const { return m_sources; }
    const QList<models::City>& branches() const { return m_branches; }
    // The spends sheet, once a campaign is saved.
    Depenses* spends() const { return m_depenses; }

    // A received ad's chip.
    void choisir(const QVariantMap& source);
    // "Enregistrer la campagne".
    QCoro::Task<void> enregistrer();

signals:
    // The branches and the received ads were asked for (each kept or not).
    void loaded();
    void saved(const QString& sourceId);

private:
    void construire(QVBoxLayout* root);
    QCoro::Task<void> charger();
    QCoro::Task<bool> verifierDoublon(QString sourceId);
    bool valider();
    void rafraichirAnnonces();
    void rafraichirSelection();
    void rafraichirSuccursales();
    void rafraichirDates();
    void rafraichirBouton();
    void montrerDepenses();
    std::optional<QDate> demanderDate(const QString& title, QDate initial);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::AdCampaignRepository> m_repo;

    models::PlateformePub m_platform = models::PlateformePub::facebook;
    QString m_succursale; // a branch's name; empty: every branch
    QDateTime m_debut;
    std::optional<QDateTime> m_fin;
    QList<models::City> m_branches;
    QList<QVariantMap> m_sources;
    bool m_loadingSources = true;
    bool m_saving = false;
    QString m_savedId;

    ZeryaAppBar* m_bar = nullptr;
    QWidget* m_annonces = nullptr;
    QVBoxLayout* m_annoncesLay = nullptr;
    QList<QPushButton*> m_chips;
    QLineEdit* m_identifiant = nullptr;
    QLabel* m_identifiantErreur = nullptr;
    QLineEdit* m_nom = nullptr;
    QLabel* m_nomErreur = nullptr;
    DropDown* m_choixPlateforme = nullptr;
    DropDown* m_choixSuccursale = nullptr;
    QLineEdit* m_objectif = nullptr;
    QPushButton* m_boutonDebut = nullptr;
    QPushButton* m_boutonFin = nullptr;
    ToggleSwitch* m_actif = nullptr;
    QPushButton* m_enregistrer = nullptr;
    QVBoxLayout* m_budget = nullptr;
    QLabel* m_avantBudget = nullptr;
    Depenses* m_depenses = nullptr;
};

} // namespace zerya::ui
