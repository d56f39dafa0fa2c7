/*
 * Resends a failed picture through resendUpload and reads the result back from the embedded cloud.
 * The call answers whether the message could be taken up again, while the upload itself goes on
 * afterwards, so the test polls the document for its outcome. Preferences live in a temporary file
 * for the length of each test.
 */
#include "conversation/state/upload_actions.h"

#include "inbox/state/chat_controller.h"
#include "platform/prefs/preferences.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/data/transferts.h"
#include "tests/conversation/sending_world.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace zerya;
using models::MessageStatus;

namespace {

// Sending a media again on the real repositories over the embedded backend.
class UploadActionsTest : public ::testing::Test {
protected:
    void SetUp() override { prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini"))); }
    // Uploads may outlast the test body. They are waited for, and their last events run, before
    // the preferences file is switched away and the folder with the pictures is removed.
    void TearDown() override
    {
        test::waitUntil([this] { return world.firestore->uploads().size() == 0; });
        test::drainEvents();
        prefs::Preferences::useFile({});
    }

    QString docPath(const QString& id) const
    {
        return QStringLiteral("tenants/t1/conversations/%1/messages/%2").arg(test::SendingWorld::kConversation, id);
    }
    // A picture of this device whose upload failed; in the cloud when `stored`.
    models::Message failedPicture(const QString& id, bool stored)
    {
        const QString local = dir.filePath(id + QStringLiteral(".png"));
        QFile file(local);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        if (stored)
            test::await(world.cloud.documents()->doc(docPath(id)).set({{"type", "image"},
                                                                       {"direction", "outgoing"},
                                                                       {"status", "failed"},
                                                                       {"mimeType", "image/png"},
                                                                       {"localPath", local}}));
        models::Message m;
        m.id = id;
        m.conversationId = test::SendingWorld::kConversation;
        m.type = models::MessageType::Image;
        m.direction = models::MessageDirection::Outgoing;
        m.status = MessageStatus::Failed;
        m.mimeType = QStringLiteral("image/png");
        m.localPath = local;
        return m;
    }

    QTemporaryDir dir;
    // Declared after the folder, hence destroyed before it, so the repositories never outlive the
    // files they send.
    test::SendingWorld world;
};

} // namespace

TEST_F(UploadActionsTest, AFailedPictureGoesUpAgainAndAMessageTheCloudLostIsRefused)
{
    EXPECT_TRUE(test::await(conversation::resendUpload(world.chat.get(), failedPicture(QStringLiteral("m1"), true))));
    // A true answer does not mean the upload has ended. The document is read again until its
    // status is back to pending and it has a media URL.
    ASSERT_TRUE(test::waitUntil([&] {
        const QVariantMap m = test::await(world.cloud.documents()->doc(docPath(QStringLiteral("m1"))).get()).data;
        return m.value("status") == "pending" && !m.value("mediaUrl").toString().isEmpty();
    }));
    EXPECT_EQ(world.cloudMessages().size(), 1) << "the same message, not a copy";

    // Its document is gone from the cloud: nothing goes up, and the caller is told.
    EXPECT_FALSE(test::await(conversation::resendUpload(world.chat.get(), failedPicture(QStringLiteral("m2"), false))));
    // Still one: the refused m2 did not create a document in place of the lost one.
    EXPECT_EQ(world.cloudMessages().size(), 1);
}
