/*
 * Passes both archive calls to a function table taken from a library on first use. Without that
 * table, writing gives nullopt and opening gives null, just as for an archive that fails.
 */
#include "platform/archive/zip_archive.h"

#include "base/native_library.h"
#include "platform/paths/standard_paths.h"

namespace zerya::archive {

namespace {

const ZipFunctions* loaded()
{
    // A failed load is kept too and not tried again.
    static const ZipFunctions* const functions = []() -> const ZipFunctions* {
        NativeLibrary library(paths::besideApplicationLibrary(QStringLiteral("libzerya_zip.so")));
        const auto entry = library.function<const ZipFunctions*()>("zerya_zip_functions");
        return entry ? entry() : nullptr;
    }();
    return functions;
}

} // namespace

std::optional<QByteArray> zipParts(const Parts& parts)
{
    const ZipFunctions* zip = loaded();
    return zip ? zip->zipParts(parts) : std::nullopt;
}

std::unique_ptr<ZipReader> openZip(const QByteArray& bytes)
{
    const ZipFunctions* zip = loaded();
    return zip ? zip->openZip(bytes) : nullptr;
}

} // namespace zerya::archive
