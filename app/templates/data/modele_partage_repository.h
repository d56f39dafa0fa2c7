#pragma once

// The platform's library of ready-made templates, the root collection
// "modelesPartages": read by every workspace, written by the platform's
// super administrator. Callers build one per use.

#include "common/models/whatsapp_template.h"
#include "templates/models/modele_partage.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class ModelePartageRepository {
public:
    // Null: the process's cloud connection.
    explicit ModelePartageRepository(std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every entry by `ordre`; a failed read or a malformed entry fails the
    // whole read.
    QCoro::Task<QList<models::ModelePartage>> fetch() const;
    // Publishes (merging) the template under its own name; a blank title
    // takes the name. A name outside the naming rule writes nothing and
    // throws TemplateException.
    QCoro::Task<void> proposer(models::WhatsAppTemplate modele, QString famille, QString titre,
                               QString description, int ordre = 0) const;
    QCoro::Task<void> retirer(QString id) const;

private:
    cloud::DocumentStore& documents() const;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
