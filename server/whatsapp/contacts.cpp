#include "server/functions.h"

#include "base/text.h"
#include "base/values.h"
#include "common/models/app_user.h"
#include "common/models/client_details.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/client_record.h"
#include "server/function_table.h"
#include "server/outbound/mail_out.h"
#include "server/outbound/whatsapp_out.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::server {

using cloud::FieldValue;
using cloud::FilterOp;
using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

constexpr int kContactsMaxImport = 20000;
constexpr int kContactsFieldMax = 500;
// Records examined by one page of the scans without branch.
constexpr int kContactsScanPage = 300;
// A sales agent's whole portfolio comes in one reply.
constexpr int kContactsPortfolioMax = 2000;
// Separates name and identifier in the directory's page key, so that
// clients of the same name never straddle two pages unseen.
constexpr char16_t kContactsKeySeparator = u'\x01';

const QString kCrmMissing = QStringLiteral("Le CRM partenaire n'est pas joignable depuis ce poste.");

// The caller's contact right (canCreateContact, canEditContact) in the
// workspace: administrators have it, the clock-in station never, the others
// by their profile or their role's default.
bool contactsMay(CallContext& ctx, const QString& right)
{
    ctx.tenant();
    const Caller& caller = ctx.caller();
    if (caller.isAdmin())
        return true;
    if (caller.role == models::roles::presence)
        return false;
    const QVariantMap profile = ctx.profile();
    if (profile.isEmpty())
        return false;
    return models::AppUser::contactRight(profile, right, caller.role);
}

void contactsRequire(CallContext& ctx, const QString& right)
{
    if (!contactsMay(ctx, right))
        throw HttpsError::permissionDenied();
}

QString contactsText(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString && !isNumberType(v.typeId()))
        return {};
    return asText(v).trimmed().left(kContactsFieldMax);
}

bool contactsIsWorker(const QVariantMap& data)
{
    const QVariant v = data.value(QStringLiteral("worker"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool contactsHasBranch(const QVariantMap& data)
{
    return !contactsText(data.value(QStringLiteral("city"))).isEmpty();
}

// Import ------------------------------------------------------------------------------

// The keys of a contact that go into the conversation's business card.
const QStringList& contactsBusinessKeys()
{
    static const QStringList keys{QStringLiteral("entreprise"), QStringLiteral("telAppel"), QStringLiteral("email"),
                                  QStringLiteral("adresse"),    QStringLiteral("secteur"),  QStringLiteral("idmClient"),
                                  QStringLiteral("finAbonnement")};
    return keys;
}

std::optional<double> contactsAmount(const QString& text)
{
    bool ok = false;
    const double d = QString(text).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < 0)
        return std::nullopt;
    return d;
}

// An identifier for a record whose number cannot be one: the same record
// read again finds the same identifier.
QString contactsInvalidId(const QString& raw, const QString& name, const QString& company)
{
    const QByteArray key = (raw.toLower() + u'\n' + name.toLower() + u'\n' + company.toLower()).toUtf8();
    return QStringLiteral("invalide-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

struct ContactsImportState {
    bool overwrite = false;
    bool mayEdit = false;
    std::optional<QString> forcedStage;
    QHash<QString, QString> stages; // folded name -> stored name
    QString assignee;               // a sales agent's new contacts are theirs
    QString assigneeName;
    int created = 0;
    int updated = 0;
    int skipped = 0;
    int invalid = 0;
};

std::optional<QString> contactsStageOf(const ContactsImportState& state, const QString& given)
{
    if (state.forcedStage)
        return state.forcedStage;
    if (given.isEmpty())
        return std::nullopt;
    // A stage the workspace does not have is left out rather than invented.
    const auto it = state.stages.constFind(given.toCaseFolded());
    if (it == state.stages.constEnd())
        return std::nullopt;
    return *it;
}

void contactsCreate(ServerTransaction& tx, const QString& path, const QString& id, const QString& digits,
                    const QString& raw, bool invalidPhone, const QVariantMap& contact, const ContactsImportState& state)
{
    const QString name = contactsText(contact.value(QStringLiteral("name")));
    models::ClientDetails details;
    QVariantMap business = details.toMap();
    for (const QString& key : contactsBusinessKeys())
        business.insert(key, contactsText(contact.value(key)));
    business.insert(QStringLiteral("telWhatsapp"), invalidPhone ? QString() : digits);
    if (const auto amount = contactsAmount(contactsText(contact.value(QStringLiteral("montantAbonnement")))))
        business.insert(QStringLiteral("montantAbonnement"), *amount);
    const QString company = business.value(QStringLiteral("entreprise")).toString();
    const QString shown = !name.isEmpty() ? name : !company.isEmpty() ? company : digits;

    QVariantMap doc = newClientConversation(shown, digits, business, QStringLiteral("import"));
    doc.insert(QStringLiteral("invalidPhone"), invalidPhone);
    doc.insert(QStringLiteral("rawPhone"), invalidPhone ? raw : QString());
    if (const auto stage = contactsStageOf(state, contactsText(contact.value(QStringLiteral("stage"))))) {
        doc.insert(QStringLiteral("stage"), *stage);
        doc.insert(QStringLiteral("stageAt"), FieldValue::serverTimestamp());
    }
    if (!state.assignee.isEmpty()) {
        doc.insert(QStringLiteral("assignedTo"), state.assignee);
        doc.insert(QStringLiteral("assignedToName"), state.assigneeName);
    }
    Q_UNUSED(id);
    tx.set(path, doc);
}

// Completes an existing record: given values fill what is empty, or with
// overwrite replace what differs; an empty cell never erases anything.
bool contactsComplete(ServerTransaction& tx, const QString& path, const QString& id, const QVariantMap& existing,
                      const QString& digits, bool validPhone, const QVariantMap& contact,
                      const ContactsImportState& state)
{
    const auto takes = [&state](const QString& current, const QString& given) {
        return !given.isEmpty() && (state.overwrite ? current != given : current.isEmpty());
    };
    QVariantMap changes;
    const QString name = contactsText(contact.value(QStringLiteral("name")));
    QString currentName = contactsText(existing.value(QStringLiteral("contactName")));
    // A name that is only the number counts as none.
    if (currentName == id || currentName == digits)
        currentName.clear();
    if (takes(currentName, name)) {
        changes.insert(QStringLiteral("contactName"), name);
        changes.insert(QStringLiteral("contactNameLower"), name.toLower());
    }

    QVariantMap business = asMap(existing.value(QStringLiteral("business")));
    bool businessChanged = false;
    for (const QString& key : contactsBusinessKeys()) {
        const QString given = contactsText(contact.value(key));
        if (takes(contactsText(business.value(key)), given)) {
            business.insert(key, given);
            businessChanged = true;
        }
    }
    if (validPhone && contactsText(business.value(QStringLiteral("telWhatsapp"))).isEmpty()) {
        business.insert(QStringLiteral("telWhatsapp"), digits);
        businessChanged = true;
    }
    if (const auto amount = contactsAmount(contactsText(contact.value(QStringLiteral("montantAbonnement"))))) {
        const QVariant current = business.value(QStringLiteral("montantAbonnement"));
        const bool empty = !isNumberType(current.typeId());
        if (state.overwrite ? (empty || current.toDouble() != *amount) : empty) {
            business.insert(QStringLiteral("montantAbonnement"), *amount);
            businessChanged = true;
        }
    }
    if (businessChanged)
        changes.insert(QStringLiteral("business"), business);

    if (const auto stage = contactsStageOf(state, contactsText(contact.value(QStringLiteral("stage"))))) {
        const QString current = contactsText(existing.value(QStringLiteral("stage")));
        if ((state.overwrite || state.forcedStage) ? current != *stage : current.isEmpty()) {
            changes.insert(QStringLiteral("stage"), *stage);
            changes.insert(QStringLiteral("stageAt"), FieldValue::serverTimestamp());
        }
    }
    if (changes.isEmpty())
        return false;
    changes.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    tx.update(path, changes);
    return true;
}

QVariant importContacts(CallContext& ctx)
{
    contactsRequire(ctx, QStringLiteral("canCreateContact"));
    const QVariantMap& data = ctx.data();
    const QVariantList contacts =
        args::list(data, QStringLiteral("contacts"), kContactsMaxImport, QStringLiteral("Les contacts"));
    ContactsImportState state;
    state.overwrite = args::flag(data, QStringLiteral("overwrite"));
    const bool keepInvalid = args::flag(data, QStringLiteral("keepInvalid"));
    state.mayEdit = contactsMay(ctx, QStringLiteral("canEditContact"));
    if (state.overwrite && !state.mayEdit)
        throw HttpsError::permissionDenied(QStringLiteral("Vous n'avez pas le droit de modifier les fiches existantes."));

    ServerTransaction& tx = ctx.tx();
    const QString base = ctx.tenantPath();
    for (const StoredDoc& stage : tx.list(base + QStringLiteral("/stages"))) {
        const QString name = contactsText(stage.data.value(QStringLiteral("name")));
        if (!name.isEmpty())
            state.stages.insert(name.toCaseFolded(), name);
    }
    const QString assignStage = args::optionalText(data, QStringLiteral("assignStage"));
    if (!assignStage.isEmpty()) {
        const auto it = state.stages.constFind(assignStage.toCaseFolded());
        if (it == state.stages.constEnd())
            throw HttpsError::invalidArgument(QStringLiteral("Étape de vente inconnue : « %1 ».").arg(assignStage));
        state.forcedStage = *it;
    }
    if (ctx.caller().role == models::roles::commercial) {
        state.assignee = ctx.caller().uid;
        state.assigneeName = text(ctx.profile(), QStringLiteral("displayName"));
    }

    QSet<QString> seen;
    for (const QVariant& item : contacts) {
        const QVariantMap contact = asMap(item);
        const QString raw = contactsText(contact.value(QStringLiteral("phone")));
        // The record's number is its identifier, as the counter sale writes it.
        const QString digits = conversationIdForPhone(raw);
        const bool validPhone = digits.size() >= 8 && digits.size() <= 15;
        QString id;
        if (validPhone) {
            id = digits;
        } else {
            const QString name = contactsText(contact.value(QStringLiteral("name")));
            const QString company = contactsText(contact.value(QStringLiteral("entreprise")));
            if (!keepInvalid || (raw.isEmpty() && name.isEmpty() && company.isEmpty())) {
                ++state.skipped;
                continue;
            }
            id = contactsInvalidId(raw, name, company);
        }
        if (id.isEmpty() || id.contains(u'/') || seen.contains(id)) {
            ++state.skipped;
            continue;
        }
        seen.insert(id);
        const QString path = base + QStringLiteral("/conversations/") + id;
        const std::optional<QVariantMap> existing = tx.get(path);
        if (!existing) {
            contactsCreate(tx, path, id, digits, raw, !validPhone, contact, state);
            ++state.created;
            if (!validPhone)
                ++state.invalid;
        } else if (state.mayEdit && contactsComplete(tx, path, id, *existing, digits, validPhone, contact, state)) {
            ++state.updated;
        } else {
            ++state.skipped;
        }
    }
    return QVariantMap{{QStringLiteral("created"), state.created},
                       {QStringLiteral("updated"), state.updated},
                       {QStringLiteral("skipped"), state.skipped},
                       {QStringLiteral("invalid"), state.invalid}};
}

// Directory ---------------------------------------------------------------------------

QString contactsNameKey(const StoredDoc& doc)
{
    const QVariant lower = doc.data.value(QStringLiteral("contactNameLower"));
    if (lower.typeId() == QMetaType::QString)
        return lower.toString();
    const QString name = contactsText(doc.data.value(QStringLiteral("contactName")));
    return (name.isEmpty() ? doc.id : name).toLower();
}

QVariantMap contactsDirectoryEntry(const StoredDoc& doc)
{
    const QVariantMap& d = doc.data;
    const QVariantMap business = asMap(d.value(QStringLiteral("business")));
    const QVariant name = d.value(QStringLiteral("contactName"));
    return {
        {QStringLiteral("id"), doc.id},
        {QStringLiteral("contactName"), name.typeId() == QMetaType::QString ? name.toString() : doc.id},
        {QStringLiteral("contactNameLower"), contactsNameKey(doc) + kContactsKeySeparator + doc.id},
        {QStringLiteral("phone"), contactsText(d.value(QStringLiteral("phone")))},
        {QStringLiteral("entreprise"), contactsText(business.value(QStringLiteral("entreprise")))},
        {QStringLiteral("email"), contactsText(business.value(QStringLiteral("email")))},
        {QStringLiteral("assignedTo"), contactsText(d.value(QStringLiteral("assignedTo")))},
        {QStringLiteral("assignedToName"), contactsText(d.value(QStringLiteral("assignedToName")))},
    };
}

// Every word of the query is found in the name, the company, the e-mail
// or, for digits, the number.
bool contactsMatches(const StoredDoc& doc, const QStringList& words)
{
    const QVariantMap business = asMap(doc.data.value(QStringLiteral("business")));
    const QString haystack = (contactsText(doc.data.value(QStringLiteral("contactName"))) + u' ' +
                              contactsText(business.value(QStringLiteral("entreprise"))) + u' ' +
                              contactsText(business.value(QStringLiteral("email"))))
                                 .toCaseFolded();
    const QString phone = contactsText(doc.data.value(QStringLiteral("phone"))) + u' ' + doc.id;
    for (const QString& word : words) {
        const QString digits = asciiDigitsOf(word);
        const bool numeric = digits.size() == word.size();
        if (haystack.contains(word) || (numeric && phone.contains(digits)))
            continue;
        return false;
    }
    return true;
}

bool contactsKeyLess(const StoredDoc& a, const StoredDoc& b)
{
    const QString ka = contactsNameKey(a);
    const QString kb = contactsNameKey(b);
    return ka != kb ? ka < kb : a.id < b.id;
}

QVariant listDirectoryContacts(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString tenantId = args::optionalText(data, QStringLiteral("tenantId"));
    if (!tenantId.isEmpty() && tenantId != ctx.tenant())
        throw HttpsError::permissionDenied(QStringLiteral("Ces clients appartiennent à une autre entreprise."));
    const Caller& caller = ctx.caller();
    if (caller.role == models::roles::presence)
        throw HttpsError::permissionDenied();
    if (!caller.isAdmin() && ctx.profile().isEmpty())
        throw HttpsError::permissionDenied();
    const QString query = args::optionalText(data, QStringLiteral("query"));
    if (query.size() > 100)
        throw HttpsError::invalidArgument(QStringLiteral("La recherche : 100 caractères au plus."));
    const QString after = args::optionalText(data, QStringLiteral("afterNameLower"));
    if (after.size() > 2000)
        throw HttpsError::invalidArgument(QStringLiteral("La suite de la liste est invalide."));
    const int limit = int(args::integer(data, QStringLiteral("limit"), 50, 1, 200, QStringLiteral("La limite")));
    const QStringList words = query.toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    const QString collection = ctx.tenantPath(QStringLiteral("/conversations"));
    ServerTransaction& tx = ctx.tx();

    // A sales agent sees the portfolio of clients assigned to them, whole.
    const bool scoped = caller.role == models::roles::commercial;
    QVariantList contacts;
    if (scoped || !words.isEmpty()) {
        QList<StoredDoc> found;
        if (scoped) {
            cloud::QuerySpec mine;
            mine.collectionPath = collection;
            mine.filters.append({QStringLiteral("assignedTo"), FilterOp::Equal, caller.uid});
            found = tx.query(mine);
        } else {
            found = tx.list(collection);
        }
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&words](const StoredDoc& d) {
                                       return contactsIsWorker(d.data) || (!words.isEmpty() && !contactsMatches(d, words));
                                   }),
                    found.end());
        std::sort(found.begin(), found.end(), contactsKeyLess);
        const int cap = words.isEmpty() ? kContactsPortfolioMax : limit;
        for (const StoredDoc& doc : found.mid(0, cap))
            contacts.append(contactsDirectoryEntry(doc));
        return QVariantMap{{QStringLiteral("contacts"), contacts}, {QStringLiteral("scoped"), scoped}};
    }

    // Pages by name, the identifier breaking ties; team members are no clients.
    cloud::QuerySpec page;
    page.collectionPath = collection;
    page.orders = {{QStringLiteral("contactNameLower"), false}, {cloud::kDocumentIdField, false}};
    if (!after.isEmpty()) {
        const qsizetype cut = after.indexOf(kContactsKeySeparator);
        page.start = cut >= 0 ? cloud::Bound{{after.left(cut), after.mid(cut + 1)}, false}
                              : cloud::Bound{{after, QString(QChar(0xFFFF))}, false};
    }
    while (contacts.size() < limit) {
        page.limit = limit - int(contacts.size());
        const QList<StoredDoc> batch = tx.query(page);
        for (const StoredDoc& doc : batch) {
            if (!contactsIsWorker(doc.data))
                contacts.append(contactsDirectoryEntry(doc));
        }
        if (batch.size() < *page.limit)
            break;
        const StoredDoc& last = batch.last();
        page.start = cloud::Bound{{last.data.value(QStringLiteral("contactNameLower")), last.id}, false};
    }
    return QVariantMap{{QStringLiteral("contacts"), contacts}, {QStringLiteral("scoped"), false}};
}

// Records without branch --------------------------------------------------------------

// One page of the workspace's records in identifier order, after the cursor.
QList<StoredDoc> contactsScan(CallContext& ctx, const QString& after)
{
    cloud::QuerySpec page;
    page.collectionPath = ctx.tenantPath(QStringLiteral("/conversations"));
    page.orders = {{cloud::kDocumentIdField, false}};
    page.limit = kContactsScanPage;
    if (!after.isEmpty())
        page.start = cloud::Bound{{after}, false};
    return ctx.tx().query(page);
}

QString contactsCursor(const QVariantMap& data)
{
    const QString after = args::optionalText(data, QStringLiteral("apres"));
    if (after.size() > 1500 || after.contains(u'/'))
        throw HttpsError::invalidArgument(QStringLiteral("La suite de la liste est invalide."));
    return after;
}

bool contactsWithoutBranch(const QVariantMap& data)
{
    return !contactsHasBranch(data) && !contactsIsWorker(data);
}

QVariant clientsSansVille(CallContext& ctx)
{
    contactsRequire(ctx, QStringLiteral("canEditContact"));
    const QList<StoredDoc> batch = contactsScan(ctx, contactsCursor(ctx.data()));
    QVariantList fiches;
    for (const StoredDoc& doc : batch) {
        if (!contactsWithoutBranch(doc.data))
            continue;
        const QVariantMap business = asMap(doc.data.value(QStringLiteral("business")));
        fiches.append(QVariantMap{
            {QStringLiteral("id"), doc.id},
            {QStringLiteral("nom"), contactsText(doc.data.value(QStringLiteral("contactName")))},
            {QStringLiteral("entreprise"), contactsText(business.value(QStringLiteral("entreprise")))},
            {QStringLiteral("numero"), contactsText(doc.data.value(QStringLiteral("phone")))},
        });
    }
    QVariantMap reply{{QStringLiteral("fiches"), fiches}, {QStringLiteral("vues"), qint64(batch.size())}};
    if (batch.size() == kContactsScanPage)
        reply.insert(QStringLiteral("suite"), batch.last().id);
    return reply;
}

QVariant affecterVilleEnMasse(CallContext& ctx)
{
    contactsRequire(ctx, QStringLiteral("canEditContact"));
    const QVariantMap& data = ctx.data();
    const QString cityId = args::documentId(data, QStringLiteral("city"), QStringLiteral("La succursale"));
    ServerTransaction& tx = ctx.tx();
    const std::optional<QVariantMap> city = tx.get(ctx.tenantPath(QStringLiteral("/cities/") + cityId));
    if (!city)
        throw HttpsError::notFound(QStringLiteral("Succursale introuvable."));
    // Records carry the branch by its name.
    const QString name = contactsText(city->value(QStringLiteral("name")));
    if (name.isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Cette succursale n'a pas de nom."));

    qint64 faits = 0;
    QVariantMap reply;
    if (args::flag(data, QStringLiteral("tous"))) {
        const QList<StoredDoc> batch = contactsScan(ctx, contactsCursor(data));
        for (const StoredDoc& doc : batch) {
            if (!contactsWithoutBranch(doc.data))
                continue;
            tx.update(doc.path, {{QStringLiteral("city"), name}});
            ++faits;
        }
        if (batch.size() == kContactsScanPage)
            reply.insert(QStringLiteral("suite"), batch.last().id);
    } else {
        const QStringList ids = args::textList(data, QStringLiteral("ids"), QStringLiteral("Les fiches"), 5000);
        if (ids.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Cochez au moins une fiche."));
        for (const QString& id : ids) {
            if (id.contains(u'/') || id == u"." || id == u"..")
                throw HttpsError::invalidArgument(QStringLiteral("Identifiant de fiche invalide."));
        }
        for (const QString& id : ids) {
            const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + id);
            const std::optional<QVariantMap> doc = tx.get(path);
            // A record attached meanwhile keeps its branch.
            if (!doc || contactsHasBranch(*doc))
                continue;
            tx.update(path, {{QStringLiteral("city"), name}});
            ++faits;
        }
    }
    reply.insert(QStringLiteral("faits"), faits);
    return reply;
}

// Business sector ---------------------------------------------------------------------

QVariant setTenantSector(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    QString tenantId = args::optionalText(data, QStringLiteral("tenantId"));
    if (tenantId.isEmpty() || tenantId == ctx.tenant()) {
        ctx.requireAdmin();
        tenantId = ctx.tenant();
    } else if (!ctx.caller().isSuperAdmin()) {
        // Only the platform's operator sets another workspace's trade.
        throw HttpsError::permissionDenied(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    } else {
        tenantId = args::documentId(data, QStringLiteral("tenantId"), QStringLiteral("L'entreprise"));
    }
    ServerTransaction& tx = ctx.tx();
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    const std::optional<QVariantMap> tenant = tx.get(tenantPath);
    if (!tenant)
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));

    const QString sectorId = args::optionalText(data, QStringLiteral("sectorId"));
    if (sectorId.isEmpty()) {
        tx.update(tenantPath, {{QStringLiteral("sectorId"), FieldValue::deleteField()}});
        return QVariantMap{{QStringLiteral("sectorId"), QString()}};
    }
    args::documentId(data, QStringLiteral("sectorId"), QStringLiteral("Le métier"));
    const std::optional<QVariantMap> sector = tx.get(QStringLiteral("businessSectors/") + sectorId);
    if (!sector)
        throw HttpsError::notFound(QStringLiteral("Métier introuvable."));
    const QVariant active = sector->value(QStringLiteral("active"));
    const bool withdrawn = active.typeId() == QMetaType::Bool && !active.toBool();
    if (withdrawn && text(*tenant, QStringLiteral("sectorId")).trimmed() != sectorId)
        throw HttpsError::failedPrecondition(QStringLiteral("Ce métier n'est plus proposé."));
    tx.update(tenantPath, {{QStringLiteral("sectorId"), sectorId}});
    return QVariantMap{{QStringLiteral("sectorId"), sectorId}};
}

// Erasing a client --------------------------------------------------------------------

QString contactsConversationPath(CallContext& ctx, std::optional<QVariantMap>& doc)
{
    ctx.requireAdmin();
    const QString id = args::documentId(ctx.data(), QStringLiteral("conversationId"), QStringLiteral("La conversation"));
    const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + id);
    doc = ctx.tx().get(path);
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Conversation introuvable."));
    return path;
}

QString contactsIdm(const QVariantMap& conversation)
{
    return contactsText(asMap(conversation.value(QStringLiteral("business"))).value(QStringLiteral("idmClient")));
}

QVariant countClientData(CallContext& ctx)
{
    std::optional<QVariantMap> doc;
    const QString path = contactsConversationPath(ctx, doc);
    cloud::QuerySpec messages;
    messages.collectionPath = path + QStringLiteral("/messages");
    const QString idm = contactsIdm(*doc);
    QVariantMap reply{{QStringLiteral("idm"), idm},
                      {QStringLiteral("messages"), ctx.tx().count(messages)},
                      {QStringLiteral("total"), 0},
                      {QStringLiteral("tables"), QVariantList()}};
    if (!idm.isEmpty())
        reply.insert(QStringLiteral("tindar"), QVariantMap{{QStringLiteral("error"), kCrmMissing}});
    return reply;
}

QVariant purgeClientData(CallContext& ctx)
{
    std::optional<QVariantMap> doc;
    const QString path = contactsConversationPath(ctx, doc);
    const bool purgeDosra = args::flag(ctx.data(), QStringLiteral("purgeDosra"));
    const bool notify = args::flag(ctx.data(), QStringLiteral("notify"));
    // Saying the partner's records were erased when they were not would
    // mislead: nothing is erased, and the conversation alone can still go.
    if (purgeDosra && !contactsIdm(*doc).isEmpty())
        throw HttpsError::unavailable(kCrmMissing + QStringLiteral(" Les données Dosra de ce client ne peuvent pas "
                                                                   "être effacées : décochez cette option pour ne "
                                                                   "supprimer que la conversation."));
    ServerTransaction& tx = ctx.tx();
    qint64 deleted = 0;
    for (const StoredDoc& message : tx.list(path + QStringLiteral("/messages"))) {
        tx.remove(message.path);
        ++deleted;
    }
    for (const StoredDoc& note : tx.list(path + QStringLiteral("/notes"))) {
        tx.remove(note.path);
    }

    bool mailed = false;
    const QString email = contactsText(asMap(doc->value(QStringLiteral("business"))).value(QStringLiteral("email")));
    if (notify && isEmailAddress(email)) {
        const std::optional<QVariantMap> tenant = tx.get(ctx.tenantPath());
        const QString company = tenant ? contactsText(tenant->value(QStringLiteral("displayName"))) : QString();
        const QString sender = company.isEmpty() ? QStringLiteral("Zerya") : company.simplified();
        OutgoingMail mail;
        mail.from = QStringLiteral("%1 <ne-pas-repondre@zerya.local>").arg(QString(sender).remove(u'<').remove(u'>'));
        mail.to = {email};
        mail.subject = QStringLiteral("Suppression de vos données");
        const QString name = contactsText(doc->value(QStringLiteral("contactName")));
        mail.text = QStringLiteral("Bonjour%1,\n\n%2 a supprimé vos données : votre fiche client et l'historique de vos "
                                   "échanges.\n\nCordialement,\n%2\n")
                        .arg(name.isEmpty() ? QString() : u' ' + name, sender);
        writeMail(ctx.env(), mail);
        mailed = true;
    }
    return QVariantMap{
        {QStringLiteral("deletedMessages"), deleted},
        {QStringLiteral("notified"), QVariantMap{{QStringLiteral("email"), mailed}, {QStringLiteral("whatsapp"), false}}},
        {QStringLiteral("dosra"), QVariantMap{{QStringLiteral("totalDeleted"), 0}}},
    };
}

} // namespace

QVariantMap newClientConversation(const QString& shown, const QString& phone, const QVariantMap& business,
                                  const QString& source)
{
    return QVariantMap{
        {QStringLiteral("contactName"), shown},
        {QStringLiteral("contactNameLower"), shown.toLower()},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("lastMessagePreview"), QString()},
        // No message yet: the inbox, ordered by messages, keeps the contact
        // below every conversation instead of stamping it with its creation.
        {QStringLiteral("lastMessageTime"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
        {QStringLiteral("lastFromMe"), false},
        {QStringLiteral("unreadCount"), qint64(0)},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("aiMuted"), false},
        {QStringLiteral("blocked"), false},
        {QStringLiteral("invalidPhone"), false},
        {QStringLiteral("business"), business},
        {QStringLiteral("followUpActive"), false},
        {QStringLiteral("followUpStage"), qint64(0)},
        {QStringLiteral("followUpBlocked"), false},
        {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("source"), source},
    };
}

void addContactsFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("importContacts"), importContacts);
    table.add(QStringLiteral("listDirectoryContacts"), listDirectoryContacts);
    table.add(QStringLiteral("clientsSansVille"), clientsSansVille);
    table.add(QStringLiteral("affecterVilleEnMasse"), affecterVilleEnMasse);
    table.add(QStringLiteral("setTenantSector"), setTenantSector);
    table.add(QStringLiteral("countClientData"), countClientData);
    table.add(QStringLiteral("purgeClientData"), purgeClientData);
}

} // namespace zerya::server
