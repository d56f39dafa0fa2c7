/*
 * Tests the sheet that edits the platform's e-mail sender, along with the two functions that read
 * a stored configuration and a typed port. A test sets the answer of the fake server's read
 * function, opens the sheet and waits for loading to end, then edits the fields and saves. The
 * task returned on opening is kept by the fixture and becomes ready when the sheet closes, which
 * is how an accepted save is told from a refused one.
 */
#include "operator/ui/platform_email_sheet.h"

#include "agent/data/super_admin_repository.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::PlatformEmailSheet;
using ui::PlatformSenderSettings;

namespace {

using Reply = FakeFunctionsServer::Reply;

class PlatformSenderSheetTest : public ::testing::Test {
protected:
    // Saves succeed unless a test registers its own answer for the same function. The settings
    // carry the fake server's address, so they are completed before the app is installed.
    PlatformSenderSheetTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("super_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        server.on(QStringLiteral("superSetPlatformEmail"),
                  [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{{"config", QVariantMap()}}); });
    }
    // Sheets are closed before the task that waits on them is dropped, and what remains in the
    // event queue runs while the cloud app is still there.
    ~PlatformSenderSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Call it before open(), which triggers the read. The result is captured by value because the
    // handler runs later, after this function has returned.
    void stored(const QVariant& result)
    {
        server.on(QStringLiteral("superGetPlatformEmail"),
                  [result](const FakeFunctionsServer::Request&) { return Reply::ok(result); });
    }

    PlatformEmailSheet* open()
    {
        const models::AppUser user(QStringLiteral("op"), QStringLiteral("Opérateur"), QString(), QStringLiteral("zerya"),
                                   QStringLiteral("super_admin"));
        auto repository = std::make_shared<data::SuperAdminRepository>(&user);
        // The task has to be stored: it stays pending while the sheet is open, and save() asks it
        // whether the sheet has closed.
        opened.emplace(ui::ouvrirPlatformSenderSheet(&host.host, ui::ScreenArgs{}, repository));
        PlatformEmailSheet* sheet = host.openedSheet<PlatformEmailSheet>();
        // Null means that no sheet appeared, which tests catch with a fatal assertion. A failed
        // load ends loading() as well, so the wait also suits the error case.
        if (sheet) {
            EXPECT_TRUE(test::waitUntil([&] { return !sheet->loading(); }));
        }
        test::drainEvents();
        return sheet;
    }

    static QLineEdit* edit(QWidget* sheet, const char* name)
    {
        return sheet->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // A hidden or missing label gives an empty string, so comparing with "" checks that nothing is
    // displayed.
    static QString label(QWidget* sheet, const char* name)
    {
        auto* l = sheet->findChild<QLabel*>(QString::fromLatin1(name));
        return l && l->isVisibleTo(sheet) ? l->text() : QString();
    }
    // The button is pressed once, and the wait covers both outcomes: the sheet closes, or the
    // server has been called again and the sheet is no longer saving. The count taken beforehand
    // keeps earlier calls from being mistaken for this one.
    void save(PlatformEmailSheet* sheet)
    {
        const int before = server.callCount(QStringLiteral("superSetPlatformEmail"));
        sheet->findChild<QPushButton*>(QStringLiteral("platformEmailSave"))->click();
        ASSERT_TRUE(test::waitUntil([&] {
            // The task is checked first so that, once the sheet has closed, the condition ends
            // there and the sheet pointer is not used.
            return opened->isReady() ||
                   (server.callCount(QStringLiteral("superSetPlatformEmail")) > before && !sheet->saving());
        }));
        test::drainEvents();
    }
    QVariantMap lastSent() const
    {
        for (const auto& r : server.requests())
            if (r.function == u"superSetPlatformEmail")
                return r.data.toMap();
        return {};
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost host;
    // Optional because there is no task until open() creates it, and so that the destructor can
    // drop it at a chosen moment.
    std::optional<QCoro::Task<void>> opened;
};

} // namespace

// An empty map must give the same settings as a default-constructed object, so the defaults agree
// in both places.
TEST(PlatformSenderSettingsTest, ReadsTheStoredConfigWithItsDefaults)
{
    const PlatformSenderSettings none = PlatformSenderSettings::fromMap({});
    EXPECT_EQ(none, PlatformSenderSettings{});
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.port, 587);
    EXPECT_EQ(none.senderName, "Zerya Business");

    // Values of the wrong type do not switch flags on: the text "true" and the number 1 both read
    // as false. 465.9 becomes 465, not 466. A sender name that is present but empty stays empty;
    // the default is for a missing one.
    const PlatformSenderSettings odd = PlatformSenderSettings::fromMap(
        {{"enabled", "true"}, {"port", 465.9}, {"hasPassword", 1}, {"senderName", ""}, {"host", "smtp.zerya.cd"}});
    EXPECT_FALSE(odd.enabled) << "only exactly true";
    EXPECT_FALSE(odd.hasPassword);
    EXPECT_EQ(odd.port, 465) << "truncated";
    EXPECT_EQ(odd.senderName, "");
    EXPECT_EQ(odd.host, "smtp.zerya.cd");
}

// The whole text must be an integer once trimmed: "46a5" does not become 46, and "5.5" gives 587
// instead of being truncated as a stored number is.
TEST(PlatformSenderSettingsTest, APortThatIsNotAnIntegerIsSentAsTheDefault)
{
    const struct {
        const char* typed;
        int sent;
    } cases[] = {
        {"465", 465}, {"  2525 ", 2525}, {"", 587}, {"   ", 587}, {"46a5", 587}, {"smtp", 587}, {"5.5", 587},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::platformSenderPort(QString::fromLatin1(c.typed)), c.sent) << c.typed;
}

// The answer here has no "config" entry at all, and the sheet must still open with usable values.
TEST_F(PlatformSenderSheetTest, ASenderlessServerShowsTheDefaults)
{
    stored(QVariantMap{});
    PlatformEmailSheet* sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<QCheckBox*>(QStringLiteral("platformEmailEnabled"))->isChecked());
    EXPECT_EQ(edit(sheet, "platformEmailPort")->text(), "587");
    EXPECT_EQ(edit(sheet, "platformEmailSenderName")->text(), "Zerya Business");
    for (const char* name : {"platformEmailHost", "platformEmailUsername", "platformEmailSenderEmail",
                             "platformEmailPassword"})
        EXPECT_EQ(edit(sheet, name)->text(), "") << name;
    // With no password stored, the help text says one is required; the next test shows the other
    // wording when "hasPassword" is true.
    EXPECT_EQ(label(sheet, "platformEmailPasswordHelp"), "Requis pour activer l'envoi.");
    EXPECT_EQ(label(sheet, "platformEmailError"), "");
    EXPECT_EQ(edit(sheet, "platformEmailPassword")->echoMode(), QLineEdit::Password);
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("platform_sender_sheet"));
}

TEST_F(PlatformSenderSheetTest, SavingSendsTheTrimmedFieldsAndThePasswordAsTyped)
{
    // The settings sit one level down, under "config". They tell the sheet that a password exists
    // but do not contain it.
    stored(QVariantMap{{"config", QVariantMap{{"enabled", true},
                                              {"host", "smtp.zerya.cd"},
                                              {"port", 465},
                                              {"username", "robot"},
                                              {"senderName", "Zerya"},
                                              {"senderEmail", "bonjour@zerya.cd"},
                                              {"hasPassword", true}}}});
    PlatformEmailSheet* sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QCheckBox*>(QStringLiteral("platformEmailEnabled"))->isChecked());
    EXPECT_EQ(edit(sheet, "platformEmailPort")->text(), "465");
    EXPECT_EQ(edit(sheet, "platformEmailPassword")->text(), "") << "never shown";
    EXPECT_EQ(label(sheet, "platformEmailPasswordHelp"),
              "Un mot de passe est déjà enregistré. Laisser vide le conserve.");

    // The password left empty keeps the stored one.
    edit(sheet, "platformEmailHost")->setText(QStringLiteral("  mail.zerya.cd "));
    edit(sheet, "platformEmailPort")->setText(QStringLiteral(" 2525 "));
    edit(sheet, "platformEmailSenderEmail")->setText(QStringLiteral(" equipe@zerya.cd "));
    edit(sheet, "platformEmailSenderName")->setText(QStringLiteral(" Zerya Business "));
    // A single space trims to nothing, so this clears the stored "robot" and sends an empty user
    // name.
    edit(sheet, "platformEmailUsername")->setText(QStringLiteral(" "));
    save(sheet);
    ASSERT_TRUE(opened->isReady()) << "closed after the save";
    // The complete map is compared, so an extra key would fail too: "hasPassword" is read but not
    // sent back. The port goes out as the number 2525, although it was typed with spaces around
    // it.
    const QVariantMap expected{{"enabled", true},          {"host", "mail.zerya.cd"},
                               {"port", 2525},             {"username", ""},
                               {"senderName", "Zerya Business"}, {"senderEmail", "equipe@zerya.cd"},
                               {"password", ""}};
    EXPECT_EQ(lastSent(), expected);
}

TEST_F(PlatformSenderSheetTest, ARefusedSaveKeepsTheSheetAndWhatWasTyped)
{
    stored(QVariantMap{});
    // Registered after the fixture's own handler for this function and used in its place, so the
    // save is refused.
    server.on(QStringLiteral("superSetPlatformEmail"), [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Mot de passe requis pour l'envoi."),
                            400);
    });
    PlatformEmailSheet* sheet = open();
    ASSERT_TRUE(sheet);
    sheet->findChild<QCheckBox*>(QStringLiteral("platformEmailEnabled"))->setChecked(true);
    edit(sheet, "platformEmailPassword")->setText(QStringLiteral(" mot de passe "));
    // Not a number, so the request carries 587.
    edit(sheet, "platformEmailPort")->setText(QStringLiteral("port"));
    save(sheet);
    // The pending task shows that the sheet is still open, so its fields can be read below.
    EXPECT_FALSE(opened->isReady());
    EXPECT_EQ(label(sheet, "platformEmailError"), "Mot de passe requis pour l'envoi.");
    EXPECT_EQ(edit(sheet, "platformEmailPassword")->text(), " mot de passe ");
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("platformEmailSave"))->isEnabled());
    const QVariantMap sent = lastSent();
    EXPECT_EQ(sent.value("password"), QVariant(" mot de passe ")) << "spaces sent as typed";
    EXPECT_EQ(sent.value("port"), QVariant(587));
    EXPECT_EQ(sent.value("enabled"), QVariant(true));
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("platform_sender_sheet_refused"));
}

// A load error does not leave the sheet empty or closed: the server's message appears above a form
// holding the same defaults as a server with no configuration.
TEST_F(PlatformSenderSheetTest, AFailedLoadShowsTheDefaultsAndTheError)
{
    server.on(QStringLiteral("superGetPlatformEmail"), [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Lecture impossible."), 500);
    });
    PlatformEmailSheet* sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(label(sheet, "platformEmailError"), "Lecture impossible.");
    EXPECT_EQ(edit(sheet, "platformEmailPort")->text(), "587");
    EXPECT_EQ(edit(sheet, "platformEmailSenderName")->text(), "Zerya Business");
}
