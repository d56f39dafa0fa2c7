#pragma once

// Hands the document of one recorded operation to its client: sent by the
// server on WhatsApp or by e-mail, or printed here as the 80 mm ticket or
// the A4 invoice. The sheet stays open after each action so that the same
// document can go out several ways.

#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/tenant.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct DocumentDeliveryDeps {
    models::FieldOperation operation;
    QString tenantId;
    bool duplicata = false;
    bool impressionSeule = false;
    QString titre; // empty: the default title
    // The workspace's modules; none: the workspace has not loaded yet.
    std::function<std::optional<models::TenantModules>()> modules;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    // The business's name on the papers when the invoice settings give none.
    QString nomEntreprise;
};

class DocumentDeliveryContent : public QWidget {
    Q_OBJECT
public:
    explicit DocumentDeliveryContent(DocumentDeliveryDeps deps, QWidget* parent = nullptr);
    ~DocumentDeliveryContent() override;

    // `ticket`: the 80 mm ticket, else the A4 invoice.
    QCoro::Task<void> imprimer(bool ticket);
    // `channel`: "whatsapp" or "email".
    QCoro::Task<void> envoyer(QString channel);

    bool isBusy() const { return m_busy; }
    bool settingsRead() const { return m_settings.has_value(); }
    const QString& successText() const { return m_success; }
    const QString& errorText() const { return m_error; }

Q_SIGNALS:
    // True once something succeeded ("Terminé"), false otherwise ("Plus tard").
    void closeRequested(bool delivered);

private:
    QCoro::Task<void> charger();
    QPushButton* voie(const QString& objectName, const QString& icon, const QString& name);
    void redraw();
    bool emailValide() const;

    DocumentDeliveryDeps m_deps;
    std::optional<models::InvoiceSettings> m_settings;
    bool m_busy = false;
    QString m_success;
    QString m_error;

    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_successRow = nullptr;
    QLabel* m_successLabel = nullptr;
    QPushButton* m_whatsapp = nullptr;
    QPushButton* m_email = nullptr;
    QLabel* m_emailExplanation = nullptr;
    QWidget* m_divider = nullptr;
    QPushButton* m_ticket = nullptr;
    QPushButton* m_a4 = nullptr;
    QPushButton* m_close = nullptr;
};

class DocumentDeliverySheet {
public:
    // True when closed with "Terminé", false with "Plus tard", none when
    // dismissed otherwise.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, DocumentDeliveryDeps deps);
};

} // namespace zerya::ui
