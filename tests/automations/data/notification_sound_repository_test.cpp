/*
 * Checks how a tenant's notification sound is read, written and uploaded. The setting is the
 * notifySound map inside the tenant document; a table first runs NotificationSound::fromTenant on
 * plain maps, with no store involved. The watch test then writes through
 * NotificationSoundRepository and follows the result on its stream, each step building on the
 * state the previous one left. Uploaded files are checked in the fixture's storage by path and
 * content type.
 */
#include "automations/data/notification_sound_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::NotificationSound;
using data::NotificationSoundRepository;

namespace {

QVariantMap tenantWith(const QVariant& notifySound)
{
    QVariantMap tenant;
    tenant.insert(QStringLiteral("displayName"), QStringLiteral("Boutique"));
    tenant.insert(QStringLiteral("notifySound"), notifySound);
    return tenant;
}

QVariantMap soundMap(std::initializer_list<std::pair<const char*, QVariant>> members)
{
    QVariantMap map;
    for (const auto& [key, value] : members)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

TEST(NotificationSound, ReadsTheWorkspaceSettingWithItsDefaults)
{
    const QString defaultName = QStringLiteral("Son Zerya (par défaut)");
    const QString defaultUrl = NotificationSoundRepository::defaultSoundUrl();
    EXPECT_EQ(defaultUrl, QStringLiteral("qrc:/sound/zerya_goutte.wav"));
    struct Case {
        const char* label;
        QVariantMap tenant;
        NotificationSound expected;
    };
    // The default for enabled depends on the case: with no notifySound map the sound is on, but a
    // map without an enabled member reads as off. Name and url fall back separately, so an empty
    // url gives the default sound under the stored name "cloche.mp3".
    const Case cases[] = {
        {"missing document", {}, {true, defaultName, defaultUrl}},
        {"no field", soundMap({{"displayName", QStringLiteral("B")}}), {true, defaultName, defaultUrl}},
        {"only enabled false", tenantWith(soundMap({{"enabled", false}})), {false, defaultName, defaultUrl}},
        {"empty url keeps the name",
         tenantWith(soundMap({{"url", QString()}, {"name", QStringLiteral("cloche.mp3")}, {"enabled", true}})),
         {true, QStringLiteral("cloche.mp3"), defaultUrl}},
        {"no enabled member",
         tenantWith(soundMap({{"url", QStringLiteral("https://h/s.mp3")}, {"name", QStringLiteral("s.mp3")}})),
         {false, QStringLiteral("s.mp3"), QStringLiteral("https://h/s.mp3")}},
        {"not a map", tenantWith(QStringLiteral("cloche")), {true, defaultName, defaultUrl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NotificationSound::fromTenant(c.tenant), c.expected);
    }
}

class NotificationSoundRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // The settings the stream delivers, until `count` have come.
    QList<NotificationSound> collect(const std::function<QCoro::Task<void>()>& write, int count)
    {
        QList<NotificationSound> seen;
        Subscription sub = repository.watch().listen([&seen](const NotificationSound& s) { seen << s; });
        // The value from before the write has to arrive first; writing sooner could let the stream
        // start with the changed value, and count might not be reached.
        test::waitUntil([&] { return !seen.isEmpty(); });
        // The write comes as a function because a QCoro task starts running when it is called,
        // which must not happen before the wait above. An empty function skips the write.
        if (write)
            test::await(write());
        test::waitUntil([&] { return seen.size() >= count; });
        return seen;
    }

    test::CloudFixture fixture;
    NotificationSoundRepository repository{QStringLiteral("t1"), fixture.documents()};
};

TEST_F(NotificationSoundRepositoryTest, WritesComeBackThroughTheWatch)
{
    const QString defaultName = NotificationSoundRepository::defaultSoundName();
    const QString defaultUrl = NotificationSoundRepository::defaultSoundUrl();

    auto seen = collect([this] { return repository.setEnabled(false); }, 2);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first(), (NotificationSound{true, defaultName, defaultUrl}));
    EXPECT_EQ(seen.last(), (NotificationSound{false, defaultName, defaultUrl}));

    // The sound was off after the step before; choosing one switches it on again.
    seen = collect([this] { return repository.setSound(QStringLiteral("cloche.mp3"), QStringLiteral("https://h/c.mp3")); },
                   2);
    EXPECT_EQ(seen.last(), (NotificationSound{true, QStringLiteral("cloche.mp3"), QStringLiteral("https://h/c.mp3")}));

    seen = collect([this] { return repository.setEnabled(false); }, 2);
    EXPECT_EQ(seen.last(), (NotificationSound{false, QStringLiteral("cloche.mp3"), QStringLiteral("https://h/c.mp3")}));

    // clear() removes the whole field instead of writing the defaults into it, so they are read
    // back while notifySound is gone from the document.
    seen = collect([this] { return repository.clear(); }, 2);
    EXPECT_EQ(seen.last(), (NotificationSound{true, defaultName, defaultUrl}));
    const auto doc = test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).get());
    EXPECT_FALSE(doc.data.contains(QStringLiteral("notifySound")));
}

TEST_F(NotificationSoundRepositoryTest, UploadKeepsAPlainExtensionOrTakesOneFromTheType)
{
    struct Case {
        QString name;
        QString type;
        QString ext;
    };
    // "Alerte.MP3" keeps its ending, capitals included. "vocal" has none, so audio/aac gives .m4a
    // and audio/flac nothing. The last name has a slash after its final dot, so no extension is
    // used, not even one from the type.
    const Case cases[] = {
        {QStringLiteral("Alerte.MP3"), QStringLiteral("audio/mpeg"), QStringLiteral(".MP3")},
        {QStringLiteral("vocal"), QStringLiteral("audio/aac"), QStringLiteral(".m4a")},
        {QStringLiteral("vocal"), QStringLiteral("audio/flac"), QString()},
        {QStringLiteral("son.m/../p3"), QStringLiteral("audio/mpeg"), QString()},
    };
    const QString folder = QStringLiteral("tenants/t1/config/sound/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString url = test::await(repository.uploadSound(QByteArray("RIFF"), c.name, c.type));
        const QString path = fixture.storage()->pathFromUrl(url);
        ASSERT_TRUE(path.startsWith(folder)) << path.toStdString();
        // The folder has 24 characters and 36 more come before the extension, so ".MP3" gives 64.
        // The exact length matters when ext is empty, because endsWith() accepts an empty string
        // for any path.
        EXPECT_EQ(path.size(), folder.size() + 36 + c.ext.size());
        EXPECT_TRUE(path.endsWith(c.ext));
        EXPECT_EQ(test::await(fixture.storage()->metadata(path)).contentType, c.type);
    }
}

} // namespace
