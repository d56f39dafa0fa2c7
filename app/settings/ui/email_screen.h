#pragma once

// The workspace's outgoing channels (WhatsApp, e-mail) and the e-mail
// channel's settings: sender identity and addresses, sending and receiving
// servers, the sending switch. Everything goes through the server's
// functions; the SMTP password leaves only in a save and is never kept.

#include "mail/data/email_repository.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui::settings {

struct EmailProvider {
    QString name;
    QString icon; // Material Icons name
    QString smtpHost;
    int smtpPort = 587;
    QString imapHost;
    int imapPort = 993;
    QString instructions;
};

class EmailScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        bool isAdmin = false; // only administrators change the workspace's channels
        state::TenantController* tenant = nullptr;
        std::optional<data::EmailRepository> repository; // none: the process's functions
        bool showBack = true;
        std::function<void()> onBack;
    };

    static QList<EmailProvider> providers();

    explicit EmailScreen(Deps deps, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> sendTest();
    QCoro::Task<void> setModules(std::optional<bool> email, std::optional<bool> whatsapp);
    void addAddress();
    void removeAddress(const QString& address);
    // Fills the server fields from the preset (the sheet is opened by the chip).
    void applyProvider(const EmailProvider& provider);

    const QStringList& addresses() const { return m_addresses; }

signals:
    // Each time a call ends (tests wait on it).
    void settled();

private:
    QWidget* buildForm();
    void fillFrom(const data::EmailConfig& config);
    void startCall();
    void refresh();
    void refreshAddresses();
    void openProviderSheet(const EmailProvider& provider);

    Deps m_deps;
    data::EmailRepository m_repository;
    data::EmailConfig m_config;
    QStringList m_addresses;
    bool m_loading = true;
    bool m_loaded = false; // a read succeeded: saving is allowed
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_success;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_loadError = nullptr;
    QCheckBox* m_whatsapp = nullptr;
    QCheckBox* m_email = nullptr;
    QLabel* m_emailSubtitle = nullptr;
    QWidget* m_noChannel = nullptr;
    QLineEdit* m_senderEmail = nullptr;
    QLineEdit* m_senderName = nullptr;
    QLineEdit* m_replyTo = nullptr;
    QLabel* m_mainAddress = nullptr;
    QWidget* m_chips = nullptr;
    QVBoxLayout* m_chipsLayout = nullptr;
    QLineEdit* m_newAddress = nullptr;
    QToolButton* m_addButton = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordHelp = nullptr;
    QLineEdit* m_imapHost = nullptr;
    QLineEdit* m_imapPort = nullptr;
    QCheckBox* m_enabled = nullptr;
    QWidget* m_lastErrorBox = nullptr;
    QLabel* m_lastError = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_successLabel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_test = nullptr;
};

} // namespace zerya::ui::settings
