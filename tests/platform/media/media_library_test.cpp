// Qt Multimedia stays out of the application library's start: it comes with
// libzerya_media.so, opened at the first sound.

#include "platform/media/sound_player.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

using namespace zerya;

namespace {

// The file name of the loaded object that holds `address`.
QString objectHolding(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                                        : QString();
}

// The libraries a loaded object asks the loader for (its DT_NEEDED entries).
QStringList neededBy(const QString& fileName)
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

TEST(MediaLibrary, QtMultimediaComesOnlyWithTheFirstSound)
{
    const QString application = objectHolding(reinterpret_cast<const void*>(&media::makeSoundPlayer));
    ASSERT_EQ(application, QStringLiteral("libzerya_app.so"));
    const QStringList needed = neededBy(application);
    ASSERT_FALSE(needed.isEmpty());
    for (const QString& library : needed)
        EXPECT_FALSE(library.contains(QLatin1String("Multimedia"))) << library.toStdString();

    // The player is made in libzerya_media.so: its class's table is there.
    const std::unique_ptr<media::SoundPlayer> player = media::makeSoundPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(objectHolding(*reinterpret_cast<void* const*>(player.get())), QStringLiteral("libzerya_media.so"));
    EXPECT_EQ(neededBy(QStringLiteral("libzerya_media.so")).filter(QStringLiteral("libQt6Multimedia.so")).size(), 1);
}

} // namespace
