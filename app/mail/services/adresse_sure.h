#pragma once

// Addresses that come from outside (attachments, pictures, links of the
// networks) are fetched or opened only when they are http(s), or one of the
// storage layer's own download URLs (file:// ones on the embedded backend).

#include <QString>
#include <QUrl>

namespace zerya::services {

// The address as a URL when it may be fetched or opened; else an empty URL.
QUrl adresseSure(const QString& address);

} // namespace zerya::services
