/*
 * Checks attachment downloads against a loopback HTTP server and a storage fixture, along with
 * which addresses are accepted and how a local file path is built from a URL. Download tests fill
 * a TelechargementPieceJointe, run it to its end, then look both at the failure's text and at the
 * files left in a fresh temporary folder. The timeout test swaps in a virtual clock, so its long
 * wait is stepped by hand. The address tests run with a cloud app installed around the storage
 * fixture, whose own download URL is among the accepted addresses.
 */
#include "base/clock.h"
#include "base/errors.h"
#include "mail/services/adresse_sure.h"
#include "mail/services/attachment_download.h"
#include "platform/cloud/cloud_app.h"
#include "platform/paths/standard_paths.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/mail/services/attachment_site.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::services;

namespace {

class AttachmentDownloadTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a path built
    // from a folder that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString target(const QString& name = QStringLiteral("piece.pdf")) const { return dir.filePath(name); }
    // Hidden files count too, so a leftover whose name starts with a dot would also be seen.
    QStringList filesLeft() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The failure's text; empty when the download went through.
    QString run(TelechargementPieceJointe demande)
    {
        // Only UserFacingError becomes text; another kind of exception goes on to the test and
        // fails it. Callers read an empty result as success.
        try {
            test::await(telechargerPieceJointe(std::move(demande)));
            return {};
        } catch (const UserFacingError& error) {
            return error.message();
        }
    }

    QTemporaryDir dir;
    // Declared after dir, so the server is stopped before the folder is removed.
    test::AttachmentSite site;
};

TEST_F(AttachmentDownloadTest, AWholeFileLandsAtItsPathWithItsProgress)
{
    QList<double> steps;
    TelechargementPieceJointe demande;
    demande.url = site.url(QStringLiteral("/piece.pdf"));
    demande.chemin = target();
    // The callback holds a reference to steps; run() waits for the download's end, so the list
    // outlives the calls made during it.
    demande.progression = [&steps](double p) { steps << p; };
    EXPECT_EQ(run(demande), QString());

    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), test::AttachmentSite::fileBody());
    // Fatal, because last() below needs at least one element.
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_DOUBLE_EQ(steps.last(), 1.0);
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("piece.pdf")}); // no temporary file beside it
}

TEST_F(AttachmentDownloadTest, AFailureLeavesNoFileNotEvenAnEarlierOne)
{
    struct Case {
        const char* path;
        const char* failure;
    };
    // Two ways to fail: a status that refuses the request, and a body that stops after 1000 of the
    // 100000 bytes announced, when part of the file may already have been received.
    const Case cases[] = {
        {"/absent", "HTTP 404"},
        {"/coupe", ""}, // the network's or our own words: only "no file" matters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TelechargementPieceJointe demande;
        demande.url = site.url(QString::fromUtf8(c.path));
        demande.chemin = target();
        const QString failure = run(demande);
        EXPECT_FALSE(failure.isEmpty());
        if (*c.failure) {
            EXPECT_EQ(failure, QString::fromUtf8(c.failure));
        }
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(u' ').toStdString();
    }
}

TEST_F(AttachmentDownloadTest, ProgressNeedsAKnownSize)
{
    struct Case {
        qint64 size; // the attachment's own
        bool reported;
    };
    // The stream gives no length: only the attachment's size gives a fraction,
    // kept within 1 when the size was understated.
    const Case cases[] = {{0, false}, {test::AttachmentSite::kStreamPart, true}};
    // The stream sends two parts. With one part given as the size, the plain fraction would end at
    // 20000 / 10000 = 2, so the upper bound checked below is really put to the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        QList<double> steps;
        TelechargementPieceJointe demande;
        demande.url = site.url(QStringLiteral("/flux"));
        // Each case writes its own file, flux-0 then flux-10000, so the size read below belongs to
        // this round.
        demande.chemin = target(QStringLiteral("flux-%1").arg(c.size));
        demande.tailleAttendue = c.size;
        demande.progression = [&steps](double p) { steps << p; };
        EXPECT_EQ(run(demande), QString());
        EXPECT_EQ(QFileInfo(demande.chemin).size(), qint64(2 * test::AttachmentSite::kStreamPart));
        // With a size of 0 the callback must not be called even once, not even to announce the
        // end.
        EXPECT_EQ(!steps.isEmpty(), c.reported);
        for (double p : steps)
            EXPECT_TRUE(p > 0 && p <= 1.0) << p;
    }
}

TEST_F(AttachmentDownloadTest, NoAnswerInTimeFailsOnTheClock)
{
    // The clock is replaced before the download starts, so the download's deadline is counted in
    // virtual time.
    VirtualClock clock;
    ScopedClock scoped(clock);
    TelechargementPieceJointe demande;
    demande.url = site.url(QStringLiteral("/retenu?avant"));
    demande.chemin = target();
    QString failure;
    // Started directly rather than through run(), because the test has to look at the task while
    // it is still pending.
    auto task = telechargerPieceJointe(demande);
    // Time moves only once the request is held by the server, so what passes is time spent without
    // an answer.
    ASSERT_TRUE(test::waitUntil([this] { return site.someoneWaits(); }));
    // One millisecond short of the limit the task must still be pending, and the next one must end
    // it. The limit is left at its default, which the expected message gives as 180 s.
    clock.advance(demande.delaiReponseMs - 1);
    test::drainEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(1);
    try {
        test::await(std::move(task));
    } catch (const UserFacingError& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("pas de réponse du serveur en 180 s"));
    // Frees the held handler; the folder is looked at after that, once the request has been given
    // up.
    site.release();
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(AttachmentDownloadTest, OnlySafeAddressesAreFetched)
{
    // Three schemes that are not web ones, an empty address and one without a scheme all get the
    // same message.
    const char* refused[] = {"ftp://127.0.0.1/piece.pdf", "javascript:alert(1)", "file:///etc/passwd", "", "piece.pdf"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        TelechargementPieceJointe demande;
        demande.url = QString::fromUtf8(url);
        demande.chemin = target();
        EXPECT_EQ(run(demande), QStringLiteral("Adresse de la pièce jointe refusée."));
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST(AttachmentPath, TheSameUrlGivesTheSamePathInTheDocumentsFolder)
{
    QTemporaryDir documents;
    // Points the Documents folder at a temporary one, since cheminPieceJointe creates a subfolder
    // there.
    paths::ScopedFolder scoped(paths::Folder::Documents, documents.path());
    const QString url = QStringLiteral("https://exemple.com/pj/1");
    // Eleven special characters, one between each two letters. Each must come out as a single
    // underscore, while the dot before the extension stays.
    const QString path = cheminPieceJointe(url, QStringLiteral("a/b\\c?d%e*f:g|h\"i<j>k#l.pdf"));

    EXPECT_EQ(path, cheminPieceJointe(url, QStringLiteral("a/b\\c?d%e*f:g|h\"i<j>k#l.pdf")));
    EXPECT_NE(path, cheminPieceJointe(QStringLiteral("https://exemple.com/pj/2"), QStringLiteral("x.pdf")));
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QDir(documents.path()).filePath(QStringLiteral("zerya_pj")));
    EXPECT_TRUE(QFileInfo(info.absolutePath()).isDir()); // made when missing
    // The file name is 64 lowercase hex digits, an underscore, then the cleaned name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}_a_b_c_d_e_f_g_h_i_j_k_l\\.pdf$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    // A folder given by the caller is used as it is, with no zerya_pj level added. The section up
    // to -2 drops the last path component, which leaves the folder.
    EXPECT_EQ(cheminPieceJointe(url, QStringLiteral("x.pdf"), QStringLiteral("/ailleurs")).section(u'/', 0, -2),
              QStringLiteral("/ailleurs"));
}

class SafeAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    // The app was installed with the fixture's services, so it is reset while the fixture still
    // exists.
    void TearDown() override { cloud::resetCloudApp(); }

    QString storedUrl(const QByteArray& bytes)
    {
        const QString path = QStringLiteral("tenants/t1/emails/pj/note.txt");
        // The upload is awaited to its end before a download URL is asked for the same path.
        test::await(fixture.storage()->putData(path, bytes, QStringLiteral("text/plain"))->result());
        return test::await(fixture.storage()->downloadUrl(path));
    }

    test::CloudFixture fixture;
};

TEST_F(SafeAddressTest, WebAddressesAndTheStoragesOwnOnly)
{
    const QString stored = storedUrl("note");
    struct Case {
        QString address;
        bool kept;
    };
    const Case cases[] = {
        {QStringLiteral("https://exemple.com/a.pdf"), true},
        {QStringLiteral("  http://exemple.com/a.pdf "), true},
        {QStringLiteral("HTTPS://Exemple.com/a"), true},
        {stored, true},
        {QStringLiteral("http:///a.pdf"), false}, // no host
        {QStringLiteral("//exemple.com/a.pdf"), false},
        {QStringLiteral("ftp://exemple.com/a.pdf"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("data:text/html,<b>x</b>"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QString(), false},
    };
    // Only emptiness is compared: an empty result means refused. Spaces around the address and
    // capitals in its scheme or host do not get it refused.
    for (const Case& c : cases)
        EXPECT_EQ(!adresseSure(c.address).isEmpty(), c.kept) << c.address.toStdString();
}

TEST_F(SafeAddressTest, AStoredFileIsCopiedLikeAWebOne)
{
    QTemporaryDir dir;
    TelechargementPieceJointe demande;
    demande.url = storedUrl("contenu de la note");
    demande.chemin = dir.filePath(QStringLiteral("note.txt"));
    // Awaited without run(), so a failure is thrown out of the body and fails the test by itself.
    test::await(telechargerPieceJointe(demande));
    QFile file(demande.chemin);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("contenu de la note"));
}

} // namespace
