/*
 * Starts a GET, suspends until the reply finishes or is destroyed, then returns the body with
 * whatever status came back, so a 404 is an answer and not an exception.
 */
#include "common/cloud/http_get.h"

#include "base/completion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace zerya::services {

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QCoro::Task<HttpAnswer> httpGet(QUrl url, int timeoutMs)
{
    // Must live until the body is read: a manager takes its replies with it when destroyed.
    auto network = std::make_shared<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QPointer<QNetworkReply> reply = network->get(request);
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    // Wakes the wait when the reply is destroyed unfinished; reply is null by then.
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);
    if (!reply)
        throw std::runtime_error("requête interrompue");
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    co_return HttpAnswer{status.toInt(), reply->readAll()};
}

} // namespace zerya::services
