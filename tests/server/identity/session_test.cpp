/*
 * Exercises sign-up, activity, push-token and data-deletion calls against a running test server,
 * then reads back what they left behind. A test puts an account in place through the cloud auth
 * object or the fixture, sends a call by name, and compares the stored documents, the token claims
 * or the refusal status with what is expected. Who is signed in at the moment of a call decides
 * its outcome, so the order of sign-ins matters throughout. Deletion codes are never in a reply
 * the tests use: they are read from the .eml files the server writes to the mail folder.
 */
#include "tests/server/server_fixture.h"

#include "common/models/sale_stage.h"
#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_auth.h"
#include "settings/data/data_deletion_repository.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace zerya::test {
namespace {

class SessionTest : public ServerTest {
protected:
    // Passing true forces a new token. Claims written by a call that has just run would not show
    // in a token issued before it.
    QVariantMap claimsNow() { return await(cloud.auth()->getIdTokenResult(true)).claims; }

    // The deletion code of the last e-mail sent to this address.
    QString sessionCodeMailedTo(const QString& email)
    {
        // Stays empty when no mail matches, which callers can detect by the length: a real code
        // has six digits.
        QString code;
        QDirIterator it(mailOutFolder(), {QStringLiteral("*.eml")}, QDir::Files);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // The directory iterator promises no order. The loop below keeps overwriting the code, so
        // the last match in file-name order wins; "last sent" therefore depends on names that sort
        // in sending order.
        files.sort();
        static const QRegularExpression pattern(QStringLiteral("confirmation : ([0-9]{6})"));
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString eml = QString::fromUtf8(file.readAll());
            const auto match = pattern.match(eml);
            // Both conditions are needed: other mails may go to the same address without a code,
            // and other members' codes lie in the same folder. The address comparison is
            // case-sensitive.
            if (eml.contains(QStringLiteral("To: ") + email) && match.hasMatch())
                code = match.captured(1);
        }
        return code;
    }
};

TEST_F(SessionTest, SignupPageEndsSignedInInTheNewWorkspace)
{
    // As the sign-up page does: the account first, then the workspace.
    await(cloud.auth()->createUserWithEmailAndPassword(QStringLiteral("awa@boutique.test"), QStringLiteral("secret1")));
    installApp();
    // No e-mail or password is sent, because the account already exists and is signed in; the
    // signed-out form of this call, in the next test, has to send both.
    const QVariantMap reply = await(data::CallableClient().call(
        QStringLiteral("signupTenant"), {{QStringLiteral("company"), QStringLiteral("Boutique Élégance")},
                                         {QStringLiteral("adminName"), QStringLiteral("Awa Diallo")},
                                         {QStringLiteral("phone"), QStringLiteral("+243 900 000 001")}}));
    const QString tenantId = reply.value(QStringLiteral("tenantId")).toString();
    // The name becomes lower case, loses its accents and gets hyphens for spaces: "Boutique
    // Élégance" gives "boutique-elegance-" and then a suffix. Only the prefix is compared, since
    // the suffix is not known in advance.
    ASSERT_TRUE(tenantId.startsWith(QStringLiteral("boutique-elegance-"))) << tenantId.toStdString();

    // The page's forced refresh sees the new workspace.
    const QVariantMap claims = claimsNow();
    EXPECT_EQ(claims.value(QStringLiteral("tenantId")).toString(), tenantId);
    EXPECT_EQ(claims.value(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));

    // The id is simplified but the display name must keep its accents and capitals.
    const auto workspace = stored(QStringLiteral("tenants/") + tenantId);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->value(QStringLiteral("displayName")).toString(), QStringLiteral("Boutique Élégance"));
    const QString uid = cloud.auth()->currentUser()->uid;
    // The role lives both in the claims and in the member document, and the two have to agree. The
    // address was never sent in the call, so it can only come from the signed-in account.
    const auto member = stored(QStringLiteral("tenants/%1/users/%2").arg(tenantId, uid));
    ASSERT_TRUE(member);
    EXPECT_EQ(member->value(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));
    EXPECT_EQ(member->value(QStringLiteral("displayName")).toString(), QStringLiteral("Awa Diallo"));
    EXPECT_EQ(member->value(QStringLiteral("email")).toString(), QStringLiteral("awa@boutique.test"));
    // A second document, outside the workspace, leads from the uid back to its workspace.
    EXPECT_EQ(stored(QStringLiteral("users/") + uid)->value(QStringLiteral("tenantId")).toString(), tenantId);

    // The pipeline the application would otherwise add itself.
    const QList<models::SaleStage> stages = await(data::StageRepository(tenantId).fetch());
    EXPECT_EQ(stages, data::defaultStages());

    // The same account cannot found a second workspace.
    EXPECT_EQ(refusal(QStringLiteral("signupTenant"), {{QStringLiteral("company"), QStringLiteral("Autre")},
                                                        {QStringLiteral("adminName"), QStringLiteral("Awa")}}),
              QStringLiteral("FAILED_PRECONDITION"));
}

TEST_F(SessionTest, SignupSignedOutMakesAnAdministratorWhoCanSignIn)
{
    const QVariantMap reply = call(QStringLiteral("signupTenant"),
                                   {{QStringLiteral("company"), QStringLiteral("Atelier Kin")},
                                    {QStringLiteral("adminName"), QStringLiteral("Jean Mbala")},
                                    {QStringLiteral("email"), QStringLiteral("Jean@Atelier.test")},
                                    {QStringLiteral("password"), QStringLiteral("motdepasse")}});
    const QString tenantId = reply.value(QStringLiteral("tenantId")).toString();
    ASSERT_FALSE(tenantId.isEmpty());

    await(cloud.auth()->signInWithEmailAndPassword(QStringLiteral("jean@atelier.test"), QStringLiteral("motdepasse")));
    const QVariantMap claims = claimsNow();
    EXPECT_EQ(claims.value(QStringLiteral("tenantId")).toString(), tenantId);
    EXPECT_EQ(claims.value(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));
    // The uid in the reply must be that of the account which has just signed in, not merely a
    // non-empty one.
    EXPECT_EQ(reply.value(QStringLiteral("uid")).toString(), cloud.auth()->currentUser()->uid);
}

TEST_F(SessionTest, SignupRefusals)
{
    cloud.createUser(QStringLiteral("agent")); // an address already taken
    // Has to equal the address the fixture gives the agent created above; otherwise the "address
    // taken" case would send a free address and be accepted.
    const QString takenEmail = QStringLiteral("agent1@t1.test");
    struct Case {
        const char* what;
        QVariantMap data;
        QString status;
    };
    const QVariantMap valid{{QStringLiteral("company"), QStringLiteral("Pharmacie du Fleuve")},
                            {QStringLiteral("adminName"), QStringLiteral("Marie")},
                            {QStringLiteral("email"), QStringLiteral("marie@fleuve.test")},
                            {QStringLiteral("password"), QStringLiteral("secret1")}};
    // Copies the valid request and changes one field. An invalid QVariant removes the key instead
    // of storing a null, so "no password" really sends a request without that field.
    const auto with = [&valid](const QString& key, const QVariant& value) {
        QVariantMap d = valid;
        if (value.isValid())
            d.insert(key, value);
        else
            d.remove(key);
        return d;
    };
    // One field differs per case, so the status can only come from that field. " A " is three
    // characters long but counts as one letter, which shows that the length is taken after
    // trimming.
    const Case cases[] = {
        {"one-letter company", with(QStringLiteral("company"), QStringLiteral(" A ")), QStringLiteral("INVALID_ARGUMENT")},
        {"no name", with(QStringLiteral("adminName"), QVariant()), QStringLiteral("INVALID_ARGUMENT")},
        {"letters as phone", with(QStringLiteral("phone"), QStringLiteral("appelez-moi")), QStringLiteral("INVALID_ARGUMENT")},
        {"no password", with(QStringLiteral("password"), QVariant()), QStringLiteral("INVALID_ARGUMENT")},
        {"short password", with(QStringLiteral("password"), QStringLiteral("abc")), QStringLiteral("INVALID_ARGUMENT")},
        {"address taken", with(QStringLiteral("email"), takenEmail), QStringLiteral("ALREADY_EXISTS")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(QStringLiteral("signupTenant"), c.data), c.status) << c.what;

    // Nothing half made: no account was left behind by a refusal.
    cloud::local::LocalAuthAdmin accounts(cloud.backend);
    // Every case but the last carries this address, so one lookup covers them all.
    EXPECT_FALSE(accounts.accountByEmail(QStringLiteral("marie@fleuve.test")));

    // A member of a workspace is refused, signed in.
    signInAs(QStringLiteral("agent"), QStringLiteral("t2"));
    // The request itself is valid and its address is still free; only the caller's membership can
    // cause this refusal.
    EXPECT_EQ(refusal(QStringLiteral("signupTenant"), valid), QStringLiteral("FAILED_PRECONDITION"));
}

TEST_F(SessionTest, SignupCheckedBeforeTheAccountWritesNothingAndRefusesBadFields)
{
    // The "check" flag asks for validation alone. E-mail and password are left out and the request
    // must still pass, since the page can ask this before it creates the account.
    const QVariantMap asked{{QStringLiteral("company"), QStringLiteral("Pharmacie du Fleuve")},
                            {QStringLiteral("adminName"), QStringLiteral("Marie")},
                            {QStringLiteral("phone"), QStringLiteral("+243 900")},
                            {QStringLiteral("check"), true}};
    // Counts the workspaces on the backend's own worker, directly in the documents and without
    // going through a server call.
    const auto workspaces = [this] {
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants");
            return b.documents().query(spec).size();
        });
    };
    // Compared with a count taken beforehand, not with zero, so workspaces made by the fixture do
    // not matter.
    const auto before = workspaces();
    EXPECT_EQ(call(QStringLiteral("signupTenant"), asked).value(QStringLiteral("ready")), QVariant(true));
    EXPECT_EQ(workspaces(), before);

    // The copy keeps "check" set: a dry run must refuse bad fields just as a real sign-up does.
    QVariantMap badPhone = asked;
    badPhone.insert(QStringLiteral("phone"), QStringLiteral("appelez-moi"));
    EXPECT_EQ(refusal(QStringLiteral("signupTenant"), badPhone), QStringLiteral("INVALID_ARGUMENT"));
}

TEST_F(SessionTest, ActivityAndPushTokensTouchOnlyTheCallersProfile)
{
    // Created first and never signed in, this agent is the witness whose profile must stay as it
    // is.
    const TestUser other = cloud.createUser(QStringLiteral("agent"));
    const TestUser me = signInAs(QStringLiteral("agent"));
    const QString mine = QStringLiteral("tenants/t1/users/") + me.uid;
    const QString theirs = QStringLiteral("tenants/t1/users/") + other.uid;
    // Both profiles get the same tokens on purpose. A server that removed "tok-A" wherever it
    // found it would then be caught on the other profile.
    for (const QString& path : {mine, theirs}) {
        QVariantMap profile = *stored(path);
        profile.insert(QStringLiteral("fcmTokens"), QVariantList{QStringLiteral("tok-A"), QStringLiteral("tok-B")});
        profile.insert(QStringLiteral("fcmToken"), QStringLiteral("tok-A"));
        put(path, profile);
    }

    call(QStringLiteral("pingActivity"), {{QStringLiteral("action"), QStringLiteral("ouverture")},
                                          {QStringLiteral("platform"), QStringLiteral("linux")}});
    // Checks the stored type as well as the presence: the moment must be a date-time, not a text.
    EXPECT_EQ(stored(mine)->value(QStringLiteral("lastSeenAt")).typeId(), QMetaType::QDateTime);
    EXPECT_FALSE(stored(theirs)->contains(QStringLiteral("lastSeenAt")));

    // The token sits in the list and in the single field. The list goes from tok-A, tok-B to
    // tok-B, and the single field, which held tok-A, disappears altogether.
    call(QStringLiteral("unregisterFcmToken"), {{QStringLiteral("token"), QStringLiteral("tok-A")}});
    EXPECT_EQ(stored(mine)->value(QStringLiteral("fcmTokens")).toStringList(), QStringList{QStringLiteral("tok-B")});
    EXPECT_FALSE(stored(mine)->contains(QStringLiteral("fcmToken")));
    EXPECT_EQ(stored(theirs)->value(QStringLiteral("fcmTokens")).toStringList().size(), 2);

    EXPECT_EQ(refusal(QStringLiteral("unregisterFcmToken")), QStringLiteral("INVALID_ARGUMENT"));
    // A platform text of 200 characters is over the accepted length.
    EXPECT_EQ(refusal(QStringLiteral("pingActivity"), {{QStringLiteral("platform"), QString(200, u'x')}}),
              QStringLiteral("INVALID_ARGUMENT"));
    // An empty status means the call was accepted.
    EXPECT_EQ(refusal(QStringLiteral("warmup")), QString());
}

TEST_F(SessionTest, DataDeletionErasesTheCallersOwnDataOnly)
{
    const TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"));
    const TestUser agent = signInAs(QStringLiteral("agent"));
    // The conversation belongs to the workspace, so it must survive with its assignment cleared;
    // the records below pair what the agent loses with what stays.
    put(QStringLiteral("tenants/t1/conversations/243900000001"),
        {{QStringLiteral("contactName"), QStringLiteral("Client")},
         {QStringLiteral("assignedTo"), agent.uid},
         {QStringLiteral("assignedToName"), QStringLiteral("Agent")}});
    put(QStringLiteral("tenants/t1/conversations/243900000001/notes/n1"), {{QStringLiteral("authorUid"), agent.uid}});
    put(QStringLiteral("tenants/t1/conversations/243900000001/notes/n2"), {{QStringLiteral("authorUid"), admin.uid}});
    // Two messages by the same author differ only in status: the pending one must go, the sent one
    // stays as history.
    put(QStringLiteral("tenants/t1/scheduledMessages/s1"),
        {{QStringLiteral("createdByUid"), agent.uid}, {QStringLiteral("status"), QStringLiteral("pending")}});
    put(QStringLiteral("tenants/t1/scheduledMessages/s2"),
        {{QStringLiteral("createdByUid"), agent.uid}, {QStringLiteral("status"), QStringLiteral("sent")}});
    put(QStringLiteral("tenants/t1/assignmentRules/r1"), {{QStringLiteral("agentUid"), agent.uid}});

    const data::DataDeletionRepository repository;
    const data::DeletionCode sent = await(repository.requestCode());
    EXPECT_EQ(sent.expiresInMinutes, 15);
    // The mask keeps the first letter and the domain of the address.
    EXPECT_EQ(sent.maskedEmail, QStringLiteral("a***@t1.test"));
    const QString code = sessionCodeMailedTo(agent.email);
    // Stops here if no mail was found, as the later steps mean nothing with an empty code.
    ASSERT_EQ(code.size(), 6);

    // Another member holding the code cannot use it on the agent's account.
    cloud.device.signIn(admin);
    // The administrator has requested no code, so the answer is the one for a missing request, not
    // for a wrong code.
    EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), code}}),
              QStringLiteral("FAILED_PRECONDITION"));
    cloud.device.signIn(agent);

    // The code is random, so a fixed wrong value could happen to be right; the second value is
    // used in that one case.
    const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), wrong}}),
              QStringLiteral("INVALID_ARGUMENT"));
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1/users/") + agent.uid));

    // The spaces around the code are deliberate: a pasted code must still be accepted.
    await(repository.confirm(QStringLiteral(" %1 ").arg(code)));
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/users/") + agent.uid));
    EXPECT_FALSE(stored(QStringLiteral("users/") + agent.uid));
    const auto conversation = stored(QStringLiteral("tenants/t1/conversations/243900000001"));
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->value(QStringLiteral("assignedTo")).isNull());
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/conversations/243900000001/notes/n1")));
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1/conversations/243900000001/notes/n2")));
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/scheduledMessages/s1")));
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1/scheduledMessages/s2")));
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/assignmentRules/r1")));
    EXPECT_TRUE(stored(QStringLiteral("tenants/t1/users/") + admin.uid));

    // The account is gone: its password no longer opens anything.
    EXPECT_THROW(await(cloud.auth()->signInWithEmailAndPassword(agent.email, agent.password)), cloud::AuthException);
}

TEST_F(SessionTest, DataDeletionRefusals)
{
    // The only administrator would leave the workspace without one.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(refusal(QStringLiteral("requestDataDeletion")), QStringLiteral("FAILED_PRECONDITION"));

    signInAs(QStringLiteral("agent"));
    // Five digits are refused for their form before the server looks for a pending request; six
    // digits, just below, get as far as that check and fail on it.
    EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), QStringLiteral("12345")}}),
              QStringLiteral("INVALID_ARGUMENT"));
    EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), QStringLiteral("123456")}}),
              QStringLiteral("FAILED_PRECONDITION"));

    // Five wrong codes spend the code; the right one then no longer works.
    call(QStringLiteral("requestDataDeletion"));
    const QString code = sessionCodeMailedTo(cloud.auth()->currentUser()->email);
    const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), wrong}}),
                  QStringLiteral("INVALID_ARGUMENT"));
    // The right code gets the same status as a wrong one once the five attempts are used.
    EXPECT_EQ(refusal(QStringLiteral("confirmDataDeletion"), {{QStringLiteral("code"), code}}),
              QStringLiteral("INVALID_ARGUMENT"));
    // Still there after six failed confirmations.
    EXPECT_TRUE(stored(QStringLiteral("users/") + cloud.auth()->currentUser()->uid));
}

} // namespace
} // namespace zerya::test
