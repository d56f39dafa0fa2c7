/*
 * Maps a period, an agent and a stage to one signature string and shows the report filed under it,
 * from an in-memory hash or from the repository. The setters store their filter and call
 * refresh(), which finishes at once on a hit; otherwise it fetches and compares the signature
 * taken before the wait with the current one to decide whether the answer may be shown. The silent
 * load makes the same comparison. The free functions supply the date bounds, the labels and the
 * map form of the loyalty record.
 */
#include "dashboard/state/dashboard_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"



namespace zerya::dashboard {

namespace {

qint64 dcFloorMs(const QDateTime& at)
{
    // Qt keeps milliseconds: already the floor of microseconds / 1000.
    return at.toMSecsSinceEpoch();
}

QVariantMap dcRow(const models::FidelisationRow& r)
{
    return {{QStringLiteral("id"), r.id},         {QStringLiteral("name"), r.name},
            {QStringLiteral("entreprise"), r.entreprise}, {QStringLiteral("fin"), r.fin},
            {QStringLiteral("days"), r.days},     {QStringLiteral("phone"), r.phone},
            {QStringLiteral("telAppel"), r.telAppel}, {QStringLiteral("email"), r.email},
            {QStringLiteral("city"), r.city},     {QStringLiteral("reason"), r.reason}};
}

QVariantList dcRows(const QList<models::FidelisationRow>& rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const models::FidelisationRow& r : rows)
        out << dcRow(r);
    return out;
}

} // namespace

DashboardPeriod presetRange(int days, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime midnight(today, QTime(0, 0));
    // For 7 days on 7 March, back is 6 x 86400 = 518400 seconds, which lands on 1 March at
    // midnight: today counts as one of the days.
    const qint64 back = qint64(days - 1) * 24 * 3600;
    return {midnight.addSecs(-back), QDateTime(today, QTime(23, 59, 59))};
}

bool presetSelected(const DashboardPeriod& current, const DashboardPeriod& preset)
{
    // Whole days truncated toward zero, as the chip compares them.
    const qint64 startSecs = preset.start.secsTo(current.start);
    // Both divisions drop the fraction, in either direction: a start 3 hours off gives 10800 /
    // 86400 = 0 and matches, one a full day off gives 1 or -1 and does not.
    const qint64 endSecs = preset.end.secsTo(current.end);
    return startSecs / 86400 == 0 && qAbs(endSecs / 3600) < 24;
}

DashboardPeriod pickedRange(const QDate& first, const QDate& last)
{
    return {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

QString periodLabel(const DashboardPeriod& period)
{
    return models::dateTexte(period.start) + QStringLiteral(" — ") + models::dateTexte(period.end);
}

QString stamp(const QDateTime& at)
{
    return models::jourMoisAHeureTexte(at.toLocalTime());
}

QString dashboardSignature(const DashboardPeriod& period, const std::optional<QString>& agentUid,
                           const std::optional<QString>& stage)
{
    // Preset bounds sit on fixed times of day, so the same preset asked twice in one day gives the
    // same key and finds its cached report. Without agent or stage the key ends in "||".
    return QString::number(dcFloorMs(period.start)) + QLatin1Char('|') + QString::number(dcFloorMs(period.end)) +
           QLatin1Char('|') + agentUid.value_or(QString()) + QLatin1Char('|') + stage.value_or(QString());
}

QVariantMap fidelisationMap(const models::FidelisationReport& r)
{
    QVariantList produits;
    for (const models::ProduitRevenue& p : r.byProduit)
        produits << QVariantMap{{QStringLiteral("produit"), p.produit},
                                {QStringLiteral("count"), p.count},
                                {QStringLiteral("revenue"), p.revenue}};
    QVariantList brevlo;
    for (const models::BrevloRow& b : r.brevloRows)
        brevlo << QVariantMap{{QStringLiteral("nom"), b.nom},
                              {QStringLiteral("phone"), b.phone},
                              {QStringLiteral("email"), b.email},
                              {QStringLiteral("depuis"), b.depuis},
                              {QStringLiteral("dosra"), b.dosra}};
    QVariantList echelons;
    for (const models::EchelonAbonnement& e : r.echelons)
        echelons << QVariantMap{{QStringLiteral("cle"), e.cle},
                                {QStringLiteral("titre"), e.titre},
                                {QStringLiteral("action"), e.action}};
    QVariantMap echeancier;
    for (auto it = r.echeancier.cbegin(); it != r.echeancier.cend(); ++it)
        echeancier.insert(it.key(), dcRows(it.value()));

    QVariantMap m{{QStringLiteral("tracked"), r.tracked},
                  {QStringLiteral("aJour"), r.aJour},
                  {QStringLiteral("expireSoon"), r.expireSoon},
                  {QStringLiteral("expired"), r.expired},
                  {QStringLiteral("longExpired"), r.longExpired},
                  {QStringLiteral("expiringSoon"), dcRows(r.expiringSoon)},
                  {QStringLiteral("recentlyExpired"), dcRows(r.recentlyExpired)},
                  {QStringLiteral("lost"), r.lost},
                  {QStringLiteral("lostRows"), dcRows(r.lostRows)},
                  {QStringLiteral("renewals"), r.renewals},
                  {QStringLiteral("renewalRevenue"), r.renewalRevenue},
                  {QStringLiteral("byProduit"), produits},
                  {QStringLiteral("workersExcluded"), r.workersExcluded},
                  {QStringLiteral("brevloTotal"), r.brevloTotal},
                  {QStringLiteral("brevloAvecDosra"), r.brevloAvecDosra},
                  {QStringLiteral("brevloSansDosra"), r.brevloSansDosra},
                  {QStringLiteral("brevloRows"), brevlo},
                  {QStringLiteral("echeancier"), echeancier},
                  {QStringLiteral("echelons"), echelons},
                  {QStringLiteral("exactRows"), dcRows(r.exactRows)}};
    // The key is left out when there is no value, so a reader tells "not set" from zero by its
    // absence.
    if (r.exactDays)
        m.insert(QStringLiteral("exactDays"), *r.exactDays);
    return m;
}

// Starts on the 30-day preset and loads nothing by itself. m_loading is true from the start, so a
// view drawn before the first refresh() shows the waiting state, not an empty report.
DashboardController::DashboardController(data::AnalyticsRepository repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_range(presetRange(30, zerya::now()))
{
}

QString DashboardController::signature() const
{
    return dashboardSignature(m_range, m_agentUid, m_stage);
}

// The task returned by refresh() is dropped on purpose here and in the other setters: it starts
// running at the call and goes on by itself. On a cache hit its signals are emitted before the
// setter returns.
void DashboardController::setRange(const DashboardPeriod& range)
{
    m_range = range;
    refresh();
}

void DashboardController::setAgent(std::optional<QString> uid)
{
    m_agentUid = std::move(uid);
    refresh();
}

void DashboardController::setStage(std::optional<QString> stage)
{
    m_stage = std::move(stage);
    refresh();
}

void DashboardController::setExporting(bool exporting)
{
    if (m_exporting == exporting)
        return;
    m_exporting = exporting;
    emit changed();
}

std::optional<models::AnalyticsReport> DashboardController::cached(const QString& signature) const
{
    const auto it = m_cache.constFind(signature);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> DashboardController::refresh(bool force)
{
    const QString sig = signature();
    if (force) {
        // The entries of other filters go too, so returning to them after a forced load fetches
        // again.
        m_cache.clear();
    } else if (const auto it = m_cache.constFind(sig); it != m_cache.constEnd()) {
        // The flag and the error are reset here because a load for other filters may still be
        // running; when it ends it sees a different signature and leaves both alone.
        m_report = *it;
        m_loading = false;
        m_error.reset();
        emit reportShown();
        emit changed();
        co_return;
    }
    m_loading = true;
    m_error.reset();
    emit changed();

    // Copies: the controller may be gone when the call ends.
    const data::AnalyticsRepository repository = m_repository;
    const DashboardPeriod range = m_range;
    const std::optional<QString> agent = m_agentUid;
    const std::optional<QString> stage = m_stage;
    Attempt<models::AnalyticsReport> read =
        co_await attempt(this, repository.fetch(range.start, range.end, agent, stage));
    std::optional<models::AnalyticsReport> report;
    QString failure;
    if (read)
        report = std::move(*read);
    else
        failure = failureText(read.error()); // a CallableException's message is the server's own sentence
    if (report)
        m_cache.insert(sig, *report);
    // Filters moved on: this load only fed the cache.
    if (sig != signature()) {
        // Neither m_loading nor m_error is touched: they belong to the current filters. If 7 days
        // is picked and then 30, the 7-day answer is filed under its own key while the 30-day load
        // keeps the spinner.
        emit loadEnded(sig, report.has_value());
        co_return;
    }
    m_loading = false;
    if (report) {
        // On failure this is skipped and the previous report stays in m_report beside the error.
        m_report = std::move(report);
        m_error.reset();
        emit reportShown();
    } else {
        m_error = failure;
    }
    emit changed();
    // The report may have been moved out above, but a moved-from optional still holds a value, so
    // has_value() still tells success from failure.
    emit loadEnded(sig, report.has_value());
}

QCoro::Task<void> DashboardController::rafraichirEnSilence()
{
    if (m_silent)
        co_return;
    const QString sig = signature();
    m_silent = true;
    const data::AnalyticsRepository repository = m_repository;
    const DashboardPeriod range = m_range;
    const std::optional<QString> agent = m_agentUid;
    const std::optional<QString> stage = m_stage;
    // A silent failure leaves what is shown.
    Attempt<models::AnalyticsReport> read =
        co_await attempt(this, repository.fetch(range.start, range.end, agent, stage));
    std::optional<models::AnalyticsReport> report;
    if (read)
        report = std::move(*read);
    // Lowered before the signature test, so a dropped answer does not block the next silent load.
    m_silent = false;
    if (report && sig == signature()) {
        m_cache.insert(sig, *report);
        m_report = std::move(report);
        m_error.reset();
        emit reportShown();
    }
    // Emitted whatever the outcome, since the silent mark has just moved.
    emit changed();
}

} // namespace zerya::dashboard
