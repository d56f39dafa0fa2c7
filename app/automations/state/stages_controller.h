#pragma once

// The sales stages screen's flows: the pipeline and the loss reasons, live,
// and the writes behind its dialogs and its drag (a stage saved, deleted or
// moved, a reason added or removed). Only an administrator writes. The
// screen asks the user, then calls it with the answer, and redraws on its
// signals; each write ends with settled(), a failure told by failed() first.

#include "base/subscription.h"
#include "common/models/sale_stage.h"
#include "contacts/stage_repository.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace zerya::automations {

// What the stage dialog confirms.
struct StageDraft {
    QString name;
    QString description;
    bool isWon = false;
    bool isLost = false;
    bool isDosra = false;
};

class StagesController : public QObject {
    Q_OBJECT
public:
    // `repository` none: no workspace, nothing is read nor written.
    StagesController(std::optional<data::StageRepository> repository, bool canEdit, QObject* parent = nullptr);
    ~StagesController() override;

    // Follows the pipeline and the reasons; call once the signals are connected.
    void start();

    bool hasWorkspace() const { return m_repository.has_value(); }
    bool canEdit() const { return m_canEdit; }
    // False until the pipeline is read, and again once its stream fails.
    bool stagesLoaded() const { return m_stagesLoaded; }
    const QList<models::SaleStage>& stages() const { return m_stages; }
    // The defaults until read, and when they cannot be.
    const QStringList& reasons() const { return m_reasons; }
    // Two at least: the last one stays.
    bool canRemoveReasons() const { return m_canEdit && m_reasons.size() >= 2; }

    // A blank name writes nothing. A Dosra stage takes the mark from any
    // other; a new one goes below the largest order.
    QCoro::Task<void> saveStage(std::optional<models::SaleStage> existing, StageDraft draft);
    QCoro::Task<void> deleteStage(models::SaleStage stage);
    // Shows the new order at once, until the stream confirms it.
    QCoro::Task<void> moveStage(int from, int to);
    // Trimmed; a blank one or one already there writes nothing.
    QCoro::Task<void> addReason(QString reason);
    QCoro::Task<void> removeReason(QString reason);

signals:
    // The rows or their order moved.
    void stagesChanged();
    // The pipeline's stream failed: not loaded until it gives rows again.
    void stagesLost();
    void reasonsChanged();
    // A write refused, with the text to show.
    void failed(const QString& text);
    // Each time a write ends.
    void settled();

private:
    QCoro::Task<void> write(QCoro::Task<void> work, QString failureText);

    std::optional<data::StageRepository> m_repository;
    bool m_canEdit = false;
    Subscription m_stagesSub;
    Subscription m_reasonsSub;
    bool m_stagesLoaded = false;
    QList<models::SaleStage> m_stages;
    QStringList m_reasons;
};

} // namespace zerya::automations
