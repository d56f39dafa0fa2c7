#pragma once

// Rules for the templates that other systems (the accounting product,
// scripts) send through the workspace's number: which sales stage to put
// the contact in and what context to show the agent. The cloud applies
// them; the application keeps the list in
// "tenants/{tenantId}/externalTemplates".

#include "base/stream.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct ExternalTemplateRule {
    std::optional<QString> id; // none until stored
    QString templateName;      // empty: every template without a rule of its own
    QString stage;
    QString description;
    qint64 priority = 0;
    bool enabled = true;

    bool isFallback() const { return templateName.trimmed().isEmpty(); }
    // Neither a stage nor a context: the rule would do nothing.
    bool isEmpty() const { return stage.trimmed().isEmpty() && description.trimmed().isEmpty(); }

    // Throws FormatError when a field holds another type (`enabled` excepted).
    static ExternalTemplateRule fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const;

    bool operator==(const ExternalTemplateRule&) const = default;
};

class ExternalTemplateRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ExternalTemplateRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // By priority, live.
    Stream<QList<ExternalTemplateRule>> watch() const;
    QCoro::Task<void> add(ExternalTemplateRule rule) const;
    QCoro::Task<void> update(QString id, ExternalTemplateRule rule) const;
    QCoro::Task<void> setEnabled(QString id, bool enabled) const;
    QCoro::Task<void> remove(QString id) const;

    // The workspace's template names (from Meta and from the stored
    // templates), trimmed, distinct, sorted; empty when neither could be read.
    QCoro::Task<QStringList> knownTemplateNames() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
