#pragma once

// A C library opened at its first use instead of with the application: the
// start does not load what only a later screen needs (the QR codes' encoder
// and reader). Opened by its exact file name with the ABI version its header
// was written for ("libzbar.so.0"), never another one, and never closed.
// Not for use from several threads at once:
// resolve what is needed once, in a function-local static's initializer.

#include <QLibrary>
#include <QString>

#include <mutex>

namespace zerya {

class NativeLibrary {
public:
    explicit NativeLibrary(const QString& soname);
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The function of that name, typed as `F` (declared by the library's
    // header); null when the library or the function is missing, which is
    // logged once.
    template<class F>
    F* function(const char* symbol)
    {
        return reinterpret_cast<F*>(resolve(symbol));
    }
    // The same into a pointer typed by the header (`decltype(&zbar_scan_image)`);
    // false when it is missing.
    template<class F>
    bool resolveInto(F*& slot, const char* symbol)
    {
        slot = function<F>(symbol);
        return slot != nullptr;
    }

private:
    QFunctionPointer resolve(const char* symbol);

    QLibrary m_library;
    std::once_flag m_told;
};

} // namespace zerya
