/*
 * Tests the sheet that sends one message to a selection of tenants: first its free functions for
 * reach, payload, WhatsApp checks and retry ids, then the widget with a fake server behind it. The
 * fixture opens the sheet on a host widget; tests fill controls found by object name and start
 * envoyer() or renvoyerEchecs(). A send that passes its checks stops at a confirmation dialog, so
 * a test starts the task, answers the dialog and only then awaits the task. What went out is read
 * back from the server's recorded superBroadcast calls.
 */
#include "operator/ui/broadcast_sheet.h"

#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::BroadcastSheet;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Leaving the phone out gives a tenant that WhatsApp cannot reach.
models::TenantSummary broadcastTenant(const QString& id, const QString& name, const QString& phone = {})
{
    models::TenantSummary t;
    t.id = id;
    t.name = name;
    t.contactPhone = phone;
    return t;
}

// The line has a name and an outcome but no tenant id, so broadcastFailedIds has to find the
// tenant through the name.
models::BroadcastLine broadcastLine(const QString& name, bool ok)
{
    models::BroadcastLine l;
    l.name = name;
    l.ok = ok;
    return l;
}

// Mirrors one entry of a listTemplates answer. The number of variables is not a field of its own;
// it follows from the placeholders in the BODY text, so "Bonjour {{1}}, {{2}}" has two.
QVariantMap broadcastTemplateMap(const QString& name, const QString& status, const QString& body,
                                 const QString& language = QStringLiteral("fr"))
{
    return {{"name", name},
            {"status", status},
            {"language", language},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

TEST(BroadcastRulesTest, ReachableCountsContactNumbersOnlyForWhatsApp)
{
    // Only a, c and e have a number, so WhatsApp reaches 3 of the 5, while push and email count
    // the whole selection.
    const QList<models::TenantSummary> five{
        broadcastTenant("a", "A", "+22501"), broadcastTenant("b", "B"), broadcastTenant("c", "C", "+22503"),
        broadcastTenant("d", "D"), broadcastTenant("e", "E", "+22505")};
    struct Case {
        const char* channel;
        QList<models::TenantSummary> selection;
        int reachable;
    };
    const Case cases[] = {
        {"whatsapp", five, 3},
        {"push", five, 5},
        {"email", five, 5},
        {"whatsapp", {}, 0},
        {"whatsapp", {broadcastTenant("b", "B")}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::broadcastReachable(QString::fromLatin1(c.channel), c.selection), c.reachable) << c.channel;
}

TEST(BroadcastRulesTest, PayloadTrimsAndDefaultsTheLanguage)
{
    struct Case {
        QString lang;
        QString expectedLang;
    };
    // A language that is empty or all spaces becomes "fr"; any other is trimmed and keeps its
    // case, as " en_US " shows.
    const Case cases[] = {{"", "fr"}, {"   ", "fr"}, {" en_US ", "en_US"}};
    for (const Case& c : cases) {
        const ui::BroadcastPayload p = ui::broadcastPayload("whatsapp", {"a", "b"}, "  Titre ", "\n corps \n",
                                                            " relance_1 ", c.lang, "admins");
        EXPECT_EQ(p, (ui::BroadcastPayload{"whatsapp", {"a", "b"}, "Titre", "corps", "relance_1", c.expectedLang,
                                           "admins"}))
            << c.lang.toStdString();
    }
}

TEST(BroadcastRulesTest, WhatsAppChecksStopAtTheFirstFailure)
{
    struct Case {
        QString name;
        std::optional<int> variables;
        QString message;
        QString refusal;
    };
    // An unset count means that the template's variables are unknown, and the message is then
    // required as if there were one. With a known count of 0 an empty message passes, since there
    // is nothing to fill; with 2 the send is refused even though a message is there.
    const Case cases[] = {
        {"  ", 1, "Bonjour", "Choisissez le modèle à envoyer."},
        {"", std::nullopt, "Bonjour", "Choisissez le modèle à envoyer."},
        {"promo", 2, "Bonjour",
         "Ce modèle attend 2 variables : la diffusion n'en remplit qu'une. Choisissez un modèle à une variable."},
        {"promo", std::nullopt, "  ", "Le message est requis : il remplit la variable {{1}}."},
        {"promo", 1, "", "Le message est requis : il remplit la variable {{1}}."},
        {"promo", 0, "", ""},
        {"promo", std::nullopt, "Bonjour", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::broadcastWhatsAppRefusal(c.name, c.variables, c.message), c.refusal)
            << c.name.toStdString() << "/" << c.message.toStdString();
}

TEST(BroadcastRulesTest, FailedIdsNeverNameAReachedWorkspace)
{
    // The selection holds the two awkward cases: t3 has no name and is reported under its id,
    // while t1 and t4 share the name "Alpha".
    const QList<models::TenantSummary> selection{broadcastTenant("t1", "Alpha"), broadcastTenant("t2", "Beta"),
                                                 broadcastTenant("t3", ""), broadcastTenant("t4", "Alpha")};
    struct Case {
        QList<models::BroadcastLine> lines;
        QStringList ids;
    };
    // Names are mapped back to ids. A failed "Alpha" with no reached one beside it gives both t1
    // and t4, because the name cannot tell them apart; "Inconnue" matches no tenant and is
    // dropped.
    const Case cases[] = {
        {{broadcastLine("Beta", false), broadcastLine("t3", false)}, {"t2", "t3"}},
        {{broadcastLine("Beta", true), broadcastLine("t3", true)}, {}},
        // A name shared by a reached workspace: neither is sent to again.
        {{broadcastLine("Alpha", true), broadcastLine("Alpha", false)}, {}},
        {{broadcastLine("Alpha", false), broadcastLine("Inconnue", false)}, {"t1", "t4"}},
    };
    for (const Case& c : cases) {
        models::BroadcastReport report;
        report.lines = c.lines;
        EXPECT_EQ(ui::broadcastFailedIds(report, selection), c.ids);
    }
}

class BroadcastSheetTest : public ::testing::Test {
protected:
    BroadcastSheetTest() : account(cloud.signInAs(QStringLiteral("super_admin")))
    {
        // Runs before a test can call open(), so the sheets are built under the same light theme.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~BroadcastSheetTest() override
    {
        // The sheet goes while its parent, the host widget, still exists; a parent destroyed first
        // would delete it, and the unique_ptr would then delete it a second time. Draining
        // afterwards lets queued events run while the server and the account are still there.
        sheet.reset();
        host.closeSheets();
        test::drainEvents();
    }

    data::CallableClient client() const { return data::CallableClient(server.url(), cloud.auth()); }

    std::shared_ptr<data::SuperAdminRepository> repository(const QString& role = QStringLiteral("super_admin"))
    {
        // "billing": an account that may read the list, not act on it.
        const bool billing = role == u"billing";
        // The repository is handed a pointer into this optional, so the user has to be a member
        // and not a local. A later call assigns over the same object, which changes the user seen
        // by a repository made earlier.
        user = models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId,
                               billing ? QStringLiteral("agent") : role);
        user->billing = billing;
        return std::make_shared<data::SuperAdminRepository>(&*user, client());
    }

    void open(QList<models::TenantSummary> selection, const QString& role = QStringLiteral("super_admin"))
    {
        BroadcastSheet::Deps deps;
        deps.repository = repository(role);
        deps.selection = std::move(selection);
        deps.templatesClient = client();
        deps.from = &host.host;
        // Assigning destroys the sheet of an earlier open(), so a test that opens several in a row
        // must let pending work end first.
        sheet = std::make_unique<BroadcastSheet>(std::move(deps), &host.host);
        // With a parent alone the sheet would be a child drawn inside the host; the flag makes it
        // a window with its own 700 by 900 size.
        sheet->setWindowFlag(Qt::Window);
        sheet->resize(700, 900);
        sheet->show();
        test::drainEvents();
    }

    // A label that is missing, hidden or empty gives "" alike, so comparing with a sentence also
    // proves that the label is shown.
    QString text(const QString& name) const
    {
        const auto* label = sheet->findChild<QLabel*>(name);
        return label && label->isVisibleTo(sheet.get()) ? label->text() : QString();
    }

    // Answers the confirmation of a send that was started.
    static void answer(bool yes)
    {
        // The send must already have reached its question. A failed ASSERT leaves this helper
        // only, not the test that called it.
        QDialog* dialog = test::SheetHost::shownDialog(QStringLiteral("broadcastConfirmDialog"));
        ASSERT_NE(dialog, nullptr);
        auto* button = dialog->findChild<QPushButton*>(yes ? QStringLiteral("broadcastConfirmConfirm")
                                                          : QStringLiteral("broadcastConfirmCancel"));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // Filters by function name because listTemplates calls land in the same record.
    QList<QVariantMap> sent() const
    {
        QList<QVariantMap> out;
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == u"superBroadcast")
                out << r.data.toMap();
        return out;
    }

    test::CloudFixture cloud;
    test::TestUser account;
    FakeFunctionsServer server;
    test::SheetHost host;
    std::optional<models::AppUser> user;
    // Declared last and so destroyed first: the host, the server and the user that its repository
    // points to must outlive it.
    std::unique_ptr<BroadcastSheet> sheet;
};

TEST_F(BroadcastSheetTest, HeadingAndReachLineTakeThePlural)
{
    struct Case {
        QList<models::TenantSummary> selection;
        const char* channel;
        QString heading;
        QString reach;
    };
    // The heading counts the selection, the second line those the channel can reach. In the last
    // row A and C have a number and B has none, hence "2 sur 3" under a heading of 3.
    const Case cases[] = {
        {{broadcastTenant("a", "A", "+1")}, "push", "Écrire à 1 entreprise", "1 entreprise joignable par ce canal."},
        {{broadcastTenant("a", "A"), broadcastTenant("b", "B"), broadcastTenant("c", "C")}, "email",
         "Écrire à 3 entreprises", "3 entreprises joignables par ce canal."},
        {{broadcastTenant("a", "A", "+1"), broadcastTenant("b", "B"), broadcastTenant("c", "C", "+3")}, "whatsapp",
         "Écrire à 3 entreprises", "2 sur 3 joignables — les autres n'ont pas de numéro de contact."},
    };
    // Switching to WhatsApp loads the templates, so the last row needs an answer here.
    server.on("listTemplates", [](const auto&) { return Reply::ok(QVariantMap{{"templates", QVariantList{}}}); });
    for (const Case& c : cases) {
        open(c.selection);
        sheet->setChannel(QString::fromLatin1(c.channel));
        EXPECT_EQ(text("broadcastHeading"), c.heading);
        EXPECT_EQ(text("broadcastReach"), c.reach);
        // Lets a template load finish before the next open() destroys this sheet.
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->loadingTemplates(); }));
    }
}

TEST_F(BroadcastSheetTest, SendAsksFirstAndCarriesTheSevenMembers)
{
    server.on("superBroadcast", [](const auto&) {
        return Reply::ok(QVariantMap{{"sent", 1}, {"results", QVariantList{QVariantMap{{"name", "A"}, {"ok", true}}}}});
    });
    open({broadcastTenant("a", "A"), broadcastTenant("b", "B")});
    sheet->setAudience("admins");
    sheet->findChild<QLineEdit*>("broadcastTitle")->setText("  Maintenance ");
    sheet->findChild<QPlainTextEdit*>("broadcastMessage")->setPlainText(" Ce soir à 22 h ");

    // The task starts running when it is called and stops at the question, so the dialog is
    // already there for answer(). Awaiting it here instead would block with nobody left to reply.
    QCoro::Task<void> refused = sheet->envoyer();
    answer(false);
    test::await(std::move(refused));
    EXPECT_TRUE(sent().isEmpty());

    QCoro::Task<void> confirmed = sheet->envoyer();
    answer(true);
    test::await(std::move(confirmed));
    ASSERT_EQ(sent().size(), 1);
    // The channel was never set, so "push" is the sheet's default. Title and body arrive trimmed,
    // and the template fields are present although push uses none: an empty name and "fr".
    EXPECT_EQ(sent().first(), (QVariantMap{{"channel", "push"},
                                           {"tenantIds", QVariantList{"a", "b"}},
                                           {"title", "Maintenance"},
                                           {"body", "Ce soir à 22 h"},
                                           {"templateName", ""},
                                           {"templateLang", "fr"},
                                           {"audience", "admins"}}));
}

TEST_F(BroadcastSheetTest, AnEmptyMessageIsRefusedBeforeAnyQuestion)
{
    open({broadcastTenant("a", "A")});
    for (const char* channel : {"push", "email"}) {
        SCOPED_TRACE(channel);
        sheet->setChannel(QString::fromLatin1(channel));
        // Not empty but blank, so the check has to look at the trimmed text.
        sheet->findChild<QPlainTextEdit*>("broadcastMessage")->setPlainText(" \n ");
        bool ended = false;
        // ended turns true once the task is over, which shows whether the send stopped by itself
        // or is waiting for an answer. In the second case the branch below answers no, so that the
        // task ends before the sheet goes.
        QCoro::Task<void> run = test::awaitToTheEnd(sheet->envoyer(), &ended);
        test::drainEvents();
        // The refusal needs no wait; a question would keep the send open.
        if (!ended) {
            ADD_FAILURE() << "a question was asked";
            answer(false);
            ASSERT_TRUE(test::waitUntil([&] { return ended; }));
        }
        EXPECT_EQ(text("broadcastError"), "Écrivez le message.");
    }
    EXPECT_TRUE(sent().isEmpty());
    test::shootWidget(sheet.get(), "broadcast-sheet-empty");
}

TEST_F(BroadcastSheetTest, AfterFailuresOnlyTheFailedAreSentAgain)
{
    // "b" fails only when sent together with others. The first send of a, b and c reports 2 sent
    // and one failure; the retry with "b" alone reports 1 sent and none.
    server.on("superBroadcast", [](const FakeFunctionsServer::Request& r) {
        const QVariantList ids = r.data.toMap().value("tenantIds").toList();
        QVariantList rows;
        for (const QVariant& id : ids)
            rows << QVariantMap{{"tenantId", id}, {"ok", id != "b" || ids.size() == 1}, {"error", "Aucun jeton"}};
        return Reply::ok(QVariantMap{{"sent", ids.size() - (ids.size() > 1 ? 1 : 0)}, {"results", rows}});
    });
    // The names are empty and the rows carry only a tenantId, so lines and tenants are matched by
    // id in this test.
    open({broadcastTenant("a", ""), broadcastTenant("b", ""), broadcastTenant("c", "")});
    sheet->findChild<QPlainTextEdit*>("broadcastMessage")->setPlainText("Maintenance ce soir");
    auto* retry = sheet->findChild<QPushButton*>("broadcastRetryFailed");
    EXPECT_FALSE(retry->isVisibleTo(sheet.get()));

    QCoro::Task<void> first = sheet->envoyer();
    answer(true);
    test::await(std::move(first));
    ASSERT_TRUE(sheet->report());
    EXPECT_EQ(sheet->report()->failures().size(), 1);
    EXPECT_EQ(text("broadcastReportHead"), "2 sur 3 joignable(s)");
    ASSERT_TRUE(retry->isVisibleTo(sheet.get()));
    EXPECT_EQ(retry->text(), "Renvoyer aux 1 entreprise(s) en échec");
    test::shootWidget(sheet.get(), "broadcast-sheet-report");

    QCoro::Task<void> again = sheet->renvoyerEchecs();
    answer(true);
    test::await(std::move(again));
    ASSERT_EQ(sent().size(), 2);
    // a and c were reached the first time and must not get the message twice.
    EXPECT_EQ(sent().at(1).value("tenantIds").toList(), QVariantList{"b"});
    // The second report has no failure, so there is nobody left to offer a retry for.
    EXPECT_FALSE(retry->isVisibleTo(sheet.get()));
}

TEST_F(BroadcastSheetTest, WhatsAppOffersApprovedTemplatesAndFollowsTheirVariables)
{
    // Status is compared without regard to case, so "approved" counts; the PENDING and REJECTED
    // entries are dropped. Three of five remain.
    const QVariantList templates{
        broadcastTemplateMap("relance", "approved", "Bonjour {{1}}, {{2}}"),
        broadcastTemplateMap("annonce", "APPROVED", "Nouvelle version disponible.", "fr_FR"),
        broadcastTemplateMap("brouillon", "PENDING", "{{1}}"),
        broadcastTemplateMap("Zeta", "APPROVED", "Info {{1}}"),
        broadcastTemplateMap("refus", "REJECTED", "{{1}}"),
    };
    server.on("listTemplates", [templates](const auto&) { return Reply::ok(QVariantMap{{"templates", templates}}); });
    server.on("superBroadcast", [](const auto&) { return Reply::ok(QVariantMap{{"sent", 1}}); });
    open({broadcastTenant("a", "A", "+1")});
    sheet->findChild<QPlainTextEdit*>("broadcastMessage")->setPlainText("gardé");
    sheet->setChannel("whatsapp");
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->loadingTemplates(); }));
    QStringList names;
    for (const models::WhatsAppTemplate& t : sheet->templates())
        names << t.name();
    // The order is case-sensitive, with capitals first: Zeta is 0, annonce 1 and relance 2. The
    // indexes given to choisirModele below rest on this order.
    EXPECT_EQ(names, (QStringList{"Zeta", "annonce", "relance"}));
    EXPECT_EQ(sheet->findChild<QComboBox*>("broadcastTemplate")->itemText(1), "annonce · fr_FR");

    sheet->choisirModele(2); // two variables
    EXPECT_TRUE(text("broadcastTemplateNote").startsWith("Ce modèle attend 2 variables — "));
    // Can be awaited at once, because a refused send ends without asking anything.
    test::await(sheet->envoyer());
    EXPECT_EQ(sheet->error(),
              "Ce modèle attend 2 variables : la diffusion n'en remplit qu'une. Choisissez un modèle à une variable.");

    sheet->choisirModele(1); // none: the hidden message still goes
    EXPECT_FALSE(sheet->findChild<QWidget*>("broadcastMessage")->isVisibleTo(sheet.get()));
    test::shootWidget(sheet.get(), "broadcast-sheet-whatsapp");
    QCoro::Task<void> go = sheet->envoyer();
    answer(true);
    test::await(std::move(go));
    ASSERT_EQ(sent().size(), 1);
    // Name and language both come from the chosen template, so its "fr_FR" replaces the default
    // "fr".
    EXPECT_EQ(sent().first().value("templateName"), "annonce");
    EXPECT_EQ(sent().first().value("templateLang"), "fr_FR");
    EXPECT_EQ(sent().first().value("body"), "gardé");
}

TEST_F(BroadcastSheetTest, UnlistedTemplatesLeaveTheNameToType)
{
    server.on("listTemplates", [](const auto&) { return Reply::error("INTERNAL", "Panne", 500); });
    open({broadcastTenant("a", "A", "+1")});
    sheet->setChannel("whatsapp");
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->loadingTemplates(); }));
    EXPECT_TRUE(sheet->templatesUnavailable());
    EXPECT_FALSE(text("broadcastTemplatesUnavailable").isEmpty());
    // With no list the name is typed by hand and its variable count is unknown, so the empty
    // message is refused as it would be for one variable.
    sheet->findChild<QLineEdit*>("broadcastTemplateName")->setText("relance");
    test::await(sheet->envoyer());
    EXPECT_EQ(sheet->error(), "Le message est requis : il remplit la variable {{1}}.");
    EXPECT_EQ(server.callCount("superBroadcast"), 0);
    // Switching away does not try the list again.
    sheet->setChannel("push");
    sheet->setChannel("whatsapp");
    // The failed load is remembered: coming back to WhatsApp leaves the count at 1.
    EXPECT_EQ(server.callCount("listTemplates"), 1);
}

TEST_F(BroadcastSheetTest, ABillingAccountCannotSend)
{
    open({broadcastTenant("a", "A")}, QStringLiteral("billing"));
    // No answer() is needed: a user without the right is refused before the confirmation, and no
    // request leaves.
    test::await(sheet->envoyer());
    EXPECT_EQ(sheet->error(), data::SuperAdminException::kRefused);
    EXPECT_EQ(server.callCount("superBroadcast"), 0);
}

TEST_F(BroadcastSheetTest, AFullSuccessClosesTheSheetWithTrue)
{
    // The figures disagree: 4 sent, a total of 9 and a single line. The sheet still closes as a
    // full success because no line failed, and the closing message takes its number from "sent".
    server.on("superBroadcast", [](const auto&) {
        return Reply::ok(QVariantMap{{"sent", 4}, {"total", 9}, {"results", QVariantList{QVariantMap{{"ok", true}}}}});
    });
    ui::ScreenArgs args;
    // The result arrives only when the sheet closes, so the task is kept here and awaited after
    // the send has been confirmed.
    QCoro::Task<bool> opened =
        ui::ouvrirBroadcastSheetPourEnvoi(&host.host, args, repository(), {broadcastTenant("a", "A")});
    BroadcastSheet* shown = host.openedSheet<BroadcastSheet>();
    ASSERT_NE(shown, nullptr);
    shown->findChild<QPlainTextEdit*>("broadcastMessage")->setPlainText("Maintenance ce soir");
    test::shootWidget(shown, "broadcast-sheet-push");
    shown->findChild<QPushButton*>("broadcastSend")->click();
    answer(true);
    EXPECT_TRUE(test::await(std::move(opened)));
    // Looked up on the host, since the sheet has closed by now and the message has to outlive it.
    ui::SnackBar* bar = ui::SnackBar::current(&host.host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), "Envoyé à 4 entreprise(s).");
}

} // namespace
