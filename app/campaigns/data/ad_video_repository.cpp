/*
 * Reads a workspace's clips live from the document store and sends the script, render and poll
 * requests as callable functions. The two directions meet only on the server: tourner() returns an
 * id, watchUn() follows the document of that id, and suivre() gives its caller nothing, since
 * progress shows up in the watched document. Argument maps are built by static functions apart
 * from the calls, so what is sent can be checked without a connection.
 */
#include "campaigns/data/ad_video_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QString adVideosPath(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/adVideos");
}

// An empty value leaves its key out, so the server sees an absent field rather than "".
void adVideoPutIfAny(QVariantMap& args, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        args.insert(key, value);
}

QString adVideoReplyText(const QVariantMap& reply, const QString& key)
{
    // A missing key and an explicit null both give an empty text, which callers must treat as no
    // result.
    const QVariant v = reply.value(key);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// A null store is replaced here once, so the process's cloud services must be ready before
// construction, and a connection replaced later is not picked up.
AdVideoRepository::AdVideoRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                     CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

Stream<QList<models::AdVideo>> AdVideoRepository::watch() const
{
    const cloud::Query newest = m_documents->collection(adVideosPath(m_tenantId))
                                    .orderBy(QStringLiteral("createdAt"), true)
                                    .limit(kListLimit);
    return services::SafeQuerySnapshots::safeSnapshots(newest).map([](const cloud::QuerySnapshot& snap) {
        QList<models::AdVideo> out;
        out.reserve(snap.size());
        for (const auto& doc : snap.docs)
            out << models::AdVideo::fromMap(doc.data);
        return out;
    });
}

Stream<std::optional<models::AdVideo>> AdVideoRepository::watchUn(const QString& videoId) const
{
    const cloud::DocumentReference ref = m_documents->collection(adVideosPath(m_tenantId)).doc(videoId);
    return ref.snapshots().map([](const cloud::DocumentSnapshot& snap) -> std::optional<models::AdVideo> {
        // A clip deleted while watched also arrives here as no value, and the stream goes on.
        if (!snap.exists)
            return std::nullopt;
        return models::AdVideo::fromMap(snap.data);
    });
}

QVariantMap AdVideoRepository::scriptArgs(const AdVideoScriptRequest& r)
{
    // Length and format are sent whatever they hold, the four texts only when filled. A request
    // with just sujet set gives three keys: duree 8, format "9:16" and sujet.
    QVariantMap args{{QStringLiteral("duree"), r.duree}, {QStringLiteral("format"), r.format}};
    adVideoPutIfAny(args, QStringLiteral("sujet"), r.sujet);
    adVideoPutIfAny(args, QStringLiteral("ambiance"), r.ambiance);
    adVideoPutIfAny(args, QStringLiteral("precedent"), r.precedent);
    adVideoPutIfAny(args, QStringLiteral("consigne"), r.consigne);
    return args;
}

QVariantMap AdVideoRepository::tournerArgs(const QString& script, int duree, const QString& format,
                                           const QString& imageUrl)
{
    QVariantMap args{{QStringLiteral("script"), script},
                     {QStringLiteral("duree"), duree},
                     {QStringLiteral("format"), format}};
    adVideoPutIfAny(args, QStringLiteral("imageUrl"), imageUrl);
    return args;
}

QCoro::Task<QString> AdVideoRepository::script(AdVideoScriptRequest request) const
{
    // The request is taken by value because the coroutine outlives the caller's expression while
    // it waits.
    QVariantMap args = scriptArgs(request);
    const QVariantMap reply = co_await m_client.call(QStringLiteral("generateVideoScript"), std::move(args));
    co_return adVideoReplyText(reply, QStringLiteral("script"));
}

QCoro::Task<QString> AdVideoRepository::tourner(QString script, int duree, QString format, QString imageUrl) const
{
    QVariantMap args = tournerArgs(script, duree, format, imageUrl);
    const QVariantMap reply = co_await m_client.call(QStringLiteral("startAdVideo"), std::move(args));
    co_return adVideoReplyText(reply, QStringLiteral("id"));
}

QCoro::Task<void> AdVideoRepository::suivre(QString videoId) const
{
    QVariantMap args{{QStringLiteral("id"), videoId}};
    co_await m_client.call(QStringLiteral("pollAdVideo"), std::move(args));
}

} // namespace zerya::data
