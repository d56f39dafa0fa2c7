/*
 * Checks how quick replies are saved, deleted and watched for workspace t1, against fake cloud
 * services. The tests write through the repository or place raw documents with put, then read the
 * collection back with replies to see what was really stored. Shortcuts have to be unique across
 * the quickReplies and templateMeta collections, so the tests fill both. The fixture also installs
 * its services as the global cloud app, because uploadConfigFile is called without any service
 * argument.
 */
#include "sync/data/quick_reply_repository.h"

#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::QuickReplyRepository;
using models::AutoMediaType;
using models::AutoMessageContent;
using models::QuickReply;
using test::await;

namespace {

class QuickReplyRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    // The installed app is global, so it has to be removed before the fixture that owns its
    // services goes away.
    void TearDown() override { cloud::resetCloudApp(); }

    QList<cloud::DocumentSnapshot> replies() const
    {
        return await(fixture.documents()->collection(QStringLiteral("tenants/t1/quickReplies")).get()).docs;
    }
    void put(const QString& path, const QVariantMap& data) const
    {
        await(fixture.documents()->doc(path).set(data));
    }

    static AutoMessageContent text(const QString& t)
    {
        AutoMessageContent c;
        c.text = t;
        return c;
    }

    test::CloudFixture fixture;
    // Takes its document store from fixture and must stay declared after it.
    QuickReplyRepository repository{QStringLiteral("t1"), fixture.documents()};
};

TEST_F(QuickReplyRepositoryTest, SavesANewReplyThenMergesItsEdits)
{
    AutoMessageContent withImage = text(QStringLiteral("Voici notre catalogue"));
    withImage.mediaType = AutoMediaType::Image;
    withImage.mediaUrl = QStringLiteral("https://h/catalogue.jpg");
    // No id means a new document. The shortcut "  Catalogue " is stored trimmed and in lower case,
    // as "catalogue".
    await(repository.save(withImage, true, std::nullopt, QStringLiteral("  Catalogue ")));

    QList<cloud::DocumentSnapshot> docs = replies();
    ASSERT_EQ(docs.size(), 1);
    const QString id = docs.first().id;
    QVariantMap doc = docs.first().data;
    EXPECT_EQ(doc.value("shortcut").toString(), "catalogue");
    EXPECT_EQ(doc.value("expand"), QVariant(true));
    EXPECT_EQ(doc.value("mediaUrl").toString(), "https://h/catalogue.jpg");
    // The creation time must be stored as a date, not as text or a number; it is kept here to
    // compare after the edit.
    ASSERT_EQ(doc.value("createdAt").typeId(), QMetaType::QDateTime);
    const QDateTime createdAt = doc.value("createdAt").toDateTime();

    // The media removed in the editor: every content key is written again.
    await(repository.save(withImage.withoutMedia(), false, id, QStringLiteral("CATA")));
    docs = replies();
    ASSERT_EQ(docs.size(), 1);
    doc = docs.first().data;
    EXPECT_EQ(doc.value("shortcut").toString(), "cata");
    EXPECT_EQ(doc.value("expand"), QVariant(false));
    EXPECT_EQ(doc.value("mediaType").toString(), "none");
    // The key has to be present with a null value. An edit is merged into the document, so a key
    // left out would keep the old image address.
    EXPECT_TRUE(doc.contains("mediaUrl"));
    EXPECT_TRUE(doc.value("mediaUrl").isNull());
    // An edit leaves the creation date of the first save in place.
    EXPECT_EQ(doc.value("createdAt").toDateTime(), createdAt);
}

TEST_F(QuickReplyRepositoryTest, AShortcutIsTakenByAnotherReplyOrATemplate)
{
    // One reply and one template each hold a shortcut; the cases below are checked against these
    // two.
    put(QStringLiteral("tenants/t1/quickReplies/q1"), {{"shortcut", "merci"}, {"text", "Merci !"}});
    put(QStringLiteral("tenants/t1/templateMeta/promo_noel"), {{"shortcut", "noel"}});
    struct Case {
        const char* shortcut;
        std::optional<QString> editing;
        bool taken;
    };
    // The comparison ignores case and outer spaces. The id being edited exempts just that reply:
    // q1 may keep "merci", but not take "noel" from a template. A blank shortcut is not considered
    // taken, so replies without one do not collide.
    const Case cases[] = {
        {"merci", std::nullopt, true},
        {"  MERCI ", std::nullopt, true},
        {"merci", QStringLiteral("q1"), false}, // editing it without changing its shortcut
        {"merci", QStringLiteral("q2"), true},
        {"noel", std::nullopt, true},
        {"Noel", QStringLiteral("q1"), true},
        {"bonjour", std::nullopt, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Names the shortcut in a failure message, since all cases share the same check.
        SCOPED_TRACE(c.shortcut);
        EXPECT_EQ(await(repository.shortcutTaken(QString::fromUtf8(c.shortcut), c.editing)), c.taken);
    }
}

TEST_F(QuickReplyRepositoryTest, DeletingRemovesTheFileOnlyWhenItIsInTheCloudStorage)
{
    // Puts a real object into the fake storage, so its removal can be observed and not just
    // assumed from the document.
    const QString url = await(services::uploadConfigFile(QByteArray("JPEG"), QStringLiteral(".jpg"),
                                                         QStringLiteral("quick-replies"), QStringLiteral("image/jpeg"),
                                                         QStringLiteral("t1")));
    const QString object = fixture.storage()->pathFromUrl(url);
    // Three kinds of mediaUrl: an object of this storage, an address elsewhere, and a number where
    // text is expected.
    put(QStringLiteral("tenants/t1/quickReplies/stored"), {{"shortcut", "a"}, {"mediaUrl", url}});
    put(QStringLiteral("tenants/t1/quickReplies/outside"), {{"shortcut", "b"}, {"mediaUrl", "https://ailleurs.test/b.jpg"}});
    put(QStringLiteral("tenants/t1/quickReplies/plain"), {{"shortcut", "c"}, {"mediaUrl", 7}});

    await(repository.remove(QStringLiteral("outside")));
    await(repository.remove(QStringLiteral("plain")));
    // Deleting the other two replies must succeed and must not touch the stored file; reading its
    // metadata still works.
    EXPECT_NO_THROW(await(fixture.storage()->metadata(object)));
    await(repository.remove(QStringLiteral("stored")));
    // Metadata of a deleted object throws, which is how the test sees that the file went with its
    // reply.
    EXPECT_ANY_THROW(await(fixture.storage()->metadata(object)));
    EXPECT_TRUE(replies().isEmpty());
}

TEST_F(QuickReplyRepositoryTest, WatchListsByShortcutAndSkipsUnreadableDocuments)
{
    // Written in the reverse of the expected order, so the sorting is what puts "adresse" before
    // "zut". An expand of "oui" is not a true and reads as false.
    put(QStringLiteral("tenants/t1/quickReplies/z"), {{"shortcut", "zut"}, {"text", "Z"}, {"expand", "oui"}});
    put(QStringLiteral("tenants/t1/quickReplies/a"), {{"shortcut", "adresse"}, {"text", "A"}, {"expand", true}});
    // A text that is a list makes this document unreadable; it is left out without ending the
    // stream or hiding the other two.
    put(QStringLiteral("tenants/t1/quickReplies/broken"), {{"shortcut", "b"}, {"text", QVariantList{}}});
    QList<QuickReply> last;
    // Declared after last, which its callback writes to, so the subscription ends before that list
    // is destroyed.
    Subscription sub = repository.watch().listen([&last](const QList<QuickReply>& r) { last = r; });
    ASSERT_TRUE(test::waitUntil([&] { return last.size() == 2; }));
    EXPECT_EQ(last.at(0).shortcut, "adresse");
    EXPECT_TRUE(last.at(0).expand);
    EXPECT_EQ(last.at(1).shortcut, "zut");
    EXPECT_FALSE(last.at(1).expand);
}

} // namespace
