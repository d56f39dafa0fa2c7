// The agent's lessons, taken from the team's corrections: a person who
// writes to a client right after the agent answered (no client message in
// between, the agent's own notes aside) is taken to have answered in its
// place. The case is kept for the administrator under the answer's own
// identifier, so that one answer never gives two lessons.

#include "server/functions.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/values.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/server_environment.h"
#include "server/outbound/whatsapp_out.h"

#include <atomic>
#include <memory>

namespace zerya::server {

using cloud::FieldValue;
using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

// A correction is read as it is written; an old message stirred by a later
// write (a status, a sweep after a restart) teaches nothing any more.
constexpr qint64 kLessonsFreshMs = 15LL * 60 * 1000;
// How far back the conversation is read for the answer and its question.
constexpr int kLessonsLookBack = 30;
constexpr int kLessonsMaxQuestions = 3;
constexpr int kLessonsRuleQuestion = 120;
constexpr int kLessonsRuleAnswer = 200;


bool lessonsIsText(const QVariantMap& m)
{
    return asText(m.value(QStringLiteral("type")), QStringLiteral("text")) == u"text";
}

bool lessonsIsNote(const QVariantMap& m)
{
    return asText(m.value(QStringLiteral("type"))) == u"system";
}

bool lessonsFromAgent(const QVariantMap& m)
{
    return asFlag(m.value(QStringLiteral("aiGenerated")));
}

// A person's text from the application. The server's own sends (the
// evening digest, reminders, campaigns) are nobody's answer.
bool lessonsIsTeamText(const std::optional<QVariantMap>& m)
{
    if (!m || asText(m->value(QStringLiteral("direction"))) != u"outgoing" || !lessonsIsText(*m) ||
        lessonsFromAgent(*m) || asText(m->value(QStringLiteral("text"))).trimmed().isEmpty())
        return false;
    if (m->contains(QStringLiteral("campaignId")) || m->contains(QStringLiteral("reminderId")))
        return false;
    return asText(m->value(QStringLiteral("agentName"))).trimmed() != kAiAgentSignature;
}

std::optional<QDateTime> lessonsWrittenAt(const QVariantMap& m)
{
    if (auto at = models::reading::cloudTimestamp(m.value(QStringLiteral("timestamp"))))
        return at;
    return models::reading::cloudTimestamp(m.value(QStringLiteral("clientAt")));
}

QString lessonsClientText(const QVariantMap& m)
{
    const QString text = asText(m.value(QStringLiteral("text"))).trimmed();
    return text.isEmpty() ? asText(m.value(QStringLiteral("caption"))).trimmed() : text;
}

QString lessonsCut(const QString& text, int max)
{
    const QString line = text.simplified();
    return line.size() <= max ? line : line.left(max - 1) + QStringLiteral("…");
}

// A first draft only: the administrator rewrites it so that it holds beyond this client.
QString lessonsRule(const QString& question, const QString& human)
{
    const QString answer = lessonsCut(human, kLessonsRuleAnswer);
    if (question.trimmed().isEmpty())
        return QStringLiteral("Dans ce cas, répondre comme l'équipe : « %1 ».").arg(answer);
    return QStringLiteral("Quand un client demande « %1 », répondre comme l'équipe : « %2 ».")
        .arg(lessonsCut(question, kLessonsRuleQuestion), answer);
}

bool lessonsLearning(ServerTransaction& tx, const QString& tenantPath)
{
    const QVariant stored = asMap(tx.get(tenantPath).value_or(QVariantMap()).value(QStringLiteral("aiConfig")))
                                .value(QStringLiteral("learningEnabled"));
    return !(stored.typeId() == QMetaType::Bool && !stored.toBool());
}

// The lesson a team message gives, when it follows an answer of the agent.
void lessonsCapture(ServerTransaction& tx, const QString& path, const QDateTime& now)
{
    const std::optional<QVariantMap> team = tx.get(path);
    if (!lessonsIsTeamText(team))
        return;
    const std::optional<QDateTime> at = lessonsWrittenAt(*team);
    if (!at || at->msecsTo(now) > kLessonsFreshMs)
        return;
    const QString tenantPath = path.section(QLatin1Char('/'), 0, 1);
    const QString conversationPath = conversationPathOfMessage(path);
    if (!lessonsLearning(tx, tenantPath))
        return;

    cloud::QuerySpec spec;
    spec.collectionPath = conversationPath + QStringLiteral("/messages");
    spec.filters = {{QStringLiteral("timestamp"), cloud::FilterOp::LessOrEqual, *at}};
    spec.orders = {{QStringLiteral("timestamp"), true}};
    spec.limit = kLessonsLookBack;
    const QList<cloud::local::StoredDoc> before = tx.query(spec);

    const QString teamId = cloud::lastSegment(path);
    // The first message before the team's own that is no note.
    auto it = before.cbegin();
    while (it != before.cend() && (it->id == teamId || lessonsIsNote(it->data)))
        ++it;
    if (it == before.cend())
        return;
    const cloud::local::StoredDoc& answer = *it;
    if (!lessonsFromAgent(answer.data) || !lessonsIsText(answer.data) ||
        asText(answer.data.value(QStringLiteral("direction"))) != u"outgoing")
        return;
    const QString lessonPath = tenantPath + QStringLiteral("/aiLessons/") + answer.id;
    if (tx.exists(lessonPath))
        return;

    // What the client wrote just before the answer, oldest first.
    QStringList question;
    for (++it; it != before.cend() && question.size() < kLessonsMaxQuestions; ++it) {
        if (lessonsIsNote(it->data))
            continue;
        if (asText(it->data.value(QStringLiteral("direction"))) != u"incoming")
            break;
        const QString text = lessonsClientText(it->data);
        if (!text.isEmpty())
            question.prepend(text);
    }

    const QVariantMap conversation = tx.get(conversationPath).value_or(QVariantMap());
    const QString human = asText(team->value(QStringLiteral("text"))).trimmed();
    QString by = asText(team->value(QStringLiteral("agentName"))).trimmed();
    if (by.isEmpty())
        by = QStringLiteral("L'équipe");
    const QString asked = question.join(QLatin1Char('\n'));
    tx.set(lessonPath, {
        {QStringLiteral("contactName"), asText(conversation.value(QStringLiteral("contactName")))},
        {QStringLiteral("phone"), asText(conversation.value(QStringLiteral("phone")))},
        {QStringLiteral("city"), asText(conversation.value(QStringLiteral("city")))},
        {QStringLiteral("question"), asked},
        {QStringLiteral("reponseIa"), asText(answer.data.value(QStringLiteral("text")))},
        {QStringLiteral("reponseHumaine"), human},
        {QStringLiteral("corrigePar"), by},
        {QStringLiteral("regle"), lessonsRule(asked, human)},
        {QStringLiteral("pourLEquipe"), false},
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("conversationId"), cloud::lastSegment(conversationPath)},
        {QStringLiteral("cible"), QStringLiteral("connaissance")},
    });
}

struct LessonsWatch final : Cancelable {
    ServerEnvironment* env = nullptr;
    std::atomic<bool> active{true};

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

} // namespace

void startLessonsCapture(ServerEnvironment& env, std::vector<Subscription>& out)
{
    auto watch = std::make_shared<LessonsWatch>();
    watch->env = &env;
    const std::weak_ptr<LessonsWatch> weak = watch;
    env.store()->follow(QStringLiteral("messages"));
    // On the worker, right after each commit: read only; the lessons are written by a job of their own.
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        const auto w = weak.lock();
        if (!w || !w->isActive())
            return;
        QStringList written;
        for (const QString& path : paths) {
            if (!isConversationMessagePath(path))
                continue;
            const std::optional<QVariantMap> doc = w->env->store()->get(path);
            // The application writes a person's message "pending"; the sandbox's later statuses are no news.
            if (lessonsIsTeamText(doc) && asText(doc->value(QStringLiteral("status"))) == u"pending")
                written.append(path);
        }
        if (written.isEmpty())
            return;
        w->env->schedule(0, [weak, written](Store& b) {
            const auto alive = weak.lock();
            if (!alive || !alive->isActive())
                return;
            ServerTransaction tx(b);
            const QDateTime now = zerya::now();
            for (const QString& path : written)
                lessonsCapture(tx, path, now);
            tx.commit();
        });
    }));
    out.push_back(Subscription(watch));
}

} // namespace zerya::server
