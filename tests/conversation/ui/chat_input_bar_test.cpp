// The composer over a real inbox controller reading the local store, its
// cloud sends recorded.

#include "conversation/ui/chat_input_bar.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/models/message_text_parts.h"
#include "common/services/audio_recorder.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "store/daos/outbox_dao.h"
#include "sync/data/quick_reply_cache.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::ChatInputBar;

namespace {

// Exercises the composer through key presses and direct calls, over a controller that reads one
// stored conversation and a reply cache fed by the fixture. What it does is read back from the
// texts given to the send callback, the snack bar, the calls noted by the fake cloud, or the
// outbox rows. Tests that go through the controller must first select the conversation in it, as
// the id passed to setInputs does not do that. The voice note tests reuse the same fixture, with a
// fake recorder put in place before the composer is built.
QVariantMap templateRecord(const QString& name, const QString& body)
{
    return {{"name", name},
            {"language", "fr"},
            {"status", "APPROVED"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

// SetUp builds from the bottom up, the stored row, then the controller, the cache and the
// composer, because each of the last three is given pointers or sources made before it.
class ChatInputBarTest : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    void SetUp() override
    {
        test::storeInboxRows(*db, {test::InboxRow{.id = "243810000001", .time = 100, .name = "Awa"}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, "u1", nullptr, s);

        data::QuickReplyCache::Sources sources;
        // Replies arrive when a test adds them to the stream, while the template below is served
        // by a plain call.
        sources.watchReplies = [this](const QString&) { return replies.stream(); };
        sources.listTemplates = [](QString) -> QCoro::Task<QVariantList> {
            // Three placeholders but two variables: {{1}} comes twice, and {{ 2 }} is written with
            // inner spaces. The composer must ask for 2 values, not 3.
            co_return QVariantList{templateRecord("relance_facture", "Bonjour {{1}}, votre facture {{ 2 }} ({{1}})")};
        };
        sources.templateShortcuts = [](QString) -> QCoro::Task<QMap<QString, QString>> {
            co_return QMap<QString, QString>{{"relance_facture", "rf"}};
        };
        cache = std::make_unique<data::QuickReplyCache>(sources);

        ChatInputBar::Deps deps;
        deps.chat = chat.get();
        deps.quickReplies = cache.get();
        deps.tenantId = "t1";
        deps.callFunction = [this](QString name, QVariantMap args) -> QCoro::Task<QVariantMap> {
            // Name and arguments are noted before the failure is thrown, so a test can check what
            // was asked even when the call fails.
            called << name;
            lastArgs = args;
            if (!failure.isEmpty())
                throw UserFacingError(failure);
            const auto copy = suggestion;
            co_return copy;
        };
        bar = std::make_unique<ChatInputBar>(deps);
        // Typed text ends in sent and goes no further; a test that needs it queued passes its own
        // callback.
        bar->setInputs({true, false, [this](QString text) { sent << text; }, "243810000001"});
        bar->resize(700, 120);
        bar->show();
        drainEvents();
    }
    void TearDown() override
    {
        // The composer holds raw pointers to the cache and the controller, so it goes first.
        bar.reset();
        cache.reset();
        chat.reset();
    }

    QPlainTextEdit* field() const { return bar->findChild<QPlainTextEdit*>("champMessage"); }
    // Real key events, so the composer's own key handling and shortcut detection run, which a
    // direct change of the text might not show.
    void type(const QString& text) { QTest::keyClicks(field(), text); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(field(), key, modifiers); }
    // Does not wait: an empty string means that no snack bar is up at this moment. Tests whose
    // message comes later wrap it in waitUntil.
    QString snack() const
    {
        auto* shown = ui::SnackBar::current(bar.get());
        return shown ? shown->message() : QString();
    }

    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    StreamController<QList<models::QuickReply>> replies;
    std::unique_ptr<data::QuickReplyCache> cache;
    std::unique_ptr<ChatInputBar> bar;
    QStringList sent;
    QStringList called;
    QVariantMap lastArgs;
    // What the replaced backend call returns, unless failure holds a text, which is then thrown
    // instead.
    QVariantMap suggestion;
    QString failure;
};

// The shortcut serves as id and inside the text, so "prix" gives "Texte de prix" and a test can
// tell which reply was applied. Buttons are filled for the Buttons kind alone.
models::QuickReply quickReply(const QString& shortcut, bool expand, models::AutoMessageKind kind)
{
    models::QuickReply r;
    r.id = shortcut;
    r.shortcut = shortcut;
    r.expand = expand;
    r.content.kind = kind;
    r.content.text = QStringLiteral("Texte de ") + shortcut;
    if (kind == models::AutoMessageKind::Buttons)
        r.content.buttons = QStringList{"Oui", "Non"};
    return r;
}

} // namespace

TEST_F(ChatInputBarTest, EnterSendsShiftEnterBreaksTheLineBlankTextSendsNothing)
{
    type("   ");
    press(Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(field()->toPlainText(), "   ") << "Enter is consumed without a line break";
    // Spaces count as no text, so the button still offers the microphone.
    EXPECT_EQ(bar->findChild<QToolButton*>("envoyerOuMicro")->toolTip(), "Message vocal");

    field()->clear();
    type("Bonjour");
    press(Qt::Key_Return, Qt::ShiftModifier);
    type("a demain ");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(bar->findChild<QToolButton*>("envoyerOuMicro")->toolTip(), "Envoyer");
    // The keypad's Enter is a different Qt key from Return and comes with its own modifier, so it
    // is tested separately. The final space is trimmed, while the line break inside the text
    // stays.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(sent, QStringList{"Bonjour\na demain"}) << "trimmed, from the keypad's Enter too";
    EXPECT_TRUE(field()->toPlainText().isEmpty());
    EXPECT_TRUE(field()->hasFocus());
}

TEST_F(ChatInputBarTest, FacesFollowBlockAndWindow)
{
    type("brouillon");
    // The first flag is the open window, the second the block. Open and blocked gives Blocked,
    // closed and blocked gives Blocked, closed alone gives Locked, and open and unblocked gives
    // Composer.
    bar->setInputs({true, true, {}, "243810000001"});
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Blocked);
    bar->setInputs({false, true, {}, "243810000001"});
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Blocked) << "blocked wins over a closed window";
    bar->setInputs({false, false, {}, "243810000001"});
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Locked);
    bar->setInputs({true, false, {}, "243810000001"});
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Composer);
    EXPECT_EQ(bar->text(), "brouillon") << "the text waits for the composer to come back";
}

TEST_F(ChatInputBarTest, EmojisReplaceTheSelectionOrGoAtTheEnd)
{
    type("Merci beaucoup");
    QTextCursor cursor = field()->textCursor();
    cursor.setPosition(6);
    // "Merci beaucoup" has 14 characters, so positions 6 to 14 select "beaucoup" and leave the
    // space before it in place.
    cursor.setPosition(15 - 1, QTextCursor::KeepAnchor);
    field()->setTextCursor(cursor);
    bar->toggleEmojis();
    EXPECT_TRUE(bar->emojiPanelOpen());
    bar->insertEmoji(QString::fromUtf8("👍"));
    EXPECT_EQ(bar->text(), QString::fromUtf8("Merci 👍"));
    bar->insertEmoji(QString::fromUtf8("🙏"));
    EXPECT_EQ(bar->text(), QString::fromUtf8("Merci 👍🙏")) << "after the caret, the panel still open";
    EXPECT_TRUE(bar->emojiPanelOpen());
}

TEST_F(ChatInputBarTest, Suggestions)
{
    // Text is typed but no conversation is selected in the controller, so the call must stop
    // before it reaches the backend.
    type("propose un rendez-vous");
    await(bar->suggest());
    EXPECT_TRUE(called.isEmpty()) << "no conversation open";

    chat->select("243810000001");
    // A reason without a proposed text is shown to the agent, and the instruction stays in the
    // field for another try.
    suggestion = {{"raison", "Pas assez de contexte."}};
    await(bar->suggest());
    EXPECT_EQ(lastArgs, (QVariantMap{{"convId", "243810000001"}, {"consigne", "propose un rendez-vous"}}));
    EXPECT_EQ(snack(), "Pas assez de contexte.");
    EXPECT_EQ(bar->text(), "propose un rendez-vous");

    suggestion = {};
    await(bar->suggest());
    EXPECT_EQ(snack(), "Aucune proposition.");

    // The bracketed tag at the front is dropped from the message shown. The busy state must also
    // end on failure, or suggesting() would stay true.
    failure = "[IA] quota dépassé";
    await(bar->suggest());
    EXPECT_EQ(snack(), "quota dépassé");
    EXPECT_FALSE(bar->suggesting());

    failure.clear();
    suggestion = {{"texte", "Bonjour Awa, quand êtes-vous disponible ?"}};
    // With an empty field, the consigne key is absent rather than sent empty; the proposal then
    // fills the field.
    field()->clear();
    await(bar->suggest());
    EXPECT_FALSE(lastArgs.contains("consigne")) << "no instruction without text";
    EXPECT_EQ(bar->text(), "Bonjour Awa, quand êtes-vous disponible ?");
}

TEST_F(ChatInputBarTest, SlashPanelShortcutsAndAttachedContent)
{
    chat->select("243810000001");
    replies.add({quickReply("prix", true, models::AutoMessageKind::Simple),
                 quickReply("choix", false, models::AutoMessageKind::Buttons)});
    // Both lists load on their own, so the panel is tried once replies and templates have arrived.
    ASSERT_TRUE(waitUntil([&] { return cache->replies().size() == 2 && cache->templates().size() == 1; }));

    type("/");
    EXPECT_TRUE(bar->slashPanelOpen());
    EXPECT_EQ(bar->slashQuery(), "");
    type("CH");
    // The query is lower-cased, so "CH" can match the shortcut "choix".
    EXPECT_EQ(bar->slashQuery(), "ch");
    type(" x");
    EXPECT_FALSE(bar->slashPanelOpen()) << "a space closes it";

    field()->clear();
    // No slash here: an expanding shortcut is recognised in the field itself, whatever its case.
    type("PRIX");
    EXPECT_EQ(bar->text(), "Texte de prix") << "an expanding shortcut is applied at once";
    EXPECT_FALSE(bar->attached()) << "plain text attaches nothing";

    field()->clear();
    bar->applyQuickReply(quickReply("choix", false, models::AutoMessageKind::Buttons));
    ASSERT_TRUE(bar->attached());
    // Clearing the field keeps the buttons attached, which is what makes canSend() false here and
    // lets the next typed text go out with them.
    field()->clear();
    EXPECT_FALSE(bar->canSend()) << "buttons without a text";
    type("Votre choix ?");
    // Set before Enter so that the first send fails; the text and the buttons must survive it for
    // the second attempt below.
    fakeCloud->failWith = "Service indisponible";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Échec : Service indisponible");
    EXPECT_EQ(bar->text(), "Votre choix ?") << "a failed send keeps what was typed";
    EXPECT_TRUE(bar->attached());

    fakeCloud->failWith.clear();
    // Emptied so that the exact comparison below sees the second attempt alone.
    fakeCloud->calls.clear();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !fakeCloud->calls.isEmpty(); }));
    EXPECT_EQ(fakeCloud->calls, QStringList{"sendAutoContent 243810000001"});
    EXPECT_FALSE(bar->attached());
    EXPECT_TRUE(bar->text().isEmpty());
}

TEST_F(ChatInputBarTest, TemplatesAskTheirVariablesOrStay)
{
    chat->select("243810000001");
    ASSERT_TRUE(waitUntil([&] { return cache->templates().size() == 1; }));
    // Left empty at first, which stands for an agent who closes the question without answering.
    std::optional<QStringList> answer;
    int asked = 0;
    // Replaces the dialog that asks for the values and notes how many were wanted. It refers to
    // local variables of the test, so each send is awaited before the test goes on.
    bar->askVariables = [&](QWidget*, int count) -> QCoro::Task<std::optional<QStringList>> {
        asked = count;
        const auto copy = answer;
        co_return copy;
    };
    type("/rf");
    fakeCloud->calls.clear();
    await(bar->sendTemplate(cache->templates().first()));
    EXPECT_EQ(asked, 2) << "two placeholders, one used twice";
    EXPECT_TRUE(bar->slashPanelOpen()) << "cancelled: the query and the panel stay";
    EXPECT_EQ(bar->text(), "/rf");
    EXPECT_TRUE(fakeCloud->calls.isEmpty());

    // As many values as were asked for; this time the template goes, and the typed "/rf" is
    // cleared with the panel.
    answer = QStringList{"Awa", "F-12"};
    await(bar->sendTemplate(cache->templates().first()));
    EXPECT_EQ(fakeCloud->calls, QStringList{"sendTemplate 243810000001"});
    EXPECT_FALSE(bar->slashPanelOpen());
    EXPECT_TRUE(bar->text().isEmpty());
}

// The composer's template picker says when the list could not be read,
// rather than that the workspace has no approved template, and asks again.
TEST_F(ChatInputBarTest, TemplatePickerSaysWhenTheListCouldNotBeReadAndRetries)
{
    int listed = 0;
    data::QuickReplyCache::Sources sources;
    sources.watchReplies = [this](const QString&) { return replies.stream(); };
    sources.listTemplates = [&listed](QString) -> QCoro::Task<QVariantList> {
        // The first read fails and later ones succeed, so listed also tells how many times the
        // list was asked for.
        if (++listed == 1)
            throw UserFacingError("Hôte injoignable.");
        co_return QVariantList{templateRecord("bienvenue", "Bonjour")};
    };
    sources.templateShortcuts = [](QString) -> QCoro::Task<QMap<QString, QString>> { co_return {}; };
    cache->setSources(sources);
    // The new sources must be set before the reset and the warm-up, so that the next load uses
    // them and its failure is the one the picker shows.
    cache->reset(); // what the fixture's sources loaded goes
    chat->select("243810000001");
    cache->warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return cache->templatesFailed(); }));
    // Would cancel the send if it were asked. The template's text has no placeholder, so the send
    // at the end also shows that no question came up.
    bar->askVariables = [](QWidget*, int) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; };

    // Kept and not awaited yet: the picker stays open until a row is chosen, and the test has to
    // act on it meanwhile.
    auto task = bar->openTemplatePicker();
    // Finds a named part inside the open picker. Visibility is taken relative to the picker, so a
    // state that exists but is hidden counts as absent, which lets the failure and the empty list
    // be told apart.
    auto inPicker = [](const QString& name) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = w->findChild<QWidget*>("choixModele"))
                if (auto* found = picker->findChild<QWidget*>(name); found && found->isVisibleTo(picker))
                    return found;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return inPicker("echecModeles") != nullptr; }));
    EXPECT_EQ(inPicker("aucunModele"), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(inPicker("echecModelesText"))->text(),
              "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
    test::shootWidget(inPicker("echecModeles")->window(), "composer_template_picker_failed");
    qobject_cast<QPushButton*>(inPicker("echecModelesRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return inPicker("modelesDisponibles") != nullptr; }));
    EXPECT_EQ(listed, 2);
    EXPECT_FALSE(cache->templatesFailed());
    auto* list = qobject_cast<QListWidget*>(inPicker("modelesDisponibles"));
    ASSERT_EQ(list->count(), 1);
    fakeCloud->calls.clear();
    // Picking the row lets the picker's task finish, and the next line waits for it before the
    // calls are read.
    emit list->itemClicked(list->item(0));
    await(std::move(task));
    EXPECT_EQ(fakeCloud->calls, QStringList{"sendTemplate 243810000001"}) << "the row picked after the retry is sent";
}

namespace {

// Stands in for the microphone and writes no audio. The recorder is made by the factory and out of
// the test's reach, so its settings and its record of calls live in a Log that both share.
class FakeRecorder final : public services::AudioRecorder {
public:
    struct Log {
        bool allowed = true;
        bool missing = false; // no microphone at all
        bool failStart = false;
        QStringList started;
        int stops = 0;
    };
    explicit FakeRecorder(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    QCoro::Task<bool> hasPermission() override { co_return m_log->allowed; }
    QCoro::Task<services::Microphone> microphone() override
    {
        if (m_log->missing)
            co_return services::Microphone::Missing;
        // With a device present, the base class gives the answer; when allowed is false, the
        // composer then reports that access was refused.
        co_return co_await AudioRecorder::microphone();
    }
    QCoro::Task<void> start(QString path) override
    {
        // Fails before the path is noted, so started lists real starts only.
        if (m_log->failStart)
            throw UserFacingError("pas de micro");
        m_log->started << path;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_log->stops;
        // Gives back the last path started, or nothing if no recording ever began.
        co_return m_log->started.isEmpty() ? std::nullopt : std::optional<QString>(m_log->started.last());
    }

private:
    std::shared_ptr<Log> m_log;
};

// Runs the composer on a virtual clock with the fake recorder. The clock members exist before
// SetUp runs, so the composer is built under them, and scope is destroyed before the clock it
// refers to.
class VoiceNoteTest : public ChatInputBarTest {
protected:
    void SetUp() override
    {
        // The factory is shared by the whole process, so the one in place is kept, to be put back
        // for the tests that follow.
        previous = services::AudioRecorder::factory();
        // The lambda copies the shared pointer, so every recorder it makes reports to the same
        // Log.
        services::AudioRecorder::factory() = [log = log] { return std::make_unique<FakeRecorder>(log); };
        ChatInputBarTest::SetUp();
        chat->select("243810000001");
    }
    void TearDown() override
    {
        // The composer is destroyed first, while the fake factory is still in place; the former
        // one returns after that.
        ChatInputBarTest::TearDown();
        services::AudioRecorder::factory() = previous;
    }
    VirtualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<FakeRecorder::Log> log = std::make_shared<FakeRecorder::Log>();
    services::AudioRecorder::Factory previous;
};

} // namespace

TEST(VoiceNoteFormat, MinutesAndSecondsOnly)
{
    // Hours are not shown and the minutes start over: 3,605 s gives "00:05", while 760 s gives
    // "12:40".
    const std::pair<qint64, const char*> cases[] = {{0, "00:00"}, {7, "00:07"}, {12 * 60 + 40, "12:40"}, {3600 + 5, "00:05"}};
    for (const auto& [seconds, shown] : cases)
        EXPECT_EQ(ChatInputBar::formatElapsed(seconds), shown) << seconds;
}

TEST_F(VoiceNoteTest, RecordsWithWholeTicksThenSendsOrDiscards)
{
    log->allowed = false;
    await(bar->startRecording());
    EXPECT_EQ(snack(), "Accès au micro refusé.");
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Composer);
    // Access is still refused at this point, so the message proves that a missing microphone is
    // reported ahead of a refused one.
    log->missing = true;
    await(bar->startRecording());
    EXPECT_EQ(snack(), "Aucun micro trouvé sur cet appareil.");
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Composer);
    log->missing = false;

    log->allowed = true;
    log->failStart = true;
    await(bar->startRecording());
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Composer) << "a recorder that fails to start changes nothing";

    log->failStart = false;
    bar->findChild<QToolButton*>("envoyerOuMicro")->click(); // nothing typed: the microphone
    // A click gives no task to await, so the test waits for the recording state instead.
    ASSERT_TRUE(waitUntil([&] { return bar->recording(); }));
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Recording);
    EXPECT_TRUE(bar->recordingPath().endsWith(".m4a"));
    EXPECT_TRUE(QFileInfo(bar->recordingPath()).fileName().startsWith("zerya_"));
    EXPECT_EQ(bar->findChild<QLabel*>("dureeVocal")->text(), "Enregistrement…  00:00");
    // 2,700 ms hold two full seconds; the remaining 700 ms must not round the display up to 00:03.
    clock.advance(2700);
    EXPECT_EQ(bar->elapsedSeconds(), 2) << "whole ticks only";
    EXPECT_EQ(bar->findChild<QLabel*>("dureeVocal")->text(), "Enregistrement…  00:02");
    await(bar->stopAndSend());
    EXPECT_EQ(bar->face(), ChatInputBar::Face::Composer);
    // Filtered by name because the fake cloud notes other calls as well.
    EXPECT_EQ(fakeCloud->calls.filter("sendMediaFile"), QStringList{"sendMediaFile 243810000001"});

    await(bar->startRecording());
    clock.advance(1000);
    await(bar->cancelRecording());
    EXPECT_FALSE(bar->recording());
    EXPECT_EQ(fakeCloud->calls.filter("sendMediaFile").size(), 1) << "a discarded note is not sent";
    // One stop for the note sent and one for the note discarded. The refused and failed starts add
    // none.
    EXPECT_EQ(log->stops, 2);
}

namespace {

// Skips sheets that are closed but not yet deleted, so asking twice for the same name cannot
// return the first, dismissed question.
ui::ZeryaSheet* composerShownSheet(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top); sheet && sheet->isVisible() && sheet->objectName() == name)
            return sheet;
    }
    return nullptr;
}

// Reads the queued texts in the order in which the outbox would hand them out, leaving out rows of
// other kinds.
QStringList composerQueuedTexts(db::AppDatabase& database)
{
    QStringList out;
    for (const db::OutboxRow& row : await(database.outboxDao().nextBatch("t1")))
        if (row.kind == db::outbox_kind::sendText)
            out << QJsonDocument::fromJson(row.payloadJson.toUtf8())["text"].toString();
    return out;
}

} // namespace

// A text WhatsApp would refuse in one piece: the composer says so under the
// field, asks before sending, and the parts leave in order.
TEST_F(ChatInputBarTest, ATextTooLongForOneMessageWarnsThenGoesInPartsOnceAgreed)
{
    chat->select("243810000001");
    // Replaces the fixture's callback: the text is still noted, but it also goes to the
    // controller, which queues it. The send is started without waiting, as a callback cannot await
    // it.
    bar->setInputs({true, false,
                    [this](QString text) {
                        sent << text;
                        QCoro::connect(chat->sendText(text), chat.get(), [] {});
                    },
                    "243810000001"});
    // The sentence is 42 characters with its final space, so 140 of them make 5,880, or 5,879 once
    // trimmed, the figure in the notice. That is over 4,096 but under twice as much, hence 2
    // messages.
    const QString longText = QStringLiteral("Votre colis est arrivé au dépôt de Gombe. ").repeated(140);
    bar->setText(longText);
    auto* notice = bar->findChild<QLabel*>("texteTropLong");
    ASSERT_TRUE(notice->isVisibleTo(bar.get()));
    // The thousands are set apart by no-break spaces, which an ordinary space in the expected text
    // would not match.
    EXPECT_EQ(notice->text(), QString::fromUtf8("Trop long pour un seul message WhatsApp (5\u00A0879 caractères sur "
                                                "4\u00A0096) : il partira en 2 messages."));
    test::shootWidget(bar.get(), "composer_text_too_long");

    press(Qt::Key_Return);
    ui::ZeryaSheet* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = composerShownSheet("messageTropLong")) != nullptr; }));
    EXPECT_EQ(question->findChild<QPushButton*>("confirmYes")->text(), "Envoyer en 2 messages");
    test::shootWidget(question, "composer_text_too_long_question");
    // The answer is in once the closed sheet is gone, as the event loop deletes it.
    const auto gone = [this](QPointer<ui::ZeryaSheet> sheet) {
        return waitUntil([&] {
            // Deferred deletions are sent by hand, since ordinary event processing inside a test
            // may leave them pending and the pointer would never become null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !sheet && !bar->askingToSplit();
        });
    };
    question->findChild<QPushButton*>("confirmNo")->click();
    ASSERT_TRUE(gone(question));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(bar->text(), longText) << "kept to be shortened";

    // Declining is not remembered: the same text brings the question up again.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (question = composerShownSheet("messageTropLong")) != nullptr; }));
    question->findChild<QPushButton*>("confirmYes")->click();
    ASSERT_TRUE(gone(question));
    ASSERT_TRUE(waitUntil([&] { return composerQueuedTexts(*db).size() == 2; }));
    // The callback receives the whole trimmed text once. The cut into parts happens behind it, on
    // the way to the outbox.
    EXPECT_EQ(sent, QStringList{longText.trimmed()});
    EXPECT_TRUE(bar->text().isEmpty());
    EXPECT_FALSE(notice->isVisibleTo(bar.get()));
    const QStringList parts = composerQueuedTexts(*db);
    EXPECT_EQ(parts, models::splitForWhatsapp(longText)) << "in order";
    // At most 97 whole sentences fit, as 97 × 42 = 4,074 and one more would pass 4,096; a cut
    // inside the 98th would not end with a full stop.
    EXPECT_TRUE(parts.first().endsWith(u'.')) << "cut between two sentences";
    for (const QString& part : parts)
        EXPECT_LE(part.size(), models::kWhatsappTextLimit);
}

// A quick reply's variables are filled in the composer for the open
// conversation: the client reads what the agent sees before sending.
TEST_F(ChatInputBarTest, AQuickReplyShowsWhatTheClientWillRead)
{
    QList<db::ConversationsCompanion> rows;
    db::ConversationsCompanion assigned = test::inboxCompanion({.id = "243810000002", .time = 200, .name = "Luano"});
    assigned.set(db::conversations::assignedToName, QStringLiteral("Mme Mabéla"));
    // Its name is its own number, the case of a client whose name is not known.
    rows << assigned << test::inboxCompanion({.id = "243810000003", .time = 300, .name = "243810000003"});
    await(db->conversationDao().upsertBatch("t1", rows));

    // A second composer, because the fixture's one is given no company name. It is a local
    // variable, so it is gone before TearDown releases the controller and the cache.
    ChatInputBar::Deps deps;
    deps.chat = chat.get();
    deps.quickReplies = cache.get();
    deps.tenantId = "t1";
    deps.companyName = [] { return QStringLiteral("Brevlo"); };
    ChatInputBar composer(deps);
    // This id stays the same for all the cases below; the variables must follow the conversation
    // selected in the controller.
    composer.setInputs({true, false, {}, "243810000001"});

    models::QuickReply reply = quickReply("accueil", false, models::AutoMessageKind::Buttons);
    // {AGENT} checks that the case of a variable does not matter, and {autre} that an unknown one
    // is left as written.
    reply.content.text = QStringLiteral("{salutation} {client}, je suis {AGENT} de {entreprise}. {autre}");
    reply.content.buttons = QStringList{"Oui {client}", "Non"};
    struct Case {
        const char* conversation;
        const char* text;
        const char* firstButton;
    } cases[] = {
        // Unassigned: the agent is the one sending.
        {"243810000001", "Bonsoir Awa, je suis Agent de Brevlo. {autre}", "Oui Awa"},
        {"243810000002", "Bonsoir Luano, je suis Mme Mabéla de Brevlo. {autre}", "Oui Luano"},
        // Known only by the number: no name, and no hole where it stood.
        {"243810000003", "Bonsoir, je suis Agent de Brevlo. {autre}", "Oui"},
    };
    // 18:30 is what turns {salutation} into "Bonsoir".
    VirtualClock clock(QDateTime(QDate(2026, 1, 5), QTime(18, 30)));
    for (const Case& c : cases) {
        chat->select(c.conversation);
        // The selection is filled in from the store a little later. Applying the reply before the
        // contact's name is there, or the assigned agent's for the second case, would fill in the
        // wrong text.
        ASSERT_TRUE(waitUntil([&] {
            const auto open = chat->selected();
            return open && open->conversationId == c.conversation && !open->contactName.isEmpty() &&
                   (QString(c.conversation) != "243810000002" || open->assignedToName);
        }));
        {
            // The evening clock covers the filling alone, so waitUntil does not run on a clock
            // that stands still.
            ScopedClock evening(clock);
            composer.applyQuickReply(reply);
        }
        EXPECT_EQ(composer.text(), QString::fromUtf8(c.text)) << c.conversation;
        ASSERT_TRUE(composer.attached());
        // The attached content must carry the filled text too, not just the field, and its buttons
        // are filled in the same way: "Oui {client}" becomes "Oui Awa", or plain "Oui" without a
        // name.
        EXPECT_EQ(composer.attached()->text, QString::fromUtf8(c.text));
        EXPECT_EQ(composer.attached()->buttons.first(), QString::fromUtf8(c.firstButton)) << c.conversation;
    }
    test::shootWidget(&composer, "composer_quick_reply_filled");
}
