/*
 * Keeps a workspace's WhatsApp templates as documents, plays their review, counts their use, and
 * turns an automatic message's content into the messages that leave. Creating or editing stores a
 * template as PENDING with a revision and a due date, then schedules a job that approves that
 * revision; listing also approves reviews already due. For messages, tplReadContent checks the raw
 * map, variables are rendered, and tplMessagesOf splits the result in sending order. The test send
 * and automaticMessages share that path, but only the test send goes on to write the messages.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/server_environment.h"
#include "server/whatsapp/templates_rules.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The workspace's WhatsApp templates, kept by the server in place of the
// platform: created and edited "PENDING", approved by the review sandbox
// after a delay; and the test send of an automatic message.

namespace zerya::server {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

const QString kTplPending = QStringLiteral("PENDING");
const QString kTplApproved = QStringLiteral("APPROVED");
// The platform's ceiling for an account whose business is not verified.
constexpr int kTplMaxTemplates = 250;

// Each language of a name is a template of its own, with its own identifier and document.
QString tplPath(const QString& tenant, const QString& id)
{
    return whatsappTemplatesPath(tenant) + QLatin1Char('/') + id;
}

// Keyed by name, not by identifier: the languages of one name share this document, so tplCreate
// writes it for the first of them and tplDelete drops it with the last.
QString tplMetaPath(const QString& tenant, const QString& name)
{
    return QStringLiteral("tenants/") + tenant + QStringLiteral("/templateMeta/") + name;
}

// Digits, as the platform numbers its templates.
QString tplNewId(ServerTransaction& tx, const QString& tenant)
{
    // Draws again until the identifier is unused in this workspace, so that the set in tplCreate
    // cannot overwrite another template.
    for (;;) {
        // The first digit is drawn from 1 to 9 and 15 more follow, so the result has 16 digits and
        // no leading zero.
        QString id = QString::number(1 + QRandomGenerator::global()->bounded(9));
        for (int i = 0; i < 15; ++i)
            id.append(QChar(u'0' + QRandomGenerator::global()->bounded(10)));
        if (!tx.exists(tplPath(tenant, id)))
            return id;
    }
}

// The review: the template approved once the delay is over, unless it was
// edited (a new revision has its own review) or deleted meanwhile.
void tplScheduleReview(CallContext& ctx, const QString& tenant, const QString& id, qint64 revision)
{
    // The job holds copies of the tenant, identifier and revision and nothing of ctx, since the
    // call may be over when it runs. It opens its own transaction on the store it receives and has
    // to commit it itself.
    ctx.after(ctx.env().options().templateReviewDelayMs, [tenant, id, revision](Store& b) {
        ServerTransaction tx(b);
        const QString path = tplPath(tenant, id);
        // Read again when the job runs. If tplList has already approved revision 1 and an edit has
        // stored revision 2, the late job for revision 1 finds 2 and returns without writing,
        // which leaves revision 2 to its own job.
        const std::optional<QVariantMap> doc = tx.get(path);
        if (!doc || text(*doc, QStringLiteral("status")) != kTplPending
            || integer(*doc, QStringLiteral("revision")) != revision)
            return;
        tx.update(path, {{QStringLiteral("status"), kTplApproved},
                         {QStringLiteral("reviewedAt"), FieldValue::serverTimestamp()}});
        tx.commit();
    });
}

// Uses the same delay option as tplScheduleReview, so the stored date and the job agree. A
// negative delay counts as 0, which makes the review due at once.
QDateTime tplReviewDue(CallContext& ctx)
{
    return zerya::now().toUTC().addMSecs(std::max(0, ctx.env().options().templateReviewDelayMs));
}

// Returns the first header whose format is an image, a video or a document. A text header or no
// header gives nullopt. Type and format are upper-cased before the comparison, so their stored
// case does not matter.
std::optional<QVariantMap> tplStoredMediaHeader(const QVariantMap& stored)
{
    for (const QVariant& c : list(stored, QStringLiteral("components"))) {
        const QVariantMap component = asMap(c);
        if (text(component, QStringLiteral("type")).toUpper() != u"HEADER")
            continue;
        const QString format = text(component, QStringLiteral("format")).toUpper();
        if (format == u"IMAGE" || format == u"VIDEO" || format == u"DOCUMENT")
            return component;
    }
    return std::nullopt;
}

QString tplIdArgument(CallContext& ctx)
{
    return args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("L'identifiant du modèle"));
}

// Returns the stored fields or stops the call with a not-found error, so tplEdit and tplAnalytics
// can use the map without testing it.
QVariantMap tplRequireTemplate(CallContext& ctx, const QString& id)
{
    const std::optional<QVariantMap> doc = ctx.tx().get(tplPath(ctx.tenant(), id));
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Modèle introuvable : il a peut-être été supprimé."));
    return *doc;
}

// Without a linked account the answer is an empty list, whereas tplCreate and tplEdit refuse. The
// call is not purely a read: it approves pending templates whose due date has passed.
QVariant tplList(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    if (!whatsappConnected(ctx.tx(), tenant))
        return QVariantMap{{QStringLiteral("templates"), QVariantList{}}};
    QList<cloud::local::StoredDoc> docs = ctx.tx().list(whatsappTemplatesPath(tenant));
    // Name first, then language, so that the languages of one name stay together. The comparison
    // is by character code, not by the rules of a locale.
    std::sort(docs.begin(), docs.end(), [](const cloud::local::StoredDoc& a, const cloud::local::StoredDoc& b) {
        const QString na = text(a.data, QStringLiteral("name"));
        const QString nb = text(b.data, QStringLiteral("name"));
        return na != nb ? na < nb : text(a.data, QStringLiteral("language")) < text(b.data, QStringLiteral("language"));
    });
    // Read once, so that the whole list is judged against the same instant.
    const QDateTime now = zerya::now().toUTC();
    QVariantList templates;
    for (cloud::local::StoredDoc& doc : docs) {
        // A review whose job was lost with a stopped server ends here.
        const std::optional<QDateTime> due = optionalDate(doc.data, QStringLiteral("reviewDueAt"));
        // A review due at 10:00:05 is still pending at 10:00:04 and approved from 10:00:05 on. A
        // pending template that has no due date stays pending here.
        if (text(doc.data, QStringLiteral("status")) == kTplPending && due && *due <= now) {
            ctx.tx().update(doc.path, {{QStringLiteral("status"), kTplApproved},
                                       {QStringLiteral("reviewedAt"), FieldValue::serverTimestamp()}});
            // The update above goes to the transaction, not to this copy; without this line the
            // record built below would still say PENDING.
            doc.data.insert(QStringLiteral("status"), kTplApproved);
        }
        templates.append(whatsappTemplateRecord(doc.id, doc.data));
    }
    return QVariantMap{{QStringLiteral("templates"), templates}};
}

// The refusals come before the first write: no linked account, a submission checkTemplate rejects,
// a name and language already taken, or a full workspace. The category and components stored are
// those checkTemplate returns, not the raw ones of the request.
QVariant tplCreate(CallContext& ctx)
{
    // Every member may submit one: the template list offers "Nouveau modèle"
    // to all; editing and deleting are the administrators'.
    const QString tenant = ctx.tenant();
    ServerTransaction& tx = ctx.tx();
    requireWhatsappConnected(tx, tenant);
    const QVariantMap& data = ctx.data();

    TemplateSubmission submission;
    submission.name = args::optionalText(data, QStringLiteral("name"));
    submission.language = args::optionalText(data, QStringLiteral("language"));
    submission.category = args::optionalText(data, QStringLiteral("category"));
    submission.components = data.value(QStringLiteral("components"));
    submission.mediaHeader = data.value(QStringLiteral("mediaHeader"));
    const CheckedTemplate checked = checkTemplate(submission);

    // Only the pair of name and language must be unique; the same name in another language is a
    // further template.
    if (findWhatsappTemplate(tx, tenant, submission.name, submission.language))
        throw HttpsError::alreadyExists(QStringLiteral("Un modèle « %1 » existe déjà en « %2 » : choisissez un autre nom.")
                                            .arg(submission.name, submission.language));
    // The whole collection counts, each language as one template: with 249 stored one more fits,
    // with 250 the call is refused.
    cloud::QuerySpec all;
    all.collectionPath = whatsappTemplatesPath(tenant);
    if (tx.count(all) >= kTplMaxTemplates)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Limite de %1 modèles atteinte : supprimez-en avant d'en créer.").arg(kTplMaxTemplates));
    cloud::QuerySpec sameName = all;
    sameName.filters = {{QStringLiteral("name"), cloud::FilterOp::Equal, submission.name}};
    // Counted before the new document is set, otherwise the name would no longer look new and its
    // date would not be written.
    const bool firstOfName = tx.count(sameName) == 0;

    const QString id = tplNewId(tx, tenant);
    // The revision stored here must be the number handed to tplScheduleReview below; with another
    // one the job would take the template for edited and leave it pending.
    tx.set(tplPath(tenant, id), {
                                    {QStringLiteral("name"), submission.name},
                                    {QStringLiteral("language"), submission.language},
                                    {QStringLiteral("category"), checked.category},
                                    {QStringLiteral("status"), kTplPending},
                                    {QStringLiteral("components"), checked.components},
                                    {QStringLiteral("allowCategoryChange"), args::flag(data, QStringLiteral("allowCategoryChange"))},
                                    {QStringLiteral("revision"), 1},
                                    {QStringLiteral("reviewDueAt"), tplReviewDue(ctx)},
                                    {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
                                    {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
                                    {QStringLiteral("createdBy"), ctx.caller().uid},
                                    {QStringLiteral("sandbox"), true},
                                });
    // The date the template list shows, for the name's first template.
    if (firstOfName)
        tx.merge(tplMetaPath(tenant, submission.name), {{QStringLiteral("creeA"), FieldValue::serverTimestamp()}});
    tplScheduleReview(ctx, tenant, id, 1);
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("status"), kTplPending},
                       {QStringLiteral("category"), checked.category}};
}

// Replaces the content of a stored template and sends it back to review. The name is not part of
// an edit, so the document that tplMetaPath points to needs no change.
QVariant tplEdit(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QString id = tplIdArgument(ctx);
    requireWhatsappConnected(ctx.tx(), tenant);
    const QVariantMap stored = tplRequireTemplate(ctx, id);
    const QString status = text(stored, QStringLiteral("status")).toUpper();
    // Locked while under review, so that an edit cannot replace content whose review is still
    // running.
    if (status == kTplPending)
        throw HttpsError::failedPrecondition(
            QStringLiteral("Ce modèle est en cours d'examen chez Meta : attendez sa décision avant de le modifier."));
    // Rejected and paused templates may be corrected and reviewed again; another status, an empty
    // one included, is refused.
    if (status != kTplApproved && status != u"REJECTED" && status != u"PAUSED")
        throw HttpsError::failedPrecondition(QStringLiteral("Un modèle au statut %1 ne peut plus être modifié.").arg(status));

    TemplateSubmission submission;
    // The name stays unset in an edit, and the language comes from the stored template, so a
    // request cannot move the template to another language.
    submission.editing = true;
    submission.language = text(stored, QStringLiteral("language"));
    submission.category = args::optionalText(ctx.data(), QStringLiteral("category"));
    if (submission.category.isEmpty())
        submission.category = text(stored, QStringLiteral("category"));
    submission.components = ctx.data().value(QStringLiteral("components"));
    // An edit does not read mediaHeader from the request; checkTemplate gets the file header
    // already stored, or nothing when there is none.
    submission.storedMediaHeader = tplStoredMediaHeader(stored);
    const CheckedTemplate checked = checkTemplate(submission);
    // Compares the category that would be stored, so leaving it out of the request passes. Only an
    // approved template is tied to its category: a rejected or paused one may come back with
    // another.
    if (status == kTplApproved && checked.category != text(stored, QStringLiteral("category")).toUpper())
        throw HttpsError::invalidArgument(QStringLiteral(
            "Catégorie : celle d'un modèle approuvé ne change pas ; dupliquez-le dans la nouvelle catégorie."));

    // A template stored without a revision counts as 1, so its first edit gives 2. The higher
    // number is what makes an older review job give up.
    const qint64 revision = integer(stored, QStringLiteral("revision"), 1) + 1;
    // The due date has to be renewed along with the status: with the old date, already past, the
    // next tplList would approve the edit at once. The former refusal reason goes, since it
    // concerned the replaced content.
    ctx.tx().update(tplPath(tenant, id), {
                                             {QStringLiteral("category"), checked.category},
                                             {QStringLiteral("components"), checked.components},
                                             {QStringLiteral("status"), kTplPending},
                                             {QStringLiteral("rejectedReason"), FieldValue::deleteField()},
                                             {QStringLiteral("revision"), revision},
                                             {QStringLiteral("reviewDueAt"), tplReviewDue(ctx)},
                                             {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
                                         });
    tplScheduleReview(ctx, tenant, id, revision);
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("status"), kTplPending},
                       {QStringLiteral("category"), checked.category}};
}

// Starts from the templates that carry the given name, so an identifier belonging to another name
// finds nothing. No linked account is asked for, so templates can still be deleted after
// unlinking.
QVariant tplDelete(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QString name = args::requiredText(ctx.data(), QStringLiteral("name"), QStringLiteral("Le nom du modèle"));
    // The name becomes part of a document path in tplMetaPath, so it has to satisfy the rule for
    // names first.
    if (!isTemplateName(name))
        throw HttpsError::invalidArgument(QStringLiteral("Nom de modèle invalide : « %1 ».").arg(name));
    ServerTransaction& tx = ctx.tx();

    cloud::QuerySpec sameName;
    sameName.collectionPath = whatsappTemplatesPath(tenant);
    sameName.filters = {{QStringLiteral("name"), cloud::FilterOp::Equal, name}};
    const QList<cloud::local::StoredDoc> named = tx.query(sameName);

    // With its identifier one language goes; without, every language of the name.
    QStringList removed;
    // Read as optional first, because a missing identifier has its own meaning here; only a filled
    // one goes through tplIdArgument.
    if (!args::optionalText(ctx.data(), QStringLiteral("id")).isEmpty()) {
        const QString id = tplIdArgument(ctx);
        for (const cloud::local::StoredDoc& doc : named) {
            if (doc.id == id)
                removed.append(doc.id);
        }
    } else {
        for (const cloud::local::StoredDoc& doc : named)
            removed.append(doc.id);
    }
    // Raised before anything is removed, for an unknown name as well as for an identifier not
    // found under that name.
    if (removed.isEmpty())
        throw HttpsError::notFound(QStringLiteral("Modèle « %1 » introuvable : il a peut-être déjà été supprimé.").arg(name));
    // With three languages stored and one identifier given, one document goes, 1 differs from 3,
    // and the name's metadata stays. Without an identifier 3 equals 3 and the metadata goes too.
    for (const QString& id : removed)
        tx.remove(tplPath(tenant, id));
    // The name's shortcut and date go with its last template.
    if (removed.size() == named.size())
        tx.remove(tplMetaPath(tenant, name));
    return QVariantMap{{QStringLiteral("deleted"), int(removed.size())}};
}

// Seconds since the epoch, as the statistics screen sends its bounds.
qint64 tplSeconds(const QVariantMap& data, const QString& key)
{
    // Takes a number or a numeric text: 1700000000 gives the same result either way, spaces around
    // the text are ignored, and 1700000000.9 loses its fraction. A missing value is neither and is
    // refused.
    const QVariant v = data.value(key);
    bool ok = isNumberType(v.typeId());
    double d = ok ? v.toDouble() : 0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    // Not-a-number, infinite, negative and very large values stop here, which keeps the cast to
    // qint64 below in range.
    if (!ok || !std::isfinite(d) || d < 0 || d > 32503680000.0)
        throw HttpsError::invalidArgument(QStringLiteral("La période demandée est invalide."));
    return qint64(d);
}

// Walks through the conversations and counts their outgoing messages of this template, both in
// totals and in the slot of their day, so the daily figures add up to the totals. Both bounds of
// the period are inclusive.
QVariant tplAnalytics(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QString id = args::documentId(ctx.data(), QStringLiteral("templateId"), QStringLiteral("L'identifiant du modèle"));
    const qint64 start = tplSeconds(ctx.data(), QStringLiteral("start"));
    const qint64 end = tplSeconds(ctx.data(), QStringLiteral("end"));
    if (end < start)
        throw HttpsError::invalidArgument(QStringLiteral("La période demandée est invalide : sa fin précède son début."));
    // Also limits the number of days allocated and returned below.
    if (end - start > 400LL * 86400)
        throw HttpsError::invalidArgument(QStringLiteral("La période ne peut dépasser 400 jours."));
    const QVariantMap stored = tplRequireTemplate(ctx, id);
    const QString name = text(stored, QStringLiteral("name"));
    const QString language = text(stored, QStringLiteral("language"));

    // One point per local day of the period.
    const QDate firstDay = QDateTime::fromSecsSinceEpoch(start).toLocalTime().date();
    // Both end days count even when partly covered: from the 1st at 22:00 to the 3rd at 02:00 is
    // 28 hours, yet daysTo gives 2 and the result is 3 points. The dates are those of the server's
    // local time.
    const QDate lastDay = QDateTime::fromSecsSinceEpoch(end).toLocalTime().date();
    const qint64 days = firstDay.daysTo(lastDay) + 1;
    struct Counts {
        qint64 sent = 0, delivered = 0, read = 0;
    };
    // Each slot starts at zero, so a day without messages still gets its point.
    QList<Counts> daily(days);
    Counts totals;

    // The server's own messages of this template: there is no platform to ask.
    ServerTransaction& tx = ctx.tx();
    for (const cloud::local::StoredDoc& conversation : tx.list(ctx.tenantPath(QStringLiteral("/conversations")))) {
        cloud::QuerySpec spec;
        spec.collectionPath = conversation.path + QStringLiteral("/messages");
        spec.filters = {{QStringLiteral("templateName"), cloud::FilterOp::Equal, name}};
        for (const cloud::local::StoredDoc& message : tx.query(spec)) {
            const QVariantMap& m = message.data;
            // A message stored without a direction is taken as outgoing.
            if (text(m, QStringLiteral("direction"), QStringLiteral("outgoing")) != u"outgoing")
                continue;
            const QString lang = text(m, QStringLiteral("templateLang"));
            // The query matched the name alone, so the language has to be told apart here. A
            // message that records no language is counted whichever language is asked for.
            if (!lang.isEmpty() && lang != language)
                continue;
            std::optional<QDateTime> at = optionalDate(m, QStringLiteral("timestamp"));
            // The clientAt time stands in for a missing timestamp; with neither, the message
            // cannot be placed in the period and is left out.
            if (!at)
                at = optionalDate(m, QStringLiteral("clientAt"));
            if (!at || at->toSecsSinceEpoch() < start || at->toSecsSinceEpoch() > end)
                continue;
            const QString status = text(m, QStringLiteral("status"));
            // Each stage includes the earlier ones: a read message adds 1 to sent, delivered and
            // read, a delivered one adds 1 to sent and delivered. A message with a status outside
            // these three is not counted.
            const bool read = status == u"read";
            const bool delivered = read || status == u"delivered";
            const bool sent = delivered || status == u"sent";
            if (!sent)
                continue;
            // The slot is the number of days since firstDay: in a period starting on the 1st, a
            // message of the 3rd goes to slot 2. The clamp keeps the index inside the list.
            const qint64 day = std::clamp<qint64>(firstDay.daysTo(at->toLocalTime().date()), 0, days - 1);
            for (Counts* c : {&totals, &daily[day]}) {
                c->sent += 1;
                c->delivered += delivered ? 1 : 0;
                c->read += read ? 1 : 0;
            }
        }
    }

    QVariantList points;
    for (qint64 i = 0; i < days; ++i) {
        // Steps by calendar date, because adding 86400 seconds would drift on days when the clocks
        // change. The first point begins at the start of its day, which can be earlier than the
        // requested start.
        const QDateTime dayStart = firstDay.addDays(i).startOfDay();
        points.append(QVariantMap{{QStringLiteral("start"), dayStart.toSecsSinceEpoch()},
                                  {QStringLiteral("sent"), daily[i].sent},
                                  {QStringLiteral("delivered"), daily[i].delivered},
                                  {QStringLiteral("read"), daily[i].read},
                                  {QStringLiteral("clicked"), 0}});
    }
    return QVariantMap{
        {QStringLiteral("totals"), QVariantMap{{QStringLiteral("sent"), totals.sent},
                                               {QStringLiteral("delivered"), totals.delivered},
                                               {QStringLiteral("read"), totals.read},
                                               {QStringLiteral("clicked"), 0}}},
        {QStringLiteral("daily"), points},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
        {QStringLiteral("debug"),
         QVariantMap{{QStringLiteral("series"), 3},
                     {QStringLiteral("points"), days},
                     {QStringLiteral("notice"), QStringLiteral("Bac à sable : chiffres comptés sur les messages envoyés "
                                                               "depuis cet espace ; les clics ne sont pas suivis.")}}},
    };
}

// What an automatic message becomes on WhatsApp ---------------------------------------------

struct TplContent {
    QString text;
    QString mediaType = QStringLiteral("none");
    QString mediaUrl;
    QString mimeType;
    // Left invalid when the request gives no number; tplMediaMessage then omits the key. The
    // duration below works the same way.
    QVariant mediaSize;
    QVariant mediaDurationMs;
    QString fileName;
    // One of simple, buttons or list; tplReadContent replaces other values with simple.
    QString kind = QStringLiteral("simple");
    QStringList buttons;
    QString listButtonLabel;
    QStringList listItems;

    // A type without an address, or an address without a type, counts as no media.
    bool hasMedia() const { return mediaType != u"none" && !mediaUrl.isEmpty(); }
};

// Absent and null both give an empty text. A value of another type stops the call with an error
// that names the key.
QString tplContentText(const QVariantMap& content, const char* key)
{
    const QVariant v = content.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("Message à tester illisible : « %1 » doit être un texte.")
                                              .arg(QString::fromLatin1(key)));
    return v.toString().trimmed();
}

// Blank entries are dropped rather than refused, so three entries of which one is only spaces give
// two options.
QStringList tplContentOptions(const QVariantMap& content, const char* key)
{
    QStringList out;
    for (const QVariant& item : asList(content.value(QString::fromLatin1(key)))) {
        const QString t = asText(item).trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// Turns the request's content map into a checked TplContent. Unknown media types and kinds fall
// back to none and simple, while a text field of the wrong type, an empty message or an over-long
// text is an error.
TplContent tplReadContent(const QVariantMap& data)
{
    const QVariant raw = data.value(QStringLiteral("content"));
    if (raw.typeId() != QMetaType::QVariantMap)
        throw HttpsError::invalidArgument(QStringLiteral("Le message à tester est obligatoire."));
    const QVariantMap content = raw.toMap();
    TplContent c;
    c.text = tplContentText(content, "text");
    static const QStringList mediaTypes{QStringLiteral("none"), QStringLiteral("image"), QStringLiteral("video"),
                                        QStringLiteral("document"), QStringLiteral("audio")};
    const QString mediaType = tplContentText(content, "mediaType");
    c.mediaType = mediaTypes.contains(mediaType) ? mediaType : QStringLiteral("none");
    c.mediaUrl = tplContentText(content, "mediaUrl");
    c.mimeType = tplContentText(content, "mimeType");
    c.fileName = tplContentText(content, "fileName");
    // Keeps real numbers only, cut to whole ones: 1500.7 becomes 1500, while the text "1500" gives
    // an invalid value.
    const auto whole = [&content](const QString& key) {
        const QVariant v = content.value(key);
        return isNumberType(v.typeId()) ? QVariant(qint64(v.toDouble())) : QVariant();
    };
    c.mediaSize = whole(QStringLiteral("mediaSize"));
    c.mediaDurationMs = whole(QStringLiteral("mediaDurationMs"));
    const QString kind = tplContentText(content, "kind");
    c.kind = kind == u"buttons" || kind == u"list" ? kind : QStringLiteral("simple");
    // Extra options are cut, not refused: three buttons here and ten list entries below. Blank
    // entries are already gone, so they take no place.
    c.buttons = tplContentOptions(content, "buttons").mid(0, 3);
    c.listButtonLabel = tplContentText(content, "listButtonLabel");
    c.listItems = tplContentOptions(content, "listItems").mid(0, 10);

    // An interactive message without its text or an option goes out simple.
    const QStringList& options = c.kind == u"buttons" ? c.buttons : c.listItems;
    // Decided before the length checks, so leftovers do not block a message: an image with buttons
    // but no text becomes simple, and its button titles are no longer measured.
    if (c.kind != u"simple" && (c.text.isEmpty() || options.isEmpty()))
        c.kind = QStringLiteral("simple");
    if (c.text.isEmpty() && !c.hasMedia())
        throw HttpsError::invalidArgument(QStringLiteral("Le message est vide : écrivez un texte ou joignez un fichier."));
    // WhatsApp's own limits.
    if (c.text.size() > 4096)
        throw HttpsError::invalidArgument(QStringLiteral("Texte trop long : %1 caractères pour 4096 au maximum.").arg(c.text.size()));
    // Only the options of the chosen kind are measured. The size counts UTF-16 units, so a
    // character outside the basic plane, as many emoji are, takes 2 of the 20.
    for (const QString& b : c.kind == u"buttons" ? c.buttons : QStringList()) {
        if (b.size() > 20)
            throw HttpsError::invalidArgument(QStringLiteral("Bouton « %1 » trop long : 20 caractères au maximum.").arg(b));
    }
    for (const QString& item : c.kind == u"list" ? c.listItems : QStringList()) {
        if (item.size() > 24)
            throw HttpsError::invalidArgument(QStringLiteral("Option « %1 » trop longue : 24 caractères au maximum.").arg(item));
    }
    return c;
}

// The file name travels in text and the words shown with the file in caption. Optional keys are
// left out when unknown instead of being written empty.
QVariantMap tplMediaMessage(const TplContent& c, const QString& caption)
{
    QVariantMap m{{QStringLiteral("type"), c.mediaType},
                  {QStringLiteral("text"), c.fileName},
                  {QStringLiteral("mediaUrl"), c.mediaUrl}};
    if (!c.mimeType.isEmpty())
        m.insert(QStringLiteral("mimeType"), c.mimeType);
    if (!caption.isEmpty())
        m.insert(QStringLiteral("caption"), caption);
    if (c.mediaSize.isValid())
        m.insert(QStringLiteral("mediaSize"), c.mediaSize);
    if (c.mediaDurationMs.isValid())
        m.insert(QStringLiteral("mediaDurationMs"), c.mediaDurationMs);
    return m;
}

// Builds a list or a button message around the same body. mediaHeader has an effect for buttons
// only; for a list, tplMessagesOf sends the file on its own.
QVariantMap tplInteractiveMessage(const TplContent& c, const QString& body, bool mediaHeader)
{
    QVariantMap interactive;
    const QVariantMap bodyMap{{QStringLiteral("text"), body}};
    const QStringList& titles = c.kind == u"list" ? c.listItems : c.buttons;
    if (c.kind == u"list") {
        QVariantList rows;
        // Identifiers count from 1, so the third row is opt_3; the buttons below are numbered the
        // same way.
        for (qsizetype i = 0; i < titles.size(); ++i)
            rows.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                                    {QStringLiteral("title"), titles[i]}});
        interactive.insert(QStringLiteral("type"), QStringLiteral("list"));
        interactive.insert(QStringLiteral("action"),
                           QVariantMap{{QStringLiteral("button"),
                                        c.listButtonLabel.isEmpty() ? QStringLiteral("Options") : c.listButtonLabel},
                                       {QStringLiteral("sections"),
                                        QVariantList{QVariantMap{{QStringLiteral("title"), QStringLiteral("Options")},
                                                                 {QStringLiteral("rows"), rows}}}}});
    } else {
        QVariantList buttons;
        for (qsizetype i = 0; i < titles.size(); ++i)
            buttons.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("reply")},
                                       {QStringLiteral("reply"), QVariantMap{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                                                                             {QStringLiteral("title"), titles[i]}}}});
        interactive.insert(QStringLiteral("type"), QStringLiteral("button"));
        interactive.insert(QStringLiteral("action"), QVariantMap{{QStringLiteral("buttons"), buttons}});
        // The media map sits under a key equal to its type, so an image header has an image entry.
        // Only a document carries its file name.
        if (mediaHeader) {
            QVariantMap media{{QStringLiteral("link"), c.mediaUrl}};
            if (c.mediaType == u"document" && !c.fileName.isEmpty())
                media.insert(QStringLiteral("filename"), c.fileName);
            interactive.insert(QStringLiteral("header"),
                               QVariantMap{{QStringLiteral("type"), c.mediaType}, {c.mediaType, media}});
        }
    }
    interactive.insert(QStringLiteral("body"), bodyMap);
    // templateButtons repeats the titles as a flat list for both kinds, beside the nested
    // structure.
    return {{QStringLiteral("type"), QStringLiteral("interactive")},
            {QStringLiteral("text"), body},
            {QStringLiteral("interactive"), interactive},
            {QStringLiteral("templateButtons"), QVariant(titles).toList()}};
}

// The messages in the order they leave, as automatic sends split them.
QList<QVariantMap> tplMessagesOf(const TplContent& c, const QString& text)
{
    // A photo with text gives one message, the text being its caption. An audio with text gives
    // two, the text first, since the audio message is built without a caption.
    QList<QVariantMap> out;
    if (c.kind == u"simple") {
        if (!c.hasMedia()) {
            out.append({{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}});
        } else if (c.mediaType == u"audio") {
            if (!text.isEmpty())
                out.append({{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}});
            out.append(tplMediaMessage(c, {}));
        } else {
            out.append(tplMediaMessage(c, text));
        }
        return out;
    }
    // A file that cannot be the header of the interactive message leaves first, without a caption:
    // a list with an image gives two messages, buttons with an image give one.
    const bool separate = c.hasMedia() && (c.kind == u"list" || c.mediaType == u"audio");
    if (separate)
        out.append(tplMediaMessage(c, {}));
    out.append(tplInteractiveMessage(c, text, c.hasMedia() && !separate));
    return out;
}

// Phone, content and linked account are checked before the first message is written. The messages
// then go to the conversation of that number, each marked as a test.
QVariant tplSendTest(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString phone = args::requiredText(data, QStringLiteral("phone"), QStringLiteral("Le numéro"));
    // Letters are refused here because the next step would drop them silently. What passes is
    // reduced to its digits: "+1 (555) 010-0199" gives 15550100199, 11 digits, within the 8 to 15
    // accepted.
    static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9 ().-]+")));
    if (!allowed.match(phone).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Numéro invalide : chiffres seulement, avec l'indicatif du pays."));
    QString digits = phone;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.size() < 8)
        throw HttpsError::invalidArgument(QStringLiteral("Numéro incomplet."));
    if (digits.size() > 15)
        throw HttpsError::invalidArgument(QStringLiteral("Numéro trop long : 15 chiffres au plus, indicatif compris."));
    const TplContent content = tplReadContent(data);
    ServerTransaction& tx = ctx.tx();
    requireWhatsappConnected(tx, tenant);

    const QString conversationId = conversationIdForPhone(digits);
    // A number without a conversation yet is no error: an empty map stands in for it when the
    // variables are filled.
    const QVariantMap conversation =
        tx.get(ctx.tenantPath(QStringLiteral("/conversations/")) + conversationId).value_or(QVariantMap());
    const QVariantMap values = messageVariableValues(tx, tenant, conversationId, conversation,
                                                     args::optionalText(data, QStringLiteral("fallbackAgent")));
    const QString rendered = renderMessageVariables(content.text, values);
    const QString sender = text(ctx.profile(), QStringLiteral("displayName")).trimmed();

    QStringList ids;
    // Taken by value because fields are added to each message before it is written. The
    // identifiers are collected in sending order, two of them for a list with a file.
    for (QVariantMap message : tplMessagesOf(content, rendered)) {
        if (!sender.isEmpty())
            message.insert(QStringLiteral("agentName"), sender);
        message.insert(QStringLiteral("test"), true);
        ids.append(writeOutgoingMessage(tx, tenant, conversationId, message, QStringLiteral("Numéro de test")));
    }
    return QVariantMap{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("messageIds"), ids}};
}

} // namespace

// Builds the messages and leaves their sending to the caller. The content is wrapped under the key
// tplReadContent expects, so the same checks and errors apply as in a test send.
QList<QVariantMap> automaticMessages(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                     const QVariantMap& conversation, const QVariantMap& content,
                                     const QString& fallbackAgent)
{
    const TplContent c = tplReadContent({{QStringLiteral("content"), content}});
    const QVariantMap values = messageVariableValues(tx, tenantId, conversationId, conversation, fallbackAgent);
    const QString rendered = renderMessageVariables(c.text, values);
    // tplReadContent saw the text before rendering. A text made of one variable with an empty
    // value is blank only now; without a file the result is then an empty list, not an error.
    if (rendered.trimmed().isEmpty() && !c.hasMedia())
        return {};
    return tplMessagesOf(c, rendered);
}

// Editing and deleting get their administrator rule here, as their handlers check no role
// themselves. The account functions are registered through this call too, so a table needs only
// this one for both groups.
void addTemplatesFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("listTemplates"), tplList);
    table.add(QStringLiteral("createTemplate"), tplCreate);
    table.add(QStringLiteral("editTemplate"), tplEdit, Access::admin());
    table.add(QStringLiteral("deleteTemplate"), tplDelete, Access::admin());
    table.add(QStringLiteral("templateAnalytics"), tplAnalytics);
    table.add(QStringLiteral("sendTestMessage"), tplSendTest);
    addWhatsappAccountFunctions(table);
}

} // namespace zerya::server
