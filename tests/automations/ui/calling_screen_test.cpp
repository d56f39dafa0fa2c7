/*
 * Checks the screen that shows and switches the calling state of a WhatsApp Business account, with
 * a fake server in place of the cloud functions. Opening the screen calls wabaInfo, whose reply
 * decides between a switch with its status and an error text; clicking the switch calls
 * setCalling, and the outcome shows in the status, the switch position and a snack bar. Handlers
 * have to be registered before the action that triggers their call.
 */
#include "automations/ui/calling_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <future>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::CallingScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

class CallingScreenTest : public ::testing::Test {
protected:
    CallingScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(fixture.services(), settings);
    }
    // The screen goes first, so that it never outlives the cloud app it works with.
    ~CallingScreenTest() override
    {
        screen.reset();
        cloud::resetCloudApp();
    }

    // May be called repeatedly in one test: the assignment destroys the previous screen, so
    // pointers from an earlier call are dead afterwards. Returns once loading has ended or the
    // wait has run out.
    CallingScreen* open(bool canEdit = true)
    {
        CallingScreen::Deps deps;
        deps.canEdit = canEdit;
        screen = std::make_unique<CallingScreen>(std::move(deps));
        screen->resize(420, 700);
        screen->show();
        waitUntil([&] { return !screen->loading(); });
        return screen.get();
    }

    template<class T>
    T* child(const char* name) const
    {
        return screen->findChild<T*>(QString::fromUtf8(name));
    }
    QString shownText(const char* name) const
    {
        auto* label = child<QLabel>(name);
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    std::unique_ptr<CallingScreen> screen;
};

TEST_F(CallingScreenTest, ReadsMetasCallingStateOrWhyItIsUnavailable)
{
    struct Case {
        const char* label;
        Reply reply;
        QString error;  // empty: the switch shows
        QString status;
        bool on;
    };
    // The state is compared without regard to case, but the text is shown as received: "enabled"
    // turns the switch on and still reads "enabled".
    const QVariantMap enabledLower{{QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), QStringLiteral("enabled")}}}};
    const QVariantMap noStatus{{QStringLiteral("calling"), QVariantMap{}}};
    const QVariantMap disabled{{QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), QStringLiteral("DISABLED")}}}};
    // A reply can succeed and still carry an error text, which is shown as it is. With neither a
    // state nor an error, the screen falls back on a sentence of its own.
    const QVariantMap explained{{QStringLiteral("callingError"), QStringLiteral("Numéro non éligible.")}};
    const Case cases[] = {
        {"lower-case enabled", Reply::ok(enabledLower), {}, QStringLiteral("enabled"), true},
        {"no status", Reply::ok(noStatus), {}, QStringLiteral("NOT_SET"), false},
        {"disabled", Reply::ok(disabled), {}, QStringLiteral("DISABLED"), false},
        {"explained", Reply::ok(explained), QStringLiteral("Numéro non éligible."), {}, false},
        {"nothing", Reply::ok(QVariantMap{}), QStringLiteral("Appels non disponibles sur cette WABA."), {}, false},
        {"refused", Reply::error(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("WABA non reliée."), 400),
         QStringLiteral("WABA non reliée."), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The handler keeps its own copy of the reply, since it stays registered after this pass
        // of the loop.
        server.on(QStringLiteral("wabaInfo"), [reply = c.reply](const auto&) { return reply; });
        open();
        EXPECT_EQ(shownText("callingError"), c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(shownText("callingStatus"), QStringLiteral("Statut Meta actuel : ") + c.status);
            EXPECT_EQ(child<ui::ToggleSwitch>("callingSwitch")->isChecked(), c.on);
            EXPECT_EQ(shownText("callingSubtitle"),
                      c.on ? QStringLiteral("Activé — le bouton d'appel est visible chez vos contacts.")
                           : QStringLiteral("Désactivé — aucun bouton d'appel."));
        }
    }

    // Retrying reads again.
    server.on(QStringLiteral("wabaInfo"), [disabled](const auto&) { return Reply::ok(disabled); });
    child<QPushButton>("callingRetry")->click();
    // The last case left an error on the screen. Waiting for it to clear as well keeps the loop
    // from ending before the new read has finished.
    waitUntil([&] { return !screen->loading() && !screen->callingError(); });
    EXPECT_EQ(screen->status(), QStringLiteral("DISABLED"));
}

TEST_F(CallingScreenTest, SwitchingSendsTheWishAndReportsTheOutcome)
{
    const QVariantMap disabled{{QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), QStringLiteral("DISABLED")}}}};
    server.on(QStringLiteral("wabaInfo"), [disabled](const auto&) { return Reply::ok(disabled); });
    // Holds back the server's reply so that the busy state can be observed for certain. The future
    // is shared because the handler must be copyable, which a plain std::future is not. The gate
    // has to be opened before the wait below, or the screen would stay busy.
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    server.on(QStringLiteral("setCalling"), [released](const auto&) {
        released.wait();
        return Reply::ok(QVariantMap{});
    });
    open();
    auto* toggle = child<ui::ToggleSwitch>("callingSwitch");
    toggle->click();
    ASSERT_TRUE(screen->busy());
    EXPECT_FALSE(toggle->isEnabled()); // no second change while one is sent
    gate.set_value();
    waitUntil([&] { return !screen->busy(); });
    // One read and one switch: the screen does not read the state again after switching. As the
    // reply is empty, the ENABLED checked below comes from the request that was accepted.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().data.toMap().value(QStringLiteral("enabled")), QVariant(true));
    EXPECT_EQ(screen->status(), QStringLiteral("ENABLED"));
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Success);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(),
              QStringLiteral("Appels activés ✅ Le bouton apparaît chez vos contacts."));

    server.on(QStringLiteral("setCalling"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Meta refuse l'activation."), 403);
    });
    toggle->click();
    waitUntil([&] { return !screen->busy(); });
    // The click had turned the switch off, so finding it checked shows that a refusal puts it back
    // in line with the unchanged status.
    EXPECT_EQ(screen->status(), QStringLiteral("ENABLED"));
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), QStringLiteral("Meta refuse l'activation."));

    server.on(QStringLiteral("setCalling"), [](const auto&) { return Reply::ok(QVariantMap{}); });
    toggle->click();
    waitUntil([&] { return !screen->busy(); });
    // The switch was on again after the refusal, so this click asks for off, and the message
    // differs from the one for on.
    EXPECT_EQ(screen->status(), QStringLiteral("DISABLED"));
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), QStringLiteral("Appels désactivés."));
}

TEST_F(CallingScreenTest, ANonAdministratorCannotSwitch)
{
    const QVariantMap enabled{{QStringLiteral("calling"), QVariantMap{{QStringLiteral("status"), QStringLiteral("ENABLED")}}}};
    server.on(QStringLiteral("wabaInfo"), [enabled](const auto&) { return Reply::ok(enabled); });
    open(false);
    EXPECT_FALSE(child<ui::ToggleSwitch>("callingSwitch")->isEnabled());
    // Calls the method directly, past the disabled switch: the method itself must refuse, not just
    // the control.
    test::await(screen->toggle(false));
    EXPECT_EQ(server.callCount(QStringLiteral("setCalling")), 0);
    EXPECT_EQ(shownText("callingReadOnly"), QStringLiteral("Seuls les administrateurs peuvent modifier ce réglage."));
}

} // namespace
