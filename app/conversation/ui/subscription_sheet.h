#pragma once

// The operator's sheet "Activer / prolonger l'abonnement": records that a
// client pays more months of Dosra; the cloud function extends the
// subscription, tells the client over WhatsApp and, when asked, books the
// payment in the receipts and the cash book.

#include "common/models/conversation.h"
#include "common/models/payment_mode.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::models {
struct AppUser;
}

namespace zerya::ui {

class SubscriptionSheet : public QWidget {
    Q_OBJECT
public:
    // `mayBook`: the booking switch is offered (an administrator of the
    // operator's own workspace). `context`: where the result is reported
    // once the sheet has closed.
    SubscriptionSheet(models::Conversation conversation, bool mayBook, QWidget* context, QWidget* parent = nullptr);
    ~SubscriptionSheet() override;

    // Opens the sheet over the parent's window; completes when it closes.
    static QCoro::Task<void> show(QWidget* parent, const models::Conversation& conversation,
                                  const models::AppUser* user);

    // "Total à encaisser : 36 USD\nNouvelle date de fin : 2027-03-16" and the like.
    QString recap() const;
    QString nouvelleFin() const;
    const QString& erreur() const { return m_erreur; }
    bool busy() const { return m_busy; }

    QCoro::Task<void> submit();

private:
    void redraw();
    void setBusy(bool busy);
    void setErreur(const QString& text);
    models::PaymentMode mode() const;

    models::Conversation m_conversation;
    QPointer<QWidget> m_context;
    bool m_booking = true;
    bool m_busy = false;
    QString m_erreur;

    QLineEdit* m_mois = nullptr;
    QLineEdit* m_montant = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_comptabiliser = nullptr;
    QLabel* m_bookingNote = nullptr;
    QLabel* m_recap = nullptr;
    QLabel* m_erreurLabel = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
