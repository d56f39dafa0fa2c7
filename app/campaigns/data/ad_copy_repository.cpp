/*
 * Turns typed requests into argument maps, sends them to a cloud function and parses the reply
 * into a model. Each call goes through a static builder that needs no client, so the exact
 * arguments can be examined without a network call. Nothing is caught here, so an exception from
 * the client or the parsing passes through the returned task.
 */
#include "campaigns/data/ad_copy_repository.h"

namespace zerya::data {

namespace {

// Leaves the key out instead of sending an empty string. Text made of blanks is not empty and is
// sent.
void putIfAny(QVariantMap& args, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        args.insert(key, value);
}

} // namespace

AdCopyRepository::AdCopyRepository(CallableClient client) : m_client(std::move(client)) {}

// The goal and the language are sent even when empty; the other fields appear only when filled. A
// media size of 0, the default, means none and is omitted.
QVariantMap AdCopyRepository::genererArgs(const AdCopyRequest& r)
{
    QVariantMap args{{QStringLiteral("objectif"), r.objectif}, {QStringLiteral("langue"), r.langue}};
    putIfAny(args, QStringLiteral("articleId"), r.articleId);
    putIfAny(args, QStringLiteral("article"), r.article);
    putIfAny(args, QStringLiteral("description"), r.description);
    putIfAny(args, QStringLiteral("ville"), r.ville);
    putIfAny(args, QStringLiteral("mediaUrl"), r.mediaUrl);
    putIfAny(args, QStringLiteral("mediaType"), r.mediaType);
    if (r.mediaSize > 0)
        args.insert(QStringLiteral("mediaSize"), r.mediaSize);
    return args;
}

// The four current texts travel in a nested map, empty ones included.
QVariantMap AdCopyRepository::reprendreArgs(const QString& consigne, const QString& langue,
                                            const models::AdCopy& current)
{
    const QVariantMap precedent{{QStringLiteral("accroche"), current.accroche},
                                {QStringLiteral("whatsapp"), current.whatsapp},
                                {QStringLiteral("objet"), current.objet},
                                {QStringLiteral("courriel"), current.courriel}};
    return {{QStringLiteral("consigne"), consigne},
            {QStringLiteral("langue"), langue},
            {QStringLiteral("precedent"), precedent}};
}

// The list of shapes is sent even if the caller emptied it; an untouched request asks for all
// three.
QVariantMap AdCopyRepository::visuelsArgs(const AdVisualsRequest& r)
{
    QVariantMap args{{QStringLiteral("formes"), QVariant(r.formes)}};
    putIfAny(args, QStringLiteral("copyId"), r.copyId);
    putIfAny(args, QStringLiteral("articleId"), r.articleId);
    putIfAny(args, QStringLiteral("article"), r.article);
    putIfAny(args, QStringLiteral("accroche"), r.accroche);
    putIfAny(args, QStringLiteral("photoUrl"), r.photoUrl);
    putIfAny(args, QStringLiteral("consigne"), r.consigne);
    return args;
}

// The request is taken by value, so the coroutine owns it whatever the caller does while it is
// suspended.
QCoro::Task<models::AdCopy> AdCopyRepository::generer(AdCopyRequest request) const
{
    QVariantMap args = genererArgs(request);
    const QVariantMap result = co_await m_client.call(QStringLiteral("generateAdCopy"), std::move(args));
    co_return models::AdCopy::fromMap(result);
}

QCoro::Task<models::AdCopy> AdCopyRepository::reprendre(QString consigne, QString langue, models::AdCopy current) const
{
    // Calls the same function as generer(); the arguments alone, with "consigne" and "precedent",
    // set a rewrite apart.
    QVariantMap args = reprendreArgs(consigne, langue, current);
    const QVariantMap result = co_await m_client.call(QStringLiteral("generateAdCopy"), std::move(args));
    co_return models::AdCopy::fromMap(result);
}

QCoro::Task<models::AdVisuelsResultat> AdCopyRepository::visuels(AdVisualsRequest request) const
{
    QVariantMap args = visuelsArgs(request);
    const QVariantMap result = co_await m_client.call(QStringLiteral("generateAdVisuals"), std::move(args));
    co_return models::AdVisuelsResultat::fromMap(result);
}

} // namespace zerya::data
