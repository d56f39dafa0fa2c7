/*
 * Asks the cloud for one branch's ad report and turns the reply into a model. fetch builds the
 * call from fetchArgs, waits for the client, then hands the reply to reportOf. A failure of the
 * call or of the reading leaves as a CityAdException, so a caller of fetch has one type to catch
 * for both.
 */
#include "ads/data/city_ad_repository.h"

#include "common/models/record_reading.h"

namespace zerya::data {

namespace {

CityAdException cityAdUnavailable()
{
    return CityAdException(QStringLiteral("Suivi publicitaire indisponible. Réessayez."));
}

// Epoch milliseconds rounded down (QDateTime holds no finer time).
qint64 cityAdMillis(const QDateTime& at)
{
    return at.toMSecsSinceEpoch();
}

} // namespace

CityAdRepository::CityAdRepository(CallableClient client)
    : m_client(std::move(client))
{
}

CityAdArgs CityAdRepository::fetchArgs(const CityAdRequest& request)
{
    CityAdArgs args{
        {QStringLiteral("tenantId"), request.tenantId},
        {QStringLiteral("city"), request.city},
        {QStringLiteral("from"), cityAdMillis(request.from)},
        {QStringLiteral("to"), cityAdMillis(request.to)},
        {QStringLiteral("productId"), request.productId},
        {QStringLiteral("productName"), request.productName},
        {QStringLiteral("agentName"), request.agentName},
    };
    // The optional is tested, not the hour in it, so midnight (0) is sent; an absent hour adds no
    // key at all, rather than a null one.
    if (request.startHour)
        args.append({QStringLiteral("startHour"), *request.startHour});
    if (request.endHour)
        args.append({QStringLiteral("endHour"), *request.endHour});
    args.append({QStringLiteral("utcOffsetHours"), request.utcOffsetHours});
    return args;
}

models::CityAdReport CityAdRepository::reportOf(const QVariantMap& reply)
{
    try {
        return models::CityAdReport::fromMap(reply);
    } catch (const models::FormatError&) {
        throw cityAdUnavailable(); // no partial report
    }
}

QCoro::Task<models::CityAdReport> CityAdRepository::fetch(CityAdRequest request) const
{
    QVariantMap args;
    for (const auto& [key, value] : fetchArgs(request))
        args.insert(key, value);
    try {
        const QVariantMap reply = co_await m_client.call(QStringLiteral("cityAdReport"), std::move(args));
        co_return reportOf(reply);
    } catch (const CallableException& e) {
        throw CityAdException(e.message());
    } catch (const CityAdException&) {
        // Comes from reportOf and already carries a sentence fit to show; without this clause the
        // catch below would replace it with a new exception.
        throw;
    } catch (...) {
        throw cityAdUnavailable();
    }
}

} // namespace zerya::data
