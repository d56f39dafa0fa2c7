#pragma once

// The operation sheet: one field operation (an advance for a
// demonstration, a sale paid in full or an invoice) recorded for one client
// conversation. The cart holds catalogue articles in one currency; the
// amounts paid follow the cart until the user types one; saving registers
// the operation (online, or in this device's money queue), then produces
// the invoice, sends the receipts and prints what was asked.

#include "common/models/app_user.h"
#include "common/models/catalog_item.h"
#include "common/models/conversation.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "common/models/tenant.h"
#include "operations/data/operation_repository.h"
#include "operations/models/stock_context.h"
#include "operations/ui/sheet/operation_sheet_rules.h"
#include "stock/data/stock_repository.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {
class OperationSheetController;
}

namespace zerya::ui {

class ProductPicker;

struct OperationFormDeps {
    QString tenantId;
    models::Conversation conversation;
    QList<models::CatalogItem> catalogue;
    models::InvoiceSettings settings;
    models::StockContext stock;
    std::optional<models::AppUser> user;
    // The workspace's modules; none while no workspace is loaded.
    std::function<std::optional<models::TenantModules>()> modules;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    // The session's money queue; none: offline registrations fail.
    data::MiseEnFileArgent file;
    // Where a registration is written before its call; none: queued only
    // once the call has failed for want of network.
    data::FileAvantAppel avantAppel;
    qint64 attenteMs = 8000;
    qint64 depotMs = 25000;
    // Where messages show once the sheet is closed; none: the form's window.
    QPointer<QWidget> host;

    // Each has a default: the real dialog, printer, storage or viewer.
    // The below-tariff question: true "Le client doit", false "Remise
    // accordée", none "Corriger le prix".
    std::function<QCoro::Task<std::optional<bool>>(QWidget* from, QString text)> demanderEcart;
    // How mobile money arrives: true "Demander le paiement", false "Déjà payé".
    std::function<QCoro::Task<std::optional<bool>>(QWidget* from, models::PaymentMode mode)> commentEncaisser;
    std::function<QCoro::Task<void>(models::FieldOperation operation)> imprimerTicket;
    // Uploads the invoice; its address.
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName)> deposer;
    // Where invoices kept on this device go; empty: the documents folder's "zerya_pj".
    QString dossierLocal;
    std::function<QCoro::Task<void>(QWidget* from, QString path, QString title)> ouvrirDocument;
};

class OperationForm : public QWidget {
    Q_OBJECT
public:
    explicit OperationForm(OperationFormDeps deps, QWidget* parent = nullptr);
    ~OperationForm() override;

    // Adds an article; a second currency is refused.
    void addToCart(const models::CatalogItem& item);
    void removeLine(int index);
    void setQuantity(int index, qint64 qty);
    void setKind(models::OperationKind kind);
    void setRemise(models::RemiseType type);
    void setPaymentMode(const models::PaymentMode& mode);
    QCoro::Task<void> submit();
    // The save, after validation; `fermerLaFeuille` false leaves closing to the caller.
    QCoro::Task<void> enregistrer(bool fermerLaFeuille = true, QString gatewayTransactionId = {});

    models::OperationKind kind() const { return m_kind; }
    const QList<LigneFeuille>& cart() const { return m_cart; }
    models::TotauxParDevise detail() const;
    QString mainDevise() const;
    double paidIn(const QString& devise) const;
    QLineEdit* amountField(const QString& devise) const;
    QString errorMessage() const;
    bool isBusy() const;
    QString busyLabel() const;
    bool canEditPrice() const;
    bool canWhatsapp() const;
    bool canEmail() const;
    ProductPicker* picker() const { return m_picker; }
    std::optional<QDateTime> dueDate() const { return m_dueDate; }
    void setDueDate(std::optional<QDateTime> date);

signals:
    // The sheet should close.
    void fermer();

private:
    struct Snapshot;

    void syncAmounts();
    void renderCart();
    void renderTotals();
    void renderAmounts();
    void render();
    void setError(const QString& text);
    void setBusy(bool busy, const QString& label = {});
    QMap<QString, double> montantsSaisis() const;
    QCoro::Task<void> payerParMobile();

    OperationFormDeps m_deps;
    // The busy flag, the error and the saves.
    operations::OperationSheetController* m_controller = nullptr;

    models::OperationKind m_kind = models::OperationKind::sale;
    QList<LigneFeuille> m_cart;
    QMap<QString, QWidget*> m_amountRows; // per currency: the field with its remainder
    QMap<QString, QLineEdit*> m_amounts;
    QMap<QString, QLabel*> m_restes;
    QSet<QString> m_touched;
    models::RemiseType m_remiseType = models::RemiseType::aucune;
    std::optional<QDateTime> m_dueDate;
    models::PaymentMode m_mode;
    bool m_whatsapp = true;
    bool m_email = false;
    bool m_ticket = false;
    bool m_a4 = false;
    bool m_delivered = true;

    QLabel* m_kindHint = nullptr;
    QMap<models::OperationKind, QPushButton*> m_kindButtons;
    ProductPicker* m_picker = nullptr;
    QWidget* m_cartBox = nullptr;
    QVBoxLayout* m_cartLayout = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_totalsBox = nullptr;
    QMap<models::RemiseType, QPushButton*> m_remiseButtons;
    QLineEdit* m_remiseValue = nullptr;
    QWidget* m_recap = nullptr;
    QVBoxLayout* m_recapLayout = nullptr;
    QWidget* m_paymentBox = nullptr;
    QLabel* m_paymentTitle = nullptr;
    QLabel* m_paymentHint = nullptr;
    QVBoxLayout* m_amountsLayout = nullptr;
    QMap<int, QPushButton*> m_modeChips;
    QCheckBox* m_whatsappBox = nullptr;
    QCheckBox* m_emailBox = nullptr;
    QLabel* m_nothingSent = nullptr;
    QCheckBox* m_ticketBox = nullptr;
    QCheckBox* m_a4Box = nullptr;
    QCheckBox* m_deliveredBox = nullptr;
    QLabel* m_deliveredHint = nullptr;
    QWidget* m_dueBox = nullptr;
    QLabel* m_dueLabel = nullptr;
    QPushButton* m_dueButton = nullptr;
    QLabel* m_dueHint = nullptr;
    QLineEdit* m_entreprise = nullptr;
    QLineEdit* m_telAppel = nullptr;
    QLineEdit* m_telWhatsapp = nullptr;
    QPlainTextEdit* m_adresse = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_errorBox = nullptr;
    QPushButton* m_submit = nullptr;
};

class OperationSheet {
public:
    // Reads the catalogue, the invoice settings and the stock of the user's
    // branch, then opens the form over `context` and completes when it has
    // closed (at once when it does not open).
    static QCoro::Task<void> show(QWidget* context, models::Conversation conversation, QString tenantId,
                                  std::optional<models::AppUser> user,
                                  std::function<std::optional<models::TenantModules>()> modules = {},
                                  data::MiseEnFileArgent file = {},
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                  data::FileAvantAppel avantAppel = {});
    // Opens the form as it is given (the launcher's last step).
    static QCoro::Task<void> open(QWidget* context, OperationFormDeps deps);
};

} // namespace zerya::ui
