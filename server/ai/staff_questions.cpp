/*
 * Prepares the answer to a question that a member of staff asks by WhatsApp. recognisedStaff ties
 * the conversation to a user account, staffFigures reads the business figures that the settings
 * and that account's rights open, and staffPrompt turns them into the turns given to the chat
 * model. The result of each step feeds the next, so they run in that order. Everything is read
 * through the caller's transaction and nothing is written. Sums are kept apart per currency
 * throughout; no conversion takes place.
 */
#include "server/ai/staff_questions.h"

#include "base/values.h"
#include "common/models/app_user.h"
#include "common/models/cash_entry.h"
#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "common/models/record_reading.h"
#include "platform/cloud/local/document_server.h"
#include "server/call_context.h"
#include "server/money/stock_ledger.h"
#include "server/outbound/whatsapp_out.h"

#include <QMap>
#include <QTimeZone>

#include <cmath>

namespace zerya::server {

using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

// Enough for a message: the model is told when a list was cut.
constexpr int kStaffCatalogItems = 100;
// Limits the records read, before inactive, unnamed or unreadable ones are dropped, so fewer than
// this may be left to list.
constexpr int kStaffCatalogScan = 1000;
// Counted per branch, not over the whole answer; each product shown costs one read of its stock
// level.
constexpr int kStaffStockProducts = 100;

// Sums per currency in cents, so that many entries add up exactly.
using StaffCents = QMap<QString, qint64>;

// Rounds each amount to whole cents before adding: 0.10 and 0.20 become 10 and 20, which give
// exactly 30. An amount that isn't finite can't be rounded to an integer and is ignored, as is one
// with a blank currency. The currency is trimmed so that "USD" and " USD" share one sum. Negative
// amounts are allowed, and the cash book relies on this for money going out.
void staffAdd(StaffCents& into, const QString& devise, double amount)
{
    if (!std::isfinite(amount) || devise.trimmed().isEmpty())
        return;
    into[devise.trimmed()] += qint64(std::llround(amount * 100));
}

// Turns cents back into text, in the map's key order: 1250 under EUR and 3000 under USD give
// "12.50 EUR, 30.00 USD". A currency whose entries cancel out still shows as 0.00; a bare "0"
// means that nothing was added at all.
QString staffAmounts(const StaffCents& sums)
{
    QStringList parts;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        parts << QStringLiteral("%1 %2").arg(QString::number(double(it.value()) / 100, 'f', 2), it.key());
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(", "));
}

// Shows whole quantities without decimals and others with two: 3.0 gives "3" and 2.5 gives "2.50".
// The small tolerance lets a sum such as 2.9999999999 pass as 3 despite floating-point residue.
QString staffQuantity(double q)
{
    return std::fabs(q - std::round(q)) < 1e-9 ? QString::number(qint64(std::llround(q))) : QString::number(q, 'f', 2);
}

// Loads the account behind a uid, or nothing when it has no profile or its role is "presence". A
// slash is refused because the uid is appended to a document path, where it would point at another
// level. The full profile is returned too, since staffFigures works out the account's rights from
// it.
std::optional<StaffMember> staffAccount(ServerTransaction& tx, const QString& tenantId, const QString& uid)
{
    if (uid.isEmpty() || uid.contains(QLatin1Char('/')))
        return std::nullopt;
    const std::optional<QVariantMap> profile = tx.get(QStringLiteral("tenants/%1/users/").arg(tenantId) + uid);
    if (!profile || text(*profile, QStringLiteral("role")) == u"presence")
        return std::nullopt;
    return StaffMember{uid, text(*profile, QStringLiteral("displayName")).trimmed(), *profile};
}

// The local day and month the figures count from, as the screens show them.
struct StaffPeriod {
    QDateTime dayStart;
    QDateTime monthStart;
};

// Takes midnight in the computer's local zone and converts it to UTC for comparison with stored
// times. At UTC+2, 00:30 on 10 July gives a day start of 9 July 22:00 UTC and a month start of 30
// June 22:00 UTC. Taking the date in UTC instead would put that moment on the wrong day.
StaffPeriod staffPeriod(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    return {today.startOfDay().toUTC(), first.startOfDay().toUTC()};
}

// Maps each branch id to its display name, falling back on the id so that no line ends up with a
// blank label.
QMap<QString, QString> staffBranchNames(ServerTransaction& tx, const QString& tenantId)
{
    QMap<QString, QString> names;
    for (const StoredDoc& city : tx.list(QStringLiteral("tenants/%1/cities").arg(tenantId))) {
        const QString name = text(city.data, QStringLiteral("name")).trimmed();
        names.insert(city.id, name.isEmpty() ? city.id : name);
    }
    return names;
}

// A city that isn't in the map, such as one removed since, shows by its id; an entry without a
// city gets its own label.
QString staffBranch(const QMap<QString, QString>& names, const QString& city)
{
    return names.value(city, city.isEmpty() ? QStringLiteral("sans succursale") : city);
}

// One query from the start of the month serves both lines, since today always falls within the
// month. Paid sums are dated by the operation's creation, like the totals, so a payment counts in
// the period in which its operation was created.
QStringList staffSales(ServerTransaction& tx, const QString& tenantId, const StaffPeriod& period)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/operations").arg(tenantId);
    spec.filters = {{QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, period.monthStart}};
    StaffCents dayTotal, dayPaid, monthTotal, monthPaid;
    int dayCount = 0;
    int monthCount = 0;
    for (const StoredDoc& doc : tx.query(spec)) {
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            // One unreadable record is left out instead of making the whole answer fail.
            continue;
        }
        if (op.kind == models::OperationKind::demo)
            continue;
        const models::MontantsParDevise totals = op.totalsByCurrency();
        const models::MontantsParDevise paid = op.paidByCurrency();
        const bool today = op.createdAt >= period.dayStart;
        // The operation counts as a sale even when it adds no amount, so the number of sales
        // doesn't depend on the currencies found below.
        ++monthCount;
        dayCount += today ? 1 : 0;
        for (const QString& devise : totals.keys()) {
            staffAdd(monthTotal, devise, totals.value(devise));
            if (today)
                staffAdd(dayTotal, devise, totals.value(devise));
        }
        for (const QString& devise : paid.keys()) {
            staffAdd(monthPaid, devise, paid.value(devise));
            if (today)
                staffAdd(dayPaid, devise, paid.value(devise));
        }
    }
    // The count fills %1 first; the two amounts then go in together, so text inserted for %2 is
    // not searched for further placeholders.
    return {QStringLiteral("Aujourd'hui : %1 vente(s), total %2, encaissé %3")
                .arg(dayCount)
                .arg(staffAmounts(dayTotal), staffAmounts(dayPaid)),
            QStringLiteral("Ce mois : %1 vente(s), total %2, encaissé %3")
                .arg(monthCount)
                .arg(staffAmounts(monthTotal), staffAmounts(monthPaid))};
}

// The drawers the account reads: every branch for an administrator, its own
// cashier branches otherwise; none when its cash totals are hidden.
struct StaffCashScope {
    // Tells whether the cash sections appear at all. It can be true with no branch listed, for a
    // cashier who has none assigned: the sections then appear without any movement.
    bool any = false;
    bool allBranches = false;
    QStringList branches;

    // With allBranches set, entries that carry no city are covered too.
    bool covers(const QString& city) const { return allBranches || branches.contains(city); }
};

StaffCashScope staffCashScope(const models::AppUser& user)
{
    StaffCashScope scope;
    // Decided before the cashier test, so an administrator's access does not depend on
    // canSeeCashTotals.
    if (user.isAdmin()) {
        scope.any = scope.allBranches = true;
        return scope;
    }
    if (!user.isCityCashier() || !user.canSeeCashTotals)
        return scope;
    scope.any = true;
    scope.branches = user.cashCities;
    return scope;
}

struct StaffCashBook {
    QMap<QString, StaffCents> balances; // branch → currency → cents
    StaffCents expensesToday;
    StaffCents expensesMonth;
};

// Reads the whole cash journal, not just the month, because a balance is the sum of every entry
// since the first. Money in is added and money out subtracted: 100.00 in and 30.50 out leave 10000
// - 3050 = 6950 cents, shown as 69.50. Cancelled entries and branches outside the scope count
// nowhere.
StaffCashBook staffCashBook(ServerTransaction& tx, const QString& tenantId, const StaffCashScope& scope,
                            const StaffPeriod& period)
{
    StaffCashBook book;
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/cashEntries").arg(tenantId))) {
        models::CashEntry e;
        try {
            e = models::CashEntry::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue;
        }
        if (e.annule || !scope.covers(e.city))
            continue;
        // Looking the branch up creates it, so it gets a balance line even if its entries add
        // nothing.
        StaffCents& balance = book.balances[e.city];
        // The two sides have their own currencies, so an entry with both, such as an exchange,
        // moves two balances. A side with a blank currency is ignored by staffAdd.
        staffAdd(balance, e.deviseIn, e.amountIn);
        staffAdd(balance, e.deviseOut, -e.amountOut);
        // This test must stay after the balance: older entries and those that aren't expenses
        // still count there, only not in the expense sums.
        if (e.kind != models::CashKind::depense || e.at < period.monthStart)
            continue;
        staffAdd(book.expensesMonth, e.deviseOut, e.amountOut);
        if (e.at >= period.dayStart)
            staffAdd(book.expensesToday, e.deviseOut, e.amountOut);
    }
    return book;
}

// Counts requests of any date in the two states that precede validation. They are kept apart from
// the cash book, whose expenses come from journal entries. A request without a usable amount or
// currency still raises the count but adds nothing to the sum.
QStringList staffPendingExpenses(ServerTransaction& tx, const QString& tenantId, const StaffCashScope& scope)
{
    StaffCents waiting;
    int count = 0;
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/pendingExpenses").arg(tenantId))) {
        const QString status = text(doc.data, QStringLiteral("status"));
        if ((status != u"pending" && status != u"approving") ||
            !scope.covers(text(doc.data, QStringLiteral("city")).trimmed()))
            continue;
        ++count;
        staffAdd(waiting, text(doc.data, QStringLiteral("devise")), number(doc.data, QStringLiteral("amount")));
    }
    return {QStringLiteral("En attente de validation : %1 demande(s), %2").arg(count).arg(staffAmounts(waiting))};
}

// The list is sorted by name in the query, so the limit keeps the first names and both the price
// list and the stock lines inherit that order. Inactive, unnamed and unreadable items are dropped
// after the read.
QList<models::CatalogItem> staffCatalog(ServerTransaction& tx, const QString& tenantId)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/catalog").arg(tenantId);
    spec.orders = {{QStringLiteral("name"), false}};
    spec.limit = kStaffCatalogScan;
    QList<models::CatalogItem> items;
    for (const StoredDoc& doc : tx.query(spec)) {
        try {
            models::CatalogItem item = models::CatalogItem::fromMap(doc.id, doc.data);
            if (item.active && !item.name.trimmed().isEmpty())
                items.append(item);
        } catch (const models::FormatError&) {
        }
    }
    return items;
}

// Lists the first items with their prices, then how many are left: 130 items give 100 lines and "…
// et 30 autre(s) article(s)". The remainder counts only items that staffCatalog returned.
QStringList staffArticles(const QList<models::CatalogItem>& items)
{
    QStringList lines;
    for (const models::CatalogItem& item : items.mid(0, kStaffCatalogItems))
        lines << QStringLiteral("%1 : %2 %3%4")
                     .arg(item.name.trimmed(), QString::number(item.pv, 'f', 2), item.devise,
                          item.isProduct() ? QString() : QStringLiteral(" (service)"));
    if (items.size() > kStaffCatalogItems)
        lines << QStringLiteral("… et %1 autre(s) article(s)").arg(items.size() - kStaffCatalogItems);
    if (lines.isEmpty())
        lines << QStringLiteral("Aucun article actif.");
    return lines;
}

// A stock keeper sees his own branch; the administrators and those who manage every branch see them all.
QStringList staffStock(ServerTransaction& tx, const QString& tenantId, const models::AppUser& user,
                       const QList<models::CatalogItem>& items)
{
    // An absent settings record is read as an empty map, and stock is listed only if its enabled
    // flag reads as true.
    const QVariantMap settings =
        tx.get(QStringLiteral("tenants/%1/automations/stock").arg(tenantId)).value_or(QVariantMap());
    if (!flag(settings, QStringLiteral("enabled")))
        return {QStringLiteral("Le stock n'est pas suivi dans cette entreprise.")};
    QStringList lines;
    for (const StoredDoc& branch : tx.list(QStringLiteral("tenants/%1/cities").arg(tenantId))) {
        if (!user.mayManageStockAnywhere() && branch.id != user.cityId)
            continue;
        QStringList held;
        int shown = 0;
        for (const models::CatalogItem& item : items) {
            // Services are passed over without using up the branch's allowance of products.
            if (!item.isProduct() || shown >= kStaffStockProducts)
                continue;
            // A product with no level record in this branch is listed with quantity 0, not left
            // out.
            const std::optional<QVariantMap> level =
                tx.get(QStringLiteral("tenants/%1/stockLevels/").arg(tenantId) + stockLevelId(branch.id, item.id));
            held << QStringLiteral("%1 %2").arg(staffQuantity(level ? number(*level, QStringLiteral("qte")) : 0.0),
                                                item.name.trimmed());
            ++shown;
        }
        const QString name = text(branch.data, QStringLiteral("name")).trimmed();
        lines << QStringLiteral("%1 : %2").arg(name.isEmpty() ? branch.id : name,
                                               held.isEmpty() ? QStringLiteral("aucun produit") : held.join(u", "));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Aucune succursale accessible.");
    return lines;
}

QStringList staffSubscriptions(ServerTransaction& tx, const QString& tenantId)
{
    int active = 0;
    int stopped = 0;
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/abonnes").arg(tenantId))) {
        // Only an explicit boolean false means stopped. A missing value or one of another type
        // counts as active, the same rule as for workers.
        const QVariant actif = doc.data.value(QStringLiteral("actif"));
        (actif.typeId() == QMetaType::Bool && !actif.toBool() ? stopped : active) += 1;
    }
    return {QStringLiteral("Abonnés actifs : %1, arrêtés : %2").arg(active).arg(stopped)};
}

// A sales agent counts his own clients only, as his screens list them.
QStringList staffContacts(ServerTransaction& tx, const QString& tenantId, const models::AppUser& user)
{
    const QString collection = QStringLiteral("tenants/%1/conversations").arg(tenantId);
    // Others get a plain count made by the transaction, without loading the conversations.
    if (!user.isCommercial()) {
        cloud::QuerySpec all;
        all.collectionPath = collection;
        return {QStringLiteral("Contacts enregistrés : %1").arg(tx.count(all))};
    }
    // A set of ids, because a conversation may be both assigned to the agent and created by him: 5
    // assigned and 4 created with 3 in common make 6 contacts, not 9.
    QSet<QString> mine;
    for (const char* field : {"assignedTo", "createdBy"}) {
        cloud::QuerySpec spec;
        spec.collectionPath = collection;
        spec.filters = {{QString::fromLatin1(field), cloud::FilterOp::Equal, user.uid}};
        for (const StoredDoc& doc : tx.query(spec))
            mine.insert(doc.id);
    }
    return {QStringLiteral("Vos contacts : %1").arg(mine.size())};
}

// Keeps a worker unless actif is explicitly false, so a record without that field counts as in
// post. The head count and the payroll both use this list and so agree on who is included.
QList<StoredDoc> staffActiveWorkers(ServerTransaction& tx, const QString& tenantId)
{
    QList<StoredDoc> out;
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/rhTravailleurs").arg(tenantId))) {
        const QVariant actif = doc.data.value(QStringLiteral("actif"));
        if (!(actif.typeId() == QMetaType::Bool && !actif.toBool()))
            out.append(doc);
    }
    return out;
}

// Leaves out "presence" accounts, which staffAccount doesn't recognise as staff either.
QStringList staffTeam(ServerTransaction& tx, const QString& tenantId, const models::AppUser& user)
{
    int accounts = 0;
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/users").arg(tenantId)))
        accounts += text(doc.data, QStringLiteral("role")) == u"presence" ? 0 : 1;
    QStringList lines{QStringLiteral("Comptes de l'équipe : %1").arg(accounts)};
    // The worker records are the HR desk's.
    if (user.mayHr())
        lines << QStringLiteral("Personnel en poste : %1").arg(staffActiveWorkers(tx, tenantId).size());
    return lines;
}

// Adds up the salaries of active workers. Those with none, or with zero or less, are neither
// summed nor counted: salaries of 500, 0 and 700 USD give 1200.00 USD for 2 people.
QStringList staffSalaries(ServerTransaction& tx, const QString& tenantId)
{
    StaffCents total;
    int paid = 0;
    for (const StoredDoc& doc : staffActiveWorkers(tx, tenantId)) {
        const double salaire = number(doc.data, QStringLiteral("salaire"));
        if (salaire <= 0)
            continue;
        ++paid;
        staffAdd(total, currency(doc.data, QStringLiteral("devise")), salaire);
    }
    return {QStringLiteral("Masse salariale mensuelle brute : %1 (%2 personne(s) avec un salaire)")
                .arg(staffAmounts(total))
                .arg(paid)};
}

} // namespace

// Tries the worker records first, where the phone is stored in the form of a conversation id and
// can be queried directly, then the user accounts. A worker without a usable account doesn't end
// the search. An empty result means that the conversation belongs to no recognised account.
std::optional<StaffMember> recognisedStaff(ServerTransaction& tx, const QString& tenantId,
                                           const QString& conversationId)
{
    if (conversationId.isEmpty())
        return std::nullopt;
    cloud::QuerySpec workers;
    workers.collectionPath = QStringLiteral("tenants/%1/rhTravailleurs").arg(tenantId);
    workers.filters = {{QStringLiteral("telephone"), cloud::FilterOp::Equal, conversationId}};
    for (const StoredDoc& doc : tx.query(workers)) {
        const QVariant actif = doc.data.value(QStringLiteral("actif"));
        // A worker no longer here is an ordinary contact.
        if (actif.typeId() == QMetaType::Bool && !actif.toBool())
            continue;
        if (std::optional<StaffMember> who = staffAccount(tx, tenantId, text(doc.data, QStringLiteral("uid")))) {
            // The account's own display name comes first; the worker record's name only fills a
            // gap.
            if (who->name.isEmpty())
                who->name = text(doc.data, QStringLiteral("nom")).trimmed();
            return who;
        }
    }
    // Phones on accounts are stored as entered, so each must be converted before comparing, which
    // a query can't do; hence the full listing. If two accounts share a number, the first usable
    // one in the list wins.
    for (const StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/users").arg(tenantId))) {
        const QString phone = text(doc.data, QStringLiteral("phone"));
        if (!phone.trimmed().isEmpty() && conversationIdForPhone(phone) == conversationId)
            if (std::optional<StaffMember> who = staffAccount(tx, tenantId, doc.id))
                return who;
    }
    return std::nullopt;
}

// Builds one section per domain, in the order in which the prompt will show them. A domain that is
// closed in the settings, or whose right the account lacks, is absent altogether instead of
// present but empty, so the model never receives its figures. A new domain needs both its settings
// key and its rights test here, as staffPrompt prints all it is given.
QList<StaffDomainFigures> staffFigures(ServerTransaction& tx, const QString& tenantId, const StaffMember& who,
                                       const AgentSettings& settings, const QDateTime& now)
{
    const models::AppUser user = models::AppUser::fromMap(who.uid, who.profile);
    const StaffPeriod period = staffPeriod(now);
    const StaffCashScope cash = staffCashScope(user);
    const auto open = [&settings](const char* key) { return settings.domainOpen(QString::fromLatin1(key)); };
    QList<StaffDomainFigures> out;
    if (open("ventes") && user.mayViewOperations())
        out.append({QStringLiteral("ventes"), QStringLiteral("Ventes et encaissements"),
                    staffSales(tx, tenantId, period)});
    // Both cash domains draw on one pass over the journal, made only if at least one of them is
    // open.
    if (cash.any && (open("caisse") || open("depenses"))) {
        const StaffCashBook book = staffCashBook(tx, tenantId, cash, period);
        if (open("caisse")) {
            const QMap<QString, QString> names = staffBranchNames(tx, tenantId);
            QStringList lines;
            // Branches come out in order of their id, the map's key, not of the name shown.
            for (auto it = book.balances.begin(); it != book.balances.end(); ++it)
                lines << QStringLiteral("Solde %1 : %2").arg(staffBranch(names, it.key()), staffAmounts(it.value()));
            if (lines.isEmpty())
                lines << QStringLiteral("Aucun mouvement de caisse.");
            out.append({QStringLiteral("caisse"), QStringLiteral("Caisse : entrées et sorties"), lines});
        }
        if (open("depenses")) {
            QStringList lines{QStringLiteral("Validées aujourd'hui : %1").arg(staffAmounts(book.expensesToday)),
                              QStringLiteral("Validées ce mois : %1").arg(staffAmounts(book.expensesMonth))};
            // Takes the same scope as the journal, so a cashier sees waiting requests for his own
            // branches only.
            lines << staffPendingExpenses(tx, tenantId, cash);
            out.append({QStringLiteral("depenses"), QStringLiteral("Dépenses, validées et en attente"), lines});
        }
    }
    const bool stock = open("stock") && user.mayManageStock();
    QList<models::CatalogItem> items;
    // Loaded once for both sections, and not at all if neither will be shown.
    if (stock || open("articles"))
        items = staffCatalog(tx, tenantId);
    if (stock)
        out.append({QStringLiteral("stock"), QStringLiteral("Stock par ville"), staffStock(tx, tenantId, user, items)});
    // Needs no right beyond the open domain: prices go to every recognised member of staff.
    if (open("articles"))
        out.append({QStringLiteral("articles"), QStringLiteral("Catalogue et prix"), staffArticles(items)});
    if (open("abonnements") && (user.maySubscription() || user.mayFidelisation()))
        out.append({QStringLiteral("abonnements"), QStringLiteral("Abonnements"), staffSubscriptions(tx, tenantId)});
    if (open("contacts") && !user.isTechnician())
        out.append({QStringLiteral("contacts"), QStringLiteral("Contacts enregistrés"),
                    staffContacts(tx, tenantId, user)});
    // Open to every account as well; staffTeam itself holds back the worker count from those
    // without the HR right.
    if (open("equipe"))
        out.append({QStringLiteral("equipe"), QStringLiteral("Effectif de l'équipe"), staffTeam(tx, tenantId, user)});
    if (open("salaire") && user.mayHr())
        out.append({QStringLiteral("salaire"), QStringLiteral("Salaires"), staffSalaries(tx, tenantId)});
    return out;
}

// Returns two turns: a system turn with the role, the rules, any internal instructions and the
// figures, then the question unchanged in a user turn of its own. Keeping the question out of the
// system text stops it from mixing with the rules.
QList<ChatTurn> staffPrompt(const QString& businessName, const StaffMember& who,
                            const QList<StaffDomainFigures>& figures, const QString& knowledge,
                            const QString& question, const QDateTime& now)
{
    const QString business = businessName.trimmed().isEmpty() ? QStringLiteral("l'entreprise") : businessName.trimmed();
    const QString name = who.name.isEmpty() ? QStringLiteral("un membre de l'équipe") : who.name;
    QStringList parts;
    // Both names are inserted in one call, so a business name that contains "%2" is not replaced
    // by the person's name.
    parts << QStringLiteral("Tu es l'assistant interne de « %1 ». Sur WhatsApp, %2 (membre de l'équipe) te pose une "
                            "question sur l'entreprise.")
                 .arg(business, name);
    parts << QStringLiteral("Réponds en français, brièvement, en texte simple. Appuie-toi uniquement sur les chiffres "
                            "ci-dessous : c'est tout ce que son compte lui permet de voir. Pour tout autre chiffre, "
                            "dis simplement qu'il n'est pas consultable par messagerie. N'invente jamais un chiffre.");
    if (!knowledge.trimmed().isEmpty())
        parts << QStringLiteral("CONSIGNES INTERNES :\n") + knowledge.trimmed();
    QStringList blocks;
    for (const StaffDomainFigures& f : figures)
        blocks << f.label + QStringLiteral(" :\n- ") + f.lines.join(QStringLiteral("\n- "));
    // Written in local time, like the day and month limits, so that "today" in the figures matches
    // the date shown.
    const QString at = now.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The time is inserted before the blocks are appended, so a percent sign in an article name is
    // left alone. With no section at all, an explicit sentence tells the model that there is
    // nothing to quote.
    parts << QStringLiteral("CHIFFRES AU %1 :\n").arg(at) +
                 (blocks.isEmpty() ? QStringLiteral("aucun chiffre consultable.") : blocks.join(QStringLiteral("\n\n")));
    return {ChatTurn{QStringLiteral("system"), parts.join(QStringLiteral("\n\n"))},
            ChatTurn{QStringLiteral("user"), question}};
}

} // namespace zerya::server
