#pragma once

// "Campagne par produit acheté": finds the clients who bought one catalogue
// product, either exactly N days ago (a follow-up "J+N") or during the last
// N days, and writes to the ticked ones by e-mail, by free WhatsApp text or
// through an approved WhatsApp template.

#include "campaigns/data/product_campaign_repository.h"
#include "campaigns/models/product_buyer.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/catalog_item.h"
#include "templates/data/template_repository.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;
class QVBoxLayout;

namespace zerya::models {
class WhatsAppTemplate;
}

namespace zerya::ui {

class ProgressRing;
class ToggleSwitch;

class ProductCampaignScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxOptions = 30;

    struct Deps {
        QString tenantId; // empty when nobody is signed in
        std::optional<QString> agentName; // the signed-in user's display name; none: nobody
        std::optional<data::ProductCampaignRepository> repository; // none: the process's
        std::optional<data::CatalogRepository> catalogue;          // none: the workspace's
        std::optional<data::TemplateRepository> templates;         // none: the process's
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ProductCampaignScreen(Deps deps, QWidget* parent = nullptr);
    ~ProductCampaignScreen() override;

    QCoro::Task<void> search();
    QCoro::Task<void> sendEmail();
    QCoro::Task<void> sendWhatsapp(bool viaTemplate);

    void choisirProduit(const models::CatalogItem& item);
    void setSinceMode(bool on);

    bool catalogueLoaded() const { return m_catalogueLoaded; }
    const QList<models::CatalogItem>& catalogue() const { return m_catalogue; }
    const QList<models::ProductBuyer>& buyers() const { return m_buyers; }
    const QSet<QString>& selection() const { return m_selection; }
    bool busy() const { return m_busy; }
    bool sinceMode() const { return m_sinceMode; }

    // The items whose search index holds the trimmed, lower-cased query,
    // in catalogue order, at most 30.
    static QList<models::CatalogItem> productOptions(const QList<models::CatalogItem>& catalogue,
                                                     const QString& query);
    static QString defaultMessage(bool sinceMode, int days, const QString& product);
    // The phone, the address or "sans e-mail", and the quantity bought.
    static QString buyerLine(const models::ProductBuyer& buyer);
    // The second line of a template in the template choice.
    static QString templateLine(const models::WhatsAppTemplate& modele);

signals:
    // Each time a search, a send or the catalogue's reading ends (tests).
    void settled();

private:
    void build();
    void refresh();
    void refreshResults();
    void refreshOptions(const QString& typed);
    QCoro::Task<void> chargerCatalogue();
    QCoro::Task<std::optional<models::WhatsAppTemplate>> pickTemplate();
    QList<models::ProductBuyer> targets() const;
    void snack(const QString& message, bool ok = true);

    Deps m_deps;
    data::ProductCampaignRepository m_repo;
    QList<models::CatalogItem> m_catalogue;
    bool m_catalogueLoaded = false;
    QList<models::CatalogItem> m_options;
    std::optional<models::CatalogItem> m_product;
    bool m_sinceMode = false;
    QList<models::ProductBuyer> m_buyers;
    QSet<QString> m_selection;
    bool m_truncated = false;
    bool m_searched = false;
    bool m_busy = false;

    QLineEdit* m_productField = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_optionNames = nullptr;
    QLabel* m_target = nullptr;
    QLineEdit* m_days = nullptr;
    ToggleSwitch* m_sinceSwitch = nullptr;
    QLabel* m_sinceSubtitle = nullptr;
    QPushButton* m_searchButton = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_countLine = nullptr;
    QPushButton* m_toggleAll = nullptr;
    QLabel* m_truncatedLine = nullptr;
    QLabel* m_noBuyer = nullptr;
    QWidget* m_buyerRows = nullptr;
    QVBoxLayout* m_buyerLayout = nullptr;
    QList<QCheckBox*> m_buyerBoxes;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QList<QPushButton*> m_sendButtons;
    ProgressRing* m_busyRing = nullptr;
};

} // namespace zerya::ui
