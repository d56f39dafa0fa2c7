/*
 * Wraps four server calls about a tenant's WhatsApp account as coroutines. Each one builds an
 * argument map that carries the tenant identifier, awaits the callable client and, where the reply
 * matters, reads it into a plain result. Each body sits in a try block whose catch-all hands over
 * to one shared helper, so callers handle a single exception type carrying a sentence to display.
 * The object holds only the tenant identifier and the client, and nothing is remembered between
 * calls.
 */
#include "templates/data/whatsapp_admin_repository.h"

#include "base/log.h"
#include "base/values.h"
#include "common/models/record_reading.h"

#include <exception>

namespace zerya::data {

namespace {

const QString kTenantId = QStringLiteral("tenantId");

// Called from a catch block: a refusal keeps the server's words, any other
// failure (an unreadable reply included) becomes the operation's sentence.
[[noreturn]] void rethrowAsAdminFailure(const QString& ownSentence)
{
    // Kept as a pointer so that the exception can be rethrown to sort it by type and still be
    // handed to errorText in the branch where its type is unknown.
    const std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const CallableException& e) {
        throw WhatsappAdminException(e.message());
    } catch (...) {
        // The underlying cause goes to the log because the exception thrown next carries only the
        // fixed sentence.
        zlog("[WHATSAPP]", ownSentence + QStringLiteral(" : ") + errorText(error));
        throw WhatsappAdminException(ownSentence);
    }
}

} // namespace

WhatsappAdminRepository::WhatsappAdminRepository(QString tenantId, CallableClient client)
    : m_tenantId(std::move(tenantId)), m_client(std::move(client))
{
}

QCoro::Task<models::EtatWhatsApp> WhatsappAdminRepository::etat() const
{
    try {
        QVariantMap args{{kTenantId, m_tenantId}};
        const QVariantMap reply = co_await m_client.call(QStringLiteral("whatsappStatus"), std::move(args));
        const QVariant etat = reply.value(QStringLiteral("etat"));
        // An etat that is not a map gives a default-built state instead of an error. If fromMap
        // throws on a map it cannot read, that still lands in the handler below, since the
        // co_return is inside the try block.
        if (!models::reading::isMap(etat))
            co_return models::EtatWhatsApp{};
        co_return models::EtatWhatsApp::fromMap(etat.toMap());
    } catch (...) {
        // The helper never returns, so this path needs no co_return after the handler.
        rethrowAsAdminFailure(QStringLiteral("État indisponible. Vérifiez votre connexion."));
    }
}

QCoro::Task<void> WhatsappAdminRepository::enregistrerProfil(QString about, QString address, QString description,
                                                             QString email, QString vertical,
                                                             QStringList websites) const
{
    try {
        // All six profile fields travel in each call, empty ones included. The string list is
        // converted to a QVariantList so that the websites are sent as a list of separate values.
        QVariantMap args{{kTenantId, m_tenantId},
                         {QStringLiteral("about"), about},
                         {QStringLiteral("description"), description},
                         {QStringLiteral("address"), address},
                         {QStringLiteral("email"), email},
                         {QStringLiteral("vertical"), vertical},
                         {QStringLiteral("websites"), QVariant(websites).toList()}};
        co_await m_client.call(QStringLiteral("whatsappSetProfile"), std::move(args));
    } catch (...) {
        rethrowAsAdminFailure(QStringLiteral("Enregistrement impossible. Réessayez."));
    }
}

QCoro::Task<void> WhatsappAdminRepository::enregistrerLogo(QString base64, QString mimeType) const
{
    try {
        QVariantMap args{{kTenantId, m_tenantId},
                         {QStringLiteral("base64"), base64},
                         {QStringLiteral("mimeType"), mimeType}};
        co_await m_client.call(QStringLiteral("whatsappSetLogo"), std::move(args));
    } catch (...) {
        rethrowAsAdminFailure(QStringLiteral("Envoi du logo impossible. Réessayez."));
    }
}

QCoro::Task<ResultatDeliaison> WhatsappAdminRepository::delier(QString confirmation) const
{
    try {
        QVariantMap args{{kTenantId, m_tenantId}, {QStringLiteral("confirmation"), confirmation}};
        const QVariantMap reply = co_await m_client.call(QStringLiteral("whatsappUnlink"), std::move(args));
        // A refusal by Meta arrives inside a normal reply and is therefore returned as data; only
        // a call or a reading that throws takes the handler below.
        ResultatDeliaison r;
        r.desabonne = models::reading::isTrue(reply.value(QStringLiteral("desabonne")));
        r.erreurMeta = values::asText(reply.value(QStringLiteral("erreurMeta")));
        co_return r;
    } catch (...) {
        rethrowAsAdminFailure(QStringLiteral("Déliaison impossible. Réessayez."));
    }
}

} // namespace zerya::data
