/*
 * Runs the editing of sale stages and loss reasons. Two live streams fill the lists, and an edit
 * is written to the repository, whose streams then bring the stored state back. An edit that fails
 * its opening checks returns without a signal; one that goes ahead ends with settled(), after
 * failed() if it was refused, as long as the controller still exists. saveStage() makes several
 * writes in a fixed order itself, while the other edits hand a single task to write().
 */
#include "automations/state/stages_controller.h"

#include "base/guarded_await.h"
#include "base/logged_write.h"
#include "common/cloud/callable_client.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace zerya::automations {

using models::SaleStage;

namespace {

const QString kStageSaveFailed = QStringLiteral("L'étape n'a pas pu être enregistrée. Réessayez.");
const QString kStageDeleteFailed = QStringLiteral("L'étape n'a pas pu être supprimée. Réessayez.");
const QString kStageOrderFailed = QStringLiteral("Le nouvel ordre des étapes n'a pas pu être enregistré. Réessayez.");
const QString kReasonsFailed = QStringLiteral("Les motifs de perte n'ont pas pu être enregistrés. Réessayez.");

// The cloud function's own words when it gave some.
QString stageSaveFailureText(std::exception_ptr error)
{
    // An exception_ptr can only be examined by rethrowing it. It must not be null, which
    // saveStage() ensures by testing it first.
    try {
        std::rethrow_exception(error);
    } catch (const data::CallableException& e) {
        return e.message();
    } catch (...) {
    }
    return kStageSaveFailed;
}

} // namespace

// The default reasons stand until the stream gives its first value, and remain when there is no
// repository to follow.
StagesController::StagesController(std::optional<data::StageRepository> repository, bool canEdit, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_canEdit(canEdit), m_reasons(data::defaultLostReasons())
{
}

StagesController::~StagesController() = default;

void StagesController::start()
{
    if (!m_repository)
        return;
    m_stagesSub = m_repository->watch().listen(
        [this](const QList<SaleStage>& stages) {
            m_stages = stages;
            m_stagesLoaded = true;
            emit stagesChanged();
        },
        [this](std::exception_ptr) {
            // The last stages stay in the list, only marked as not loaded, whereas an error on the
            // reasons puts the defaults back.
            m_stagesLoaded = false;
            emit stagesLost();
        });
    m_reasonsSub = m_repository->watchLostReasons().listen(
        [this](const QStringList& reasons) {
            m_reasons = reasons;
            emit reasonsChanged();
        },
        [this](std::exception_ptr) {
            m_reasons = data::defaultLostReasons();
            emit reasonsChanged();
        });
}

QCoro::Task<void> StagesController::saveStage(std::optional<SaleStage> existing, StageDraft draft)
{
    if (!m_repository || !m_canEdit)
        co_return;
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        co_return;
    // Taken before the first wait, with the repository copied: after a wait the controller may be
    // gone, and the writes must not depend on it.
    QPointer<StagesController> self(this);
    const data::StageRepository repo = *m_repository;
    const QString description = draft.description.trimmed();
    std::exception_ptr failure;
    try {
        if (draft.isDosra) {
            // Only one stage receives the new Dosra accounts.
            const QList<SaleStage> all = co_await repo.fetch();
            for (const SaleStage& other : all) {
                // The edited stage is skipped, since its own flag is written below. Clearing the
                // others first means that a failure in between does not leave two stages holding
                // it.
                if (other.isDosra && (!existing || other.id != existing->id))
                    co_await repo.save(other.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false));
            }
        }
        if (!existing) {
            // Read afresh, because m_stages may not be loaded or may show a move not yet
            // confirmed.
            const QList<SaleStage> all = co_await repo.fetch();
            SaleStage added;
            added.name = name;
            added.order = data::nextStageOrder(all);
            added.isWon = draft.isWon;
            added.isLost = draft.isLost;
            added.isDosra = draft.isDosra;
            added.description = description;
            co_await repo.save(added);
        } else {
            // The rename is given the stage under its old name, so it runs before the save; if it
            // fails, the save is not tried.
            if (name != existing->name)
                co_await repo.rename(*existing, name);
            co_await repo.save(existing->copyWith(name, std::nullopt, draft.isWon, draft.isLost, draft.isDosra,
                                                  description));
        }
    } catch (...) {
        // Kept aside so that the check for a gone controller comes before any signal.
        failure = std::current_exception();
    }
    // The writes above go to their end even once the screen is gone.
    endIfGone(self);
    if (failure)
        emit failed(stageSaveFailureText(failure));
    emit settled();
}

QCoro::Task<void> StagesController::write(QCoro::Task<void> work, QString failureText)
{
    // A failed write comes back as false, and the user sees the caller's fixed text, not the
    // error's own words as in saveStage().
    const bool saved = co_await guarded(this, loggedWrite(std::move(work), failureText));
    if (!saved)
        emit failed(failureText);
    emit settled();
}

QCoro::Task<void> StagesController::deleteStage(SaleStage stage)
{
    if (!m_repository || !m_canEdit)
        co_return;
    // A copy: the write may outlive this controller.
    const data::StageRepository repo = *m_repository;
    QCoro::Task<void> work = repo.remove(stage.id);
    co_await write(std::move(work), kStageDeleteFailed);
}

QCoro::Task<void> StagesController::moveStage(int from, int to)
{
    if (!m_repository || !m_canEdit || from < 0 || from >= m_stages.size())
        co_return;
    QList<SaleStage> moved = m_stages;
    const SaleStage stage = moved.takeAt(from);
    // The target counts places after the row is taken out. With A B C D, moving 0 to 2 leaves B C
    // D and gives B C A D; a target of 9 is brought down to 3, the end.
    moved.insert(std::clamp(to, 0, int(moved.size())), stage);
    // The dropped row lost its widget: the new order shows until the stream confirms it.
    m_stages = moved;
    emit stagesChanged();
    // A copy: the write may outlive this controller.
    const data::StageRepository repo = *m_repository;
    QCoro::Task<void> work = repo.reorder(moved);
    co_await write(std::move(work), kStageOrderFailed);
}

QCoro::Task<void> StagesController::addReason(QString reason)
{
    const QString text = reason.trimmed();
    // Duplicates are compared after trimming and with case: with "Prix" in the list, " Prix " is
    // ignored but "prix" is added.
    if (!m_repository || !m_canEdit || text.isEmpty() || m_reasons.contains(text))
        co_return;
    // The whole list is written, not one entry. m_reasons is left alone, so the addition shows
    // when the stream brings it.
    QStringList next = m_reasons;
    next << text;
    // A copy: the write may outlive this controller.
    const data::StageRepository repo = *m_repository;
    QCoro::Task<void> work = repo.saveLostReasons(next);
    co_await write(std::move(work), kReasonsFailed);
}

QCoro::Task<void> StagesController::removeReason(QString reason)
{
    if (!m_repository || !canRemoveReasons())
        co_return;
    QStringList next = m_reasons;
    // Takes out the first exact match; a reason that is not there leaves the list as it was, and
    // it is saved all the same.
    next.removeOne(reason);
    // A copy: the write may outlive this controller.
    const data::StageRepository repo = *m_repository;
    QCoro::Task<void> work = repo.saveLostReasons(next);
    co_await write(std::move(work), kReasonsFailed);
}

} // namespace zerya::automations
