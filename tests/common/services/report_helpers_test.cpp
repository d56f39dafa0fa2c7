/*
 * Tests the helpers that build report headers, format dates and file names, write reports to disk
 * and load the company logo. Headers are checked twice: as the list of texts in the block, then as
 * text read back from the PDF built from it. The logo tests need more around them, so their
 * fixture sets up a cloud, a connectivity and a network service. Most of the expected texts are
 * French because that is what the reports print.
 */
#include "common/services/report_helpers.h"

#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "platform/cloud/cloud_app.h"
#include "platform/paths/standard_paths.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::dashboard;
using zerya::test::PdfReadBack;

namespace {

// In points, the same on four sides; the logo test relies on the left 36 to place the company
// column.
const QMarginsF kReportTestMargins(36, 36, 36, 36);

// Every text of the block, columns included, as given to the document.
QStringList reportTestTexts(const documents::PdfBlock& block)
{
    QStringList texts;
    // Items that are neither text nor columns, such as images, are skipped. Columns are walked in
    // order and recursively, so the left column's texts come before the right one's.
    for (const auto& item : block.items()) {
        if (const auto* text = std::get_if<documents::PdfBlock::Text>(&item))
            texts << text->text;
        else if (const auto* columns = std::get_if<documents::PdfBlock::Columns>(&item))
            for (const auto& inner : columns->blocks)
                texts << reportTestTexts(*inner);
    }
    return texts;
}

// Assigning the header replaces the whole body, so the content line has to be added after it.
QByteArray reportTestBuild(const documents::PdfBlock& header)
{
    documents::PdfDocument doc(documents::PageFormat::a4(kReportTestMargins));
    doc.body() = header;
    doc.body().text(QStringLiteral("Contenu du rapport"));
    return doc.build();
}

// Several values carry spaces around them on purpose, to show that the header trims them. The long
// dash in the mention must come out as a plain hyphen.
models::InvoiceSettings reportTestFullSettings()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Zerya Négoce");
    s.mention = QStringLiteral("  Vente en gros — détail  ");
    s.address = QStringLiteral(" 12 av. du Port ");
    s.phone = QStringLiteral(" 0990001122 ");
    s.email = QStringLiteral("contact@negoce.cd ");
    s.rccm = QStringLiteral(" CD/KIN/123 ");
    s.idNational = QStringLiteral(" 01-234 ");
    return s;
}

QByteArray reportTestPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ReportHelpers, HeaderCarriesTheIdentityTheTitleTheLinesAndTheMomentBuilt)
{
    // The header prints the time it was built, so the clock is read on both sides of the call.
    const QDateTime before = QDateTime::currentDateTime();
    const documents::PdfBlock header = enteteRapport(std::nullopt, QStringLiteral("Succursale : Gombe"),
                                                     QStringLiteral("Du 01/03/2025 au 14/03/2025"),
                                                     reportTestFullSettings(), QStringLiteral("RAPPORT DE TVA"));
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList lines{QStringLiteral("Zerya Négoce"), QStringLiteral("Vente en gros - détail"),
                            QStringLiteral("12 av. du Port  -  Tel. 0990001122  -  contact@negoce.cd"),
                            QStringLiteral("RCCM : CD/KIN/123  -  Id. Nat. : 01-234"), QStringLiteral("RAPPORT DE TVA"),
                            QStringLiteral("Succursale : Gombe"), QStringLiteral("Du 01/03/2025 au 14/03/2025")};
    // The left column, then the right one (the moment comes last).
    EXPECT_EQ(reportTestTexts(header).mid(0, 7), lines);
    // Four lines of identity on the left, then the title, the two lines and the moment on the
    // right: 8 in all.
    EXPECT_EQ(reportTestTexts(header).size(), 8);
    // Read back, runs of spaces come out as one.
    PdfReadBack pdf(reportTestBuild(header));
    for (const QString& line : lines)
        EXPECT_TRUE(pdf.has(line.simplified())) << line.toStdString() << "\n" << pdf.text(0).toStdString();
    // The device's local time when the header was built.
    const auto edited = [](const QDateTime& at) {
        return QStringLiteral("Edite le ") + dateFr(at) + QStringLiteral(" a ") + heureFr(at);
    };
    // Either time is accepted because the minute may turn during the build: a header begun at
    // 10:04:59 can print 10:05.
    EXPECT_TRUE(pdf.has(edited(before)) || pdf.has(edited(after))) << pdf.text(0).toStdString();
}

// Blank settings leave no label and no dangling separator behind. The company name and the right
// column's four texts are always there, which gives 5; one filled field adds a line and gives 6.
TEST(ReportHelpers, HeaderLeavesOutEmptyPartsButKeepsTheRightColumnWhole)
{
    const struct {
        const char* name;
        void (*fill)(models::InvoiceSettings&);
        QStringList present;
        QStringList absent;
        qsizetype lines; // the left column's and the right one's four
    } cases[] = {
        {"rien", [](models::InvoiceSettings&) {}, {},
         {QStringLiteral("Tel."), QStringLiteral("RCCM"), QStringLiteral("Id. Nat."), QStringLiteral(" - ")}, 5},
        {"telephone seul", [](models::InvoiceSettings& s) { s.phone = QStringLiteral("0811"); },
         {QStringLiteral("Tel. 0811")}, {QStringLiteral(" - "), QStringLiteral("RCCM")}, 6},
        {"blancs", [](models::InvoiceSettings& s) { s.mention = s.address = s.rccm = QStringLiteral("   "); },
         {}, {QStringLiteral("RCCM"), QStringLiteral(" - ")}, 5},
        {"id national seul", [](models::InvoiceSettings& s) { s.idNational = QStringLiteral("77"); },
         {QStringLiteral("Id. Nat. : 77")}, {QStringLiteral("RCCM"), QStringLiteral("Tel.")}, 6},
    };
    for (const auto& c : cases) {
        models::InvoiceSettings settings;
        settings.companyName = QStringLiteral("Seule");
        // Runs after the company name is set, so a case changes just the fields it is about.
        c.fill(settings);
        const documents::PdfBlock header = enteteRapport(std::nullopt, QStringLiteral("Ligne un"),
                                                         QStringLiteral("Ligne deux"), settings,
                                                         QStringLiteral("RAPPORT DES VENTES"));
        EXPECT_EQ(reportTestTexts(header).size(), c.lines) << c.name;
        PdfReadBack pdf(reportTestBuild(header));
        QStringList present = c.present;
        present << QStringLiteral("Seule") << QStringLiteral("RAPPORT DES VENTES") << QStringLiteral("Ligne un")
                << QStringLiteral("Ligne deux") << QStringLiteral("Edite le ");
        for (const QString& text : present)
            EXPECT_TRUE(pdf.has(text)) << c.name << ": " << text.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(pdf.has(text)) << c.name << ": " << text.toStdString();
    }
}

// The company name's left edge is measured in the built PDF, with 1.5 pt of tolerance for the way
// glyphs are placed.
TEST(ReportHelpers, ALogoPushesTheCompanyColumnPastItsBoxAndGap)
{
    const models::InvoiceSettings settings = reportTestFullSettings();
    const auto companyLeft = [&](const std::optional<QImage>& logo) {
        PdfReadBack pdf(reportTestBuild(enteteRapport(logo, QStringLiteral("a"), QStringLiteral("b"), settings,
                                                         QStringLiteral("RAPPORT"))));
        return pdf.left(0, QStringLiteral("Zerya"));
    };
    EXPECT_NEAR(companyLeft(std::nullopt), 36, 1.5);
    // A wide logo fits the 46 pt box by its width; 10 pt of gap follow.
    EXPECT_NEAR(companyLeft(QImage::fromData(reportTestPng(200, 50))), 36 + 46 + 10, 1.5);
    // A null picture counts as none.
    EXPECT_NEAR(companyLeft(QImage()), 36, 1.5);
}

TEST(ReportHelpers, DatesTimesAndTableHeaders)
{
    EXPECT_EQ(dateFr(QDateTime(QDate(2025, 3, 14), QTime(9, 5))), QStringLiteral("14/03/2025"));
    // Day and month are padded to two digits, but a year below 1000 is not padded to four.
    EXPECT_EQ(dateFr(QDateTime(QDate(987, 1, 2), QTime(0, 0))), QStringLiteral("02/01/987"));
    // Seconds are cut off, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(heureFr(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 59))), QStringLiteral("09:05"));
    EXPECT_EQ(heureFr(QDateTime(QDate(2025, 3, 14), QTime(23, 0))), QStringLiteral("23:00"));
    const documents::TextStyle style = styleEnteteTableau(7.5);
    EXPECT_EQ(style.size, 7.5);
    EXPECT_TRUE(style.bold);
    EXPECT_EQ(style.color, QColor(0xFF, 0xFF, 0xFF));
    // Long dash, curly apostrophe and ellipsis become plain characters; accents and French quotes
    // are kept.
    EXPECT_EQ(texteRapport(QStringLiteral("« Marché » — l’été…")), QStringLiteral("« Marché » - l'été..."));
}

// Runs of other characters, underscores included, shrink to one underscore, then "_" and the date
// are appended. "ventes_detail_Marché" becomes "ventes_detail_march_", so the date brings a second
// underscore. An empty title leaves just "_20250314.pdf". Slashes and dots go the same way, so a
// title can't name another folder.
TEST(ReportHelpers, FileNamesKeepOnlyLowerCaseLettersDigitsAndSingleUnderscores)
{
    const QDate day(2025, 3, 14);
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("encaissements_Toutes les succursales"), QStringLiteral("encaissements_toutes_les_succursales_20250314.pdf")},
        {QStringLiteral("éé — «»"), QStringLiteral("__20250314.pdf")},
        {QString(), QStringLiteral("_20250314.pdf")},
        {QStringLiteral("ventes_detail_Marché"), QStringLiteral("ventes_detail_march__20250314.pdf")},
        {QStringLiteral("ventes_Marché, Nord_2"), QStringLiteral("ventes_march_nord_2_20250314.pdf")},
        {QStringLiteral("__a___b__"), QStringLiteral("_a_b__20250314.pdf")},
        {QStringLiteral("../../etc/Passwd"), QStringLiteral("_etc_passwd_20250314.pdf")},
        {QStringLiteral("rapport 😀 TVA"), QStringLiteral("rapport_tva_20250314.pdf")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nomFichierRapport(c.title, day), c.name) << c.title.toStdString();
    // The year isn't padded here either: 987 gives seven digits instead of eight.
    EXPECT_EQ(nomFichierRapport(QStringLiteral("x"), QDate(987, 3, 4)), QStringLiteral("x_9870304.pdf"));
}

TEST(ReportHelpers, ReportsAreWrittenToTheTemporaryFolderUnderTodaysName)
{
    QTemporaryDir folder;
    // Sends the temporary folder to this test's own directory until the end of the scope, so the
    // reports vanish with it.
    paths::ScopedFolder temporary(paths::Folder::Temporary, folder.path());
    // The document is moved into the writer, so each call builds a new one; the title stays the
    // same to make the names collide.
    const auto write = [](const QString& content) {
        documents::PdfDocument doc(documents::PageFormat::a4(kReportTestMargins));
        doc.body().text(content);
        return test::await(ecrireRapport(std::move(doc), QStringLiteral("rapport_tva_Toutes les succursales")));
    };
    const QString first = write(QStringLiteral("Premier"));
    const QString expected = QDir(folder.path()).filePath(
        nomFichierRapport(QStringLiteral("rapport_tva_Toutes les succursales"), QDate::currentDate()));
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(PdfReadBack(PdfReadBack::FromFile{}, first).has(QStringLiteral("Premier")));
    // The same title the same day replaces the file.
    EXPECT_EQ(write(QStringLiteral("Second")), first);
    PdfReadBack second(PdfReadBack::FromFile{}, first);
    EXPECT_TRUE(second.has(QStringLiteral("Second")));
    // The first text must be gone: the file is rewritten, not appended to.
    EXPECT_FALSE(second.has(QStringLiteral("Premier")));
}

// The order of the members matters. The network service uses the connectivity and the fixture's
// documents, so it is declared after both. The scope comes last and therefore withdraws the
// process-wide instance before the service it points to is destroyed.
class ReportLogoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        // The logo cache outlives a single test, so it is emptied before and after each one; a
        // logo loaded earlier would otherwise answer in place of a download.
        documents::clearLogoCache();
    }
    void TearDown() override
    {
        documents::clearLogoCache();
        cloud::resetCloudApp();
    }
    std::optional<QImage> logoAt(const QString& url)
    {
        models::InvoiceSettings settings;
        settings.logoUrl = url;
        return test::await(logoRapport(settings));
    }
    // Gives back the address of the stored file, which the tests then use as the logo's URL. The
    // bytes are always declared as PNG, even when they aren't an image.
    QString upload(const QByteArray& bytes)
    {
        return test::await(services::uploadConfigFile(bytes, QStringLiteral(".png"), QStringLiteral("branding"),
                                                      QStringLiteral("image/png"), QStringLiteral("t1")));
    }

    test::CloudFixture fixture;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, fixture.documents()};
    test::ScopedNetworkService networkScope{network};
};

TEST_F(ReportLogoTest, ADecodableLogoIsAnImageAndAnythingElseIsNone)
{
    // The spaces around the address must be trimmed, or the logo would not be found.
    const std::optional<QImage> logo = logoAt(QStringLiteral("  ") + upload(reportTestPng(30, 20)) + QStringLiteral(" "));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(30, 20));

    EXPECT_EQ(logoAt(QString()), std::nullopt);
    EXPECT_EQ(logoAt(QStringLiteral("   ")), std::nullopt);
    // Here the download works and the decoding fails; on the next line the address itself is no
    // use. Both end in nullopt and not in an exception.
    EXPECT_EQ(logoAt(upload(QByteArray("pas une image"))), std::nullopt);
    EXPECT_EQ(logoAt(QStringLiteral("pas une adresse")), std::nullopt);

    // Offline: none, and the header is still built without it.
    const QString other = upload(reportTestPng(10, 10));
    // Uploaded while still online and never loaded, so the cache can't supply this logo. The fake
    // also keeps the reported links, so start() can read them even if nothing was listening when
    // they were reported.
    connectivity->report({network::LinkKind::None});
    network.start();
    // Stops the test here if the service still believes it is online, since the check that follows
    // would then prove nothing.
    ASSERT_FALSE(network.online());
    const std::optional<QImage> offline = logoAt(other);
    EXPECT_EQ(offline, std::nullopt);
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Hors ligne");
    EXPECT_TRUE(PdfReadBack(reportTestBuild(enteteRapport(offline, {}, {}, settings, QStringLiteral("T"))))
                    .has(QStringLiteral("Hors ligne")));
}

} // namespace
