/*
 * Wraps the cloud functions of the AI provider registry: each method builds an argument map,
 * awaits one call and converts the reply where its caller needs it. Nothing is cached, so after
 * save, activate or remove a caller sees the new state by calling list again.
 */
#include "agent/data/ai_provider_repository.h"

#include <QVariantList>

namespace zerya::data {

namespace {

QVariantMap aiProviderRepoId(const QString& id)
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    return args;
}

} // namespace

AiProviderRepository::AiProviderRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<QList<models::AiProvider>> AiProviderRepository::list() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("listAiProviders"), none);
    QList<models::AiProvider> providers;
    // A reply without a list under "providers" gives an empty result rather than an error. Of
    // three items with one plain text among them, two providers come back.
    for (const QVariant& item : result.value(QStringLiteral("providers")).toList())
        if (item.typeId() == QMetaType::QVariantMap)
            providers << models::AiProvider::fromMap(item.toMap());
    co_return providers;
}

QCoro::Task<QString> AiProviderRepository::save(models::AiProviderDraft draft) const
{
    const QVariantMap args = draft.toMap();
    const QVariantMap result = co_await m_client.call(QStringLiteral("saveAiProvider"), args);
    const QVariant id = result.value(QStringLiteral("id"));
    // An id that arrives as a number is turned into text: 42 becomes "42".
    co_return id.isNull() ? QString() : id.toString();
}

QCoro::Task<models::AiProviderTrial> AiProviderRepository::test(QString id) const
{
    const QVariantMap args = aiProviderRepoId(id);
    const QVariantMap result = co_await m_client.call(QStringLiteral("testAiProvider"), args);
    co_return models::AiProviderTrial::fromMap(result);
}

QCoro::Task<void> AiProviderRepository::activate(QString id) const
{
    const QVariantMap args = aiProviderRepoId(id);
    co_await m_client.call(QStringLiteral("activateAiProvider"), args);
}

QCoro::Task<void> AiProviderRepository::remove(QString id) const
{
    const QVariantMap args = aiProviderRepoId(id);
    co_await m_client.call(QStringLiteral("deleteAiProvider"), args);
}

QCoro::Task<void> AiProviderRepository::deactivateAll() const
{
    QVariantMap args;
    // Names a usage instead of a provider id, so the caller need not know which provider is
    // active.
    args.insert(QStringLiteral("usage"), QStringLiteral("texte"));
    co_await m_client.call(QStringLiteral("deactivateAiProviders"), args);
}

} // namespace zerya::data
