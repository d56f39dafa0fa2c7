#include "hr/ui/page_garde_sheet.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using ui::rh::PageGardeSheet;

namespace {

class PageGardeFluxTest : public ::testing::Test, protected test::SheetHost {
protected:
    PageGardeFluxTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        services::setPdfViewer([this](QObject*, QString path, QString title, QString) -> QCoro::Task<void> {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                shown = file.readAll();
            titles << title;
            co_return;
        });
        test::await(cloud.documents()
                        ->doc(QStringLiteral("tenants/t1/automations/invoice"))
                        .set({{QStringLiteral("companyName"), QStringLiteral("Kivu Négoce")},
                              {QStringLiteral("rccm"), QStringLiteral("CD/GOM/24-B-001")}}));
    }
    ~PageGardeFluxTest() override
    {
        services::setPdfViewer({});
        closeSheets();
        cloud::resetCloudApp();
    }

    ui::rh::FluxPageDeGarde flux()
    {
        ui::rh::FluxPageDeGarde f;
        f.tenantId = QStringLiteral("t1");
        f.couleurMarque = QColor(0x15, 0x65, 0xC0);
        f.occupe = [this] { return busy; };
        f.marquerOccupe = [this](bool b) {
            busy = b;
            marks << b;
        };
        f.echec = [this](const QString& t) { failures << t; };
        return f;
    }

    test::CloudFixture cloud;
    bool busy = false;
    QList<bool> marks;
    QStringList failures;
    QStringList titles;
    QByteArray shown;
};

} // namespace

TEST_F(PageGardeFluxTest, FromTheSettingsToTheViewerUnderTheTitlesFileName)
{
    bool ended = false;
    auto task = test::awaitToTheEnd(ui::rh::pageDeGarde(&host, flux()), &ended);
    PageGardeSheet* sheet = openedSheet<PageGardeSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(busy); // not busy while the sheet is open
    sheet->findChild<QPushButton*>("generer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(titles, QStringList{QStringLiteral("Page-de-garde-Manuel-des-procédures-internes.pdf")});
    const test::PdfReadBack pdf(shown);
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.flat().contains(QStringLiteral("KIVU NÉGOCE")));
    EXPECT_TRUE(pdf.flat().contains(QStringLiteral("RCCM CD/GOM/24-B-001")));
    EXPECT_EQ(QColor(pdf.render(0).pixel(34, 420)).rgb(), QColor(0x15, 0x65, 0xC0).rgb());
    EXPECT_FALSE(busy);
}

TEST_F(PageGardeFluxTest, NothingWhileTheScreenIsBusyAndADismissedSheetBuildsNothing)
{
    busy = true;
    bool ended = false;
    auto first = test::awaitToTheEnd(ui::rh::pageDeGarde(&host, flux()), &ended);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_TRUE(marks.isEmpty());

    busy = false;
    ended = false;
    auto second = test::awaitToTheEnd(ui::rh::pageDeGarde(&host, flux()), &ended);
    PageGardeSheet* sheet = openedSheet<PageGardeSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QToolButton*>("sheetHeaderClose")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_FALSE(busy);
}

TEST_F(PageGardeFluxTest, ASettingsReadFailureReachesTheScreenAndClearsTheBusyMark)
{
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t2"));
    ui::rh::FluxPageDeGarde f = flux();
    f.tenantId = QStringLiteral("t2"); // never read on this device: nothing in its cache either
    bool ended = false;
    auto task = test::awaitToTheEnd(ui::rh::pageDeGarde(&host, f), &ended);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_FALSE(busy);
    EXPECT_EQ(marks.value(0), true);
}
