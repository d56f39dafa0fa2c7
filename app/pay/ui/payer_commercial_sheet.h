#pragma once

// Paying a sales agent: one pay item of his statement, in that item's
// currency, handed out of the paying user's cash desk as an expense tagged
// with the agent and the item, so that the cloud counts it as paid.

#include "common/models/app_user.h"
#include "common/models/payment_mode.h"
#include "pay/models/decompte_commercial.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;
class ProgressRing;

class PayerCommercialSheet : public QWidget {
    Q_OBJECT
public:
    // `user`: the signed-in user, none when nobody is.
    PayerCommercialSheet(models::DecompteCommercial decompte, std::optional<models::AppUser> user,
                         QWidget* parent = nullptr);
    ~PayerCommercialSheet() override;

    // Over the context's window; true once a payment was recorded, false when
    // the sheet was closed otherwise.
    static QCoro::Task<bool> ouvrir(QWidget* context, models::DecompteCommercial decompte,
                                    std::optional<models::AppUser> user);

    struct Poste {
        QString cle;
        QString libelle;
    };
    // Transport, fixed salary, commission, in that order.
    static const QList<Poste>& postes();
    // The amount earned on the item and its currency.
    static double acquisDe(const models::DecompteCommercial& decompte, const QString& poste);
    static QString deviseDe(const models::DecompteCommercial& decompte, const QString& poste);
    // What the item still owes in that currency; 0 when nothing is left.
    static double resteDuPoste(const models::DecompteCommercial& decompte, const QString& poste,
                               const QString& devise);
    // The amount field's proposal for what is left: empty when nothing is.
    static QString proposition(double reste);

    const QString& poste() const { return m_poste; }
    const QString& devise() const { return m_devise; }
    bool enregistrement() const { return m_enregistrement; }
    // The chosen mode, (1, "Cash") while none is.
    models::PaymentMode mode() const { return m_mode.value_or(models::PaymentMode::byCode(models::PaymentMode::kCash)); }

    // Chooses a pay item as its chip does: its currency, the amount proposed again.
    void choisirPoste(const QString& cle);

private:
    void proposer();
    void rafraichirResume();
    QCoro::Task<void> payer();
    void dire(const QString& texte);
    void montrerEnregistrement();

    models::DecompteCommercial m_decompte;
    std::optional<models::AppUser> m_user;
    QString m_poste;
    QString m_devise;
    std::optional<models::PaymentMode> m_mode;
    bool m_enregistrement = false;
    bool m_fermee = false;

    QList<QPushButton*> m_puces;
    QVBoxLayout* m_resume = nullptr;
    QLineEdit* m_montant = nullptr;
    QLabel* m_suffixe = nullptr;
    DropDown* m_moyen = nullptr;
    QPushButton* m_enregistrer = nullptr;
    ProgressRing* m_anneau = nullptr;
};

} // namespace zerya::ui
