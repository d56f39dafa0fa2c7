/*
 * Checks which classes of a training session are due for a reminder, and that a running server
 * sends each reminder once and on the chosen channel. The first test calls the pure date logic
 * with a fixed time. The others seed a workspace, let the server's own timer or a direct pass do
 * the sending, then read back the stored record, messages and mails. That record, keyed by
 * session, date and start time, is the state they share: once it exists, a further pass is
 * expected to return 0.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "server/outbound/templates_store.h"
#include "server/store.h"
#include "server/hr/training_reminders.h"

namespace zerya::test {
namespace {

// Sunday 8 March 2026, 11 h in Kinshasa; Monday's class at 9 h is 22 hours away.
const QDateTime kClassNow(QDate(2026, 3, 8), QTime(10, 0), Qt::UTC);

// Builds an open session with one Monday slot. Entries of extra go in last and replace whole
// values, so a case that gives "horaires" loses the default Monday slot instead of adding to it.
QVariantMap classSession(const QVariantMap& extra = {})
{
    QVariantMap s{{"titre", "Excel débutants"}, {"statut", "ouverte"}, {"mode", "session"},
                  {"debut", "2026-03-02"},      {"fin", "2026-03-30"},  {"lieu", "Salle 2"},
                  {"ville", "Gombe"},
                  {"horaires", QVariantList{QVariantMap{{"jour", "lundi"}, {"de", "09:00"}, {"a", "12:00"}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

TEST(ClassReminderClasses, OnlyTheClassesOfARunningSessionWithinTheWindow)
{
    // Each row changes only what it tests and keeps the other defaults. With the clock at Sunday
    // 11 h in Kinshasa, 48 hours reach Tuesday 11 h: Monday 09:00 (22 h away) and Tuesday 08:00
    // (45 h) count, Tuesday 14:30 (51.5 h) does not. Sunday 08:00 is three hours past, and its
    // next occurrence is a week off. The start and end dates are set around Monday 9 March, the
    // only class the window could hold.
    const struct {
        const char* what;
        QVariantMap extra;
        int hours;
        int classes;
    } cases[] = {
        {"Monday's class in 22 h, reminded 24 h before", {}, 24, 1},
        {"not yet within 12 h", {}, 12, 0},
        {"a slot typed with its capital", {{"horaires", QVariantList{QVariantMap{{"jour", "Lundi"}, {"de", "09:00"}}}}}, 24, 1},
        {"two days ahead: Monday and Tuesday morning, not its afternoon",
         {{"horaires", QVariantList{QVariantMap{{"jour", "lundi"}, {"de", "09:00"}},
                                    QVariantMap{{"jour", "mardi"}, {"de", "08:00"}},
                                    QVariantMap{{"jour", "mardi"}, {"de", "14:30"}}}}},
         48,
         2},
        {"this morning's Sunday class is over", {{"horaires", QVariantList{QVariantMap{{"jour", "dimanche"}, {"de", "08:00"}}}}}, 24, 0},
        {"the session ended", {{"fin", "2026-03-06"}}, 24, 0},
        {"the session starts later", {{"debut", "2026-03-10"}}, 24, 0},
        {"a draft", {{"statut", "brouillon"}}, 24, 0},
        {"cancelled", {{"statut", "annulee"}}, 24, 0},
        {"finished", {{"statut", "terminee"}}, 24, 0},
        {"no slot", {{"horaires", QVariantList{}}}, 24, 0},
        {"an unreadable start time", {{"horaires", QVariantList{QVariantMap{{"jour", "lundi"}, {"de", "9h"}}}}}, 24, 0},
    };
    for (const auto& c : cases) {
        const QList<server::training::DueClass> due =
            server::training::dueClasses(QStringLiteral("s1"), classSession(c.extra), kClassNow, c.hours);
        // EXPECT, not ASSERT, so one failing row does not hide the rows after it; the label tells
        // which one failed.
        EXPECT_EQ(due.size(), c.classes) << c.what;
    }
    const auto monday = server::training::dueClasses(QStringLiteral("s1"), classSession(), kClassNow, 24);
    // Stops here on a wrong size, since first() must not be called on an empty list.
    ASSERT_EQ(monday.size(), 1);
    EXPECT_EQ(monday.first().date, QDate(2026, 3, 9));
    // The path holds the date and the start time without its colon, so two classes of one session,
    // even on the same day, get separate records.
    EXPECT_EQ(server::training::classReminderRecordPath(QStringLiteral("t1"), monday.first()),
              "tenants/t1/serverRequests/rappelCours_s1__2026-03-09__0900");
}

class TrainingRemindersTest : public ServerTest {
protected:
    VirtualClock clock{kClassNow};
    // Declared after clock because it is built from it: members are constructed in this order and
    // destroyed in reverse, so the clock outlives its user.
    ScopedClock scopedClock{clock};

    // Seeds one trainee who should be reminded and four who should not, each for a different
    // reason. The first has both a phone number and an address, so only the channel given here
    // decides how the reminder leaves.
    void seedCentre(const QString& channel)
    {
        cloud.ensureWorkspace(QStringLiteral("t1"));
        seed({
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/rc"),
             {{"name", "rappel_cours"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"},
              {"components", QVariantList{QVariantMap{{"type", "BODY"},
                                                      {"text", "Bonjour {{1}}, votre cours {{2}} a lieu {{3}} ({{4}})."}}}}}},
            {QStringLiteral("tenants/t1/sessions/s1"), classSession()},
            {QStringLiteral("tenants/t1/inscriptions/s1__243810000001"),
             {{"sessionId", "s1"}, {"nom", "Grâce"}, {"phone", "243810000001"}, {"statut", "inscrit"},
              {"email", "grace@example.com"}}},
            {QStringLiteral("tenants/t1/inscriptions/s1__243810000002"),
             {{"sessionId", "s1"}, {"nom", "Parti"}, {"phone", "243810000002"}, {"statut", "abandonne"},
              {"email", "parti@example.com"}}},
            {QStringLiteral("tenants/t1/inscriptions/s1__243810000003"),
             {{"sessionId", "s1"}, {"nom", "Plus tard"}, {"phone", "243810000003"}, {"statut", "preinscrit"},
              {"debut", "2026-03-16"}}},
            {QStringLiteral("tenants/t1/inscriptions/autre"), {{"sessionId", "s1"}, {"nom", "Sans rien"}}},
            {QStringLiteral("tenants/t1/inscriptions/s9__243810000009"),
             {{"sessionId", "s9"}, {"nom", "Autre promotion"}, {"phone", "243810000009"}, {"statut", "inscrit"}}},
        });
        // Written last: the server's timer runs on its own, and a pass that found reminders
        // switched on before the enrolments were stored could miss the trainee.
        put(QStringLiteral("tenants/t1/automations/formation"),
            {{"mode", "session"}, {"rappelsActifs", true}, {"rappelCanal", channel}, {"rappelHeures", 24}});
    }

    // Reads the record of Monday's 09:00 class, the same path the first test expects; empty as
    // long as no pass has written it.
    std::optional<QVariantMap> record()
    {
        return stored(QStringLiteral("tenants/t1/serverRequests/rappelCours_s1__2026-03-09__0900"));
    }

    // Runs one pass right away instead of waiting for the timer, and returns its count. The lambda
    // may hold env by reference because runSync gives back the result before this function
    // returns.
    int poll()
    {
        server::ServerEnvironment& env = server->environment();
        return server::LocalStore(cloud.backend).runSync(
            [&env](server::Store& b) { return server::training::sendClassReminders(b, env); });
    }
};

TEST_F(TrainingRemindersTest, EachActiveTraineeGetsTheWhatsappReminderOnce)
{
    seedCentre(QStringLiteral("whatsapp"));
    // No call to poll() here: the server's timer has to do the work. The record and the message
    // are awaited separately, as one may be visible before the other.
    ASSERT_TRUE(waitUntil([&] { return record().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return messagesOf(QStringLiteral("243810000001")).size() == 1; }));
    const QVariantMap m = messagesOf(QStringLiteral("243810000001")).first();
    EXPECT_EQ(m.value("type").toString(), "template");
    EXPECT_EQ(m.value("templateName").toString(), "rappel_cours");
    // In the order of {{1}} to {{4}} in the template body: name, session title, day with start
    // time, then "lieu" and "ville" joined by a comma.
    EXPECT_EQ(m.value("templateParams").toStringList(),
              (QStringList{"Grâce", "Excel débutants", "lundi 9 mars à 09:00", "Salle 2, Gombe"}));
    // One out of the five seeded enrolments.
    EXPECT_EQ(record()->value("result").toMap().value("whatsapp").toLongLong(), 1);

    // Polled again, and by the timer meanwhile: nothing leaves twice.
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(messagesOf(QStringLiteral("243810000001")).size(), 1);
    // Dropped out, not started yet, no number, another session: nothing.
    for (const char* id : {"243810000002", "243810000003", "243810000009"})
        EXPECT_TRUE(messagesOf(QString::fromLatin1(id)).isEmpty()) << id;
    // The reminded trainee has an address too, so an empty mailbox shows that the WhatsApp channel
    // does not also send mail.
    EXPECT_TRUE(sentMails().isEmpty());
}

TEST_F(TrainingRemindersTest, RemindersOffSendNothing)
{
    seedCentre(QStringLiteral("whatsapp"));
    put(QStringLiteral("tenants/t1/automations/formation"), {{"rappelsActifs", false}, {"rappelCanal", "whatsapp"}});
    EXPECT_EQ(poll(), 0);
    // A pass with reminders off must leave no record either, not just send nothing.
    EXPECT_FALSE(record().has_value());
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty());
}

TEST_F(TrainingRemindersTest, TheEmailReminderCarriesTheSessionsOwnText)
{
    configureMail(QStringLiteral("centre@boutique-amani.com"));
    seedCentre(QStringLiteral("email"));
    // Stores the session again under the same path, now with its own reminder text.
    put(QStringLiteral("tenants/t1/sessions/s1"), classSession({{"rappelTexte", "Apportez votre ordinateur."}}));
    ASSERT_TRUE(waitUntil([&] { return record().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return sentMails().size() == 1; }));
    const QByteArray mail = sentMails().first();
    EXPECT_TRUE(mail.contains("grace@example.com"));
    // This trainee has an address as well, so it is the dropped-out status that keeps the mail
    // from leaving.
    EXPECT_FALSE(mail.contains("parti@example.com"));
    // By e-mail only: no WhatsApp message.
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty());
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(sentMails().size(), 1);
}

} // namespace
} // namespace zerya::test
