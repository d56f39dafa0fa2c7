#pragma once

// Paths of the cloud documents and collections several subsystems reach.
// Each subsystem's own paths are in its paths header, in this namespace too.

#include <QString>

namespace zerya::cloudpath {

// "users/{uid}": the account's profile, outside any workspace.
inline QString user(const QString& uid)
{
    return QStringLiteral("users/") + uid;
}

// "tenants/{tenantId}": the workspace document.
inline QString tenant(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId;
}

inline QString tenantUsers(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/users");
}

inline QString tenantUser(const QString& tenantId, const QString& uid)
{
    return tenantUsers(tenantId) + QLatin1Char('/') + uid;
}

// The workspace's WhatsApp templates as the platform holds them (status, components).
inline QString whatsappTemplates(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/templates");
}

// Per template: its "/" shortcut and creation date.
inline QString templateMeta(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/templateMeta");
}

inline QString conversations(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/conversations");
}

inline QString conversation(const QString& tenantId, const QString& conversationId)
{
    return conversations(tenantId) + QLatin1Char('/') + conversationId;
}

inline QString messages(const QString& tenantId, const QString& conversationId)
{
    return conversation(tenantId, conversationId) + QStringLiteral("/messages");
}

inline QString message(const QString& tenantId, const QString& conversationId, const QString& messageId)
{
    return messages(tenantId, conversationId) + QLatin1Char('/') + messageId;
}

inline QString notes(const QString& tenantId, const QString& conversationId)
{
    return conversation(tenantId, conversationId) + QStringLiteral("/notes");
}

// A stored object of the workspace's configuration (logo, sound, …):
// "tenants/{tenantId}/config/{folder}/{name}".
inline QString configObject(const QString& tenantId, const QString& folder, const QString& name)
{
    return tenant(tenantId) + QStringLiteral("/config/") + folder + QLatin1Char('/') + name;
}

} // namespace zerya::cloudpath
