#pragma once

// The images printed on documents (the company's logo, a worker's
// signature, the contracts' stamp), downloaded once per URL for as long as
// the workspace's session lasts: the session empties the cache when it
// opens and when it ends, so nothing of one workspace is printed for the
// next. A failed download made while the network was up is remembered too,
// so an unreachable logo costs one wait per session, not one per document.
// UI thread only.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::documents {

inline constexpr qint64 kLogoMaxBytes = 1'500'000;
inline constexpr qint64 kLogoTimeoutMs = 8000;

// The logo's bytes, or none; never fails. Our storage's URLs are read
// through the storage client first, then any URL by a plain GET (status 200,
// 1 to 1 499 999 bytes). Nothing is cached for a blank URL or while offline.
QCoro::Task<std::optional<QByteArray>> fetchLogo(QString url);

// Forgets every image (a new one was just uploaded, or the session ends); a
// download under way then stores nothing.
void clearLogoCache();
// Whether the cache holds this URL's answer (an image or a failure).
bool logoCached(const QString& url);

} // namespace zerya::documents
