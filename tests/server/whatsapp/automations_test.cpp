/*
 * Runs reminders and scheduled template sends against the embedded server, from the client
 * repositories down to the stored messages and e-mail files. The fixture prepares two workspaces,
 * an approved template and two clients, of whom only the first has an open 24-hour window and an
 * e-mail address. Tests save work that is due at once, wait for the server's loop to handle it,
 * then read back the documents it changed. The refusal test instead calls the functions by name
 * under various roles and compares the status returned.
 */
#include "tests/server/server_fixture.h"

#include "server/outbound/templates_store.h"

#include "automations/data/reminder_repository.h"
#include "base/clock.h"
#include "templates/data/scheduled_message_repository.h"

#include <QDirIterator>
#include <QFile>

namespace zerya::test {
namespace {

using models::Reminder;
using models::ReminderChannel;
using models::ReminderStatus;

class AutomationsFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the writes below go through what it sets up.
        ServerTest::SetUp();
        makeTwoWorkspaces();
        put(server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w1"),
            {{"name", "rappel_rdv"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"}});
        put(QStringLiteral("tenants/t1/stages/s1"), {{"name", "Prospect"}, {"order", 1}});
        // This client has everything the placeholders and channels need: a name, a company, an
        // address and a window open for 23 more hours. The second client below has only a name, so
        // an e-mail or a free text to her must fail.
        client(QStringLiteral("243810000001"),
               {{"contactName", "Awa"}, {"city", "Gombe"},
                {"business", QVariantMap{{"entreprise", "Awa SARL"}, {"email", "awa@exemple.cd"}}},
                // She wrote an hour ago: free answers are open.
                {"windowExpiresAt", zerya::now().toUTC().addSecs(23 * 3600)}});
        client(QStringLiteral("243810000002"), {{"contactName", "Béa"}});
    }

    // Writes a conversation with default fields, then lays `extra` over them. A key present in
    // both takes the value from `extra`, so a test can replace the phone or the last message time
    // as well as add fields.
    void client(const QString& id, const QVariantMap& extra, const QString& tenant = QStringLiteral("t1"))
    {
        QVariantMap data{{"phone", id}, {"lastMessageTime", zerya::now().toUTC()}, {"lastMessagePreview", "…"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data.insert(it.key(), it.value());
        put(conversationPath(id, tenant), data);
    }

    // A missing document reads as an empty map, which lets callers ask for a field without
    // checking first.
    QVariantMap reminderDoc(const QString& id) { return stored(QStringLiteral("tenants/t1/reminders/") + id).value_or(QVariantMap()); }

    // Lists the e-mails the server has written to its output folder, in no particular order.
    QStringList mailFiles() const
    {
        QStringList out;
        QDirIterator it(mailOutFolder(), {QStringLiteral("*.eml")}, QDir::Files);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // The shared start of each draft: client, channel and due time. Tests add the text, template
    // or note their channel needs. The due time is handed over in local time; comparisons further
    // down use milliseconds since the epoch, which the conversion leaves unchanged.
    data::ReminderDraft draft(ReminderChannel channel, const QDateTime& due,
                              const QString& conversationId = QStringLiteral("243810000001"))
    {
        data::ReminderDraft d;
        d.conversationId = conversationId;
        d.channel = channel;
        d.due = due.toLocalTime();
        return d;
    }

    // Awaits the task and returns the message of a ReminderException, or an empty string when the
    // call succeeds. Any other exception passes through and fails the test. The result of a
    // successful call is dropped.
    template<class T>
    QString refusalOf(QCoro::Task<T>&& task)
    {
        try {
            await(std::move(task));
        } catch (const data::ReminderException& e) {
            return e.message();
        }
        return {};
    }
};

// Lists as the reminders screen follows them.
struct AutomationsLists {
    // Empty until the first answer arrives, which tells "not loaded yet" from "loaded, with
    // nothing in it". The subscriptions are declared after the lists and so are destroyed before
    // them.
    std::optional<QList<Reminder>> open, sent, unsent;
    Subscription a, b, c;

    // The callbacks capture `this`, so the object has to stay where it was built for as long as it
    // listens: it must not be copied or moved.
    explicit AutomationsLists(const data::ReminderRepository& repository)
    {
        a = repository.watchOpen().listen([this](const QList<Reminder>& l) { open = l; });
        b = repository.watchSent().listen([this](const QList<Reminder>& l) { sent = l; });
        c = repository.watchUnsent().listen([this](const QList<Reminder>& l) { unsent = l; });
    }
};

TEST_F(AutomationsFunctionsTest, ARemindersLifeShowsInTheThreeListsOfTheScreen)
{
    // The right to handle reminders is given by name; the agent role alone does not carry it, as
    // the refusals test shows.
    const TestUser agent = signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canReminders")});
    const data::ReminderRepository repository(QStringLiteral("t1"));
    // Listening starts before anything is saved, so the lists must follow the changes and not just
    // load them once.
    AutomationsLists lists(repository);

    data::ReminderDraft task = draft(ReminderChannel::Manual, zerya::now().addSecs(3600));
    task.note = QStringLiteral("Rappeler pour le devis");
    const QString id = await(repository.save(task));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return lists.open && lists.open->size() == 1; }));
    // A copy, because the listener replaces the whole list at the next change.
    const Reminder pending = lists.open->first();
    EXPECT_EQ(pending.id, id);
    EXPECT_EQ(pending.status, ReminderStatus::Pending);
    EXPECT_EQ(pending.channel, ReminderChannel::Manual);
    // The draft carried only the conversation's id: name, address and city were filled in from the
    // client's document.
    EXPECT_EQ(pending.contactName, "Awa");
    EXPECT_EQ(pending.email, "awa@exemple.cd");
    EXPECT_EQ(pending.city, "Gombe");
    EXPECT_EQ(pending.note, "Rappeler pour le devis");
    EXPECT_EQ(pending.assignedTo, agent.uid);
    EXPECT_EQ(pending.dueAt.toMSecsSinceEpoch(), task.due.toMSecsSinceEpoch());

    // Done, with the next step two days later.
    const QDateTime next = zerya::now().addDays(2);
    // Closing with a next date does two things: it marks this reminder as done and opens a new one
    // that keeps the same note.
    await(repository.close(id, true, QStringLiteral("Devis accepté"), next));
    // The open list holds one reminder both before and after the close, so its size alone would be
    // satisfied too early. The changed id shows that the follow-up has replaced the first one.
    ASSERT_TRUE(waitUntil([&] { return lists.sent && lists.sent->size() == 1 && lists.open && lists.open->size() == 1
                                       && lists.open->first().id != id; }));
    const Reminder done = lists.sent->first();
    EXPECT_EQ(done.status, ReminderStatus::Done);
    EXPECT_EQ(done.outcome, "Devis accepté");
    // Without another name for the user, the part of the address before the @ is expected.
    EXPECT_EQ(done.closedByName, agent.email.section('@', 0, 0));
    EXPECT_TRUE(done.closedAt.has_value());
    const Reminder again = lists.open->first();
    EXPECT_EQ(again.dueAt.toMSecsSinceEpoch(), next.toMSecsSinceEpoch());
    EXPECT_EQ(again.note, "Rappeler pour le devis");

    // The follow-up is cancelled, not the first reminder, which is already done. It leaves the
    // open list and lands in the unsent one.
    await(repository.cancel(again.id, QStringLiteral("Client parti")));
    ASSERT_TRUE(waitUntil([&] { return lists.open->isEmpty() && lists.unsent && lists.unsent->size() == 1; }));
    const Reminder canceled = lists.unsent->first();
    EXPECT_EQ(canceled.status, ReminderStatus::Canceled);
    EXPECT_EQ(canceled.outcome, "Client parti");
    EXPECT_EQ(canceled.canceledByName, agent.email.section('@', 0, 0));
    EXPECT_TRUE(canceled.canceledAt.has_value());
    // The same call a second time is refused, since only a pending reminder can be cancelled.
    EXPECT_EQ(refusalOf(repository.cancel(again.id, {})), "Cette relance n'est plus en attente.");

    // Deleting is for administrators.
    EXPECT_EQ(refusalOf(repository.remove(again.id)), "Réservé à l'administrateur.");
    signInAs(QStringLiteral("tenant_admin"));
    // New subscriptions, made under the administrator's sign-in; the earlier ones were opened as
    // the agent.
    AutomationsLists adminLists(repository);
    await(repository.remove(again.id));
    ASSERT_TRUE(waitUntil([&] { return adminLists.unsent && adminLists.unsent->isEmpty(); }));
}

TEST_F(AutomationsFunctionsTest, RemindersThatFallDueAreSentByTheServerAtTheirTime)
{
    // The workspace sends e-mails from its own address.
    put(QStringLiteral("tenants/t1/serverSecrets/email"),
        {{"enabled", true}, {"senderEmail", "contact@awa-sarl.cd"}, {"senderName", "Awa SARL"}});
    // A merge keeps the workspace's other fields and only adds the two modules that the e-mail and
    // WhatsApp sends rely on.
    const QList<cloud::Write> modules{cloud::Write{cloud::WriteKind::Merge, QStringLiteral("tenants/t1"),
                                                   {{"modules", QVariantMap{{"email", true}, {"whatsapp", true}}}}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(modules); });
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canReminders")});
    const data::ReminderRepository repository(QStringLiteral("t1"));
    // One moment shared by the drafts: five are due at it, the sixth a day later.
    const QDateTime now = zerya::now();

    data::ReminderDraft byTemplate = draft(ReminderChannel::Whatsapp, now);
    byTemplate.templateName = QStringLiteral("rappel_rdv");
    byTemplate.templateLang = QStringLiteral("fr");
    // The placeholder stands in a template parameter here and in plain text below; both have to be
    // replaced with the client's name.
    byTemplate.templateParams = QStringList{QStringLiteral("{nom}")};
    byTemplate.body = QStringLiteral("Rappel du rendez-vous");
    data::ReminderDraft freeText = draft(ReminderChannel::Whatsapp, now);
    freeText.body = QStringLiteral("Bonjour {nom}, ici {agent}.");
    // The second client has no windowExpiresAt, so this free text must be refused at sending time,
    // not when it is saved.
    data::ReminderDraft outsideWindow = draft(ReminderChannel::Whatsapp, now, QStringLiteral("243810000002"));
    outsideWindow.body = QStringLiteral("Bonjour !");
    data::ReminderDraft mail = draft(ReminderChannel::Email, now);
    mail.subject = QStringLiteral("Votre devis, {nom}");
    mail.body = QStringLiteral("Bonjour {nom} de {entreprise}.");
    data::ReminderDraft later = draft(ReminderChannel::Whatsapp, now.addDays(1));
    later.body = QStringLiteral("Demain");
    data::ReminderDraft task = draft(ReminderChannel::Manual, now);

    // A draft and the status it should have once handled. The order of the rows matters: the
    // checks after the loop pick reminders by position, 1 for the free text, 2 for the one outside
    // the window and 4 for the manual task.
    struct Case {
        const char* what;
        data::ReminderDraft draft;
        const char* status; // once the loop has acted
    };
    const Case cases[] = {
        {"a template", byTemplate, "done"},
        {"a free text within the 24 hours", freeText, "done"},
        {"a free text outside the 24 hours", outsideWindow, "failed"},
        {"an e-mail", mail, "done"},
        {"a task for a person", task, "pending"},
    };
    QStringList ids;
    for (const Case& c : cases)
        ids << await(repository.save(c.draft));
    // Kept out of `ids`, because the loop below waits for dueWork to go, which must not happen to
    // tomorrow's reminder.
    const QString laterId = await(repository.save(later));

    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The loop has acted once the due work is gone.
        ASSERT_TRUE(waitUntil([&] { return !reminderDoc(ids[i]).contains("dueWork"); }));
        // Read again after the wait, so the status and the sending fields come from the finished
        // document.
        const Reminder r = Reminder::fromMap(ids[i], reminderDoc(ids[i]));
        EXPECT_EQ(models::toText(r.status), QString::fromLatin1(cases[i].status));
        // Only a reminder that was really sent carries the automatic mark and a sending time; the
        // failed one and the manual task are left out of this check.
        if (r.status == ReminderStatus::Done) {
            EXPECT_TRUE(r.autoSent);
            EXPECT_TRUE(r.sentAt.has_value());
        }
    }
    // The reason is stored on the reminder itself, where the agent can read why nothing left.
    EXPECT_EQ(Reminder::fromMap(ids[2], reminderDoc(ids[2])).error,
              "Hors de la fenêtre de 24 h : WhatsApp n'accepte plus qu'un modèle approuvé pour ce client.");
    // Nothing can be sent for a manual task: it stays pending, its due work is cleared and only
    // the notice to its owner is recorded.
    EXPECT_TRUE(reminderDoc(ids[4]).contains("notifiedAt")) << "the task's owner was reminded";
    EXPECT_TRUE(reminderDoc(laterId).value("dueWork").toBool()) << "tomorrow's waits";

    const QList<QVariantMap> messages = messagesOf(QStringLiteral("243810000001"));
    ASSERT_EQ(messages.size(), 2);
    // Both messages fell due at the same moment, so their order is not relied on; they are looked
    // up by type instead.
    QMap<QString, QVariantMap> byType;
    for (const QVariantMap& m : messages)
        byType.insert(m.value("type").toString(), m);
    EXPECT_EQ(byType["template"].value("templateName"), "rappel_rdv");
    EXPECT_EQ(byType["template"].value("templateParams").toStringList(), QStringList{"Awa"});
    EXPECT_EQ(byType["template"].value("text"), "Rappel du rendez-vous");
    // {agent} becomes the name of whoever created the reminder, read from the stored document so
    // that the test does not assume its form.
    EXPECT_EQ(byType["text"].value("text"), QStringLiteral("Bonjour Awa, ici %1.")
                                                .arg(reminderDoc(ids[1]).value("createdByName").toString()));
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000002")).isEmpty());

    const QStringList files = mailFiles();
    // Exactly one file: of the due reminders only one uses the e-mail channel.
    ASSERT_EQ(files.size(), 1);
    QFile file(files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray eml = file.readAll();
    EXPECT_TRUE(eml.contains("awa@exemple.cd"));
    EXPECT_TRUE(eml.contains("contact@awa-sarl.cd"));
    // The body may be written as plain text or in base64. The sentence is 24 bytes, a multiple of
    // 3, so its encoding is 32 characters without padding and still matches at the start of a
    // longer encoded body.
    EXPECT_TRUE(eml.contains("Bonjour Awa de Awa SARL.") || eml.contains(QByteArray("Bonjour Awa de Awa SARL.").toBase64()));
}

TEST_F(AutomationsFunctionsTest, RefusalsThroughTheClientPath)
{
    // Given a reminder by someone else, without the right to schedule any.
    const TestUser owner = cloud.createUser(QStringLiteral("agent"));
    // r1 is still pending and r2 already done, so the rows below can try both an action on someone
    // else's open reminder and one that comes too late.
    put(QStringLiteral("tenants/t1/reminders/r1"),
        {{"conversationId", "243810000001"}, {"status", "pending"}, {"assignedTo", owner.uid},
         {"dueAt", zerya::now().toUTC().addDays(1)}, {"channel", "manual"}});
    put(QStringLiteral("tenants/t1/reminders/r2"),
        {{"conversationId", "243810000001"}, {"status", "done"}, {"assignedTo", owner.uid},
         {"dueAt", zerya::now().toUTC().addDays(-1)}, {"channel", "manual"}});
    const qint64 tomorrow = zerya::now().addDays(1).toMSecsSinceEpoch();
    const QVariantMap manual{{"conversationId", "243810000001"}, {"channel", "manual"}, {"dueAtMs", tomorrow}};
    // Returns a copy of the valid request with some arguments replaced, so each row is wrong in
    // one respect only. For instance, with({{"channel", "sms"}}) keeps the client and tomorrow's
    // due time, and the refusal can only come from the channel.
    auto with = [&](const QVariantMap& changes) {
        QVariantMap args = manual;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            args.insert(it.key(), it.value());
        return args;
    };
    const QStringList canRemind{QStringLiteral("canReminders")};

    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap args;
        const char* status;
    };
    // The rows go from bad arguments to missing rights to the wrong workspace. Administrators of
    // t2 get NOT_FOUND and not PERMISSION_DENIED: their calls look only in t2, where t1's clients
    // and reminders do not exist.
    const Case cases[] = {
        {"an unknown channel", "agent", "t1", canRemind, "saveReminder", with({{"channel", "sms"}}), "INVALID_ARGUMENT"},
        {"no due time", "agent", "t1", canRemind, "saveReminder", with({{"dueAtMs", QVariant()}}), "INVALID_ARGUMENT"},
        {"a due time last month", "agent", "t1", canRemind, "saveReminder",
         with({{"dueAtMs", zerya::now().addDays(-30).toMSecsSinceEpoch()}}), "INVALID_ARGUMENT"},
        {"an e-mail to a client without address", "agent", "t1", canRemind, "saveReminder",
         with({{"channel", "email"}, {"conversationId", "243810000002"}, {"subject", "Objet"}, {"body", "Texte"}}),
         "INVALID_ARGUMENT"},
        {"an empty WhatsApp message", "agent", "t1", canRemind, "saveReminder", with({{"channel", "whatsapp"}}),
         "INVALID_ARGUMENT"},
        {"a template not on the account", "agent", "t1", canRemind, "saveReminder",
         with({{"channel", "whatsapp"}, {"templateName", "inconnu"}}), "NOT_FOUND"},
        {"a path as conversation", "agent", "t1", canRemind, "saveReminder", with({{"conversationId", "a/b"}}),
         "INVALID_ARGUMENT"},
        {"closing without saying how", "agent", "t1", canRemind, "closeReminder", {{"id", "r1"}}, "INVALID_ARGUMENT"},
        {"closing a finished one", "agent", "t1", canRemind, "closeReminder", {{"id", "r2"}, {"done", true}},
         "FAILED_PRECONDITION"},
        {"an agent without the right", "agent", "t1", {}, "saveReminder", manual, "PERMISSION_DENIED"},
        {"someone else's, without the right", "agent", "t1", {}, "cancelReminder", {{"id", "r1"}}, "PERMISSION_DENIED"},
        {"a sales agent on a colleague's client", "commercial", "t1", canRemind, "saveReminder", manual,
         "PERMISSION_DENIED"},
        {"a sales agent closing a colleague's", "commercial", "t1", canRemind, "closeReminder",
         {{"id", "r1"}, {"done", true}}, "PERMISSION_DENIED"},
        {"the clock-in station", "presence", "t1", canRemind, "saveReminder", manual, "PERMISSION_DENIED"},
        {"an agent deleting", "agent", "t1", canRemind, "deleteReminder", {{"id", "r2"}}, "PERMISSION_DENIED"},
        // A token of t2 reaches only t2's reminders and clients.
        {"t2 saving for t1's client", "tenant_admin", "t2", {}, "saveReminder", manual, "NOT_FOUND"},
        {"t2 closing t1's", "tenant_admin", "t2", {}, "closeReminder", {{"id", "r1"}, {"done", true}}, "NOT_FOUND"},
        {"t2 deleting t1's", "tenant_admin", "t2", {}, "deleteReminder", {{"id", "r2"}}, "NOT_FOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row signs in anew, since role, workspace and rights come with the user.
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }
    // The refused calls must leave no trace: both documents keep the status they were given above.
    EXPECT_EQ(reminderDoc(QStringLiteral("r1")).value("status"), "pending");
    EXPECT_EQ(reminderDoc(QStringLiteral("r2")).value("status"), "done");

    // Whoever it is assigned to may tick it.
    cloud.device.signIn(owner);
    installApp();
    // `done` is present and false, which is a valid answer and gives "skipped"; the row that left
    // it out was refused. The empty outcome is accepted too.
    EXPECT_EQ(refusal(QStringLiteral("closeReminder"), {{"id", "r1"}, {"done", false}, {"outcome", ""}}), "");
    EXPECT_EQ(reminderDoc(QStringLiteral("r1")).value("status"), "skipped");
}

TEST_F(AutomationsFunctionsTest, AScheduledSendLeavesAtItsTimeAndARepeatedOneComesBack)
{
    const TestUser agent = signInAs(QStringLiteral("agent"));
    // Puts the second client at the Prospect stage. The first one has no stage, so a send aimed at
    // that stage must pass her by.
    put(conversationPath(QStringLiteral("243810000002")),
        {{"contactName", "Béa"}, {"stage", "Prospect"}, {"lastMessageTime", zerya::now().toUTC()}});
    const data::ScheduledMessageRepository repository(QStringLiteral("t1"));
    // Builds the same send twice, differing only in how it repeats, so that any difference in the
    // result comes from the repetition.
    auto request = [&](const QString& repeat) {
        data::ScheduledTemplate r;
        r.templateName = QStringLiteral("rappel_rdv");
        r.templateLang = QStringLiteral("fr");
        r.renderedBody = QStringLiteral("Votre rendez-vous approche");
        // A minute in the past: the send is due as soon as it is stored.
        r.sendAt = zerya::now().addSecs(-60).toLocalTime();
        r.repeat = repeat;
        r.createdByUid = agent.uid;
        r.createdByName = QStringLiteral("Awa");
        r.targetMode = QStringLiteral("stage");
        r.stage = QStringLiteral("Prospect");
        return r;
    };
    await(repository.scheduleTemplate(request(QStringLiteral("none"))));
    await(repository.scheduleTemplate(request(QStringLiteral("weekly"))));

    std::optional<QList<models::ScheduledMessage>> listed;
    Subscription sub = repository.watch().listen([&](const QList<models::ScheduledMessage>& l) { listed = l; });
    // True once both sends have been handled, in either of two ways: the single one is marked as
    // sent, the weekly one has moved to a future date. Before that both are pending with a past
    // date, so the condition cannot hold too early.
    const auto settled = [&] {
        if (!listed || listed->size() != 2)
            return false;
        return std::all_of(listed->begin(), listed->end(), [](const models::ScheduledMessage& m) {
            return m.status == u"sent" || m.sendAt > zerya::now();
        });
    };
    ASSERT_TRUE(waitUntil(settled));
    for (const models::ScheduledMessage& m : *listed) {
        if (m.repeats()) {
            EXPECT_EQ(m.status, "pending");
            // A week after a date one minute past is 6 days, 23 hours and 59 minutes away, hence
            // more than 6 days and not 7.
            EXPECT_GT(m.sendAt, zerya::now().addDays(6));
        } else {
            EXPECT_EQ(m.status, "sent");
        }
    }
    const QList<QVariantMap> messages = messagesOf(QStringLiteral("243810000002"));
    // The weekly send has left once and not again after being moved.
    ASSERT_EQ(messages.size(), 2) << "one message for each send";
    EXPECT_EQ(messages.first().value("templateName"), "rappel_rdv");
    EXPECT_EQ(messages.first().value("agentName"), "Awa");
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty()) << "not at that stage";
}

} // namespace
} // namespace zerya::test
