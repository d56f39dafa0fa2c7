#include "campaigns/state/ad_copy_writer.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_network.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::AdCopyWriter;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The id ends up in the writer's copyId and the accroche in the copyReceived signal; the tests
// below compare these two values.
const QVariantMap kWriterCopy{{"id", "copie-1"},
                              {"accroche", "Comptable en 3 mois."},
                              {"whatsapp", "Bonjour ! C'est pour vous ?"},
                              {"objet", "Inscriptions ouvertes"},
                              {"courriel", "Madame, Monsieur, …"}};

class AdCopyWriterTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and the client holds a plain pointer to its network, so a
    // writer must not outlive the test that made it.
    std::unique_ptr<AdCopyWriter> make()
    {
        AdCopyWriter::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        deps.repository = data::AdCopyRepository(data::CallableClient(server.url(), nullptr, &network));
        deps.loadBranches = []() -> QCoro::Task<QList<models::City>> { co_return {}; };
        deps.upload = [this](QByteArray bytes, QString name, QString, QString, QString) -> QCoro::Task<QString> {
            // Logged before any wait, so a held upload is already listed. Ten bytes named
            // avant.jpg give "avant.jpg 10".
            uploads << name + QStringLiteral(" ") + QString::number(bytes.size());
            // The local copy keeps the Completion alive in the coroutine's own frame while it is
            // suspended. With no hold set, the upload returns without waiting.
            const std::shared_ptr<Completion> wait = holdUpload;
            if (wait)
                co_await Completion::wait(wait);
            co_return QStringLiteral("https://stockage.test/") + name;
        };
        deps.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            // An absent URL is logged as an empty string, so a deletion asked for without a medium
            // would still show in the list.
            deleted << url.value_or(QString());
            co_return;
        };
        return std::make_unique<AdCopyWriter>(std::move(deps));
    }
    // Each match overwrites the one before, which leaves the latest request. A function never
    // called gives an empty map.
    QVariantMap lastCall(const QString& function) const
    {
        QVariantMap last;
        for (const auto& request : server.requests())
            if (request.function == function)
                last = request.data.toMap();
        return last;
    }

    FakeFunctionsServer server;
    test::WatchedNetwork network;
    QStringList uploads;
    QStringList deleted;
    std::shared_ptr<Completion> holdUpload;
};

} // namespace

// The copy asked from a description, then its rewrite from the user's own
// version: each reply goes to the fields with what it answers; a failure
// is said in the server's words and keeps what was written.
TEST_F(AdCopyWriterTest, WritesThenRewritesTheUsersVersion)
{
    server.on("generateAdCopy", [](const auto&) { return Reply::ok(kWriterCopy); });
    auto writer = make();
    QList<std::pair<QString, bool>> received;
    QObject::connect(writer.get(), &AdCopyWriter::copyReceived, writer.get(),
                     [&](const models::AdCopy& copy, bool rewrite) { received.append({copy.accroche, rewrite}); });

    // The writer starts in article mode with no article chosen, so the title alone is not enough
    // and the request is refused before it reaches the server.
    await(writer->generate(QStringLiteral("Formation"), QString()));
    EXPECT_EQ(writer->state().error, "Choisissez un article, ou passez en « Décrire moi-même ».");
    EXPECT_EQ(server.callCount("generateAdCopy"), 0);

    writer->setArticleMode(false);
    writer->setObjectif(state::AdObjectif::Promotion);
    await(writer->generate(QStringLiteral("Formation"), QStringLiteral("Places limitées")));
    const QVariantMap asked = lastCall("generateAdCopy");
    EXPECT_EQ(asked.value("article"), "Formation");
    EXPECT_EQ(asked.value("objectif"), "promotion");
    EXPECT_EQ(asked.value("description"), "Places limitées");
    EXPECT_EQ(received, (QList<std::pair<QString, bool>>{{"Comptable en 3 mois.", false}}));
    EXPECT_TRUE(writer->state().written);
    EXPECT_FALSE(writer->state().generating);
    EXPECT_EQ(writer->state().copyId, "copie-1");

    // Differs from the accroche the server sent, so the check on "precedent" can tell the user's
    // text from the writer's last reply.
    models::AdCopy mine;
    mine.accroche = QStringLiteral("Ma version");
    server.on("generateAdCopy", [](const auto&) { return Reply::error("INTERNAL", "Le modèle ne répond pas.", 500); });
    await(writer->rewrite(QStringLiteral("Plus court"), mine));
    EXPECT_EQ(writer->state().error, "Le modèle ne répond pas.");
    EXPECT_FALSE(writer->state().generating);
    // Still one entry: the failed rewrite emitted no copy that could replace the user's text.
    EXPECT_EQ(received.size(), 1);

    // Replaces the failing handler and leaves out the id, to show that copyId survives a reply
    // without one.
    server.on("generateAdCopy", [](const auto&) { return Reply::ok(QVariantMap{{"accroche", "Court."}}); });
    await(writer->rewrite(QStringLiteral("Plus court"), mine));
    EXPECT_EQ(lastCall("generateAdCopy").value("precedent").toMap().value("accroche"), "Ma version");
    EXPECT_EQ(received.last(), (std::pair<QString, bool>{"Court.", true}));
    EXPECT_EQ(writer->state().error, "");
    EXPECT_EQ(writer->state().copyId, "copie-1") << "a copy without id keeps the earlier one";
}

// A file on disk is read off the UI thread: while it holds its bytes back
// the writer is uploading and the event loop runs; the earlier medium goes
// once the new one is stored.
TEST_F(AdCopyWriterTest, AttachesAFileReadOffTheUiThread)
{
    auto writer = make();
    // Bytes given directly, with an empty path. This first medium is what the second attach has to
    // replace.
    await(writer->attach({QStringLiteral("avant.jpg"), QByteArray(10, 'x'), {}}));
    ASSERT_EQ(writer->state().mediaUrl, "https://stockage.test/avant.jpg");

    QTemporaryDir dir;
    test::HeldFile held(dir.filePath("photo.jpg"));
    ASSERT_TRUE(held.made());
    // Empty bytes with a path make the writer read the file. The task runs up to its first
    // suspension without being awaited, which is why uploading can be checked on the next line.
    QCoro::Task<void> attaching = writer->attach({QStringLiteral("photo.jpg"), {}, held.path()});
    EXPECT_TRUE(writer->state().uploading);
    // Must come before the await, since the attach cannot finish until the file yields its bytes.
    ASSERT_TRUE(held.release(QByteArray(2048, 'p')));
    await(std::move(attaching));
    EXPECT_FALSE(writer->state().uploading);
    EXPECT_EQ(writer->state().mediaUrl, "https://stockage.test/photo.jpg");
    EXPECT_EQ(writer->state().mediaType, "image/jpeg");
    EXPECT_EQ(writer->state().mediaSize, 2048);
    EXPECT_EQ(uploads, (QStringList{"avant.jpg 10", "photo.jpg 2048"}));
    // One entry for two attaches: the first had no earlier medium to delete.
    EXPECT_EQ(deleted, QStringList{"https://stockage.test/avant.jpg"});
}

// Destroyed while its upload is out (the screen closed): the flow ends as
// OwnerGone and touches nothing.
TEST_F(AdCopyWriterTest, DestroyedWhileUploadingTheFlowEndsAsOwnerGone)
{
    // Set before attach, because the upload callback reads the hold when it starts.
    holdUpload = std::make_shared<Completion>();
    auto writer = make();
    QCoro::Task<void> attaching = writer->attach({QStringLiteral("photo.jpg"), QByteArray(10, 'x'), {}});
    ASSERT_TRUE(writer->state().uploading);
    // The order matters: the writer goes first, then the upload finishes, so the flow resumes with
    // its owner already destroyed.
    writer.reset();
    holdUpload->finish();
    EXPECT_THROW(await(std::move(attaching)), OwnerGone);
    EXPECT_TRUE(deleted.isEmpty());
}
