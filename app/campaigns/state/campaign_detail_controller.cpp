/*
 * Loads one campaign's detail, switches the template statistics on and turns figures into French
 * text. The two coroutines each work on a local copy of the repository and turn the outcome, a
 * value or a caught failure, into state and signals. A successful switch-on ends with a reload, so
 * load() is the one place where the detail is replaced.
 */
#include "campaigns/state/campaign_detail_controller.h"

#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/nombre_texte.h"

#include <algorithm>

namespace zerya::state {

namespace {

constexpr int kDetailControllerMaxEmojis = 12;
const QString kDetailControllerLoadFailed = QStringLiteral("Chargement impossible.");
const QString kDetailControllerNoWorkspace = QStringLiteral("Aucune entreprise.");

// The server's refusal in its own words; none for anything else.
std::optional<QString> campaignRefusal(const std::exception_ptr& failure)
{
    // Rethrowing brings back the type behind the pointer, which must not be null; callers pass the
    // error of a failed attempt.
    try {
        std::rethrow_exception(failure);
    } catch (const data::CampaignException& e) {
        return e.message();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

CampaignDetailController::CampaignDetailController(QString campaignId, std::optional<models::Campaign> campaign,
                                                   std::optional<data::CampaignRepository> repository,
                                                   QObject* parent)
    : QObject(parent), m_campaignId(std::move(campaignId)), m_repository(std::move(repository)),
      m_campaign(std::move(campaign))
{
}

QString CampaignDetailController::rateText(double value)
{
    return models::fixe(value * 100, 1) + QStringLiteral(" %");
}

QList<QPair<QString, qint64>> CampaignDetailController::topEmojis(const QMap<QString, qint64>& emojis)
{
    QList<QPair<QString, qint64>> out;
    for (auto it = emojis.cbegin(); it != emojis.cend(); ++it)
        out << qMakePair(it.key(), it.value());
    // The sort is stable, so ties keep the map's key order: a 3, b 5, c 3 come out as b, a, c.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Shortens only, as resize() would pad a shorter list with empty pairs.
    if (out.size() > kDetailControllerMaxEmojis)
        out.resize(kDetailControllerMaxEmojis);
    return out;
}

QString CampaignDetailController::launchText(const std::optional<QDateTime>& at)
{
    if (!at)
        return QStringLiteral("—");
    // Date and hour both come from the local time: 23:30 UTC on 5 March reads as 6 March, 00:30,
    // one hour further east.
    const QDateTime local = at->toLocalTime();
    return models::jourEnLettres(local.date()) + QStringLiteral(" à ") + models::heureTexte(local);
}

QString CampaignDetailController::uncountedFailuresText(qint64 failed)
{
    // French keeps the singular below 2: 1 gives "1 échec compté", 3 gives "3 échecs comptés".
    const QString plural = failed >= 2 ? QStringLiteral("s") : QString();
    return QString::number(failed) + QStringLiteral(" échec") + plural + QStringLiteral(" compté") + plural
           + QStringLiteral(", mais sans le détail : ces échecs sont antérieurs à cette version, qui seule enregistre "
                            "le nom des contacts non joints.");
}

QCoro::Task<void> CampaignDetailController::load()
{
    if (!m_repository) {
        // m_loading starts out true, so it must be cleared on this path too.
        m_loading = false;
        m_error = kDetailControllerNoWorkspace;
        emit changed();
        emit settled();
        co_return;
    }
    m_loading = true;
    m_error.reset();
    emit changed();
    const data::CampaignRepository repository = *m_repository;
    Attempt<models::CampaignDetail> result = co_await attempt(this, repository.detail(m_campaignId));
    if (result) {
        m_detail = std::move(*result);
        m_campaign = m_detail->campaign;
    } else {
        // m_detail is left alone, so an error can stand beside a detail loaded earlier.
        m_error = campaignRefusal(result.error()).value_or(kDetailControllerLoadFailed);
    }
    m_loading = false;
    emit changed();
    emit settled();
}

QCoro::Task<void> CampaignDetailController::enableInsights()
{
    if (!m_repository || m_enabling)
        co_return;
    m_enabling = true;
    emit changed();
    const data::CampaignRepository repository = *m_repository;
    const Attempt<void> done = co_await attempt(this, repository.enableInsights());
    if (done) {
        emit insightsEnabled();
        // m_enabling stays true through this reload, which emits settled() itself, so a successful
        // switch-on emits it twice.
        co_await load();
    } else if (const std::optional<QString> refusal = campaignRefusal(done.error())) {
        // Anything but the server's refusal is not shown.
        emit insightsRefused(*refusal);
    }
    m_enabling = false;
    emit changed();
    emit settled();
}

} // namespace zerya::state
