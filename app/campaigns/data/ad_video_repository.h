#pragma once

// The video studio's cloud side: the workspace's clips, which only the
// server writes (tenants/{tenantId}/adVideos), and the three functions that
// write a script, start a render and nudge a render along. Failures of the
// calls reach the caller unchanged.

#include "base/stream.h"
#include "campaigns/models/ad_video.h"
#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct AdVideoScriptRequest {
    QString sujet;
    QString ambiance;
    int duree = 8;
    QString format = QStringLiteral("9:16");
    QString precedent; // the script to correct
    QString consigne;  // what to change in it
};

class AdVideoRepository {
public:
    static constexpr int kListLimit = 40;

    // Null documents: the process's cloud connection.
    explicit AdVideoRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                               CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The newest clips first; a document that cannot be read makes that
    // event an error.
    Stream<QList<models::AdVideo>> watch() const;
    // One clip; no value while its document does not exist.
    Stream<std::optional<models::AdVideo>> watchUn(const QString& videoId) const;

    // The script the model wrote ("" when the reply has none).
    QCoro::Task<QString> script(AdVideoScriptRequest request) const;
    // The new clip's identifier ("" when the reply has none).
    QCoro::Task<QString> tourner(QString script, int duree, QString format, QString imageUrl) const;
    // Asks the server to look at the render's progress; it answers through
    // the clip's document.
    QCoro::Task<void> suivre(QString videoId) const;

    // The argument maps, as sent.
    static QVariantMap scriptArgs(const AdVideoScriptRequest& request);
    static QVariantMap tournerArgs(const QString& script, int duree, const QString& format, const QString& imageUrl);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
