// Client debts: what remains unpaid on the workspace's invoices, computed
// here from the operations; repayments, take-overs, write-offs, reminders.
// Amounts are reckoned in integer minor units so that no float rounding can
// leave a cent owed or accept a cent too many.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/money/money.h"
#include "server/functions.h"
#include "server/kept_book.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include "common/models/field_operation.h"
#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <deque>
#include <set>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace zerya::server {

namespace {

using Cents = QMap<QString, qint64>;


QVariantMap debtsAmounts(const Cents& cents)
{
    QVariantMap out;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it)
        if (it.value() != 0)
            out.insert(it.key(), fromCents(it.value()));
    return out;
}

QString debtsAmountsText(const Cents& cents)
{
    QStringList parts;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it) {
        const double v = fromCents(it.value());
        parts << (v == std::trunc(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2)) + u' ' + it.key();
    }
    return parts.join(QStringLiteral(" + "));
}

QString debtsNewId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// One invoice that still owes.
struct DebtsInvoice {
    QString path;
    QVariantMap data;
    models::FieldOperation op;
    Cents totals;
    Cents paid;
    Cents reste;
};

bool debtsOpen(const QVariantMap& data, const models::FieldOperation& op)
{
    if (op.kind != models::OperationKind::invoice || op.conversationId.isEmpty() || op.settledAt)
        return false;
    return !data.contains(QStringLiteral("debtCancelledAt"));
}

DebtsInvoice debtsInvoice(const QString& path, const QString& id, const QVariantMap& data)
{
    DebtsInvoice inv{path, data, models::FieldOperation::fromMap(id, data), {}, {}, {}};
    const models::MontantsParDevise totals = inv.op.totalsByCurrency();
    for (const QString& code : totals.keys())
        inv.totals[code] += toCents(totals.value(code));
    const models::MontantsParDevise paid = inv.op.paidByCurrency();
    for (const QString& code : paid.keys())
        inv.paid[code] += toCents(paid.value(code));
    for (auto it = inv.totals.cbegin(); it != inv.totals.cend(); ++it) {
        const qint64 left = it.value() - inv.paid.value(it.key());
        if (left > 0)
            inv.reste.insert(it.key(), left);
    }
    return inv;
}

// The open invoices of the workspace (or of one client), oldest first.
QList<DebtsInvoice> debtsOpenInvoices(ServerTransaction& tx, const QString& tenantId, const QString& conversationId)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/operations").arg(tenantId);
    spec.filters.append({QStringLiteral("kind"), cloud::FilterOp::Equal, QStringLiteral("invoice")});
    if (!conversationId.isEmpty())
        spec.filters.append({QStringLiteral("conversationId"), cloud::FilterOp::Equal, conversationId});
    QList<DebtsInvoice> out;
    for (const cloud::local::StoredDoc& doc : tx.query(spec)) {
        DebtsInvoice inv = debtsInvoice(doc.path, doc.id, doc.data);
        if (debtsOpen(doc.data, inv.op) && !inv.reste.isEmpty())
            out.append(std::move(inv));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DebtsInvoice& a, const DebtsInvoice& b) { return a.op.createdAt < b.op.createdAt; });
    return out;
}

QString debtsConversationId(CallContext& ctx)
{
    return args::documentId(ctx.data(), QStringLiteral("conversationId"), QStringLiteral("Le client"));
}

QVariantMap debtsConversation(ServerTransaction& tx, const QString& tenantId, const QString& conversationId)
{
    return tx.get(QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId)).value_or(QVariantMap());
}

QString debtsCurrency(const QVariantMap& data)
{
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    const QString devise = values::text(data, QStringLiteral("devise")).trimmed().toUpper();
    if (!code.match(devise).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("La devise est inconnue."));
    return devise;
}

// A positive amount in minor units, refused otherwise with `label`.
qint64 debtsAmount(const QVariantMap& data, const QString& key, const QString& label, bool zeroAllowed)
{
    const QVariant v = data.value(key);
    bool ok = false;
    const double amount = v.toDouble(&ok);
    if (!ok || !std::isfinite(amount) || v.typeId() == QMetaType::QString || std::abs(amount) > 1e13)
        throw HttpsError::invalidArgument(label + QStringLiteral(" doit être un nombre."));
    const qint64 cents = toCents(amount);
    if (cents < 0 || (cents == 0 && !zeroAllowed))
        throw HttpsError::invalidArgument(label + QStringLiteral(" doit être supérieur à zéro."));
    return cents;
}

struct DebtsClient {
    QString name;
    QVariantMap entry;
    Cents reste;
    QList<const DebtsInvoice*> invoices;
};

// A debtor's place in the list: by its oldest open invoice, then by its
// conversation, so that a page's cursor finds the same place again after a
// client paid between two pages.
struct DebtsPlace {
    qint64 oldest = 0;
    QString conversationId;

    bool operator<(const DebtsPlace& o) const
    {
        return oldest != o.oldest ? oldest < o.oldest : conversationId < o.conversationId;
    }
    QString cursor() const { return QString::number(oldest) + u':' + conversationId; }
};

qint64 debtsPlaceTime(const QDateTime& at)
{
    return at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The open invoices grouped by client, in the list's order; nothing read
// but the invoices.
struct DebtsGroup {
    DebtsPlace place;
    QList<const DebtsInvoice*> invoices;
};

QList<DebtsGroup> debtsGroups(const QList<DebtsInvoice>& open)
{
    QHash<QString, qsizetype> at;
    QList<DebtsGroup> out;
    for (const DebtsInvoice& inv : open) { // oldest first: a client's first is its oldest
        auto it = at.constFind(inv.op.conversationId);
        if (it == at.cend()) {
            it = at.insert(inv.op.conversationId, out.size());
            out.append(DebtsGroup{DebtsPlace{debtsPlaceTime(inv.op.createdAt), inv.op.conversationId}, {}});
        }
        out[it.value()].invoices.append(&inv);
    }
    std::sort(out.begin(), out.end(), [](const DebtsGroup& a, const DebtsGroup& b) { return a.place < b.place; });
    return out;
}

// One client of the reply, with its figures and its invoices.
DebtsClient debtsClient(ServerTransaction& tx, const QString& tenantId, const DebtsGroup& group)
{
    DebtsClient client;
    client.invoices = group.invoices;
    const QString& id = group.place.conversationId;
    const QVariantMap conv = debtsConversation(tx, tenantId, id);
    const DebtsInvoice& first = *client.invoices.first();
    const auto pick = [](const QString& a, const QString& b) { return a.trimmed().isEmpty() ? b : a; };
    const QString contactName = pick(values::text(conv, QStringLiteral("contactName")), first.op.contactName);
    const QString entreprise =
        values::text(values::asMap(conv.value(QStringLiteral("business"))), QStringLiteral("entreprise"));
    Cents du, paye;
    QVariantList factures;
    for (const DebtsInvoice* inv : client.invoices) {
        for (auto it = inv->reste.cbegin(); it != inv->reste.cend(); ++it) {
            du[it.key()] += inv->totals.value(it.key());
            paye[it.key()] += inv->paid.value(it.key());
            client.reste[it.key()] += it.value();
        }
        QVariantList lines;
        for (const models::OperationLine& l : inv->op.lines)
            lines << QVariantMap{{QStringLiteral("name"), l.name}, {QStringLiteral("qte"), double(l.qte)},
                                 {QStringLiteral("pv"), l.pv}, {QStringLiteral("devise"), l.devise}};
        factures << QVariantMap{{QStringLiteral("id"), inv->op.id},
                                {QStringLiteral("invoiceNumber"), inv->op.invoiceNumber},
                                {QStringLiteral("createdAt"), inv->op.createdAt.toMSecsSinceEpoch()},
                                {QStringLiteral("totals"), debtsAmounts(inv->totals)},
                                {QStringLiteral("paid"), debtsAmounts(inv->paid)},
                                {QStringLiteral("reste"), debtsAmounts(inv->reste)},
                                {QStringLiteral("lines"), lines}};
    }
    client.name = pick(pick(entreprise, contactName), first.op.phone.isEmpty() ? id : first.op.phone);
    client.entry = QVariantMap{
        {QStringLiteral("conversationId"), id},
        {QStringLiteral("contactName"), contactName},
        {QStringLiteral("entreprise"), entreprise},
        {QStringLiteral("phone"), pick(values::text(conv, QStringLiteral("phone")), first.op.phone)},
        {QStringLiteral("city"), pick(values::text(conv, QStringLiteral("city")), first.op.city)},
        {QStringLiteral("factures"), factures},
        {QStringLiteral("du"), debtsAmounts(du)},
        {QStringLiteral("paye"), debtsAmounts(paye)},
        {QStringLiteral("reste"), debtsAmounts(client.reste)},
    };
    return client;
}

// The reply's clients, grouped by conversation, with their figures.
QList<DebtsClient> debtsClients(ServerTransaction& tx, const QString& tenantId, const QList<DebtsInvoice>& open)
{
    QList<DebtsClient> out;
    for (const DebtsGroup& group : debtsGroups(open))
        out.append(debtsClient(tx, tenantId, group));
    return out;
}

// What a search looks through, as the device reads it from an entry: the
// company, the contact, the phone, the conversation, the branch and the
// invoices' numbers, in lower case.
QString debtsSearchText(const DebtsClient& client)
{
    const QVariantMap& e = client.entry;
    QStringList parts;
    for (const char* key : {"entreprise", "contactName", "phone", "conversationId", "city"})
        parts << values::text(e, QString::fromLatin1(key));
    for (const DebtsInvoice* inv : client.invoices)
        parts << inv->op.invoiceNumber;
    return parts.join(u' ').toLower();
}

std::optional<DebtsPlace> debtsCursor(const QVariantMap& data)
{
    const QString text = args::optionalText(data, QStringLiteral("apres"));
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype colon = text.indexOf(u':');
    bool ok = colon > 0;
    const qint64 oldest = ok ? text.left(colon).toLongLong(&ok) : 0;
    if (!ok)
        throw HttpsError::invalidArgument(QStringLiteral("La suite de la liste est illisible."));
    return DebtsPlace{oldest, text.mid(colon + 1)};
}

// The debtors' book: each workspace's open invoices as the list reads them,
// moved by every commit of an operation, so that a page of debtors and the
// workspace's totals read only what the page shows.

const QString kDebtsBookName = QStringLiteral("debtsBook");

struct DebtsBookInvoice {
    QString conversationId;
    qint64 at = 0; // as a place in the list
    Cents totals;
    Cents paid;
    Cents reste;
    // What a search reads of it: its number, and the client as the invoice
    // names them, where the conversation does not.
    QString invoiceNumber;
    QString contactName;
    QString phone;
    QString city;
};

// An operation as the list counts it: an open invoice that still owes.
std::optional<DebtsBookInvoice> debtsBookEntry(const QString& path, const std::optional<QVariantMap>& data)
{
    if (!data)
        return std::nullopt;
    const QVariant kind = data->value(QStringLiteral("kind"));
    if (kind.typeId() != QMetaType::QString || kind.toString() != u"invoice")
        return std::nullopt;
    DebtsInvoice inv = debtsInvoice(path, cloud::lastSegment(path), *data);
    if (!debtsOpen(*data, inv.op) || inv.reste.isEmpty())
        return std::nullopt;
    return DebtsBookInvoice{inv.op.conversationId, debtsPlaceTime(inv.op.createdAt), std::move(inv.totals),
                            std::move(inv.paid),         std::move(inv.reste), inv.op.invoiceNumber,
                            inv.op.contactName,          inv.op.phone,         inv.op.city};
}

struct DebtsBookTenant {
    QHash<QString, DebtsBookInvoice> open; // by path
    QHash<QString, std::set<std::pair<qint64, QString>>> byClient; // oldest first, then by path
    std::set<DebtsPlace> places;
    Cents du;
    Cents paye;
    Cents reste;
    QHash<QString, int> currencies; // open invoices owing in each
    // Moves with each change of a client's invoices: a kept search text of
    // an older stamp is made again.
    QHash<QString, quint64> clientStamps;
    quint64 clock = 0;
    struct SearchText {
        QString text;
        quint64 clientStamp = 0;
        quint64 contactStamp = 0;
    };
    mutable QHash<QString, SearchText> searchTexts;
    // Every client's search text in the list's order, one a line, so that a
    // search runs through one text rather than looking each client up; made
    // again by the first search after a change of the books. In UTF-8, which
    // memmem runs through several times faster than QString::indexOf, and
    // where a text without an unpaired surrogate is found exactly where its
    // UTF-16 is.
    struct Corpus {
        bool made = false;
        quint64 clock = 0;
        quint64 contactsClock = 0;
        QByteArray text;
        QList<qsizetype> starts; // client k's text begins at starts[k]; one more at the end
        std::vector<DebtsPlace> places;
    };
    mutable Corpus corpus;

    void add(const DebtsBookInvoice& inv, int sign)
    {
        for (auto it = inv.reste.cbegin(); it != inv.reste.cend(); ++it) {
            const QString& code = it.key();
            du[code] += sign * inv.totals.value(code);
            paye[code] += sign * inv.paid.value(code);
            reste[code] += sign * it.value();
            if ((currencies[code] += sign) == 0) {
                currencies.remove(code);
                du.remove(code);
                paye.remove(code);
                reste.remove(code);
            }
        }
    }

    void placeClient(const QString& conversationId, int sign)
    {
        clientStamps[conversationId] = ++clock;
        const auto it = byClient.constFind(conversationId);
        if (it == byClient.cend() || it->empty())
            return;
        const DebtsPlace place{it->begin()->first, conversationId};
        if (sign > 0)
            places.insert(place);
        else
            places.erase(place);
    }

    using Prepared = std::optional<DebtsBookInvoice>;
    static Prepared prepare(const QString& path, const std::optional<QVariantMap>& data)
    {
        return debtsBookEntry(path, data);
    }

    void place(const QString& path, std::optional<DebtsBookInvoice> now)
    {
        const auto was = open.find(path);
        if (was != open.end()) {
            const QString client = was->conversationId;
            placeClient(client, -1);
            add(*was, -1);
            auto& invoices = byClient[client];
            invoices.erase({was->at, path});
            if (invoices.empty()) {
                byClient.remove(client);
                searchTexts.remove(client);
            }
            open.erase(was);
            placeClient(client, 1);
        }
        if (!now)
            return;
        placeClient(now->conversationId, -1);
        add(*now, 1);
        byClient[now->conversationId].insert({now->at, path});
        placeClient(now->conversationId, 1);
        open.insert(path, std::move(*now));
    }
};

using DebtsBook = KeptBook<DebtsBookTenant>;

// What a debtor's search reads of each conversation of the workspace.
struct DebtsContact {
    QString contactName;
    QString phone;
    QString city;
    QString entreprise;
    quint64 stamp = 0; // of its last change
};

struct DebtsContactsTenant {
    QHash<QString, DebtsContact> byId;
    quint64 clock = 0;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        if (!now) {
            if (byId.remove(id))
                ++clock;
            return;
        }
        byId.insert(id, DebtsContact{values::text(*now, QStringLiteral("contactName")),
                                     values::text(*now, QStringLiteral("phone")),
                                     values::text(*now, QStringLiteral("city")),
                                     values::text(values::asMap(now->value(QStringLiteral("business"))),
                                                  QStringLiteral("entreprise")),
                                     ++clock});
    }
};

using DebtsContacts = KeptBook<DebtsContactsTenant>;
const QString kDebtsContactsName = QStringLiteral("debtsContacts");

// The text debtsSearchText gives for the client at `place`, from the books.
QString debtsBookSearchText(const DebtsBookTenant& t, const DebtsContactsTenant& contacts, const QString& id)
{
    const auto invoices = t.byClient.constFind(id);
    if (invoices == t.byClient.cend() || invoices->empty())
        return {};
    static const DebtsContact none;
    const auto found = contacts.byId.constFind(id);
    const DebtsContact& conv = found == contacts.byId.cend() ? none : *found;
    const quint64 clientStamp = t.clientStamps.value(id);
    auto kept = t.searchTexts.find(id);
    if (kept != t.searchTexts.end() && kept->clientStamp == clientStamp && kept->contactStamp == conv.stamp)
        return kept->text;
    const DebtsBookInvoice& first = t.open.find(invoices->begin()->second).value();
    const auto pick = [](const QString& a, const QString& b) { return a.trimmed().isEmpty() ? b : a; };
    QStringList parts{conv.entreprise, pick(conv.contactName, first.contactName), pick(conv.phone, first.phone), id,
                      pick(conv.city, first.city)};
    for (const auto& [at, path] : *invoices)
        parts << t.open.find(path)->invoiceNumber;
    const QString text = parts.join(u' ').toLower();
    t.searchTexts.insert(id, DebtsBookTenant::SearchText{text, clientStamp, conv.stamp});
    return text;
}

// The books' search texts of every client, in the list's order.
const DebtsBookTenant::Corpus& debtsBookCorpus(const DebtsBookTenant& t, const DebtsContactsTenant& contacts)
{
    DebtsBookTenant::Corpus& c = t.corpus;
    if (c.made && c.clock == t.clock && c.contactsClock == contacts.clock)
        return c;
    c = DebtsBookTenant::Corpus{true, t.clock, contacts.clock, {}, {}, {}};
    c.places.reserve(t.places.size());
    c.starts.reserve(qsizetype(t.places.size()) + 1);
    for (const DebtsPlace& place : t.places) {
        c.starts.append(c.text.size());
        c.text += debtsBookSearchText(t, contacts, place.conversationId).toUtf8();
        c.text += '\n';
        c.places.push_back(place);
    }
    c.starts.append(c.text.size());
    return c;
}

// One page of the book: `limit` clients after `after` (all of them without
// a limit), those whose search text holds `query`; the cursor of the next.
QVariantList debtsBookPage(CallContext& ctx, const QString& tenantId, const DebtsBookTenant& t, qint64 limit,
                           const std::optional<DebtsPlace>& after, const QString& query, QString* next)
{
    const DebtsContactsTenant* contacts = nullptr;
    if (!query.isEmpty()) {
        if (const auto book = DebtsContacts::find(ctx.env(), kDebtsContactsName))
            contacts = &book->of(tenantId, ctx.tx().store());
    }
    QVariantList clients;
    // The client at `place` as the page shows it; none when it is not to be.
    const auto entry = [&](const DebtsPlace& place) -> std::optional<QVariantMap> {
        std::deque<DebtsInvoice> invoices;
        DebtsGroup group{place, {}};
        for (const auto& [at, path] : t.byClient.value(place.conversationId)) {
            const std::optional<QVariantMap> data = ctx.tx().get(path);
            if (!data)
                continue;
            invoices.push_back(debtsInvoice(path, cloud::lastSegment(path), *data));
            group.invoices.append(&invoices.back());
        }
        if (group.invoices.isEmpty())
            return std::nullopt;
        DebtsClient client = debtsClient(ctx.tx(), tenantId, group);
        if (!query.isEmpty() && !debtsSearchText(client).contains(query))
            return std::nullopt;
        return std::move(client.entry);
    };
    // A query with a line break inside would span two clients' lines, one
    // with an unpaired surrogate has no UTF-8 of its own (nor one with the
    // character that stands for it): those look at each client alone.
    const QByteArray needle = query.toUtf8();
    const bool plain = !query.contains(u'\n') && !query.contains(QChar::ReplacementCharacter) &&
                       QString::fromUtf8(needle) == query;
    if (contacts && plain) {
        const DebtsBookTenant::Corpus& corpus = debtsBookCorpus(t, *contacts);
        const std::vector<DebtsPlace>& places = corpus.places;
        const auto find = [&corpus, &needle](qsizetype from) -> qsizetype {
            const char* base = corpus.text.constData();
            const void* hit =
                memmem(base + from, size_t(corpus.text.size() - from), needle.constData(), size_t(needle.size()));
            return hit ? static_cast<const char*>(hit) - base : -1;
        };
        qsizetype k = after ? std::upper_bound(places.cbegin(), places.cend(), *after) - places.cbegin() : 0;
        // Each find lies within one client's line; the next find starts at the next line.
        for (qsizetype at = k < qsizetype(places.size()) ? find(corpus.starts.at(k)) : -1; at >= 0;) {
            k = std::upper_bound(corpus.starts.cbegin(), corpus.starts.cend(), at) - corpus.starts.cbegin() - 1;
            if (std::optional<QVariantMap> e = entry(places.at(size_t(k))))
                clients << std::move(*e);
            if (limit > 0 && clients.size() == limit) {
                // As the walk of every client: a full page has a next one while a client follows.
                if (size_t(k) + 1 < places.size())
                    *next = places.at(size_t(k)).cursor();
                break;
            }
            at = find(corpus.starts.at(k + 1));
        }
        return clients;
    }
    auto from = t.places.cbegin();
    if (after)
        from = t.places.upper_bound(*after);
    for (auto it = from; it != t.places.cend(); ++it) {
        if (limit > 0 && clients.size() == limit) {
            *next = std::prev(it)->cursor();
            break;
        }
        // A search reads the books, and only the clients it keeps from the store.
        if (contacts && !query.isEmpty() && !debtsBookSearchText(t, *contacts, it->conversationId).contains(query))
            continue;
        if (std::optional<QVariantMap> e = entry(*it))
            clients << std::move(*e);
    }
    return clients;
}

QVariant debtsList(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    QString conversationId;
    if (!values::text(data, QStringLiteral("conversationId")).isEmpty())
        conversationId = debtsConversationId(ctx);
    // A page asked for: `limite` clients from after `apres`, those whose
    // search text holds `recherche`; the totals stay the workspace's.
    const bool paged = data.contains(QStringLiteral("limite"));
    const qint64 limit =
        paged ? args::integer(data, QStringLiteral("limite"), 100, 1, 1000, QStringLiteral("La taille de la page")) : 0;
    const std::optional<DebtsPlace> after = debtsCursor(data);
    const QString query = args::optionalText(data, QStringLiteral("recherche")).trimmed().toLower().left(200);

    if (conversationId.isEmpty()) {
        if (const auto book = DebtsBook::find(ctx.env(), kDebtsBookName)) {
            const DebtsBookTenant* t = &book->of(tenantId, ctx.tx().store());
            QString next;
            const QVariantList clients = debtsBookPage(ctx, tenantId, *t, limit, after, query, &next);
            QVariantMap totaux{{QStringLiteral("du"), debtsAmounts(t->du)},
                               {QStringLiteral("paye"), debtsAmounts(t->paye)},
                               {QStringLiteral("reste"), debtsAmounts(t->reste)},
                               {QStringLiteral("clients"), qint64(t->places.size())}};
            QVariantMap answer{{QStringLiteral("clients"), clients}, {QStringLiteral("totaux"), totaux}};
            if (!next.isEmpty())
                answer.insert(QStringLiteral("suivant"), next);
            return answer;
        }
    }
    const QList<DebtsInvoice> open = debtsOpenInvoices(ctx.tx(), tenantId, conversationId);
    Cents du, paye, reste;
    for (const DebtsInvoice& inv : open)
        for (auto it = inv.reste.cbegin(); it != inv.reste.cend(); ++it) {
            du[it.key()] += inv.totals.value(it.key());
            paye[it.key()] += inv.paid.value(it.key());
            reste[it.key()] += it.value();
        }
    const QList<DebtsGroup> groups = debtsGroups(open);
    auto from = groups.cbegin();
    if (after)
        from = std::upper_bound(groups.cbegin(), groups.cend(), *after,
                                [](const DebtsPlace& p, const DebtsGroup& g) { return p < g.place; });
    QVariantList clients;
    QString next;
    for (auto it = from; it != groups.cend(); ++it) {
        if (paged && clients.size() == limit) {
            next = std::prev(it)->place.cursor();
            break;
        }
        const DebtsClient client = debtsClient(ctx.tx(), tenantId, *it);
        if (!query.isEmpty() && !debtsSearchText(client).contains(query))
            continue;
        clients << client.entry;
    }
    QVariantMap totaux{{QStringLiteral("du"), debtsAmounts(du)},
                       {QStringLiteral("paye"), debtsAmounts(paye)},
                       {QStringLiteral("reste"), debtsAmounts(reste)},
                       {QStringLiteral("clients"), groups.size()}};
    QVariantMap answer{{QStringLiteral("clients"), clients}, {QStringLiteral("totaux"), totaux}};
    if (!next.isEmpty())
        answer.insert(QStringLiteral("suivant"), next);
    return answer;
}

// The payments as stored, an old bare "paid" turned into a payment first so
// that adding one does not hide it.
QVariantList debtsPayments(const DebtsInvoice& inv)
{
    QVariantList payments = values::asList(inv.data.value(QStringLiteral("payments")));
    if (payments.isEmpty() && inv.op.paid > 0)
        payments << QVariantMap{{QStringLiteral("amount"), inv.op.paid}, {QStringLiteral("devise"), inv.op.devise},
                                {QStringLiteral("at"), inv.op.createdAt.toUTC()}};
    return payments;
}

QVariant debtsSettle(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString conversationId = debtsConversationId(ctx);
    const qint64 amount = debtsAmount(data, QStringLiteral("amount"), QStringLiteral("Le montant"), false);
    const QString devise = debtsCurrency(data);
    const qint64 mode = args::integer(data, QStringLiteral("mode"), 1, 1, 99, QStringLiteral("Le mode de paiement"));
    const QString modeLabel = args::optionalText(data, QStringLiteral("modeLabel")).trimmed().left(100);
    const QString ordre = args::optionalText(data, QStringLiteral("ordre"), QStringLiteral("anciennes"));
    if (ordre != u"anciennes" && ordre != u"recentes")
        throw HttpsError::invalidArgument(QStringLiteral("L'ordre doit être « anciennes » ou « recentes »."));
    const QString note = args::optionalText(data, QStringLiteral("note")).trimmed().left(1000);

    QList<DebtsInvoice> open = debtsOpenInvoices(ctx.tx(), tenantId, conversationId);
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](const DebtsInvoice& inv) { return !inv.reste.contains(devise); }),
               open.end());
    if (ordre == u"recentes")
        std::reverse(open.begin(), open.end());
    qint64 owed = 0;
    for (const DebtsInvoice& inv : open)
        owed += inv.reste.value(devise);
    if (owed == 0)
        throw HttpsError::failedPrecondition(QStringLiteral("Ce client ne doit rien en %1.").arg(devise));
    if (amount > owed)
        throw HttpsError::invalidArgument(QStringLiteral("Le montant dépasse ce qui reste dû (%1).")
                                              .arg(debtsAmountsText(Cents{{devise, owed}})));

    const QString byName = ctx.callerName();
    const QDateTime at = zerya::now().toUTC();
    QVariantList imputations, soldees;
    qint64 left = amount;
    for (const DebtsInvoice& inv : open) {
        if (left == 0)
            break;
        const qint64 part = std::min(left, inv.reste.value(devise));
        left -= part;
        const QString payId = debtsNewId();
        QVariantList payments = debtsPayments(inv);
        PaymentEntry entry;
        entry.payId = payId;
        entry.operationId = inv.op.id;
        entry.city = inv.op.city;
        entry.label = QStringLiteral("Règlement de dette") +
                      (inv.op.invoiceNumber.isEmpty() ? QString() : QStringLiteral(" — ") + inv.op.invoiceNumber);
        entry.cents = part;
        entry.devise = devise;
        entry.mode = mode;
        entry.modeLabel = modeLabel;
        entry.byUid = ctx.caller().uid;
        entry.byName = byName;
        entry.note = note;
        entry.at = at;
        payments << paymentOf(entry);
        Cents paid = inv.paid;
        paid[devise] += part;
        QVariantMap fields{{QStringLiteral("payments"), payments},
                           {QStringLiteral("paid"), fromCents(paid.value(inv.op.devise))}};
        bool settled = true;
        for (auto it = inv.totals.cbegin(); it != inv.totals.cend(); ++it)
            settled = settled && paid.value(it.key()) >= it.value();
        if (settled) {
            fields.insert(QStringLiteral("settledAt"), at);
            soldees << inv.op.id;
        }
        ctx.tx().update(inv.path, fields);
        // A payment on an invoice enters the cash book as a sale of the
        // invoice's branch, keyed like any payment the server books.
        ctx.tx().set(QStringLiteral("tenants/%1/cashEntries/%2").arg(tenantId, payId), cashEntryOf(entry));
        imputations << QVariantMap{{QStringLiteral("id"), inv.op.id}, {QStringLiteral("montant"), fromCents(part)}};
    }
    const QVariantMap answer{{QStringLiteral("imputations"), imputations}, {QStringLiteral("soldees"), soldees}};
    return answer;
}

QVariant debtsImport(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString conversationId = debtsConversationId(ctx);
    const qint64 du = debtsAmount(data, QStringLiteral("du"), QStringLiteral("Le montant dû"), false);
    const qint64 paye = debtsAmount(data, QStringLiteral("paye"), QStringLiteral("Le montant déjà payé"), true);
    if (paye > du)
        throw HttpsError::invalidArgument(QStringLiteral("Le montant déjà payé dépasse le montant dû."));
    const QString devise = debtsCurrency(data);
    const std::optional<QDateTime> date = args::moment(data, QStringLiteral("date"));
    if (!date)
        throw HttpsError::invalidArgument(QStringLiteral("La date de la vente est obligatoire."));
    const QVariantMap conv = debtsConversation(ctx.tx(), tenantId, conversationId);
    // A debt taken over is from a sale made already: a date to come would
    // stand out of every period's figures.
    if (*date >= endOfBranchToday(ctx.tx(), ctx.tenantPath(), values::text(conv, QStringLiteral("city"))))
        throw HttpsError::invalidArgument(
            QStringLiteral("La date de la vente ne peut pas être postérieure à aujourd'hui."));
    const std::optional<QDateTime> dueDate = args::moment(data, QStringLiteral("dueDate"));
    QVariantList lines;
    for (const QVariant& element : args::list(data, QStringLiteral("lines"), 500, QStringLiteral("Les articles"))) {
        const QVariantMap line = values::asMap(element);
        const QString name = values::text(line, QStringLiteral("name")).trimmed().left(300);
        if (name.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Chaque article doit avoir un nom."));
        const qint64 pv = debtsAmount(line, QStringLiteral("pv"), QStringLiteral("Le prix"), true);
        const double qte = values::asNumber(line.value(QStringLiteral("qte")));
        if (!(qte > 0) || qte > 1e9)
            throw HttpsError::invalidArgument(QStringLiteral("La quantité doit être supérieure à zéro."));
        lines << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("nature"), QStringLiteral("service")},
                             {QStringLiteral("devise"), devise}, {QStringLiteral("pv"), fromCents(pv)},
                             {QStringLiteral("qte"), qint64(std::llround(qte))},
                             {QStringLiteral("total"), fromCents(pv) * qte}};
    }
    QString number = args::optionalText(data, QStringLiteral("invoiceNumber")).trimmed().left(100);
    const QString operations = QStringLiteral("tenants/%1/operations").arg(tenantId);
    if (!number.isEmpty()) {
        cloud::QuerySpec same;
        same.collectionPath = operations;
        same.filters.append({QStringLiteral("invoiceNumber"), cloud::FilterOp::Equal, number});
        same.limit = 1;
        if (!ctx.tx().query(same).isEmpty())
            throw HttpsError::alreadyExists(QStringLiteral("Le numéro de facture %1 existe déjà.").arg(number));
    } else {
        number = QStringLiteral("REP-") + date->toUTC().toString(QStringLiteral("yyyyMMdd")) + u'-' +
                 debtsNewId().left(6).toUpper();
    }
    const QString byName = ctx.callerName();
    QVariantMap op{
        {QStringLiteral("kind"), QStringLiteral("invoice")},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("phone"), values::text(conv, QStringLiteral("phone")).isEmpty()
                                      ? conversationId : values::text(conv, QStringLiteral("phone"))},
        {QStringLiteral("contactName"), values::text(conv, QStringLiteral("contactName"))},
        {QStringLiteral("city"), values::text(conv, QStringLiteral("city"))},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("due"), fromCents(du)},
        {QStringLiteral("paid"), fromCents(paye)},
        // The debt owed is what was agreed, whatever the lines add up to.
        {QStringLiteral("totalsDetail"),
         QVariantMap{{devise, QVariantMap{{QStringLiteral("brut"), fromCents(du)}, {QStringLiteral("remise"), 0.0},
                                          {QStringLiteral("ht"), fromCents(du)}, {QStringLiteral("tva"), 0.0},
                                          {QStringLiteral("ttc"), fromCents(du)}}}}},
        {QStringLiteral("invoiceNumber"), number},
        {QStringLiteral("userUid"), ctx.caller().uid},
        {QStringLiteral("userName"), byName},
        {QStringLiteral("note"), args::optionalText(data, QStringLiteral("note")).trimmed().left(2000)},
        {QStringLiteral("libelle"), args::optionalText(data, QStringLiteral("libelle")).trimmed().left(300)},
        {QStringLiteral("source"), QStringLiteral("reprise_dette")},
        {QStringLiteral("delivered"), true},
        {QStringLiteral("createdAt"), date->toUTC()},
        {QStringLiteral("payments"), QVariantList()},
    };
    if (paye > 0)
        op.insert(QStringLiteral("payments"),
                  QVariantList{QVariantMap{{QStringLiteral("amount"), fromCents(paye)},
                                           {QStringLiteral("devise"), devise},
                                           {QStringLiteral("at"), date->toUTC()},
                                           {QStringLiteral("byUid"), ctx.caller().uid},
                                           {QStringLiteral("byName"), byName},
                                           {QStringLiteral("note"), QStringLiteral("Payé avant la reprise")}}});
    if (dueDate)
        op.insert(QStringLiteral("dueDate"), dueDate->toUTC());
    if (paye == du)
        op.insert(QStringLiteral("settledAt"), zerya::now().toUTC());
    ctx.tx().set(operations + u'/' + debtsNewId(), op);
    return QVariantMap{{QStringLiteral("invoiceNumber"), number}, {QStringLiteral("reste"), fromCents(du - paye)}};
}

QVariant debtsCancel(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QString conversationId = debtsConversationId(ctx);
    const QString motif = args::requiredText(ctx.data(), QStringLiteral("motif"), QStringLiteral("Le motif")).left(2000);
    const QList<DebtsInvoice> open = debtsOpenInvoices(ctx.tx(), tenantId, conversationId);
    for (const DebtsInvoice& inv : open)
        ctx.tx().update(inv.path, {{QStringLiteral("debtCancelledAt"), cloud::FieldValue::serverTimestamp()},
                                   {QStringLiteral("debtCancelMotif"), motif},
                                   {QStringLiteral("debtCancelledByUid"), ctx.caller().uid}});
    return QVariantMap{{QStringLiteral("factures"), open.size()}};
}

OutgoingMail debtsMailBase(ServerTransaction& tx, const QString& tenantId)
{
    const QVariantMap config =
        tx.get(QStringLiteral("tenants/%1/serverSecrets/email").arg(tenantId)).value_or(QVariantMap());
    const QString address = values::text(config, QStringLiteral("senderEmail")).trimmed();
    if (!isEmailAddress(address) || !values::asFlag(config.value(QStringLiteral("enabled"))))
        throw HttpsError::failedPrecondition(QStringLiteral(
            "L'envoi par e-mail n'est pas configuré : Paramètres → Canaux & envoi par e-mail."));
    OutgoingMail mail;
    const QString name = values::text(config, QStringLiteral("senderName")).simplified().left(200);
    mail.from = name.isEmpty() ? address : name + QStringLiteral(" <") + address + u'>';
    mail.replyTo = values::text(config, QStringLiteral("replyTo")).trimmed();
    return mail;
}

QVariant debtsRemind(CallContext& ctx)
{
    const QString tenantId = ctx.tenant();
    const QVariantMap& data = ctx.data();
    QString conversationId;
    if (!values::text(data, QStringLiteral("conversationId")).isEmpty())
        conversationId = debtsConversationId(ctx);
    const QString canal = args::optionalText(data, QStringLiteral("canal"), QStringLiteral("whatsapp"));
    if (canal != u"whatsapp" && canal != u"email" && canal != u"les_deux")
        throw HttpsError::invalidArgument(QStringLiteral("Le canal doit être WhatsApp, e-mail ou les deux."));
    const bool byWhatsapp = canal != u"email";
    const bool byEmail = canal != u"whatsapp";
    const QString templateName = args::optionalText(data, QStringLiteral("template")).trimmed();
    const QString lang = args::optionalText(data, QStringLiteral("lang"), QStringLiteral("fr")).trimmed();
    if (byWhatsapp) {
        if (templateName.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Choisissez un modèle WhatsApp approuvé."));
        const std::optional<QVariantMap> stored = findWhatsappTemplate(ctx.tx(), tenantId, templateName, lang);
        if (!stored || values::text(*stored, QStringLiteral("status")).toUpper() != u"APPROVED")
            throw HttpsError::failedPrecondition(
                QStringLiteral("Le modèle « %1 » n'est pas approuvé.").arg(templateName));
    }
    std::optional<OutgoingMail> base;
    if (byEmail)
        base = debtsMailBase(ctx.tx(), tenantId);

    const QList<DebtsInvoice> open = debtsOpenInvoices(ctx.tx(), tenantId, conversationId);
    int whatsapp = 0, email = 0;
    for (const DebtsClient& client : debtsClients(ctx.tx(), tenantId, open)) {
        const QString id = client.entry.value(QStringLiteral("conversationId")).toString();
        const QString detail = debtsAmountsText(client.reste);
        if (byWhatsapp) {
            QVariantMap message{{QStringLiteral("type"), QStringLiteral("template")},
                                {QStringLiteral("templateName"), templateName},
                                {QStringLiteral("templateLang"), lang},
                                {QStringLiteral("templateParams"), QStringList{client.name, detail}},
                                {QStringLiteral("text"), QStringLiteral("📋 ") + templateName},
                                {QStringLiteral("debtReminder"), true}};
            writeOutgoingMessage(ctx.tx(), tenantId, id, message);
            ++whatsapp;
        }
        const QString to = values::text(
            values::asMap(debtsConversation(ctx.tx(), tenantId, id).value(QStringLiteral("business"))),
            QStringLiteral("email")).trimmed();
        if (byEmail && isEmailAddress(to)) {
            OutgoingMail mail = *base;
            mail.to = QStringList{to};
            mail.subject = QStringLiteral("Rappel : montant restant dû");
            QStringList body{QStringLiteral("Bonjour %1,").arg(client.name), QString(),
                             QStringLiteral("Sauf erreur de notre part, il reste à régler :")};
            for (const DebtsInvoice* inv : client.invoices) {
                Cents reste = inv->reste;
                body << QStringLiteral("- Facture %1 du %2 : %3")
                            .arg(inv->op.invoiceNumber.isEmpty() ? inv->op.id : inv->op.invoiceNumber,
                                 inv->op.createdAt.toUTC().toString(QStringLiteral("dd/MM/yyyy")),
                                 debtsAmountsText(reste));
            }
            body << QString() << QStringLiteral("Total restant dû : %1").arg(detail) << QString()
                 << QStringLiteral("Merci de votre confiance.");
            mail.text = body.join(u'\n');
            writeMail(ctx.env(), mail);
            ++email;
        }
    }
    return QVariantMap{{QStringLiteral("whatsapp"), whatsapp}, {QStringLiteral("email"), email}};
}

} // namespace

void startDebtsBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    DebtsBook::start(env, kDebtsBookName, QStringLiteral("operations"), out);
    DebtsContacts::start(env, kDebtsContactsName, QStringLiteral("conversations"), out);
}

void addDebtsFunctions(FunctionTable& table)
{
    // The receivables are the debt managers' (the screens open them to no one else).
    table.add(QStringLiteral("listDebts"), debtsList, Access::right(QStringLiteral("canManageDebts")));
    // A settlement tried again after its answer was lost gets the first answer.
    table.add(QStringLiteral("settleClientDebt"), debtsSettle, Access::right(QStringLiteral("canManageDebts")),
              Replay{QStringLiteral("settleId"), QStringLiteral("La clé du règlement"), true, 200});
    table.add(QStringLiteral("importClientDebt"), debtsImport, Access::right(QStringLiteral("canManageDebts")));
    table.add(QStringLiteral("cancelClientDebt"), debtsCancel, Access::admin());
    table.add(QStringLiteral("remindDebtors"), debtsRemind, Access::right(QStringLiteral("canManageDebts")));
}

} // namespace zerya::server
