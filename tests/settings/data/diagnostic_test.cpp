/*
 * Checks the diagnostic from the inside out: first the functions that turn links, steps and
 * timings into text, then the probe that checks the token and times the server, then the screen
 * that shows both and copies the report. The timeout tests share one arrangement: a VirtualClock
 * put in place by a ScopedClock, so that twenty seconds pass through advance(), and a store whose
 * document reads stay suspended until its completion is finished. Those tests finish the held read
 * and drain the events before their locals go.
 */
#include "settings/data/diagnostic.h"

#include "settings/ui/diagnostic_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "common/services/boot_trace.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using data::BootStep;
using data::LinkType;

namespace {

TEST(DiagnosticText, LinkLabelsKeepTheFirstSeenOrderWithoutRepeats)
{
    // An empty list and a list holding None are different answers: "Inconnu" for the first,
    // "Aucun" for the second. Mobile, Mobile, Ethernet gives two labels, because the repeat is
    // dropped.
    const struct {
        QList<LinkType> links;
        QString label;
    } cases[] = {
        {{LinkType::Wifi, LinkType::Vpn}, QStringLiteral("Wi-Fi + VPN")},
        {{LinkType::Vpn, LinkType::Wifi}, QStringLiteral("VPN + Wi-Fi")},
        {{LinkType::Mobile, LinkType::Mobile, LinkType::Ethernet}, QStringLiteral("Données mobiles + Câble")},
        {{LinkType::None}, QStringLiteral("Aucun")},
        {{LinkType::Other}, QStringLiteral("Autre")},
        {{}, QStringLiteral("Inconnu")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::linkLabel(c.links), c.label);
}

TEST(DiagnosticText, StepsReadInMillisecondsInTheReportAndInSecondsFromOneSecondOnThePage)
{
    // Each limit is tested with its neighbour: the page changes unit at 1000, and a step is slow
    // only above 4000. With one decimal, 4000 and 4001 both read "4.0 s", so only the slow flag
    // tells them apart. A step without a time is not slow.
    const struct {
        std::optional<qint64> ms;
        QString page;
        bool slow;
        QString report;
    } cases[] = {
        {999, QStringLiteral("999 ms"), false, QStringLiteral("999 ms")},
        {1000, QStringLiteral("1.0 s"), false, QStringLiteral("1000 ms")},
        {4000, QStringLiteral("4.0 s"), false, QStringLiteral("4000 ms")},
        {4001, QStringLiteral("4.0 s"), true, QStringLiteral("4001 ms")},
        {std::nullopt, QStringLiteral("jamais atteint"), false, QStringLiteral("jamais atteint")},
    };
    for (const auto& c : cases) {
        const BootStep step{QStringLiteral("Session ouverte"), c.ms, std::nullopt};
        EXPECT_EQ(data::stepOnPage(step), c.page);
        EXPECT_EQ(data::stepIsSlow(step), c.slow);
        // With no link, time or failure, the single step is the last line of the report, so
        // endsWith pins its two-space indent, its text and the closing newline.
        const QString report = data::diagnosticReport({std::nullopt, std::nullopt, std::nullopt, {step}});
        EXPECT_TRUE(report.endsWith(QStringLiteral("  Session ouverte : ") + c.report + QLatin1Char('\n')))
            << report.toStdString();
    }
    // 1210 ms is cut to one decimal, and the detail follows a middle dot here, where the report
    // puts it in parentheses.
    const BootStep detailed{QStringLiteral("Nom de l'entreprise"), 1210, QStringLiteral("cache local")};
    EXPECT_EQ(data::stepOnPage(detailed), QStringLiteral("1.2 s · cache local"));
}

TEST(DiagnosticText, TheReportTellsTheLinkTheServerAndEveryStep)
{
    // Zero is a time like any other and must print as "0 ms"; only a missing time means that the
    // step was not reached.
    const QList<BootStep> steps = {
        {QStringLiteral("Firebase initialisé"), 0, std::nullopt},
        {QStringLiteral("Session ouverte"), 950, std::nullopt},
        {QStringLiteral("Nom de l'entreprise"), 1210, QStringLiteral("cache local")},
        {QStringLiteral("Première liste de discussions"), 1634, QStringLiteral("58 fiches · base locale")},
        {QStringLiteral("Compteurs des puces"), std::nullopt, std::nullopt},
    };
    EXPECT_EQ(data::diagnosticReport({QStringLiteral("Wi-Fi"), 412, std::nullopt, steps}),
              QStringLiteral("Zerya — diagnostic\n"
                             "Réseau : Wi-Fi\n"
                             "Serveur : 412 ms\n"
                             "Démarrage :\n"
                             "  Firebase initialisé : 0 ms\n"
                             "  Session ouverte : 950 ms\n"
                             "  Nom de l'entreprise : 1210 ms (cache local)\n"
                             "  Première liste de discussions : 1634 ms (58 fiches · base locale)\n"
                             "  Compteurs des puces : jamais atteint\n"));

    // The server line has three sources: a measured time, as in the 412 ms report above, a failure
    // text, or neither, which reads "non testé". A missing link prints a dash, unlike the label
    // "Aucun", which is passed in as text.
    const struct {
        std::optional<QString> link;
        std::optional<qint64> ms;
        std::optional<QString> failure;
        QString head;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Réseau : —\nServeur : non testé\n")},
        {QStringLiteral("Aucun"), std::nullopt, QStringLiteral("Aucune réponse en 20 s"),
         QStringLiteral("Réseau : Aucun\nServeur : Aucune réponse en 20 s\n")},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(data::diagnosticReport({c.link, c.ms, c.failure, {}}).contains(c.head));
}

TEST(DiagnosticText, TheFirstStepNamesTheBackendThatOpened)
{
    const struct {
        std::optional<QString> marked;
        QString first;
    } cases[] = {
        {std::nullopt, QStringLiteral("Firebase initialisé")},
        {services::BootTrace::kFirebase, QStringLiteral("Firebase initialisé")},
        {services::BootTrace::kLocalBackend, QStringLiteral("Serveur local ouvert")},
    };
    // Each case gets a fresh trace, so a backend marked by one case can't decide the first step of
    // the next.
    for (const auto& c : cases) {
        services::BootTrace trace;
        if (c.marked)
            trace.mark(*c.marked);
        const QStringList steps = trace.listedSteps();
        EXPECT_EQ(steps, (QStringList{c.first, "Session ouverte", "Nom de l'entreprise",
                                      "Première liste de discussions", "Compteurs des puces"}));
        // A step is listed whether or not it was reached. Without a mark the Firebase name still
        // comes first, but it has no time.
        EXPECT_EQ(trace.time(steps.first()).has_value(), c.marked.has_value());
    }
}

// Holds every read until the test lets them go.
class SilentServerStore : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Ignores the path and the source: each read waits on the same completion, then returns a
    // default snapshot instead of asking the wrapped store.
    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString, cloud::Source) override
    {
        // The coroutine keeps its own reference, so the completion stays alive while the read is
        // suspended even if the store goes first. Nothing after the wait touches a member.
        const std::shared_ptr<Completion> held = released;
        co_await Completion::wait(held);
        co_return cloud::DocumentSnapshot{};
    }
    std::shared_ptr<Completion> released = std::make_shared<Completion>();
};

TEST(DiagnosticProbe, TheTokenTellsItsWorkspaceAndASilentServerTimesOutAfterTwentySeconds)
{
    test::CloudFixture cloud;
    // The probe is built before the sign-in and used again after it, so checkToken has to look at
    // the account of the moment, not the one found at construction.
    data::DiagnosticProbe signedOut(cloud.auth(), cloud.documents());
    EXPECT_EQ(test::await(signedOut.checkToken()), QStringLiteral("EXPIRÉ — aucun compte Firebase"));

    cloud.signInAs(QStringLiteral("tenant_admin"));
    const QString valid = test::await(signedOut.checkToken());
    EXPECT_TRUE(valid.startsWith(QStringLiteral("valide"))) << valid.toStdString();
    // The virtual clock is not in place yet, so the duration can't be predicted and may round to
    // zero; only its sign is checked.
    EXPECT_GE(test::await(signedOut.measureServer(QStringLiteral("t1"))), 0);

    VirtualClock clock;
    ScopedClock scoped(clock);
    auto store = std::make_shared<SilentServerStore>(cloud.documents());
    data::DiagnosticProbe silent(cloud.auth(), store);
    std::optional<QString> failure;
    bool done = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the task. An exception of another type would skip the done flag and make the
    // wait below fail.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await silent.measureServer(QStringLiteral("t1"));
        } catch (const UserFacingError& e) {
            failure = e.message();
        }
        done = true;
    };
    // A QCoro task runs at once up to its first suspension, so the measurement is under way before
    // the clock moves. Awaiting it here would block, since time passes only through the advance
    // calls below.
    auto task = run();
    // 19999 ms is one short of the limit. Draining the events lets a timeout that came too early
    // show itself before done is checked; the next single millisecond reaches 20000.
    clock.advance(19999);
    test::drainEvents();
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(failure, QStringLiteral("Aucune réponse en 20 s"));
    // Lets the abandoned read run to its end while the store and the cloud fixture still exist.
    store->released->finish();
    test::drainEvents();
}

TEST(DiagnosticScreen, AServerTestDisablesItsButtonUntilTheReadEndsAndTheReportCarriesItsFailure)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    // The clock is replaced before the screen exists, so the timeout started by the click counts
    // virtual time.
    VirtualClock clock;
    ScopedClock scoped(clock);
    auto store = std::make_shared<SilentServerStore>(cloud.documents());

    ui::settings::DiagnosticScreen::Deps deps;
    deps.tenantId = QStringLiteral("t1");
    deps.probe = data::DiagnosticProbe(cloud.auth(), store);
    deps.readLinks = [] { return QList<LinkType>{LinkType::Wifi, LinkType::Vpn}; };
    deps.reconnect = [] {};
    ui::settings::DiagnosticScreen screen(std::move(deps));
    screen.show();
    // Finds the label by object name at each call, so it reads the present text. The name must
    // exist, because the result is used without a null check.
    auto value = [&](const char* name) { return screen.findChild<QLabel*>(QLatin1String(name))->text(); };
    EXPECT_EQ(value("linkValue"), QStringLiteral("Wi-Fi + VPN"));
    EXPECT_EQ(value("tokenValue"), QStringLiteral("non vérifié"));
    EXPECT_EQ(value("roundTripValue"), QStringLiteral("non testé"));
    EXPECT_TRUE(screen.report().contains(QStringLiteral("Réseau : Wi-Fi + VPN\nServeur : non testé\n")));

    auto* button = screen.findChild<QPushButton*>(QStringLiteral("testButton"));
    button->click();
    // Checked straight after the click, with no events drained: the button must be disabled within
    // the click itself, or a second click could start another test.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(value("roundTripValue"), QStringLiteral("mesure en cours…"));
    ASSERT_TRUE(test::waitUntil([&] { return value("tokenValue").startsWith(QStringLiteral("valide")); }));
    // The token is already known while the server read is still held, so it is the read that keeps
    // the button disabled.
    EXPECT_FALSE(button->isEnabled());

    clock.advance(20000);
    ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(value("roundTripValue"), QStringLiteral("Aucune réponse en 20 s"));
    EXPECT_TRUE(screen.report().contains(QStringLiteral("Serveur : Aucune réponse en 20 s\n")));

    screen.copyReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), screen.report());
    store->released->finish();
    test::drainEvents();
}

TEST(DiagnosticScreen, AFailingLinkReadShowsUnknown)
{
    test::CloudFixture cloud;
    ui::settings::DiagnosticScreen::Deps deps;
    deps.probe = data::DiagnosticProbe(cloud.auth(), cloud.documents());
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // label is read without show(), so the constructor itself must read the links and absorb the
    // exception.
    deps.readLinks = []() -> QList<LinkType> { throw std::runtime_error("no backend"); };
    ui::settings::DiagnosticScreen screen(std::move(deps));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("linkValue"))->text(), QStringLiteral("Inconnu"));
}

// The cards of a diagnostic opened in the light look take the dark one's
// colours when the look changes under it.
TEST(DiagnosticScreen, AThemeChangeReachesTheOpenScreen)
{
    test::CloudFixture cloud;
    ui::settings::DiagnosticScreen::Deps deps;
    deps.probe = data::DiagnosticProbe(cloud.auth(), cloud.documents());
    deps.readLinks = [] { return QList<LinkType>{LinkType::Wifi}; };
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If the two looks shared a colour, the checks after the change would pass on a stale style
    // sheet.
    ASSERT_NE(light.surface, dark.surface);
    ASSERT_NE(light.divider, dark.divider);
    theme::ZeryaTheme::apply(light, false);
    ui::settings::DiagnosticScreen screen(std::move(deps));
    screen.resize(700, 900);
    screen.show();
    test::drainEvents();

    // The emptiness check keeps the loop from passing with no card to look at. A failed ASSERT
    // leaves only this lambda, so the test still goes on to restore the light theme.
    const auto looks = [&](const theme::ThemeData& t) {
        const QList<QFrame*> cards = screen.findChildren<QFrame*>(QStringLiteral("diagCard"));
        ASSERT_FALSE(cards.isEmpty());
        for (QFrame* card : cards) {
            EXPECT_TRUE(card->styleSheet().contains(theme::css(t.surface))) << card->styleSheet().toStdString();
            EXPECT_TRUE(card->styleSheet().contains(theme::css(t.divider))) << card->styleSheet().toStdString();
        }
    };
    looks(light);
    test::shootWidget(&screen, QStringLiteral("diagnostic_light"));
    // The same screen stays open and is not rebuilt; its existing cards must restyle themselves
    // once the events have run.
    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    looks(dark);
    test::shootWidget(&screen, QStringLiteral("diagnostic_dark"));
    // Puts the light look back so that later tests in the same process don't start in the dark
    // one.
    theme::ZeryaTheme::apply(light, false);
}

} // namespace
