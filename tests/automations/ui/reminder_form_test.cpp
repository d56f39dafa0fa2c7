/*
 * Drives the reminder form as a user would, through widgets found by object name, and checks both
 * what it shows and what it sends. Each fixture test builds a form over a repository whose calls
 * go to a fake functions server, while the template list and the date and time pickers are
 * answered by callbacks reading fixture fields. A test therefore sets those fields first, then
 * acts, then reads the widgets or the last recorded request. Tests that depend on today's date
 * install a virtual clock before they build the form.
 */
#include "automations/ui/reminder_form.h"

#include "automations/register.h"
#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/section_registry.h"
#include "templates/data/template_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace zerya;
using data::CallableClient;
using data::ReminderRepository;
using models::ReminderChannel;
using models::WhatsAppTemplate;
using test::FakeFunctionsServer;
using ui::ReminderForm;
using Reply = FakeFunctionsServer::Reply;

namespace {

// A template with a body and nothing else. The language is fixed to "fr", which is why the list
// entries end in "(fr)".
WhatsAppTemplate reminderTemplate(const QString& name, const QString& status, const QString& body)
{
    return WhatsAppTemplate(name, status, QStringLiteral("UTILITY"), QStringLiteral("fr"),
                            {QVariantMap{{"type", "BODY"}, {"text", body}}});
}

// The e-mail is kept exactly as given, spaces included, so that a test can tell whether the form
// trims it.
models::Conversation followedClient(const QString& email)
{
    models::Conversation c;
    c.conversationId = QStringLiteral("243810000001");
    c.contactName = QStringLiteral("Awa");
    c.business.email = email;
    return c;
}

// The callbacks capture this and read the fields when they are called, so a test can change an
// answer while a form is already open.
class ReminderFormTest : public ::testing::Test {
protected:
    ReminderFormTest()
        : tenant([this](const QString& path) { return fixture.documents()->watchDocument(path, false); },
                 QStringLiteral("operateur"))
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        // The fetch is counted before it can throw, so a failed attempt counts as well.
        services.listTemplates = [this]() -> QCoro::Task<QList<WhatsAppTemplate>> {
            ++templateFetches;
            if (templatesFail)
                throw data::TemplateException(QStringLiteral("Compte WhatsApp non relié."));
            // A copy: GCC 12 moves a member named by co_return.
            QList<WhatsAppTemplate> listed = templates;
            co_return listed;
        };
        // The pickers answer at once, without a dialog. An empty optional plays the user
        // dismissing the picker, and the arguments are kept so that a test can check which range
        // was proposed.
        services.pickDay = [this](QWidget*, QDate initial, QDate first, QDate last) {
            dayAsked = {initial, first, last};
            return pickedDay;
        };
        services.pickClock = [this](QWidget*, QTime initial) {
            clockAsked = initial;
            return pickedClock;
        };
        // Saving succeeds by default. A test that wants a refusal registers another handler under
        // the same name.
        server.on("saveReminder", [](const auto&) { return Reply::ok(QVariantMap{{"id", "r9"}}); });
    }

    // Loads a workspace whose modules are these.
    void loadWorkspace(bool whatsapp, bool email)
    {
        // The document is written before the load. On a second call the controller may still hold
        // the earlier modules, so the wait below compares both flags instead of only checking that
        // a tenant is there.
        test::await(fixture.documents()->doc("tenants/t1").set(
            {{"name", "Boutique"}, {"modules", QVariantMap{{"whatsapp", whatsapp}, {"email", email}}}}, false));
        tenant.load("t1");
        ASSERT_TRUE(test::waitUntil([&] {
            return tenant.tenant() && tenant.tenant()->modules.whatsapp == whatsapp
                   && tenant.tenant()->modules.email == email;
        }));
    }

    // Without a tenant the form gets a null controller, which is how the case with no workspace is
    // played.
    std::unique_ptr<ReminderForm> makeForm(const QString& email = QString(), bool withTenant = true)
    {
        auto form = std::make_unique<ReminderForm>(repository, followedClient(email), withTenant ? &tenant : nullptr,
                                                   services);
        form->show();
        return form;
    }

    // A missing widget is reported by its name and null is returned. A fatal assertion can't be
    // used here, as it needs a function returning void.
    template<class W>
    static W* child(ReminderForm& form, const char* name)
    {
        W* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A click is used rather than setChecked() because it also emits clicked() on a button that is
    // already checked. The retry after a failed fetch relies on that.
    static void choose(ReminderForm& form, ReminderChannel channel)
    {
        child<QRadioButton>(form, ("reminderChannel_" + models::toText(channel).toStdString()).c_str())->click();
    }

    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the signal is
    // sent by hand to play that choice.
    static void pickTemplate(ReminderForm& form, int index)
    {
        QComboBox* combo = child<QComboBox>(form, "reminderTemplate");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // The visible variable fields in order, numbered from 1. The walk stops at the first one that
    // is missing or hidden: with two variables it takes reminderParam1 and reminderParam2, fails
    // on reminderParam3 and returns two fields.
    static QList<QLineEdit*> paramFields(ReminderForm& form)
    {
        test::drainEvents(); // a field added to a shown layout appears on the next turn
        QList<QLineEdit*> out;
        for (int i = 1;; ++i) {
            auto* f = form.findChild<QLineEdit*>(QStringLiteral("reminderParam%1").arg(i));
            // A hidden field counts as absent, so a test need not care whether the form deletes
            // its old fields or only hides them.
            if (!f || !f->isVisibleTo(&form))
                return out;
            out << f;
        }
    }

    // Waits for a first save, then returns the data of the latest request. A save left over from
    // an earlier case would end the wait at once, so a looping test clears the server first. If
    // nothing arrives the map is empty and the caller's comparison fails.
    QVariantMap lastSave()
    {
        test::waitUntil([&] { return server.callCount("saveReminder") > 0; });
        const auto requests = server.requests();
        return requests.isEmpty() ? QVariantMap() : requests.constLast().data.toMap();
    }

    // The order of these members matters: the repository is built from the server's address and
    // the fixture's auth and documents, and the tenant's callback reads the fixture too, so both
    // come first and are destroyed after them.
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    state::TenantController tenant;
    ReminderRepository repository{QStringLiteral("t1"), CallableClient(server.url(), fixture.auth()),
                                  fixture.documents()};
    ReminderForm::Services services;
    QList<WhatsAppTemplate> templates;
    bool templatesFail = false;
    int templateFetches = 0;
    std::optional<QDate> pickedDay;
    std::optional<QTime> pickedClock;
    struct {
        QDate initial, first, last;
    } dayAsked;
    QTime clockAsked;
};

// The default is the next calendar day at nine, not a delay of some hours: at 00:05 on 4 March it
// is still 5 March. The last evening of December checks that month and year roll over.
TEST(ReminderFormDates, StartsTomorrowAtNineAndWritesDueTimes)
{
    const struct {
        QDateTime now;
        QDateTime due;
        const char* written;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 4), QTime(14, 30)), QDateTime(QDate(2026, 3, 5), QTime(9, 0)), "05/03/2026 à 09h00"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QDateTime(QDate(2027, 1, 1), QTime(9, 0)),
         "01/01/2027 à 09h00"},
        {QDateTime(QDate(2026, 3, 4), QTime(0, 5)), QDateTime(QDate(2026, 3, 5), QTime(9, 0)), "05/03/2026 à 09h00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReminderForm::defaultDue(c.now), c.due);
        EXPECT_EQ(ReminderForm::formatDue(c.due), QString::fromUtf8(c.written));
    }
    // Single digits are padded, in the hour as in the minutes: 7:05 becomes 07h05.
    EXPECT_EQ(ReminderForm::formatDue(QDateTime(QDate(2026, 11, 20), QTime(7, 5))), QStringLiteral("20/11/2026 à 07h05"));
}

// A manual task is offered in every case. E-mail needs both its module and an address that isn't
// blank, while WhatsApp is also offered when there is no workspace to ask.
TEST_F(ReminderFormTest, OffersTheChannelsTheWorkspaceAndTheClientAllow)
{
    using C = ReminderChannel;
    const struct {
        const char* name;
        bool loaded;
        bool whatsapp;
        bool email;
        const char* clientEmail;
        QList<C> offered;
    } cases[] = {
        {"no workspace loaded", false, false, false, "awa@x.cd", {C::Manual, C::Whatsapp}},
        {"nothing on, no e-mail", true, false, false, "", {C::Manual}},
        {"e-mail of spaces", true, true, true, "   ", {C::Manual, C::Whatsapp}},
        {"everything", true, true, true, " awa@x.cd ", {C::Manual, C::Email, C::Whatsapp}},
        {"e-mail module off", true, true, false, "awa@x.cd", {C::Manual, C::Whatsapp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loaded)
            loadWorkspace(c.whatsapp, c.email);
        auto form = makeForm(QString::fromUtf8(c.clientEmail), c.loaded);
        // The lists are compared with their order, so this also fixes the order in which channels
        // are offered: manual, e-mail, WhatsApp.
        EXPECT_EQ(form->offeredChannels(), c.offered);
        for (const C channel : models::kReminderChannels) {
            // The form keeps a radio button for each channel and hides those it doesn't offer, so
            // the lookup has to succeed for a refused channel too.
            const auto* radio = form->findChild<QRadioButton*>("reminderChannel_" + models::toText(channel));
            EXPECT_EQ(radio->isVisibleTo(form.get()), c.offered.contains(channel)) << models::toText(channel).toStdString();
        }
        EXPECT_EQ(form->channel(), C::Manual);
    }

    // The address is passed with spaces around it and must come out trimmed in the help text.
    loadWorkspace(true, true);
    auto form = makeForm(QStringLiteral(" awa@x.cd "));
    EXPECT_EQ(child<QLabel>(*form, "reminderTitle")->text(), QStringLiteral("Relancer Awa"));
    EXPECT_EQ(child<QLabel>(*form, "reminderChannelHelp_email")->text(),
              QStringLiteral("Le message part seul vers awa@x.cd."));
    choose(*form, C::Email);
    EXPECT_EQ(form->channel(), C::Email);
    EXPECT_TRUE(child<QLineEdit>(*form, "reminderSubject")->isVisibleTo(form.get()));
    // The module goes off while the sheet is open: back to a task.
    loadWorkspace(true, false);
    // Nothing waits between the reload and this check, so the form must already have followed the
    // controller's change by the time loadWorkspace() returns.
    EXPECT_EQ(form->channel(), C::Manual);
    EXPECT_TRUE(child<QRadioButton>(*form, "reminderChannel_manual")->isChecked());
    EXPECT_TRUE(child<QPlainTextEdit>(*form, "reminderNote")->isVisibleTo(form.get()));
}

// The status is compared without regard to case: "approved" and "APPROVED" are listed and
// "PENDING" is left out.
TEST_F(ReminderFormTest, FetchesApprovedTemplatesOnceAndRetriesAfterAFailure)
{
    templatesFail = true;
    templates = {reminderTemplate("relance_devis", "approved", "Bonjour {{1}}, votre devis du {{2}}."),
                 reminderTemplate("promo", "PENDING", "Promo"),
                 reminderTemplate("merci", "APPROVED", "Merci !")};
    auto form = makeForm();
    choose(*form, ReminderChannel::Whatsapp);
    auto* error = child<QLabel>(*form, "reminderTemplatesError");
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisibleTo(form.get()); }));
    // The text of the exception is shown after a fixed prefix, so the user reads the reason
    // itself.
    EXPECT_EQ(error->text(), QStringLiteral("Modèles indisponibles : Compte WhatsApp non relié."));
    EXPECT_FALSE(child<QComboBox>(*form, "reminderTemplate")->isVisibleTo(form.get()));

    templatesFail = false;
    // WhatsApp is already selected here. Clicking it again is what starts a new fetch after a
    // failure.
    choose(*form, ReminderChannel::Whatsapp);
    auto* combo = child<QComboBox>(*form, "reminderTemplate");
    ASSERT_TRUE(test::waitUntil([&] { return combo->isVisibleTo(form.get()); }));
    // One fetch that failed and one that succeeded.
    EXPECT_EQ(templateFetches, 2);
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // The first entry stands for no template, so the templates themselves start at index 1. The
    // other tests pick by these indexes.
    EXPECT_EQ(entries, (QStringList{"Aucun — message libre", "relance_devis (fr)", "merci (fr)"}));

    // Once a list has arrived, leaving the channel and coming back must reuse it. The events are
    // drained first so that an unwanted fetch would have had time to be counted.
    choose(*form, ReminderChannel::Manual);
    choose(*form, ReminderChannel::Whatsapp);
    test::drainEvents();
    EXPECT_EQ(templateFetches, 2);
}

TEST_F(ReminderFormTest, ATemplateGetsOneFieldPerVariableAndALivePreview)
{
    templates = {reminderTemplate("relance_devis", "APPROVED", "Bonjour {{1}}, votre devis du {{2}}. {{1}}"),
                 reminderTemplate("merci", "APPROVED", "Merci !")};
    auto form = makeForm();
    choose(*form, ReminderChannel::Whatsapp);
    auto* combo = child<QComboBox>(*form, "reminderTemplate");
    // Three entries are the free message and the two templates. The list is fetched by a
    // coroutine, so picking before this wait could find an index that isn't there yet.
    ASSERT_TRUE(test::waitUntil([&] { return combo->count() == 3; }));
    auto* bodyLabel = child<QLabel>(*form, "reminderBodyLabel");
    auto* bodyHelp = child<QLabel>(*form, "reminderBodyHelp");
    EXPECT_EQ(bodyLabel->text(), QStringLiteral("Message"));

    pickTemplate(*form, 1);
    QList<QLineEdit*> fields = paramFields(*form);
    ASSERT_EQ(fields.size(), 2); // {{1}} twice is one field
    EXPECT_EQ(fields[1]->placeholderText(), QStringLiteral("Variable {{2}}"));
    // With a template chosen the contact receives the template, so the body box turns into an
    // optional internal note and its label and help change with it.
    EXPECT_EQ(bodyLabel->text(), QStringLiteral("Note interne (facultatif)"));
    EXPECT_EQ(bodyHelp->text(),
              QStringLiteral("Le contact reçoit le modèle. Ce texte ne sert que d'aperçu dans la conversation."));
    fields[0]->setText(QStringLiteral("Awa"));
    // The value typed once replaces both places of {{1}}, and the variable still empty leaves
    // nothing behind, hence "du .".
    EXPECT_EQ(child<QLabel>(*form, "reminderTemplatePreview")->text(),
              QStringLiteral("Bonjour Awa, votre devis du . Awa"));

    // Going from two variables to none must take the old fields away, not just add new ones.
    pickTemplate(*form, 2);
    test::drainEvents();
    EXPECT_TRUE(paramFields(*form).isEmpty());

    // Index 0 is the free message, which brings back the first label and the help on placeholders.
    pickTemplate(*form, 0);
    test::drainEvents();
    EXPECT_TRUE(paramFields(*form).isEmpty());
    EXPECT_EQ(bodyLabel->text(), QStringLiteral("Message"));
    EXPECT_EQ(bodyHelp->text(), QStringLiteral("{nom}, {entreprise} et {agent} sont remplacés au moment de l'envoi."));
}

// Subject, body and note are sent whatever the final channel is, but the three template keys go
// only with WhatsApp. The maps are compared whole, so an extra key fails the test as much as a
// missing one.
TEST_F(ReminderFormTest, SavesEveryTypedTextAndTheTemplateOnlyUnderWhatsapp)
{
    // Installed before any form is built, because the due time sent below is the form's untouched
    // default: tomorrow at nine, counted from this clock.
    VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(14, 30)));
    ScopedClock installed(clock);
    loadWorkspace(true, true);
    templates = {reminderTemplate("relance_devis", "APPROVED", "Bonjour {{1}}, devis du {{2}}.")};
    const qint64 due = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).toMSecsSinceEpoch();

    const struct {
        const char* name;
        ReminderChannel finalChannel;
        QVariantMap expected;
    } cases[] = {
        {"whatsapp with its template", ReminderChannel::Whatsapp,
         {{"conversationId", "243810000001"}, {"channel", "whatsapp"}, {"dueAtMs", due}, {"subject", "Votre devis"},
          {"body", "Aperçu"}, {"note", "Appeler"}, {"templateName", "relance_devis"}, {"templateLang", "fr"},
          {"templateParams", QVariantList{"Awa", "lundi"}}}},
        {"e-mail after choosing a template", ReminderChannel::Email,
         {{"conversationId", "243810000001"}, {"channel", "email"}, {"dueAtMs", due}, {"subject", "Votre devis"},
          {"body", "Aperçu"}, {"note", "Appeler"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's request, which would otherwise satisfy lastSave() before
        // this case has saved.
        server.clear();
        auto form = makeForm(QStringLiteral("awa@x.cd"));
        QString savedId;
        QObject::connect(form.get(), &ReminderForm::saved, [&](const QString& id) { savedId = id; });
        // Several texts are typed with spaces or a line break around them, and the expected maps
        // hold them trimmed.
        child<QPlainTextEdit>(*form, "reminderNote")->setPlainText(QStringLiteral("  Appeler \n"));
        // The subject is typed under e-mail before moving to WhatsApp, so the first case also
        // proves that a text survives a change of channel.
        choose(*form, ReminderChannel::Email);
        child<QLineEdit>(*form, "reminderSubject")->setText(QStringLiteral(" Votre devis "));
        choose(*form, ReminderChannel::Whatsapp);
        ASSERT_TRUE(test::waitUntil([&] { return child<QComboBox>(*form, "reminderTemplate")->count() == 2; }));
        pickTemplate(*form, 1);
        const QList<QLineEdit*> fields = paramFields(*form);
        ASSERT_EQ(fields.size(), 2);
        fields[0]->setText(QStringLiteral(" Awa "));
        fields[1]->setText(QStringLiteral("lundi"));
        child<QPlainTextEdit>(*form, "reminderBody")->setPlainText(QStringLiteral("Aperçu "));
        // In the second case this leaves WhatsApp with a template still chosen and filled in,
        // which is what must not be sent.
        choose(*form, c.finalChannel);
        // The selection keeps its labels under another channel.
        EXPECT_EQ(child<QLabel>(*form, "reminderBodyLabel")->text(), QStringLiteral("Note interne (facultatif)"));

        child<QPushButton>(*form, "reminderSave")->click();
        EXPECT_EQ(lastSave(), c.expected);
        // The signal carries the id from the server's reply, so it can only come after the answer.
        EXPECT_TRUE(test::waitUntil([&] { return savedId == u"r9"; }));
    }
}

TEST_F(ReminderFormTest, ARefusalStaysInTheSheetAndASaveClosesIt)
{
    server.on("saveReminder", [](const auto&) {
        return Reply::error("INVALID_ARGUMENT", "La note est vide.", 400);
    });
    test::SheetHost host;
    std::optional<bool> result;
    // The task ends with whether a reminder was saved. While the optional is empty, the sheet has
    // not given its answer yet.
    QCoro::connect(ReminderForm::show(&host.host, repository, followedClient(QString()), nullptr, services), &host.host,
                   [&](bool saved) { result = saved; });
    ReminderForm* form = host.openedSheet<ReminderForm>();
    ASSERT_NE(form, nullptr);
    auto* save = child<QPushButton>(*form, "reminderSave");
    auto* error = child<QLabel>(*form, "reminderError");
    EXPECT_EQ(save->text(), QStringLiteral("Programmer"));
    child<QPlainTextEdit>(*form, "reminderNote")->setPlainText(QStringLiteral("Rappeler"));

    save->click();
    // Checked right after the click, before any event is processed: the button has to be disabled
    // at once, or a quick second click could send the reminder twice.
    EXPECT_EQ(save->text(), QStringLiteral("Enregistrement…"));
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisibleTo(form); }));
    EXPECT_EQ(error->text(), QStringLiteral("La note est vide."));
    // After a refusal the button works again and the typed note is still there, so the user can
    // correct it and retry in the same sheet.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(child<QPlainTextEdit>(*form, "reminderNote")->toPlainText(), QStringLiteral("Rappeler"));
    EXPECT_FALSE(result.has_value());

    server.on("saveReminder", [](const auto&) { return Reply::ok(QVariantMap{{"id", "r9"}}); });
    save->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // The refused attempt and the accepted one.
    EXPECT_EQ(server.callCount("saveReminder"), 2);
}

// Opened by name, as the conversation's menu does, the sheet tells its
// opener whether a reminder was saved.
TEST_F(ReminderFormTest, OpenedByNameAnswersWhetherItSaved)
{
    // The opener is given no repository, so the fake server and the fixture's services are put in
    // place through the application-wide cloud setup.
    settings::AppSettings settings;
    settings.functionsHost = server.url();
    cloud::installCloudApp(fixture.services(), settings);
    // Runs on leaving the test, even through a failed ASSERT, so that the installed cloud app
    // doesn't outlive it and reach the next test.
    struct Uninstall {
        ~Uninstall() { cloud::resetCloudApp(); }
    } uninstall;
    // Must come before sheetOpener() is asked for the name below.
    registerAutomations();
    state::AuthController::Deps authDeps;
    authDeps.auth = fixture.auth();
    authDeps.documents = fixture.documents();
    auto documents = fixture.documents();
    authDeps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
    state::AuthController auth(authDeps);
    // The signed-in user arrives asynchronously, and the context handed to the sheet should
    // already have one.
    ASSERT_TRUE(test::waitUntil([&] { return auth.user().has_value(); }));
    ui::ScreenArgs args;
    args.context.auth = &auth;
    args.params = {{"conversationId", "243810000001"}, {"contactName", "Awa"}, {"phone", "243810000001"}};
    const ui::SheetOpener opener = ui::sheetOpener(QStringLiteral("ReminderForm"));
    ASSERT_TRUE(opener);
    test::SheetHost host;
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "closed");
        // The task is kept rather than awaited here: it ends only when the sheet does, and the
        // test has to act on the sheet in between.
        QCoro::Task<QVariant> running = opener(&host.host, args);
        ReminderForm* form = host.openedSheet<ReminderForm>();
        ASSERT_NE(form, nullptr);
        if (save) {
            child<QPlainTextEdit>(*form, "reminderNote")->setPlainText(QStringLiteral("Rappeler"));
            child<QPushButton>(*form, "reminderSave")->click();
        } else {
            host.closeSheets();
        }
        EXPECT_EQ(test::await(std::move(running)).toBool(), save);
        host.closeSheets();
    }
    // Only the first pass saves. Closing the sheet must answer false without calling the server.
    EXPECT_EQ(server.callCount("saveReminder"), 1);
}

// The date is asked first, then the time. Dismissing the date leaves the whole due time as it was,
// and dismissing the time keeps the new day at nine.
TEST_F(ReminderFormTest, PickingADateKeepsNineOClockWhenTheTimeIsDismissed)
{
    VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(14, 30)));
    ScopedClock installed(clock);
    const struct {
        const char* name;
        std::optional<QDate> day;
        std::optional<QTime> time;
        QDateTime due;
    } cases[] = {
        {"date dismissed", std::nullopt, QTime(7, 0), QDateTime(QDate(2026, 3, 5), QTime(9, 0))},
        {"time dismissed", QDate(2026, 3, 20), std::nullopt, QDateTime(QDate(2026, 3, 20), QTime(9, 0))},
        {"yesterday at a time", QDate(2026, 3, 3), QTime(16, 45), QDateTime(QDate(2026, 3, 3), QTime(16, 45))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pickedDay = c.day;
        pickedClock = c.time;
        auto form = makeForm();
        QTest::mouseClick(child<QWidget>(*form, "reminderDue"), Qt::LeftButton);
        // The picker opens on the default day, 5 March. It accepts days from yesterday, 3 March
        // 2026, to the same date two years later, so the third case picks the earliest day
        // allowed.
        EXPECT_EQ(dayAsked.initial, QDate(2026, 3, 5));
        EXPECT_EQ(dayAsked.first, QDate(2026, 3, 3));
        EXPECT_EQ(dayAsked.last, QDate(2028, 3, 3));
        // With the date dismissed no time is expected to be asked, so there is nothing to compare.
        if (c.day) {
            EXPECT_EQ(clockAsked, QTime(9, 0));
        }
        EXPECT_EQ(form->due(), c.due);
        EXPECT_EQ(child<QLabel>(*form, "reminderDueText")->text(), ReminderForm::formatDue(c.due));
    }
}

} // namespace
