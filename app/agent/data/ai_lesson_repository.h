#pragma once

// The lessons of a workspace, `tenants/{tenantId}/aiLessons`, read live one
// state at a time, and the learning switch of its `aiConfig`. The cloud
// writes the lessons and carries out every decision: the application sends
// them through `aiLessonDecide` and `aiLessonRemove` and follows the stored
// state.

#include "agent/models/ai_lesson.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class AiLessonRepository {
public:
    // Where a retained rule goes.
    static inline const QString kCibleConnaissance = QStringLiteral("connaissance");
    static inline const QString kCibleManuel = QStringLiteral("manuel");
    static constexpr int kMaxLessons = 200;

    // Null documents: the process's cloud connection.
    explicit AiLessonRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The newest kMaxLessons lessons in that state, newest first; a
    // document that cannot be read fails that event.
    Stream<QList<models::AiLesson>> watch(models::StatutLecon statut) const;
    // The learning switch at each change of the workspace document.
    Stream<bool> watchActif() const;
    // Writes `learningEnabled` alone; the rest of `aiConfig` stays.
    QCoro::Task<void> setActif(bool actif) const;

    // The calls fail with CallableException; their results are not read.
    // An empty destination is not sent.
    QCoro::Task<void> retenir(QString lessonId, QString regle, QString cible) const;
    QCoro::Task<void> ignorer(QString lessonId) const;
    QCoro::Task<void> retirer(QString lessonId) const;

private:
    QString tenantPath() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
