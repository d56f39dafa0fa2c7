#pragma once

// "Facturation": the company identity every document prints (name, logo,
// legal identifiers, footer) and the invoicing options the sales screens
// obey (default currency, CRM identifier, VAT, advance fees, the template
// that carries receipts after 24 hours). Administrators only: it changes
// what every document of the workspace prints.

#include "catalogue/state/invoice_settings_controller.h"
#include "common/models/app_user.h"
#include "common/models/invoice_settings.h"
#include "common/models/whatsapp_template.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

class ProgressRing;

class InvoiceSettingsScreen : public QWidget {
    Q_OBJECT
public:
    // A logo ready to go up: at most kLogoMaxSide on each side.
    using LogoFile = state::InvoiceSettingsController::LogoFile;

    static constexpr int kLogoMaxSide = state::InvoiceSettingsController::kLogoMaxSide;
    static constexpr int kLogoQuality = state::InvoiceSettingsController::kLogoQuality;

    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        state::TenantController* tenant = nullptr;       // the workspace's name on the bar
        bool showBack = true;
        std::function<void()> onBack;
        // Owns the deletion of an unsaved logo once the screen is gone (the
        // workspace's session); null: the application.
        QObject* cleanupOwner = nullptr;
        // The path of the image to use as logo; empty when cancelled.
        // Null: the system's file dialog.
        std::function<QString(QWidget* parent)> chooseImageFile;
    };

    explicit InvoiceSettingsScreen(Deps deps, QWidget* parent = nullptr);
    ~InvoiceSettingsScreen() override;

    // "18,5" → 18.5, read as every typed amount is (common/models/montant_saisi.h),
    // at most 100; empty or refused → 0.
    static double parseRate(const QString& text);
    // Why the typed rate is refused, empty when it reads.
    static QString rateRefusal(const QString& text);
    // Empty for 0, no decimals for a whole number, else the plain decimal form.
    static QString rateText(double rate);
    // The "Langue" choices: the current language first when it is none of
    // the four usual ones, then "fr", "fr_FR", "en", "en_US".
    static QStringList languageChoices(const QString& current);
    static bool hasDocumentHeader(const models::WhatsAppTemplate& t);
    // Approved templates, those carrying a document header first, then by name.
    static QList<models::WhatsAppTemplate> approvedTemplates(const QList<models::WhatsAppTemplate>& all);
    // The picked image scaled down to fit kLogoMaxSide and encoded again
    // (PNG when it has transparency, else JPEG at kLogoQuality). Throws
    // UserFacingError when the bytes are not an image.
    static LogoFile prepareLogo(const QByteArray& bytes, const QString& fileName);

    QCoro::Task<void> load();
    QCoro::Task<void> pickLogo();
    void removeLogo();
    QCoro::Task<void> pickTemplate();
    QCoro::Task<void> save();

    bool loaded() const;
    bool readFailed() const;
    bool saving() const;
    bool uploading() const;
    bool loadingTemplates() const;
    QString logoUrl() const;
    QString language() const { return m_language; }
    // The record as the page stands.
    models::InvoiceSettings fromPage() const;

signals:
    // After each change of what the page shows.
    void changed();

private:
    void buildForm(QWidget* page);
    void fill(const models::InvoiceSettings& record);
    void setLanguage(const QString& language);
    void rebuildLanguages();
    void refresh();
    void refreshLogo();

    Deps m_deps;
    // None without a workspace or for a user who is not its administrator.
    state::InvoiceSettingsController* m_controleur = nullptr;

    QString m_devise = QStringLiteral("USD");
    bool m_demoFees = false;
    bool m_tvaEnabled = false;
    QString m_tvaMode = QStringLiteral("global");
    bool m_tvaIncluse = false;
    QString m_language = QStringLiteral("fr");

    QStackedWidget* m_stack = nullptr;
    QLabel* m_readMessage = nullptr;
    QLabel* m_logoPreview = nullptr;
    ProgressRing* m_logoRing = nullptr;
    QPushButton* m_logoPick = nullptr;
    QPushButton* m_logoRemove = nullptr;
    QLineEdit* m_companyName = nullptr;
    QPlainTextEdit* m_mention = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_rccm = nullptr;
    QLineEdit* m_idNational = nullptr;
    QPlainTextEdit* m_footer = nullptr;
    QComboBox* m_currency = nullptr;
    QLineEdit* m_crmIdm = nullptr;
    QCheckBox* m_tvaSwitch = nullptr;
    QWidget* m_tvaBlock = nullptr;
    QComboBox* m_tvaModeBox = nullptr;
    QLineEdit* m_tvaRate = nullptr;
    QLabel* m_tvaHint = nullptr;
    QCheckBox* m_tvaIncluseSwitch = nullptr;
    QCheckBox* m_demoFeesSwitch = nullptr;
    QLineEdit* m_receiptTemplate = nullptr;
    QToolButton* m_templatePick = nullptr;
    ProgressRing* m_templateRing = nullptr;
    QComboBox* m_languageBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    ProgressRing* m_saveRing = nullptr;
};

} // namespace zerya::ui
