// The lessons the server keeps when a person answers a client right after
// the agent: one per answer of the agent, none when the client wrote in
// between, when learning is off or when the message is not fresh.

#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "platform/cloud/cloud_value.h"

namespace zerya::test {
namespace {

// Who wrote one line of a test history. The value decides the shape of the stored message in
// lessonsMessage, and in lessonsHistory its id: an Agent line alone gets the "-ia" suffix under
// which lessonOf looks for the lesson.
enum class LessonsFrom { Client, Agent, Note };

// One line of a history, oldest first. The text is a UTF-8 literal, so it goes through fromUtf8
// before it is stored or compared; the accents would not survive a Latin-1 reading.
struct LessonsLine {
    LessonsFrom from;
    const char* text;
};

// A message as its writer leaves it: the client's through the webhook, the
// agent's answer already sent, its note written straight as "sent".
QVariantMap lessonsMessage(const LessonsLine& line, const QDateTime& at)
{
    const QString text = QString::fromUtf8(line.text);
    switch (line.from) {
    case LessonsFrom::Client:
        return {{"direction", "incoming"}, {"type", "text"}, {"text", text}, {"status", "delivered"}, {"timestamp", at}};
    case LessonsFrom::Agent:
        return {{"direction", "outgoing"}, {"type", "text"},          {"text", text},        {"status", "sent"},
                {"timestamp", at},         {"aiGenerated", true},     {"agentName", "Agent IA"}};
    // Leaves the switch so that the return below serves the note, and the function returns a value
    // on every path.
    case LessonsFrom::Note:
        break;
    }
    // A note carries the same direction, aiGenerated and agentName as a real answer; only its type
    // "system" and the prefix of its text set it apart. The "note" case depends on that closeness.
    return {{"direction", "outgoing"},   {"type", "system"},    {"status", "sent"},        {"timestamp", at},
            {"aiGenerated", true},       {"agentName", "Agent IA"}, {"text", QStringLiteral("🤖 Agent IA : ") + text}};
}

// A person's message from the application: pending, stamped by the server.
QVariantMap lessonsTeamMessage(const QString& text, const QString& agentName, const QVariant& at)
{
    // The time is a QVariant because it is either the server timestamp marker, filled in at the
    // commit, or a plain past date for the message that is not fresh.
    QVariantMap m{{"direction", "outgoing"}, {"type", "text"}, {"text", text}, {"status", "pending"}, {"timestamp", at}};
    // Without a name the field is absent, not empty. The "note" case uses this to get "L'équipe"
    // as the author of the correction.
    if (!agentName.isEmpty())
        m.insert("agentName", agentName);
    return m;
}

// Two workspaces that differ in learning: it is switched off in t2 before any message is written,
// and left as the fixture made it in t1.
class LessonsCaptureTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // A merge, so the other fields of the workspace document written by makeTwoWorkspaces stay
        // in place.
        const QList<cloud::Write> off{cloud::Write{cloud::WriteKind::Merge, QStringLiteral("tenants/t2"),
                                                   {{"aiConfig", QVariantMap{{"learningEnabled", false}}}}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(off); });
    }

    // The conversation's history, a second apart, ending well before now;
    // the agent's answer is "<conversation>-ia".
    void lessonsHistory(QList<QPair<QString, QVariantMap>>& docs, const QString& tenant, const QString& conversation,
                        const QList<LessonsLine>& lines)
    {
        // Starting thirty minutes back, a history of five lines ends 29 min 56 s ago. The "old"
        // case answers twenty minutes ago, still after its history, so it is the age of the
        // message that rules it out and not its place in the order.
        const QDateTime start = zerya::now().toUTC().addSecs(-30 * 60);
        docs.append({conversationPath(conversation, tenant),
                     {{"contactName", "Awa " + conversation}, {"phone", "243810000001"}, {"city", "Kolwezi"}}});
        for (int i = 0; i < lines.size(); ++i) {
            // With the history of "ok" the ids are ok0 to ok3, then ok-ia. A history can hold one
            // Agent line at most, since a second would be written to the same path.
            const QString id = lines[i].from == LessonsFrom::Agent ? conversation + "-ia" : conversation + QString::number(i);
            docs.append({conversationPath(conversation, tenant) + "/messages/" + id, lessonsMessage(lines[i], start.addSecs(i))});
        }
    }

    // The lesson has the id of the agent's message it corrects, which is what limits it to one per
    // answer. Empty when nothing was kept.
    std::optional<QVariantMap> lessonOf(const QString& conversation, const QString& tenant = QStringLiteral("t1"))
    {
        return stored(QStringLiteral("tenants/%1/aiLessons/%2-ia").arg(tenant, conversation));
    }

    // Counts whole documents of the collection, so a lesson kept under an unexpected id is noticed
    // too, which lessonOf could not show.
    int lessonCount(const QString& tenant)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/%1/aiLessons").arg(tenant);
            return int(b.documents().query(spec).size());
        });
    }
};

TEST_F(LessonsCaptureTest, ATeamAnswerRightAfterTheAgentIsKeptOnceAsALesson)
{
    const QVariant serverTime = cloud::FieldValue::serverTimestamp();
    const QVariant longAgo = zerya::now().toUTC().addSecs(-20 * 60);
    const struct Case {
        const char* what;
        const char* tenant;
        const char* conversation;
        QList<LessonsLine> history;
        const char* teamName;
        QVariant teamAt;
        const char* corrigePar; // null: no lesson
    } cases[] = {
        {"answered by the team right after the agent", "t1", "ok",
         {{LessonsFrom::Client, "Salut"}, {LessonsFrom::Client, "Bonjour"}, {LessonsFrom::Client, "Vous livrez ?"},
          {LessonsFrom::Client, "Le sac est à combien ?"}, {LessonsFrom::Agent, "Le sac coûte 8 $."}},
         "Mado", serverTime, "Mado"},
        {"a note of the agent between its answer and the team's", "t1", "note",
         {{LessonsFrom::Client, "Livrez-vous à Likasi ?"}, {LessonsFrom::Agent, "Non."},
          {LessonsFrom::Note, "conversation confiée à l'équipe"}},
         "", serverTime, "L'équipe"},
        {"the client wrote between", "t1", "between",
         {{LessonsFrom::Client, "Prix ?"}, {LessonsFrom::Agent, "8 $."}, {LessonsFrom::Client, "Merci"}},
         "Mado", serverTime, nullptr},
        {"learning switched off", "t2", "off",
         {{LessonsFrom::Client, "Prix ?"}, {LessonsFrom::Agent, "8 $."}}, "Mado", serverTime, nullptr},
        {"a message that is not fresh", "t1", "old",
         {{LessonsFrom::Client, "Prix ?"}, {LessonsFrom::Agent, "8 $."}}, "Mado", longAgo, nullptr},
    };
    // The histories go in with a commit of their own, before the team's answers, so that each
    // answer finds the exchange it follows already stored.
    QList<QPair<QString, QVariantMap>> history;
    for (const Case& c : cases)
        lessonsHistory(history, c.tenant, c.conversation, c.history);
    // Kept out of the cases so that it gets no team answer in the first round; it serves at the
    // end of the test.
    lessonsHistory(history, "t1", "later", {{LessonsFrom::Client, "Ouvert dimanche ?"}, {LessonsFrom::Agent, "Oui."}});
    seed(history);

    // Every team message in one commit: once one lesson is there, all are decided.
    QList<QPair<QString, QVariantMap>> answers;
    for (const Case& c : cases)
        answers.append({conversationPath(c.conversation, c.tenant) + "/messages/" + c.conversation + "-team",
                        lessonsTeamMessage("Le sac coûte 10 $, livraison comprise.", c.teamName, c.teamAt)});
    seed(answers);
    // An absence cannot be waited for, so the wait is on the two cases that must give a lesson,
    // and the others are checked afterwards.
    ASSERT_TRUE(waitUntil([&] { return lessonOf("ok") && lessonOf("note"); }));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariantMap> lesson = lessonOf(c.conversation, c.tenant);
        ASSERT_EQ(lesson.has_value(), c.corrigePar != nullptr);
        if (lesson) {
            EXPECT_EQ(lesson->value("corrigePar").toString(), QString::fromUtf8(c.corrigePar));
        }
    }
    // The loop above has already asserted that this lesson exists, so the optional holds a value
    // here.
    const QVariantMap ok = *lessonOf("ok");
    // Four client messages come before the answer but the question keeps the last three, one per
    // line: "Salut" is dropped. In the rule the same question is on one line, its line breaks
    // turned into spaces.
    const QVariantMap expected{
        {"contactName", "Awa ok"},
        {"phone", "243810000001"},
        {"city", "Kolwezi"},
        {"question", "Bonjour\nVous livrez ?\nLe sac est à combien ?"},
        {"reponseIa", "Le sac coûte 8 $."},
        {"reponseHumaine", "Le sac coûte 10 $, livraison comprise."},
        {"regle", "Quand un client demande « Bonjour Vous livrez ? Le sac est à combien ? », répondre comme "
                  "l'équipe : « Le sac coûte 10 $, livraison comprise. »."},
        {"pourLEquipe", false},
        {"status", "pending"},
        {"conversationId", "ok"},
        {"cible", "connaissance"},
    };
    // Goes through the expected keys only, so fields not listed, such as createdAt, do not make it
    // fail.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(ok.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(ok.value("createdAt").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(lessonOf("note")->value("question").toString(), "Livrez-vous à Likasi ?");

    // A second team message adds nothing to the first lesson; a later case still counts.
    seed({{conversationPath("ok") + "/messages/ok-team2", lessonsTeamMessage("Et 15 $ les deux.", "Ben", serverTime)},
          {conversationPath("later") + "/messages/later-team", lessonsTeamMessage("Non, fermé.", "Ben", serverTime)}});
    // This lesson comes from the same commit as the second message on "ok", so its arrival is the
    // signal to check that the first lesson has not changed.
    ASSERT_TRUE(waitUntil([&] { return lessonOf("later").has_value(); }));
    EXPECT_EQ(lessonOf("ok")->value("reponseHumaine").toString(), "Le sac coûte 10 $, livraison comprise.");
    EXPECT_EQ(lessonOf("ok")->value("corrigePar").toString(), "Mado");
    // The three are "ok", "note" and "later"; "between" and "old" left none.
    EXPECT_EQ(lessonCount("t1"), 3);
    EXPECT_EQ(lessonCount("t2"), 0);
}

} // namespace
} // namespace zerya::test
