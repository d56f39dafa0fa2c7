#pragma once

// The workspace's accounts as the users screen lists them, live, and the
// calls the account forms make from what they hold.

#include "base/stream.h"
#include "users/data/admin_repository.h"
#include "users/models/droits_compte.h"

#include <QList>
#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class UsersRepository {
public:
    // Null documents: the process's cloud connection.
    explicit UsersRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every user document of the workspace, unordered, in the query's order.
    Stream<QList<models::UserRow>> watch() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

// The create form's record: name and e-mail trimmed, password and point of
// sale as typed; billing is never part of a new account.
NewAccount nouveauCompteDepuis(const models::EtatCompte& etat, const QString& email, const QString& password);

// The edit form's changes against the row: only what differs, plus the
// three contact rights, always.
AccountChanges changementsDepuis(const models::UserRow& row, const models::EtatCompte& etat,
                                 const QString& password);

} // namespace zerya::data
