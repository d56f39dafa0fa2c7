/*
 * Reads the sales targets, staff and sale stages into one in-memory copy that the lookups and head
 * counts answer from, and writes changes back through short-lived repositories built on the same
 * tenant id and document store. load() swaps in a complete reading or leaves the data as it was.
 * Writes of one level's targets end in load(), while indicator edits go through storeIndicators(),
 * which updates the copy itself once the write succeeds. A failed write comes out through
 * failed(), a failed read as the text of loaded().
 */
#include "settings/state/targets_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/stream.h"
#include "base/tasks.h"
#include "contacts/stage_repository.h"
#include "targets/target_repository.h"

#include <algorithm>

namespace zerya::state {

using models::SalesTargets;
using models::TargetIndicator;

namespace {

struct TargetsReading {
    models::TargetsBundle bundle;
    QList<models::TeamMember> staff;
    QList<models::SaleStage> stages;
    QString commercialStage;
};

// Reads only: the repositories live in this frame as long as the reads.
QCoro::Task<TargetsReading> readTargets(data::TargetRepository targets, data::StageRepository stages)
{
    // The reads run one after the other, and one that throws ends the coroutine, so the caller
    // gets a full reading or none.
    TargetsReading reading;
    reading.bundle = co_await targets.fetchBundle();
    reading.staff = co_await targets.team();
    reading.stages = co_await stages.fetch();
    // Only the first value of the watched stage is taken; a later change is seen at the next load.
    const Stream<QString> commercial = targets.watchCommercialStage();
    reading.commercialStage = co_await firstOf(commercial);
    co_return reading;
}

} // namespace

TargetsController::TargetsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                     QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_documents(std::move(documents))
{
}

TargetsController::~TargetsController() = default;

data::TargetRepository TargetsController::repository() const
{
    return data::TargetRepository(m_tenantId, m_documents);
}

// A uid that is no longer among the staff gets the deleted-account label, so targets left behind
// by such an account can still be listed.
QString TargetsController::nameOf(const QString& uid) const
{
    for (const auto& m : m_staff) {
        if (m.uid == uid)
            return m.name;
    }
    return QStringLiteral("Compte supprimé");
}

int TargetsController::countOfRole(const QString& role) const
{
    return int(std::count_if(m_staff.cbegin(), m_staff.cend(), [&](const auto& m) { return m.role == role; }));
}

// Each role once, sorted; accounts without a role are skipped. Roles "vente", "", "admin", "vente"
// give "admin", "vente".
QStringList TargetsController::rolesPresent() const
{
    QStringList roles;
    for (const auto& m : m_staff) {
        if (!m.role.isEmpty() && !roles.contains(m.role))
            roles << m.role;
    }
    std::sort(roles.begin(), roles.end());
    return roles;
}

int TargetsController::companyFollowers() const
{
    return int(std::count_if(m_staff.cbegin(), m_staff.cend(), [this](const auto& m) {
        return m_bundle.origineFor(m.uid, m.role) == QLatin1String("entreprise");
    }));
}

// Having the role is not enough: an account whose targets come from another level is left out, so
// this can be lower than countOfRole().
int TargetsController::roleFollowers(const QString& role) const
{
    return int(std::count_if(m_staff.cbegin(), m_staff.cend(), [&](const auto& m) {
        return m.role == role && m_bundle.origineFor(m.uid, m.role) == QLatin1String("role");
    }));
}

QList<models::TeamMember> TargetsController::withoutOwnTargets() const
{
    QList<models::TeamMember> out;
    for (const auto& m : m_staff) {
        // Tests for an entry under the uid, whatever that entry holds.
        if (!m_bundle.byUser.contains(m.uid))
            out << m;
    }
    return out;
}

QCoro::Task<void> TargetsController::load()
{
    // Set before the signal, so that a slot of loadStarted() already sees isLoading() true;
    // likewise it is cleared before loaded() is emitted.
    m_loading = true;
    emit loadStarted();
    const data::TargetRepository targets = repository();
    const data::StageRepository stages(m_tenantId, m_documents);
    const Attempt<TargetsReading> read = co_await attempt(this, readTargets(targets, stages));
    QString failure;
    // The members change only here, after the last read has succeeded, with no wait in between, so
    // they never mix an old reading with a new one.
    if (read) {
        m_bundle = read->bundle;
        m_indicators = m_bundle.indicators;
        m_staff = read->staff;
        m_stages.clear();
        for (const auto& s : read->stages)
            m_stages << s.name;
        m_commercialStage = read->commercialStage;
    } else {
        failure = errorText(read.error());
    }
    m_loading = false;
    emit loaded(failure);
}

// The arguments are taken by value because they must live in the coroutine's frame across the
// waits; references could outlive what the caller passed.
QCoro::Task<void> TargetsController::save(std::optional<QString> role, std::optional<QString> uid,
                                          SalesTargets targets)
{
    const data::TargetRepository repo = repository();
    // A QCoro task starts running when it is created, so the repository call is made only inside
    // the branch that applies.
    QCoro::Task<void> write;
    if (uid)
        write = repo.saveForUser(*uid, targets);
    else if (role)
        write = repo.saveForRole(*role, targets);
    else
        write = repo.save(targets);
    const Attempt<void> saved = co_await attempt(this, std::move(write));
    if (!saved) {
        emit failed(errorText(saved.error()));
        co_return;
    }
    // The reload comes before the signal, so slots of targetsSaved() read the new bundle. If the
    // reload fails, loaded() has carried its text and targetsSaved() still follows, since the
    // write itself went through.
    co_await load();
    emit targetsSaved(targets.isEmpty());
}

QCoro::Task<void> TargetsController::remove(std::optional<QString> role, std::optional<QString> uid)
{
    const data::TargetRepository repo = repository();
    QCoro::Task<void> removal;
    if (role)
        removal = repo.deleteForRole(*role);
    else if (uid)
        removal = repo.deleteForUser(*uid);
    else
        removal = repo.clearCompany();
    const Attempt<void> removed = co_await attempt(this, std::move(removal));
    if (!removed) {
        emit failed(errorText(removed.error()));
        co_return;
    }
    co_await load();
}

QCoro::Task<void> TargetsController::setEnabled(bool enabled, std::optional<QString> role, std::optional<QString> uid)
{
    const data::TargetRepository repo = repository();
    QCoro::Task<void> write;
    if (role)
        write = repo.setRoleEnabled(*role, enabled);
    else if (uid)
        write = repo.setUserEnabled(*uid, enabled);
    else
        write = repo.setCompanyEnabled(enabled);
    const Attempt<void> written = co_await attempt(this, std::move(write));
    if (!written) {
        emit failed(errorText(written.error()));
        co_return;
    }
    co_await load();
}

QCoro::Task<void> TargetsController::putIndicator(TargetIndicator indicator)
{
    // Edits a copy: m_indicators keeps the stored list until the write succeeds. With ids a and b,
    // putting b replaces the second entry in place, and putting c gives a, b, c.
    QList<TargetIndicator> next = m_indicators;
    const auto same = std::find_if(next.begin(), next.end(), [&](const auto& i) { return i.id == indicator.id; });
    if (same != next.end())
        *same = indicator;
    else
        next << indicator;
    co_await storeIndicators(std::move(next));
}

QCoro::Task<void> TargetsController::removeIndicator(QString indicatorId)
{
    QList<TargetIndicator> next = m_indicators;
    // An unknown id removes nothing, yet the list is still written and indicatorsChanged() still
    // emitted.
    next.removeIf([&](const TargetIndicator& i) { return i.id == indicatorId; });
    co_await storeIndicators(std::move(next));
}

// The indicators are shown once written, else the failure.
QCoro::Task<void> TargetsController::storeIndicators(QList<TargetIndicator> next)
{
    const data::TargetRepository repo = repository();
    const Attempt<void> saved = co_await attempt(this, repo.saveIndicators(next));
    if (!saved) {
        emit failed(errorText(saved.error()));
        co_return;
    }
    m_indicators = next;
    emit indicatorsChanged();
}

QCoro::Task<void> TargetsController::setCommercialStage(QString stage)
{
    // Set before the write starts, so the getter answers the new stage at once. Success emits
    // nothing, and the next successful load replaces this value with the stage it reads.
    m_commercialStage = stage;
    const data::TargetRepository repo = repository();
    const Attempt<void> set = co_await attempt(this, repo.setCommercialStage(stage));
    if (!set)
        emit failed(errorText(set.error()));
}

} // namespace zerya::state
