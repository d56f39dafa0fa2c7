#pragma once

// Creation of workspaces and their users in the embedded backend, for the
// command-line tool and the test fixtures. Each operation checks everything
// first and writes nothing when it fails.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace zerya::cloud::local {

class LocalBackend;

class ProvisioningError : public std::runtime_error {
public:
    explicit ProvisioningError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct WorkspaceSpec {
    QString id;
    QString displayName;
    QString brandColor = QStringLiteral("#E4322B");
    bool whatsapp = true;
    bool email = false;
};

struct UserSpec {
    QString tenantId;
    QString email;
    QString password;
    QString displayName;
    QString role = QStringLiteral("agent");
    QStringList rights; // boolean rights switched on, e.g. "canHr"
};

struct UserRow {
    QString uid;
    QString email;
    QString displayName;
    QString tenantId;
    QString role;
};

class LocalProvisioning {
public:
    explicit LocalProvisioning(std::shared_ptr<LocalBackend> backend, int pbkdf2Iterations = 0 /* default */);

    static const QStringList& roles();
    static const QStringList& rights();

    bool workspaceExists(const QString& id) const;
    void createWorkspace(const WorkspaceSpec& spec);
    // The new account's uid. Its claims carry "tenantId" and "role"; its
    // workspace profile "cityId" when a branch of attachment is given (by
    // identifier or name, as setBranch takes it).
    QString createUser(const UserSpec& spec, const QString& branch = {});
    void setPassword(const QString& email, const QString& password);
    // The account's branch of attachment: one of its workspace's branches,
    // by identifier or name; empty: none. Returns the branch's identifier.
    QString setBranch(const QString& email, const QString& branch);
    QList<UserRow> listUsers(const QString& tenantId = {}) const;
    // A JSON object from document paths to their data, or a list of
    // {"path": …, "data": …}. Special values: {"$timestamp": ISO-8601},
    // {"$bytes": base64}, {"$ref": document path}. Returns the count written.
    int importDocuments(const QByteArray& json);

private:
    // The identifier of the workspace's branch named by `branch` (its
    // identifier or, unambiguous, its name); empty for none. Throws when no
    // branch answers to it.
    QString resolveBranch(const QString& tenantId, const QString& branch) const;

    std::shared_ptr<LocalBackend> m_backend;
    int m_iterations;
};

} // namespace zerya::cloud::local
