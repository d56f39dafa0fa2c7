// Qt Multimedia stays out of the application library's start: it comes with
// libzerya_media.so, opened at the first sound.

#include "platform/media/sound_player.h"

#include "tests/support/loaded_libraries.h"

#include <gtest/gtest.h>

using namespace zerya;

TEST(MediaLibrary, QtMultimediaComesOnlyWithTheFirstSound)
{
    const QString application = test::libraryHolding(reinterpret_cast<const void*>(&media::makeSoundPlayer));
    ASSERT_EQ(application, QStringLiteral("libzerya_app.so"));
    const QStringList needed = test::neededBy(application);
    ASSERT_FALSE(needed.isEmpty());
    for (const QString& library : needed)
        EXPECT_FALSE(library.contains(QLatin1String("Multimedia"))) << library.toStdString();

    // The player is made in libzerya_media.so: its class's table is there.
    const std::unique_ptr<media::SoundPlayer> player = media::makeSoundPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(test::libraryThatMade(player.get()), QStringLiteral("libzerya_media.so"));
    EXPECT_EQ(test::neededBy(QStringLiteral("libzerya_media.so")).filter(QStringLiteral("libQt6Multimedia.so")).size(), 1);
}

