// A machine whose media backend lacks what a player needs gets a French
// failure, never a player built on a broken backend.

#include "base/errors.h"
#include "conversation/state/audio_playback.h"
#include "conversation/state/media_player_playback.h"
#include "platform/media/media_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;

TEST(MediaPlayers, WithoutAUsablePlayerVoiceNotesAndVideosSaySo)
{
    media::setCanPlayMediaForTests(false);
    auto audio = conversation::AudioPlayback::qtPlayback();
    QString failure;
    conversation::AudioPlayback::Listener listener;
    listener.failed = [&failure](const QString& text) { failure = text; };
    audio->setListener(listener);
    audio->pause(); // nothing built yet: nothing to pause
    audio->play(QUrl(QStringLiteral("file:///tmp/vocal.m4a")));
    EXPECT_EQ(failure, "aucun lecteur audio sur cet appareil");

    conversation::UnavailablePlayback video;
    try {
        test::await(video.open(QUrl(QStringLiteral("file:///tmp/video.mp4"))));
        ADD_FAILURE() << "opening must fail";
    } catch (const UserFacingError& e) {
        EXPECT_EQ(e.message(), "Aucun lecteur vidéo sur cet appareil.");
    }
    media::setCanPlayMediaForTests(std::nullopt);
}
