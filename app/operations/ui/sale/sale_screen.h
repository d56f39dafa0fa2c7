#pragma once

// "Vente" / "Facture": the counter sale. The cashier picks catalogue
// articles for a walk-in client, takes the full payment or issues an
// invoice to be paid later, prints the ticket and starts again. The
// registration goes to the cloud within 6 s, or waits in this device's
// money queue and leaves by itself when the network returns.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "operations/data/operation_repository.h"
#include "operations/models/stock_context.h"
#include "operations/state/counter_sale.h"
#include "operations/state/counter_sale_controller.h"
#include "operations/ui/sale/sale_cart.h"
#include "session/app_context.h"
#include "stock/data/stock_repository.h"
#include "widgets/sheets/pave_numerique.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;
class ZeryaSearchField;

class SaleScreen : public QWidget {
    Q_OBJECT
public:
    using Imprimeur = operations::CounterSaleDeps::Imprimeur;
    using Pave = std::function<QCoro::Task<std::optional<double>>(QWidget* from, QString sousTitre, QString titre,
                                                                  double initial, PaveOptions options)>;
    using ChercheClients = std::function<QCoro::Task<QList<models::Conversation>>(QString text, int limit)>;

    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Empty: the session's money queue.
        data::MiseEnFileArgent file;
        // The queue written before the call; empty: the session's, unless
        // `file` is given.
        data::FileAvantAppel avantAppel;
        // Empty: the device's queue (the signed-in workspace's rows).
        std::function<Stream<QList<models::ArgentEnFile>>()> queue;
        Imprimeur imprimer; // empty: the thermal ticket on the system printer
        Pave pave;          // empty: the numeric keypad
        ChercheClients chercherClients; // empty: the workspace's conversations
    };

    static constexpr qint64 kAttenteMs = 6000;
    static constexpr int kResultats = 8;

    explicit SaleScreen(Deps deps, QWidget* parent = nullptr);
    ~SaleScreen() override;

    // Catalogue and invoice settings, then the stock context.
    QCoro::Task<void> charger();
    // Empty when added; else why not (also shown in red).
    QString ajouter(const models::CatalogItem& article);
    void setNature(models::OperationKind kind);
    // Records the cart (operations::CounterSale); ends early, the sale going
    // on, when the screen is closed meanwhile.
    QCoro::Task<void> encaisser();
    QCoro::Task<void> modifierQte(int index);
    QCoro::Task<void> modifierPrix(int index);
    void retirer(int index);
    // The branch whose stock the sale reads and moves, for a seller attached
    // to none; its levels are read again.
    QCoro::Task<void> choisirSuccursale(QString cityId);

    // What the screen works from (tests read it).
    bool isLoading() const { return m_controller->loading(); }
    bool isBusy() const { return m_controller->busy(); }
    const SaleCart& panier() const { return m_cart; }
    QString devise() const { return m_cart.devise(); }
    models::TotauxParDevise totaux() const { return m_cart.totaux(m_controller->settings()); }
    const models::StockContext& stockContext() const { return m_controller->stock(); }
    // The branch the stock figures are of; empty without one.
    const QString& succursale() const { return m_controller->cityId(); }
    // The seller has no branch of their own: the sale chooses one.
    bool choisitSuccursale() const { return m_controller->choosesBranch(); }
    QMap<QString, double> dispo() const;
    bool bloque() const { return m_cart.bloque(stockContext(), dispo()); }
    const QString& errorText() const { return m_controller->error(); }
    models::OperationKind nature() const { return m_nature; }
    const QList<models::CatalogItem>& catalogue() const { return m_controller->catalogue(); }
    // The client identifier a recording would use.
    QString idClient() const;

signals:
    void redrawn();

private:
    QWidget* buildNature();
    QWidget* buildSuccursale();
    QWidget* buildClient();
    QWidget* buildPaiement();
    QWidget* buildOptions();
    QWidget* buildBarre();
    void redraw();
    void redrawResults();
    void redrawCart();
    void redrawClient();
    void redrawPaiement();
    void redrawOptions();
    void redrawBarre();
    void redrawSuccursale();
    void majMontantRecu();
    void chercherClient(const QString& text);
    void retenirClient(const models::Conversation& conversation);
    void oublierClient();
    void choisirEcheance();
    bool whatsappBranche() const;
    QString chiffresWhatsapp() const;
    void startTask(QCoro::Task<void> task);
    QString tenantId() const;
    operations::CounterSaleController* makeController();

    Deps m_deps;
    // The catalogue, the stock, the queue, the clients found and the sale recorded.
    operations::CounterSaleController* m_controller = nullptr;
    ZeryaAppBar* m_bar = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_natureSale = nullptr;
    QPushButton* m_natureInvoice = nullptr;
    QPushButton* m_dueDate = nullptr;
    QWidget* m_branchBox = nullptr;
    QComboBox* m_branch = nullptr;
    QLabel* m_branchHint = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsBox = nullptr;
    QVBoxLayout* m_cartBox = nullptr;
    QLineEdit* m_name = nullptr;
    QAction* m_nameChosen = nullptr;
    QLineEdit* m_whatsapp = nullptr;
    QWidget* m_proposals = nullptr;
    QVBoxLayout* m_proposalsBox = nullptr;
    QComboBox* m_mode = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_change = nullptr;
    QToolButton* m_optionsHeader = nullptr;
    QLabel* m_optionsSummary = nullptr;
    QWidget* m_optionsBody = nullptr;
    QCheckBox* m_optPrint = nullptr;
    QCheckBox* m_optSave = nullptr;
    QLabel* m_optSaveHint = nullptr;
    QCheckBox* m_optWhatsapp = nullptr;
    QLabel* m_optWhatsappHint = nullptr;
    QLabel* m_errorBox = nullptr;
    QLabel* m_lineCount = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_vat = nullptr;
    QPushButton* m_submit = nullptr;
    QTimer* m_searchTimer = nullptr;

    SaleCart m_cart;
    QString m_query;
    bool m_optionPrint = true;
    bool m_optionSave = true;
    bool m_optionWhatsapp = false;
    bool m_optionsOpen = false;
    bool m_workspaceSeen = false;
    models::PaymentMode m_modePaiement;
    models::OperationKind m_nature = models::OperationKind::sale;
    QDateTime m_echeance;
    bool m_montantSaisi = false;
    std::optional<models::Conversation> m_client;
};

} // namespace zerya::ui
