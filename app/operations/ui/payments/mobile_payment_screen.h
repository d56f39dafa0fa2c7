#pragma once

// The mobile-money collection page: asks the gateway to debit the client's
// number, follows the transaction while the client confirms on the phone,
// and only once the operator has confirmed runs the caller's completion
// action, which records the payment. After the waiting time it only queries
// the transaction already started, never a second one.

#include "base/subscription.h"
#include "operations/services/mobile_payment_service.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

struct ScreenArgs;
class ZeryaAppBar;

class MobilePaymentScreen : public QWidget {
    Q_OBJECT
public:
    enum class Etape { saisie, attente, delai, succes, echec };

    static constexpr int kAttenteSecondes = 180;
    static constexpr qint64 kSondageMs = 5000;

    // Records the payment once the operator has confirmed it: the amount
    // followed, its currency and the gateway's transaction, which the
    // recorded payment carries so that the server can verify it.
    using Encaissement = std::function<QCoro::Task<void>(double montant, QString devise, QString transactionId)>;

    struct Deps {
        QString idm;
        QString idSuc;
        QString modeLabel;
        QString modePaiement; // the mode's name for the gateway
        QMap<QString, double> montants;
        QString contactName;
        Encaissement onPaid;
        QString phone;
        QString userName;
        QString email;
        // None: the gateway of the settings.
        std::shared_ptr<services::MobilePaymentService> service;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit MobilePaymentScreen(Deps deps, QWidget* parent = nullptr);
    ~MobilePaymentScreen() override;

    // Opens the page over `context`; true: paid and recorded, closed with
    // "Terminé"; false: closed with "Fermer"; none: left without a verdict.
    static QCoro::Task<std::optional<bool>> ouvrir(QWidget* context, QString idm, QString idSuc, QString modeLabel,
                                                   QString modePaiement, QMap<QString, double> montants,
                                                   QString contactName, Encaissement onPaid, QString phone,
                                                   QString userName, QString email = {});

    // "USD" without amounts, else the first code in character order.
    static QString deviseInitiale(const QMap<QString, double>& montants);
    // The amounts converted into `devise` at the typed rate (1 USD = rate
    // of the other currency), rounded to cents; without a rate above 0 the
    // other currencies are left out.
    static double totalConverti(const QMap<QString, double>& montants, const QString& devise,
                                const QString& tauxTexte);
    // An amount as every field reads it (common/models/montant_saisi.h); 0
    // when empty or refused. A rate takes more decimals than money.
    static constexpr int kDecimalesTaux = 6;
    static double lireNombre(const QString& texte, int decimales = 2);

    Etape etape() const { return m_etape; }
    QString message() const { return m_message; }
    QString transactionId() const { return m_transactionId; }
    int secondesRestantes() const { return m_secondes; }
    // A query of the transaction is on its way to the gateway.
    bool verificationEnCours() const { return m_verification; }
    QString devise() const { return m_devise; }
    bool plusieursDevises() const { return m_deps.montants.size() > 1; }
    bool pretAPayer() const;
    // Why the typed amount or rate is refused, empty when both are read.
    QString refusSaisie() const;
    std::optional<bool> resultat() const { return m_resultat; }

    void choisirDevise(const QString& devise);
    void recalculerMontant();
    QCoro::Task<void> lancer();
    void reverifier();

signals:
    void etapeChangee();
    // The page's verdict, just before it closes.
    void termine(std::optional<bool> resultat);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void construire();
    void afficher();
    void allerA(Etape etape, const QString& message);
    void demarrerSuivi(double montant);
    void arreterSuivi();
    void tic();
    QCoro::Task<void> sonder();
    QCoro::Task<void> appliquerFinal(services::SuiviPaiement suivi);
    void fermer(std::optional<bool> resultat);

    Deps m_deps;
    Etape m_etape = Etape::saisie;
    QString m_message;
    QString m_transactionId;
    int m_secondes = kAttenteSecondes;
    bool m_lancement = false;
    bool m_verification = false;
    bool m_encaisse = false;
    double m_montantSuivi = 0;
    QString m_devise;
    std::optional<bool> m_resultat;
    bool m_fermeture = false;
    Subscription m_compteur;
    Subscription m_sondage;

    ZeryaAppBar* m_bar = nullptr;
    QWidget* m_contenu = nullptr;
    QVBoxLayout* m_contenuLayout = nullptr;
    QLineEdit* m_numero = nullptr;
    QLineEdit* m_montant = nullptr;
    QLineEdit* m_taux = nullptr;
    QPushButton* m_payer = nullptr;
};

// The page registered under "MobilePaymentScreen": its inputs come from
// ouvrir(); without them, the placeholder page.
QWidget* createMobilePaymentScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
