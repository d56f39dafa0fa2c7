/*
 * Turns a period and its optional filters into call arguments, sends them to the report function
 * and parses the reply into a report. Failures of the call or the parsing pass to the caller.
 */
#include "dashboard/data/analytics_repository.h"

#include "base/clock.h"

namespace zerya::data {

namespace {

// Microseconds to milliseconds rounded toward minus infinity is exactly
// QDateTime's millisecond count.
qint64 arepEpochMs(const QDateTime& at)
{
    return at.toMSecsSinceEpoch();
}

} // namespace

AnalyticsRepository::AnalyticsRepository(CallableClient client) : m_client(std::move(client)) {}

QVariantMap AnalyticsRepository::callArgs(const QDateTime& from, const QDateTime& to,
                                          const std::optional<QString>& agentUid,
                                          const std::optional<QString>& stage)
{
    QVariantMap args;
    args.insert(QStringLiteral("from"), arepEpochMs(from));
    args.insert(QStringLiteral("to"), arepEpochMs(to));
    // Uses the offset in force now, not at the start of the period, so a period across a clock
    // change has a single offset. At UTC+5:30, 19800 seconds become 330.
    args.insert(QStringLiteral("tzOffset"), qint64(zerya::now().toLocalTime().offsetFromUtc() / 60));
    // Only an absent filter is left out; an empty string that is present is still sent.
    if (agentUid)
        args.insert(QStringLiteral("agentUid"), *agentUid);
    if (stage)
        args.insert(QStringLiteral("stage"), *stage);
    return args;
}

QCoro::Task<models::AnalyticsReport> AnalyticsRepository::fetch(QDateTime from, QDateTime to,
                                                                std::optional<QString> agentUid,
                                                                std::optional<QString> stage) const
{
    const QVariantMap args = callArgs(from, to, agentUid, stage);
    auto call = m_client.call(QStringLiteral("analyticsReport"), args);
    const QVariantMap result = co_await std::move(call);
    co_return models::AnalyticsReport::fromMap(result);
}

} // namespace zerya::data
