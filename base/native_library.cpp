#include "base/native_library.h"

#include "base/log.h"

namespace zerya {

NativeLibrary::NativeLibrary(const QString& soname) : m_library(soname)
{
    // Never unloaded: the functions handed out stay valid for the process.
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
}

QFunctionPointer NativeLibrary::resolve(const char* symbol)
{
    QFunctionPointer found = m_library.resolve(symbol);
    if (!found) {
        std::call_once(m_told, [this] {
            zlog(LogTag::demarrage, QStringLiteral("bibliothèque %1 indisponible : %2")
                                        .arg(m_library.fileName(), m_library.errorString()));
        });
    }
    return found;
}

} // namespace zerya
