// The ad report of one branch over a period ("cityAdReport"), read from
// what the workspace holds:
// - the branch's discussions are its conversations (by their trimmed
//   "city"), blocked ones left out; those with a message in the period count;
// - messages in: incoming messages of the period; replies: outgoing ones
//   that are neither notices ("system") nor failed, the agent's own by their
//   "agentName" (trimmed, case ignored);
// - a response time runs from the first incoming message after a reply (or
//   the start of the period) to the next reply within the period;
// - unread: the branch's unread counts as they stand now, whatever the period;
// - calls: this server stores none, so they stay 0;
// - sales (sales and invoices) and demonstrations are the branch's
//   operations created in the period; the promoted product is matched by its
//   identifier, else by its name; a sale's amounts are what was collected on
//   it, a demonstration's its total.
// Every discussion is read, so nothing is sampled. The agent's hours and the
// branch's offset are checked but narrow nothing here.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/money.h"

#include "base/ordered_map.h"
#include "base/values.h"
#include "common/models/field_operation.h"
#include "common/models/record_reading.h"

#include <algorithm>

namespace zerya::server {

namespace {

using CityAdCents = OrderedMap<QString, qint64>;

// The workspace the report reads: the caller's own, another only for the
// platform's operator.
QString cityAdWorkspace(CallContext& ctx)
{
    const QString named = args::optionalText(ctx.data(), QStringLiteral("tenantId")).trimmed();
    if (named.isEmpty() || named == ctx.caller().tenantId)
        return ctx.tenant();
    if (!ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    const QString id = args::documentId(ctx.data(), QStringLiteral("tenantId"), QStringLiteral("L'entreprise"));
    if (!ctx.tx().exists(QStringLiteral("tenants/") + id))
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));
    return id;
}

QDateTime cityAdBound(const QVariantMap& data, const QString& key)
{
    const std::optional<QDateTime> at = args::moment(data, key);
    if (!at)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    return *at;
}

std::optional<QDateTime> cityAdTime(const QVariantMap& data, const QString& key)
{
    return models::reading::cloudTimestamp(data.value(key));
}

QString cityAdFold(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

bool cityAdIsReply(const QVariantMap& message)
{
    return values::asText(message.value(QStringLiteral("direction"))) == u"outgoing" &&
           values::asText(message.value(QStringLiteral("type"))) != u"system" &&
           values::asText(message.value(QStringLiteral("status"))) != u"failed";
}

// The promoted product by its identifier, else by its name; neither: no line.
bool cityAdLineIs(const models::OperationLine& line, const QString& productId, const QString& productName)
{
    const QString id = productId.trimmed();
    if (!id.isEmpty())
        return line.productId.trimmed() == id;
    const QString name = cityAdFold(productName);
    return !name.isEmpty() && cityAdFold(line.name) == name;
}

void cityAdAdd(CityAdCents& into, const models::MontantsParDevise& amounts)
{
    for (const QString& code : amounts.keys())
        into[code] += toCents(amounts.value(code));
}

QVariantMap cityAdAmounts(const CityAdCents& cents)
{
    QVariantMap out;
    for (const QString& code : cents.keys())
        out.insert(code, fromCents(cents.value(code)));
    return out;
}

QVariant cityAdReport(CallContext& ctx)
{
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied();
    const QString tenantId = cityAdWorkspace(ctx);
    const QVariantMap& data = ctx.data();
    const QString city = args::requiredText(data, QStringLiteral("city"), QStringLiteral("La succursale")).trimmed();
    const QDateTime from = cityAdBound(data, QStringLiteral("from"));
    const QDateTime to = cityAdBound(data, QStringLiteral("to"));
    if (to < from)
        throw HttpsError::invalidArgument(QStringLiteral("La période est invalide."));
    const QString productId = args::optionalText(data, QStringLiteral("productId"));
    const QString productName = args::optionalText(data, QStringLiteral("productName"));
    const QString agent = cityAdFold(args::optionalText(data, QStringLiteral("agentName")));
    args::integer(data, QStringLiteral("startHour"), 0, 0, 24, QStringLiteral("L'heure de début"));
    args::integer(data, QStringLiteral("endHour"), 0, 0, 24, QStringLiteral("L'heure de fin"));
    args::integer(data, QStringLiteral("utcOffsetHours"), 1, -12, 14, QStringLiteral("Le décalage horaire"));
    const QString base = QStringLiteral("tenants/") + tenantId;

    qint64 conversations = 0;
    qint64 messagesIn = 0;
    qint64 repliesOut = 0;
    qint64 repliesMine = 0;
    qint64 unreadMessages = 0;
    qint64 unreadConversations = 0;
    QList<qint64> waits; // seconds
    for (const auto& doc : ctx.tx().list(base + QStringLiteral("/conversations"))) {
        const QVariantMap& c = doc.data;
        if (values::asText(c.value(QStringLiteral("city"))).trimmed() != city ||
            models::reading::isTrue(c.value(QStringLiteral("blocked"))))
            continue;
        const qint64 unread = values::asInteger(c.value(QStringLiteral("unreadCount")));
        if (unread > 0 || models::reading::isTrue(c.value(QStringLiteral("hasUnread")))) {
            unreadMessages += std::max<qint64>(unread, 1);
            ++unreadConversations;
        }
        const std::optional<QDateTime> last = cityAdTime(c, QStringLiteral("lastMessageTime"));
        if (last && *last < from)
            continue; // nothing in the period

        cloud::QuerySpec spec;
        spec.collectionPath = doc.path + QStringLiteral("/messages");
        spec.filters = {{QStringLiteral("timestamp"), cloud::FilterOp::GreaterOrEqual, from},
                        {QStringLiteral("timestamp"), cloud::FilterOp::LessOrEqual, to}};
        spec.orders = {{QStringLiteral("timestamp"), false}};
        const QList<cloud::local::StoredDoc> messages = ctx.tx().query(spec);
        if (!messages.isEmpty())
            ++conversations;
        std::optional<QDateTime> waitingSince;
        for (const auto& message : messages) {
            const QVariantMap& m = message.data;
            const std::optional<QDateTime> at = cityAdTime(m, QStringLiteral("timestamp"));
            if (!at)
                continue;
            if (values::asText(m.value(QStringLiteral("direction")), QStringLiteral("incoming")) == u"incoming") {
                ++messagesIn;
                if (!waitingSince)
                    waitingSince = at;
                continue;
            }
            if (!cityAdIsReply(m))
                continue;
            ++repliesOut;
            if (!agent.isEmpty() && cityAdFold(values::asText(m.value(QStringLiteral("agentName")))) == agent)
                ++repliesMine;
            if (waitingSince) {
                waits.append(waitingSince->secsTo(*at));
                waitingSince.reset();
            }
        }
    }

    QVariant average;
    QVariant median;
    if (!waits.isEmpty()) {
        std::sort(waits.begin(), waits.end());
        qint64 sum = 0;
        for (qint64 w : waits)
            sum += w;
        average = sum / qint64(waits.size());
        const qsizetype mid = waits.size() / 2;
        median = waits.size() % 2 ? waits.at(mid) : (waits.at(mid - 1) + waits.at(mid)) / 2;
    }

    qint64 sales = 0;
    qint64 qte = 0;
    qint64 demos = 0;
    qint64 salesAll = 0;
    qint64 demosAll = 0;
    CityAdCents salesCents;
    CityAdCents demoCents;
    cloud::QuerySpec period;
    period.collectionPath = base + QStringLiteral("/operations");
    period.filters = {{QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, from},
                      {QStringLiteral("createdAt"), cloud::FilterOp::LessOrEqual, to}};
    for (const auto& doc : ctx.tx().query(period)) {
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue; // a record the application could not read either
        }
        if (op.city.trimmed() != city)
            continue;
        qint64 promotedQte = 0;
        bool promoted = false;
        for (const models::OperationLine& line : std::as_const(op.lines)) {
            if (cityAdLineIs(line, productId, productName)) {
                promoted = true;
                promotedQte += line.qte;
            }
        }
        if (op.kind == models::OperationKind::demo) {
            ++demosAll;
            if (promoted) {
                ++demos;
                cityAdAdd(demoCents, op.totalsByCurrency());
            }
            continue;
        }
        ++salesAll;
        if (promoted) {
            ++sales;
            qte += promotedQte;
            cityAdAdd(salesCents, op.paidByCurrency());
        }
    }

    const QVariantMap product{
        {QStringLiteral("productId"), productId},
        {QStringLiteral("productName"), productName},
        {QStringLiteral("sales"), sales},
        {QStringLiteral("qte"), qte},
        {QStringLiteral("demos"), demos},
        {QStringLiteral("salesAmounts"), cityAdAmounts(salesCents)},
        {QStringLiteral("demoAmounts"), cityAdAmounts(demoCents)},
        {QStringLiteral("salesAll"), salesAll},
        {QStringLiteral("demosAll"), demosAll},
    };
    return QVariantMap{
        {QStringLiteral("city"), city},
        {QStringLiteral("conversations"), conversations},
        {QStringLiteral("messagesIn"), messagesIn},
        {QStringLiteral("callsIn"), 0},
        {QStringLiteral("callsAnswered"), 0},
        {QStringLiteral("callsMissed"), 0},
        {QStringLiteral("repliesOut"), repliesOut},
        {QStringLiteral("repliesMine"), repliesMine},
        {QStringLiteral("unreadMessages"), unreadMessages},
        {QStringLiteral("unreadConversations"), unreadConversations},
        {QStringLiteral("responseAvgSec"), average},
        {QStringLiteral("responseMedianSec"), median},
        {QStringLiteral("sampled"), false},
        {QStringLiteral("product"), product},
    };
}

} // namespace

void addCityAdReportFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("cityAdReport"), &cityAdReport);
}

} // namespace zerya::server
