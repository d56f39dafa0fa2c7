#pragma once

// What the dynamic loader holds: which loaded library an address lies in,
// and which libraries a loaded library, or a program's file, asks for (its
// DT_NEEDED entries).

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstring>

#include <dlfcn.h>
#include <elf.h>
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

// The libraries a 64-bit ELF file (a program, which cannot be loaded into
// the test) asks the loader for, read from its dynamic section; none when
// it cannot be read.
inline QStringList neededByFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto fits = [&](quint64 offset, quint64 size) { return offset <= quint64(bytes.size()) && size <= quint64(bytes.size()) - offset; };
    Elf64_Ehdr header{};
    if (!fits(0, sizeof header))
        return {};
    std::memcpy(&header, bytes.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    const auto section = [&](int index) {
        Elf64_Shdr s{};
        const quint64 at = header.e_shoff + quint64(index) * header.e_shentsize;
        if (index >= 0 && index < header.e_shnum && fits(at, sizeof s))
            std::memcpy(&s, bytes.constData() + at, sizeof s);
        return s;
    };
    QStringList needed;
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC || !fits(dynamic.sh_offset, dynamic.sh_size))
            continue;
        const Elf64_Shdr strings = section(int(dynamic.sh_link));
        if (!fits(strings.sh_offset, strings.sh_size))
            continue;
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, bytes.constData() + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size)
                needed << QString::fromLocal8Bit(bytes.constData() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

} // namespace zerya::test
