/*
 * Wraps each operation on the connected accounts in one callable function: the arguments go out as
 * a QVariantMap, the answer is awaited, then read field by field into a typed value. The client is
 * the only state, so nothing learnt from one call is kept here for the next. etat checks the shape
 * of its list itself, while the other readers leave their checks to the lecture helpers and the
 * fromMap functions.
 */
#include "mail/data/social_repository.h"

#include "base/errors.h"
#include "mail/models/lecture_stricte.h"

namespace zerya::data {

namespace {

const QString kMalformed = QStringLiteral("Réponse du serveur illisible.");

} // namespace

SocialRepository::SocialRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<QList<CompteSocial>> SocialRepository::etat() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("etatReseauSocial"), none);
    const QVariant comptes = result.value(QStringLiteral("comptes"));
    QList<CompteSocial> out;
    // A missing or null list means no connected account, which differs from a list of the wrong
    // type: that one throws below.
    if (!comptes.isValid() || comptes.isNull())
        co_return out;
    if (comptes.typeId() != QMetaType::QVariantList)
        throw UserFacingError(kMalformed);
    for (const QVariant& entry : comptes.toList()) {
        // One entry of another type fails the whole read, so a caller is not handed a partial list
        // that looks complete.
        if (entry.typeId() != QMetaType::QVariantMap)
            throw UserFacingError(kMalformed);
        out << CompteSocial::fromMap(entry.toMap());
    }
    co_return out;
}

QCoro::Task<ConnexionSociale> SocialRepository::connecter(QString compteId, QString reseau, QString token) const
{
    QVariantMap args{{QStringLiteral("reseau"), reseau},
                     {QStringLiteral("compteId"), compteId.trimmed()},
                     {QStringLiteral("token"), token.trimmed()}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("connecterReseauSocial"), std::move(args));
    ConnexionSociale c;
    // A call that returns normally can still carry abonnee false; raison then holds the
    // explanation, so callers have to look at both.
    c.abonnee = models::lecture::vrai(result, QStringLiteral("abonnee"));
    c.nom = models::lecture::texte(result, QStringLiteral("nom"));
    c.raison = models::lecture::texte(result, QStringLiteral("abonnementRaison"));
    co_return c;
}

QCoro::Task<void> SocialRepository::deconnecter(QString compteId, QString reseau) const
{
    QVariantMap args{{QStringLiteral("reseau"), reseau}, {QStringLiteral("compteId"), compteId}};
    co_await m_client.call(QStringLiteral("deconnecterReseauSocial"), std::move(args));
}

QCoro::Task<models::BilanImportSocial> SocialRepository::importerUnLot(QString reseau, QString compteId) const
{
    // The arguments hold no position, so asking for the next batch means repeating the same call.
    // Results can be summed with BilanImportSocial::plus until fini is true.
    QVariantMap args{{QStringLiteral("reseau"), reseau},
                     {QStringLiteral("compteId"), compteId},
                     {QStringLiteral("quoi"), QStringLiteral("tout")}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("importerHistoriqueSocial"), std::move(args));
    co_return models::BilanImportSocial::fromMap(result);
}

QCoro::Task<void> SocialRepository::reinitialiserImport(QString reseau, QString compteId) const
{
    QVariantMap args{{QStringLiteral("reseau"), reseau}, {QStringLiteral("compteId"), compteId}};
    co_await m_client.call(QStringLiteral("reinitialiserImportSocial"), std::move(args));
}

QCoro::Task<QString> SocialRepository::diagnostiquer() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("diagnostiquerSocial"), none);
    co_return models::lecture::texte(result, QStringLiteral("rapport"));
}

QCoro::Task<models::NomsRetrouves> SocialRepository::retrouverLesNoms() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("retrouverLesNoms"), none);
    co_return models::NomsRetrouves::fromMap(result);
}

} // namespace zerya::data
