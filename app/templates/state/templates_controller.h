#pragma once

// The templates screen's flows: the WABA ID, then the templates Meta holds
// and their creation dates, read again at each load (quietly when the
// platform's record of the templates changed); the shared library's entries
// for the super administrator; a template deleted and the WABA ID set, each
// followed by a fresh read. The screen asks and shows what it is told.

#include "base/subscription.h"
#include "common/models/whatsapp_template.h"
#include "templates/data/modele_partage_repository.h"
#include "templates/data/template_repository.h"
#include "templates/models/modele_partage.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

class TemplatesController : public QObject {
    Q_OBJECT
public:
    // `tenantId` empty: no workspace, nothing is read.
    TemplatesController(QString tenantId, data::TemplateRepository templates, data::ModelePartageRepository library,
                        QObject* parent = nullptr);
    ~TemplatesController() override;

    const QString& tenantId() const { return m_tenantId; }
    // True from the start until the first load ends, and during each load that is not quiet.
    bool isLoading() const { return m_loading; }
    // Why the last load failed, in the user's words.
    const std::optional<QString>& error() const { return m_error; }
    // Read at each load; none before the first or when unset.
    const std::optional<QString>& wabaId() const { return m_wabaId; }
    const QList<models::WhatsAppTemplate>& templates() const { return m_templates; }
    // Template name -> creation date; empty when unread.
    const QMap<QString, QDateTime>& creations() const { return m_creations; }
    // The shared library's entries by template name.
    const QMap<QString, models::ModelePartage>& shared() const { return m_shared; }

    void setSearch(const QString& text) { m_search = text; }
    // The templates kept by the search text (trimmed, case ignored, on the
    // name and the body), in the server's order.
    QList<models::WhatsAppTemplate> filtered() const;

    // Reads the WABA ID, then, when set, the templates and their creation
    // dates. Quiet: what is shown stays while it is read again, and nothing
    // is read while a load runs (it reads the same).
    QCoro::Task<void> reload(bool quiet = false);
    // A failed read keeps the entries as they were.
    QCoro::Task<void> loadShared();
    // Each change of the platform's record after the first reads the list again, quietly.
    void follow();
    // Meta deletes it, then the list is read again.
    QCoro::Task<void> remove(models::WhatsAppTemplate modele);
    // Written, then the list is read again.
    QCoro::Task<void> setWabaId(QString wabaId);

signals:
    // The loading, the error, the WABA ID, the list or the library's entries moved.
    void changed();
    void removed();
    void wabaIdSaved();
    // A write refused, with its text.
    void failed(const QString& text);

private:
    QString m_tenantId;
    data::TemplateRepository m_repository;
    data::ModelePartageRepository m_library;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_wabaId;
    QString m_search;
    QList<models::WhatsAppTemplate> m_templates;
    QMap<QString, models::ModelePartage> m_shared;
    QMap<QString, QDateTime> m_creations;
    Subscription m_watch;
};

} // namespace zerya::state
