// The platform's AI providers and what they cost.
//
// The registry is one list for every workspace, kept by the super
// administrator: `aiProviders/{id}` holds a declaration (name, family,
// usage, baseUrl, models, model, active, hasKey) and `aiProviderKeys/{id}`
// its key ({apiKey}), which no client reads or writes and no answer or log
// line carries.
//
// Every call made to a provider is one entry of the workspace's journal,
// `tenants/{t}/aiUsage/{id}`, written by the server only: `day` (day key),
// `at`, `channel` ("whatsapp", "test", …), `provider` (its name, kept after
// the declaration is deleted), `providerId`, `model`, `inputTokens`,
// `outputTokens`, `cacheReadTokens`, `cacheWriteTokens`, `costUsd`; a voice
// note transcribed is an entry of kind "transcription" with `seconds` and
// `costUsd`. The reports sum these entries.
//
// A workspace's own AI settings live in its document under `aiConfig`
// (`enabled`, `model`, `transcribeAudio`, `templates`), beside the rest of
// the agent's configuration.

#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"

#include <QMap>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Serves the operator's registry of AI providers, the trial call and the consumption figures as
// callable functions, entered in the table at the end of the code. A handler checks the caller,
// validates what was sent and only then reads or writes through the call's transaction, so a
// refused argument leaves nothing half written. The registry's "active" flag links the parts:
// activation and deactivation set it, and the reports read it to tell which model the agents
// answer with. The reports add up journal entries at reading time; no running total is stored. The
// trial alone leaves the worker, and comes back to it to write its entry.
const QString kAiProvidersCollection = QStringLiteral("aiProviders");
const QString kAiProviderKeysCollection = QStringLiteral("aiProviderKeys");
const QString kAiProvidersDefaultModel = QStringLiteral("claude-haiku-4-5");
// Past this many journal entries in a period, the sum stops (a month of a busy workspace is far below).
constexpr int kAiProvidersMaxEntries = 200000;

// One protocol allowed for one usage. The table's order matters: when a declaration is saved
// without a family, the first row of its usage is taken, so "texte" gives "openai" and "video"
// gives "veo".
struct AiProvidersFamily {
    const char* usage;
    const char* key;
};

// As the application's form offers them, grouped by usage.
constexpr AiProvidersFamily kAiProvidersFamilies[] = {
    {"texte", "openai"}, {"texte", "anthropic"}, {"image", "openai-image"}, {"video", "veo"},
    {"video", "sora"},   {"video", "kling"},     {"video", "runway"},       {"video", "luma"},
    {"video", "minimax"},
};

// The closed set of usages, which saving and deactivating check against. Its order is also the
// order of the groups in the operator's list. A usage added here needs at least one row in the
// family table, because saving takes the first family of the usage.
const QStringList& aiProvidersUsages()
{
    static const QStringList usages{QStringLiteral("texte"), QStringLiteral("image"), QStringLiteral("video")};
    return usages;
}

// The models the operator may give a workspace while no conversation provider is active.
const QStringList& aiProvidersHistoricModels()
{
    static const QStringList models{kAiProvidersDefaultModel, QStringLiteral("claude-sonnet-5"),
                                    QStringLiteral("claude-opus-5")};
    return models;
}

// Throws rather than returning a flag, so a handler that calls it first goes no further for anyone
// else. The workspace report does not use it: it has its own rule, since a workspace's
// administrator may read it.
void aiProvidersRequireOperator(const CallContext& ctx)
{
    if (!ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé au super administrateur."));
}

QString aiProvidersPath(const QString& id)
{
    return kAiProvidersCollection + QLatin1Char('/') + id;
}

// The key sits under the same identifier as its declaration but in another collection, so listing
// the declarations never loads a key.
QString aiProvidersKeyPath(const QString& id)
{
    return kAiProviderKeysCollection + QLatin1Char('/') + id;
}

// Turns a missing declaration into NOT_FOUND, for handlers that act on a provider the operator may
// have seen in a list that is now out of date.
QVariantMap aiProvidersExisting(CallContext& ctx, const QString& id)
{
    const std::optional<QVariantMap> doc = ctx.tx().get(aiProvidersPath(id));
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Ce fournisseur n'est plus déclaré."));
    return *doc;
}

// Strict reading of a flag: only a stored boolean true counts. A missing field, the number 1 or
// the text "true" all read as false.
bool aiProvidersTrue(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A declaration as the list gives it: never the key, only whether one is stored.
QVariantMap aiProvidersPublic(const QString& id, const QVariantMap& doc)
{
    // Fields are copied by name, so a field added to the stored document stays out of the answer
    // until it is listed here. The defaults cover a declaration stored without a family or usage:
    // it reads as "anthropic" and "texte". The same default usage is repeated wherever usages are
    // compared, and these must stay alike or such a declaration would be listed under one usage
    // and activated under another.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), text(doc, QStringLiteral("name"))},
            {QStringLiteral("family"), text(doc, QStringLiteral("family"), QStringLiteral("anthropic"))},
            {QStringLiteral("usage"), text(doc, QStringLiteral("usage"), QStringLiteral("texte"))},
            {QStringLiteral("baseUrl"), text(doc, QStringLiteral("baseUrl"))},
            {QStringLiteral("models"), asVariantList(stringList(doc, QStringLiteral("models")))},
            {QStringLiteral("model"), text(doc, QStringLiteral("model"))},
            {QStringLiteral("active"), aiProvidersTrue(doc, QStringLiteral("active"))},
            {QStringLiteral("hasKey"), aiProvidersTrue(doc, QStringLiteral("hasKey"))}};
}

// The active provider of a usage, if any.
std::optional<QVariantMap> aiProvidersActive(ServerTransaction& tx, const QString& usage)
{
    // Returns the first match. Activation keeps at most one active provider per usage, so the
    // listing order does not matter as long as that rule holds.
    for (const cloud::local::StoredDoc& doc : tx.list(kAiProvidersCollection))
        if (aiProvidersTrue(doc.data, QStringLiteral("active")) &&
            text(doc.data, QStringLiteral("usage"), QStringLiteral("texte")) == usage)
            return doc.data;
    // No active provider is a normal state: the callers then fall back on the workspace's own
    // model, or the default one.
    return std::nullopt;
}

// The registry ---------------------------------------------------------------------------

QVariant aiProvidersList(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    QList<cloud::local::StoredDoc> docs = ctx.tx().list(kAiProvidersCollection);
    // The position in the usages' list: 0 for "texte", 1 for "image", 2 for "video". A usage
    // outside the list gives -1 and so comes before the others.
    const auto rank = [](const cloud::local::StoredDoc& d) {
        return aiProvidersUsages().indexOf(text(d.data, QStringLiteral("usage"), QStringLiteral("texte")));
    };
    std::stable_sort(docs.begin(), docs.end(), [&](const cloud::local::StoredDoc& a, const cloud::local::StoredDoc& b) {
        const qsizetype ra = rank(a);
        const qsizetype rb = rank(b);
        if (ra != rb)
            return ra < rb;
        // Within one usage, names are compared without regard to case. Two equal names keep the
        // order in which the store listed them, since the sort is stable.
        return text(a.data, QStringLiteral("name")).compare(text(b.data, QStringLiteral("name")), Qt::CaseInsensitive) < 0;
    });
    QVariantList providers;
    for (const cloud::local::StoredDoc& doc : docs)
        providers << aiProvidersPublic(doc.id, doc.data);
    return QVariantMap{{QStringLiteral("providers"), providers}};
}

// Creates or replaces a declaration. Without an identifier a new one is drawn; with one, the
// stored declaration is read first, because its key flag and its active flag are not taken from
// the caller but carried over from it.
QVariant aiProvidersSave(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QVariantMap& data = ctx.data();
    const QString name = args::requiredText(data, QStringLiteral("name"), QStringLiteral("Le nom")).trimmed();
    const QString usage = args::optionalText(data, QStringLiteral("usage"), QStringLiteral("texte"));
    if (!aiProvidersUsages().contains(usage))
        throw HttpsError::invalidArgument(QStringLiteral("L'emploi « %1 » n'existe pas.").arg(usage));
    // The families are narrowed to the chosen usage before the one sent is checked, so "veo" is
    // accepted for "video" and refused for "texte".
    QString family = args::optionalText(data, QStringLiteral("family"));
    QStringList families;
    for (const AiProvidersFamily& f : kAiProvidersFamilies)
        if (usage == QLatin1String(f.usage))
            families << QString::fromLatin1(f.key);
    // The list cannot be empty here: the usage was checked above and each known usage has a row in
    // the table.
    if (family.isEmpty())
        family = families.first();
    if (!families.contains(family))
        throw HttpsError::invalidArgument(QStringLiteral("Ce protocole ne sert pas à cet emploi."));
    const QString baseUrl = args::optionalText(data, QStringLiteral("baseUrl")).trimmed();
    // An empty address is accepted and stored as such. One that is given must parse strictly, with
    // an http or https scheme and a host, so "api.example" alone is refused for want of a scheme.
    if (!baseUrl.isEmpty()) {
        const QUrl url(baseUrl, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("L'adresse de l'API doit commencer par https://."));
    }
    // Trimmed, without blanks or repeats, the first occurrence keeping its place: " a ", "", "b",
    // "a" is stored as "a", "b".
    QStringList models;
    for (const QString& m : args::textList(data, QStringLiteral("models"), QStringLiteral("Les modèles"), 200))
        if (const QString t = m.trimmed(); !t.isEmpty() && !models.contains(t))
            models << t;
    const QString model = args::optionalText(data, QStringLiteral("model")).trimmed();
    const QString apiKey = args::optionalText(data, QStringLiteral("apiKey")).trimmed();

    // A generated identifier is 32 hexadecimal digits without braces or hyphens, which makes a
    // plain path segment. One that is sent goes through the document identifier check before it is
    // joined to a path.
    QString id = args::optionalText(data, QStringLiteral("id"));
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::Id128);
    else
        id = args::documentId(data, QStringLiteral("id"), QStringLiteral("L'identifiant du fournisseur"));

    // Must be read before the write below, which replaces the values it holds. It is empty for a
    // new provider, which therefore starts inactive and has a key only if one came with this call.
    const std::optional<QVariantMap> before = ctx.tx().get(aiProvidersPath(id));
    // An empty key in the call means "unchanged", since the form never receives the stored one and
    // cannot send it back. The flag then keeps its former value.
    const bool hasKey = !apiKey.isEmpty() || (before && aiProvidersTrue(*before, QStringLiteral("hasKey")));
    // A change of usage leaves the provider's old usage without it.
    const bool active = before && aiProvidersTrue(*before, QStringLiteral("active")) &&
                        text(*before, QStringLiteral("usage"), QStringLiteral("texte")) == usage;
    ctx.tx().set(aiProvidersPath(id), {{QStringLiteral("name"), name},
                                       {QStringLiteral("family"), family},
                                       {QStringLiteral("usage"), usage},
                                       {QStringLiteral("baseUrl"), baseUrl},
                                       {QStringLiteral("models"), asVariantList(models)},
                                       {QStringLiteral("model"), model},
                                       {QStringLiteral("active"), active},
                                       {QStringLiteral("hasKey"), hasKey},
                                       {QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp()}});
    // Written only when a key was sent, so renaming a provider or changing its model does not
    // erase the key. Both writes belong to the same transaction, which keeps the flag and the key
    // in step.
    if (!apiKey.isEmpty())
        ctx.tx().set(aiProvidersKeyPath(id), {{QStringLiteral("apiKey"), apiKey},
                                              {QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("hasKey"), hasKey}};
}

QVariant aiProvidersDelete(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("Le fournisseur"));
    // Called only for its exception: deleting a provider that is no longer declared answers
    // NOT_FOUND instead of succeeding silently.
    aiProvidersExisting(ctx, id);
    // The key stays in the vault: declaring the same provider again finds it.
    ctx.tx().remove(aiProvidersPath(id));
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// Makes one provider the active one of its usage and switches the others of that usage off in the
// same transaction. Providers of other usages are left alone, so conversations and images can each
// have their own.
QVariant aiProvidersActivate(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("Le fournisseur"));
    const QVariantMap provider = aiProvidersExisting(ctx, id);
    // The model is required first because the active conversation provider's model takes
    // precedence over every workspace's own choice.
    if (text(provider, QStringLiteral("model")).isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Choisissez d'abord le modèle de ce fournisseur."));
    const QString family = text(provider, QStringLiteral("family"), QStringLiteral("anthropic"));
    // The "anthropic" family may be activated without a key in the registry; any other must have
    // one stored.
    if (!aiProvidersTrue(provider, QStringLiteral("hasKey")) && family != u"anthropic")
        throw HttpsError::failedPrecondition(QStringLiteral("Enregistrez d'abord la clé de ce fournisseur."));
    const QString usage = text(provider, QStringLiteral("usage"), QStringLiteral("texte"));
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(kAiProvidersCollection)) {
        if (text(doc.data, QStringLiteral("usage"), QStringLiteral("texte")) != usage)
            continue;
        // Only declarations whose flag differs are written. With A active and B chosen, A becomes
        // false, B becomes true and an inactive C is not touched; choosing A again writes nothing.
        const bool wanted = doc.id == id;
        if (aiProvidersTrue(doc.data, QStringLiteral("active")) != wanted)
            ctx.tx().update(doc.path, {{QStringLiteral("active"), wanted}});
    }
    return QVariantMap{{QStringLiteral("ok"), true}};
}

QVariant aiProvidersDeactivate(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QString usage = args::optionalText(ctx.data(), QStringLiteral("usage"), QStringLiteral("texte"));
    if (!aiProvidersUsages().contains(usage))
        throw HttpsError::invalidArgument(QStringLiteral("L'emploi « %1 » n'existe pas.").arg(usage));
    // Works on the usage, not on one provider, and clears every active declaration it finds there.
    // When none is active it writes nothing and still answers ok.
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(kAiProvidersCollection))
        if (aiProvidersTrue(doc.data, QStringLiteral("active")) &&
            text(doc.data, QStringLiteral("usage"), QStringLiteral("texte")) == usage)
            ctx.tx().update(doc.path, {{QStringLiteral("active"), false}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// The call waits for the provider off the worker; the journal entry is written after it.
OutsideWait aiProvidersTest(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("Le fournisseur"));
    // The access is read now, while the transaction is at hand. The steps below hold their own
    // copy, since the call itself runs where this context must not be used.
    const AiProviderAccess provider = chatProviderForTrial(ctx.tx(), id);
    return [provider]() -> OutsideFinish {
        const ChatReply reply = chatCompletion(
            provider, {{QStringLiteral("user"), QStringLiteral("Réponds seulement : bonjour.")}}, 64);
        // A provider that gave no HTTP answer ends the trial here with an error, before the
        // closing step exists. An answer with a failure status goes on, and is reported as a
        // result with its duration and reason.
        if (!reply.reached)
            throw HttpsError::unavailable(reply.error);
        // Back on the worker with a context of its own, which hides the outer one on purpose: the
        // journal entry must go through this transaction. It is written only for a successful
        // answer.
        return [provider, reply](CallContext& ctx) -> QVariant {
            if (!reply.ok())
                return QVariantMap{{QStringLiteral("ok"), false},
                                   {QStringLiteral("ms"), reply.ms},
                                   {QStringLiteral("erreur"), reply.error}};
            // The test is billed to the operator's own workspace, under the channel "test".
            writeAiUsage(ctx.tx(), ctx.caller().tenantId, QStringLiteral("test"), provider, reply);
            return QVariantMap{{QStringLiteral("ok"), true},
                               {QStringLiteral("ms"), reply.ms},
                               {QStringLiteral("reponse"), reply.content}};
        };
    };
}

// The journal's sums -----------------------------------------------------------------------

struct AiProvidersSums {
    // Counts conversation calls only; voice transcriptions have their own count, seconds and cost
    // below. Adding the two costs gives the workspace's whole spending.
    qint64 calls = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheReadTokens = 0;
    qint64 cacheWriteTokens = 0;
    double costUsd = 0;
    qint64 transcriptions = 0;
    qint64 transcriptionSeconds = 0;
    double transcriptionCostUsd = 0;
    // For a channel, the number of calls and their cost in dollars.
    QMap<QString, QPair<qint64, double>> byChannel;
    // For a provider's name, a map already in the shape of the answer: calls, costUsd,
    // inputTokens, outputTokens, and models with the number of calls of each.
    QMap<QString, QVariantMap> byProvider;

    // The four counts can be added without counting a token twice, as the input count leaves out
    // what was read from the provider's cache.
    qint64 totalTokens() const { return inputTokens + outputTokens + cacheReadTokens + cacheWriteTokens; }
};

AiProvidersSums aiProvidersSum(ServerTransaction& tx, const QString& tenantId, const QString& from, const QString& to)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/aiUsage").arg(tenantId);
    // Both bounds are included. Day keys are compared as text, which follows the calendar because
    // they run year, month, day with fixed widths.
    spec.filters.append({QStringLiteral("day"), cloud::FilterOp::GreaterOrEqual, from});
    spec.filters.append({QStringLiteral("day"), cloud::FilterOp::LessOrEqual, to});
    // Earliest day first, so if the limit is reached it is the latest days that are left out of
    // the sum.
    spec.orders.append({QStringLiteral("day"), false});
    spec.limit = kAiProvidersMaxEntries;
    AiProvidersSums s;
    for (const cloud::local::StoredDoc& doc : tx.query(spec)) {
        const QVariantMap& e = doc.data;
        // A missing or negative amount counts as zero here and below, so one odd entry cannot
        // lower a total.
        const double cost = std::max(0.0, number(e, QStringLiteral("costUsd")));
        if (text(e, QStringLiteral("kind")) == u"transcription") {
            ++s.transcriptions;
            s.transcriptionSeconds += std::max<qint64>(0, integer(e, QStringLiteral("seconds")));
            s.transcriptionCostUsd += cost;
            // A transcription stops here: it appears in neither the calls, the tokens, the
            // channels nor the providers.
            continue;
        }
        const qint64 in = std::max<qint64>(0, integer(e, QStringLiteral("inputTokens")));
        const qint64 out = std::max<qint64>(0, integer(e, QStringLiteral("outputTokens")));
        ++s.calls;
        s.inputTokens += in;
        s.outputTokens += out;
        s.cacheReadTokens += std::max<qint64>(0, integer(e, QStringLiteral("cacheReadTokens")));
        s.cacheWriteTokens += std::max<qint64>(0, integer(e, QStringLiteral("cacheWriteTokens")));
        s.costUsd += cost;
        // The first entry of a channel creates its pair at zero calls and zero cost, so no
        // separate check is needed. An entry without a channel is counted under "whatsapp".
        auto& channel = s.byChannel[text(e, QStringLiteral("channel"), QStringLiteral("whatsapp"))];
        ++channel.first;
        channel.second += cost;
        // A reference into the sums, so the lines below change the stored map itself. Reading a
        // field not yet there gives zero, which makes the first call count 1.
        QVariantMap& p = s.byProvider[text(e, QStringLiteral("provider"), QStringLiteral("Anthropic"))];
        p[QStringLiteral("calls")] = integer(p, QStringLiteral("calls")) + 1;
        p[QStringLiteral("costUsd")] = number(p, QStringLiteral("costUsd")) + cost;
        p[QStringLiteral("inputTokens")] = integer(p, QStringLiteral("inputTokens")) + in;
        p[QStringLiteral("outputTokens")] = integer(p, QStringLiteral("outputTokens")) + out;
        // Nested maps are read as copies, so the counter is taken out, raised and put back. Calls
        // answered by a, a and b end as a: 2, b: 1.
        QVariantMap models = map(p, QStringLiteral("models"));
        const QString model = text(e, QStringLiteral("model"), kAiProvidersDefaultModel);
        models[model] = integer(models, model) + 1;
        p[QStringLiteral("models")] = models;
    }
    return s;
}

// "from" and "to" as sent (day keys), else the period's bounds: "jour",
// "semaine" (from Monday), anything else the month, up to today.
QPair<QString, QString> aiProvidersBounds(const QVariantMap& data, const QString& period)
{
    // The day is the server's local one, so a period changes at local midnight and not at midnight
    // UTC.
    const QDate today = zerya::now().toLocalTime().date();
    QDate from(today.year(), today.month(), 1);
    if (period == u"jour")
        from = today;
    else if (period == u"semaine")
        from = today.addDays(-(today.dayOfWeek() - 1));
    QDate to = today;
    // Each bound sent replaces its default on its own. With "from" alone the period runs up to
    // today; with "to" alone it starts at the period's default first day.
    for (const auto& [key, into] : {std::pair{QStringLiteral("from"), &from}, std::pair{QStringLiteral("to"), &to}}) {
        const QString sent = args::optionalText(data, key);
        if (sent.isEmpty())
            continue;
        const QDate day = dateFromDayKey(sent);
        if (!day.isValid())
            throw HttpsError::invalidArgument(QStringLiteral("La date « %1 » n'est pas un jour (AAAA-MM-JJ).").arg(sent));
        *into = day;
    }
    // Checked after both replacements, because a sent bound can conflict with a default one: a
    // lone "to" in last month, against the first of this month, is refused. Equal bounds are fine
    // and mean a single day.
    if (to < from)
        throw HttpsError::invalidArgument(QStringLiteral("La fin de la période précède son début."));
    return {dayKey(from), dayKey(to)};
}

QVariantMap aiProvidersUsageMap(const AiProvidersSums& s, const QString& periodKey)
{
    // The pairs become named fields, as the answer can carry only variant values.
    QVariantMap byChannel;
    for (auto it = s.byChannel.cbegin(); it != s.byChannel.cend(); ++it)
        byChannel.insert(it.key(), QVariantMap{{QStringLiteral("calls"), it.value().first},
                                               {QStringLiteral("costUsd"), it.value().second}});
    QVariantMap byProvider;
    for (auto it = s.byProvider.cbegin(); it != s.byProvider.cend(); ++it)
        byProvider.insert(it.key(), it.value());
    return {{QStringLiteral("periodKey"), periodKey},
            {QStringLiteral("calls"), s.calls},
            {QStringLiteral("inputTokens"), s.inputTokens},
            {QStringLiteral("outputTokens"), s.outputTokens},
            {QStringLiteral("cacheReadTokens"), s.cacheReadTokens},
            {QStringLiteral("cacheWriteTokens"), s.cacheWriteTokens},
            {QStringLiteral("costUsd"), s.costUsd},
            {QStringLiteral("transcriptions"), s.transcriptions},
            {QStringLiteral("transcriptionSeconds"), s.transcriptionSeconds},
            {QStringLiteral("transcriptionCostUsd"), s.transcriptionCostUsd},
            {QStringLiteral("byChannel"), byChannel},
            {QStringLiteral("byProvider"), byProvider}};
}

// The model the workspace's agent really answers with: the active
// conversation provider's for the whole platform, else its own, else the default.
QString aiProvidersEffectiveModel(const std::optional<QVariantMap>& active, const QVariantMap& aiConfig)
{
    // An active provider without a model does not count, and the workspace's own choice applies.
    if (active && !text(*active, QStringLiteral("model")).isEmpty())
        return text(*active, QStringLiteral("model"));
    const QString own = text(aiConfig, QStringLiteral("model"));
    return own.isEmpty() ? kAiProvidersDefaultModel : own;
}

QVariant aiProvidersUsageReport(CallContext& ctx)
{
    // Naming one's own workspace is the same as naming none. Only another one requires the super
    // administrator, and that is settled before its document is read.
    const QString asked = args::optionalText(ctx.data(), QStringLiteral("tenantId")).trimmed();
    QString tenantId = ctx.caller().tenantId;
    if (!asked.isEmpty() && asked != tenantId) {
        if (!ctx.caller().isSuperAdmin())
            throw HttpsError::permissionDenied(
                QStringLiteral("Seul le super administrateur lit la consommation d'une autre entreprise."));
        tenantId = asked;
    }
    // The identifier is joined to a path below, where a slash would point to another document than
    // a workspace.
    if (tenantId.isEmpty() || tenantId.contains(QLatin1Char('/')))
        throw HttpsError::permissionDenied(QStringLiteral("Aucune entreprise."));
    ctx.requireAdmin();
    const std::optional<QVariantMap> workspace = ctx.tx().get(QStringLiteral("tenants/") + tenantId);
    if (!workspace)
        throw HttpsError::notFound(QStringLiteral("Cette entreprise n'existe pas."));

    // With a bound sent and no period named, the period is labelled "perso". That word is not one
    // the bounds know, so the side left out takes the month's default.
    const bool ranged = !args::optionalText(ctx.data(), QStringLiteral("from")).isEmpty() ||
                        !args::optionalText(ctx.data(), QStringLiteral("to")).isEmpty();
    const QString period = args::optionalText(ctx.data(), QStringLiteral("period"),
                                              ranged ? QStringLiteral("perso") : QStringLiteral("mois"));
    const auto [from, to] = aiProvidersBounds(ctx.data(), period);
    const AiProvidersSums sums = aiProvidersSum(ctx.tx(), tenantId, from, to);
    const QVariantMap aiConfig = map(*workspace, QStringLiteral("aiConfig"));
    const std::optional<QVariantMap> active = aiProvidersActive(ctx.tx(), QStringLiteral("texte"));

    QVariantMap parTenant{{QStringLiteral("enabled"), aiProvidersTrue(aiConfig, QStringLiteral("enabled"))}};
    // Left out when the workspace has chosen no model, which lets the reader tell a choice of its
    // own from the effective model given beside it.
    if (const QString own = text(aiConfig, QStringLiteral("model")); !own.isEmpty())
        parTenant.insert(QStringLiteral("model"), own);
    // The active provider's models when it lists some. Without an active provider, or with one
    // whose list is empty, the fixed list is offered, so the choice is never empty.
    const QStringList modeles = active && !stringList(*active, QStringLiteral("models")).isEmpty()
                                    ? stringList(*active, QStringLiteral("models"))
                                    : aiProvidersHistoricModels();
    // The client-record fields a template variable may take.
    static const char* const kSources[][2] = {
        {"contactName", "Nom du contact"},
        {"entreprise", "Nom de son entreprise"},
        {"idmClient", "Identifiant Dosra"},
        {"montantAbonnement", "Montant mensuel"},
        {"finAbonnement", "Date de fin d'abonnement"},
    };
    QVariantList sources;
    for (const auto& [cle, quoi] : kSources)
        sources << QVariantMap{{QStringLiteral("cle"), QString::fromLatin1(cle)},
                               {QStringLiteral("quoi"), QString::fromUtf8(quoi)}};
    return QVariantMap{
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("usage"), aiProvidersUsageMap(sums, period)},
        {QStringLiteral("effectif"), QVariantMap{{QStringLiteral("model"), aiProvidersEffectiveModel(active, aiConfig)}}},
        {QStringLiteral("parTenant"), parTenant},
        {QStringLiteral("transcription"),
         QVariantMap{{QStringLiteral("actif"), aiProvidersTrue(aiConfig, QStringLiteral("transcribeAudio"))}}},
        {QStringLiteral("modeles"), asVariantList(modeles)},
        {QStringLiteral("templates"), list(aiConfig, QStringLiteral("templates"))},
        {QStringLiteral("sources"), sources}};
}

// The operator's console ------------------------------------------------------------------

QVariant aiProvidersOverview(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    // By default the last 30 days, today included.
    QVariantMap bounds = ctx.data();
    const QDate today = zerya::now().toLocalTime().date();
    // 29 days back plus today make 30. The default is put in before the bounds are worked out,
    // which would otherwise start at the first of the month.
    if (args::optionalText(bounds, QStringLiteral("from")).isEmpty())
        bounds.insert(QStringLiteral("from"), dayKey(today.addDays(-29)));
    const auto [from, to] = aiProvidersBounds(bounds, {});
    const std::optional<QVariantMap> active = aiProvidersActive(ctx.tx(), QStringLiteral("texte"));

    QVariantList tenants;
    double totalUsd = 0;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(QStringLiteral("tenants"))) {
        // One query per workspace, each with its own limit on entries, so the time this takes
        // grows with the number of workspaces and the length of the period.
        const AiProvidersSums s = aiProvidersSum(ctx.tx(), doc.id, from, to);
        const QVariantMap aiConfig = map(doc.data, QStringLiteral("aiConfig"));
        // Conversations and transcriptions together, unlike the workspace report, which gives them
        // apart. The calls shown beside it still leave transcriptions out.
        const double cost = s.costUsd + s.transcriptionCostUsd;
        totalUsd += cost;
        QString name = text(doc.data, QStringLiteral("displayName"));
        // The display name, else the name, else the identifier, so that a row always has something
        // to show.
        if (name.isEmpty())
            name = text(doc.data, QStringLiteral("name"), doc.id);
        tenants << QVariantMap{{QStringLiteral("tenantId"), doc.id},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("enabled"), aiProvidersTrue(aiConfig, QStringLiteral("enabled"))},
                               {QStringLiteral("model"), aiProvidersEffectiveModel(active, aiConfig)},
                               {QStringLiteral("calls"), s.calls},
                               {QStringLiteral("totalTokens"), s.totalTokens()},
                               {QStringLiteral("costUsd"), cost},
                               {QStringLiteral("transcriptions"), s.transcriptions}};
    }
    // The costliest first.
    std::stable_sort(tenants.begin(), tenants.end(), [](const QVariant& a, const QVariant& b) {
        return number(a.toMap(), QStringLiteral("costUsd")) > number(b.toMap(), QStringLiteral("costUsd"));
    });
    return QVariantMap{{QStringLiteral("from"), from},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("totalUsd"), totalUsd},
                       {QStringLiteral("tenants"), tenants}};
}

QVariant aiProvidersSetTenantAi(CallContext& ctx)
{
    aiProvidersRequireOperator(ctx);
    const QVariantMap& data = ctx.data();
    const QString tenantId = args::documentId(data, QStringLiteral("tenantId"), QStringLiteral("L'entreprise"));
    const QString path = QStringLiteral("tenants/") + tenantId;
    if (!ctx.tx().exists(path))
        throw HttpsError::notFound(QStringLiteral("Cette entreprise n'existe pas."));
    // Changes are gathered first and written in a single update, so a wrong value further down
    // refuses the whole call. Only the settings sent are gathered: an absent one stays as it is.
    QVariantMap fields;
    for (const QString& key : {QStringLiteral("enabled"), QStringLiteral("transcribeAudio")}) {
        if (!data.contains(key))
            continue;
        // Numbers and texts are refused rather than converted: the settings are read back
        // strictly, and a stored 1 or "true" would count as off.
        if (data.value(key).typeId() != QMetaType::Bool)
            throw HttpsError::invalidArgument(QStringLiteral("« %1 » doit valoir vrai ou faux.").arg(key));
        // The dotted key aims at one entry inside aiConfig, leaving the rest of the agent's
        // configuration in place.
        fields.insert(QStringLiteral("aiConfig.") + key, data.value(key).toBool());
    }
    if (data.contains(QStringLiteral("model"))) {
        const QString model = args::optionalText(data, QStringLiteral("model")).trimmed();
        // Empty: the platform's default model again.
        fields.insert(QStringLiteral("aiConfig.model"), model.isEmpty() ? cloud::FieldValue::deleteField() : QVariant(model));
    }
    // The list sent replaces the stored one as a whole, so a template missing from it is withdrawn
    // and an empty list removes them all.
    if (data.contains(QStringLiteral("templates"))) {
        QVariantList templates;
        QStringList names;
        for (const QVariant& item : args::list(data, QStringLiteral("templates"), 200, QStringLiteral("Les modèles"))) {
            const QVariantMap t = asMap(item);
            const QString name = text(t, QStringLiteral("name")).trimmed();
            if (name.isEmpty())
                throw HttpsError::invalidArgument(QStringLiteral("Chaque modèle déclaré porte son nom chez Meta."));
            // A repeated name is skipped without an error and the first declaration wins, whatever
            // the later one says.
            if (names.contains(name))
                continue;
            names << name;
            QVariantMap decl{{QStringLiteral("name"), name},
                             {QStringLiteral("lang"), text(t, QStringLiteral("lang"), QStringLiteral("fr"))},
                             {QStringLiteral("description"), text(t, QStringLiteral("description"))},
                             {QStringLiteral("params"), asVariantList(stringList(t, QStringLiteral("params")))}};
            // Stored only when given, so the field's presence alone tells that the template's
            // button takes a parameter.
            if (const QString button = text(t, QStringLiteral("buttonUrlParam")); !button.isEmpty())
                decl.insert(QStringLiteral("buttonUrlParam"), button);
            templates << decl;
        }
        fields.insert(QStringLiteral("aiConfig.templates"), templates);
    }
    // A call that names no known setting writes nothing and still answers ok.
    if (!fields.isEmpty())
        ctx.tx().update(path, fields);
    return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

// The only way into the handlers above, which are local to this unit. The names are what callers
// send, so renaming one breaks them even though the code still builds.
void addAiProviderFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("listAiProviders"), aiProvidersList);
    table.add(QStringLiteral("saveAiProvider"), aiProvidersSave);
    table.add(QStringLiteral("deleteAiProvider"), aiProvidersDelete);
    table.add(QStringLiteral("activateAiProvider"), aiProvidersActivate);
    table.add(QStringLiteral("deactivateAiProviders"), aiProvidersDeactivate);
    // Registered apart from the others because it returns a wait to run off the worker instead of
    // a finished answer.
    table.addOutside(QStringLiteral("testAiProvider"), aiProvidersTest);
    table.add(QStringLiteral("aiUsageReport"), aiProvidersUsageReport);
    table.add(QStringLiteral("superAiOverview"), aiProvidersOverview);
    table.add(QStringLiteral("superSetTenantAi"), aiProvidersSetTenantAi);
}

} // namespace zerya::server
