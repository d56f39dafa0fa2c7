/*
 * Pins down the rules for media before and after they reach storage: which formats and sizes are
 * accepted, with the exact French text, and how a file name or content type becomes an extension.
 * Those are pure functions, tested as tables. The upload, existence and deletion functions find
 * their storage through the installed cloud app, so their tests must install one first and reset
 * it after. A counting fake shows that outside URLs cause no request; the fixture's embedded
 * backend then serves actual uploads, lookups and deletions.
 */
#include "common/cloud/storage_media.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace zerya;
using namespace zerya::services;

namespace {

// Binary unit, 1024 × 1024: the sizes in the messages are divided by it, so 600000 bytes read as
// 0,6 Mo (0.572).
constexpr qint64 kMo = 1'048'576;

TEST(VerdictTaille, FormatAndSizeRulesGiveTheExactFrenchVerdicts)
{
    // Expected for 5 Mo plus one byte: rounding to one decimal prints 5,0, the same figure as the
    // limit, although the file is refused.
    const QString image5 = QStringLiteral("Cette image fait 5,0 Mo : WhatsApp n'accepte que 5 Mo pour une image. "
                                          "Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client la "
                                          "recevra en pièce jointe.");
    const QString video20 = QStringLiteral("Cette vidéo fait 20,0 Mo : WhatsApp n'accepte que 16 Mo pour une vidéo. "
                                           "Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client la "
                                           "recevra en pièce jointe.");
    const QString pdf150 =
        QStringLiteral("Ce fichier fait 150,0 Mo. WhatsApp n'accepte que 100 Mo, quel que soit le type.");
    const QString sticker = QStringLiteral("Cette autocollant fait 0,6 Mo : WhatsApp n'accepte que 0,5 Mo pour une "
                                           "autocollant. Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le "
                                           "client la recevra en pièce jointe.");
    const QString video200 =
        QStringLiteral("Ce fichier fait 200,0 Mo. WhatsApp n'accepte que 16 Mo, quel que soit le type.");
    const QString webp = QStringLiteral(
        "Le WebP n'est accepté que pour les autocollants. Enregistrez l'image en JPG ou en PNG.");
    const QString unknown =
        QStringLiteral("Type de fichier inconnu. Choisissez une image JPG ou PNG, ou une vidéo MP4.");
    const QString badImage = QStringLiteral("Format d'image refusé par WhatsApp. Seuls le JPG et le PNG passent.");
    const QString badVideo = QStringLiteral(
        "Format vidéo refusé par WhatsApp. Convertissez le fichier en MP4 (vidéo H.264, son AAC).");
    const QString badAudio = QStringLiteral("Format audio refusé par WhatsApp.");

    enum Check { Format, Taille, Media };
    struct Case {
        Check check;
        qint64 size;
        QString type;
        bool accepte;
        QString message;
        bool document;
    };
    // Limits are inclusive: 5 Mo passes for a JPEG and one byte more fails. The document offer
    // goes with size refusals up to 100 Mo, so a 20 Mo video gets it and a 200 Mo one does not;
    // the format refusals here carry none. WebP passes the size check alone as a sticker, but the
    // full check refuses it even at 10 bytes. Types are trimmed and lowercased, yet parameters are
    // kept, so "video/mp4; codecs=avc1" does not pass as video/mp4.
    const Case cases[] = {
        {Media, 5 * kMo, QStringLiteral("image/jpeg"), true, {}, false},
        {Media, 5 * kMo + 1, QStringLiteral("image/jpeg"), false, image5, true},
        {Media, 20 * kMo, QStringLiteral("video/mp4"), false, video20, true},
        {Media, 200 * kMo, QStringLiteral("video/mp4"), false, video200, false},
        {Media, 150 * kMo, QStringLiteral("application/pdf"), false, pdf150, false},
        {Media, 100 * kMo, QStringLiteral("application/pdf"), true, {}, false},
        {Taille, 600'000, QStringLiteral("image/webp"), false, sticker, true},
        {Taille, 512'000, QStringLiteral("image/webp"), true, {}, false},
        {Media, 10, QStringLiteral("image/webp"), false, webp, false},
        {Format, 0, QStringLiteral("  IMAGE/PNG "), true, {}, false},
        {Format, 0, QString(), false, unknown, false},
        {Format, 0, QStringLiteral("   "), false, unknown, false},
        {Format, 0, QStringLiteral("image/gif"), false, badImage, false},
        {Format, 0, QStringLiteral("video/3gpp"), true, {}, false},
        {Format, 0, QStringLiteral("video/quicktime"), false, badVideo, false},
        {Format, 0, QStringLiteral("video/mp4; codecs=avc1"), false, badVideo, false},
        {Format, 0, QStringLiteral("audio/amr"), true, {}, false},
        {Format, 0, QStringLiteral("audio/wav"), false, badAudio, false},
        {Format, 0, QStringLiteral("text/csv"), true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + std::to_string(c.size));
        const VerdictTaille v = c.check == Format   ? verifierFormat(c.type)
                                : c.check == Taille ? verifierTaille(c.size, c.type)
                                                    : verifierMedia(c.size, c.type);
        EXPECT_EQ(v.accepte, c.accepte);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.proposerDocument, c.document);
    }
}

TEST(LimitesMedia, KindsAndLimitsByContentType)
{
    // In bytes, and not half of kMo, which would be 524288. The upper-case type still finds the
    // sticker limit.
    EXPECT_EQ(LimitesMedia::pour(QStringLiteral("IMAGE/WEBP")), 512'000);
    EXPECT_EQ(LimitesMedia::nom(QStringLiteral("image/png")), QStringLiteral("image"));
    EXPECT_EQ(LimitesMedia::pour(QStringLiteral("audio/ogg")), 16 * kMo);
    EXPECT_EQ(LimitesMedia::nom(QStringLiteral("audio/ogg")), QStringLiteral("fichier audio"));
    // With no type the limit is that of a document, 100 Mo; refusing an empty type is left to
    // verifierFormat.
    EXPECT_EQ(LimitesMedia::pour(QString()), 100 * kMo);
    EXPECT_EQ(LimitesMedia::nom(QString()), QStringLiteral("document"));
}

TEST(MimeForFileName, ExtensionsInAnyCase)
{
    // The last dot decides (a.b.png is a PNG) and case is ignored. With no dot, nothing after it,
    // or an extension outside the table such as pdf, the generic binary type is returned.
    const std::pair<const char*, const char*> cases[] = {
        {"photo.JPG", "image/jpeg"}, {"photo.jpeg", "image/jpeg"}, {"a.b.png", "image/png"},
        {"s.webp", "image/webp"},    {"v.MP3", "audio/mpeg"},      {"v.m4a", "audio/mp4"},
        {"v.aac", "audio/mp4"},      {"v.ogg", "audio/ogg"},       {"v.wav", "audio/wav"},
        {"clip.mp4", "video/mp4"},   {"sans_point", "application/octet-stream"},
        {"doc.pdf", "application/octet-stream"}, {"x.", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(mimeForFileName(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;
}

TEST(ExtensionSure, OnlyOneToEightLettersOrDigitsAfterTheLastDot)
{
    // The result keeps its dot and its case. Eight characters pass; nine give nothing, not a
    // shortened extension. In a.b/../../etc the text after the last dot is /etc, and the slash
    // rules it out; the percent sign, the space, the accent and the trailing newline do the same.
    // The newline needs care: in a regular expression, $ also matches just before a final one.
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", ".JPG"}, {"a.tar.gz", ".gz"},       {"son.m4a", ".m4a"},   {"x.abcdefgh", ".abcdefgh"},
        {"x.abcdefghi", ""},   {"x.", ""},                {"sans", ""},          {"a.b/../../etc", ""},
        {"a.p df", ""},        {"a.pdf\n", ""},           {"a.é", ""},           {"a.m%2Fp", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(extensionSure(QString::fromUtf8(name)), QString::fromUtf8(ext)) << name;
}

// One rule for sent media, configuration media and sounds; each brings its
// own table of content types.
TEST(ExtensionFor, TheNameFirstThenTheContentType)
{
    // Keys must be in lower case without outer spaces, since the type is put in that form before
    // the lookup: " Image/PNG " finds this entry.
    const QHash<QString, QString> byType{{QStringLiteral("image/png"), QStringLiteral(".png")}};
    // A name with a dot decides alone, even if what follows is unusable: "photo." gives nothing
    // rather than .png. The table serves names without a dot, the empty name included.
    const struct {
        const char* name;
        const char* type;
        const char* ext;
    } cases[] = {
        {"Photo.JPG", "image/png", ".JPG"},
        {"photo", "image/png", ".png"},
        {"photo", " Image/PNG ", ".png"}, // the type is read trimmed, in lower case
        {"photo", "application/pdf", ""},
        {"photo.", "image/png", ""},      // a dot without a plain extension gives none
        {"", "image/png", ".png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extensionFor(QString::fromUtf8(c.name), QString::fromUtf8(c.type), byType), QString::fromUtf8(c.ext))
            << c.name << " " << c.type;
}

TEST(EstUrlDeStockage, RemoteHostsAreMatchedOnTheHostItself)
{
    EXPECT_TRUE(estUrlDeStockage(
        QStringLiteral("https://firebasestorage.googleapis.com/v0/b/zerya.appspot.com/o/tenants%2Ft1%2Fa.jpg?alt=media")));
    EXPECT_TRUE(estUrlDeStockage(QStringLiteral("https://storage.googleapis.com/zerya.appspot.com/tenants/t1/a.jpg")));
    EXPECT_FALSE(estUrlDeStockage(QStringLiteral("https://lookaside.fbsbx.com/whatsapp_business/attachments/?mid=1")));
    // The storage host appears here in the query, and on the next line as the start of a longer
    // host. A search in the whole text would accept both.
    EXPECT_FALSE(estUrlDeStockage(QStringLiteral("https://exemple.com/?u=firebasestorage.googleapis.com")));
    EXPECT_FALSE(estUrlDeStockage(QStringLiteral("https://firebasestorage.googleapis.com.exemple.com/a.jpg")));
    EXPECT_FALSE(estUrlDeStockage(QString()));
}

// Counts every request; answers as an empty store would.
class CountingStorage final : public cloud::Storage {
public:
    int requests = 0;

    std::shared_ptr<cloud::UploadTask> putData(QString, QByteArray, QString) override { ++requests; return {}; }
    std::shared_ptr<cloud::UploadTask> putFile(QString, QString, QString) override { ++requests; return {}; }
    QCoro::Task<QString> downloadUrl(QString) override { ++requests; co_return QString(); }
    // Not counted, since reading a path out of a URL needs no request. It throws for every URL, as
    // for one that is not the store's.
    QString pathFromUrl(const QString& url) const override
    {
        throw cloud::StorageException(QStringLiteral("invalid-url"), url);
    }
    QCoro::Task<void> deleteObject(QString) override { ++requests; co_return; }
    QCoro::Task<QByteArray> getData(QString, qint64) override { ++requests; co_return QByteArray(); }
    QCoro::Task<cloud::FullMetadata> metadata(QString) override { ++requests; co_return cloud::FullMetadata{}; }
    void setMaxUploadRetryTime(qint64) override {}
};

TEST(StorageByUrl, OutsideUrlsMakeNoRequest)
{
    auto storage = std::make_shared<CountingStorage>();
    // Storage is the one service supplied; the functions take no storage argument and find it
    // here. The test keeps its own pointer to read the counter.
    cloud::installCloudApp(cloud::CloudServices{nullptr, nullptr, storage, nullptr, nullptr, {}}, {});
    const QString whatsapp = QStringLiteral("https://lookaside.fbsbx.com/whatsapp_business/attachments/?mid=1");

    // True without asking: an outside URL or an empty one is not looked up, and must not be
    // reported as missing.
    EXPECT_EQ(test::await(mediaExiste(whatsapp)), std::optional<bool>(true));
    EXPECT_EQ(test::await(mediaExiste(QString())), std::optional<bool>(true));
    test::await(deleteStorageByUrl(whatsapp));
    test::await(deleteStorageByUrl(std::nullopt));
    test::await(deleteStorageByUrl(QString()));
    EXPECT_EQ(storage->requests, 0);
    cloud::resetCloudApp();
}

class StorageMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    // Runs before fixture is destroyed, so the installed app does not outlive the services it was
    // given.
    void TearDown() override { cloud::resetCloudApp(); }

    // The object path of a download URL of the embedded backend.
    QString pathOf(const QString& url) const { return fixture.storage()->pathFromUrl(url); }

    test::CloudFixture fixture;
};

TEST_F(StorageMediaTest, UploadBuildsThePathFromTheFolderAndASafeExtension)
{
    // No $ at the end, because the extension follows the identifier.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    struct Case {
        QString name;
        QString type;
        QString ext;
    };
    const Case cases[] = {
        {QStringLiteral("Photo.JPG"), QStringLiteral("image/jpeg"), QStringLiteral(".JPG")},
        {QStringLiteral("facture"), QStringLiteral("application/pdf"), QString()},
        {QStringLiteral("logo"), QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("note"), QStringLiteral("audio/aac"), QStringLiteral(".m4a")},
        // A dot with no plain extension after it: no extension, not the content type's.
        {QStringLiteral("a.b/../../x"), QStringLiteral("image/png"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString url = test::await(
            uploadConfigMedia(QByteArray("octets"), c.name, QStringLiteral("catalogue"), c.type, QStringLiteral("t1")));
        ASSERT_TRUE(estUrlDeStockage(url));
        const QString path = pathOf(url);
        ASSERT_TRUE(path.startsWith(QStringLiteral("tenants/t1/config/catalogue/"))) << path.toStdString();
        const QString leaf = path.mid(QStringLiteral("tenants/t1/config/catalogue/").size());
        EXPECT_TRUE(uuid.match(leaf).hasMatch()) << leaf.toStdString();
        // 36 is the length of the UUID, 32 digits and 4 hyphens. What remains must equal the
        // extension, so no part of the name, such as /../, reaches the path.
        EXPECT_EQ(leaf.mid(36), c.ext);
        EXPECT_EQ(test::await(fixture.storage()->metadata(path)).contentType, c.type);
    }
}

TEST_F(StorageMediaTest, ExistenceTellsAGoneObjectFromAnUncheckableOne)
{
    const QString url = test::await(uploadConfigMedia(QByteArray("pdf"), QStringLiteral("f.pdf"),
                                                      QStringLiteral("invoices"), QStringLiteral("application/pdf"),
                                                      QStringLiteral("t1")));
    EXPECT_EQ(test::await(mediaExiste(url)), std::optional<bool>(true));

    fixture.faults()->setUnreachable(true);
    // No value means the check itself failed. Callers must tell it from false, which says the
    // object is gone.
    EXPECT_EQ(test::await(mediaExiste(url)), std::nullopt);
    test::await(deleteStorageByUrl(url)); // fails quietly
    fixture.faults()->clear();
    // Still there: the deletion during the outage raised nothing but removed nothing either, so
    // its silence is no proof of success.
    EXPECT_EQ(test::await(mediaExiste(url)), std::optional<bool>(true));

    test::await(deleteStorageByUrl(url));
    EXPECT_EQ(test::await(mediaExiste(url)), std::optional<bool>(false));
    test::await(deleteStorageByUrl(url)); // already gone: nothing thrown
}

TEST_F(StorageMediaTest, UploadFailuresReachTheCaller)
{
    fixture.faults()->refuse(QStringLiteral("unauthorized"), QStringLiteral("tenants/t1/config"));
    // Unlike a deletion, an upload must not fail quietly: the caller gets the error in place of a
    // URL.
    EXPECT_THROW(test::await(uploadConfigMedia(QByteArray("x"), QStringLiteral("a.png"), QStringLiteral("branding"),
                                               QStringLiteral("image/png"), QStringLiteral("t1"))),
                 cloud::StorageException);
}

} // namespace
