#pragma once

// Paying a sales agent: one pay item of his statement, in that item's
// currency, handed out of the paying user's cash desk as an expense tagged
// with the agent, the item and the statement's period, so that the cloud
// counts it as paid for that period whenever it is paid.

#include "common/models/app_user.h"
#include "common/models/payment_mode.h"
#include "pay/models/decompte_commercial.h"
#include "session/app_context.h"

#include <QDate>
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
    // The statement's period, which the payment settles; none: the day it is made.
    struct Periode {
        QDate du;
        QDate au;
    };

    // `user`: the signed-in user, none when nobody is.
    PayerCommercialSheet(models::DecompteCommercial decompte, std::optional<models::AppUser> user,
                         Periode periode = {}, QWidget* parent = nullptr);
    ~PayerCommercialSheet() override;

    // Over the context's window; true once a payment was recorded, false when
    // the sheet was closed otherwise. A user without a cash desk is told
    // where one is given; an administrator is taken there (the branches'
    // settings, opened with `app`) once the sheet is closed.
    static QCoro::Task<bool> ouvrir(QWidget* context, models::DecompteCommercial decompte,
                                    std::optional<models::AppUser> user, Periode periode = {},
                                    state::AppContext app = {});
    // The answer of a sheet closed to set a cash desk.
    static QString versSuccursales() { return QStringLiteral("succursales"); }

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
    // The item the sheet opens on: the first with something left, else the transport.
    static QString premierPosteDu(const models::DecompteCommercial& decompte);
    // The user's cash desk: the first of his cashCities; empty when he has none.
    static QString caisseDe(const models::AppUser& user);
    // Why a user without a cash desk cannot pay, and where one is given.
    static QString sansCaisse(bool administrateur);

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
    Periode m_periode;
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
