#pragma once

// The company logo printed on documents, downloaded once per process and
// URL. A failed download made while the network was up is remembered too,
// so an unreachable logo costs one wait per process, not one per document.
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

// Forgets every logo (a new one was just uploaded).
void clearLogoCache();

} // namespace zerya::documents
