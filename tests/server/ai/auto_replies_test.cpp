/*
 * Runs the server's automatic reactions to a client's message against a virtual clock: which reply
 * goes out, who gets the conversation, which stage it takes and when follow-ups are sent. SetUp
 * gives workspace t1 its replies, opening hours and stages; a test then adds its own rules, sends
 * messages through receive() and reads back the conversation document and the outgoing messages.
 * receive() returns once the message carries autoSeen, and the tests assert right after it, so
 * they count on replies and routing being written by then. What a team message or the passing of
 * time sets off is awaited with waitUntil instead.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "server/outbound/whatsapp_out.h"

namespace zerya::test {
namespace {

// Tuesday 10 March 2026, 09:30 in the workspace (UTC+1).
const QDateTime kArNow(QDate(2026, 3, 10), QTime(8, 30), Qt::UTC);

// The fields of a plain text reply, its media left null. Callers insert what their own document
// needs on top, such as enabled for the welcome, scope for an ad welcome or delayHours for a
// follow-up step.
QVariantMap arContent(const QString& text)
{
    return {{"text", text}, {"mediaType", QVariant()}, {"mediaUrl", QVariant()}, {"kind", "simple"}};
}

// GoogleTest builds a new fixture for each test, so the clock starts again at kArNow however far
// the previous test moved it.
class AutoRepliesTest : public ServerTest {
protected:
    // Must stay declared before scopedClock, which takes it in its initialiser: members are built
    // in this order and destroyed in reverse, so the clock outlives its user.
    VirtualClock clock{kArNow};
    ScopedClock scopedClock{clock};

    void SetUp() override
    {
        ServerTest::SetUp();
        cloud.ensureWorkspace(QStringLiteral("t1"));
        QVariantMap welcome = arContent("{client}, bienvenue chez nous !");
        welcome.insert("enabled", true);
        QVariantMap away = arContent("Nous sommes fermés, nous vous répondons dès 8 h.");
        away.insert("enabled", true);
        // Minutes count from local midnight: 480 is 08:00 and 1080 is 18:00. With the offset of
        // 60, kArNow is minute 510 + 60 = 570 of a Tuesday, so a test starts inside the opening
        // hours unless it moves the clock.
        merge(QStringLiteral("tenants/t1"),
              {{"name", "Quincaillerie Awa"},
               {"autoAssign", QVariantMap{{"tzOffsetMinutes", 60}}},
               {"automation", QVariantMap{{"welcome", welcome},
                                          {"awayMessage", away},
                                          {"businessHours", QVariantMap{{"enabled", true},
                                                                        {"startMinutes", 480},
                                                                        {"endMinutes", 1080},
                                                                        {"days", QVariantList{1, 2, 3, 4, 5}}}}}}});
        // Conversations and rules refer to a stage by its name, such as "Devis", not by its
        // document id s2. isWon marks the stage that a keyword rule must not move a conversation
        // out of.
        put(QStringLiteral("tenants/t1/stages/s1"), {{"name", "Nouveau"}, {"order", 0}});
        put(QStringLiteral("tenants/t1/stages/s2"), {{"name", "Devis"}, {"order", 1}});
        put(QStringLiteral("tenants/t1/stages/s3"), {{"name", "Client"}, {"order", 2}, {"isWon", true}});
    }

    // Goes straight to the backend's documents rather than through a signed-in client, and leaves
    // the fields not given as they were. The lambda captures writes by reference, so it has to run
    // before this function returns, hence runSync.
    void merge(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // A client writes a second after the last event, maybe from an ad;
    // returns once the server has taken the message.
    void receive(const char* from, const QString& text, const char* name = "Moussa", const QVariantMap& ad = {})
    {
        // Virtual time moves only when told to. Without this step successive messages would share
        // a timestamp, and sends() could not put their replies in order.
        clock.advance(1000);
        const QString id = onServer([&](server::ServerTransaction& tx) {
            return server::writeIncomingMessage(tx, {QStringLiteral("t1"), QString::fromLatin1(from), text,
                                                     QString::fromUtf8(name), ad});
        });
        // The stored text is trimmed, so " Merci " is looked for as "Merci". Within one
        // conversation each text must be new: a repeated one would match the earlier message,
        // already marked autoSeen, and the wait would end before the server had dealt with the new
        // one.
        ASSERT_TRUE(waitUntil([&] {
            for (const QVariantMap& m : messagesOf(id))
                if (m.value("direction") == "incoming" && m.value("text") == text.trimmed() && m.value("autoSeen") == true)
                    return true;
            return false;
        })) << text.toStdString();
    }

    // The automatic sends, oldest first.
    QList<QVariantMap> sends(const char* conversation)
    {
        // Direction is the sole filter, so what the team writes through writeOutgoingMessage is
        // counted along with the automatic replies; the follow-up test relies on this in its total
        // of 3.
        QList<QVariantMap> out;
        for (const QVariantMap& m : messagesOf(QString::fromLatin1(conversation)))
            if (m.value("direction") == "outgoing")
                out << m;
        // No order is assumed from messagesOf(). Two messages with the same timestamp may come out
        // either way round, so tests that look at last() move the clock before the message they
        // expect there.
        std::sort(out.begin(), out.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value("timestamp").toDateTime() < b.value("timestamp").toDateTime();
        });
        return out;
    }
    QStringList sentTo(const char* conversation)
    {
        // A message without a text still adds an empty string, which keeps the size equal to that
        // of sends().
        QStringList out;
        for (const QVariantMap& m : sends(conversation))
            out << m.value("text").toString();
        return out;
    }
};

TEST_F(AutoRepliesTest, ANewContactIsWelcomedOnceAndOutsideTheHoursHearsTheAwayMessageOnce)
{
    receive("221770000001", QStringLiteral("Bonjour, vous avez du ciment ?"));
    // Comparing the whole list also proves that nothing else was sent. {client} has been replaced
    // by the contact's name.
    EXPECT_EQ(sentTo("221770000001"), QStringList{"Moussa, bienvenue chez nous !"});
    EXPECT_EQ(sends("221770000001").value(0).value("agentName"), "Message automatique");
    receive("221770000001", QStringLiteral("Et du fer de 10 ?"));
    EXPECT_EQ(sentTo("221770000001").size(), 1) << "the welcome goes on the first message only";

    // 19:00, then Saturday: closed. The away message goes once per closed period.
    clock.setNow(kArNow.addSecs(9 * 3600 + 1800));
    // 08:30 UTC plus 9 h 30 is 18:00 UTC, local minute 1140, past the closing at 1080. Aminata is
    // a new contact too, so the one-entry list below shows that the away message takes the place
    // of the welcome.
    receive("221770000002", QStringLiteral("Vous êtes ouverts ?"), "Aminata");
    EXPECT_EQ(sentTo("221770000002"), QStringList{"Nous sommes fermés, nous vous répondons dès 8 h."});
    receive("221770000002", QStringLiteral("Allô ?"), "Aminata");
    EXPECT_EQ(sentTo("221770000002").size(), 1);
    // 11:00 local is minute 660, within 480 to 1080, so here it is the list of days alone that
    // makes the shop closed.
    clock.setNow(QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC));
    receive("221770000003", QStringLiteral("Bonjour"), "Cheikh");
    EXPECT_EQ(sentTo("221770000003"), QStringList{"Nous sommes fermés, nous vous répondons dès 8 h."});
}

TEST_F(AutoRepliesTest, AKeywordAnswersInPlaceOfTheWelcomeAndMovesTheStageForwardOnly)
{
    // This rule keeps its answer in replyText while the next two use text; both field names have
    // to work, as the last message of the test gets its answer from here.
    put(QStringLiteral("tenants/t1/keywordRules/k1"),
        {{"keywords", QVariantList{"prix"}}, {"matchType", "contains"}, {"replyText", "Nos prix : voir la brochure."},
         {"applyStage", "__next__"}, {"enabled", true}});
    put(QStringLiteral("tenants/t1/keywordRules/k2"),
        {{"keywords", QVariantList{"prix du ciment"}}, {"matchType", "contains"},
         {"text", "Le ciment est à 12 $ le sac."}, {"applyStage", "Devis"}, {"enabled", true}});
    put(QStringLiteral("tenants/t1/keywordRules/k3"),
        {{"keywords", QVariantList{"merci"}}, {"matchType", "exact"}, {"text", "Avec plaisir !"}, {"enabled", true}});

    // Accents and case aside, the longest keyword found wins.
    receive("221770000004", QStringLiteral("Quel est le PRIX du Cimént ?"));
    // Both k1 and k2 match this message. "prix du ciment" has 14 characters against 4 for "prix",
    // so k2 answers, and the single entry shows that neither k1 nor the welcome was sent as well.
    EXPECT_EQ(sentTo("221770000004"), QStringList{"Le ciment est à 12 $ le sac."});
    EXPECT_EQ(stored(conversationPath("221770000004"))->value("stage"), "Devis");
    // A word inside another is no keyword; "exact" wants the whole message.
    receive("221770000004", QStringLiteral("Les imprix, merci beaucoup"));
    EXPECT_EQ(sentTo("221770000004").size(), 1);
    // Without its spaces and capital this is the whole of k3's keyword, whereas "merci beaucoup"
    // above was more than the keyword and got no answer.
    receive("221770000004", QStringLiteral(" Merci "));
    EXPECT_EQ(sentTo("221770000004").last(), "Avec plaisir !");
    // Won files keep their stage.
    merge(conversationPath("221770000004"), {{"stage", "Client"}});
    receive("221770000004", QStringLiteral("le prix ?"));
    // The rule's answer still goes out; it is only the stage change asked for by "__next__" that
    // is withheld.
    EXPECT_EQ(sentTo("221770000004").last(), "Nos prix : voir la brochure.");
    EXPECT_EQ(stored(conversationPath("221770000004"))->value("stage"), "Client");
}

TEST_F(AutoRepliesTest, AResolvedConversationOpensAgainAndANewContactGoesToTheAgentOfTheSlot)
{
    put(QStringLiteral("tenants/t1/assignmentRules/r1"),
        {{"startMinutes", 480}, {"endMinutes", 780}, {"agentUid", "u-ibrahima"}, {"agentName", "Ibrahima"}});
    // An end below the start means that the slot runs over midnight. Together r1 and r2 cover the
    // day, with 780 (13:00) as the hand-over.
    put(QStringLiteral("tenants/t1/assignmentRules/r2"),
        {{"startMinutes", 780}, {"endMinutes", 480}, {"agentUid", "u-fatou"}, {"agentName", "Fatou"}});
    receive("221770000005", QStringLiteral("Bonjour"));
    // 09:30 is minute 570, inside r1's 480 to 780.
    EXPECT_EQ(stored(conversationPath("221770000005"))->value("assignedTo"), "u-ibrahima");
    EXPECT_EQ(sentTo("221770000005"), QStringList{"Moussa, bienvenue chez nous !"});

    clock.setNow(kArNow.addSecs(6 * 3600)); // 15:30: the night slot runs from 13:00 to 08:00
    receive("221770000006", QStringLiteral("Bonjour"), "Awa");
    EXPECT_EQ(stored(conversationPath("221770000006"))->value("assignedToName"), "Fatou");

    // The clock now stands in Fatou's slot. Finding Ibrahima still there afterwards therefore
    // shows that the slots were not applied again when the conversation reopened.
    merge(conversationPath("221770000005"), {{"status", "resolved"}, {"assignedTo", "u-ibrahima"}});
    receive("221770000005", QStringLiteral("J'ai encore une question"));
    const QVariantMap again = *stored(conversationPath("221770000005"));
    EXPECT_EQ(again.value("status"), "open");
    EXPECT_EQ(again.value("assignedTo"), "u-ibrahima") << "an existing contact keeps its agent";
}

// Leads of click-to-WhatsApp ads: routed by the ad's rule, then by its
// branch, and welcomed by the most precise ad welcome.
TEST_F(AutoRepliesTest, AnAdLeadIsRoutedByItsRuleAndBranchAndGetsTheMostPreciseAdWelcome)
{
    put(QStringLiteral("tenants/t1/users/u-kas"), {{"displayName", "Kasongo"}, {"role", "agent"}});
    // Both ads belong to this branch, so the two leads below differ only in whether the campaign
    // rule fits and in which welcome matches.
    put(QStringLiteral("tenants/t1/cities/gombe"),
        {{"name", "Gombe"}, {"adIds", QVariantList{"ad-77", "ad-88"}},
         {"agents", QVariantList{QVariantMap{{"uid", "u-kas"}, {"name", "Kasongo"}}}}});
    // The keyword is found in the ad's headline, whatever its case: the client's own message says
    // just "Bonjour".
    put(QStringLiteral("tenants/t1/campaignRules/r1"),
        {{"sourceId", ""}, {"keyword", "soldes"}, {"agentUid", "u-fatou"}, {"agentName", "Fatou"},
         {"stage", "Devis"}, {"priority", 1}, {"enabled", true}});
    // w1 is the fallback for ad leads, while w2 is tied to ad-88. A lead from ad-88 could have
    // either one and must get w2; a lead from ad-77 is left with w1.
    QVariantMap global = arContent("Merci d'avoir cliqué sur notre annonce !");
    global.insert("scope", "global");
    put(QStringLiteral("tenants/t1/adWelcomes/w1"), global);
    QVariantMap onAd = arContent("Le ciment en promotion vous attend à Gombe.");
    onAd.insert("scope", "campaign");
    onAd.insert("matchSourceId", "ad-88");
    put(QStringLiteral("tenants/t1/adWelcomes/w2"), onAd);
    const auto ad = [](const char* id, const char* headline) {
        return QVariantMap{{"sourceId", id}, {"sourceType", "ad"}, {"headline", headline}, {"body", ""}};
    };

    // The rule's keyword: Fatou and the stage; the branch from the ad's list.
    receive("221770000011", QStringLiteral("Bonjour"), "Awa", ad("ad-77", "Grandes SOLDES de janvier"));
    QVariantMap c = *stored(conversationPath("221770000011"));
    // Gombe lists Kasongo as its agent, yet the rule's agent comes first. The branch still
    // supplies the city, so one lead takes fields from both sources.
    EXPECT_EQ(c.value("assignedTo"), "u-fatou");
    EXPECT_EQ(c.value("stage"), "Devis");
    EXPECT_EQ(c.value("city"), "Gombe");
    EXPECT_EQ(c.value("referral").toMap().value("sourceId"), "ad-77");
    EXPECT_EQ(sentTo("221770000011"), QStringList{"Merci d'avoir cliqué sur notre annonce !"});

    // No rule fits: the branch's agent on duty; the ad's own welcome.
    receive("221770000012", QStringLiteral("Bonjour"), "Ben", ad("ad-88", "Ciment"));
    c = *stored(conversationPath("221770000012"));
    // The headline "Ciment" does not hold "soldes", so r1 is passed over and the agent comes from
    // the branch's own list.
    EXPECT_EQ(c.value("assignedTo"), "u-kas");
    EXPECT_EQ(sentTo("221770000012"), QStringList{"Le ciment en promotion vous attend à Gombe."});

    // A contact not from an ad gets the general welcome; a colleague's own conversation nothing.
    receive("221770000013", QStringLiteral("Bonjour"), "Chloé");
    EXPECT_EQ(sentTo("221770000013"), QStringList{"Chloé, bienvenue chez nous !"});
    // The conversation has to exist with its worker flag before the message arrives. Otherwise
    // ad-88 would send this contact to u-kas with the welcome of w2, as it did for Ben.
    put(conversationPath("221770000014"), {{"contactName", "Kasongo"}, {"worker", true}});
    receive("221770000014", QStringLiteral("Bonjour"), "Kasongo", ad("ad-88", "Ciment"));
    EXPECT_TRUE(sentTo("221770000014").isEmpty());
    EXPECT_FALSE(stored(conversationPath("221770000014"))->contains("assignedTo"));
    // Nor a colleague the agent answers about the business, recognised by his number.
    put(QStringLiteral("tenants/t1/users/u-mbo"), {{"displayName", "Mbo"}, {"role", "agent"}, {"phone", "221770000015"}});
    // Here no conversation exists beforehand and nothing carries a worker flag: the colleague is
    // known by the phone in his user document, with this tool switched on.
    merge(QStringLiteral("tenants/t1"), {{"aiConfig", QVariantMap{{"tools", QVariantMap{{"entrepriseLookup", true}}}}}});
    receive("221770000015", QStringLiteral("Combien de ventes aujourd'hui ?"), "Mbo");
    // Only the welcome is ruled out, not every message, so another kind of answer to his question
    // would not fail the test.
    EXPECT_FALSE(sentTo("221770000015").contains(QStringLiteral("Mbo, bienvenue chez nous !")));
    EXPECT_FALSE(stored(conversationPath("221770000015"))->contains("assignedTo"));
}

// Without an ad to go by, the branch whose keywords the first message holds
// as whole words takes the new contact and shares it to its agent on duty.
TEST_F(AutoRepliesTest, ANewContactNamingABranchsKeywordGoesToThatBranch)
{
    put(QStringLiteral("tenants/t1/users/u-kas"), {{"displayName", "Kasongo"}, {"role", "agent"}});
    // This branch has no agents list, which is why the ad case below expects a city but no agent.
    put(QStringLiteral("tenants/t1/cities/gombe"),
        {{"name", "Gombe"}, {"adIds", QVariantList{"ad-77"}}, {"keywords", QVariantList{"gombe"}}});
    put(QStringLiteral("tenants/t1/cities/lubum"),
        {{"name", "Lubumbashi"}, {"keywords", QVariantList{"lubumbashi", "lushi", "haut katanga"}},
         {"agents", QVariantList{QVariantMap{{"uid", "u-kas"}, {"name", "Kasongo"}}}}});
    // Each case has its own number because routing looks at a contact's first message. Capitals
    // and the hyphen of "Haut-Katanga" do not prevent a match with "haut katanga", but "Lushiens"
    // merely begins with "lushi" and so names no branch.
    const struct {
        const char* from;
        QString text;
        QVariantMap ad;
        const char* city;
        const char* agent;
    } cases[] = {
        {"221770000031", QStringLiteral("Bonjour, je suis à LUBUMBASHI, vous livrez ?"), {}, "Lubumbashi", "u-kas"},
        {"221770000032", QStringLiteral("On est dans le Haut-Katanga"), {}, "Lubumbashi", "u-kas"},
        {"221770000033", QStringLiteral("Bonjour des Lushiens"), {}, "", ""},
        {"221770000034", QStringLiteral("Bonjour"), {}, "", ""},
        // The ad's branch wins over a word of the message.
        {"221770000035", QStringLiteral("Je suis à Lubumbashi"),
         {{"sourceId", "ad-77"}, {"sourceType", "ad"}, {"headline", "Ciment"}}, "Gombe", ""},
    };
    for (const auto& c : cases) {
        receive(c.from, c.text, "Client", c.ad);
        const QVariantMap conversation = *stored(conversationPath(c.from));
        // A missing field reads as an empty string through toString(), so "" in the table stands
        // for a contact that was not routed.
        EXPECT_EQ(conversation.value("city").toString(), QString::fromLatin1(c.city)) << c.text.toStdString();
        EXPECT_EQ(conversation.value("assignedTo").toString(), QString::fromLatin1(c.agent)) << c.text.toStdString();
    }
    // Only the first message routes: a later one naming a branch moves nothing.
    receive("221770000034", QStringLiteral("Finalement je suis à Gombe"));
    // This conversation had no branch yet, so the empty city shows that the late keyword was
    // ignored, not that an earlier branch was kept.
    EXPECT_EQ(stored(conversationPath("221770000034"))->value("city").toString(), QString());
}

// The follow-up sequence: armed by the team's message, its steps sent as
// they fall due (the message inside WhatsApp's 24 hours, the template
// after), stopped when the client answers.
TEST_F(AutoRepliesTest, TheFollowUpSequenceFollowsTheTeamsSilenceAndStopsWhenTheClientAnswers)
{
    QVariantMap first = arContent("{client}, toujours intéressé par le ciment ?");
    first.insert("delayHours", 2);
    first.insert("stageOnSend", "Devis");
    // Its delay lies beyond the 24 hours, so this step can go out only as its template.
    const QVariantMap second{{"text", ""}, {"delayHours", 48}, {"templateName", "relance_j3"}, {"templateLang", "fr"}};
    put(QStringLiteral("tenants/t1/automations/followUp"),
        {{"enabled", true}, {"autoStart", true}, {"steps", QVariantList{first, second}}, {"maxPerDay", 2},
         {"secondAfterHours", 4}, {"stopAfterDays", 7}, {"stageOnFirstReply", "Devis"}});
    // Reads the document afresh on each call, as the waits below need. The conversation must
    // already exist, since the optional is dereferenced unchecked.
    const auto conversation = [this](const char* id) { return *stored(conversationPath(QString::fromLatin1(id))); };
    const auto teamWrites = [this](const char* id, const QString& text) {
        onServer([&](server::ServerTransaction& tx) {
            return server::writeOutgoingMessage(tx, QStringLiteral("t1"), QString::fromLatin1(id),
                                                {{"text", text}, {"agentName", "Ibrahima"}});
        });
    };

    receive("221770000021", QStringLiteral("Bonjour, le prix du ciment ?"));
    teamWrites("221770000021", QStringLiteral("12 $ le sac."));
    // The server arms the sequence in reaction to the team's message, after teamWrites() has
    // returned, so this has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return conversation("221770000021").value("followUpActive") == true; }));
    // The exact comparison holds because the virtual clock has not moved since the team wrote: the
    // step is due delayHours, here 2, after that message.
    EXPECT_EQ(conversation("221770000021").value("followUpDueAt").toDateTime(), clock.now().addSecs(2 * 3600));

    clock.advance(2 * 3600 * 1000 + 1000);
    // Three messages are the welcome, the team's answer and the first step. The extra second in
    // the advance puts the clock past the due time.
    ASSERT_TRUE(waitUntil([&] { return sentTo("221770000021").size() == 3; })) << sentTo("221770000021").join(" | ").toStdString();
    EXPECT_EQ(sentTo("221770000021").last(), "Moussa, toujours intéressé par le ciment ?");
    EXPECT_EQ(sends("221770000021").last().value("agentName"), "Relance automatique");
    EXPECT_EQ(conversation("221770000021").value("stage"), "Devis");

    // Two days on, the window is closed: the step's template goes, and the sequence ends.
    clock.advance(48 * 3600 * 1000LL + 1000);
    // The client last wrote a little over 50 hours ago, 2 and then 48 plus the extra seconds. No
    // step is left after this one, so followUpActive turns false.
    ASSERT_TRUE(waitUntil([&] { return conversation("221770000021").value("followUpActive") == false; }));
    EXPECT_EQ(sends("221770000021").last().value("type"), "template");
    EXPECT_EQ(sends("221770000021").last().value("templateName"), "relance_j3");

    // Another client answers before the first step: the sequence stops, the stage says so.
    receive("221770000022", QStringLiteral("Bonjour"), "Awa");
    teamWrites("221770000022", QStringLiteral("Bonjour Awa, que puis-je pour vous ?"));
    ASSERT_TRUE(waitUntil([&] { return conversation("221770000022").value("followUpActive") == true; }));
    receive("221770000022", QStringLiteral("Je voudrais un devis"), "Awa");
    EXPECT_EQ(conversation("221770000022").value("followUpActive"), false);
    // No step was sent to this client and the test has no keyword rules, so the stage comes from
    // stageOnFirstReply, not from the first step's stageOnSend.
    EXPECT_EQ(conversation("221770000022").value("stage"), "Devis");
    // The field has to be absent altogether; a stored false would fail here.
    EXPECT_FALSE(conversation("221770000022").contains("followUpAuto"));
}

} // namespace
} // namespace zerya::test
