#pragma once

// One GET over HTTP(S), for the files a screen shows from an address of the
// web (a logo, a document's PDF): its status and its body.

#include <QByteArray>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace zerya::services {

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// An address this GET fetches: valid, http or https.
bool isWebAddress(const QUrl& url);

// Throws std::runtime_error when no status came back (the request was
// interrupted, the network failed, the transfer timed out).
QCoro::Task<HttpAnswer> httpGet(QUrl url, int timeoutMs);

} // namespace zerya::services
