/*
 * Answers the calls behind bulk messages to clients: counting and previewing an audience, sending
 * a template batch by batch, showing one campaign, and listing who bought a product. Counting,
 * previewing and starting a broadcast turn the request into the same AudienceQuery, add the
 * caller's scope as ownerUid, and hand it to campaigns::selectAudience, so the three agree on who
 * is targeted. A broadcast then fixes its recipients in a campaign record, and later calls
 * carrying that campaignId only continue it. The buyers list takes another path: it reads
 * operations directly and groups them by client. Access is checked inside the handlers, except for
 * the campaign detail, which is restricted at registration.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/ids.h"
#include "base/values.h"
#include "common/models/field_operation.h"
#include "common/models/record_reading.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"

#include <QSet>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Upper bound on the conversations a preview can page through; counts may go beyond it, and the
// reply then says capped.
constexpr int kCampaignsPreviewCap = 4000;
// Bound on the phones list of one request, handed to args::textList.
constexpr int kCampaignsMaxNumbers = 50000;
// Bound on the clients, not the sales, that productBuyers returns.
constexpr int kCampaignsBuyersLimit = 2000;

// Who may reach the workspace's clients in bulk, and which of them: a sales
// agent only the conversations assigned to them (as their inbox shows), the
// clock-in station account nobody.
QString campaignsSenderScope(CallContext& ctx)
{
    // The role is tested before anything is selected or sent. An empty result means the query gets
    // no owner; only the commercial role gets its own uid back.
    ctx.tenant();
    const QString& role = ctx.caller().role;
    if (role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne peut pas écrire aux clients."));
    return role == u"commercial" ? ctx.caller().uid : QString();
}

// Reads an optional age in days. The default of -1 stands for "no limit" and becomes nullopt,
// whereas 0 is a real value and is kept, so callers must test the optional and not compare with
// zero.
std::optional<int> campaignsDays(const QVariantMap& data, const QString& key, const QString& label)
{
    const qint64 days = args::integer(data, key, -1, -1, 36500, label);
    return days >= 0 ? std::optional<int>(int(days)) : std::nullopt;
}

// The audience filters as the send screens put them.
campaigns::AudienceQuery campaignsAudienceArgs(const QVariantMap& data)
{
    // ownerUid is left unset here: each caller must fill it from campaignsSenderScope before
    // selecting, or an agent's query would not carry their restriction.
    campaigns::AudienceQuery q;
    q.stages = args::textList(data, QStringLiteral("stages"), QStringLiteral("Les étapes"), 200);
    // A single stage may come beside the list and is merged without duplicates: stages A, B with
    // stage B stays A, B, while stage C gives A, B, C.
    const QString stage = args::optionalText(data, QStringLiteral("stage"));
    if (!stage.isEmpty() && !q.stages.contains(stage))
        q.stages << stage;
    q.city = args::optionalText(data, QStringLiteral("city"));
    q.minDays = campaignsDays(data, QStringLiteral("minDaysOld"), QStringLiteral("L'ancienneté minimale"));
    q.maxDays = campaignsDays(data, QStringLiteral("maxDaysOld"), QStringLiteral("L'ancienneté maximale"));
    q.tzOffsetMinutes = campaigns::tzOffsetArgument(data);
    q.followUpDue = args::flag(data, QStringLiteral("followUpDue"));
    q.phones = args::textList(data, QStringLiteral("phones"), QStringLiteral("Les numéros"), kCampaignsMaxNumbers);
    // With the due follow-ups, numbers narrow them down; alone, they are the audience.
    q.fromNumbers = !q.phones.isEmpty() && !q.followUpDue;
    // One usable number is enough to go on, so a list mixing good and bad entries is accepted. A
    // list with none is refused here, with a clear message, instead of ending as an empty
    // audience.
    if (q.fromNumbers) {
        bool anyNumber = false;
        for (const QString& p : std::as_const(q.phones))
            anyNumber = anyNumber || !campaigns::phoneDigits(p).isEmpty();
        if (!anyNumber)
            throw HttpsError::invalidArgument(QStringLiteral("Aucun numéro valide dans la liste (8 chiffres au moins)."));
    }
    return q;
}

// Picks the first name that is not blank: the one in the request, then the profile's displayName,
// then the caller's email.
QString campaignsDisplayName(CallContext& ctx, const QString& given)
{
    if (!given.trimmed().isEmpty())
        return given.trimmed();
    const QString name = text(ctx.profile(), QStringLiteral("displayName")).trimmed();
    return name.isEmpty() ? ctx.caller().email : name;
}

// A record's dates as whole seconds: the application reads numbers there
// as seconds since the epoch.
QVariant campaignsSeconds(const QVariant& v)
{
    // Fractions of a second are dropped: 1970-01-01T00:01:30.500 UTC becomes 90.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toSecsSinceEpoch();
    // Maps and lists are rebuilt recursively, so a date nested at any depth in them is converted
    // too. The work is done on a copy, which leaves the caller's record with its original dates.
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap out = v.toMap();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = campaignsSeconds(it.value());
        return out;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList out = v.toList();
        for (QVariant& item : out)
            item = campaignsSeconds(item);
        return out;
    }
    // Other types pass through unchanged, numbers included, so a field already stored in seconds
    // keeps its value.
    return v;
}

// Shared by the count and the preview so that both replies use the same keys; the preview then
// overwrites "total" with its own meaning.
QVariantMap campaignsAudienceCounts(const campaigns::Audience& a)
{
    return {{QStringLiteral("total"), a.total},
            {QStringLiteral("filtered"), a.filtered},
            {QStringLiteral("lost"), a.lost},
            {QStringLiteral("workers"), a.workers},
            {QStringLiteral("noDate"), a.noDate},
            {QStringLiteral("net"), a.net}};
}

QVariant campaignsCountConversations(CallContext& ctx)
{
    // The filters are validated first, then the scope is added. AudienceDetail::Counts is enough
    // because the reply carries figures and no rows.
    campaigns::AudienceQuery query = campaignsAudienceArgs(ctx.data());
    query.ownerUid = campaignsSenderScope(ctx);
    const campaigns::Audience audience = campaigns::selectAudience(ctx.tx(), ctx.tenant(), query, zerya::now(),
                                                                   campaigns::AudienceDetail::Counts, &ctx.env());
    return campaignsAudienceCounts(audience);
}

QVariant campaignsPreviewAudience(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString channel = args::optionalText(data, QStringLiteral("channel"), QStringLiteral("whatsapp"));
    if (channel != u"whatsapp" && channel != u"email")
        throw HttpsError::invalidArgument(QStringLiteral("Canal inconnu : « %1 ».").arg(channel));
    // Pages count from zero. The bounds also keep the index arithmetic below within an int: the
    // largest product is 1000001 * 100, about 100 million.
    const int page = int(args::integer(data, QStringLiteral("page"), 0, 0, 1000000, QStringLiteral("La page")));
    const int pageSize =
        int(args::integer(data, QStringLiteral("pageSize"), 10, 1, 100, QStringLiteral("La taille de page")));
    campaigns::AudienceQuery query = campaignsAudienceArgs(data);
    // "all" drops the stage filter only; city, age, numbers and due follow-ups still apply.
    if (args::flag(data, QStringLiteral("all")))
        query.stages.clear();
    // For the email channel the selection itself asks for conversations with an address, so the
    // counts and the number of pages follow the channel as well as the rows.
    query.withEmailOnly = channel == u"email";
    query.ownerUid = campaignsSenderScope(ctx);
    // Only the conversations up to the page are put in order, and the page's read.
    const campaigns::Audience audience =
        campaigns::selectAudience(ctx.tx(), ctx.tenant(), query, zerya::now(), campaigns::AudienceDetail::Ids,
                                  &ctx.env(), std::min<qsizetype>(qsizetype(page + 1) * pageSize, kCampaignsPreviewCap));

    // The page count covers the capped list, rounded up: 41 conversations at 10 per page give (41
    // + 9) / 10 = 5 pages. An empty audience still gives 1, so the reader has a page to stand on.
    const int listed = int(std::min<qsizetype>(audience.net, kCampaignsPreviewCap));
    const int pages = std::max(1, (listed + pageSize - 1) / pageSize);
    QVariantList rows;
    // Three bounds hold the index: the capped total, the end of the page, and the ids really
    // returned, which may be fewer than net because of the limit passed above. A page past the end
    // simply yields no rows.
    for (int i = page * pageSize; i < std::min<qsizetype>(std::min(listed, (page + 1) * pageSize), audience.ids.size()); ++i) {
        const QString& id = audience.ids.at(i);
        campaigns::Recipient r;
        // When the selection brought full recipients, one for each id, they are used as they are.
        // Otherwise only this page's conversations are read, one by one, and the age comes from
        // audience.days, which shares its index with ids.
        if (audience.recipients.size() == audience.ids.size()) {
            r = audience.recipients.at(i);
        } else {
            const std::optional<QVariantMap> doc =
                ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + id));
            if (!doc)
                continue; // never: the book follows every commit
            r = campaigns::recipientOf(id, *doc);
            r.days = audience.days.at(i);
        }
        QVariantMap row{{QStringLiteral("id"), r.conversationId},
                        {QStringLiteral("entreprise"), r.entreprise},
                        {QStringLiteral("contactName"), r.contactName},
                        {QStringLiteral("phone"), r.phone},
                        {QStringLiteral("email"), r.email}};
        // The key is left out when there is no known age, so a reader can tell "unknown" from 0
        // days.
        if (r.days)
            row.insert(QStringLiteral("days"), *r.days);
        rows << row;
    }
    QVariantMap reply = campaignsAudienceCounts(audience);
    // Replaces the "total" set by campaignsAudienceCounts: here it is the net audience, the one
    // the rows come from. With 5000 net and 10 per page, total is 5000, pages is 400 and capped is
    // true; at exactly 4000, capped is false.
    reply.insert(QStringLiteral("total"), audience.net);
    reply.insert(QStringLiteral("rows"), rows);
    reply.insert(QStringLiteral("page"), page);
    reply.insert(QStringLiteral("pageSize"), pageSize);
    reply.insert(QStringLiteral("pages"), pages);
    reply.insert(QStringLiteral("capped"), audience.net > kCampaignsPreviewCap);
    return reply;
}

// Reads what to send, as opposed to whom. It runs for every batch, a continued campaign included,
// so the caller must pass the template fields again each time.
campaigns::TemplateSend campaignsTemplateArgs(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    campaigns::TemplateSend send;
    send.templateName = args::requiredText(data, QStringLiteral("templateName"), QStringLiteral("Le modèle"));
    send.templateLang = args::optionalText(data, QStringLiteral("templateLang"), QStringLiteral("fr"));
    // The default above serves a request without the key; this covers one that sends it empty,
    // since the approval lookup needs a language.
    if (send.templateLang.isEmpty())
        send.templateLang = QStringLiteral("fr");
    send.params = args::textList(data, QStringLiteral("params"), QStringLiteral("Les variables"), 20);
    send.renderedBody = args::optionalText(data, QStringLiteral("renderedBody"));
    send.header = args::optionalText(data, QStringLiteral("header"));
    send.footer = args::optionalText(data, QStringLiteral("footer"));
    send.buttons = args::textList(data, QStringLiteral("buttons"), QStringLiteral("Les boutons"), 10);
    send.headerImageUrl = args::optionalText(data, QStringLiteral("headerImageUrl"));
    // An empty value means no header image. The prefix test is case sensitive and refuses relative
    // paths and other schemes.
    if (!send.headerImageUrl.isEmpty() && !send.headerImageUrl.startsWith(u"https://")
        && !send.headerImageUrl.startsWith(u"http://"))
        throw HttpsError::invalidArgument(QStringLiteral("L'image d'en-tête doit être une adresse http(s)."));
    send.agentName = campaignsDisplayName(ctx, args::optionalText(data, QStringLiteral("createdByName")));
    send.tagWithStage = args::optionalText(data, QStringLiteral("tagWithStage"));
    // The same flag that selects the due follow-ups in campaignsAudienceArgs, so a send aimed at
    // them also asks for the follow-up to be advanced.
    send.advanceFollowUp = args::flag(data, QStringLiteral("followUpDue"));
    return send;
}

// As the platform would: only an approved template of the account leaves.
void campaignsRequireApproved(ServerTransaction& tx, const QString& tenantId, const campaigns::TemplateSend& send)
{
    // The inner call finds the template by name and language; its result is what the given
    // parameters are then held against.
    requireTemplateParameters(requireApprovedWhatsappTemplate(tx, tenantId, send.templateName, send.templateLang),
                              send.params);
}

void campaignsRequireStage(ServerTransaction& tx, const QString& tenantId, const QString& stage)
{
    // The stored name is trimmed before an exact, case-sensitive comparison. Checking the tag
    // before the send keeps conversations from being marked with a stage the workspace does not
    // have.
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId))) {
        if (text(doc.data, QStringLiteral("name")).trimmed() == stage)
            return;
    }
    throw HttpsError::invalidArgument(QStringLiteral("Étape inconnue : « %1 ».").arg(stage));
}

QVariant campaignsBroadcastTemplate(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    // Called before the branch so that the role check covers later batches too, even though the
    // owner itself is only used when a campaign starts.
    const QString owner = campaignsSenderScope(ctx);
    const QString tenantId = ctx.tenant();
    const campaigns::TemplateSend send = campaignsTemplateArgs(ctx);
    const int batchSize =
        int(args::integer(data, QStringLiteral("batchSize"), 300, 1, 500, QStringLiteral("La taille du lot")));
    const QString given = args::optionalText(data, QStringLiteral("campaignId"));
    // Approval and stage are checked before a campaign is created or a message queued, and again
    // on each batch, since either may have changed in between.
    campaignsRequireApproved(ctx.tx(), tenantId, send);
    if (!send.tagWithStage.isEmpty())
        campaignsRequireStage(ctx.tx(), tenantId, send.tagWithStage);

    QString campaignId;
    // The request's audience filters are not read on this path, so changing them between two
    // batches has no effect on who receives the campaign.
    if (!given.isEmpty()) {
        // The next batch of a campaign under way: its recipients were chosen at its start.
        campaignId = args::documentId(data, QStringLiteral("campaignId"), QStringLiteral("La campagne"));
        const std::optional<QVariantMap> campaign = ctx.tx().get(campaigns::campaignPath(tenantId, campaignId));
        if (!campaign)
            throw HttpsError::notFound(QStringLiteral("Campagne introuvable."));
        // A campaign stands for one template; without this, a batch could send another one under
        // the same record and mix their figures.
        if (text(*campaign, QStringLiteral("templateName")) != send.templateName)
            throw HttpsError::invalidArgument(QStringLiteral("Cette campagne n'envoie pas ce modèle."));
        // Continuing belongs to whoever started the campaign, compared by uid, or to an admin.
        if (!ctx.caller().isAdmin() && text(*campaign, QStringLiteral("byUid")) != ctx.caller().uid)
            throw HttpsError::permissionDenied(QStringLiteral("Cette campagne a été lancée par quelqu'un d'autre."));
    } else {
        campaigns::AudienceQuery query = campaignsAudienceArgs(data);
        query.ownerUid = owner;
        const campaigns::Audience audience = campaigns::selectAudience(ctx.tx(), tenantId, query, zerya::now());
        // No campaign is recorded for an empty audience, and this reply has no campaignId: a
        // caller must not count on finding one when queued is 0.
        if (audience.recipients.isEmpty())
            return QVariantMap{{QStringLiteral("queued"), 0}, {QStringLiteral("sent"), 0}, {QStringLiteral("remaining"), 0}};
        QStringList ids;
        ids.reserve(audience.recipients.size());
        for (const campaigns::Recipient& r : audience.recipients)
            ids << r.conversationId;
        campaigns::CampaignStart start;
        start.templateName = send.templateName;
        start.templateLang = send.templateLang;
        start.audience = campaigns::describeAudience(query);
        start.city = query.city;
        start.recipients = ids.size();
        start.noDate = audience.noDate;
        start.byUid = ctx.caller().uid;
        start.byName = send.agentName;
        start.source = QStringLiteral("broadcast");
        campaignId = newUuid();
        // The ids are stored with the campaign at this point. That frozen list is what lets a
        // later call go on from the campaignId alone.
        campaigns::createCampaign(ctx.tx(), tenantId, campaignId, start, ids);
    }

    // Both paths meet here: the first batch goes out in the same call that creates the campaign,
    // and the caller comes back with the campaignId while "remaining" is above 0.
    const campaigns::BatchOutcome outcome = campaigns::sendNextBatch(ctx.tx(), tenantId, campaignId, send, batchSize);
    // The callback runs after this call, so it captures copies of the ids and paths and a pointer
    // to the environment, not ctx, which belongs to the call. The environment must outlive the
    // callback.
    ServerEnvironment* env = &ctx.env();
    const QStringList paths = outcome.messagePaths;
    ctx.after(0, [env, tenantId, campaignId, paths](Store&) {
        campaigns::followDelivery(*env, tenantId, campaignId, paths);
    });
    // "sent" repeats the queued count: it says what was handed over, not what was delivered, which
    // followDelivery looks after later.
    return QVariantMap{{QStringLiteral("campaignId"), campaignId},
                       {QStringLiteral("queued"), outcome.queued},
                       {QStringLiteral("sent"), outcome.queued},
                       {QStringLiteral("failed"), outcome.failed},
                       {QStringLiteral("remaining"), outcome.remaining}};
}

QVariant campaignsCampaignDetail(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("campaignId"), QStringLiteral("La campagne"));
    const std::optional<QVariantMap> stored = ctx.tx().get(campaigns::campaignPath(ctx.tenant(), id));
    if (!stored)
        throw HttpsError::notFound(QStringLiteral("Campagne introuvable."));
    // Dates are converted on the way out only; the stored record is not written back. The id is
    // added because the client gets the record without its path.
    QVariantMap record = campaignsSeconds(*stored).toMap();
    record.insert(QStringLiteral("id"), id);
    const bool whatsapp = text(*stored, QStringLiteral("channel")) == u"whatsapp";
    // The platform's own statistics of a template are not reachable from this machine.
    return QVariantMap{
        {QStringLiteral("campaign"), record},
        {QStringLiteral("metaAvailable"), false},
        {QStringLiteral("reason"),
         whatsapp ? QStringLiteral("Statistiques Meta indisponibles : ce poste n'est pas relié à la plateforme "
                                   "WhatsApp de Meta. Les chiffres ci-dessus sont ceux de Zerya.")
                  : QStringLiteral("Une campagne e-mail n'a pas de statistiques Meta.")},
        {QStringLiteral("reasonCode"), QString()},
    };
}

// One client being gathered from several operations. An invalid boughtAt marks a buyer whose
// purchase date has not been set yet; qte adds up over all their matching sales.
struct CampaignsBuyer {
    QVariantMap entry;
    double qte = 0;
    QDateTime boughtAt;
};

QVariant campaignsProductBuyers(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    // Naming a tenant is optional and gives no access to another one: it must equal the caller's,
    // and the paths below use the caller's own.
    const QString askedTenant = args::optionalText(data, QStringLiteral("tenantId"));
    if (!askedTenant.isEmpty() && askedTenant != tenantId)
        throw HttpsError::permissionDenied();
    // Tested before the rights, so this account is refused even if it holds one of them. Admins
    // need no right; others need either of the two.
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne peut pas écrire aux clients."));
    if (!ctx.caller().isAdmin() && !ctx.holds(QStringLiteral("canProductCampaign"))
        && !ctx.holds(QStringLiteral("canProductFollowup")))
        throw HttpsError::permissionDenied(QStringLiteral("Réservé aux utilisateurs qui ont le droit des campagnes produit."));
    const QString productId = args::documentId(data, QStringLiteral("productId"), QStringLiteral("Le produit"));
    const int days = int(args::integer(data, QStringLiteral("days"), 0, 0, 36500, QStringLiteral("Le nombre de jours")));
    const bool sinceMode = args::flag(data, QStringLiteral("sinceMode"));
    const bool includeUnlinked = args::flag(data, QStringLiteral("includeUnlinked"));
    const bool firstOnly = args::flag(data, QStringLiteral("firstOnly"));
    const QString city = args::optionalText(data, QStringLiteral("city"));

    // Calendar days of this machine, where the sales were entered.
    const QDate day = zerya::now().toLocalTime().date().addDays(-days);
    const QDateTime from = day.startOfDay().toUTC();
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/operations").arg(tenantId);
    spec.filters << cloud::Filter{QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, from};
    // The end is the start of the next day and is excluded. Taking it from the calendar instead of
    // adding 24 hours keeps the window right on days when the clocks change.
    if (!sinceMode)
        spec.filters << cloud::Filter{QStringLiteral("createdAt"), cloud::FilterOp::Less,
                                      day.addDays(1).startOfDay().toUTC()};
    spec.orders << cloud::Ordering{QStringLiteral("createdAt"), true};

    // The hash finds a client quickly but has no order of its own; the key list keeps the order in
    // which clients were first met, newest purchase first.
    QHash<QString, CampaignsBuyer> byClient;
    QStringList order;
    for (const auto& doc : ctx.tx().query(spec)) {
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue; // a record the application could not read either
        }
        if (op.kind == models::OperationKind::demo)
            continue;
        if (!city.isEmpty() && op.city != city)
            continue;
        // The product may appear on several lines, whose quantities add up: 2 and 3 give 5. The
        // separate flag keeps a line with quantity 0 counting as a purchase.
        double qte = 0;
        bool bought = false;
        for (const models::OperationLine& line : std::as_const(op.lines)) {
            if (line.productId == productId) {
                bought = true;
                qte += double(line.qte);
            }
        }
        if (!bought)
            continue;
        if (op.conversationId.isEmpty() && !includeUnlinked)
            continue;
        // Newest first: a client's later purchases are seen first.
        const QString key = op.conversationId.isEmpty() ? QStringLiteral("op:") + op.id : op.conversationId;
        auto it = byClient.find(key);
        if (it == byClient.end()) {
            CampaignsBuyer buyer;
            // Contact details come from the newest matching sale, the first one met, and fall back
            // on the client block of that same sale.
            buyer.entry = {
                {QStringLiteral("conversationId"), op.conversationId},
                {QStringLiteral("operationId"), op.id},
                {QStringLiteral("name"), !op.contactName.trimmed().isEmpty() ? op.contactName : op.client.entreprise},
                {QStringLiteral("city"), op.city},
                {QStringLiteral("phone"), !op.phone.isEmpty() ? op.phone : op.client.telWhatsapp},
                {QStringLiteral("email"), op.client.email},
                {QStringLiteral("callPhone"), op.client.telAppel},
                {QStringLiteral("subscriptionEnd"), op.client.finAbonnement},
                {QStringLiteral("idmClient"), op.client.idmClient},
            };
            it = byClient.insert(key, buyer);
            order << key;
        }
        it->qte += qte;
        // firstOnly: the client's first purchase in the window stands for them.
        if (firstOnly || !it->boughtAt.isValid()) {
            it->boughtAt = op.createdAt;
            it->entry.insert(QStringLiteral("operationId"), op.id);
        }
    }

    QVariantList buyers;
    // Measured on all the clients found, before the cut: 2000 give false, 2001 give true. Those
    // left out are the ones whose latest matching purchase is oldest.
    const bool truncated = order.size() > kCampaignsBuyersLimit;
    for (const QString& key : std::as_const(order)) {
        if (buyers.size() >= kCampaignsBuyersLimit)
            break;
        CampaignsBuyer& buyer = byClient[key];
        const QString conversationId = text(buyer.entry, QStringLiteral("conversationId"));
        // The id becomes one segment of a document path, and a slash would make it point
        // elsewhere. Such a buyer stays in the list, with only what the sale recorded.
        if (!conversationId.isEmpty() && !conversationId.contains(QLatin1Char('/'))) {
            // The client's file knows the name and address better than the sale did.
            const QVariantMap conversation =
                ctx.tx().get(QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId))
                    .value_or(QVariantMap());
            const QVariantMap business = map(conversation, QStringLiteral("business"));
            // Only blanks are filled: a value taken from the sale is kept. A conversation that no
            // longer exists reads as an empty map, and the phone then falls back on the
            // conversation id.
            if (text(buyer.entry, QStringLiteral("email")).isEmpty())
                buyer.entry.insert(QStringLiteral("email"), text(business, QStringLiteral("email")).trimmed());
            if (text(buyer.entry, QStringLiteral("name")).trimmed().isEmpty())
                buyer.entry.insert(QStringLiteral("name"), text(conversation, QStringLiteral("contactName")));
            if (text(buyer.entry, QStringLiteral("phone")).isEmpty())
                buyer.entry.insert(QStringLiteral("phone"), text(conversation, QStringLiteral("phone"), conversationId));
        }
        buyer.entry.insert(QStringLiteral("qte"), buyer.qte);
        // Milliseconds here, as the key says, unlike the whole seconds campaignDetail returns.
        buyer.entry.insert(QStringLiteral("boughtAtMs"), buyer.boughtAt.toMSecsSinceEpoch());
        buyers << buyer.entry;
    }
    return QVariantMap{{QStringLiteral("buyers"), buyers}, {QStringLiteral("truncated"), truncated}};
}

} // namespace

// The strings are the names clients call, so renaming one breaks its callers. Only campaignDetail
// is given an access rule here, as its handler has no role check; the other handlers refuse
// callers themselves, and a new one must do one or the other.
void addCampaignsFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("countConversations"), &campaignsCountConversations);
    table.add(QStringLiteral("previewAudience"), &campaignsPreviewAudience);
    table.add(QStringLiteral("broadcastTemplate"), &campaignsBroadcastTemplate);
    table.add(QStringLiteral("campaignDetail"), &campaignsCampaignDetail, Access::admin());
    table.add(QStringLiteral("productBuyers"), &campaignsProductBuyers);
}

} // namespace zerya::server
