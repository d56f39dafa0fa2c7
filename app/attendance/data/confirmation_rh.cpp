/*
 * Checks a manager's own e-mail and password, then reads their profile in the given workspace and
 * returns their uid when that profile carries the human-resources right. The steps run in a fixed
 * order: arguments, credentials, the tenantId claim, the profile, the right. A step that fails
 * throws, so nothing after it runs. Refusals decided here are runtime_errors whose text is the
 * sentence to show; other errors pass through unchanged.
 */
#include "attendance/data/confirmation_rh.h"

#include "common/cloud/network_service.h"
#include "common/models/app_user.h"
#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

namespace {

[[noreturn]] void confirmationRhRefus(const QString& texte)
{
    throw std::runtime_error(texte.toStdString());
}

// A wrong password and an unknown e-mail read the same: the station says
// nothing of which accounts exist.
bool confirmationRhIdentifiantsFaux(const QString& code)
{
    return code == u"wrong-password" || code == u"user-not-found" || code == u"invalid-credential" ||
           code == u"invalid-email" || code == u"user-disabled";
}

} // namespace

QString confirmationSansReseau()
{
    return QStringLiteral("La confirmation d'un responsable demande le réseau.");
}

QCoro::Task<QString> confirmerResponsableRh(QString tenantId, QString email, QString password,
                                            std::shared_ptr<cloud::Auth> auth,
                                            std::shared_ptr<cloud::DocumentStore> documents)
{
    if (tenantId.isEmpty())
        confirmationRhRefus(QStringLiteral("Entreprise inconnue."));
    // An e-mail made of spaces counts as empty, while the password is taken exactly as typed,
    // since a space can be part of it.
    if (email.trimmed().isEmpty() || password.isEmpty())
        confirmationRhRefus(QStringLiteral("Identifiants incorrects."));
    if (!auth)
        auth = cloud::cloudServices().auth;
    if (!documents)
        documents = cloud::cloudServices().documents;

    cloud::VerifiedCredentials verifie;
    try {
        QCoro::Task<cloud::VerifiedCredentials> check = auth->verifyCredentials(email.trimmed(), password);
        verifie = co_await std::move(check);
    } catch (const cloud::AuthException& e) {
        if (confirmationRhIdentifiantsFaux(e.code()))
            confirmationRhRefus(QStringLiteral("Identifiants incorrects."));
        if (e.code() == u"network-request-failed")
            confirmationRhRefus(confirmationSansReseau());
        throw; // throttling and the like keep the server's message
    }
    // This coroutine's copy goes before the next suspension: the profile read needs the uid alone.
    password.clear();

    // A missing claim reads as an empty string, which cannot match because an empty tenantId was
    // refused at the top.
    if (verifie.claims.value(QStringLiteral("tenantId")).toString() != tenantId)
        confirmationRhRefus(QStringLiteral("Ce compte n'appartient pas à cette entreprise."));

    // Read from the server: a right withdrawn a minute ago no longer counts.
    cloud::DocumentSnapshot profil;
    try {
        const cloud::DocumentReference ref(documents,
                                           QStringLiteral("tenants/%1/users/%2").arg(tenantId, verifie.uid));
        profil = co_await ref.get(cloud::Source::Server);
    } catch (const std::exception& e) {
        if (services::estPanneReseau(e))
            confirmationRhRefus(confirmationSansReseau());
        throw;
    }
    // A valid account whose profile is gone gets the same answer as one whose claim names another
    // workspace.
    if (!profil.exists)
        confirmationRhRefus(QStringLiteral("Ce compte n'appartient pas à cette entreprise."));
    if (!models::AppUser::fromMap(verifie.uid, profil.data).mayHr())
        confirmationRhRefus(QStringLiteral("Ce compte n'a pas le droit des ressources humaines."));
    co_return verifie.uid;
}

} // namespace zerya::data
