#pragma once

// The word of a manager before a clock-in is made by hand at the station:
// their own e-mail and password, checked apart from the station's session
// (which stays signed in), then their rights in the station's workspace.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class Auth;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::data {

// Said when the check cannot reach the server; nothing is recorded then.
QString confirmationSansReseau();

// The confirming user's uid when the credentials hold and their workspace
// profile `tenants/{tenantId}/users/{uid}` gives the human-resources right
// (administrator, or canHr). Otherwise fails with the French sentence to
// show: "Identifiants incorrects.", "Ce compte n'appartient pas à cette
// entreprise.", "Ce compte n'a pas le droit des ressources humaines.",
// `confirmationSansReseau()`, or the server's own message. Null auth or
// documents: the process's cloud connection. The password is used for the
// check alone, never kept or logged.
QCoro::Task<QString> confirmerResponsableRh(QString tenantId, QString email, QString password,
                                            std::shared_ptr<cloud::Auth> auth = nullptr,
                                            std::shared_ptr<cloud::DocumentStore> documents = nullptr);

} // namespace zerya::data
