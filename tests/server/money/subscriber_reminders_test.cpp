/*
 * Runs the subscription reminders against a real local server whose clock is frozen, then reads
 * back the messages, follow-up stamps and daily record they leave. A test seeds conversations and
 * settings, then lets the server's own timer or a direct poll do the sending. Both act on the same
 * stored documents, and that shared state makes order matter: settings stay off until the dry run
 * has been taken, and a day already recorded yields nothing more. Dates are computed from one
 * fixed day, so expected texts can be written out literally.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "server/money/subscriber_reminders.h"
#include "server/store.h"
#include "server/outbound/templates_store.h"
#include "settings/data/subscriber_reminder_repository.h"

namespace zerya::test {
namespace {

// 9 h 30 in Kinshasa on the 8th, one of the default days.
const QDateTime kSubRemMorning(QDate(2026, 3, 8), QTime(8, 30), Qt::UTC);
// The day in Kinshasa, which is one hour ahead of UTC. It is the same date as the UTC one at this
// hour, and its day number, 8, is what the chosen days are compared with.
const QDate kSubRemToday(2026, 3, 8);

// The clock is the process's before the server starts, and stays put.
class SubRemClockedTest : public ServerTest {
protected:
    // The derived fixture picks the frozen instant. Members are built before SetUp runs, so the
    // clock is in place by the time the base SetUp brings the server up.
    explicit SubRemClockedTest(const QDateTime& start) : clock(start) {}

    // Must stay declared before scopedClock, which is built from it. Members are destroyed in
    // reverse order, so the scope ends while the clock it refers to still exists.
    VirtualClock clock;
    ScopedClock scopedClock{clock};

    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        const QString templates = server::whatsappTemplatesPath(QStringLiteral("t1"));
        // The {{1}} at the end of the address is a template variable of the button, separate from
        // the {{1}} of the body. Only the template for an approaching end carries this button, so
        // only that message is checked for a button parameter.
        const QVariantMap renewButton{{"type", "BUTTONS"},
                                      {"buttons", QVariantList{QVariantMap{{"type", "URL"},
                                                                           {"text", "Se réabonner"},
                                                                           {"url", "https://dosra.example/r?idm={{1}}"}}}}};
        // Both templates are approved and in French, matching the names and languages
        // subRemSettings declares. The stage document gives the name "Perdu" its meaning: a
        // conversation is set aside because its stage is flagged isLost.
        seed({
            {templates + QStringLiteral("/soon"),
             {{"name", "abo_bientot"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"},
              {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}, fin le {{2}}."}},
                                          renewButton}}}},
            {templates + QStringLiteral("/over"),
             {{"name", "abo_fini"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"},
              {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "{{1}} : expiré le {{2}}."}}}}}},
            {QStringLiteral("tenants/t1/stages/lost"), {{"name", "Perdu"}, {"isLost", true}}},
        });
    }

    // The settings with both templates declared, as the vital templates sheet leaves them.
    void subRemSettings(const QVariantMap& extra, const QString& tenant = QStringLiteral("t1"))
    {
        // Defaults that make sending possible as far as templates go. The keys actif and jours are
        // left out on purpose of the defaults, so a case that gives no jours relies on the
        // server's default days.
        QVariantMap s{{"modeleEcheance", "abo_bientot"}, {"langueEcheance", "fr"},
                      {"modeleExpire", "abo_fini"},      {"langueExpire", "fr"}};
        // Extra values replace defaults of the same key, which is how a case can blank
        // modeleEcheance while keeping the three other template fields.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s.insert(it.key(), it.value());
        put(QStringLiteral("tenants/%1/automations/rappelAbonnement").arg(tenant), s);
    }

    // A subscriber whose subscription ends `days` from Kinshasa's today.
    static QVariantMap subRemClient(int days, const QString& idm = QStringLiteral("IDM-7"), const QVariantMap& extra = {})
    {
        // With days = 3 the stored end is "2026-03-11", with -10 it is "2026-02-26". The date is a
        // plain ISO day without an hour. Passing a "business" key in extra replaces the whole
        // nested map, including the end date and idm.
        QVariantMap c{{"contactName", "Jean"},
                      {"business", QVariantMap{{"entreprise", "Bralima"},
                                               {"finAbonnement", kSubRemToday.addDays(days).toString(Qt::ISODate)},
                                               {"idmClient", idm}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c.insert(it.key(), it.value());
        return c;
    }

    // One poll of the watch, beside the timer's own.
    int subRemPoll()
    {
        // Calls the same sending function directly on the test's backend and returns its count, so
        // a test needn't wait for the timer to learn that nothing was sent.
        return server::LocalStore(cloud.backend).runSync(
            [](server::Store& b) { return server::subscribers::sendDueReminders(b); });
    }

    std::optional<QVariantMap> subRemRecord(const QString& tenant = QStringLiteral("t1"))
    {
        // The record is keyed by workspace and day. Its presence tells that the day's sending ran;
        // its result map holds the counts and errors.
        return stored(server::subscribers::sendingRecordPath(tenant, kSubRemToday));
    }
};

class SubscriberRemindersTest : public SubRemClockedTest {
protected:
    SubscriberRemindersTest() : SubRemClockedTest(kSubRemMorning) {}
};

// Takes one sending from dry run to delivery: the dry run's counts are kept, the reminders are
// switched on through the repository, and the real outcome must match those counts. Three of the
// eight conversations in t1 are due; the others each have one reason to be passed over.
TEST_F(SubscriberRemindersTest, TheDayAndHourComeEachDueSubscriberGetsItsTemplateOnce)
{
    // Kept as ISO text because the agent's call is stored that way under echelons, while
    // dernierRappelAt is stored as a date-time. Both forms have to count as a recent relaunch.
    const QString recently = (kSubRemMorning.addDays(-3)).toString(Qt::ISODate);
    seed({
        {conversationPath(QStringLiteral("243810000001")), subRemClient(3)},
        {conversationPath(QStringLiteral("243810000002")), subRemClient(-10)},
        {conversationPath(QStringLiteral("243810000003")), subRemClient(40)},
        {conversationPath(QStringLiteral("243810000004")), subRemClient(2, QString())},
        {conversationPath(QStringLiteral("243810000005")), subRemClient(2, QStringLiteral("I"), {{"stage", "Perdu"}})},
        // Relaunched 3 days ago, by the reminders and by an agent's call; a week ago is long enough.
        {conversationPath(QStringLiteral("243810000006")), subRemClient(5)},
        {QStringLiteral("tenants/t1/subscriptionFollowups/243810000006"), {{"dernierRappelAt", kSubRemMorning.addDays(-3)}}},
        {conversationPath(QStringLiteral("243810000007")), subRemClient(5)},
        {QStringLiteral("tenants/t1/subscriptionFollowups/243810000007"),
         {{"echelons", QVariantMap{{"J-5", QVariantMap{{"type", "appel"}, {"at", recently}}}}}}},
        {conversationPath(QStringLiteral("243810000008")), subRemClient(-1)},
        {QStringLiteral("tenants/t1/subscriptionFollowups/243810000008"), {{"dernierRappelAt", kSubRemMorning.addDays(-7)}}},
        // Another workspace, its reminders off.
        {conversationPath(QStringLiteral("243810000001"), QStringLiteral("t2")), subRemClient(3)},
    });
    // Off while the dry run is taken. Otherwise the timer's poll could send first, and the freshly
    // reminded subscribers would be missing from the announced counts.
    subRemSettings({{"actif", false}});
    signInAs(QStringLiteral("tenant_admin"));
    const data::SubscriberReminderRepository repository(QStringLiteral("t1"));
    const QVariantMap dry = await(repository.dryRun());

    // Switched on from the screen: the next poll sends.
    await(repository.save(true, {1, 8, 15, 22}));
    // The record is awaited rather than polled for by hand, which proves that the server's own
    // timer does the sending. The template names saved earlier must survive the save for this to
    // succeed.
    ASSERT_TRUE(waitUntil([&] { return subRemRecord().has_value(); }));

    struct Expected {
        const char* id;
        const char* templateName;
        QStringList params;
    };
    // The first parameter is the company, not the contact name. Dates count from 8 March: +3 gives
    // 11/03, -10 gives 26/02 since February 2026 has 28 days, and -1 gives 07/03.
    const QList<Expected> reached{
        {"243810000001", "abo_bientot", {"Bralima", "11/03/2026"}},
        {"243810000002", "abo_fini", {"Bralima", "26/02/2026"}},
        {"243810000008", "abo_fini", {"Bralima", "07/03/2026"}},
    };
    for (const Expected& e : reached) {
        SCOPED_TRACE(e.id);
        const QString id = QString::fromLatin1(e.id);
        // The WhatsApp sandbox carries it on.
        ASSERT_TRUE(waitUntil([&] {
            // The record can exist before the sandbox has moved a message on to delivered, so each
            // conversation is awaited separately. Requiring a size of exactly 1 also catches a
            // double sending.
            const QList<QVariantMap> m = messagesOf(id);
            return m.size() == 1 && m.first().value("status").toString() == u"delivered";
        }));
        const QVariantMap m = messagesOf(id).first();
        EXPECT_EQ(m.value("type").toString(), "template");
        EXPECT_EQ(m.value("direction").toString(), "outgoing");
        EXPECT_EQ(m.value("templateName").toString(), QString::fromLatin1(e.templateName));
        EXPECT_EQ(m.value("templateParams").toStringList(), e.params);
        // Exact equality is possible because the clock doesn't advance between the sending and
        // this check.
        const QVariantMap stamp = stored(QStringLiteral("tenants/t1/subscriptionFollowups/") + id).value_or(QVariantMap());
        EXPECT_EQ(stamp.value("dernierRappelAt").toDateTime(), kSubRemMorning);
    }
    // The renewal button's link ends with the client's idm.
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).first().value("templateComponents").toList().contains(
        QVariantMap{{"type", "button"}, {"sub_type", "url"}, {"index", "0"},
                    {"parameters", QVariantList{QVariantMap{{"type", "text"}, {"text", "IDM-7"}}}}}));
    for (const char* id : {"243810000003", "243810000004", "243810000005", "243810000006", "243810000007"})
        EXPECT_TRUE(messagesOf(QString::fromLatin1(id)).isEmpty()) << id;
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001"), QStringLiteral("t2")).isEmpty());

    // The dry run announced exactly this.
    EXPECT_EQ(dry.value("envoyes").toLongLong(), reached.size());
    EXPECT_EQ(dry.value("sansIdm").toLongLong(), 1);
    const QVariantMap result = subRemRecord()->value("result").toMap();
    EXPECT_EQ(result.value("envoyes").toLongLong(), reached.size());
    // One approaching end and two expired ones: 1 + 2 = 3, the size of reached. The dry run and
    // the real record must agree family by family, not just in total.
    for (const char* family : {"echeance", "expire"}) {
        const qint64 announced = dry.value("parFamille").toMap().value(family).toLongLong();
        EXPECT_EQ(announced, QString::fromLatin1(family) == u"echeance" ? 1 : 2) << family;
        EXPECT_EQ(result.value("parFamille").toMap().value(family).toLongLong(), announced) << family;
    }

    // Another poll the same day, or after a restart, sends nothing; and
    // whoever was just reminded is not due any more.
    EXPECT_EQ(subRemPoll(), 0);
    for (const Expected& e : reached)
        EXPECT_EQ(messagesOf(QString::fromLatin1(e.id)).size(), 1) << e.id;
    EXPECT_EQ(await(repository.dryRun()).value("envoyes").toLongLong(), 0);
}

TEST_F(SubscriberRemindersTest, NothingLeavesUnlessOnAndTheDayIsChosen)
{
    put(conversationPath(QStringLiteral("243810000001")), subRemClient(3));
    struct Case {
        const char* what;
        QVariantMap settings;
    };
    // The template case has to come last. It is the one that leaves a record for the day, and a
    // later case could then return 0 because of that record instead of its own setting. It gives
    // no jours, so the default days, which include the 8th, let it get as far as the template
    // check.
    const QList<Case> cases{
        {"off", {{"actif", false}, {"jours", QVariantList{8}}}},
        {"on only when exactly true", {{"actif", "true"}, {"jours", QVariantList{8}}}},
        {"not one of the chosen days", {{"actif", true}, {"jours", QVariantList{1, 15}}}},
        // A fifth day is one too many: the first four count.
        {"beyond four days", {{"actif", true}, {"jours", QVariantList{1, 2, 3, 4, 8}}}},
        {"no template declared", {{"actif", true}, {"modeleEcheance", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subRemSettings(c.settings);
        EXPECT_EQ(subRemPoll(), 0);
        EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty());
    }
    // The template missing is said in the day's record.
    const QVariantMap errors = subRemRecord().value_or(QVariantMap()).value("result").toMap().value("erreurs").toMap();
    EXPECT_EQ(errors.value("echeance").toString(), "Aucun modèle déclaré dans les modèles vitaux.");
}

class SubscriberRemindersEarlyTest : public SubRemClockedTest {
protected:
    // 8 h 59 in Kinshasa.
    SubscriberRemindersEarlyTest() : SubRemClockedTest(kSubRemMorning.addSecs(-31 * 60)) {}
};

TEST_F(SubscriberRemindersEarlyTest, BeforeNineNothingLeaves)
{
    put(conversationPath(QStringLiteral("243810000001")), subRemClient(3));
    // The subscriber is due and the default days include the 8th, so the hour alone holds the
    // sending back: 8:30 UTC less 31 minutes is 7:59 UTC, or 8:59 in Kinshasa.
    subRemSettings({{"actif", true}});
    EXPECT_EQ(subRemPoll(), 0);
    // No record may be written this early, since the day's sending hasn't taken place yet.
    EXPECT_FALSE(subRemRecord().has_value());
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty());
}

} // namespace
} // namespace zerya::test
