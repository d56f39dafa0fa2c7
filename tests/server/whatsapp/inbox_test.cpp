/*
 * Drives the inbox's server functions against a seeded store and checks both what they answer and
 * what they leave behind. A test seeds documents for workspace t1, often with a twin or a stranger
 * in t2, signs in with a role, and then calls a function by name or through the repository the
 * application uses. Results are read back from the store, so a call that reports success without
 * writing, or is refused after writing, shows up. The signed-in session is shared state: a new
 * sign-in replaces the account for the calls after it, so the order of sign-ins and calls matters.
 * Refusals are compared by their status string.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "contacts/stage_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/data/message_search_repository.h"

namespace zerya::test {
namespace {

// Fixture for the inbox tests: the helpers build conversation documents, read them back from the
// store, and turn a refused client call into a status that can be compared.
class InboxFunctionsTest : public ServerTest {
protected:
    // The base set-up runs first because the workspaces are created in the environment it
    // prepares. The tests below count on t1 and t2 both being there.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // Builds the fields of a conversation, dated now, so that it counts as recent even when a test
    // gives it old messages. Entries of extra are inserted last and replace a default with the
    // same key.
    QVariantMap conversationDoc(const QString& name, const QVariantMap& extra = {})
    {
        QVariantMap data{{QStringLiteral("contactName"), name},
                         {QStringLiteral("contactNameLower"), name.toLower()},
                         {QStringLiteral("lastMessageTime"), zerya::now().toUTC()},
                         {QStringLiteral("lastMessagePreview"), QStringLiteral("…")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data.insert(it.key(), it.value());
        return data;
    }

    // Reads the stored document directly and parses it with the application's own model. A missing
    // document becomes an empty map, not a failure, so a test that cares about existence has to
    // check stored() itself.
    models::Conversation conversation(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return models::Conversation::fromMap(stored(conversationPath(id, tenant)).value_or(QVariantMap()), id);
    }

    // Gives an empty string both for a missing document and for one without a status field.
    QString statusOf(const QString& path) { return stored(path).value_or(QVariantMap()).value("status").toString(); }

    // A refusal through the application's client path, with its status.
    template<class T>
    QString refusalOf(QCoro::Task<T>&& task)
    {
        // An empty result means that the task completed. Only CallableException is turned into a
        // status; another exception type leaves the helper and fails the test.
        try {
            await(std::move(task));
        } catch (const data::CallableException& e) {
            return e.status();
        }
        return {};
    }
};

// Bulk assignment ------------------------------------------------------------------

TEST_F(InboxFunctionsTest, BulkAssignmentCountsFirstThenAssignsWhatTheCountSaid)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser other = cloud.createUser(QStringLiteral("agent"));
    // The five documents cover the combinations the counts depend on: a1 has no city and no
    // assignee, a2 has a city only, a3 an assignee only, a4 both, and x1 belongs to t2 and must
    // not be counted.
    seed({
        {conversationPath(QStringLiteral("a1")), conversationDoc(QStringLiteral("Ali"))},
        {conversationPath(QStringLiteral("a2")), conversationDoc(QStringLiteral("Béa"), {{"city", "Gombe"}})},
        {conversationPath(QStringLiteral("a3")), conversationDoc(QStringLiteral("Cléo"), {{"assignedTo", other.uid}})},
        {conversationPath(QStringLiteral("a4")),
         conversationDoc(QStringLiteral("Dan"), {{"city", "Limete"}, {"assignedTo", agent.uid}})},
        {conversationPath(QStringLiteral("x1"), QStringLiteral("t2")), conversationDoc(QStringLiteral("Ext"))},
    });
    signInAs(QStringLiteral("tenant_admin"));

    struct Case {
        const char* scope;
        QVariant city;
        bool onlyUnassigned;
        int matched, changed, skipped;
    };
    // Matched need not equal changed plus skipped. For "not Gombe" without the unassigned filter,
    // a1, a3 and a4 match (3), a1 and a3 change (2), nothing is skipped, and a4 falls in neither
    // count because it already has this agent. With the filter on, a3 and a4 are skipped and a1
    // alone changes.
    const Case cases[] = {
        {"none", {}, true, 2, 1, 1},
        {"none", {}, false, 2, 2, 0},
        {"is", "Gombe", true, 1, 1, 0},
        // Those without a branch are not of Gombe either.
        {"not", "Gombe", true, 3, 1, 2},
        {"not", "Gombe", false, 3, 2, 0}, // a4 is already the agent's
        {"all", {}, false, 4, 3, 0},
        {"is", QVariant::fromValue(nullptr), true, 2, 1, 1}, // no branches: "is" means none
    };
    for (const Case& c : cases) {
        QVariantMap args{{"scope", c.scope}, {"agentUid", agent.uid}, {"onlyUnassigned", c.onlyUnassigned},
                         {"dryRun", true}};
        // A default QVariant is invalid, so the city key is left out of the call.
        // QVariant::fromValue(nullptr) is valid though null, so the last case does send a city,
        // with a null value. Testing isNull() here would merge the two cases.
        if (c.city.isValid())
            args.insert("city", c.city);
        const QVariantMap result = call(QStringLiteral("bulkAssignConversations"), args);
        // Names the scope and city in the failure messages of the three expectations below.
        SCOPED_TRACE(std::string(c.scope) + " " + c.city.toString().toStdString());
        EXPECT_EQ(result.value("matched").toInt(), c.matched);
        EXPECT_EQ(result.value("changed").toInt(), c.changed);
        EXPECT_EQ(result.value("skippedAssigned").toInt(), c.skipped);
    }
    // The cases above share one set of documents, and their counts hold only if no dry run writes.
    // Had the first one assigned a1, the second would find one conversation to change instead of
    // two.
    EXPECT_EQ(conversation(QStringLiteral("a1")).assignedTo, std::nullopt) << "a dry run changes nothing";

    // The same call for real. a3 and a4 already have an assignee and are passed over, which leaves
    // a1 and a2, hence 2.
    const QVariantMap applied = call(QStringLiteral("bulkAssignConversations"),
                                     {{"scope", "all"}, {"agentUid", agent.uid}, {"onlyUnassigned", true}, {"dryRun", false}});
    EXPECT_EQ(applied.value("changed").toInt(), 2);
    // Read back as the inbox lists them.
    data::FirestoreChatRepository chat(QStringLiteral("t1"), QStringLiteral("Admin"));
    // The limit of 10 is above the four conversations of t1, so a fifth row, such as x1 from t2,
    // would appear in the list and break the size check below.
    const QList<models::Conversation> listed = await(chat.listContacts(QString(), 10));
    QMap<QString, models::Conversation> byId;
    for (const auto& c : listed)
        byId.insert(c.conversationId, c);
    // Asserted before the lookups because operator[] on a QMap inserts a default conversation for
    // an unknown key, which would hide a missing row behind an odd comparison.
    ASSERT_EQ(byId.size(), 4);
    EXPECT_EQ(byId["a1"].assignedTo, agent.uid);
    // The expected name is the part of the agent's address before the "@", which section('@', 0,
    // 0) cuts out. The call passed only the uid, so the name was worked out on the server side.
    EXPECT_EQ(byId["a1"].assignedToName, agent.email.section('@', 0, 0));
    EXPECT_EQ(byId["a2"].assignedTo, agent.uid);
    EXPECT_EQ(byId["a3"].assignedTo, other.uid);
    // "all" stops at the workspace of the signed-in account: t2's conversation is still
    // unassigned.
    EXPECT_EQ(conversation(QStringLiteral("x1"), QStringLiteral("t2")).assignedTo, std::nullopt);
}

TEST_F(InboxFunctionsTest, BulkAssignmentOfMoreThanOneCommitHoldsEveryConversation)
{
    // The 700 conversations are there to make the assignment span several commits. The count
    // covers the whole set, and the two reads look at both ends of the numbering.
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    QList<QPair<QString, QVariantMap>> docs;
    for (int i = 0; i < 700; ++i)
        docs.append({conversationPath(QStringLiteral("c%1").arg(i)), conversationDoc(QStringLiteral("n%1").arg(i))});
    seed(docs);
    // A plain agent is enough when the token carries canAssign; the refusal test below makes the
    // same kind of call without that right.
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canAssign")});
    const QVariantMap result = call(QStringLiteral("bulkAssignConversations"),
                                    {{"scope", "none"}, {"agentUid", agent.uid}, {"onlyUnassigned", true}, {"dryRun", false}});
    EXPECT_EQ(result.value("changed").toInt(), 700);
    EXPECT_EQ(conversation(QStringLiteral("c0")).assignedTo, agent.uid);
    // In string order c699 is not the last id, since c70 and c99 sort after it. The reported count
    // of 700 is therefore needed beside these two samples.
    EXPECT_EQ(conversation(QStringLiteral("c699")).assignedTo, agent.uid);
}

TEST_F(InboxFunctionsTest, BulkAssignmentRefusals)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    seed({{conversationPath(QStringLiteral("a1")), conversationDoc(QStringLiteral("Ali"))}});
    // A complete request that asks for a real write. Each case overlays its changes on a copy, so
    // it differs from a valid call by a single argument or by the caller's account.
    const QVariantMap good{{"scope", "all"}, {"agentUid", agent.uid}, {"onlyUnassigned", false}, {"dryRun", false}};
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        QVariantMap changes;
        const char* status;
    };
    // The first four cases use an administrator, so their refusal comes from the arguments and not
    // from the rights. The fifth sends the valid arguments unchanged and fails on the role alone.
    const Case cases[] = {
        {"unknown scope", "tenant_admin", "t1", {}, {{"scope", "some"}}, "INVALID_ARGUMENT"},
        {"no agent", "tenant_admin", "t1", {}, {{"agentUid", ""}}, "INVALID_ARGUMENT"},
        {"agent not a member", "tenant_admin", "t1", {}, {{"agentUid", "nobody"}}, "INVALID_ARGUMENT"},
        {"agent id as a path", "tenant_admin", "t1", {}, {{"agentUid", "../users/x"}}, "INVALID_ARGUMENT"},
        {"without canAssign", "agent", "t1", {}, {}, "PERMISSION_DENIED"},
        // Another workspace's token reaches only its own members and conversations.
        {"another workspace", "tenant_admin", "t2", {}, {}, "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        // A fresh copy per case keeps one case's changes out of the next.
        QVariantMap args = good;
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            args.insert(it.key(), it.value());
        EXPECT_EQ(refusal(QStringLiteral("bulkAssignConversations"), args), QString::fromLatin1(c.status)) << c.what;
    }
    // dryRun is false in every case, so a call that wrote before refusing would have left an
    // assignee on a1.
    EXPECT_EQ(conversation(QStringLiteral("a1")).assignedTo, std::nullopt);
}

// A conversation without an assignee is not an error: the call succeeds and answers notified
// false. An unknown id and a missing id are refused with different statuses.
TEST_F(InboxFunctionsTest, AssignmentNoticeNamesTheAssignee)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    seed({{conversationPath(QStringLiteral("a1")), conversationDoc(QStringLiteral("Ali"), {{"assignedTo", agent.uid}})},
          {conversationPath(QStringLiteral("a2")), conversationDoc(QStringLiteral("Béa"))}});
    signInAs(QStringLiteral("agent"));
    EXPECT_EQ(call(QStringLiteral("notifyAssignment"), {{"conversationId", "a1"}}).value("notified"), true);
    EXPECT_EQ(call(QStringLiteral("notifyAssignment"), {{"conversationId", "a2"}}).value("notified"), false);
    EXPECT_EQ(refusal(QStringLiteral("notifyAssignment"), {{"conversationId", "nope"}}), QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(refusal(QStringLiteral("notifyAssignment"), {}), QStringLiteral("INVALID_ARGUMENT"));
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // a1 exists in t1 only. The caller from t2 gets the same answer as for an id that does not
    // exist, so the status does not reveal another workspace's conversation.
    EXPECT_EQ(refusal(QStringLiteral("notifyAssignment"), {{"conversationId", "a1"}}), QStringLiteral("NOT_FOUND"));
}

// Stages ---------------------------------------------------------------------------

TEST_F(InboxFunctionsTest, RenamingAStageFollowsIntoItsConversations)
{
    // Conversations hold the stage by its name, not by its id, which is why a rename has to
    // rewrite them. t2 has a stage with the same id and the same name, so a rename that leaked
    // across workspaces would be seen there.
    seed({
        {"tenants/t1/stages/stage_1", {{"name", "Contacté"}, {"order", 1}}},
        {"tenants/t1/stages/stage_6", {{"name", "Client"}, {"order", 6}, {"isWon", true}}},
        {conversationPath(QStringLiteral("a1")), conversationDoc(QStringLiteral("Ali"), {{"stage", "Contacté"}})},
        {conversationPath(QStringLiteral("a2")), conversationDoc(QStringLiteral("Béa"), {{"stage", "Contacté"}})},
        {conversationPath(QStringLiteral("a3")), conversationDoc(QStringLiteral("Cléo"), {{"stage", "Client"}})},
        {"tenants/t2/stages/stage_1", {{"name", "Contacté"}, {"order", 1}}},
    });
    signInAs(QStringLiteral("tenant_admin"));
    data::StageRepository stages(QStringLiteral("t1"));
    QList<models::SaleStage> before = await(stages.fetch());
    // The size is asserted because first() on an empty list is undefined. The rename below also
    // relies on stage_1, the one with the lowest order, coming first.
    ASSERT_EQ(before.size(), 2);
    // The spaces around the new name must be trimmed before it is stored: "  Appelé " has to end
    // up as "Appelé" in the stage and in a1 and a2. a3 is in another stage and keeps its name.
    await(stages.rename(before.first(), QStringLiteral("  Appelé ")));

    const QList<models::SaleStage> after = await(stages.fetch());
    EXPECT_EQ(after.first().name, QStringLiteral("Appelé"));
    EXPECT_EQ(conversation(QStringLiteral("a1")).stage, QStringLiteral("Appelé"));
    EXPECT_EQ(conversation(QStringLiteral("a2")).stage, QStringLiteral("Appelé"));
    EXPECT_EQ(conversation(QStringLiteral("a3")).stage, QStringLiteral("Client"));
    EXPECT_EQ(stored("tenants/t2/stages/stage_1")->value("name"), QStringLiteral("Contacté"));

    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QVariantMap args;
        const char* status;
    };
    // " client " collides with stage_6's "Client" once spaces and case are ignored. A name of
    // spaces only is refused as blank. t2 owns a stage_1 but no stage_6, so its administrator gets
    // NOT_FOUND and not a rename in t1.
    const Case cases[] = {
        {"taken name", "tenant_admin", "t1", {{"stageId", "stage_1"}, {"newName", " client "}}, "ALREADY_EXISTS"},
        {"blank name", "tenant_admin", "t1", {{"stageId", "stage_1"}, {"newName", "  "}}, "INVALID_ARGUMENT"},
        {"unknown stage", "tenant_admin", "t1", {{"stageId", "stage_9"}, {"newName", "X"}}, "NOT_FOUND"},
        {"stage id as a path", "tenant_admin", "t1", {{"stageId", "a/b"}, {"newName", "X"}}, "INVALID_ARGUMENT"},
        {"not an administrator", "agent", "t1", {{"stageId", "stage_1"}, {"newName", "X"}}, "PERMISSION_DENIED"},
        // Another workspace's administrator renames only its own stage.
        {"another workspace", "tenant_admin", "t2", {{"stageId", "stage_6"}, {"newName", "X"}}, "NOT_FOUND"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QStringLiteral("renameStage"), c.args), QString::fromLatin1(c.status)) << c.what;
    }
    // A refusal reaches the screen: the repository does not write around it.
    signInAs(QStringLiteral("agent"));
    // Goes through the repository with an existing stage and a free name, so the role is the one
    // thing left to refuse. The check after it shows that the conversations were not renamed by
    // another route.
    EXPECT_EQ(refusalOf(data::StageRepository(QStringLiteral("t1")).rename(after.first(), QStringLiteral("Rappelé"))),
              QStringLiteral("PERMISSION_DENIED"));
    EXPECT_EQ(conversation(QStringLiteral("a1")).stage, QStringLiteral("Appelé"));
}

TEST_F(InboxFunctionsTest, WonStagesAreCountedForTheConversationsNamed)
{
    const TestUser seller = cloud.createUser(QStringLiteral("commercial"));
    // Whether a stage is won is read from its isWon flag, and a conversation is linked to it by
    // the stage's name. stage_1 leaves the flag out, which counts as not won.
    seed({
        {"tenants/t1/stages/stage_6", {{"name", "Client"}, {"isWon", true}}},
        {"tenants/t1/stages/stage_1", {{"name", "Contacté"}}},
        {conversationPath(QStringLiteral("a1")), conversationDoc(QStringLiteral("Ali"), {{"stage", "Client"}})},
        {conversationPath(QStringLiteral("a2")), conversationDoc(QStringLiteral("Béa"), {{"stage", "Contacté"}})},
        {conversationPath(QStringLiteral("a3")),
         conversationDoc(QStringLiteral("Cléo"), {{"stage", "Client"}, {"assignedTo", seller.uid}})},
    });
    signInAs(QStringLiteral("agent"));
    const data::CrmStageRepository crm;
    // Of the four ids, a1 and a3 are in the won stage, a2 is not, and "missing" has no document.
    // An unknown id is passed over without failing the batch, so the answer is 2.
    EXPECT_EQ(await(crm.syncWonAll({"a1", "a2", "a3", "missing"})), 2);
    EXPECT_TRUE(await(crm.syncWon(QStringLiteral("a1"))));
    EXPECT_FALSE(await(crm.syncWon(QStringLiteral("a2"))));

    // Called by name to send arguments straight to the function: an id containing a slash, then no
    // list of ids at all.
    EXPECT_EQ(refusal(QStringLiteral("syncContactStage"), {{"conversationIds", QVariantList{"a/b"}}, {"won", true}}),
              QStringLiteral("INVALID_ARGUMENT"));
    EXPECT_EQ(refusal(QStringLiteral("syncContactStage"), {{"won", true}}), QStringLiteral("INVALID_ARGUMENT"));
    // A sales agent has no stage right by default.
    signInAs(QStringLiteral("commercial"));
    EXPECT_EQ(refusal(QStringLiteral("syncContactStage"), {{"conversationIds", QVariantList{"a1"}}, {"won", true}}),
              QStringLiteral("PERMISSION_DENIED"));
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // t2 has neither a1 nor a3. As with "missing" above, they count for nothing and raise no
    // error, so the result is 0.
    EXPECT_EQ(await(data::CrmStageRepository().syncWonAll({"a1", "a3"})), 0);
}

// Message search -------------------------------------------------------------------

TEST_F(InboxFunctionsTest, MessageSearchReadsTheWorkspacesMessagesOfThePeriod)
{
    const TestUser seller = cloud.createUser(QStringLiteral("commercial"));
    // Taken once, so that the ages of the messages and the exact comparison of a hit's time below
    // start from the same instant.
    const QDateTime now = zerya::now().toUTC();
    const auto message = [&](const char* direction, const char* text, const QDateTime& at) {
        return QVariantMap{{"direction", direction}, {"type", "text"}, {"text", text}, {"timestamp", at},
                           {"agentName", "Awa"}};
    };
    // m1 and m3 contain both "ciment" and "gombe", m2 only "ciment". "old" has both words but is
    // 60 days back, outside a 30-day search and inside a 365-day one. t2's message also has both
    // words and must not reach t1.
    seed({
        {conversationPath(QStringLiteral("243810000001")),
         conversationDoc(QStringLiteral("Ali"), {{"phone", "243810000001"}, {"city", "Gombe"}, {"assignedToName", "Awa"}})},
        {conversationPath(QStringLiteral("243810000001")) + "/messages/m1",
         message("incoming", "Avez-vous du CIMENT à Gombé ?", now.addDays(-2))},
        {conversationPath(QStringLiteral("243810000001")) + "/messages/m2",
         message("outgoing", "Oui, le ciment coûte 12 000 FC", now.addDays(-1))},
        {conversationPath(QStringLiteral("243820000002")),
         conversationDoc(QStringLiteral("Béa"), {{"assignedTo", seller.uid}})},
        {conversationPath(QStringLiteral("243820000002")) + "/messages/m3",
         message("incoming", "Le ciment gris, livré à Gombe", now.addDays(-3))},
        {conversationPath(QStringLiteral("243820000002")) + "/messages/old",
         message("incoming", "ciment gombe de l'an dernier", now.addDays(-60))},
        {conversationPath(QStringLiteral("x1"), QStringLiteral("t2")), conversationDoc(QStringLiteral("Ext"))},
        {conversationPath(QStringLiteral("x1"), QStringLiteral("t2")) + "/messages/m",
         message("incoming", "ciment gombe", now)},
    });
    signInAs(QStringLiteral("agent"));
    // Returns a new repository for each search, so no instance is carried over from one signed-in
    // account to the next.
    const auto search = [] { return data::MessageSearchRepository(); };
    // Accents and case do not matter; every word must be there.
    data::MessageSearchResult found = await(search().search(30, QStringLiteral("gombe ciment")));
    // m1 matches through "CIMENT" and "Gombé", m3 through "ciment" and "Gombe", although the query
    // gives the words in the other order. m1 is two days old and m3 three, so m1 comes first. The
    // size is asserted because the lines below index into the list.
    ASSERT_EQ(found.hits.size(), 2);
    EXPECT_EQ(found.hits[0].conversationId, QStringLiteral("243810000001")); // newest first
    // The hit carries the text as it was written, with its capitals and accents, not the
    // simplified form used for matching.
    EXPECT_EQ(found.hits[0].text, QStringLiteral("Avez-vous du CIMENT à Gombé ?"));
    EXPECT_TRUE(found.hits[0].fromClient());
    EXPECT_EQ(found.hits[0].contactName, QStringLiteral("Ali"));
    EXPECT_EQ(found.hits[0].phone, QStringLiteral("243810000001"));
    EXPECT_EQ(found.hits[0].city, QStringLiteral("Gombe"));
    EXPECT_EQ(found.hits[0].assignedToName, QStringLiteral("Awa"));
    EXPECT_EQ(found.hits[0].at.toUTC(), now.addDays(-2));
    EXPECT_EQ(found.conversations, 2);
    // Counts the messages looked at in the period and not the hits: m1, m2 and m3 make 3 although
    // two matched. "old" is left out by its date.
    EXPECT_EQ(found.scanned, 3);
    EXPECT_EQ(found.days, 30);
    EXPECT_FALSE(found.truncated);
    EXPECT_FALSE(found.partial);

    // The year reaches the old message (the conversation itself is recent).
    EXPECT_EQ(await(search().search(365, QStringLiteral("ciment gombe"))).hits.size(), 3);
    // "COUTE" finds "coûte" in m2 alone. That message is outgoing, so it names its agent and does
    // not come from the client.
    const data::MessageSearchResult coute = await(search().search(30, QStringLiteral("COUTE")));
    ASSERT_EQ(coute.hits.size(), 1);
    EXPECT_EQ(coute.hits[0].agentName, QStringLiteral("Awa"));
    EXPECT_FALSE(coute.hits[0].fromClient());

    // A sales agent reads only the conversations assigned to them.
    cloud.device.signIn(seller);
    installApp();
    found = await(search().search(30, QStringLiteral("ciment")));
    // With the same period an agent would get m1, m2 and m3 for "ciment". The seller gets m3
    // alone, because the first conversation is not assigned to them.
    ASSERT_EQ(found.hits.size(), 1);
    EXPECT_EQ(found.hits[0].conversationId, QStringLiteral("243820000002"));

    signInAs(QStringLiteral("agent"), QStringLiteral("t2"));
    found = await(search().search(30, QStringLiteral("ciment")));
    ASSERT_EQ(found.hits.size(), 1);
    EXPECT_EQ(found.hits[0].conversationId, QStringLiteral("x1"));

    struct Case {
        QVariantMap args;
        const char* status;
    };
    // One case per limit, with the other argument valid: a single letter, zero days, 400 days and
    // 300 letters. The 365 days used above are accepted, so the upper limit lies between 365 and
    // 399 days.
    const Case cases[] = {
        {{{"query", "a"}, {"days", 30}}, "INVALID_ARGUMENT"},
        {{{"query", "ciment"}, {"days", 0}}, "INVALID_ARGUMENT"},
        {{{"query", "ciment"}, {"days", 400}}, "INVALID_ARGUMENT"},
        {{{"query", QString(300, QLatin1Char('a'))}, {"days", 30}}, "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(QStringLiteral("searchMessages"), c.args), QString::fromLatin1(c.status));
    // Punctuation and spaces contain no word. Here the refusal arrives as the repository's own
    // exception with a sentence for the screen, not as a status. ADD_FAILURE is reached only if
    // nothing was thrown.
    try {
        await(search().search(30, QStringLiteral("  ?! ")));
        ADD_FAILURE() << "a query without a word was searched";
    } catch (const data::MessageSearchException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cherchez au moins deux lettres."));
    }
}

TEST_F(InboxFunctionsTest, MessageSearchIsBoundedAndSaysSo)
{
    const QDateTime now = zerya::now().toUTC();
    QList<QPair<QString, QVariantMap>> docs{{conversationPath(QStringLiteral("a1")), conversationDoc("Ali")}};
    // The messages go back one second at a time from m0, which is the newest. All 150 fall within
    // the seven days searched, so the period cannot explain a shorter result.
    for (int i = 0; i < 150; ++i)
        docs.append({conversationPath(QStringLiteral("a1")) + QStringLiteral("/messages/m%1").arg(i),
                     {{"direction", "incoming"}, {"text", "livraison demain"}, {"timestamp", now.addSecs(-i)}}});
    seed(docs);
    signInAs(QStringLiteral("agent"));
    const data::MessageSearchResult found = await(data::MessageSearchRepository().search(7, QStringLiteral("livraison")));
    // 150 messages match and 100 come back, so the flag must say that the list was cut.
    EXPECT_EQ(found.hits.size(), 100);
    EXPECT_TRUE(found.truncated);
    // The cut must fall on the old end: the first hit is m0, stamped exactly now.
    EXPECT_EQ(found.hits.first().at.toUTC(), now);
}

// Deletion and read mark -------------------------------------------------------------

TEST_F(InboxFunctionsTest, DeepDeletionTakesTheConversationWithItsMessagesAndNotes)
{
    // Beside the conversation to delete there is its search entry, a note, a neighbour with a
    // message of its own, and a conversation in t2 with the same id. The last two catch a deletion
    // that reaches too far.
    QList<QPair<QString, QVariantMap>> docs{
        {conversationPath(QStringLiteral("a1")), conversationDoc("Ali")},
        {"tenants/t1/searchIndex/a1", {{"tokens", QVariantList{"ali"}}}},
        {conversationPath(QStringLiteral("a1")) + "/notes/n1", {{"text", "rappeler"}}},
        {conversationPath(QStringLiteral("a2")), conversationDoc("Béa")},
        {conversationPath(QStringLiteral("a2")) + "/messages/keep", {{"text", "reste"}}},
        {conversationPath(QStringLiteral("a1"), QStringLiteral("t2")), conversationDoc("Autre")},
    };
    // Enough messages that a deletion stopping after a first batch of fewer than 520 would leave
    // some behind; m0 and m519 are checked afterwards as the two ends.
    for (int i = 0; i < 520; ++i)
        docs.append({conversationPath(QStringLiteral("a1")) + QStringLiteral("/messages/m%1").arg(i), {{"text", "x"}}});
    seed(docs);

    // Refused callers delete nothing, and the application does not delete around a refusal.
    signInAs(QStringLiteral("agent"));
    EXPECT_EQ(refusalOf(data::FirestoreChatRepository(QStringLiteral("t1"), QString()).deleteConversation("a1")),
              QStringLiteral("PERMISSION_DENIED"));
    signInAs(QStringLiteral("tenant_admin"));
    // An administrator has the right to delete, so this refusal is about the id: with a slash it
    // would point at a collection below the conversation.
    EXPECT_EQ(refusal(QStringLiteral("deleteConversationDeep"), {{"conversationId", "a1/messages"}}),
              QStringLiteral("INVALID_ARGUMENT"));
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    await(data::FirestoreChatRepository(QStringLiteral("t2"), QString()).deleteConversation("a1"));
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("a1"), QStringLiteral("t2"))).has_value());
    // t2 has deleted its own a1. These are assertions because the checks for absence further down
    // would mean nothing if t1's copy had already gone with it.
    ASSERT_TRUE(stored(conversationPath(QStringLiteral("a1"))).has_value());
    ASSERT_TRUE(stored(conversationPath(QStringLiteral("a1")) + "/messages/m0").has_value());

    signInAs(QStringLiteral("tenant_admin"));
    // In Firestore, deleting a document leaves its subcollections in place. Messages and notes
    // must therefore be deleted in their own right, and each is checked apart from the
    // conversation.
    await(data::FirestoreChatRepository(QStringLiteral("t1"), QString()).deleteConversation("a1"));
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("a1"))).has_value());
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("a1")) + "/messages/m0").has_value());
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("a1")) + "/messages/m519").has_value());
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("a1")) + "/notes/n1").has_value());
    EXPECT_FALSE(stored("tenants/t1/searchIndex/a1").has_value());
    EXPECT_TRUE(stored(conversationPath(QStringLiteral("a2")) + "/messages/keep").has_value());
    // Already gone: the device may still drop its own rows.
    await(data::FirestoreChatRepository(QStringLiteral("t1"), QString()).deleteConversation("a1"));
}

TEST_F(InboxFunctionsTest, ReadMarkClearsTheUnreadAndMarksTheClientsMessagesRead)
{
    const TestUser seller = cloud.createUser(QStringLiteral("commercial"));
    const QDateTime now = zerya::now().toUTC();
    const QString a1 = conversationPath(QStringLiteral("a1"));
    // in1 has a delivery status and in2 has none, so the mark must not depend on an earlier
    // status. out is a message from the workspace's side and serves as the control.
    seed({
        {a1, conversationDoc("Ali", {{"unreadCount", 3}, {"hasUnread", true}, {"slaWarnedAt", now}})},
        {a1 + "/messages/in1", {{"direction", "incoming"}, {"status", "delivered"}, {"timestamp", now.addSecs(-2)}}},
        {a1 + "/messages/in2", {{"direction", "incoming"}, {"timestamp", now.addSecs(-1)}}},
        {a1 + "/messages/out", {{"direction", "outgoing"}, {"status", "delivered"}, {"timestamp", now}}},
        {conversationPath(QStringLiteral("a2")), conversationDoc("Béa", {{"unreadCount", 1}, {"assignedTo", seller.uid}})},
    });
    signInAs(QStringLiteral("agent"));
    // The typing signal changes nothing.
    call(QStringLiteral("marquerLuWhatsApp"), {{"convId", "a1"}, {"typing", true}});
    EXPECT_EQ(conversation(QStringLiteral("a1")).unreadCount, 3);

    call(QStringLiteral("marquerLuWhatsApp"), {{"convId", "a1"}});
    const models::Conversation read = conversation(QStringLiteral("a1"));
    EXPECT_EQ(read.unreadCount, 0);
    EXPECT_FALSE(read.isUnread());
    // isNull() holds for a field that was removed as well as for one set to null, so either way of
    // clearing the warning passes.
    EXPECT_TRUE(stored(a1)->value("slaWarnedAt").isNull());
    EXPECT_EQ(statusOf(a1 + "/messages/in1"), QStringLiteral("read"));
    EXPECT_EQ(statusOf(a1 + "/messages/in2"), QStringLiteral("read"));
    // Only incoming messages are marked. The outgoing one keeps "delivered".
    EXPECT_EQ(statusOf(a1 + "/messages/out"), QStringLiteral("delivered"));

    EXPECT_EQ(refusal(QStringLiteral("marquerLuWhatsApp"), {}), QStringLiteral("INVALID_ARGUMENT"));
    EXPECT_EQ(refusal(QStringLiteral("marquerLuWhatsApp"), {{"convId", "nope"}}), QStringLiteral("NOT_FOUND"));
    // a1 has no assignee, so a sales agent is refused although the conversation exists in their
    // own workspace.
    signInAs(QStringLiteral("commercial"));
    EXPECT_EQ(refusal(QStringLiteral("marquerLuWhatsApp"), {{"convId", "a1"}}), QStringLiteral("PERMISSION_DENIED"));
    signInAs(QStringLiteral("agent"), QStringLiteral("t2"));
    // a2 exists in t1 only, so for t2 it is not found, and its unread count of 1 must survive the
    // attempt.
    EXPECT_EQ(refusal(QStringLiteral("marquerLuWhatsApp"), {{"convId", "a2"}}), QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(conversation(QStringLiteral("a2")).unreadCount, 1);
}

} // namespace
} // namespace zerya::test
