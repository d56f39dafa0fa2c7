/*
 * Checks the counting side of subscription reminders and the refusals of the related server
 * functions, without sending anything. Conversations are seeded with end dates relative to the
 * current day in Kinshasa, then read through a dry run made by the signed-in user. The refusal
 * table calls the functions by name, since its malformed requests are judged by their status
 * alone. Sign-in has to come before a call because it decides both the role and the workspace.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "server/money/subscriber_reminders.h"
#include "settings/data/subscriber_reminder_repository.h"

namespace zerya::test {
namespace {

class SubscribersFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // A client conversation whose subscription ends `days` from today in Kinshasa.
    static QVariantMap subscribersClient(qint64 days, const QString& idm = QStringLiteral("IDM-1"),
                                         const QVariantMap& extra = {})
    {
        // The day is taken after conversion to Kinshasa time. At 23:30 UTC it is already the next
        // day there, so a UTC date would shift the offsets by one and break the boundary cases at
        // 0 and 15 days.
        const QString end = server::subscribers::kinshasaTime(zerya::now()).date().addDays(days).toString(Qt::ISODate);
        // The phone is the same for all clients built here; the conversation id in the path is
        // what tells them apart.
        QVariantMap c{{QStringLiteral("phone"), QStringLiteral("243810000001")},
                      {QStringLiteral("business"),
                       QVariantMap{{QStringLiteral("finAbonnement"), end}, {QStringLiteral("idmClient"), idm}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c.insert(it.key(), it.value());
        return c;
    }

    // Goes through the repository the settings screen uses, so the answer's keys are checked as
    // the client receives them. The workspace is fixed to t1, and the caller must have signed in
    // before.
    QVariantMap subscribersDryRun()
    {
        const data::SubscriberReminderRepository repository(QStringLiteral("t1"));
        return await(repository.dryRun());
    }
};

TEST_F(SubscribersFunctionsTest, DryRunCountsEachFamilyAndSetsAsideTheOthers)
{
    // The approaching family runs from today to 15 days ahead, both included: 0, 3 and 15 count,
    // 16 doesn't. Ten days past the end still counts as expired, 91 days doesn't. A missing idm is
    // counted apart, while a lost reason, a team member, an invalid phone or a missing end date
    // drops the conversation without a count.
    seed({
        {conversationPath(QStringLiteral("soon")), subscribersClient(3)},
        {conversationPath(QStringLiteral("today")), subscribersClient(0)},
        {conversationPath(QStringLiteral("edge")), subscribersClient(15)},
        {conversationPath(QStringLiteral("later")), subscribersClient(16)},
        {conversationPath(QStringLiteral("expired")), subscribersClient(-10)},
        {conversationPath(QStringLiteral("old")), subscribersClient(-91)},
        {conversationPath(QStringLiteral("noidm")), subscribersClient(2, QString())},
        {conversationPath(QStringLiteral("lost")), subscribersClient(2, QStringLiteral("I"), {{QStringLiteral("lostReason"), QStringLiteral("Prix")}})},
        {conversationPath(QStringLiteral("team")), subscribersClient(2, QStringLiteral("I"), {{QStringLiteral("worker"), true}})},
        {conversationPath(QStringLiteral("invalid")), subscribersClient(2, QStringLiteral("I"), {{QStringLiteral("invalidPhone"), true}})},
        {conversationPath(QStringLiteral("nodate")), QVariantMap{{QStringLiteral("phone"), QStringLiteral("243810000002")}}},
        {conversationPath(QStringLiteral("other"), QStringLiteral("t2")), subscribersClient(3)},
    });
    signInAs(QStringLiteral("tenant_admin"));

    const QVariantMap r = subscribersDryRun();
    // Three approaching (soon, today, edge) and one expired make 4. The conversation of t2, also
    // three days from its end, would make it 5 if workspaces were mixed.
    EXPECT_EQ(r.value(QStringLiteral("envoyes")).toLongLong(), 4);
    const QVariantMap families = r.value(QStringLiteral("parFamille")).toMap();
    EXPECT_EQ(families.value(QStringLiteral("echeance")).toLongLong(), 3);
    EXPECT_EQ(families.value(QStringLiteral("expire")).toLongLong(), 1);
    EXPECT_EQ(r.value(QStringLiteral("sansIdm")).toLongLong(), 1);
    EXPECT_FALSE(r.value(QStringLiteral("partiel")).toBool());
    // A dry run writes nothing.
    EXPECT_EQ(stored(conversationPath(QStringLiteral("soon"))), subscribersClient(3));
}

TEST_F(SubscribersFunctionsTest, RefusalsTable)
{
    put(conversationPath(QStringLiteral("243810000001")), subscribersClient(3));
    // A complete, valid renewal. The rows below spoil one field at a time, so a refusal can be put
    // down to that field.
    const QVariantMap renewal{{QStringLiteral("conversationId"), QStringLiteral("243810000001")},
                              {QStringLiteral("idm"), QStringLiteral("IDM-1")},
                              {QStringLiteral("nbMois"), 3},
                              {QStringLiteral("montant"), 12.5},
                              {QStringLiteral("modePaiement"), QStringLiteral("Cash")},
                              {QStringLiteral("comptabiliser"), true}};
    // Takes the map by value, so changing a field for one row leaves the shared renewal as it was
    // for the next.
    auto with = [](QVariantMap m, const QString& key, const QVariant& value) {
        m.insert(key, value);
        return m;
    };
    struct Case {
        const char* what;
        QString role;
        QString tenant;
        QString function;
        QVariantMap data;
        QString status;
    };
    const QString admin = QStringLiteral("tenant_admin");
    const QString agent = QStringLiteral("agent");
    const QString t1 = QStringLiteral("t1");
    const QString t2 = QStringLiteral("t2");
    const QString rappel = QStringLiteral("rappelAbonnementMaintenant");
    const QString activate = QStringLiteral("activateSubscription");
    const QVariantMap essai{{QStringLiteral("essai"), true}};
    // The rows also fix the order of the checks. A valid renewal gets as far as UNAVAILABLE, even
    // for an agent, so the rows answering INVALID_ARGUMENT, PERMISSION_DENIED or NOT_FOUND show
    // that arguments, rights and the conversation are looked at before the partner CRM is needed.
    const QList<Case> cases{
        {"dry run by an agent", agent, t1, rappel, essai, QStringLiteral("PERMISSION_DENIED")},
        {"reminders asked without a dry run", admin, t1, rappel, {}, QStringLiteral("INVALID_ARGUMENT")},
        {"renewal needs the partner CRM", agent, t1, activate, renewal, QStringLiteral("UNAVAILABLE")},
        {"zero months", admin, t1, activate, with(renewal, QStringLiteral("nbMois"), 0), QStringLiteral("INVALID_ARGUMENT")},
        {"negative amount", admin, t1, activate, with(renewal, QStringLiteral("montant"), -1), QStringLiteral("INVALID_ARGUMENT")},
        {"no idm", admin, t1, activate, with(renewal, QStringLiteral("idm"), QString()), QStringLiteral("INVALID_ARGUMENT")},
        {"id with a slash", admin, t1, activate, with(renewal, QStringLiteral("conversationId"), QStringLiteral("a/b")), QStringLiteral("INVALID_ARGUMENT")},
        {"cash book left out by a workspace admin", admin, t1, activate, with(renewal, QStringLiteral("comptabiliser"), false), QStringLiteral("PERMISSION_DENIED")},
        {"conversation of another workspace", admin, t2, activate, renewal, QStringLiteral("NOT_FOUND")},
        {"subscriber import needs the partner CRM", admin, t1, QStringLiteral("importSubscribers"), {{QStringLiteral("keepInvalid"), true}}, QStringLiteral("UNAVAILABLE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Signs in anew for each row, as role and workspace both vary. Signed in to t2, the
        // renewal's conversation id exists only in t1 and reads as not found.
        signInAs(c.role, c.tenant);
        EXPECT_EQ(refusal(c.function, c.data), c.status);
    }
}

TEST_F(SubscribersFunctionsTest, DryRunOfAnotherWorkspaceSeesOnlyItsOwn)
{
    put(conversationPath(QStringLiteral("soon")), subscribersClient(3));
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // No workspace is named in the request, so the one of the signed-in user applies. The count
    // would be 1 if t1's subscriber were visible from here.
    const QVariantMap r = call(QStringLiteral("rappelAbonnementMaintenant"), {{QStringLiteral("essai"), true}});
    EXPECT_EQ(r.value(QStringLiteral("envoyes")).toLongLong(), 0);
}

} // namespace
} // namespace zerya::test
