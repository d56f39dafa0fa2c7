#include "automations/ui/notification_sound_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/media/sound_player.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "widgets/snack_bar.h"
#include "widgets/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using data::NotificationSound;
using data::NotificationSoundRepository;
using test::waitUntil;
using ui::NotificationSoundScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

class SoundScreenPlayer final : public media::SoundPlayer {
public:
    explicit SoundScreenPlayer(QStringList* played) : m_played(played) {}
    void stop() override {}
    void play(const QUrl& source) override { *m_played << source.toString(); }

private:
    QStringList* m_played;
};

class NotificationSoundScreenTest : public ::testing::Test {
protected:
    NotificationSoundScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        host.resize(700, 600);
        host.show();
    }
    ~NotificationSoundScreenTest() override
    {
        delete screen;
        cloud::resetCloudApp();
    }

    NotificationSoundScreen* open(bool isAdmin = true, std::optional<QString> tenant = QStringLiteral("t1"))
    {
        const bool hasTenant = tenant.has_value();
        NotificationSoundScreen::Deps deps;
        deps.tenantId = std::move(tenant);
        deps.isAdmin = isAdmin;
        deps.documents = fixture.documents();
        deps.pickFile = [this](QWidget*) { return picked; };
        deps.deleteFile = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QStringLiteral("(aucune)"));
            co_return;
        };
        deps.configureDevice = [this](bool enabled, std::optional<QString> url) -> QCoro::Task<void> {
            configured << QStringLiteral("%1 %2").arg(enabled ? "on" : "off", url.value_or(QStringLiteral("-")));
            co_return;
        };
        deps.makePlayer = [this] { return std::make_unique<SoundScreenPlayer>(&played); };
        screen = new NotificationSoundScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        if (hasTenant)
            waitUntil([&] { return screen->sound().has_value(); });
        return screen;
    }

    template<class W>
    W* child(const char* name) const
    {
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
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
    SnackKind snackKind() const { return SnackBar::current(screen)->kind(); }
    QVariantMap stored() const
    {
        return test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).get(cloud::Source::Server))
            .data.value(QStringLiteral("notifySound"))
            .toMap();
    }
    void storeSound(const QString& name, const QString& url)
    {
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).set(
            {{QStringLiteral("notifySound"), QVariantMap{{"name", name}, {"url", url}, {"enabled", true}}}}, true));
    }
    // Clicks and waits for the action to end.
    void clickAndSettle(QAbstractButton* button)
    {
        QSignalSpy spy(screen, &NotificationSoundScreen::settled);
        button->click();
        ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }));
        test::drainEvents();
    }

    test::CloudFixture fixture;
    QWidget host;
    NotificationSoundScreen* screen = nullptr;
    std::optional<NotificationSoundScreen::ChosenFile> picked;
    QStringList deleted;
    QStringList configured;
    QStringList played;
};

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

TEST_F(NotificationSoundScreenTest, DefaultSoundThenAChosenWavThenAnotherReplacesIt)
{
    open();
    EXPECT_TRUE(shown("soundCard"));
    EXPECT_EQ(child<QLabel>("soundName")->toolTip(), "Son Zerya (par défaut)");
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());
    EXPECT_EQ(child<QPushButton>("soundChoose")->text(), "Changer le son");
    EXPECT_TRUE(shown("soundDelete"));
    EXPECT_FALSE(shown("soundBusy"));
    child<QToolButton>("soundPlay")->click();
    EXPECT_EQ(played, QStringList{NotificationSoundRepository::defaultSoundUrl()});

    // A 4 MB wav while the built-in sound is current: nothing to delete.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("alerte.wav"), QByteArray(4 * 1024 * 1024, 'w')};
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(snack(), "Son enregistré ✅");
    EXPECT_EQ(snackKind(), SnackKind::Success);
    const QString first = stored().value("url").toString();
    EXPECT_EQ(stored().value("name"), "alerte.wav");
    EXPECT_EQ(stored().value("enabled"), true);
    EXPECT_EQ(test::await(fixture.storage()->metadata(fixture.storage()->pathFromUrl(first))).contentType, "audio/wav");
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(configured, QStringList{"on " + first});
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("soundName")->toolTip() == "alerte.wav"; }));
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());
    EXPECT_FALSE(screen->busy());

    // Replacing the workspace's own sound deletes its file.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("cloche.mp3"), QByteArray(1000, 'm')};
    clickAndSettle(child<QPushButton>("soundChoose"));
    EXPECT_EQ(deleted, QStringList{first});
    EXPECT_NE(stored().value("url").toString(), first);
}

TEST_F(NotificationSoundScreenTest, RefusalsAndFailuresShowInRed)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));

    // Over 5 MB: refused before any upload.
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("gros.mp3"),
                                                 QByteArray(NotificationSoundScreen::kMaxBytes + 1, 'x')};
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
    EXPECT_TRUE(child<QPushButton>("soundChoose")->isEnabled());

    // A refused switch change: red snack bar, and the switch shows the stored value again.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1"));
    clickAndSettle(child<ui::ToggleSwitch>("soundSwitch"));
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    EXPECT_TRUE(child<ui::ToggleSwitch>("soundSwitch")->isChecked());

    // A refused deletion is reported too.
    clickAndSettle(child<QPushButton>("soundDelete"));
    EXPECT_EQ(snack(), "Échec de la suppression du son.");
    EXPECT_EQ(snackKind(), SnackKind::Failure);
    EXPECT_TRUE(deleted.isEmpty());
}

TEST_F(NotificationSoundScreenTest, SwitchWritesTheFlagAndDeleteGoesBackToTheDefault)
{
    storeSound(QStringLiteral("perso.mp3"), QStringLiteral("https://h/perso.mp3"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->sound()->name == "perso.mp3"; }));

    clickAndSettle(child<ui::ToggleSwitch>("soundSwitch"));
    EXPECT_EQ(stored().value("enabled"), false);
    ASSERT_TRUE(waitUntil([&] { return !child<ui::ToggleSwitch>("soundSwitch")->isChecked(); }));
    EXPECT_TRUE(shown("soundCard")) << "the card keeps the sound and its player";
    EXPECT_TRUE(shown("soundPlay"));

    clickAndSettle(child<QPushButton>("soundDelete"));
    EXPECT_EQ(snack(), "Son supprimé.");
    EXPECT_EQ(deleted, QStringList{"https://h/perso.mp3"});
    EXPECT_EQ(configured, QStringList{"off -"});
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("soundName")->toolTip() == "Son Zerya (par défaut)"; }));

    // Deleting while the built-in sound is current deletes no file.
    clickAndSettle(child<QPushButton>("soundDelete"));
    EXPECT_EQ(deleted.size(), 1);
}

TEST_F(NotificationSoundScreenTest, WithoutWorkspaceOrRightsNothingIsWritten)
{
    open(true, std::nullopt);
    EXPECT_TRUE(shown("soundNoWorkspace"));
    EXPECT_EQ(child<QLabel>("soundNoWorkspace")->text(), "Aucune entreprise.");
    EXPECT_FALSE(shown("soundChoose"));
    delete screen;
    screen = nullptr;

    open(false);
    EXPECT_TRUE(shown("soundReadOnly"));
    for (const char* name : {"soundSwitch", "soundChoose", "soundDelete"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    picked = NotificationSoundScreen::ChosenFile{QStringLiteral("x.mp3"), QByteArray(10, 'x')};
    test::await(screen->chooseSound());
    EXPECT_TRUE(stored().isEmpty());
}

} // namespace
