#pragma once

// The contract attempts of one workspace left to resume: one that stopped
// after its number was given goes on with the same document and number at
// the next attempt for the same client and template, after a restart too
// (they are kept in the device's preferences). They hold the workspace's
// clients' data: the contracts module's work forgets them at sign-out.

#include "contracts/models/contract.h"

#include <QString>

#include <optional>

namespace zerya::data {

struct PendingContract {
    models::Contract contract;
    QString filledJson;
};

class PendingContracts {
public:
    explicit PendingContracts(QString tenantId) : m_tenantId(std::move(tenantId)) {}

    const QString& tenantId() const { return m_tenantId; }

    std::optional<PendingContract> find(const QString& conversationId, const QString& templateId) const;
    // Replaces the attempt for that client and template (none: drops it).
    void put(const QString& conversationId, const QString& templateId,
             const std::optional<PendingContract>& attempt) const;
    // How many wait to be resumed.
    int count() const;
    // Forgets every attempt of the workspace.
    void forget() const;

    // Forgets every workspace's attempts on this device.
    static void forgetAll();

private:
    QString key(const QString& conversationId, const QString& templateId) const;

    QString m_tenantId;
};

} // namespace zerya::data
