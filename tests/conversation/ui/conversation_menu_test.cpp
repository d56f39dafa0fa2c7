/*
 * Checks the conversation menu in two layers. The first calls plain functions on hand-built models
 * and compares the ordered entry keys, their labels and the resulting QMenu. The second drives
 * ConversationMenuActions::select() with the same keys and looks at the effects: documents on the
 * embedded backend, outbox rows, opened URLs, sheet parameters and snack bars. Both layers take
 * their user from one helper, and the fixture's actions object is the shared state that a test
 * adjusts before it selects a key. Steps that open a real sheet start the task, answer the sheet
 * and await the task afterwards.
 */
#include "conversation/ui/conversation_menu.h"

#include "common/cloud/callable_client.h"
#include "common/models/tenant.h"
#include "conversation/ui/conversation_screen.h"
#include "conversation/ui/report_sheet.h"
#include "session/section_registry.h"
#include "session/sheets.h"
#include "store/daos/outbox_dao.h"
#include "sync/data/collaboration_repository.h"
#include "tests/conversation/sending_world.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::ConversationMenuActions;
using ui::SnackBar;
using ui::SnackKind;

namespace {

// Starts from an agent of workspace t1 with few rights and lays the caller's fields over it. The
// id is fixed to u1, which later tests expect back as reporterUid and uid.
models::AppUser menuUser(const QVariantMap& extra)
{
    QVariantMap data{{"role", "agent"}, {"tenantId", "t1"}, {"canSetStage", false}};
    // insert() replaces the value of an existing key, so the caller wins: passing role
    // tenant_admin turns the default agent into an administrator while tenantId stays t1.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return models::AppUser::fromMap(QStringLiteral("u1"), data);
}

// The keys in order, "|" for a divider.
QString menuKeysOf(const QList<ui::ConversationMenuEntry>& entries)
{
    // Dividers are kept even when nothing stands between them, so an empty group shows up as "| |"
    // in the expected strings.
    QStringList out;
    for (const auto& e : entries)
        out << (e.divider ? QStringLiteral("|") : e.key);
    return out.join(u' ');
}

// One row of the table below. The two optionals keep "absent" apart from "present with nothing
// granted", because the menu is given a null pointer in the first case.
struct MenuCase {
    const char* name;
    std::optional<QVariantMap> user; // none: nobody signed in
    std::optional<models::TenantModules> modules; // none: workspace not loaded
    bool operatorWorkspace = false;
    QString idm;
    QString email;
    bool followUpActive = false;
    const char* expected;
};

} // namespace

TEST(ConversationMenuEntries, FollowRolesRightsModulesAndTheOperatorWorkspace)
{
    // The first flag is WhatsApp and the second e-mail, as the two variants below show by
    // switching off one at a time.
    const models::TenantModules all{true, true};
    const models::TenantModules noWhatsapp{false, true};
    const models::TenantModules noEmail{true, false};
    const QVariantMap reminders{{"canReminders", true}};
    const QVariantMap emailer{{"canEmailClient", true}};
    const QVariantMap admin{{"role", "tenant_admin"}};
    const QList<MenuCase> cases{
        {"plain agent", QVariantMap{}, all, false, "42", "", false,
         "wa_open unread notes ai_mute dosra_refresh | | rename | report block"},
        {"nobody signed in", std::nullopt, all, false, "", "a@b.cd", false,
         "wa_open unread notes ai_mute | | rename | report block"},
        {"reminders, follow-up off", reminders, all, false, "", "", false,
         "wa_open unread notes ai_mute | reminder followup_start | rename | report block"},
        {"reminders, follow-up running, workspace not loaded", reminders, std::nullopt, false, "", "", true,
         "wa_open unread notes ai_mute | reminder followup_done followup_snooze followup_stop | rename | report block"},
        {"reminders, WhatsApp switched off", reminders, noWhatsapp, false, "", "", true,
         "wa_open unread notes ai_mute | reminder | rename | report block"},
        {"e-mail: right, module and address", emailer, all, false, "", " a@b.cd ", false,
         "wa_open unread notes ai_mute | email | rename | report block"},
        {"e-mail: module off", emailer, noEmail, false, "", "a@b.cd", false,
         "wa_open unread notes ai_mute | | rename | report block"},
        {"e-mail: no address", emailer, all, false, "", "  ", false,
         "wa_open unread notes ai_mute | | rename | report block"},
        {"e-mail: no right", QVariantMap{}, all, false, "", "a@b.cd", false,
         "wa_open unread notes ai_mute | | rename | report block"},
        {"operator, client without Dosra", QVariantMap{}, all, true, " ", "", false,
         "wa_open unread notes ai_mute | | rename intervention dosra_create | report block"},
        {"operator, Dosra client, subscription right", QVariantMap{{"canSubscription", true}}, all, true, "42", "",
         false, "wa_open unread notes ai_mute dosra_refresh | | rename intervention dosra_reabo paylink | report block"},
        {"operator, Dosra client, no subscription right", QVariantMap{}, all, true, "42", "", false,
         "wa_open unread notes ai_mute dosra_refresh | | rename intervention paylink | report block"},
        {"administrator elsewhere", admin, all, false, "42", "a@b.cd", false,
         "wa_open unread notes ai_mute assign dosra_refresh status | reminder email followup_start | rename stage "
         "operation proforma contract | report block delete"},
        {"single rights", QVariantMap{{"canAssign", true}, {"canChangeStatus", true}, {"canSetStage", true},
                                      {"canRegisterSale", true}, {"canProforma", true}, {"canContracts", true}},
         all, false, "", "", false,
         "wa_open unread notes ai_mute assign status | | rename stage operation proforma contract | report block"},
    };
    for (const MenuCase& c : cases) {
        // Names the row in a failure message, since the rows share the same assertion.
        SCOPED_TRACE(c.name);
        models::Conversation conversation;
        conversation.conversationId = QStringLiteral("243800000");
        conversation.business.idmClient = c.idm;
        conversation.business.email = c.email;
        conversation.followUpActive = c.followUpActive;
        // The optional holds the user for the length of the call, as conversationMenuEntries()
        // takes a pointer to it. It is declared inside the loop, so nothing carries over from the
        // previous row.
        std::optional<models::AppUser> user;
        if (c.user)
            user = menuUser(*c.user);
        std::optional<models::Tenant> tenant;
        if (c.modules) {
            // A tenant is created just for rows that have modules; otherwise the pointer passed
            // below is null, which stands for a workspace that is not loaded.
            tenant.emplace();
            tenant->modules = *c.modules;
        }
        const auto entries = ui::conversationMenuEntries(conversation, user ? &*user : nullptr,
                                                         tenant ? &*tenant : nullptr, c.operatorWorkspace);
        EXPECT_EQ(menuKeysOf(entries), QString::fromUtf8(c.expected));
    }
}

// Sets the conversation's flags, reads the labels, then clears them and reads again, so both
// wordings of the toggling entries are covered.
TEST(ConversationMenuEntries, LabelsFollowTheConversation)
{
    const models::AppUser agent = menuUser({});
    models::Conversation c;
    c.conversationId = QStringLiteral("243800000");
    // The padded note and the invalid phone are set together, and the first entry becomes
    // observation in place of wa_open.
    c.stageNote = QStringLiteral("  rappeler  ");
    c.invalidPhone = true;
    c.aiMuted = true;
    c.blocked = true;
    auto entries = ui::conversationMenuEntries(c, &agent, nullptr, false);
    // Checking the keys first gives the positions used below their meaning: 0 is the leading
    // entry, 3 is ai_mute, and the last one is block because this agent has no delete entry.
    EXPECT_EQ(menuKeysOf(entries), "observation unread notes ai_mute | | rename | report block");
    EXPECT_EQ(entries[0].label, QStringLiteral("ℹ️ Observation"));
    EXPECT_EQ(entries[3].label, QStringLiteral("🤖 Rendre la parole à l'IA"));
    EXPECT_EQ(entries.last().label, QStringLiteral("🔓 Débloquer ce contact"));

    // A note made of spaces is used rather than an empty one, so the return to wa_open also shows
    // that blanks do not count as an observation.
    c.stageNote = QStringLiteral("   ");
    c.invalidPhone = false;
    c.aiMuted = false;
    c.blocked = false;
    entries = ui::conversationMenuEntries(c, &agent, nullptr, false);
    EXPECT_EQ(entries[0].key, "wa_open");
    EXPECT_FALSE(entries[0].iconAsset.isEmpty());
    EXPECT_EQ(entries[0].label, QStringLiteral("Ouvrir dans WhatsApp"));
    EXPECT_EQ(entries[3].label, QStringLiteral("🤫 Couper la parole à l'IA"));
    EXPECT_EQ(entries.last().label, QStringLiteral("🚫 Bloquer ce contact"));

    // The menu carries the keys, its dividers and the WhatsApp icon.
    QStringList chosen;
    // The builder hands over a bare pointer, so the unique_ptr takes ownership. The callback
    // refers to chosen, which is declared earlier and therefore outlives the menu.
    std::unique_ptr<QMenu> menu(ui::buildConversationMenu(entries, [&](const QString& key) { chosen << key; }));
    int separators = 0;
    for (QAction* action : menu->actions()) {
        // Counted from actions() and not from what is drawn: QMenu collapses neighbouring
        // separators on screen by default, but they remain in the action list.
        if (action->isSeparator()) {
            ++separators;
            continue;
        }
        // The entry's key travels in the action's data, which is how an action is recognised here
        // without relying on its label.
        if (action->data() == "wa_open") {
            EXPECT_FALSE(action->icon().isNull());
        }
        // trigger() runs the callback as a user's click would, without showing the menu.
        if (action->data() == "report")
            action->trigger();
    }
    // Three matches the three "|" in the key string, including the two that stand side by side
    // around the empty group.
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(chosen, QStringList{"report"});
}

// Covers the link and the two inputs that give no link at all.
TEST(ConversationMenuEntries, PayLinkKeepsTheDigitsOfTheDosraIdentifier)
{
    // Letters, the dash and the blanks are dropped, so " idm-42 7" becomes 427, and the base's
    // trailing slash does not appear twice before the path.
    EXPECT_EQ(ui::payLink(QStringLiteral("https://maker.example/"), QStringLiteral(" idm-42 7")),
              QStringLiteral("https://maker.example/varko/mob/pcard2.php?idm=427"));
    // An identifier without digits, like an empty base address below, yields an empty string and
    // not a link with an empty idm.
    EXPECT_EQ(ui::payLink(QStringLiteral("https://maker.example"), QStringLiteral("abc")), QString());
    EXPECT_EQ(ui::payLink(QString(), QStringLiteral("42")), QString());
}

namespace {

// Receives the URLs the desktop would open.
class MenuUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Grows by one for each handled URL; the test takes entries out again as it checks them.
    QList<QUrl> urls;
public slots:
    // Must stay a slot with this exact name: QDesktopServices calls it through the meta-object by
    // the string "handle", so a rename would still compile and fail at run time.
    void handle(const QUrl& url) { urls << url; }
};

// The menu's actions on the open conversation of SendingWorld, the
// workspace's data on the embedded backend.
class ConversationMenuActionsTest : public ::testing::Test, protected test::SendingWorld {
protected:
    ConversationMenuActionsTest()
    {
        // Snack bars are looked up on this same widget by snackSaying(), so a test that replaces
        // the screen has to query its own screen instead.
        actions.screen = &host;
        actions.chat = chat.get();
        // A callback rather than a value, so the user is read from signedIn at the moment an
        // action asks for it.
        actions.user = [this]() -> std::optional<models::AppUser> { return signedIn; };
        actions.conversation.conversationId = kConversation;
        actions.conversation.contactName = QStringLiteral("Ben");
        actions.documents = cloud.documents();
        // Local copies let the factory below capture by value, without holding on to the fixture
        // itself.
        auto documents = cloud.documents();
        auto local = db;
        // The workspace id arrives with the call, so the repository is built for the tenant the
        // action names and not for one fixed here.
        actions.collaboration = [documents, local](const QString& tenantId) {
            return data::CollaborationRepository(tenantId, documents, local);
        };
    }

    // Waits for a bar with exactly this text, which lets an earlier bar still on show be passed
    // over. Returns null if the text does not turn up.
    SnackBar* snackSaying(const QString& text)
    {
        SnackBar* bar = nullptr;
        waitUntil([&] {
            bar = SnackBar::current(&host);
            return bar && bar->message() == text;
        });
        // Checked again because the wait can end with bar pointing at some other message, which
        // must not be returned as a match.
        return bar && bar->message() == text ? bar : nullptr;
    }
    // Polls the application's top-level windows, as the sheet is opened from within a running
    // action and may not exist yet. Hidden sheets are skipped, so one that was closed but not yet
    // destroyed is not mistaken for the new one.
    ui::ZeryaSheet* sheetNamed(const QString& name)
    {
        ui::ZeryaSheet* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top);
                    sheet && sheet->isVisible() && sheet->objectName() == name)
                    found = sheet;
            return found != nullptr;
        });
        return found;
    }
    QVariantMap cloudConversation()
    {
        // Asks for the server's copy, so the assertions concern what reached the backend and not a
        // local value.
        return await(cloud.documents()->getDocument(QStringLiteral("tenants/t1/conversations/") + kConversation,
                                                    cloud::Source::Server))
            .data;
    }
    QList<QVariantMap> reports()
    {
        cloud::QuerySpec query;
        query.collectionPath = QStringLiteral("tenants/t1/reports");
        QList<QVariantMap> out;
        for (const auto& doc : await(cloud.documents()->runQuery(query, cloud::Source::Server)).docs)
            out << doc.data;
        return out;
    }
    // Counts block requests waiting in the outbox's next batch. Callers compare a count from
    // before with one from after, so rows queued earlier do not matter.
    int queuedBlocks()
    {
        int n = 0;
        for (const auto& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            n += row.kind == db::outbox_kind::setBlocked ? 1 : 0;
        return n;
    }

    // The display name Awa is what the report and the intervention sheet are expected to carry as
    // the reporter's and user's name.
    std::optional<models::AppUser> signedIn = menuUser({{"displayName", "Awa"}});
    ConversationMenuActions actions;
};

// A sheet closed with this answer.
QCoro::Task<QVariant> menuAnswerLater(QVariant answer)
{
    // The parameter is taken by value, so the coroutine keeps its own copy and the task does not
    // depend on the lambda that created it.
    co_return answer;
}

} // namespace

TEST_F(ConversationMenuActionsTest, UnreadGoesBackOnlyWhereTheBackButtonShows)
{
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        // Selected anew in each pass, because choosing "unread" clears the selection and the
        // second pass would otherwise start with nothing open.
        chat->select(kConversation);
        int backs = 0;
        actions.showBack = narrow;
        actions.onBack = [&] { ++backs; };
        await(actions.select(QStringLiteral("unread")));
        // The callback is set in both passes; showBack alone decides whether it runs. Clearing the
        // selection, checked next, happens either way.
        EXPECT_EQ(backs, narrow ? 1 : 0);
        EXPECT_FALSE(chat->selectedId().has_value());
        EXPECT_NE(snackSaying(QStringLiteral("Marquée comme non lue.")), nullptr);
    }
}

TEST_F(ConversationMenuActionsTest, StatusChosenInTheSheetIsWritten)
{
    actions.conversation.status = QStringLiteral("open");
    // Started but not awaited here: the task cannot finish until the sheet is answered, and that
    // answer is given by the click below.
    auto task = actions.select(QStringLiteral("status"));
    ui::ZeryaSheet* sheet = sheetNamed(QStringLiteral("statusSheet"));
    ASSERT_NE(sheet, nullptr);
    // The current status, open, must come up preselected before another one is picked.
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("choice_open"))->isChecked());
    sheet->findChild<QPushButton*>(QStringLiteral("choice_pending"))->click();
    await(std::move(task));
    EXPECT_EQ(cloudConversation().value("status"), QStringLiteral("pending"));
    EXPECT_NE(snackSaying(QStringLiteral("Statut : En attente ✅")), nullptr);
    // Lets pending events run first, so a progress window that is still closing is not counted as
    // left on screen.
    test::drainEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "statusProgress" && top->isVisible());
}

TEST_F(ConversationMenuActionsTest, ReportBlocksOnlyAContactNotBlockedYet)
{
    for (const bool alreadyBlocked : {true, false}) {
        SCOPED_TRACE(alreadyBlocked ? "already blocked" : "not blocked");
        actions.conversation.blocked = alreadyBlocked;
        // Both counts are taken before the action since the second pass finds the first pass's
        // report already stored; the assertions are therefore on the difference.
        const int reportsBefore = int(reports().size());
        const int blocksBefore = queuedBlocks();
        // As with the status sheet, the task is kept running while the form is filled in and sent.
        auto task = actions.select(QStringLiteral("report"));
        auto* form = openedSheet<ui::ReportSheet>();
        ASSERT_NE(form, nullptr);
        form->findChild<QRadioButton*>(QStringLiteral("reportMotif2"))->click();
        form->findChild<QPushButton*>(QStringLiteral("reportEnvoyer"))->click();
        await(std::move(task));

        const QList<QVariantMap> written = reports();
        ASSERT_EQ(written.size(), reportsBefore + 1);
        const QVariantMap& report = written.last();
        EXPECT_EQ(report.value("contactName"), "Ben");
        EXPECT_EQ(report.value("conversationId"), kConversation);
        EXPECT_EQ(report.value("motif"), QStringLiteral("Arnaque ou tentative de fraude"));
        EXPECT_EQ(report.value("note"), "");
        EXPECT_EQ(report.value("reporterName"), "Awa");
        EXPECT_EQ(report.value("reporterUid"), "u1");
        EXPECT_TRUE(report.contains("createdAt"));
        // The report is written in both passes, but a block is queued just for the contact that
        // was not blocked: 0 more rows in the first pass, 1 more in the second.
        EXPECT_EQ(queuedBlocks(), blocksBefore + (alreadyBlocked ? 0 : 1));
        EXPECT_NE(snackSaying(alreadyBlocked ? QStringLiteral("Signalement transmis à votre administrateur ✅")
                                             : QStringLiteral("Contact bloqué 🚫")),
                  nullptr);
        // Clears the form away so that the next pass looks up its own and not this one.
        closeSheets();
    }
}

TEST_F(ConversationMenuActionsTest, AiMuteSaysSoOnlyOnceWritten)
{
    await(actions.select(QStringLiteral("ai_mute")));
    EXPECT_EQ(cloudConversation().value("aiMuted"), true);
    EXPECT_NE(snackSaying(QStringLiteral(
                  "L'IA ne répondra plus à ce client. Elle reprendra quand vous le lui rendrez.")),
              nullptr);

    // Makes the backend refuse access to the conversations, so the second selection exercises the
    // failure path.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    // Set by hand so that the menu acts on a muted conversation, and the refused change is the one
    // giving the AI its voice back.
    actions.conversation.aiMuted = true;
    await(actions.select(QStringLiteral("ai_mute")));
    cloud.faults()->clear();
    SnackBar* bar = nullptr;
    // Compares the beginning alone, as the text after the colon depends on the error;
    // snackSaying() would need the whole message.
    waitUntil([&] {
        bar = SnackBar::current(&host);
        return bar && bar->message().startsWith(QStringLiteral("Changement impossible : "));
    });
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Changement impossible : ")));
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
}

TEST_F(ConversationMenuActionsTest, WhatsappOpensTheNumberOrElseTheConversation)
{
    MenuUrlCatcher catcher;
    // Diverts https links to the catcher; without it the test would ask the desktop to open a real
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
    // The first number reduces to its digits, 243812345678. "12 34 567" leaves just seven digits
    // and is not used; like an empty number, it falls back to the conversation's id.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("+243 81 234-5678"), QStringLiteral("https://wa.me/243812345678")},
        {QStringLiteral("12 34 567"), QStringLiteral("https://wa.me/") + kConversation},
        {QString(), QStringLiteral("https://wa.me/") + kConversation},
    };
    for (const auto& [number, expected] : cases) {
        actions.conversation.business.telWhatsapp = number;
        await(actions.select(QStringLiteral("wa_open")));
        ASSERT_FALSE(catcher.urls.isEmpty());
        // Taking the URL out empties the list, so the check above proves in the next pass that a
        // new one was opened.
        EXPECT_EQ(catcher.urls.takeLast().toString(), expected) << number.toStdString();
    }
    // The handler is registered for the whole process while the catcher is local to this test, so
    // later tests must not find it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(ConversationMenuActionsTest, DosraRefreshTellsWhatTheServerDid)
{
    test::FakeFunctionsServer server;
    actions.functions = data::CallableClient(server.url(), nullptr);
    actions.conversation.business.idmClient = QStringLiteral(" 77 ");
    QVariantMap seen;
    struct Case {
        test::FakeFunctionsServer::Reply reply;
        QString message;
        SnackKind kind;
    };
    // One matched record with 0 updates is reported as information, with 1 update as success. For
    // an error, the server's own message is shown unchanged as a failure.
    const QList<Case> cases{
        {test::FakeFunctionsServer::Reply::ok(QVariantMap{{"matched", 1}, {"updated", 0}}),
         QStringLiteral("La fiche était déjà à jour."), SnackKind::Info},
        {test::FakeFunctionsServer::Reply::ok(QVariantMap{{"matched", 1}, {"updated", 1}}),
         QStringLiteral("Fiche actualisée depuis Dosra."), SnackKind::Success},
        {test::FakeFunctionsServer::Reply::error("NOT_FOUND", "Client Dosra introuvable.", 404),
         QStringLiteral("Client Dosra introuvable."), SnackKind::Failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Copied so that the handler stored in the server owns its reply and does not refer to the
        // loop's variable.
        const auto reply = c.reply;
        server.on("refreshDosraInfo", [&seen, reply](const test::FakeFunctionsServer::Request& r) {
            seen = r.data.toMap();
            return reply;
        });
        await(actions.select(QStringLiteral("dosra_refresh")));
        // The identifier was given as " 77 ", so this shows that it is trimmed before it is sent.
        EXPECT_EQ(seen.value("idm"), "77");
        SnackBar* bar = snackSaying(c.message);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->kind(), c.kind);
    }

    // Without a Dosra identifier nothing is asked.
    seen.clear();
    actions.conversation.business.idmClient = QStringLiteral("  ");
    await(actions.select(QStringLiteral("dosra_refresh")));
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ConversationMenuActionsTest, StageChosenThroughTheHookIsSaved)
{
    QString askedFor;
    // Stands in for the stage dialog: it notes the contact's name and answers at once with a fixed
    // pick, so no window has to be operated.
    session::stagePicker.provide([&askedFor](QWidget*, state::AppContext,
                                             session::StagePickArgs args) -> QCoro::Task<std::optional<session::StagePick>> {
        askedFor = args.contactName;
        co_return session::StagePick{QStringLiteral("Gagné"), true, std::nullopt, QStringLiteral("payé")};
    });
    await(actions.select(QStringLiteral("stage")));
    // The hook is shared beyond this test and its lambda refers to a local string, so it is
    // removed as soon as the action is done.
    session::stagePicker.provide(nullptr);
    EXPECT_EQ(askedFor, "Ben");
    EXPECT_NE(snackSaying(QStringLiteral("Étape enregistrée : Gagné ✅")), nullptr);
    // The open row follows the local store's watch.
    EXPECT_TRUE(waitUntil([&] { return chat->selected() && chat->selected()->stage == QStringLiteral("Gagné"); }));
}

TEST_F(ConversationMenuActionsTest, ReminderOpensTheFormSheetForThisConversation)
{
    QVariantMap asked;
    // This replacement for the form records its parameters and ends without an answer.
    ui::registerSheet(QStringLiteral("ReminderForm"), [&asked](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
        asked = args.params;
        co_return;
    });
    actions.conversation.phone = QStringLiteral("+243810000001");
    actions.conversation.business.email = QStringLiteral(" ben@zerya.cd ");
    await(actions.select(QStringLiteral("reminder")));
    ui::registerSheet(QStringLiteral("ReminderForm"), {});
    // Compares the whole map, so a missing or an additional parameter fails too. The address was
    // entered with blanks around it and is expected trimmed.
    EXPECT_EQ(asked, (QVariantMap{{"conversationId", kConversation},
                                  {"tenantId", "t1"},
                                  {"contactName", "Ben"},
                                  {"phone", "+243810000001"},
                                  {"email", "ben@zerya.cd"}}));
}

TEST_F(ConversationMenuActionsTest, SheetsOpenedByNameConfirmWhatTheyAnswer)
{
    // Pairs a menu key with the sheet it opens, the answer that sheet gives and the confirmation
    // that should follow.
    struct AnswerCase {
        const char* key;
        const char* sheet;
        QVariant answer; // null: dismissed
        QVariantMap params; // besides the conversation and the workspace
        QString confirmation; // empty: none
        SnackKind kind;
    };
    const QList<AnswerCase> cases{
        {"reminder", "ReminderForm", true, {{"contactName", "Ben"}, {"phone", "+243810000001"}, {"email", "ben@zerya.cd"}},
         QStringLiteral("Rappel programmé ⏰"), SnackKind::Info},
        {"reminder", "ReminderForm", false, {{"contactName", "Ben"}, {"phone", "+243810000001"}, {"email", "ben@zerya.cd"}},
         QString(), SnackKind::Info},
        {"intervention", "InterventionSheet", true, {{"userName", "Awa"}, {"uid", "u1"}},
         QStringLiteral("Intervention enregistrée ✅ — contact assigné."), SnackKind::Success},
        {"intervention", "InterventionSheet", QVariant(), {{"userName", "Awa"}, {"uid", "u1"}}, QString(),
         SnackKind::Success},
    };
    // Over the conversation's own screen, for the pictures.
    state::AppContext context;
    context.chat = chat.get();
    ui::ConversationScreen::Inputs inputs;
    inputs.conversationId = kConversation;
    ui::ConversationScreen screen(context, inputs);
    screen.resize(900, 700);
    screen.show();
    // Snack bars now appear on this local screen, which is why the loop queries it and not the
    // fixture's host.
    actions.screen = &screen;
    actions.conversation.phone = QStringLiteral("+243810000001");
    actions.conversation.business.email = QStringLiteral(" ben@zerya.cd ");
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " answering " + c.answer.toString().toStdString());
        // Removes the bar of the previous row; otherwise a dismissed sheet, which expects no bar,
        // could find the old confirmation.
        if (SnackBar* previous = SnackBar::current(&screen))
            previous->dismiss();
        QVariantMap asked;
        const QVariant answer = c.answer;
        // The lambda is not a coroutine itself: it stores the parameters at once and returns a
        // task made elsewhere, so the task does not rely on the lambda's captures.
        ui::registerSheet(QString::fromLatin1(c.sheet),
                          [&asked, answer](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<QVariant> {
                              asked = args.params;
                              return menuAnswerLater(answer);
                          });
        await(actions.select(QString::fromLatin1(c.key)));
        ui::registerSheet(QString::fromLatin1(c.sheet), {});
        // The two parameters common to the rows are added here, and the table lists just what
        // differs between the sheets.
        QVariantMap expected = c.params;
        expected.insert("conversationId", kConversation);
        expected.insert("tenantId", "t1");
        EXPECT_EQ(asked, expected);
        SnackBar* bar = SnackBar::current(&screen);
        if (c.confirmation.isEmpty()) {
            // The message after << is evaluated when the comparison fails, that is when bar is not
            // null, so the dereference does not happen on the passing path.
            EXPECT_EQ(bar, nullptr) << bar->message().toStdString();
            continue;
        }
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), c.confirmation);
        EXPECT_EQ(bar->kind(), c.kind);
        test::shootWidget(&screen, QStringLiteral("conversation_menu_%1_confirmed").arg(QLatin1String(c.key)));
    }
}

#include "conversation_menu_test.moc"
