#pragma once

// "Expéditeur Zerya": the mail account the platform writes to its client
// workspaces from. The password goes to the server's secret store and never
// comes back; the sheet only learns whether one is stored.

#include "session/section_registry.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zerya::data {
class SuperAdminRepository;
}

namespace zerya::ui {

// The settings as read from the server's `config` (defaults when missing).
struct PlatformSenderSettings {
    static constexpr int kDefaultPort = 587;
    static QString defaultSenderName() { return QStringLiteral("Zerya Business"); }

    bool enabled = false;
    QString host;
    int port = kDefaultPort;
    QString username;
    QString senderName = defaultSenderName();
    QString senderEmail;
    bool hasPassword = false;

    static PlatformSenderSettings fromMap(const QVariantMap& config);
    bool operator==(const PlatformSenderSettings&) const = default;
};

// The port field as sent: an integer once trimmed, else the default.
int platformSenderPort(const QString& typed);

class PlatformEmailSheet : public QWidget {
    Q_OBJECT
public:
    explicit PlatformEmailSheet(std::shared_ptr<data::SuperAdminRepository> repository, QWidget* parent = nullptr);
    ~PlatformEmailSheet() override;

    // Reads the stored settings into the form.
    QCoro::Task<void> load();
    // Sends the form; closes the sheet on success.
    QCoro::Task<void> save();

    // What `save` sends, from the fields as they stand.
    QVariantMap settingsToSend() const;

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }

signals:
    // After every change of state (loaded, saving, error).
    void changed();

private:
    void refresh();

    std::shared_ptr<data::SuperAdminRepository> m_repository;
    bool m_hasPassword = false;
    bool m_loading = true;
    bool m_saving = false;
    QString m_error;

    QStackedWidget* m_stack = nullptr;
    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_senderEmail = nullptr;
    QLineEdit* m_senderName = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordHelp = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the sheet over `from` (tall, with a drag handle, in the safe area);
// completes when it closes.
QCoro::Task<void> ouvrirPlatformSenderSheet(QWidget* from, const ui::ScreenArgs& args,
                                            std::shared_ptr<data::SuperAdminRepository> repo);

} // namespace zerya::ui
