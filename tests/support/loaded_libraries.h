#pragma once

// What the dynamic loader holds: which loaded library an address lies in,
// and which libraries a loaded library asks for (its DT_NEEDED entries).

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

namespace zerya::test {

// The file name of the loaded library that holds `address`.
inline QString libraryHolding(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                                        : QString();
}

// The library whose code made `object`: the one holding its virtual table.
inline QString libraryThatMade(const void* object)
{
    return libraryHolding(*static_cast<void* const*>(object));
}

// The libraries a loaded library (by file name) asks the loader for; none
// when it is not loaded.
inline QStringList neededBy(const QString& fileName)
{
    struct Search {
        QString fileName;
        QStringList needed;
    } search{fileName, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            if (!info->dlpi_name || QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName() != search->fileName)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                const char* strings = nullptr;
                for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_STRTAB)
                        strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
                // The loader relocates the table's address in place; a raw
                // offset is below the object's base.
                if (strings && ElfW(Addr)(strings) < info->dlpi_addr)
                    strings += info->dlpi_addr;
                for (const ElfW(Dyn)* d = dynamic; strings && d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_NEEDED)
                        search->needed << QString::fromLocal8Bit(strings + d->d_un.d_val);
            }
            return 1;
        },
        &search);
    return search.needed;
}

} // namespace zerya::test
