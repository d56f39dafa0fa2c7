#pragma once

// The clients-to-call-back list's flows: the live list of the chosen view
// (the clients waiting, or those resolved) between the chosen period's
// bounds, listened to again at each change of view or period; the branch
// and the search that filter what came; a line resolved or reopened.

#include "agent/data/ai_handoff_repository.h"
#include "agent/models/ai_handoff.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class HandoffsController : public QObject {
    Q_OBJECT
public:
    // A live list: the resolved view or the clients waiting, between bounds.
    using Source = std::function<Stream<QList<models::AiHandoff>>(bool resolus, std::optional<QDateTime> start,
                                                                   std::optional<QDateTime> end)>;

    // An empty tenant: no repository. `source` set: the lists come from it.
    // `byName`: who resolves, as the line keeps it.
    HandoffsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                       std::optional<data::CallableClient> client, Source source, QString byName,
                       QObject* parent = nullptr);
    ~HandoffsController() override;

    // The repository could be made (the cloud connection is open).
    bool hasRepository() const { return m_repository.has_value(); }
    bool resolvedView() const { return m_resolus; }
    models::PeriodeHandoff periode() const { return m_periode; }
    const std::optional<std::pair<QDateTime, QDateTime>>& range() const { return m_range; }
    const QString& ville() const { return m_ville; }
    const QString& recherche() const { return m_recherche; }
    // The list received last; none before the first or after an error.
    const std::optional<QList<models::AiHandoff>>& lines() const { return m_lines; }
    const QString& error() const { return m_error; }
    bool busy(const QString& conversationId) const { return m_busy.contains(conversationId); }
    // The bounds of the lists: the chosen range for `personnalisee`.
    std::pair<QDateTime, QDateTime> bornesCourantes() const;

    // Listens to the list of the current view and period (again).
    void subscribe();
    void setResolvedView(bool resolus);
    void setPeriode(models::PeriodeHandoff periode);
    void setRange(QDateTime firstDay, QDateTime lastDay);
    void setVille(const QString& ville);
    // The search as typed; false when it searches the same as before.
    bool setRecherche(const QString& typed);

    // Resolves ("resolved") or reopens ("pending") a line: the failure's
    // text, none when done.
    QCoro::Task<std::optional<QString>> changer(models::AiHandoff line, QString status);

signals:
    // The list, its error, the filters or a line's wait moved.
    void changed();

private:
    std::optional<data::AiHandoffRepository> m_repository;
    QString m_unavailable; // why the repository could not be made
    Source m_source;
    QString m_byName;
    models::PeriodeHandoff m_periode = models::PeriodeHandoff::mois;
    std::optional<std::pair<QDateTime, QDateTime>> m_range; // first and last day, 00:00
    bool m_resolus = false;
    QString m_ville;
    QString m_recherche;
    QSet<QString> m_busy;
    std::optional<QList<models::AiHandoff>> m_lines;
    QString m_error;
    Subscription m_watch;
};

} // namespace zerya::state
