#pragma once

// What the HTTP client takes of an address: its origin
// ("scheme://host[:port]") and its path with the query.

#include <QString>
#include <QUrl>

#include <string>

namespace zerya::server {

struct HttpTarget {
    std::string origin;
    std::string path;
};

inline HttpTarget httpTarget(const QUrl& address)
{
    QString origin = address.scheme() + QStringLiteral("://") + address.host();
    if (address.port() > 0)
        origin += QLatin1Char(':') + QString::number(address.port());
    QString path = address.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (address.hasQuery())
        path += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    return {origin.toStdString(), path.toStdString()};
}

} // namespace zerya::server
