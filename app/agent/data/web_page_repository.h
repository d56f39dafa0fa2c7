#pragma once

// The web pages the AI agent may read, `tenants/{tenantId}/webPages`: read
// live, written by the agent's settings. The cloud's fields of a page
// (what it read) survive every save.

#include "agent/models/web_page.h"
#include "base/stream.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class CollectionReference;
class DocumentStore;
}

namespace zerya::data {

class WebPageRepository {
public:
    // Null documents: the process's cloud connection.
    explicit WebPageRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The whole list at each change, by title without regard to case.
    Stream<QList<models::WebPage>> watch() const;
    // A page with an identifier is merged into its document (the cloud's
    // fields stay); one without is added. Completes with the identifier.
    QCoro::Task<QString> save(models::WebPage page) const;
    QCoro::Task<void> remove(QString id) const;
    // Drops `cachedAt`: the cloud reads the page again at the next use.
    QCoro::Task<void> invalidateCache(QString id) const;

private:
    cloud::CollectionReference col() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
