/*
 * Turns requests about message templates, audiences and the WhatsApp account into cloud-function
 * calls, and some of the loose reply maps into structs. Function calls go through call(), which
 * turns failures into TemplateException; replies are decoded after it returns, so a malformed one
 * surfaces as FormatError instead. A second path goes straight to the document store, to watch the
 * template collection and to read or change per-template documents and the workspace's account id.
 * No progress is kept between calls, so a broadcast in several batches relies on the caller
 * handing the campaign id back.
 */
#include "templates/data/template_repository.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

namespace reading = models::reading;

const QVariantMap kNoTemplateArgs;

// The fallback serves when the reply has no number under the key. The result is narrowed to int,
// so this suits counts and page numbers, not large values such as millisecond times.
int replyNumber(const QVariantMap& reply, const QString& key, int fallback = 0)
{
    return int(reading::truncatedNumber(reply, key).value_or(fallback));
}

// Converts one element at a time because a QList<QVariantMap> put straight into a QVariant would
// carry its own type, not QVariantList.
QVariantList componentList(const QList<QVariantMap>& components)
{
    QVariantList out;
    out.reserve(components.size());
    for (const QVariantMap& c : components)
        out << c;
    return out;
}

// Both bounds none: nothing. A negative bound is left out but still sends
// the offset.
void putAgeBounds(QVariantMap& args, std::optional<int> minDaysOld, std::optional<int> maxDaysOld)
{
    // Zero is a real bound, which is why none is a separate case. A minimum of 0 alone sends
    // minDaysOld 0 and the offset; a minimum of -1 alone sends just the offset.
    if (!minDaysOld && !maxDaysOld)
        return;
    if (minDaysOld && *minDaysOld >= 0)
        args.insert(QStringLiteral("minDaysOld"), *minDaysOld);
    if (maxDaysOld && *maxDaysOld >= 0)
        args.insert(QStringLiteral("maxDaysOld"), *maxDaysOld);
    args.insert(QStringLiteral("tzOffset"), TemplateRepository::tzOffsetMinutes());
}

// The name is joined in as it stands, so the caller must check it first: a "/" inside would point
// to a different path.
QString templateMetaDoc(const QString& tenantId, const QString& templateName)
{
    return cloudpath::templateMeta(tenantId) + QLatin1Char('/') + templateName;
}

} // namespace

AudienceRow AudienceRow::fromMap(const QVariantMap& map)
{
    AudienceRow row;
    row.id = reading::text(map, QStringLiteral("id")).value_or(QString());
    row.entreprise = reading::text(map, QStringLiteral("entreprise")).value_or(QString());
    row.contactName = reading::text(map, QStringLiteral("contactName")).value_or(QString());
    row.phone = reading::text(map, QStringLiteral("phone")).value_or(QString());
    row.email = reading::text(map, QStringLiteral("email")).value_or(QString());
    // Left as none when the reply has no day count, so that an unknown age is not mistaken for 0
    // days.
    if (const auto days = reading::truncatedNumber(map, QStringLiteral("days")))
        row.days = int(*days);
    return row;
}

QString AudienceRow::label() const
{
    if (!entreprise.isEmpty())
        return entreprise;
    if (!contactName.isEmpty())
        return contactName;
    return id;
}

// A null store is kept as null here and resolved in documents() at each use.
TemplateRepository::TemplateRepository(CallableClient client, std::shared_ptr<cloud::DocumentStore> documents)
    : m_client(std::move(client)), m_documents(std::move(documents))
{
}

// Not a coroutine: the tenant id is used up before the stream is returned, so taking it by
// reference is enough.
Stream<int> TemplateRepository::watchChanges(const QString& tenantId) const
{
    const cloud::Query query = documents().collection(cloudpath::whatsappTemplates(tenantId));
    // The value is the number of templates. Editing one template changes the collection but not
    // its size, so the same number can come twice in a row; listeners must react to the tick and
    // not compare values.
    return services::SafeQuerySnapshots::safeSnapshots(query).map(
        [](const cloud::QuerySnapshot& snap) { return int(snap.docs.size()); });
}

cloud::DocumentStore& TemplateRepository::documents() const
{
    return m_documents ? *m_documents : *cloud::cloudServices().documents;
}

int TemplateRepository::tzOffsetMinutes()
{
    // Seconds to minutes: UTC+5:30 gives 19800 / 60 = 330, and UTC-3 gives -180. The offset is the
    // one in force now, so it shifts with daylight saving time.
    return zerya::now().toLocalTime().offsetFromUtc() / 60;
}

// The single way to the cloud functions. A CallableException keeps its message for the user;
// anything else is replaced by a general sentence, so no technical text reaches the screen.
QCoro::Task<QVariantMap> TemplateRepository::call(QString function, QVariantMap args) const
{
    QString failure;
    try {
        // The await has to stay inside the try: handing the inner task on without awaiting it
        // would let its exception get past the handlers below.
        co_return co_await m_client.call(std::move(function), std::move(args));
    } catch (const CallableException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Échec de l'opération. Réessayez.");
    }
    throw TemplateException(failure);
}

QCoro::Task<QList<models::WhatsAppTemplate>> TemplateRepository::list() const
{
    const QVariantMap reply = co_await call(QStringLiteral("listTemplates"), kNoTemplateArgs);
    QList<models::WhatsAppTemplate> out;
    const QVariant templates = reply.value(QStringLiteral("templates"));
    // An absent or null list means no templates and is not an error, whereas a value of another
    // kind throws.
    if (reading::isNull(templates))
        co_return out;
    if (templates.typeId() != QMetaType::QVariantList)
        throw models::FormatError(QStringLiteral("templates"), QStringLiteral("une liste"));
    for (const QVariant& t : templates.toList()) {
        // One element that is not a map fails the whole call, so a caller does not get a partial
        // list.
        if (!reading::isMap(t))
            throw models::FormatError(QStringLiteral("templates"), QStringLiteral("une liste de tables"));
        out << models::WhatsAppTemplate::fromMap(values::asMap(t));
    }
    co_return out;
}

QCoro::Task<QVariantMap> TemplateRepository::analytics(QString templateId, QString category, QDateTime start,
                                                       QDateTime end) const
{
    QVariantMap args{{QStringLiteral("templateId"), templateId}};
    if (!category.isEmpty())
        args.insert(QStringLiteral("category"), category);
    args.insert(QStringLiteral("start"), start.toSecsSinceEpoch());
    args.insert(QStringLiteral("end"), end.toSecsSinceEpoch());
    co_return co_await call(QStringLiteral("templateAnalytics"), std::move(args));
}

QCoro::Task<QVariantMap> TemplateRepository::enableInsights() const
{
    co_return co_await call(QStringLiteral("enableTemplateInsights"), kNoTemplateArgs);
}

QCoro::Task<AudienceCount> TemplateRepository::counts(QString city, std::optional<int> minDaysOld,
                                                      std::optional<int> maxDaysOld, std::optional<QString> stage,
                                                      QStringList stages) const
{
    QVariantMap args{{QStringLiteral("breakdown"), true}};
    // Only none leaves the stage out; an empty string in it is still sent. For the city, an empty
    // string is what means no filter.
    if (stage)
        args.insert(QStringLiteral("stage"), *stage);
    if (!stages.isEmpty())
        args.insert(QStringLiteral("stages"), stages);
    if (!city.isEmpty())
        args.insert(QStringLiteral("city"), city);
    putAgeBounds(args, minDaysOld, maxDaysOld);
    const QVariantMap reply = co_await call(QStringLiteral("countConversations"), std::move(args));
    AudienceCount count;
    count.filtered = replyNumber(reply, QStringLiteral("filtered"));
    count.lost = replyNumber(reply, QStringLiteral("lost"));
    count.workers = replyNumber(reply, QStringLiteral("workers"));
    // The reply's own net comes first. Without it, 120 filtered, 15 lost and 5 workers give 100.
    // The floor covers both cases: 10 - 8 - 4 = -2 becomes 0. The three counts must be read before
    // this line, since the fallback uses them.
    count.net = std::max(0, replyNumber(reply, QStringLiteral("net"), count.filtered - count.lost - count.workers));
    count.noDate = replyNumber(reply, QStringLiteral("noDate"));
    count.total = replyNumber(reply, QStringLiteral("total"));
    co_return count;
}

QCoro::Task<AudiencePage> TemplateRepository::previewAudience(bool all, QString channel, QString city,
                                                              std::optional<int> minDaysOld,
                                                              std::optional<int> maxDaysOld, int page,
                                                              QStringList stages) const
{
    // The page size is fixed at 10; the fallback for pageSize further down repeats that number, so
    // the two must change together.
    QVariantMap args{{QStringLiteral("channel"), channel},
                     {QStringLiteral("page"), page},
                     {QStringLiteral("pageSize"), 10}};
    if (all)
        args.insert(QStringLiteral("all"), true);
    if (!stages.isEmpty())
        args.insert(QStringLiteral("stages"), stages);
    if (!city.isEmpty())
        args.insert(QStringLiteral("city"), city);
    putAgeBounds(args, minDaysOld, maxDaysOld);
    // Sent even without age bounds, unlike in counts and broadcast. When putAgeBounds has already
    // added the offset, this insert replaces it under the same key.
    args.insert(QStringLiteral("tzOffset"), tzOffsetMinutes());
    const QVariantMap reply = co_await call(QStringLiteral("previewAudience"), std::move(args));

    AudiencePage result;
    const QVariant rows = reply.value(QStringLiteral("rows"));
    // Without rows the page stays empty, but the totals below are still read.
    if (!reading::isNull(rows)) {
        if (rows.typeId() != QMetaType::QVariantList)
            throw models::FormatError(QStringLiteral("rows"), QStringLiteral("une liste"));
        for (const QVariant& row : rows.toList()) {
            if (!reading::isMap(row))
                throw models::FormatError(QStringLiteral("rows"), QStringLiteral("une liste de tables"));
            result.rows << AudienceRow::fromMap(values::asMap(row));
        }
    }
    result.total = replyNumber(reply, QStringLiteral("total"));
    result.lost = replyNumber(reply, QStringLiteral("lost"));
    result.workers = replyNumber(reply, QStringLiteral("workers"));
    result.noDate = replyNumber(reply, QStringLiteral("noDate"));
    // A reply that leaves out its paging is taken as the requested page, 10 rows to a page and one
    // page in all.
    result.page = replyNumber(reply, QStringLiteral("page"), page);
    result.pageSize = replyNumber(reply, QStringLiteral("pageSize"), 10);
    result.pages = replyNumber(reply, QStringLiteral("pages"), 1);
    result.capped = reading::isTrue(reply.value(QStringLiteral("capped")));
    co_return result;
}

QCoro::Task<BroadcastBatch> TemplateRepository::broadcast(QString createdByName, QString renderedBody,
                                                          QString templateLang, QString templateName,
                                                          BroadcastOptions o) const
{
    QVariantMap args{{QStringLiteral("templateName"), templateName}, {QStringLiteral("templateLang"), templateLang}};
    // Each optional argument goes only when it is set, so the function can tell "not given" from a
    // value. An option added to BroadcastOptions needs its own line here, or it is silently left
    // behind.
    if (!o.params.isEmpty())
        args.insert(QStringLiteral("params"), o.params);
    if (o.followUpDue)
        args.insert(QStringLiteral("followUpDue"), true);
    if (!o.stages.isEmpty())
        args.insert(QStringLiteral("stages"), o.stages);
    if (o.stage)
        args.insert(QStringLiteral("stage"), *o.stage);
    if (!o.city.isEmpty())
        args.insert(QStringLiteral("city"), o.city);
    if (o.tagWithStage)
        args.insert(QStringLiteral("tagWithStage"), *o.tagWithStage);
    if (!o.phones.isEmpty())
        args.insert(QStringLiteral("phones"), o.phones);
    if (!renderedBody.isEmpty())
        args.insert(QStringLiteral("renderedBody"), renderedBody);
    if (!o.header.isEmpty())
        args.insert(QStringLiteral("header"), o.header);
    if (!o.headerImageUrl.isEmpty())
        args.insert(QStringLiteral("headerImageUrl"), o.headerImageUrl);
    if (!o.footer.isEmpty())
        args.insert(QStringLiteral("footer"), o.footer);
    if (!o.buttons.isEmpty())
        args.insert(QStringLiteral("buttons"), o.buttons);
    if (!createdByName.isEmpty())
        args.insert(QStringLiteral("createdByName"), createdByName);
    putAgeBounds(args, o.minDaysOld, o.maxDaysOld);
    // Always sent, with 300 as the default of BroadcastOptions.
    args.insert(QStringLiteral("batchSize"), o.batchSize);
    // None for the first batch; for the following ones the caller passes the id from the previous
    // reply. This method sends one batch and does not loop, so the caller repeats it while
    // remaining is above 0.
    if (o.campaignId)
        args.insert(QStringLiteral("campaignId"), *o.campaignId);
    const QVariantMap reply = co_await call(QStringLiteral("broadcastTemplate"), std::move(args));

    BroadcastBatch batch;
    // Takes "queued", else "sent", else 0: a reply holding only sent = 50 gives 50. Both keys are
    // read in either case, because the inner call is evaluated first as an argument.
    batch.queued = replyNumber(reply, QStringLiteral("queued"), replyNumber(reply, QStringLiteral("sent")));
    batch.remaining = replyNumber(reply, QStringLiteral("remaining"));
    // Stays none when the reply names no campaign, which a caller must check before asking for
    // another batch.
    batch.campaignId = reading::text(reply, QStringLiteral("campaignId"));
    co_return batch;
}

// This call and the other account and editing calls that return a map hand the reply back as
// received; checking its keys is up to the caller.
QCoro::Task<QVariantMap> TemplateRepository::wabaInfo() const
{
    co_return co_await call(QStringLiteral("wabaInfo"), kNoTemplateArgs);
}

QCoro::Task<QVariantMap> TemplateRepository::billing() const
{
    co_return co_await call(QStringLiteral("billingSummary"), kNoTemplateArgs);
}

QCoro::Task<QVariantMap> TemplateRepository::setCalling(bool enabled) const
{
    const QVariantMap args{{QStringLiteral("enabled"), enabled}};
    co_return co_await call(QStringLiteral("setCalling"), args);
}

QCoro::Task<QVariantMap> TemplateRepository::create(QString name, QString category, QString language,
                                                    QList<QVariantMap> components, bool allowCategoryChange,
                                                    std::optional<QVariantMap> mediaHeader) const
{
    QVariantMap args{{QStringLiteral("name"), name},
                     {QStringLiteral("category"), category},
                     {QStringLiteral("language"), language},
                     {QStringLiteral("components"), componentList(components)},
                     {QStringLiteral("allowCategoryChange"), allowCategoryChange}};
    // The key is absent without a media header, not sent as an empty map.
    if (mediaHeader)
        args.insert(QStringLiteral("mediaHeader"), *mediaHeader);
    co_return co_await call(QStringLiteral("createTemplate"), std::move(args));
}

QCoro::Task<QVariantMap> TemplateRepository::edit(QString id, QString category, QList<QVariantMap> components) const
{
    // The template is addressed by its id alone; neither name nor language is sent, so this call
    // cannot express a change to them.
    QVariantMap args{{QStringLiteral("id"), id},
                     {QStringLiteral("category"), category},
                     {QStringLiteral("components"), componentList(components)}};
    co_return co_await call(QStringLiteral("editTemplate"), std::move(args));
}

QCoro::Task<QVariantMap> TemplateRepository::remove(QString name, std::optional<QString> id) const
{
    QVariantMap args{{QStringLiteral("name"), name}};
    if (id)
        args.insert(QStringLiteral("id"), *id);
    co_return co_await call(QStringLiteral("deleteTemplate"), std::move(args));
}

QCoro::Task<QVariantMap> TemplateRepository::setWabaId(QString wabaId) const
{
    const QVariantMap args{{QStringLiteral("wabaId"), wabaId}};
    co_return co_await call(QStringLiteral("setTenantWaba"), args);
}

QCoro::Task<QVariantMap> TemplateRepository::setMetaAppId(QString appId) const
{
    const QVariantMap args{{QStringLiteral("appId"), appId}};
    co_return co_await call(QStringLiteral("setMetaAppId"), args);
}

QCoro::Task<QString> TemplateRepository::metaAppId() const
{
    const QVariantMap reply = co_await call(QStringLiteral("getMetaAppId"), kNoTemplateArgs);
    co_return reading::text(reply, QStringLiteral("appId")).value_or(QString());
}

QCoro::Task<QMap<QString, QString>> TemplateRepository::shortcuts(QString tenantId) const
{
    const cloud::Query query = documents().collection(cloudpath::templateMeta(tenantId));
    // Store reads do not pass through call(), so an exception from here keeps its own type and
    // does not become a TemplateException.
    const auto snap = co_await services::safeGet(query);
    QMap<QString, QString> out;
    for (const auto& doc : snap.docs) {
        const QVariant s = doc.data.value(QStringLiteral("shortcut"));
        // A shortcut of another type is skipped instead of throwing, so one odd document does not
        // hide the rest.
        if (s.typeId() == QMetaType::QString && !s.toString().isEmpty())
            out.insert(doc.id, s.toString());
    }
    co_return out;
}

QCoro::Task<QMap<QString, QDateTime>> TemplateRepository::creations(QString tenantId) const
{
    const cloud::Query query = documents().collection(cloudpath::templateMeta(tenantId));
    const auto snap = co_await services::safeGet(query);
    QMap<QString, QDateTime> out;
    for (const auto& doc : snap.docs) {
        // The document id is the template's name. Templates without a readable date are missing
        // from the map, so callers must look a name up before using its date.
        if (const auto at = reading::cloudTimestamp(doc.data.value(QStringLiteral("creeA"))))
            out.insert(doc.id, *at);
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> TemplateRepository::currentWabaId(QString tenantId) const
{
    const cloud::DocumentReference ref = documents().doc(cloudpath::tenant(tenantId));
    const auto snap = co_await services::safeGetDoc(ref);
    const QVariant whatsapp = snap.data.value(QStringLiteral("whatsapp"));
    if (!reading::isMap(whatsapp))
        co_return std::nullopt;
    const QVariant wabaId = values::asMap(whatsapp).value(QStringLiteral("wabaId"));
    // The id must be a non-empty string: a number stored there counts as unset and is not
    // converted.
    if (wabaId.typeId() != QMetaType::QString || wabaId.toString().isEmpty())
        co_return std::nullopt;
    co_return wabaId.toString();
}

QCoro::Task<void> TemplateRepository::setShortcut(QString tenantId, QString templateName, QString shortcut) const
{
    // The name becomes a document identifier.
    if (!models::WhatsAppTemplate::isValidName(templateName))
        throw TemplateException(QStringLiteral(
            "Nom de modèle invalide : seuls les minuscules, les chiffres et le tiret bas sont admis."));
    const auto ref = documents().doc(templateMetaDoc(tenantId, templateName));
    // " PROMO " is stored as "promo", so code comparing typed text with a shortcut must lower-case
    // it too.
    const QString cleaned = shortcut.trimmed().toLower();
    if (!cleaned.isEmpty()) {
        const QVariantMap fields{{QStringLiteral("shortcut"), cleaned}};
        // The merge creates the document when it is missing and otherwise keeps its creation date.
        co_await ref.set(fields, true);
        co_return;
    }
    // Only the shortcut goes: the document also keeps the creation date. A
    // missing document fails the update, which is fine.
    try {
        const QVariantMap fields{{QStringLiteral("shortcut"), cloud::FieldValue::deleteField()}};
        // An update, not a merging set, so clearing a shortcut that was never stored does not
        // leave an empty document behind. The handler below ends the task normally whatever the
        // cause, so the caller is not told whether a shortcut was removed.
        co_await ref.update(fields);
    } catch (const std::exception&) {
    }
}

} // namespace zerya::data
