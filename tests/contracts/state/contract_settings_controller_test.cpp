/*
 * Drives a ContractSettingsController over the store of the ContractsWorld fixture, with picture
 * upload and template listing replaced by lambdas that a test can make fail. Each test builds a
 * controller with make(), completes the first load with loaded(), then awaits operations and
 * checks the settings in memory, the busy state or the stored document. CstEvents turns the
 * controller's signals into strings, so that their order can be compared as one list. An upload
 * changes only the settings in memory; save() is what writes them to automations/contracts.
 */
#include "contracts/state/contract_settings_controller.h"

#include "platform/cloud/cloud_error.h"
#include "tests/contracts/contracts_world.h"
#include "tests/fixtures/forwarding_store.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using state::ContractSettingsController;
using test::await;

namespace {

// Refuses every write.
class CscRefusingWrites final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // The co_return is never reached, yet it makes this a coroutine: the exception is kept in the
    // task and comes out where the commit is awaited. Without it the throw would leave the call
    // itself.
    QCoro::Task<void> commit(QList<cloud::Write>) override
    {
        throw cloud::FirestoreException(QStringLiteral("permission-denied"), QStringLiteral("Écriture refusée."));
        co_return;
    }
};

models::WhatsAppTemplate cstTemplate(const QString& name, const QString& status, const QString& language = "fr")
{
    return models::WhatsAppTemplate(name, status, "UTILITY", language, {});
}

// What the controller told, in order.
struct CstEvents {
    // The connections capture this but last as long as the controller, so the object must stay
    // where it is and the controller must not signal once it is gone.
    explicit CstEvents(ContractSettingsController& c)
    {
        // A state is noted only when it differs from the last entry: two changed signals while
        // busy give one "busy". An entry of another kind in between, such as "saved", lets the
        // same state be noted again.
        QObject::connect(&c, &ContractSettingsController::changed, &c, [this, &c] {
            const QString state = c.isBusy() ? QStringLiteral("busy") : QStringLiteral("idle");
            if (said.isEmpty() || said.last() != state)
                said << state;
        });
        QObject::connect(&c, &ContractSettingsController::loaded, &c,
                         [this](const QString& name) { said << QStringLiteral("loaded:") + name; });
        QObject::connect(&c, &ContractSettingsController::saved, &c, [this] { said << QStringLiteral("saved"); });
        QObject::connect(&c, &ContractSettingsController::failed, &c,
                         [this](const QString& text) { said << QStringLiteral("failed:") + text; });
    }
    QStringList said;
};

class ContractSettingsControllerTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // Without a store of its own the controller works on the world's; a test passes a wrapper to
    // change how writes behave. The lambdas below capture the fixture, so the controller must not
    // outlive it.
    std::unique_ptr<ContractSettingsController> make(std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        state::ContractSettingsControllerDeps deps;
        deps.repository = std::make_shared<const data::ContractRepository>(
            "t1", documents ? documents : cloud.documents(), data::CallableClient(), kSite);
        deps.upload = [this](QByteArray bytes, QString name, QString folder, QString type,
                             QString tenant) -> QCoro::Task<QString> {
            // Read at each call, so a test can load normally and set the flag afterwards. The
            // throw comes before the recording: uploads counts successes only.
            if (uploadFailure)
                throw std::runtime_error("stockage indisponible");
            uploads << name + " " + folder + " " + type + " " + tenant;
            lastUpload = bytes;
            co_return QStringLiteral("https://x.example/cachet.png");
        };
        deps.listTemplates = [this]() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
            if (templatesFailure)
                throw std::runtime_error("liste indisponible");
            // A copy: the returned name is moved from.
            QList<models::WhatsAppTemplate> listed = templates;
            co_return listed;
        };
        return std::make_unique<ContractSettingsController>(std::move(deps));
    }
    // A controller reports loading even before load() is called, so the wait cannot end too early.
    // A timeout ends only this helper, not the test that called it.
    static void loaded(ContractSettingsController& c)
    {
        QCoro::connect(c.load(), &c, [] {});
        ASSERT_TRUE(test::waitUntil([&] { return !c.isLoading(); }));
    }
    // The file is closed when f goes out of scope, so the bytes are on disk before the caller uses
    // the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    static QByteArray png(const QSize& size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }

    QTemporaryDir dir;
    bool uploadFailure = false;
    bool templatesFailure = false;
    QList<models::WhatsAppTemplate> templates;
    QStringList uploads;
    QByteArray lastUpload;
};

TEST_F(ContractSettingsControllerTest, LoadsEditsAndSavesInOneWrite)
{
    put("automations/contracts", {{"templateName", "contrat_lien"}, {"templateLang", "en"}, {"signatoryName", "Awa"}});
    const auto controller = make();
    // Connected before the load, so the first entry shows that no changed signal came ahead of
    // loaded. On an empty list value(0) fails the check instead of crashing.
    CstEvents events(*controller);
    EXPECT_TRUE(controller->isLoading());
    loaded(*controller);
    EXPECT_EQ(events.said.value(0), "loaded:Awa");
    EXPECT_EQ(controller->settings().templateName, "contrat_lien");
    EXPECT_EQ(controller->settings().templateLang, "en");

    // These bytes are no real picture: uploadStamp() sends what it is given under a fixed name and
    // type, while uploadPicture() reads and fits an image first.
    await(controller->uploadStamp("png"));
    EXPECT_EQ(uploads, QStringList{"cachet.png contracts image/png t1"});
    EXPECT_EQ(controller->settings().stampUrl, "https://x.example/cachet.png");
    EXPECT_FALSE(controller->isBusy());
    // Nothing is stored before the save.
    EXPECT_FALSE(read("automations/contracts").data.contains("stampUrl"));

    // A template without a language is taken as French.
    controller->chooseTemplate(cstTemplate("b_sans_langue", "APPROVED", ""));
    EXPECT_EQ(controller->settings().templateName, "b_sans_langue");
    EXPECT_EQ(controller->settings().templateLang, "fr");

    events.said.clear();
    await(controller->save("Bob"));
    // No "idle" follows: a successful save ends with saved, and the busy state is already released
    // when the task completes. A refused save does tell "idle".
    EXPECT_EQ(events.said, (QStringList{"busy", "saved"}));
    EXPECT_FALSE(controller->isBusy());
    const QVariantMap saved = read("automations/contracts").data;
    EXPECT_EQ(saved.value("signatoryName"), "Bob");
    EXPECT_EQ(saved.value("stampUrl"), "https://x.example/cachet.png");
    EXPECT_EQ(saved.value("templateName"), "b_sans_langue");
    EXPECT_EQ(saved.value("templateLang"), "fr");
}

TEST_F(ContractSettingsControllerTest, ARefusedSaveIsToldAndFreesTheSheet)
{
    const auto controller = make(std::make_shared<CscRefusingWrites>(cloud.documents()));
    loaded(*controller);
    // Connected after the load, so the three entries come from the save alone.
    CstEvents events(*controller);
    await(controller->save("Bob"));
    ASSERT_EQ(events.said.size(), 3);
    EXPECT_EQ(events.said[0], "busy");
    EXPECT_TRUE(events.said[1].startsWith("failed:Échec : ")) << events.said[1].toStdString();
    EXPECT_EQ(events.said[2], "idle");
    EXPECT_FALSE(read("automations/contracts").exists);
}

TEST_F(ContractSettingsControllerTest, AFailedUploadKeepsTheStamp)
{
    put("automations/contracts", {{"stampUrl", "https://x.example/ancien.png"}});
    const auto controller = make();
    loaded(*controller);
    uploadFailure = true;
    await(controller->uploadStamp("png"));
    // The new address replaces the old one only after the upload succeeds, so a failure leaves the
    // previous stamp in use.
    EXPECT_EQ(controller->settings().stampUrl, "https://x.example/ancien.png");
    EXPECT_FALSE(controller->isBusy());
}

// Only the approved ones, by name; none when they cannot be listed.
TEST_F(ContractSettingsControllerTest, OnlyApprovedTemplatesAreOffered)
{
    const auto controller = make();
    loaded(*controller);
    // The mix covers both rules: "approved" and "APPROVED" both count, the other two statuses are
    // dropped, and c_lien listed before b_lien must come back after it.
    templates = {cstTemplate("c_lien", "approved"), cstTemplate("a_attente", "PENDING"),
                 cstTemplate("b_lien", "APPROVED", "en"), cstTemplate("d_refus", "REJECTED")};
    CstEvents events(*controller);
    const QList<models::WhatsAppTemplate> approved = await(controller->approvedTemplates());
    ASSERT_EQ(approved.size(), 2);
    EXPECT_EQ(approved[0].name(), "b_lien");
    EXPECT_EQ(approved[1].name(), "c_lien");
    EXPECT_EQ(events.said, (QStringList{"busy", "idle"}));

    templatesFailure = true;
    // A listing that throws comes back as an empty list, not as an exception, and still frees the
    // controller.
    EXPECT_TRUE(await(controller->approvedTemplates()).isEmpty());
    EXPECT_FALSE(controller->isBusy());
}

TEST_F(ContractSettingsControllerTest, APickedPictureIsFittedFinishedAndStored)
{
    ASSERT_TRUE(dir.isValid());
    const auto controller = make();
    loaded(*controller);
    int finished = 0;
    // Returns the bytes unchanged, so the size measured in lastUpload is the one the fitting gave.
    const ContractSettingsController::StampFinish finish = [&finished](const QByteArray& fitted) {
        ++finished;
        return fitted;
    };

    await(controller->uploadPicture(file("large.png", png(QSize(1600, 400))), finish));
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(uploads.size(), 1);
    // The longer side sets the scale: 800 / 1600 = 0.5, so 1600 x 400 becomes 800 x 200 and keeps
    // its proportions.
    EXPECT_EQ(QImage::fromData(lastUpload).size(), QSize(800, 200)) << "fitted within 800 x 800";
    EXPECT_EQ(controller->settings().stampUrl, "https://x.example/cachet.png");

    // A small one stays as it is; a file that is no picture stores nothing.
    await(controller->uploadPicture(file("small.png", png(QSize(300, 120))), finish));
    EXPECT_EQ(QImage::fromData(lastUpload).size(), QSize(300, 120));
    await(controller->uploadPicture(file("notes.png", "pas une image"), finish));
    await(controller->uploadPicture(dir.filePath("absent.png"), finish));
    // Still the large and the small picture only: the text file named .png and the missing file
    // reach neither the finishing step nor the storage.
    EXPECT_EQ(uploads.size(), 2);
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(controller->isBusy());
}

} // namespace
