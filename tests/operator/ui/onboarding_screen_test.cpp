/*
 * Checks the form that creates a tenant, from typing to the provisioning call, with a fake
 * functions server in place of the backend. A test fills the fields, presses the create button and
 * waits for the screen to report that the attempt has ended, then looks at the recorded requests,
 * the error labels, the snack bar and the count of times the screen asked to go back. The static
 * checks behind the fields are also tested by themselves, without a screen.
 */
#include "operator/ui/onboarding_screen.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::OnboardingScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

class OnboardingScreenTest : public ::testing::Test {
protected:
    OnboardingScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("super_admin"));
        // The functions host must point at the fake server before the app is installed with these
        // settings, so that provisioning calls arrive there.
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    // The screen is removed and its remaining events are run before the cloud app it uses is
    // reset.
    ~OnboardingScreenTest() override
    {
        screen.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Billing is a flag separate from the role, so the two can be combined freely to show which
    // one opens the form.
    OnboardingScreen* open(const QString& role = QStringLiteral("super_admin"), bool billing = false)
    {
        OnboardingScreen::Deps deps;
        models::AppUser user(QStringLiteral("op"), QStringLiteral("Opérateur"), QString(), QStringLiteral("t1"), role);
        user.billing = billing;
        deps.user = user;
        deps.showBack = true;
        // Counts departures instead of closing anything, so a test can tell one departure from
        // none or several, and can still inspect the screen afterwards.
        deps.onBack = [this] { ++left; };
        screen = std::make_unique<OnboardingScreen>(std::move(deps));
        screen->resize(900, 900);
        screen->show();
        test::drainEvents();
        return screen.get();
    }

    QLineEdit* edit(const char* name) const { return screen->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // An error label is named after its field: "onboardingName" goes with "onboardingNameError". A
    // hidden or missing label reads as an empty string, meaning no error.
    QString error(const char* name) const
    {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("Error"));
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }
    // The stray spaces are deliberate: they show which values are trimmed when sent. The password
    // is six spaces, long enough to be accepted and lost entirely if anything trimmed it.
    void fill()
    {
        QTest::keyClicks(edit("onboardingTenantId"), "acme");
        edit("onboardingName")->setText(QStringLiteral("  Acme SARL  "));
        edit("onboardingPhoneNumberId")->setText(QStringLiteral(" 1234567890 "));
        edit("onboardingToken")->setText(QStringLiteral("EAAG-token "));
        edit("onboardingAdminName")->setText(QStringLiteral("Awa Diop"));
        edit("onboardingAdminEmail")->setText(QStringLiteral(" awa@acme.cd "));
        edit("onboardingAdminPassword")->setText(QStringLiteral("      "));
    }
    // The signal also arrives when validation stops the form, so this works for attempts that send
    // nothing. It is connected before the click in case the attempt ends at once.
    void press()
    {
        bool ended = false;
        QObject::connect(screen.get(), &OnboardingScreen::submitted, screen.get(), [&ended] { ended = true; },
                         Qt::SingleShotConnection);
        screen->findChild<QPushButton*>(QStringLiteral("onboardingCreate"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return ended; }));
        test::drainEvents();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::unique_ptr<OnboardingScreen> screen;
    int left = 0;
};

} // namespace

// Characters are dropped, never converted: "Acme Shop" loses "A", the space and "S" and becomes
// "cmehop", and "éCole.cd" becomes "olecd". For the two checks below, an empty string means the
// value is accepted.
TEST(OnboardingIdentifierFilter, KeepsOnlyLowerCaseLettersDigitsUnderscoresAndDashes)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"acme", "acme"},
        {"Acme Shop", "cmehop"},
        {"acme_2-b", "acme_2-b"},
        {"éCole.cd", "olecd"},
        {" a b ", "ab"},
        {"ÀÉÎ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingScreen::identifierFilter(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
    EXPECT_EQ(OnboardingScreen::required(QStringLiteral("   ")), "Champ requis");
    EXPECT_EQ(OnboardingScreen::required(QStringLiteral(" a ")), "");
    // Length is counted without trimming, so five digits fail and six spaces pass.
    EXPECT_EQ(OnboardingScreen::passwordCheck(QStringLiteral("12345")), "6 caractères minimum");
    EXPECT_EQ(OnboardingScreen::passwordCheck(QStringLiteral("      ")), "");
}

// The filter applies to typed keys and to text inserted at the cursor alike.
TEST_F(OnboardingScreenTest, TheIdentifierDropsWhatItMayNotHoldAsItIsTypedOrPasted)
{
    open();
    QLineEdit* id = edit("onboardingTenantId");
    QTest::keyClicks(id, "Ac me.");
    EXPECT_EQ(id->text(), "cme");
    id->setCursorPosition(1);
    // Inserted after the "c", the eight characters shrink to the five of "-ry_9", so the cursor
    // must end at 1 + 5 = 6, in front of "me".
    id->insert(QString::fromUtf8("Zé-r.y_9"));
    EXPECT_EQ(id->text(), "c-ry_9me");
    EXPECT_EQ(id->cursorPosition(), 6) << "after what was kept";
}

// All the faulty fields are reported by a single press, so validation does not stop at the first
// one. The language is emptied here and still gives no error.
TEST_F(OnboardingScreenTest, TheFormCatchesMissingValuesAndSendsNothing)
{
    open();
    // Spaces alone count as missing, and five characters is one short of the minimum for the
    // password.
    edit("onboardingName")->setText(QStringLiteral("   "));
    edit("onboardingAdminPassword")->setText(QStringLiteral("12345"));
    edit("onboardingLang")->clear();
    press();
    for (const char* name : {"onboardingTenantId", "onboardingName", "onboardingPhoneNumberId", "onboardingToken",
                             "onboardingAdminName", "onboardingAdminEmail"})
        EXPECT_EQ(error(name), "Champ requis") << name;
    EXPECT_EQ(error("onboardingAdminPassword"), "6 caractères minimum");
    for (const char* name : {"onboardingBrandColor", "onboardingLang", "onboardingWabaId"})
        EXPECT_EQ(error(name), "") << name;
    EXPECT_TRUE(server.requests().isEmpty());
    test::shootWidget(screen.get(), QStringLiteral("onboarding_errors"));
}

// Follows a successful creation through to the end: the request, the message and the automatic
// return.
TEST_F(OnboardingScreenTest, ProvisioningSendsTheTrimmedValuesAndThePasswordAsTyped)
{
    server.on(QStringLiteral("provisionTenant"), [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"tenantId", "acme"}});
    });
    open();
    EXPECT_EQ(edit("onboardingToken")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("onboardingAdminPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit("onboardingToken")->findChild<QAction*>(QStringLiteral("toggleMask")));
    EXPECT_EQ(edit("onboardingBrandColor")->text(), "#E4322B");
    fill();
    edit("onboardingLang")->clear();
    test::shootWidget(screen.get(), QStringLiteral("onboarding_filled"));
    press();

    ASSERT_EQ(server.callCount(QStringLiteral("provisionTenant")), 1);
    // The name is sent twice, also as "displayName". Optional fields left empty are still sent,
    // "logoUrl" as null and the others as empty strings, and the password keeps its six spaces.
    const QVariantMap expected{
        {"tenantId", "acme"},
        {"name", "Acme SARL"},
        {"displayName", "Acme SARL"},
        {"brandColor", "#E4322B"},
        {"logoUrl", QVariant()},
        {"lang", ""},
        {"phoneNumberId", "1234567890"},
        {"wabaId", ""},
        {"token", "EAAG-token"},
        {"adminEmail", "awa@acme.cd"},
        {"adminPassword", "      "},
        {"adminName", "Awa Diop"},
    };
    const QVariantMap sent = server.requests().first().data.toMap();
    // QVariantMap keeps its keys sorted, so this finds a missing or an extra key whatever the
    // order of insertion.
    EXPECT_EQ(sent.keys(), expected.keys());
    // Values are compared as text, which cannot tell null from an empty string; that is why
    // "logoUrl" has its own check for null.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(sent.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_TRUE(sent.value("logoUrl").isNull());

    ui::SnackBar* bar = ui::SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Success);
    EXPECT_EQ(bar->message(), "Entreprise « Acme SARL » créée ✅");
    EXPECT_EQ(left, 1) << "the screen leaves by itself";
}

// A refusal must leave the operator able to correct and resend: the screen stays, the button is
// usable with its usual label, and the server's own message is shown.
TEST_F(OnboardingScreenTest, AServerRefusalKeepsTheFormAsTyped)
{
    server.on(QStringLiteral("provisionTenant"), [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("ALREADY_EXISTS"), QStringLiteral("Cet identifiant est déjà pris."), 409);
    });
    open();
    fill();
    press();
    ui::SnackBar* bar = ui::SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(bar->message(), "Cet identifiant est déjà pris.");
    EXPECT_EQ(left, 0);
    auto* create = screen->findChild<QPushButton*>(QStringLiteral("onboardingCreate"));
    EXPECT_TRUE(create->isEnabled());
    EXPECT_EQ(create->text(), "Créer l'entreprise");
    // The spaces are still there, so trimming works on the values sent and never rewrites the
    // fields.
    EXPECT_EQ(edit("onboardingName")->text(), "  Acme SARL  ");
    EXPECT_EQ(edit("onboardingAdminPassword")->text(), "      ");
    EXPECT_EQ(edit("onboardingToken")->text(), "EAAG-token ");
}

// The billing flag does not help: a "tenant_admin" is refused with it and without it, and an
// "agent" is refused with it.
TEST_F(OnboardingScreenTest, OnlyTheSuperAdministratorGetsTheForm)
{
    const struct {
        const char* role;
        bool billing;
        bool allowed;
    } cases[] = {
        {"super_admin", false, true},
        {"tenant_admin", true, false},
        {"tenant_admin", false, false},
        {"agent", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        open(QString::fromLatin1(c.role), c.billing);
        EXPECT_EQ(screen->allowed(), c.allowed);
        // A refused user gets no create button at all, not a disabled one.
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("onboardingCreate")) != nullptr, c.allowed);
        auto* refused = screen->findChild<QLabel*>(QStringLiteral("onboardingRefused"));
        EXPECT_EQ(refused != nullptr, !c.allowed);
        if (refused && c.billing)
            test::shootWidget(screen.get(), QStringLiteral("onboarding_refused_billing"));
    }
}
