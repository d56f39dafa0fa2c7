#pragma once

// Collecting a payment on an invoice still owed: the form where the amount,
// its currency and the payment mode are chosen, the recording through the
// repository (queued on this device when the network fails), and for a
// mobile-money mode the hand-over to the mobile-money page, which records
// the payment only once the operator has confirmed it.

#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "operations/ui/operation_actions.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui::encaissements {

// What the form closes with.
struct PaiementChoisi {
    double montant = 0;
    QString devise;
    models::PaymentMode mode;
    double aRendre = 0; // what was handed over beyond the remainder
};

class PaymentForm : public QWidget {
    Q_OBJECT
public:
    explicit PaymentForm(const models::FieldOperation& operation, QWidget* parent = nullptr);

    // "," read as "."; 0 when unreadable.
    static double lireMontant(const QString& text);

    const QString& devise() const { return m_devise; }
    double valeur() const;
    const models::PaymentMode& mode() const { return m_mode; }
    QString avis() const;
    // The notice says the invoice is settled by this payment.
    bool solde() const;
    // Received beyond the remainder, to give back; 0 when not above it.
    double aRendre() const;
    // What the invoice takes: the amount received, at most the remainder.
    double impute() const;
    bool peutEncaisser() const;

    void choisirDevise(const QString& devise);
    void choisirMode(const models::PaymentMode& mode);

Q_SIGNALS:
    void choisi(double montant, QString devise, int modeCode);

private:
    void redessiner();

    models::MontantsParDevise m_reste;
    QString m_devise;
    models::PaymentMode m_mode;
    QList<QPushButton*> m_puces;
    QList<QPushButton*> m_modes;
    QLabel* m_libelle = nullptr;
    QLabel* m_resteDu = nullptr;
    QLineEdit* m_montant = nullptr;
    QLabel* m_avis = nullptr;
    QPushButton* m_encaisser = nullptr;
};

// The form in a sheet; none when dismissed.
QCoro::Task<std::optional<PaiementChoisi>> demanderPaiement(QWidget* anchor, models::FieldOperation operation);

// The row's "Encaisser".
QCoro::Task<void> collect(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
// A mobile-money mode: through the mobile-money page.
QCoro::Task<void> encaisserParMobile(QWidget* anchor, models::FieldOperation operation,
                                     OperationActionsContext context, PaiementChoisi choix);

} // namespace zerya::ui::encaissements
