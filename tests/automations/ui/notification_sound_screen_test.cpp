#include "automations/ui/notification_sound_screen.h"

#include "base/completion.h"
#include "conversation/data/media_cache.h"
#include "conversation/ui/audio_message.h"
#include "conversation/ui/media_preview.h"
#include "platform/cloud/cloud_app.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace zerya;
using data::NotificationSound;
using data::NotificationSoundRepository;
using test::waitUntil;
using ui::NotificationSoundScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

// The conversation's player is not registered here: a stand-in keeps what it was asked.
void registerStandInPlayer()
{
    // The parameters are kept as a property on a plain label, where soundPlayerAsked() reads them
    // back. Registering the name again puts the new factory in place of the old one, and the last
    // test depends on that.
    ui::registerScreen(QStringLiteral("MediaPreview"), [](const ui::ScreenArgs& args, QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setProperty("params", args.params);
        return static_cast<QWidget*>(label);
    });
}

// The host is shown and given a size up front, and the screen is its child. The screen is still
// deleted by hand in teardown, so that it goes before the cloud app is reset.
class NotificationSoundScreenTest : public ::testing::Test {
protected:
    NotificationSoundScreenTest()
    {
        registerStandInPlayer();
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        host.resize(700, 600);
        host.show();
    }
    ~NotificationSoundScreenTest() override
    {
        // A test that deletes the screen itself must set this pointer to null, or it would be
        // deleted twice here.
        delete screen;
        cloud::resetCloudApp();
    }

    // Opens the screen on the given workspace. With a workspace it returns once a sound is known,
    // which may still be the built-in one, so tests with a stored sound wait for its name as well.
    NotificationSoundScreen* open(bool isAdmin = true, std::optional<QString> tenant = QStringLiteral("t1"))
    {
        // Read before the move below, so that the later check does not rest on a moved-from value.
        const bool hasTenant = tenant.has_value();
        NotificationSoundScreen::Deps deps;
        deps.tenantId = std::move(tenant);
        deps.isAdmin = isAdmin;
        deps.documents = fixture.documents();
        // Returns whatever `picked` holds at the time of the click, so a test can set it after
        // open() and change it between two clicks.
        deps.pickFile = [this](QWidget*) { return picked; };
        deps.deleteFile = [this](std::optional<QString> url) -> QCoro::Task<void> {
            // Recorded before any waiting, so a test can see that the deletion has begun while it
            // is still held.
            deleted << url.value_or(QStringLiteral("(aucune)"));
            // The local copy keeps the Completion alive while the coroutine is suspended. With no
            // Completion set, the deletion ends at once.
            if (const std::shared_ptr<Completion> hold = held)
                co_await Completion::wait(hold);
        };
        deps.configureDevice = [this](bool enabled, std::optional<QString> url) -> QCoro::Task<void> {
            configured << QStringLiteral("%1 %2").arg(enabled ? "on" : "off", url.value_or(QStringLiteral("-")));
            co_return;
        };
        screen = new NotificationSoundScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        // Without a workspace there is no sound to load, and this wait would run to its timeout.
        if (hasTenant)
            waitUntil([&] { return screen->sound().has_value(); });
        return screen;
    }

    template<class W>
    W* child(const char* name) const
    {
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
    // Checks that the widget exists and is not hidden within the screen. child() alone also finds
    // hidden widgets.
    bool shown(const char* name) const
    {
        auto* w = child<QWidget>(name);
        return w && w->isVisibleTo(screen);
    }
    QString snack() const
    {
        SnackBar* bar = SnackBar::current(screen);
        return bar ? bar->message() : QString();
    }
    // Call this only after an action that shows a snack bar: unlike snack(), it does not check for
    // null.
    SnackKind snackKind() const { return SnackBar::current(screen)->kind(); }
    // Reads the sound from the workspace document with the server as source. The map is empty when
    // the field is absent, which the tests read as "the built-in sound is in use".
    QVariantMap stored() const
    {
        return test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).get(cloud::Source::Server))
            .data.value(QStringLiteral("notifySound"))
            .toMap();
    }
    // Merges a switched-on sound into the workspace document, leaving its other fields alone.
    void storeSound(const QString& name, const QString& url)
    {
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).set(
            {{QStringLiteral("notifySound"), QVariantMap{{"name", name}, {"url", url}, {"enabled", true}}}}, true));
    }
    // Clicks and waits for the action to end.
    void clickAndSettle(QAbstractButton* button)
    {
        // Listens before the click, because the action may end within it, as a refusal can.
        QSignalSpy spy(screen, &NotificationSoundScreen::settled);
        button->click();
        ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }));
        // Runs the events still queued after the signal, so that the checks see the widgets up to
        // date.
        test::drainEvents();
    }

    test::CloudFixture fixture;
    QWidget host;
    NotificationSoundScreen* screen = nullptr;
    std::optional<NotificationSoundScreen::ChosenFile> picked;
    QStringList deleted;
    QStringList configured;
    std::shared_ptr<Completion> held; // set: deleting a file waits for it
};

// What the screen asked the player for: its type and URL, or nothing.
QStringList soundPlayerAsked(const NotificationSoundScreen* screen)
{
    const QWidget* player = screen->player();
    if (!player)
        return {};
    const QVariantMap params = player->property("params").toMap();
    return {params.value("type").toString(), params.value("url").toString()};
}

// "cloche.MP3" shows that case is ignored and "a.b.m4a" that the text after the last dot decides.
// An extension outside the known ones, such as flac, and a name without a dot both give the
// generic type.
TEST(NotificationSoundScreenMime, ComesFromTheLastExtension)
{
    struct Case {
        const char* name;
        const char* mime;
    };
    for (const Case& c : {Case{"cloche.MP3", "audio/mpeg"}, Case{"a.b.m4a", "audio/mp4"}, Case{"x.aac", "audio/mp4"},
                          Case{"x.ogg", "audio/ogg"}, Case{"x.wav", "audio/wav"}, Case{"x.flac", "application/octet-stream"},
                          Case{"sans-point", "application/octet-stream"}}) {
        EXPECT_EQ(NotificationSoundScreen::mimeTypeFor(QString::fromLatin1(c.name)), QString::fromLatin1(c.mime))
            << c.name;
    }
}

// Starts with no stored sound, saves a first file, then a second. The built-in sound must not be
// deleted when it is replaced, but the workspace's own file must be.
TEST_F(NotificationSoundScreenTest, DefaultSoundThenAChosenWavThenAnotherReplacesIt)
{
    open();
    EXPECT_TRUE(shown("soundCard"));
    EXPECT_EQ(child<QLabel>("soundName")->toolTip(), "Son Zerya (par défaut)");
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());
    EXPECT_EQ(child<QPushButton>("soundChoose")->text(), "Changer le son");
    EXPECT_TRUE(shown("soundDelete"));
    EXPECT_FALSE(shown("soundBusy"));
    EXPECT_EQ(soundPlayerAsked(screen), (QStringList{"audio", NotificationSoundRepository::defaultSoundUrl()}))
        << "the conversation's audio player, by name";
    EXPECT_TRUE(shown("soundPlayer"));

    // A 4 MB wav while the built-in sound is current: nothing to delete.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("alerte.wav"), QByteArray(4 * 1024 * 1024, 'w')};
    // The file is 4 * 1024 * 1024 = 4,194,304 bytes, large but still under the limit, so the save
    // is expected to go through.
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(snack(), "Son enregistré ✅");
    EXPECT_EQ(snackKind(), SnackKind::Success);
    // Kept for the second half, where this same URL must be the one deleted.
    const QString first = stored().value("url").toString();
    EXPECT_EQ(stored().value("name"), "alerte.wav");
    EXPECT_EQ(stored().value("enabled"), true);
    // The type is read back from the stored file, found through its URL, so this covers both the
    // upload and the type derived from the ".wav" name.
    EXPECT_EQ(test::await(fixture.storage()->metadata(fixture.storage()->pathFromUrl(first))).contentType, "audio/wav");
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(configured, QStringList{"on " + first});
    // The label follows the stored sound and may change after the action has settled, hence the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("soundName")->toolTip() == "alerte.wav"; }));
    EXPECT_EQ(soundPlayerAsked(screen), (QStringList{"audio", first})) << "the player follows the new sound";
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());
    EXPECT_FALSE(screen->busy());

    // Replacing the workspace's own sound deletes its file.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("cloche.mp3"), QByteArray(1000, 'm')};
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(deleted, QStringList{first});
    // The second file gets a URL of its own. If both shared one, deleting the old file would take
    // the new sound with it.
    EXPECT_NE(stored().value("url").toString(), first);
}

// The system's picker gives a path: the file is measured before it is read,
// then read off the UI thread.
TEST_F(NotificationSoundScreenTest, APickedFileIsMeasuredThenReadOffTheUiThread)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    // open() is content with any sound. This waits for the stored one, so that the actions below
    // start from it.
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));
    QTemporaryDir dir;
    const QString heavy = dir.filePath(QStringLiteral("gros.mp3"));
    {
        // The inner scope closes the file before the screen looks at it.
        QFile file(heavy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(NotificationSoundScreen::kMaxBytes + 1)); // sparse: the disk holds no such bytes
    }
    // The bytes are empty and only the path is set, so a size check on the bytes would see 0 and
    // let the file through. The refusal shows that the file itself was measured.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("gros.mp3"), {}, heavy};
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(snack(), "Fichier trop lourd (max 5 Mo).");
    EXPECT_EQ(stored().value("url"), "https://h/perso.mp3");
    EXPECT_FALSE(screen->busy());

    // Its bytes come only when the test, on the UI thread, hands them over.
    test::HeldFile held(dir.filePath(QStringLiteral("cloche.mp3")));
    ASSERT_TRUE(held.made());
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("cloche.mp3"), {}, held.path()};
    // clickAndSettle() cannot serve here, because the bytes must be handed over between the start
    // of the action and its end.
    QSignalSpy settled(screen, &NotificationSoundScreen::settled);
    // The call runs up to its first wait before returning, so busy() can be checked on the next
    // line without running events.
    auto choosing = screen->chooseSound();
    EXPECT_TRUE(screen->busy()) << "busy while the file is read";
    // A read on the UI thread would block the very thread that has to release the bytes, and the
    // test could not get past this point.
    ASSERT_TRUE(held.release(QByteArray(1000, 'm')));
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    EXPECT_EQ(snack(), "Son enregistré ✅");
    EXPECT_EQ(stored().value("name"), "cloche.mp3");
    const QString url = stored().value("url").toString();
    // The uploaded size equals the 1000 bytes released, so the content came from the path and not
    // from the empty byte array.
    EXPECT_EQ(test::await(fixture.storage()->metadata(fixture.storage()->pathFromUrl(url))).size, 1000);
    EXPECT_FALSE(screen->busy());
}

// Goes through four failures in a row on one screen: a file that is too large, a refused upload, a
// refused switch change and a refused deletion. The stored sound must outlast them.
TEST_F(NotificationSoundScreenTest, RefusalsAndFailuresShowInRed)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));

    // Over 5 MB: refused before any upload.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("gros.mp3"),
                                                 QByteArray(NotificationSoundScreen::kMaxBytes + 1, 'x')};
    // Same limit as for a picked path, this time with the bytes already in memory and one byte
    // over.
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(snack(), "Fichier trop lourd (max 5 Mo).");
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    EXPECT_EQ(stored().value("url"), "https://h/perso.mp3");

    // The upload is refused: nothing saved, nothing deleted, not busy any more.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/config"));
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("petit.mp3"), QByteArray(100, 'x')};
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(snack(), "Échec du téléversement du son.");
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    EXPECT_EQ(stored().value("url"), "https://h/perso.mp3");
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(configured.isEmpty());
    EXPECT_FALSE(screen->busy());
    // The button has to be usable again, or the user could not retry after a failure.
    EXPECT_TRUE(child<QPushButton>("soundChoose")->isEnabled());

    // A refused switch change: red snack bar, and the switch shows the stored value again.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1"));
    clickAndSettle(child<ui::ToggleSwitch>("soundSwitch"));
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    // The click had turned the switch off on screen, so finding it on shows that it was set back.
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());

    // A refused deletion is reported too.
    clickAndSettle(child<QPushButton>("soundDelete"));
    EXPECT_EQ(snack(), "Échec de la suppression du son.");
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    // The file must stay when the document cannot be changed, because the document still refers to
    // it.
    EXPECT_TRUE(deleted.isEmpty());
}

// Switching off keeps the sound and its player on the card, while deleting removes the stored
// field, the file and the device's sound.
TEST_F(NotificationSoundScreenTest, SwitchWritesTheFlagAndDeleteGoesBackToTheDefault)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));

    clickAndSettle(child<ui::ToggleSwitch>("soundSwitch"));
    EXPECT_EQ(stored().value("enabled"), false);
    // The displayed state comes back from the store and may trail the write, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !child<ui::ToggleSwitch>("soundSwitch")->isChecked(); }));
    EXPECT_TRUE(shown("soundCard")) << "the card keeps the sound and its player";
    EXPECT_TRUE(shown("soundPlayer"));

    clickAndSettle(child<QPushButton>("soundDelete"));
    EXPECT_EQ(snack(), "Son supprimé.");
    EXPECT_EQ(deleted, QStringList{"https://h/perso.mp3"});
    // One entry in total: the deletion configured the device as off with no URL, and the switch
    // change before it made no such call.
    EXPECT_EQ(configured, QStringList{"off -"});
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("soundName")->toolTip() == "Son Zerya (par défaut)"; }));

    // Deleting while the built-in sound is current deletes no file.
    clickAndSettle(child<QPushButton>("soundDelete"));
    // Still the single entry from the first deletion. The built-in sound belongs to no workspace,
    // so its URL must not be passed on.
    EXPECT_EQ(deleted.size(), 1);
}

// Closes the screen in the middle of a deletion. The remaining steps must not depend on the screen
// object, or the device would keep a sound whose file is gone.
TEST_F(NotificationSoundScreenTest, ADeletionGoesToItsEndOnceTheScreenIsClosed)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));
    held = std::make_shared<Completion>();
    // A plain click, because settled cannot be awaited while the file deletion is held.
    child<QPushButton>("soundDelete")->click();
    // Makes sure the coroutine has reached the held step before the screen is deleted.
    ASSERT_TRUE(waitUntil([&] { return !deleted.isEmpty(); }));
    delete screen;
    screen = nullptr;
    // Resumes the deletion with the screen gone. The device call recorded next comes after that
    // step, so it proves that the rest ran.
    held->finish();
    EXPECT_TRUE(waitUntil([&] { return configured == QStringList{"off -"}; }));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(NotificationSoundScreenTest, WithoutWorkspaceOrRightsNothingIsWritten)
{
    open(true, std::nullopt);
    EXPECT_TRUE(shown("soundNoWorkspace"));
    EXPECT_EQ(child<QLabel>("soundNoWorkspace")->text(), "Aucune entreprise.");
    EXPECT_FALSE(shown("soundChoose"));
    // Deleted by hand because open() overwrites the pointer without freeing the earlier screen.
    delete screen;
    screen = nullptr;

    open(false);
    EXPECT_TRUE(shown("soundReadOnly"));
    for (const char* name : {"soundSwitch", "soundChoose", "soundDelete"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("x.mp3"), QByteArray(10, 'x')};
    // Calls the action directly with a file ready, past the disabled button. It must finish
    // without a write, so the check is made on the store.
    test::await(screen->chooseSound());
    EXPECT_TRUE(stored().isEmpty());
}

} // namespace

// The screen as a person sees it, with the conversation's real player over a
// sound already on the device.
TEST_F(NotificationSoundScreenTest, ShotWithTheConversationPlayer)
{
    QTemporaryDir dir;
    // Lives in a temporary folder and is captured by reference below, so the screen and the
    // registration that use it must both be replaced before this test returns.
    conversation::MediaCache cache{dir.path()};
    const QUrl url(NotificationSoundRepository::defaultSoundUrl());
    // The cache path may lie in a folder that does not exist yet, and opening a file does not
    // create one.
    QDir().mkpath(QFileInfo(cache.pathFor(url)).path());
    QFile file(cache.pathFor(url));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Filler bytes under the built-in sound's cache path make the player find its file already on
    // the device.
    file.write(QByteArray(2048, 'a'));
    file.close();
    ui::registerScreen(QStringLiteral("MediaPreview"), [&cache](const ui::ScreenArgs& args, QWidget* parent) {
        const QVariantMap& p = args.params;
        return static_cast<QWidget*>(new conversation::MediaPreview(
            p.value("type").toString(), QUrl(p.value("url").toString()), p.value("fileName").toString(),
            std::nullopt, std::nullopt, parent, &cache));
    });
    // No sound is stored, so the screen asks for the built-in URL, the one cached above.
    open();
    ASSERT_NE(screen->player(), nullptr);
    EXPECT_NE(screen->player()->findChild<conversation::AudioMessage*>(), nullptr);
    test::shootWidget(screen, "notification_sound");
    // The player inside the screen holds a pointer to the local cache, so the screen has to go
    // before the cache does.
    delete screen;
    screen = nullptr;
    registerStandInPlayer(); // the cache above goes with this test
}
