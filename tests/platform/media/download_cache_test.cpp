/*
 * Checks a sound built in as a resource, the cache that turns an address into a local file, and
 * the temporary override of a standard folder. fileFor gives the name an address has in the cache,
 * and localCopy gives a usable path: the cache file for a qrc: address, the file itself for a
 * file: one, nullopt when the source is absent or the scheme is not handled. The https addresses
 * serve only to check names, so nothing here needs the network.
 */
#include "platform/media/download_cache.h"

#include "platform/paths/standard_paths.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

using namespace zerya;

namespace {

TEST(BuiltInSound, IsAShortWaveResource)
{
    QFile sound(QStringLiteral(":/sound/zerya_goutte.wav"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    // A WAVE file begins with "RIFF", four bytes of length, then "WAVE", which is why the second
    // mark is looked for at offset 8.
    const QByteArray head = sound.read(12);
    EXPECT_TRUE(head.startsWith("RIFF"));
    EXPECT_EQ(head.mid(8, 4), QByteArray("WAVE"));
    EXPECT_LT(sound.size(), 200 * 1024);
}

TEST(DiskDownloadCache, CopiesOnceAndServesLocalFilesInPlace)
{
    QTemporaryDir folder;
    media::DiskDownloadCache cache(folder.filePath(QStringLiteral("cache")));

    const QString url = QStringLiteral("qrc:/sound/zerya_goutte.wav");
    const auto copy = test::await(cache.localCopy(url));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, cache.fileFor(url));
    EXPECT_TRUE(copy->endsWith(QStringLiteral(".wav")));
    // The second call must find the existing copy: writing it again would move this time forward.
    const QDateTime written = QFileInfo(*copy).lastModified();
    EXPECT_EQ(test::await(cache.localCopy(url)), copy);
    EXPECT_EQ(QFileInfo(*copy).lastModified(), written);

    const QString local = folder.filePath(QStringLiteral("son.mp3"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3");
    file.close();
    // A file already on disk is answered with its own path, not with a copy in the cache folder.
    EXPECT_EQ(test::await(cache.localCopy(QUrl::fromLocalFile(local).toString())), std::optional<QString>(local));

    EXPECT_EQ(test::await(cache.localCopy(QUrl::fromLocalFile(folder.filePath(QStringLiteral("absent.mp3"))).toString())),
              std::nullopt);
    EXPECT_EQ(test::await(cache.localCopy(QStringLiteral("qrc:/sound/absent.wav"))), std::nullopt);
    EXPECT_EQ(test::await(cache.localCopy(QStringLiteral("ftp://exemple.com/a.mp3"))), std::nullopt);
}

TEST(DiskDownloadCache, CacheFilesKeepOnlyAPlainExtension)
{
    media::DiskDownloadCache cache(QStringLiteral("/cache"));
    const QString plain = cache.fileFor(QStringLiteral("https://exemple.com/a/son.MP3?x=1"));
    EXPECT_TRUE(plain.startsWith(QStringLiteral("/cache/")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral(".MP3")));
    // Decoded, %2F is a slash and the name would climb out of the cache folder through "../"; %20
    // would put a space in the extension.
    const QString odd = cache.fileFor(QStringLiteral("https://exemple.com/o/a%2F..%2F..%2Fx.m%20p3"));
    EXPECT_EQ(QFileInfo(odd).path(), QStringLiteral("/cache"));
    EXPECT_FALSE(odd.contains(QLatin1Char(' ')));
    EXPECT_NE(cache.fileFor(QStringLiteral("https://exemple.com/a.mp3")),
              cache.fileFor(QStringLiteral("https://exemple.com/b.mp3")));
}

TEST(StandardPaths, OverridesAreCreatedAndRestored)
{
    QTemporaryDir folder;
    const QString system = paths::temporaryFolder();
    {
        // Neither "a" nor "b" exists yet, so the override has to create the whole path. It ends
        // with this block.
        paths::ScopedFolder scoped(paths::Folder::Temporary, folder.filePath(QStringLiteral("a/b")));
        EXPECT_EQ(paths::temporaryFolder(), QDir(folder.filePath(QStringLiteral("a/b"))).absolutePath());
        EXPECT_TRUE(QFileInfo(paths::temporaryFolder()).isDir());
    }
    EXPECT_EQ(paths::temporaryFolder(), system);
}

} // namespace
