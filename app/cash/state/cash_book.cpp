/*
 * Keeps the live state behind a cash screen: the branches, the entries of the chosen period, the
 * opening balance, the queued money and the user's own requests. start opens the repository and
 * reads the branches, then listen follows one period at a time and reads its opening alongside; it
 * needs start to have run with a tenant. Results are stored in members before a signal tells the
 * screen to look. Two counters, one for the entries and one for the opening, drop answers that a
 * newer request has overtaken. The actions at the end return an empty text when there is no error
 * to show.
 */
#include "cash/state/cash_book.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "contacts/city_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "sync/argent_en_file.h"

#include <utility>

namespace zerya::cash {

CashBook::CashBook(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

void CashBook::start(const models::AppUser& user, const QStringList& cashCities)
{
    // A second call changes nothing, even for another user; without a tenant nothing is opened at
    // all.
    if (m_repo || user.tenantId.isEmpty())
        return;
    m_repo.emplace(user.tenantId, m_sources.documents, m_sources.client);
    if (m_sources.readLimits)
        m_repo->setReadLimits(*m_sources.readLimits);
    m_tenantId = user.tenantId;
    m_uid = user.uid;
    m_name = user.displayName;
    m_isAdmin = user.isAdmin();
    m_totaux = user.canSeeCashTotals;
    if (m_isAdmin) {
        m_pendingSub = m_repo->watchPendingCount().listen([this](const int& count) { m_pendingCount = count; },
                                                          [](std::exception_ptr) {});
    }
    // A failed listening is ignored and the last list received stays in place.
    m_mineSub = m_repo->watchMine(m_uid).listen(
        [this](const QList<data::PendingExpense>& list) {
            m_mine = list;
            emit mineChanged();
        },
        [](std::exception_ptr) {});
    QCoro::connect(readBranches(cashCities), this, [] {});
}

// An administrator gets every named branch of the tenant, anyone else the list given to start. If
// the read fails, the error is published through changed, and branchesRead is not sent.
QCoro::Task<void> CashBook::readBranches(QStringList cashCities)
{
    QStringList villes;
    if (m_isAdmin) {
        const data::CityRepository cities(m_tenantId, m_sources.documents);
        const Attempt<QList<models::City>> all = co_await attempt(this, cities.fetch());
        if (!all) {
            m_erreur = errorText(all.error());
            m_loading = false;
            emit changed();
            co_return;
        }
        for (const auto& c : *all) {
            const QString name = c.name.trimmed();
            if (!name.isEmpty())
                villes << name;
        }
    } else {
        villes = cashCities;
    }
    // Stored before the signal, so that a handler calling listen at once finds the branches there.
    m_villes = villes;
    m_villesLues = true;
    emit branchesRead();
}

void CashBook::listen(const QString& city, const QDateTime& start, const QDateTime& end, const QString& agentUid)
{
    m_entriesSub.cancel();
    // The callbacks below keep this number and compare it with the current one, so a late value
    // from the former period can't overwrite the new one.
    const int generation = ++m_generation;
    // The queue belongs to the tenant, not to a period, so it is listened to once and survives
    // later calls.
    if (!m_fileStarted) {
        m_fileStarted = true;
        m_fileSub = sync::argentEnFile(m_tenantId).listen(
            [this](const QList<models::ArgentEnFile>& list) {
                m_enFile = list;
                emit changed();
            },
            [](std::exception_ptr) {});
    }
    // With no branch and none asked for, there is nothing to follow, and the loading state has to
    // end here.
    if (m_villes.isEmpty() && city.isEmpty()) {
        m_loading = false;
        emit changed();
        return;
    }
    m_loading = true;
    m_erreur.clear();
    m_ouvertureLue = false;
    QCoro::connect(readOpening(start, city, agentUid, true), this, [] {});
    // The first value of a listening is taken whole, whatever it says: a
    // replayed value's steps start from a value this screen never had.
    auto first = std::make_shared<bool>(true);
    m_entriesSub = m_repo->watchEntries(city, start, end)
                       .listen(
                           [this, generation, first](const data::CashPeriod& period) {
                               if (generation != m_generation)
                                   return;
                               // The exchange stands first so that it always runs: behind another
                               // true condition it would be skipped and the second value would be
                               // taken for the first. m_loading is read here before it is cleared
                               // below.
                               const bool whole = std::exchange(*first, false) || period.whole || m_loading;
                               m_entrees = period.lignes;
                               m_kept = period.totaux;
                               m_tronque = period.tronque;
                               m_loading = false;
                               emit periodArrived(period, whole);
                           },
                           [this, generation](std::exception_ptr error) {
                               if (generation != m_generation)
                                   return;
                               m_erreur = errorText(error);
                               m_loading = false;
                               emit changed();
                           });
    emit changed();
}

// Several reads can overlap, and each takes a number when it begins. If read 2 answers before read
// 1, the answer of 1 finds the count at 2 and is dropped.
QCoro::Task<void> CashBook::readOpening(QDateTime start, QString city, QString agentUid, bool logFailure)
{
    if (!m_repo)
        co_return;
    const data::CashRepository repo = *m_repo;
    const int asked = ++m_ouvertureDemandes;
    // The embedded backend's server keeps the balances over every entry:
    // a year of entries is not read to open the day.
    const bool keptByServer = m_sources.embedded.value_or(
        cloud::hasCloudApp() && cloud::cloudSettings().backend == settings::Backend::Local);
    // Starts as a failure just to have a value; both branches replace it. The second also reduces
    // its richer result to the balances, so one path handles the rest.
    Attempt<models::CashBalances> soldes = Attempt<models::CashBalances>::failure({});
    if (keptByServer) {
        soldes = co_await attempt(this, repo.keptOpeningBalance(start, city, agentUid));
    } else {
        const Attempt<data::OpeningBalance> opening = co_await attempt(this, repo.openingBalance(start, city, agentUid));
        soldes = opening ? Attempt<models::CashBalances>::success(opening->soldes)
                         : Attempt<models::CashBalances>::failure(opening.error());
    }
    if (!soldes) {
        if (logFailure)
            zlog("", QStringLiteral("Report de caisse : ") + errorText(soldes.error()));
        // A failure of the latest read still ends the wait for the opening, but an older one must
        // not, since the newer read is still on its way.
        if (asked == m_ouvertureDemandes)
            m_ouvertureLue = true;
        co_return;
    }
    if (asked != m_ouvertureDemandes)
        co_return;
    m_ouverture = std::move(*soldes);
    m_ouvertureLue = true;
    emit openingRead();
}

QCoro::Task<QString> CashBook::deleteEntry(QString entryId)
{
    if (!m_repo)
        co_return QString();
    const data::CashRepository repo = *m_repo;
    const Attempt<void> done = co_await attempt(this, repo.deleteEntry(std::move(entryId)));
    co_return done ? QString() : errorText(done.error());
}

// The correction is signed with the identity kept by start, not with that of the wrong entry.
QCoro::Task<QString> CashBook::addCorrection(models::CashEntry wrong)
{
    if (!m_repo)
        co_return QString();
    const data::CashRepository repo = *m_repo;
    data::CorrectionInput input{std::move(wrong), m_uid, m_name, m_isAdmin};
    const Attempt<QString> done = co_await attempt(this, repo.addCorrection(std::move(input)));
    co_return done ? QString() : errorText(done.error());
}

// Goes to the tenant's queue directly and so doesn't need the repository.
QCoro::Task<QString> CashBook::withdrawQueued(QString queueId)
{
    const Attempt<void> done = co_await attempt(this, sync::retirerDeLaFile(m_tenantId, std::move(queueId)));
    co_return done ? QString() : errorText(done.error());
}

QCoro::Task<QString> CashBook::dismissMine(QString requestId)
{
    if (!m_repo)
        co_return QString();
    const data::CashRepository repo = *m_repo;
    const Attempt<QVariantMap> done = co_await attempt(this, repo.dismissMine(std::move(requestId)));
    // The map that comes back on success isn't used; what counts is whether the call failed.
    co_return done ? QString() : errorText(done.error());
}

} // namespace zerya::cash
