// libzerya_zip.so: the zip archives of platform/archive/zip_archive.h, on
// QuaZip. The only code that links it.

#include "platform/archive/zip_archive.h"

#include <QBuffer>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace zerya::archive {

namespace {

// One failed or short entry gives up the whole archive, so the caller gets a complete one or
// nullopt.
std::optional<QByteArray> quazipParts(const Parts& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return std::nullopt;
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(data) != data.size()) {
            zip.close();
            return std::nullopt;
        }
        file.close();
    }
    // Closing writes the archive's central directory, so bytes is complete, and the error code
    // final, only after it.
    zip.close();
    if (zip.getZipError() != 0)
        return std::nullopt;
    return bytes;
}

// Keeps its own bytes, which m_zip reads through m_buffer; members are destroyed in reverse order,
// so the archive goes before what it reads from. statedSize and read both move the archive's
// current entry, and each selects its own by name first.
class QuazipReader final : public ZipReader {
public:
    explicit QuazipReader(const QByteArray& bytes) : m_bytes(bytes)
    {
        m_buffer.setBuffer(&m_bytes);
        m_zip.setIoDevice(&m_buffer);
    }
    ~QuazipReader() override
    {
        if (m_zip.isOpen())
            m_zip.close();
    }

    bool open()
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            return false;
        m_names = m_zip.getFileNameList();
        return true;
    }

    QStringList names() const override { return m_names; }

    std::optional<qint64> statedSize(const QString& name) override
    {
        QuaZipFileInfo64 info;
        if (!m_zip.setCurrentFile(name) || !m_zip.getCurrentFileInfo(&info))
            return std::nullopt;
        return qint64(info.uncompressedSize);
    }

    // Memory stays bounded by the chunk whatever the entry's size: 150000 bytes reach take in
    // pieces of at most 65536. On an early return or a throw from take, file's destructor closes
    // the entry.
    Read read(const QString& name, const std::function<bool(const char*, qint64)>& take) override
    {
        if (!m_zip.setCurrentFile(name))
            return Read::Missing;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return Read::Unreadable;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                return Read::Damaged;
            if (n == 0)
                break;
            if (!take(chunk, n))
                return Read::Stopped;
        }
        file.close();
        // The checksum is compared when the entry closes, so Damaged can come after take has had
        // every byte; what it received counts only on Done.
        return file.getZipError() == 0 ? Read::Done : Read::Damaged;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    QStringList m_names;
};

std::unique_ptr<ZipReader> quazipOpen(const QByteArray& bytes)
{
    auto reader = std::make_unique<QuazipReader>(bytes);
    if (!reader->open())
        return nullptr;
    return reader;
}

const ZipFunctions kFunctions{&quazipParts, &quazipOpen};

} // namespace

} // namespace zerya::archive

extern "C" Q_DECL_EXPORT const zerya::archive::ZipFunctions* zerya_zip_functions()
{
    return &zerya::archive::kFunctions;
}
