/*
 * Checks recovery requests from raw server values up to the screen that lists them and acts on
 * them. The first tests feed maps and texts to static parsers and formatters, with no server or
 * window. The fixture then signs a user in, points the app settings at a fake functions server and
 * replaces the URL and email openers with recorders. Screen tests register a handler, open the
 * screen, wait for loading to end, act on its widgets, then compare the requests received with the
 * rows displayed. Replies arrive through the event loop, so a check that nothing happened first
 * drains pending events.
 */
#include "users/data/recovery_repository.h"
#include "users/ui/recovery/recovery_screen.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zerya;
using data::RecoveryRepository;
using models::RecoveryRequest;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

TEST(RecoveryRequestTest, ReadsEveryValueAsTrimmedText)
{
    struct Case {
        QVariant id;
        qint64 read;
    };
    // Numbers are truncated (42.9 gives 42) and text is trimmed before parsing (" 7 " gives 7).
    // What is not a number gives 0, including the boolean true, which does not become 1.
    const Case ids[] = {{42, 42}, {42.9, 42}, {"42", 42}, {" 7 ", 7}, {"abc", 0}, {QVariant(), 0}, {true, 0}};
    for (const Case& c : ids)
        EXPECT_EQ(RecoveryRequest::fromMap({{"id", c.id}}).id, c.read) << c.id.toString().toStdString();

    const RecoveryRequest empty = RecoveryRequest::fromMap({});
    // A missing status reads as "nouveau", so a bare map is a new, unclaimed request.
    EXPECT_EQ(empty.statut, "nouveau");
    EXPECT_FALSE(empty.isDone());
    EXPECT_FALSE(empty.isClaimed());
    EXPECT_FALSE(empty.dateCreation);

    // The phone comes as a number here and must turn into plain digits, without exponent or
    // separators. The empty agent name makes agentLabel() fall back to the email.
    const RecoveryRequest r = RecoveryRequest::fromMap({{"nom", "  Awa "},
                                                        {"telephone", 243810000000LL},
                                                        {"statut", "traite"},
                                                        {"agent_email", "ops@zerya.test"},
                                                        {"agent_nom", ""}});
    EXPECT_EQ(r.nom, "Awa");
    EXPECT_EQ(r.telephone, "243810000000");
    EXPECT_TRUE(r.isDone());
    EXPECT_TRUE(r.isClaimed());
    EXPECT_EQ(r.agentLabel(), "ops@zerya.test");
}

TEST(RecoveryRequestTest, Moments)
{
    const QDateTime local(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime);
    struct Case {
        const char* text;
        std::optional<QDateTime> at;
    };
    // Text without a zone is local time, with either a space or a T in the middle. A trailing Z
    // means UTC. The all-zero date, empty text and plain words give no moment rather than an
    // invalid one.
    const Case cases[] = {
        {"2025-03-05 14:07:00", local},
        {"2025-03-05T14:07:00", local},
        {"2025-03-05T13:07:00Z", QDateTime(QDate(2025, 3, 5), QTime(13, 7), Qt::UTC)},
        {"0000-00-00 00:00:00", std::nullopt},
        {"", std::nullopt},
        {"hier", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> read = RecoveryRequest::parseMoment(QString::fromUtf8(c.text));
        // Stops here on a mismatch, so both optionals are known to hold a value when they are
        // dereferenced below.
        ASSERT_EQ(read.has_value(), c.at.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(*read, *c.at) << c.text;
        }
    }
}

TEST(RecoveryRequestTest, TimeTexts)
{
    // Passing a fixed "now" keeps the results independent of the day the test runs.
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    // Each unit is rounded down: 3599 s is 59 min and 86399 s is 23 h. Days run up to 30, then
    // months of 30 days take over, so 89 days is 2 months. The negative entry is a moment ten
    // minutes ahead, which reads as just now.
    const Case cases[] = {
        {-600, "à l'instant"},         {59, "à l'instant"},           {60, "il y a 1 min"},
        {3599, "il y a 59 min"},       {3600, "il y a 1 h"},          {86399, "il y a 23 h"},
        {86400, "il y a 1 j"},         {30 * 86400, "il y a 30 j"},   {31 * 86400, "il y a 1 mois"},
        {89 * 86400, "il y a 2 mois"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::RecoveryScreen::since(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text))
            << c.secondsAgo;
    EXPECT_EQ(ui::RecoveryScreen::stamp(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime)),
              "05/03/2025 à 14:07");
}

TEST(RecoveryRequestTest, WhatsAppNeedsEightDigits)
{
    struct Case {
        const char* phone;
        std::optional<QString> digits;
    };
    // Digits are counted after everything else is removed. "081 23 45" has seven and is refused,
    // while "+243 (81) 234-56-78" keeps its twelve.
    const Case cases[] = {
        {"081 23 45", std::nullopt},        {"1234567", std::nullopt}, {"", std::nullopt},
        {"12345678", QString("12345678")}, {"+243 (81) 234-56-78", QString("243812345678")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::RecoveryScreen::whatsappDigits(QString::fromUtf8(c.phone)), c.digits) << c.phone;
}

TEST(RecoveryRepositoryTest, ReadsTheAnswers)
{
    // The middle entry is text, not a map, so it is skipped: two rows are read. Without a "total",
    // the count falls back to the three raw entries.
    const data::RecoveryPage noTotal =
        RecoveryRepository::pageOf({{"rows", QVariantList{QVariantMap{{"id", 1}}, "pas une ligne", QVariantMap{{"id", 2}}}}});
    EXPECT_EQ(noTotal.rows.size(), 2);
    EXPECT_EQ(noTotal.total, 3); // the entries of rows
    EXPECT_EQ(RecoveryRepository::pageOf({}).total, 0);
    EXPECT_EQ(RecoveryRepository::pageOf({{"total", 137.9}}).total, 137);

    struct Case {
        QVariantMap answer;
        bool claimed;
        bool row;
    };
    // A claim counts as obtained unless the answer holds the boolean false: a missing value or the
    // text "false" both read as claimed. A "row" that is not a map is ignored.
    const Case cases[] = {
        {{}, true, false},
        {{{"claimed", false}, {"message", "Déjà pris"}}, false, false},
        {{{"claimed", "false"}, {"row", QVariantMap{{"id", 3}}}}, true, true},
        {{{"claimed", true}, {"row", "3"}}, true, false},
    };
    for (const Case& c : cases) {
        const data::RecoveryClaim claim = RecoveryRepository::claimOf(c.answer);
        EXPECT_EQ(claim.claimed, c.claimed);
        EXPECT_EQ(claim.row.has_value(), c.row);
    }
}

class RecoveryScreenTest : public ::testing::Test {
protected:
    // Distance from the end of the list at which the next page is requested.
    static constexpr int kMargin = ui::RecoveryScreen::kLoadMoreMarginPx;

    // Signing in comes first because open() builds its default account from this user. The
    // operator tenant is set to "ops", the same tenant as that account, which is what lets the
    // screen accept it.
    void SetUp() override
    {
        user = cloud.signInAs("agent", "ops", {"canRecovery"});
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = "ops";
        cloud::installCloudApp(cloud.services(), settings);
    }
    // Undoes installCloudApp() so that the settings of one test do not reach the next.
    void TearDown() override { cloud::resetCloudApp(); }

    std::shared_ptr<RecoveryRepository> repository() const
    {
        return std::make_shared<RecoveryRepository>(data::CallableClient(server.url(), cloud.auth()));
    }

    // Payloads received by one function, in order of arrival, so first() and last() give the
    // oldest and newest call. Both need a non-empty list.
    QList<QVariantMap> calls(const QString& name) const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == name)
                out << r.data.toMap();
        return out;
    }

    // Without an argument, the account is an operator agent with the recovery right. A given
    // account is used untouched, so its right stays unset unless the caller sets it. The callbacks
    // capture the fixture, so the screen must not outlive it.
    std::unique_ptr<ui::RecoveryScreen> open(std::optional<models::AppUser> who = std::nullopt)
    {
        ui::RecoveryScreen::Deps deps;
        deps.user = who ? who : std::optional(models::AppUser(user.uid, "Opé", user.email, "ops", "agent"));
        if (!who)
            deps.user->canRecovery = true;
        deps.repository = repository();
        // Records the address instead of launching a browser, and returns true to report success.
        deps.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        deps.openEmail = [this](const ui::ScreenArgs& args) { composed << args.params; };
        auto screen = std::make_unique<ui::RecoveryScreen>(std::move(deps));
        // The paging test depends on this height: fifty rows have to overflow it for the scroll
        // bar to have a range.
        screen->resize(900, 700);
        screen->show();
        return screen;
    }

    // With an empty name the company becomes "Boutique " with a trailing space, which the contact
    // test relies on being trimmed.
    static QVariantMap row(int id, const QString& nom, const QString& telephone, const QString& email = {})
    {
        return {{"id", id},
                {"nom", nom},
                {"entreprise", "Boutique " + nom},
                {"telephone", telephone},
                {"email", email},
                {"statut", "nouveau"},
                {"date_creation", "2025-03-05 14:07:00"}};
    }

    // Ids run from "from" to from + count - 1, so rows(50, 10) gives 50 to 59 and pages do not
    // overlap.
    static QVariantList rows(int from, int count)
    {
        QVariantList out;
        for (int i = from; i < from + count; ++i)
            out << row(i, QStringLiteral("Client %1").arg(i), "+243 81 000 00 00", "c@x.test");
        return out;
    }

    // The index counts buttons of that name in child order, which the tests take as row order.
    // Past the end it returns null.
    QPushButton* button(QWidget& screen, const char* name, int index = 0)
    {
        const auto all = screen.findChildren<QPushButton*>(QString::fromLatin1(name));
        return index < all.size() ? all.at(index) : nullptr;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser user;
    QList<QUrl> opened;
    QList<QVariantMap> composed;
};

TEST_F(RecoveryScreenTest, OnlyTheOperatorsWorkspaceWithTheRightSeesTheRequests)
{
    server.on("listRecoveryRequests", [](const auto&) { return Reply::ok(QVariantMap{}); });
    // Two near misses: an administrator in another tenant, and an agent of the operator tenant
    // without the right. Neither the role nor the tenant is enough alone.
    models::AppUser elsewhere(user.uid, "Opé", user.email, "t1", "tenant_admin");
    models::AppUser noRight(user.uid, "Opé", user.email, "ops", "agent");
    for (const models::AppUser& who : {elsewhere, noRight}) {
        auto screen = open(who);
        EXPECT_FALSE(screen->allowed());
        EXPECT_TRUE(screen->findChild<QLabel*>("recoveryRefused"));
    }
    // Gives a wrongly started request time to reach the server, otherwise the count of zero would
    // prove nothing.
    test::drainEvents();
    EXPECT_EQ(server.callCount("listRecoveryRequests"), 0);
}

TEST_F(RecoveryScreenTest, PagesByOffsetAndStopsAtTheTotal)
{
    // Offset 0 gets 50 rows and any other offset gets 10, which adds up to the announced total of
    // 60.
    server.on("listRecoveryRequests", [](const FakeFunctionsServer::Request& r) {
        const int offset = r.data.toMap().value("offset").toInt();
        return Reply::ok(QVariantMap{{"rows", rows(offset, offset == 0 ? 50 : 10)}, {"total", 60}});
    });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    ASSERT_EQ(screen->rows().size(), 50);
    const QVariantMap first = calls("listRecoveryRequests").first();
    // Comparing the whole map also proves that no search or status key is sent when neither is
    // set.
    EXPECT_EQ(first, (QVariantMap{{"limit", 50}, {"offset", 0}}));
    EXPECT_EQ(screen->findChild<QLabel*>("recoveryCount")->text(), "50 / 60 demande(s)");
    test::shootWidget(screen.get(), "recovery_screen");

    auto* bar = screen->findChild<QScrollArea*>("recoveryScroll")->verticalScrollBar();
    // Until the layout gives the bar a range above the margin, position 0 already counts as near
    // the end, and the next check would be meaningless.
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > RecoveryScreenTest::kMargin; }));
    EXPECT_EQ(calls("listRecoveryRequests").size(), 1); // far from the end: no second page yet
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == 60 && !screen->loadingMore(); }));
    EXPECT_EQ(calls("listRecoveryRequests").last().value("offset"), 50);

    // Setting a scroll bar to the value it already has emits nothing, so the bar goes back to the
    // top first to make reaching the end a real change.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    test::drainEvents();
    EXPECT_EQ(calls("listRecoveryRequests").size(), 2); // all loaded: no third page
}

TEST_F(RecoveryScreenTest, SearchWaitsForAPauseAndTheChipsFilter)
{
    // The virtual clock is in place before the screen opens, so the search delay follows advance()
    // and not real time.
    VirtualClock clock;
    ScopedClock scoped(clock);
    server.on("listRecoveryRequests", [](const auto&) { return Reply::ok(QVariantMap{}); });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    EXPECT_TRUE(screen->findChild<QLabel*>("recoveryEmpty"));

    auto* field = screen->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    // The edits are 200 apart and each restarts the pause, so 600 pass in total without a search.
    // The further 250 below bring the quiet time after the last edit to 450, which is enough.
    for (const char* typed : {"a", "aw", "awa "}) {
        field->setText(QString::fromLatin1(typed));
        // setText() does not emit textEdited(), which Qt keeps for typing by the user, so the
        // signal is sent by hand.
        emit field->textEdited(field->text());
        clock.advance(200);
    }
    test::drainEvents();
    EXPECT_EQ(calls("listRecoveryRequests").size(), 1);
    clock.advance(250);
    ASSERT_TRUE(test::waitUntil([&] { return calls("listRecoveryRequests").size() == 2 && !screen->loading(); }));
    EXPECT_EQ(calls("listRecoveryRequests").last().value("q"), "awa");

    auto* clear = screen->findChild<QToolButton*>("zeryaSearchClear");
    ASSERT_TRUE(clear);
    // Clearing searches again without the clock being advanced here, and the "q" key is left out
    // rather than sent empty.
    clear->click();
    ASSERT_TRUE(test::waitUntil([&] { return calls("listRecoveryRequests").size() == 3 && !screen->loading(); }));
    EXPECT_FALSE(calls("listRecoveryRequests").last().contains("q"));

    const auto chips = screen->findChildren<QPushButton*>("recoveryChip");
    ASSERT_EQ(chips.size(), 4);
    chips.at(2)->click(); // "En cours"
    ASSERT_TRUE(test::waitUntil([&] { return calls("listRecoveryRequests").size() == 4 && !screen->loading(); }));
    EXPECT_EQ(calls("listRecoveryRequests").last().value("statut"), "en_cours");
    EXPECT_TRUE(chips.at(2)->isChecked());
    EXPECT_FALSE(chips.at(0)->isChecked());
    chips.at(2)->click(); // the chosen one: nothing
    test::drainEvents();
    EXPECT_EQ(calls("listRecoveryRequests").size(), 4);
}

TEST_F(RecoveryScreenTest, AFailedLoadOffersToTryAgain)
{
    server.on("listRecoveryRequests", [](const auto&) {
        return Reply::error("PERMISSION_DENIED", "Réservé à l'équipe de la plateforme.", 403);
    });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), "Réservé à l'équipe de la plateforme.");
    auto* retry = screen->findChild<QPushButton*>("recoveryFailureRetry");
    ASSERT_TRUE(retry);
    // Replaces the failing handler, so the retry succeeds and must also clear the stored error.
    server.on("listRecoveryRequests", [](const auto&) { return Reply::ok(QVariantMap{{"rows", rows(1, 1)}}); });
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading() && screen->rows().size() == 1; }));
    EXPECT_FALSE(screen->error());
}

TEST_F(RecoveryScreenTest, WhatsAppClaimsThenOpensTheChat)
{
    server.on("listRecoveryRequests", [](const auto&) {
        return Reply::ok(QVariantMap{{"rows", QVariantList{row(1, "Awa", "081 23 45"), row(2, "Ben", "+243 81 234 5678")}},
                                     {"total", 2}});
    });
    // The claim is answered with claimed false, but with a row and no error. The chat still opens
    // and the returned row replaces the old one. A failed call, by contrast, stops the contact.
    server.on("claimRecoveryRequest", [](const auto&) {
        QVariantMap updated = row(2, "Ben", "+243 81 234 5678");
        updated.insert("statut", "en_cours");
        updated.insert("agent_email", "ops@zerya.test");
        updated.insert("canal_contact", "whatsapp");
        return Reply::ok(QVariantMap{{"claimed", false}, {"message", ""}, {"row", updated}});
    });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));

    // "081 23 45" is too short for WhatsApp, so the click must neither claim the request nor open
    // anything.
    button(*screen, "recoveryWhatsapp", 0)->click(); // seven digits
    test::drainEvents();
    EXPECT_EQ(server.callCount("claimRecoveryRequest"), 0);
    EXPECT_TRUE(opened.isEmpty());

    button(*screen, "recoveryWhatsapp", 1)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl("https://wa.me/243812345678"));
    EXPECT_EQ(calls("claimRecoveryRequest").first(), (QVariantMap{{"id", 2}, {"canal", "whatsapp"}}));
    EXPECT_EQ(screen->rows().at(1).statut, "en_cours");
    // One label is expected because the first row was never claimed. No agent name was returned,
    // so the text uses the email.
    const auto claimed = screen->findChildren<QLabel*>("recoveryClaimed");
    ASSERT_EQ(claimed.size(), 1);
    EXPECT_EQ(claimed.first()->text(), "Pris en charge par ops@zerya.test · WhatsApp");
}

TEST_F(RecoveryScreenTest, AFailedClaimStopsTheContact)
{
    server.on("listRecoveryRequests", [](const auto&) {
        return Reply::ok(QVariantMap{{"rows", QVariantList{row(5, "", "+243812345678", "a@x.test")}}});
    });
    server.on("claimRecoveryRequest",
              [](const auto&) { return Reply::error("NOT_FOUND", "Demande introuvable.", 404); });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    button(*screen, "recoveryMail")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("claimRecoveryRequest") == 1; }));
    // The server counts the call before the screen has necessarily handled the error, so the reply
    // is let through before checking that no email was composed.
    test::drainEvents();
    EXPECT_TRUE(composed.isEmpty());

    // An empty answer counts as a successful claim without a row, so the email goes ahead.
    server.on("claimRecoveryRequest", [](const auto&) { return Reply::ok(QVariantMap{}); });
    button(*screen, "recoveryMail")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !composed.isEmpty(); }));
    EXPECT_EQ(composed.first().value("to"), "a@x.test");
    EXPECT_EQ(composed.first().value("subject"), "Récupération de votre accès");
    EXPECT_EQ(composed.first().value("contactName"), "Boutique"); // no name: the company
    EXPECT_EQ(calls("claimRecoveryRequest").last().value("canal"), "email");
}

TEST_F(RecoveryScreenTest, ClosingAsksForTheNoteAndReopeningSendsNone)
{
    QVariantMap request = row(9, "Awa", "+243812345678");
    request.insert("note", "rappeler");
    server.on("listRecoveryRequests",
              [request](const auto&) { return Reply::ok(QVariantMap{{"rows", QVariantList{request}}}); });
    // Echoes the requested state back as the new status, so the row displayed afterwards comes
    // from the server's answer.
    server.on("resolveRecoveryRequest", [request](const FakeFunctionsServer::Request& r) {
        QVariantMap updated = request;
        updated.insert("statut", r.data.toMap().value("done").toBool() ? "traite" : "en_cours");
        return Reply::ok(QVariantMap{{"row", updated}});
    });
    auto screen = open();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    // Searches again on each call, since the dialog is opened twice and a kept pointer could refer
    // to the first one. The cast on the last return gives both returns the same type, which the
    // lambda needs to deduce its own.
    auto findDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "recoveryNoteDialog" && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };

    // Cancelled: nothing sent.
    button(*screen, "recoveryResolve")->click();
    ASSERT_TRUE(test::waitUntil([&] { return findDialog() != nullptr; }));
    // The field starts with the note already stored, so confirming without typing would send it
    // back unchanged.
    EXPECT_EQ(findDialog()->findChild<QPlainTextEdit*>("recoveryNoteField")->toPlainText(), "rappeler");
    findDialog()->findChild<QPushButton*>("recoveryNoteCancel")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount("resolveRecoveryRequest"), 0);

    // Emptied field: an empty note.
    button(*screen, "recoveryResolve")->click();
    ASSERT_TRUE(test::waitUntil([&] { return findDialog() != nullptr; }));
    findDialog()->findChild<QPlainTextEdit*>("recoveryNoteField")->clear();
    findDialog()->findChild<QPushButton*>("recoveryNoteOk")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().first().isDone(); }));
    // The emptied note is sent as an empty text, not left out, so this payload differs from the
    // reopening one below.
    EXPECT_EQ(calls("resolveRecoveryRequest").last(), (QVariantMap{{"id", 9}, {"done", true}, {"note", ""}}));
    EXPECT_EQ(button(*screen, "recoveryResolve")->text(), "Rouvrir");

    // The same button now reopens the request. No dialog is answered this time, and the payload
    // has no "note" key at all.
    button(*screen, "recoveryResolve")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->rows().first().isDone(); }));
    EXPECT_EQ(calls("resolveRecoveryRequest").last(), (QVariantMap{{"id", 9}, {"done", false}}));
}

} // namespace
