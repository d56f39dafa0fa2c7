#pragma once

// Zip archives (the spreadsheets' and Word documents' packages), written and
// read in memory. The zip library lives in libzerya_zip.so beside
// libzerya_app.so, opened at the first archive: the start does not load it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zerya::archive {

using Parts = QList<std::pair<QString, QByteArray>>;

// The parts deflated into one archive, in their order; none when it cannot
// be written.
std::optional<QByteArray> zipParts(const Parts& parts);

class ZipReader {
public:
    enum class Read { Done, Missing, Unreadable, Damaged, Stopped };

    virtual ~ZipReader() = default;
    // The entries' names, in the archive's order.
    virtual QStringList names() const = 0;
    // The entry's size once inflated, as the archive states it (a header
    // may lie: `read` is what counts).
    virtual std::optional<qint64> statedSize(const QString& name) = 0;
    // Inflates the entry piece by piece into `take`, which returns false to
    // stop there (or throws, which stops as well).
    virtual Read read(const QString& name, const std::function<bool(const char* data, qint64 size)>& take) = 0;
};

// The archive held in `bytes`; null when it is not a zip archive.
std::unique_ptr<ZipReader> openZip(const QByteArray& bytes);

// What libzerya_zip.so gives through its one C entry point.
struct ZipFunctions {
    std::optional<QByteArray> (*zipParts)(const Parts& parts);
    std::unique_ptr<ZipReader> (*openZip)(const QByteArray& bytes);
};

} // namespace zerya::archive

extern "C" const zerya::archive::ZipFunctions* zerya_zip_functions();
