/*
 * Runs the WhatsApp diagnosis and the Meta app id form as coroutines over a host window, with
 * their cloud functions answered by a loopback server. Each test registers the replies, starts the
 * coroutine, finds the sheet it opened, and awaits the task only once the sheet has been popped or
 * its save button pressed. The fixture installs the cloud app for the whole process and resets it
 * afterwards, so nothing carries over between tests.
 */
#include "templates/ui/whatsapp_diagnostics.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The functions under test receive only a parent and a defaulted argument, so they reach the test
// server through the installed cloud app.
class WhatsappDiagnosticsTest : public ::testing::Test, protected test::SheetHost {
protected:
    WhatsappDiagnosticsTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~WhatsappDiagnosticsTest() override
    {
        // Sheets go first, while the cloud app they may still be using is installed.
        closeSheets();
        cloud::resetCloudApp();
    }

    QStringList texts(QWidget* root)
    {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>())
            out << label->text();
        return out;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
};

// The report and the billing summary are separate calls: a billing failure must show its own
// message and leave the rest of the report readable.
TEST_F(WhatsappDiagnosticsTest, ReportWithoutPhoneAndBillingFailure)
{
    server.on(QStringLiteral("wabaInfo"), [](const auto&) {
        return Reply::ok(QVariantMap{{QStringLiteral("name"), QStringLiteral("Awa SARL")},
                                     {QStringLiteral("wabaId"), QStringLiteral("987")},
                                     {QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), QString()}}}});
    });
    server.on(QStringLiteral("billingSummary"), [](const auto&) {
        return Reply::error(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Facturation fermée."), 400);
    });
    // Kept in a variable so the test can work on the open sheet before awaiting the end of the
    // diagnosis.
    QCoro::Task<void> diagnosis = ui::diagnoseWhatsapp(&host, {});
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up afresh at each poll, so no pointer from an earlier pass is kept. Finding the
        // sheet is not enough: the wait also needs the billing error, which depends on a reply of
        // its own.
        sheet = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!sheet && top->isVisible())
                sheet = top->findChild<QWidget*>(QStringLiteral("diagnosticSheet"));
        return sheet && sheet->findChild<QLabel*>(QStringLiteral("billingError"));
    }));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("accountName"))->text(), QStringLiteral("Awa SARL"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("billingError"))->text(), QStringLiteral("Facturation fermée."));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("qualityPill")), nullptr); // no phone: no quality section
    // The reply has a "calling" entry whose status is empty, which reads as not configured.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("callingStatus"))->text(),
              QStringLiteral("Non configuré (API disponible)"));
    EXPECT_TRUE(texts(sheet).contains(QStringLiteral("Entreprise non vérifiée — vos quotas d'envoi restent bridés. Pas "
                                                     "de coche verte : Meta la décerne, elle ne se demande pas.")));
    // Popping the sheet lets the diagnosis finish. Awaiting it before that would wait on a sheet
    // nobody closes.
    ui::ZeryaSheet::of(sheet)->pop();
    test::await(std::move(diagnosis));
}

TEST_F(WhatsappDiagnosticsTest, FailedReportShowsItsMessage)
{
    server.on(QStringLiteral("wabaInfo"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Token Meta expiré."), 403);
    });
    QCoro::Task<void> diagnosis = ui::diagnoseWhatsapp(&host, {});
    QLabel* error = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!error && top->isVisible())
                error = top->findChild<QLabel*>(QStringLiteral("diagErrorText"));
        return error != nullptr;
    }));
    EXPECT_EQ(error->text(), QStringLiteral("Token Meta expiré."));
    // The sheet is found from the label inside it, so the test needs no pointer to the sheet
    // itself.
    ui::ZeryaSheet::of(error)->pop();
    test::await(std::move(diagnosis));
}

TEST_F(WhatsappDiagnosticsTest, AppIdIsSavedTrimmedAndAnEmptyOneChangesNothing)
{
    server.on(QStringLiteral("getMetaAppId"), [](const auto&) {
        return Reply::ok(QVariantMap{{QStringLiteral("appId"), QStringLiteral("111")}});
    });
    server.on(QStringLiteral("setMetaAppId"), [](const auto&) { return Reply::ok(QVariantMap{}); });

    // The first value must be saved as "2222"; the second is empty once trimmed and must send
    // nothing, yet the form still has to finish.
    for (const QString& typed : {QStringLiteral("  2222  "), QStringLiteral("   ")}) {
        // The check below reads every recorded request, so the first round's save must not be
        // there in the second.
        server.clear();
        QCoro::Task<void> configuring = ui::configureMetaAppId(&host, {});
        auto* field = openedSheet<QLineEdit>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->objectName(), QStringLiteral("appIdField"));
        field->setText(typed);
        field->parentWidget()->findChild<QPushButton*>(QStringLiteral("appIdSave"))->click();
        test::await(std::move(configuring));
        const auto requests = server.requests();
        QStringList saved;
        for (const auto& request : requests)
            if (request.function == QLatin1String("setMetaAppId"))
                saved << request.data.toMap().value(QStringLiteral("appId")).toString();
        // Comparing whole lists also checks the number of calls: exactly one for "2222" and none
        // for blanks.
        EXPECT_EQ(saved, typed.trimmed().isEmpty() ? QStringList{} : QStringList{QStringLiteral("2222")});
        // Closed before the next round, so that openedSheet() cannot find this round's field
        // again.
        closeSheets();
    }
}

} // namespace
