/*
 * Checks how InvoiceSettingsController reads the invoice record, uploads logos, saves them and
 * gets rid of files that no longer serve. Logos are first written to a temporary folder, because
 * uploadLogo() takes a path, and its answer is an error text that is empty on success. The order
 * of calls matters: save() gives nothing before load() has succeeded, and a test copies logoUrl()
 * into the settings before saving them. Deletions are polled for through gone().
 */
#include "catalogue/state/invoice_settings_controller.h"

#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "tests/settings/settings_world.h"
#include "tests/support/held_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace zerya;
using state::InvoiceSettingsController;

namespace {

// A real PNG of one colour, built in memory, so that the upload's image check has something it can
// decode.
QByteArray icPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class InvoiceSettingsControllerTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    static inline const QString kPath = QStringLiteral("tenants/t1/automations/invoice");

    // Without a store of its own the controller uses the fixture's. The caller owns the result, so
    // reset() closes the page at a chosen moment.
    std::unique_ptr<InvoiceSettingsController> creer(std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        return std::make_unique<InvoiceSettingsController>(QStringLiteral("t1"),
                                                           documents ? documents : cloud.documents(), nullptr);
    }
    // The file is closed, and so flushed, when f leaves scope on return: the path handed back
    // names a complete file.
    QString fichier(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    cloud::DocumentSnapshot stored() { return test::await(cloud.documents()->doc(kPath).get(cloud::Source::Server)); }
    // Polls, as the deletion may end after the call that caused it. Only a definite false counts;
    // an empty answer, which does not settle the question, keeps the wait going.
    bool gone(const QString& url)
    {
        return test::waitUntil([&] { return test::await(services::mediaExiste(url)) == std::optional<bool>(false); });
    }

    QTemporaryDir folder;
};

TEST_F(InvoiceSettingsControllerTest, TheRecordIsReadTheLogoUploadedAndSavedAndTheReplacedOneDeleted)
{
    test::await(cloud.documents()->doc(kPath).set({{"companyName", "Kivu SARL"}}));
    const auto c = creer();
    // An empty optional here means no attempt. A successful save below holds an empty text, so it
    // has a value even though the text is blank.
    EXPECT_FALSE(test::await(c->save(models::InvoiceSettings{}))); // nothing read, nothing tried
    ASSERT_TRUE(test::await(c->load()));
    ASSERT_TRUE(c->record());
    EXPECT_EQ(c->record()->companyName, "Kivu SARL");

    EXPECT_EQ(test::await(c->uploadLogo(fichier("grand.png", icPng(QSize(1600, 1000))))), QString());
    const QString premier = c->logoUrl();
    ASSERT_FALSE(premier.isEmpty());
    models::InvoiceSettings settings = *c->record();
    settings.logoUrl = premier;
    EXPECT_EQ(test::await(c->save(settings)), std::optional<QString>(QString()));
    EXPECT_EQ(stored().get("logoUrl").toString(), premier);

    // A second logo saved: the first one serves nobody any more.
    EXPECT_EQ(test::await(c->uploadLogo(fichier("second.png", icPng(QSize(80, 80))))), QString());
    settings.logoUrl = c->logoUrl();
    EXPECT_EQ(test::await(c->save(settings)), std::optional<QString>(QString()));
    EXPECT_TRUE(gone(premier));

    // Uploaded, then left unsaved: it goes with the page.
    EXPECT_EQ(test::await(c->uploadLogo(fichier("troisieme.png", icPng(QSize(60, 60))))), QString());
    const QString abandonne = c->logoUrl();
    c->removeLogo();
    EXPECT_TRUE(c->logoUrl().isEmpty());
    EXPECT_TRUE(gone(abandonne));
}

TEST_F(InvoiceSettingsControllerTest, AFileThatIsNoImageAndAnUnreadRecordAreSaid)
{
    const auto c = creer();
    ASSERT_TRUE(test::await(c->load()));
    // The content decides, not the name: this file ends in .png but holds plain text.
    EXPECT_EQ(test::await(c->uploadLogo(fichier("texte.png", "pas une image"))),
              "Téléversement impossible : ce fichier n'est pas une image lisible.");
    // Only the start is compared, because the reason in the brackets comes from the system.
    EXPECT_TRUE(test::await(c->uploadLogo(folder.filePath("absent.png"))).startsWith(
        "Téléversement impossible : le fichier ne s'ouvre pas ("));
    EXPECT_FALSE(c->uploading());
    EXPECT_TRUE(c->logoUrl().isEmpty());

    // A second device for the same user, with its own fault switch, so the refusal leaves the
    // first controller's store alone.
    auto other = cloud.addDevice();
    other->signIn(signedIn);
    other->faults->refuse("permission-denied", kPath);
    const auto refuse = creer(other->documents);
    EXPECT_FALSE(test::await(refuse->load()));
    EXPECT_FALSE(refuse->record());
    EXPECT_TRUE(refuse->readError().startsWith("Lecture impossible : ")) << refuse->readError().toStdString();
}

TEST_F(InvoiceSettingsControllerTest, ThePickedFileIsReadOffTheUiThreadAndAPageClosedMeanwhileUploadsNothing)
{
    auto c = creer();
    ASSERT_TRUE(test::await(c->load()));
    // The read stays pending until release() hands over the bytes. If uploadLogo() read on this
    // thread it would not return, and release() below would never be reached.
    test::HeldFile held(folder.filePath("tenu.png"));
    ASSERT_TRUE(held.made());

    // The test's event loop runs while the file is read: the read is not on it.
    QCoro::Task<QString> envoi = c->uploadLogo(held.path());
    EXPECT_TRUE(c->uploading());
    ASSERT_TRUE(held.release(icPng(QSize(50, 50))));
    EXPECT_EQ(test::await(std::move(envoi)), QString());
    EXPECT_FALSE(c->logoUrl().isEmpty());
    // Kept before the reset, since the controller that knows the url is about to be destroyed.
    const QString nonSauve = c->logoUrl();

    // Closed with an unsaved upload: its file goes.
    c.reset();
    EXPECT_TRUE(gone(nonSauve));

    // Closed while the file is read: it ends there, and nothing goes up.
    c = creer();
    ASSERT_TRUE(test::await(c->load()));
    test::HeldFile second(folder.filePath("second.png"));
    QCoro::Task<QString> abandon = c->uploadLogo(second.path());
    // Closed before the release, so the page is certainly gone when the bytes arrive. The upload
    // then ends with OwnerGone instead of returning a text.
    c.reset();
    ASSERT_TRUE(second.release(icPng(QSize(50, 50))));
    EXPECT_THROW(test::await(std::move(abandon)), OwnerGone);
}

} // namespace
