#pragma once

// The workspace's e-mail channel as the server holds it: the sending server,
// the sender identity and addresses, the receiving server. Only the four
// cloud functions read or change it; the SMTP password goes to the server in
// a save and never comes back (the record only tells whether one is stored).

#include "common/cloud/callable_client.h"
#include "common/models/tenant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

struct EmailConfig {
    bool enabled = false;
    QString host;
    int port = 587;
    QString username;
    QString senderName;
    QString senderEmail;
    QString replyTo;
    QStringList addresses; // trimmed, case kept, empty ones dropped
    bool hasPassword = false;
    bool configured = false;
    QString imapHost;
    int imapPort = 993;
    std::optional<QString> lastError;
    std::optional<QDateTime> lastSentAt;
    std::optional<QString> updatedByEmail;

    static EmailConfig fromMap(const QVariantMap& map);

    bool operator==(const EmailConfig&) const = default;
};

// What a save sends; the password exactly as typed (empty: keep the stored one).
struct EmailConfigForm {
    QStringList addresses;
    bool enabled = false;
    QString host;
    QString imapHost;
    int imapPort = 993;
    QString password;
    int port = 587;
    QString replyTo;
    QString senderEmail;
    QString senderName;
    QString username;
};

// The failure of an operation, with the French message to show.
class EmailConfigException : public UserFacingError {
public:
    explicit EmailConfigException(QString message);
};

class EmailRepository {
public:
    explicit EmailRepository(CallableClient client = CallableClient());

    QCoro::Task<EmailConfig> load() const;
    // The configuration as the server now holds it.
    QCoro::Task<EmailConfig> save(EmailConfigForm form) const;
    QCoro::Task<void> sendTest() const;
    // Sends only the modules given.
    QCoro::Task<models::TenantModules> setModules(std::optional<bool> email, std::optional<bool> whatsapp) const;

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args) const;

    CallableClient m_client;
};

} // namespace zerya::data
