#pragma once

// The spends of one saved campaign, inside its form: the total paid on one
// day or spread evenly over a period, each filed under an expense category
// of the cash register that may keep it out of the profit (an investment),
// and the live list with its sums per currency.

#include "ads/data/ad_campaign_repository.h"
#include "base/subscription.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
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

class DropDown;

class Depenses : public QWidget {
    Q_OBJECT
public:
    // The platform's date picker by default; a test seam.
    using DatePicker = std::function<std::optional<QDate>(QWidget* parent, const QString& title, QDate initial,
                                                          QDate first, QDate last)>;

    struct Deps {
        QString tenantId; // the workspace whose expense categories file the spends
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        DatePicker pickDate; // empty: the platform's
    };

    Depenses(data::AdCampaignRepository repo, QString sourceId, Deps deps, QWidget* parent = nullptr);
    ~Depenses() override;

    const QString& sourceId() const { return m_sourceId; }
    // The spends last received, newest first; none before the first.
    const std::optional<QList<models::AdSpend>>& spends() const { return m_spends; }
    const QStringList& categories() const { return m_categories; }

    // "Ajouter".
    QCoro::Task<void> ajouter();
    // The delete button of a row: asks first, then deletes.
    QCoro::Task<void> supprimer(models::AdSpend spend);

signals:
    void categoriesLoaded();
    void spendsChanged();
    void added();

private:
    QCoro::Task<void> chargerPostes();
    void choisirPeriode(bool periode);
    void choisirDebut();
    void choisirFin();
    void rafraichirSaisie();
    void rafraichirPostes();
    void rafraichirListe();
    QWidget* ligne(const models::AdSpend& spend, QWidget* parent);
    std::optional<QDate> demanderDate(const QString& title, QDate initial, QDate first, QDate last);

    data::AdCampaignRepository m_repo;
    QString m_sourceId;
    Deps m_deps;

    QString m_devise = QStringLiteral("USD");
    QDateTime m_debut;
    bool m_periode = false;
    QDateTime m_fin;
    QString m_categorie;
    QStringList m_categories;
    QMap<QString, QString> m_natures; // lower-case name → nature
    bool m_adding = false;
    std::optional<QList<models::AdSpend>> m_spends;
    Subscription m_flux;

    QLineEdit* m_montant = nullptr;
    DropDown* m_choixDevise = nullptr;
    QPushButton* m_unJour = nullptr;
    QPushButton* m_unePeriode = nullptr;
    QPushButton* m_boutonDebut = nullptr;
    QPushButton* m_boutonFin = nullptr;
    QPushButton* m_ajouter = nullptr;
    QWidget* m_blocPostes = nullptr;
    DropDown* m_choixPoste = nullptr;
    QLabel* m_sansPostes = nullptr;
    QLabel* m_avisInvest = nullptr;
    QLabel* m_avisPeriode = nullptr;
    QVBoxLayout* m_liste = nullptr;
};

} // namespace zerya::ui
