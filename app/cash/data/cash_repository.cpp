/*
 * Keeps a tenant's cash book in the document store: entries are read as balances, periods and
 * suggestions, and written once their branch and amounts are checked. Balance and period reads
 * walk a date-ordered query page by page, while live ones hand their query to liveCashPeriods. New
 * entries pass through caissePreparer, which validates them and stamps the server's time, then
 * leave unawaited through add or awaited through addAwaited. Expense requests sit in a collection
 * of their own; reviewing or dismissing one, like deleting an entry, goes through a cloud
 * function.
 */
#include "cash/data/cash_repository.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "cash/data/cash_live_view.h"
#include "cash/data/cash_paths.h"
#include "catalogue/data/expense_category_repository.h"
#include "common/cloud/safe_reads.h"
#include "common/models/cash_entry.h"
#include "common/models/centimes.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::data {

namespace {


using cloud::FilterOp;

constexpr int kCaisseSuggestionsWindow = 300;
constexpr int kCaisseMineLimit = 100;
// 64-bit from the first factor on, so that multiples of it and differences of epoch milliseconds
// are never computed in int.
constexpr qint64 kCaisseDayMs = 24LL * 60 * 60 * 1000;

const QString& caisseStatusPending()
{
    static const QString s = QStringLiteral("pending");
    return s;
}
const QString& caisseStatusApproving()
{
    static const QString s = QStringLiteral("approving");
    return s;
}
const QString& caisseStatusRejected()
{
    static const QString s = QStringLiteral("rejected");
    return s;
}

// caisseWaitingOf tests the same two statuses on the device: a status added here must be added
// there too, or its documents are fetched and then dropped.
QVariantList caisseWaitingStatuses()
{
    return {caisseStatusPending(), caisseStatusApproving()};
}

cloud::CollectionReference caisseEntriesOf(const std::shared_ptr<cloud::DocumentStore>& store, const QString& tenantId)
{
    return store->collection(cloudpath::cashEntries(tenantId));
}

cloud::CollectionReference caissePendingOf(const std::shared_ptr<cloud::DocumentStore>& store, const QString& tenantId)
{
    return store->collection(cloudpath::pendingExpenses(tenantId));
}

// Entries of a branch (every branch when blank) with from <= at <= to,
// oldest first, one live view's worth at most.
cloud::Query caissePeriodQuery(const std::shared_ptr<cloud::DocumentStore>& store, const QString& tenantId,
                               const QString& city, const QDateTime& from, const QDateTime& to,
                               const std::optional<models::CashKind>& kind, int limit)
{
    cloud::Query q = caisseEntriesOf(store, tenantId);
    if (!city.trimmed().isEmpty())
        q = q.where(QStringLiteral("city"), FilterOp::Equal, city);
    // Without a kind the query takes sales, expenses and exchanges alike.
    if (kind)
        q = q.where(QStringLiteral("kind"), FilterOp::Equal, models::toText(*kind));
    // The start is a cursor too: the store then walks its index from the
    // period's first entry instead of from the book's.
    return q.where(QStringLiteral("at"), FilterOp::GreaterOrEqual, from.toUTC())
        .where(QStringLiteral("at"), FilterOp::LessOrEqual, to.toUTC())
        .orderBy(QStringLiteral("at"))
        .startAt({from.toUTC()})
        .limit(limit);
}

// The documents as entries, in query order; only `byUid`'s when given.
QList<models::CashEntry> caisseMapper(const QList<cloud::DocumentSnapshot>& docs, const QString& byUid)
{
    QList<models::CashEntry> out;
    out.reserve(docs.size());
    for (const auto& doc : docs) {
        // The author is filtered here, not in the query. The list can therefore be shorter than
        // the page it came from, and callers must judge whether a page was full by the snapshot's
        // size, not by this list's.
        if (!byUid.isEmpty() && values::text(doc.data, QStringLiteral("byUid")) != byUid)
            continue;
        out << models::CashEntry::fromMap(doc.id, doc.data);
    }
    return out;
}

// The rate as its shortest exact decimal, a whole number ending in ".0".
// The French way, every digit the rate has: "2 850", "0,3333333333333333".
QString caisseRateText(double rate)
{
    // NaN and infinity have no digits to group, so they leave before the grouping below.
    if (!std::isfinite(rate))
        return QString::number(rate);
    // The sign is taken off first, as it would count as a digit in the grouping; it is put back in
    // front of the text.
    const QString digits = QString::number(std::abs(rate), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    QString text = rate < 0 ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left. For "2850", i = 1
        // leaves 3 digits, hence "2 850"; for "1234567" the separators fall at i = 1 and i = 4.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += models::kSeparateurMilliers;
        text += whole.at(i);
    }
    // The decimals are copied ungrouped after a comma; a whole number has no point and gets none.
    if (point >= 0)
        text += u',' + digits.mid(point + 1);
    return text;
}

// An amount the cash book takes: above 0 and no more than a business holds.
// The forms read typed amounts within the same bounds; this guards every
// other way in.
void caisseVerifierMontant(double amount)
{
    // NaN and infinity are refused first: NaN would pass the upper bound below, since a comparison
    // with it is false.
    if (!std::isfinite(amount) || !(amount > 0))
        throw CashException(QStringLiteral("Saisissez un montant au-dessus de 0."));
    // The maximum itself is accepted.
    if (amount > models::kMontantMaximum)
        throw CashException(QStringLiteral("Montant trop grand : %1 au plus.")
                                .arg(QLocale(QLocale::French).toString(models::kMontantMaximum, 'f', 0)));
}

// Started without being awaited: the store's local persistence holds the
// write until it can be sent; a later refusal only reaches the log.
QCoro::Task<void> caisseEcrireSansAttendre(cloud::DocumentReference ref, QVariantMap data, QString refus)
{
    // The parameters are taken by value because the coroutine outlives the call that started it.
    // Everything is caught, as no one awaits the task and an exception would otherwise reach
    // nobody.
    try {
        co_await ref.set(std::move(data));
    } catch (...) {
        zlog("", refus + errorText(std::current_exception()));
    }
}

// The latest value of each of two streams, combined once both have spoken
// and again at each new value of either; errors pass through.
template<class A, class B, class F>
auto caisseCombine(Stream<A> first, Stream<B> second, F fn) -> Stream<std::invoke_result_t<F, const A&, const B&>>
{
    using U = std::invoke_result_t<F, const A&, const B&>;
    // Shared by the callbacks: the latest input of each side, the last result for late listeners,
    // and the two subscriptions.
    struct State {
        std::optional<A> a;
        std::optional<B> b;
        std::optional<U> last;
        Subscription subA;
        Subscription subB;
    };
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto state = std::make_shared<State>();
    // The callbacks hold weak pointers because the core owns onListen, which holds them in turn. A
    // strong pointer to the core would close a cycle and neither object would ever be freed.
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    std::weak_ptr<State> weakState = state;
    auto publish = [weakCore, weakState, fn = std::move(fn)] {
        auto c = weakCore.lock();
        auto s = weakState.lock();
        // Nothing goes out until both sides have a value, so a side that stays silent holds back
        // the other.
        if (!c || !s || !s->a || !s->b)
            return;
        // An exception thrown by fn becomes an error event of the combined stream instead of
        // escaping into the source that delivered the value.
        try {
            s->last = fn(*s->a, *s->b);
            c->post(zerya::detail::dataVisit<U>(*s->last));
        } catch (...) {
            c->postError(std::current_exception());
        }
    };
    auto onError = [weakCore](std::exception_ptr e) {
        if (auto c = weakCore.lock())
            c->postError(std::move(e));
    };
    // The sources are listened to when the core asks for it, not when the streams are combined.
    // Both are captured by value, so they can be listened to again after a cancel.
    core->onListen = [state, weakState, first, second, publish, onError] {
        state->subA = first.listen(
            [weakState, publish](const A& v) {
                if (auto s = weakState.lock()) {
                    s->a = v;
                    publish();
                }
            },
            onError);
        state->subB = second.listen(
            [weakState, publish](const B& v) {
                if (auto s = weakState.lock()) {
                    s->b = v;
                    publish();
                }
            },
            onError);
    };
    // The inputs are forgotten with the subscriptions: after a new listen, a fresh value of one
    // side is never combined with an old one of the other. The last result is kept.
    core->onCancel = [state] {
        state->subA.cancel();
        state->subB.cancel();
        state->a.reset();
        state->b.reset();
    };
    // A listener who joins later gets the last result at once instead of waiting for the next
    // change of either side.
    core->onEachListen = [state](const std::function<void(zerya::detail::StreamCore::Visit)>& sendToNew) {
        if (state->last)
            sendToNew(zerya::detail::dataVisit<U>(*state->last));
    };
    return Stream<U>(core);
}

QList<PendingExpense> caisseWaitingOf(const cloud::QuerySnapshot& snap)
{
    QList<PendingExpense> out;
    for (const auto& doc : snap.docs) {
        PendingExpense p = PendingExpense::fromMap(doc.id, doc.data);
        // The status is tested on the parsed request, so a document whose status cannot be read
        // counts as pending, the default of PendingExpense::fromMap.
        if (p.status == caisseStatusPending() || p.status == caisseStatusApproving())
            out << p;
    }
    sortPending(out);
    return out;
}

} // namespace

// A null store is replaced by the application's shared one, so callers with no store of their own
// may pass null.
CashRepository::CashRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                               CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

CashSettings CashSettings::fromMap(const QVariantMap& data)
{
    CashSettings s;
    s.expenseNeedsApproval = models::reading::isTrue(data.value(QStringLiteral("expenseNeedsApproval")));
    s.pieceRequired = models::reading::isTrue(data.value(QStringLiteral("pieceRequired")));
    return s;
}

// Never rejects a document: a field without a readable value takes a default, such as 0 for the
// amount, "USD" for the currency or mode 1 with the label "Cash". The date alone may stay empty,
// which sortPending and pendingShownToAuthor allow for.
PendingExpense PendingExpense::fromMap(const QString& id, const QVariantMap& data)
{
    using namespace models::reading;
    const auto str = [&data](const char* key, const QString& fallback = {}) {
        return text(data, QString::fromLatin1(key)).value_or(fallback);
    };
    PendingExpense p;
    p.id = id;
    p.status = str("status", QStringLiteral("pending"));
    p.city = str("city");
    p.amount = number(data, QStringLiteral("amount")).value_or(0);
    p.devise = str("devise", QStringLiteral("USD"));
    p.category = str("category");
    p.beneficiary = str("beneficiary");
    p.motif = str("motif");
    p.pieceNumber = str("pieceNumber");
    p.mode = int(truncatedNumber(data, QStringLiteral("mode")).value_or(1));
    p.modeLabel = str("modeLabel", QStringLiteral("Cash"));
    p.byName = str("byName");
    p.reviewedByName = str("reviewedByName");
    p.reviewReason = str("reviewReason");
    p.at = cloudTimestamp(data.value(QStringLiteral("at")));
    return p;
}

// The motif if it holds more than blanks, else the category; empty when both are blank.
QString PendingExpense::label() const
{
    const QString m = motif.trimmed();
    return m.isEmpty() ? category.trimmed() : m;
}

// The text is in lower case, so a search must lower its own words before looking for them here.
// The spaces keep the end of one field from running into the start of the next.
QString PendingExpense::searchIndex() const
{
    return QStringList{city, category, beneficiary, motif, pieceNumber, byName}.join(u' ').toLower();
}

// Newest first, undated requests last: 10:00, none, 12:00 becomes 12:00, 10:00, none. Two undated
// requests compare as equal, which std::stable_sort requires of a consistent order, and so keep
// their relative places.
void sortPending(QList<PendingExpense>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const PendingExpense& a, const PendingExpense& b) {
        if (!a.at || !b.at)
            return a.at.has_value() && !b.at.has_value();
        return *a.at > *b.at;
    });
}

bool pendingShownToAuthor(const PendingExpense& request, bool dismissed, const QDateTime& now)
{
    if (dismissed || request.status == QStringLiteral("approved"))
        return false;
    // Age matters for refused requests alone. Waiting ones stay however old they are, and a
    // refused one without a date stays too, as its age is unknown.
    if (request.status != caisseStatusRejected() || !request.at)
        return true;
    const qint64 elapsedMs = request.at->msecsTo(now);
    // Whole days, rounded down (toward minus infinity for a future date).
    const qint64 days = elapsedMs >= 0 ? elapsedMs / kCaisseDayMs : -((-elapsedMs + kCaisseDayMs - 1) / kCaisseDayMs);
    // A refusal 7 days and 23 hours old counts as 7 days and still shows; at 8 full days it goes.
    // A date 1 ms ahead of the device's clock gives -1 and shows.
    return days <= 7;
}

// Reads -----------------------------------------------------------------------------

QCoro::Task<OpeningBalance> CashRepository::openingBalance(QDateTime before, QString city, QString byUid,
                                                           bool ouverture) const
{
    // Capped: the reading stops once readCap documents are read and says so through tronque.
    co_return co_await readOpeningBalance(std::move(before), std::move(city), std::move(byUid), ouverture, true);
}

// Sums the entries before a date without keeping them: each page is added to the totals and then
// dropped, so memory does not grow with the length of the book.
QCoro::Task<OpeningBalance> CashRepository::readOpeningBalance(QDateTime before, QString city, QString byUid,
                                                               bool ouverture, bool capped) const
{
    cloud::Query base = caisseEntriesOf(m_documents, m_tenantId);
    if (!city.trimmed().isEmpty())
        base = base.where(QStringLiteral("city"), FilterOp::Equal, city);
    // Strictly before: an entry stamped exactly at `before` belongs to the period that starts
    // there, whose query uses >=. With <= here it would count in both the opening balance and the
    // period.
    base = base.where(QStringLiteral("at"), FilterOp::Less, before.toUTC()).orderBy(QStringLiteral("at")).limit(m_limits.openingPage);

    OpeningBalance out;
    int total = 0;
    std::optional<cloud::DocumentSnapshot> last;
    for (;;) {
        // The cursor is the last document, not its date: entries sharing one timestamp can
        // straddle two pages, and a date cursor would skip or repeat some of them.
        const cloud::Query page = last ? base.startAfterDocument(*last) : base;
        // Two statements: GCC 12 miscompiles co_await inside a conditional expression.
        cloud::QuerySnapshot snap;
        // `ouverture` chooses the reader alone; the pages are summed the same way either way.
        if (ouverture)
            snap = co_await services::cacheDabord(page);
        else
            snap = co_await services::safeGet(page);
        if (snap.isEmpty())
            break;
        // Taken from the raw snapshot, before the author filter: a page without a single entry of
        // that author must still move the cursor on.
        last = snap.docs.last();
        const QList<models::CashEntry> entries = caisseMapper(snap.docs, byUid);
        models::addBalances(out.soldes, models::cashBalances(entries));
        out.split = out.split + models::cashSplitByMode(entries);
        // The same page is summed again per branch. Names are trimmed first, so that "Centre " and
        // "Centre" share one total.
        QMap<QString, QList<models::CashEntry>> byCity;
        for (const auto& e : entries)
            byCity[e.city.trimmed()] << e;
        for (auto it = byCity.cbegin(); it != byCity.cend(); ++it)
            models::addBalances(out.parVille[it.key()], models::cashBalances(it.value()));
        // A short page is the last one. With pages of 100, a book of 250 takes three reads (100,
        // 100, 50); one of 200 also takes three, the empty third ending the loop above.
        if (snap.size() < m_limits.openingPage)
            break;
        total += snap.size();
        // Tested after the page is added, so the sums cover it whole: with pages of 300 and a cap
        // of 1000, reading stops at 1200. `tronque` tells that the cap was reached, not that more
        // entries surely follow.
        if (capped && total >= m_limits.readCap) {
            out.tronque = true;
            break;
        }
    }
    co_return out;
}

// Asks the cloud function for the balance, which spares reading the book, and falls back on
// summing the entries when the call fails.
QCoro::Task<models::CashBalances> CashRepository::keptOpeningBalance(QDateTime before, QString city,
                                                                    QString byUid) const
{
    // The date travels as milliseconds since the epoch, an instant that does not depend on the
    // device's time zone.
    const QVariantMap args{{QStringLiteral("city"), city},
                           {QStringLiteral("byUid"), byUid},
                           {QStringLiteral("before"), before.toMSecsSinceEpoch()}};
    std::optional<QVariantMap> answer;
    try {
        answer = co_await m_client.call(QStringLiteral("cashOpeningBalance"), args);
    } catch (...) {
        // The failure is only logged here and the fallback runs after the handler, because C++
        // does not allow co_await inside a catch block. `answer` left empty is what tells the two
        // cases apart.
        zlog("", QStringLiteral("Report de caisse lu sur l'appareil : ") + errorText(std::current_exception()));
    }
    if (!answer) {
        const OpeningBalance read = co_await openingBalance(before, city, byUid);
        co_return read.soldes;
    }
    models::CashBalances soldes;
    for (const QVariant& v : answer->value(QStringLiteral("soldes")).toList()) {
        const QVariantMap m = v.toMap();
        const QString devise = m.value(QStringLiteral("devise")).toString();
        // The currency is the key of the result, so a line without one has nowhere to go.
        if (devise.isEmpty())
            continue;
        // Both amounts arrive as whole numbers and are read as 64-bit integers, then turned into
        // amounts by Centimes, so no rounding happens on the way in.
        soldes[devise] = models::CashBalance{models::Centimes::brut(m.value(QStringLiteral("cash")).toLongLong()).montant(),
                                             models::Centimes::brut(m.value(QStringLiteral("other")).toLongLong()).montant()};
    }
    co_return soldes;
}

QCoro::Task<models::CashBalances> CashRepository::currentBalance(QString city, bool ouverture) const
{
    // An empty uid turns off the author filter of caisseMapper.
    const QString anyone;
    // An entry stamped in this very millisecond counts too.
    // Summed page by page: every entry is read, none kept.
    const OpeningBalance balance =
        co_await readOpeningBalance(zerya::now().addMSecs(1), city, anyone, ouverture, false);
    // Read without a cap: pages come oldest first, so stopping early would leave out the most
    // recent entries and give the balance of some past day.
    co_return balance.soldes;
}

QCoro::Task<CashPeriod> CashRepository::fetchEntries(QString city, QDateTime from, QDateTime to, QString byUid,
                                                     std::optional<models::CashKind> kind) const
{
    // The limit of a live view serves here as the page size; a period longer than that is read
    // over several pages.
    const cloud::Query base = caissePeriodQuery(m_documents, m_tenantId, city, from, to, kind, m_limits.live);
    CashPeriod out;
    QList<models::CashEntry> lignes;
    int total = 0;
    std::optional<cloud::DocumentSnapshot> last;
    for (;;) {
        const cloud::Query page = last ? base.startAfterDocument(*last) : base;
        const cloud::QuerySnapshot snap = co_await services::safeGet(page);
        if (snap.isEmpty())
            break;
        last = snap.docs.last();
        // Pages are appended in query order, so the whole list stays oldest first.
        lignes << caisseMapper(snap.docs, byUid);
        if (snap.size() < m_limits.live)
            break;
        total += snap.size();
        // Unlike the sums of an opening balance, these entries are all held in memory, and the cap
        // bounds them too.
        if (total >= m_limits.readCap) {
            out.tronque = true;
            break;
        }
    }
    out.lignes = CashEntryList(lignes);
    co_return out;
}

// The same limit must go to the query and to liveCashPeriods: the latter recognises a cut period
// by a snapshot holding that many documents. A live view does not page, so fetchEntries is the way
// to read beyond it.
Stream<CashPeriod> CashRepository::watchEntries(const QString& city, const QDateTime& from, const QDateTime& to) const
{
    return liveCashPeriods(caissePeriodQuery(m_documents, m_tenantId, city, from, to, std::nullopt, m_limits.live),
                           m_limits.live);
}

Stream<CashPeriod> CashRepository::watchByKind(const QString& city, const QDateTime& from, models::CashKind kind,
                                               const QDateTime& to) const
{
    return liveCashPeriods(caissePeriodQuery(m_documents, m_tenantId, city, from, to, kind, m_limits.live),
                           m_limits.live);
}

// Offers the beneficiaries and motifs of the branch's newest entries. A blank city does not mean
// every branch here, unlike in caissePeriodQuery: the filter is set whatever its value.
QCoro::Task<CashSuggestions> CashRepository::suggestions(QString city) const
{
    const cloud::Query q = caisseEntriesOf(m_documents, m_tenantId)
                               .where(QStringLiteral("city"), FilterOp::Equal, city)
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kCaisseSuggestionsWindow);
    const cloud::QuerySnapshot snap = co_await services::cacheDabord(q);
    CashSuggestions out;
    QSet<QString> seenBeneficiaires;
    QSet<QString> seenMotifs;
    const auto collect = [](const QString& value, QSet<QString>& seen, QStringList& into) {
        if (value.isEmpty())
            return;
        // Spellings that differ by case count as one and the first met is kept. As entries come
        // newest first, "Loyer" written today wins over "loyer" from last month.
        const QString key = value.toLower();
        if (seen.contains(key))
            return;
        seen.insert(key);
        into << value;
    };
    // Each list has its own set, so a text used both as beneficiary and as motif is offered in
    // both.
    for (const auto& doc : snap.docs) {
        collect(values::text(doc.data, QStringLiteral("beneficiary")), seenBeneficiaires, out.beneficiaires);
        collect(values::text(doc.data, QStringLiteral("motif")), seenMotifs, out.motifs);
    }
    co_return out;
}

// Writes ----------------------------------------------------------------------------

namespace {

// An entry checked and ready to write: its new document and its fields.
struct CaisseEcriture {
    // Its id is known before anything is written, which lets add return it without waiting.
    cloud::DocumentReference ref;
    QVariantMap data;
};

// Throws before anything is written, so a refused entry leaves no trace in the store.
CaisseEcriture caissePreparer(const std::shared_ptr<cloud::DocumentStore>& documents, const QString& tenantId,
                              const models::CashEntry& entry, const QVariantMap& extra)
{
    if (entry.city.trimmed().isEmpty())
        throw CashException(QStringLiteral(
            "Choisissez la succursale : une écriture de caisse appartient toujours à un tiroir précis."));
    // A side is checked when it is not zero, or when the other side is not positive. In 0 and out
    // 50 checks the 50 alone; 0 and 0 is refused here; in -5 and out 50 is refused for the -5; an
    // exchange has both sides checked.
    if (entry.amountIn != 0 || !(entry.amountOut > 0))
        caisseVerifierMontant(entry.amountIn);
    if (entry.amountOut != 0 || !(entry.amountIn > 0))
        caisseVerifierMontant(entry.amountOut);
    CaisseEcriture w{caisseEntriesOf(documents, tenantId).newDoc(), entry.toMap()};
    // The order decides who wins: extra fields replace those of the entry, and the two timestamps
    // set afterwards replace any that came with either.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        w.data.insert(it.key(), it.value());
    // The server's time, not the device's: a clock set wrong would move the
    // entry out of its day's balance.
    w.data.insert(QStringLiteral("at"), cloud::FieldValue::serverTimestamp());
    w.data.insert(QStringLiteral("serverAt"), cloud::FieldValue::serverTimestamp());
    return w;
}

} // namespace

// Returns as soon as the write has started. Failed checks throw to the caller, but a refusal by
// the store does not: the id returned is no proof that the entry was accepted.
QString CashRepository::add(const models::CashEntry& entry, const QVariantMap& extra) const
{
    CaisseEcriture w = caissePreparer(m_documents, m_tenantId, entry, extra);
    caisseEcrireSansAttendre(w.ref, std::move(w.data), QStringLiteral("Caisse : écriture refusée — "));
    return w.ref.id();
}

// The counterpart of add for callers who must know the outcome: a refusal by the store is thrown
// from the await, and the id comes back after the write is done.
QCoro::Task<QString> CashRepository::addAwaited(models::CashEntry entry) const
{
    CaisseEcriture w = caissePreparer(m_documents, m_tenantId, entry, {});
    co_await w.ref.set(std::move(w.data));
    co_return w.ref.id();
}

namespace {

// What every write of the application carries: the drawer, the payment
// mode, the author and the time.
template<class Input>
void stampCashWrite(models::CashEntry& e, const Input& input)
{
    e.city = input.city;
    e.mode = input.mode.code;
    e.modeLabel = input.mode.label;
    e.byUid = input.byUid;
    e.byName = input.byName;
    // The device's time serves the entry in memory; caissePreparer replaces it with the server's
    // in what is written.
    e.at = zerya::now();
}

} // namespace

QString CashRepository::addIncome(const IncomeInput& input) const
{
    models::CashEntry e;
    e.kind = models::CashKind::entree;
    const QString motif = input.motif.trimmed();
    // The label is never blank, while the motif is stored below as it was typed.
    e.label = motif.isEmpty() ? QStringLiteral("Entrée hors vente") : motif;
    e.motif = input.motif;
    e.beneficiary = input.provenance;
    e.amountIn = input.amount;
    e.deviseIn = input.devise;
    stampCashWrite(e, input);
    return add(e);
}

QCoro::Task<QString> CashRepository::addExpense(ExpenseInput input) const
{
    // Settings are read for non-administrators alone. The check comes before the entry is built,
    // so a failed settings read also stops the expense instead of letting it through.
    if (!input.byAdmin) {
        const CashSettings settings = co_await fetchSettings();
        if (settings.expenseNeedsApproval)
            throw CashException(QStringLiteral(
                "Votre entreprise fait valider les dépenses : soumettez celle-ci à votre administrateur."));
    }
    models::CashEntry e;
    e.kind = models::CashKind::depense;
    const QString motif = input.motif.trimmed();
    e.label = motif.isEmpty() ? input.category.trimmed() : motif;
    e.category = input.category;
    e.beneficiary = input.beneficiary;
    e.motif = input.motif;
    e.pieceNumber = input.pieceNumber;
    e.paieUid = input.paieUid;
    e.paieNature = input.paieNature;
    e.paieDu = input.paieDu;
    e.paieAu = input.paieAu;
    e.amountOut = input.amount;
    e.deviseOut = input.devise;
    stampCashWrite(e, input);
    // With awaitWrite a refusal by the store reaches the caller; otherwise it ends in the log.
    if (input.awaitWrite)
        co_return co_await addAwaited(std::move(e));
    co_return add(e);
}

QString CashRepository::addExchange(const ExchangeInput& input) const
{
    // An exchange moves money both ways; the branch is checked first.
    if (!input.city.trimmed().isEmpty()) {
        // Both sides are checked here because caissePreparer accepts a zero on one side: given 50
        // and received 0 would pass there as a plain outflow. With a blank branch the checks are
        // skipped, so that the missing branch is what gets reported.
        caisseVerifierMontant(input.amountGiven);
        caisseVerifierMontant(input.amountReceived);
    }
    models::CashEntry e;
    e.kind = models::CashKind::change;
    // For 2850 from USD to CDF, multiplied, this reads "Change USD -> CDF (multiplié par 2 850)".
    // The direction of the rate is written in this text; the rate field below holds the bare
    // number.
    e.label = QStringLiteral("Change ") + input.deviseGiven + QStringLiteral(" -> ") + input.deviseReceived +
              QStringLiteral(" (") +
              (input.divide ? QStringLiteral("divisé par") : QStringLiteral("multiplié par")) + u' ' +
              caisseRateText(input.rate) + u')';
    e.amountOut = input.amountGiven;
    e.deviseOut = input.deviseGiven;
    e.amountIn = input.amountReceived;
    e.deviseIn = input.deviseReceived;
    e.rate = input.rate;
    stampCashWrite(e, input);
    return add(e);
}

// Leaves the wrong entry in place and adds its mirror image, so that the two cancel out in every
// sum and the history stays readable.
QCoro::Task<QString> CashRepository::addCorrection(CorrectionInput input) const
{
    // Refers to the coroutine's own copy of the input, so it stays valid across the co_await
    // below.
    const models::CashEntry& wrong = input.wrong;
    if (wrong.queued)
        throw CashException(QStringLiteral("Cette pièce n'est pas encore partie : retirez-la de la file."));
    const bool ownWrite = wrong.kind == models::CashKind::entree || wrong.kind == models::CashKind::depense ||
                          wrong.kind == models::CashKind::change;
    // Refused for administrators as well: the kinds outside the three above, and any entry
    // carrying an operation id, are corrected through their sale.
    if (!ownWrite || !wrong.operationId.isEmpty())
        throw CashException(QStringLiteral(
            "Cette ligne vient d'une vente : corrigez la vente elle-même, pas son entrée en caisse."));
    // An empty uid is refused before the comparison, as it would otherwise match an entry that has
    // no author.
    if (!input.byAdmin && (input.byUid.isEmpty() || wrong.byUid != input.byUid))
        throw CashException(QStringLiteral("Seul l'auteur de l'écriture ou un administrateur peut la corriger."));
    // Money back into the drawer is no expense, but the rules keep a
    // non-administrator's expense entries out while approval is asked.
    if (wrong.kind == models::CashKind::depense && !input.byAdmin) {
        const CashSettings settings = co_await fetchSettings();
        if (settings.expenseNeedsApproval)
            throw CashException(QStringLiteral("Votre entreprise fait valider les dépenses : demandez à votre "
                                               "administrateur de corriger celle-ci."));
    }
    models::CashEntry e;
    // The kind stays that of the wrong entry, so that totals by kind cancel out as well.
    e.kind = wrong.kind;
    const QString label = wrong.label.trimmed().isEmpty() ? models::label(wrong.kind) : wrong.label.trimmed();
    e.label = QStringLiteral("Correction : ") + label;
    e.category = wrong.category;
    e.beneficiary = wrong.beneficiary;
    e.motif = wrong.motif;
    e.pieceNumber = wrong.pieceNumber;
    // In and out are swapped with their currencies: an expense of 50 USD out becomes 50 USD in. An
    // exchange of 100 USD out for 285000 CDF in becomes 285000 CDF out and 100 USD in.
    e.amountIn = wrong.amountOut;
    e.deviseIn = wrong.deviseOut;
    e.amountOut = wrong.amountIn;
    e.deviseOut = wrong.deviseIn;
    e.rate = wrong.rate;
    // Branch and mode come from the wrong entry, so that the reversal hits the same drawer, but
    // the author is whoever corrects; stampCashWrite takes them all from one input and does not
    // fit.
    e.city = wrong.city;
    e.mode = wrong.mode;
    e.modeLabel = wrong.modeLabel;
    e.byUid = input.byUid;
    e.byName = input.byName;
    e.at = zerya::now();
    // Links the reversal to the entry it cancels; it travels as an extra field, which
    // caissePreparer adds to the entry's map.
    const QVariantMap extra{{QStringLiteral("correctionOf"), wrong.id}};
    co_return add(e, extra);
}

QCoro::Task<void> CashRepository::deleteEntry(QString entryId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("entryId"), entryId);
    try {
        const QVariantMap result = co_await m_client.call(QStringLiteral("deleteCashEntry"), std::move(args));
        Q_UNUSED(result);
    } catch (const CallableException& e) {
        throw CashException(e.message());
    } catch (...) {
        throw CashException(QStringLiteral("Suppression impossible. Réessayez."));
    }
}

// Categories and settings ---------------------------------------------------------------

QCoro::Task<QStringList> CashRepository::fetchCategories() const
{
    // The repository lives in this coroutine's frame, and awaiting here instead of handing the
    // task on keeps it alive until the names are read.
    const ExpenseCategoryRepository categories(m_tenantId, m_documents);
    co_return co_await categories.fetchNames();
}

QCoro::Task<CashSettings> CashRepository::fetchSettings() const
{
    const cloud::DocumentSnapshot snap =
        co_await services::cacheDabordDoc(m_documents->doc(cloudpath::cashSettings(m_tenantId)));
    // A tenant that never saved its settings has no document; an empty map is then read in its
    // place.
    co_return CashSettings::fromMap(snap.exists ? snap.data : QVariantMap());
}

// Awaited, unlike a new entry: a refusal is thrown to the caller rather than logged.
QCoro::Task<void> CashRepository::saveSettings(CashSettings settings) const
{
    QVariantMap data;
    data.insert(QStringLiteral("expenseNeedsApproval"), settings.expenseNeedsApproval);
    data.insert(QStringLiteral("pieceRequired"), settings.pieceRequired);
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    co_await m_documents->doc(cloudpath::cashSettings(m_tenantId)).set(data, true);
}

// Expense requests ----------------------------------------------------------------------

QString CashRepository::submitExpense(const ExpenseInput& input) const
{
    // The trimmed branch is what gets stored, not just what gets tested.
    const QString city = input.city.trimmed();
    if (city.isEmpty())
        throw CashException(
            QStringLiteral("Choisissez la succursale : une dépense appartient toujours à un tiroir précis."));
    caisseVerifierMontant(input.amount);
    // The request goes to its own collection. Balances and periods read cashEntries alone, so a
    // request changes no balance by itself.
    const cloud::DocumentReference ref = caissePendingOf(m_documents, m_tenantId).newDoc();
    QVariantMap data{
        {QStringLiteral("status"), caisseStatusPending()},
        {QStringLiteral("city"), city},
        {QStringLiteral("amount"), input.amount},
        {QStringLiteral("devise"), input.devise.trimmed()},
        {QStringLiteral("category"), input.category.trimmed()},
        {QStringLiteral("beneficiary"), input.beneficiary.trimmed()},
        {QStringLiteral("motif"), input.motif.trimmed()},
        {QStringLiteral("pieceNumber"), input.pieceNumber.trimmed()},
        {QStringLiteral("mode"), input.mode.code},
        {QStringLiteral("modeLabel"), input.mode.label},
        {QStringLiteral("byUid"), input.byUid},
        {QStringLiteral("byName"), input.byName},
        {QStringLiteral("at"), cloud::FieldValue::serverTimestamp()},
        {QStringLiteral("serverAt"), cloud::FieldValue::serverTimestamp()},
    };
    // As with add, the id returned does not prove that the request was accepted.
    caisseEcrireSansAttendre(ref, std::move(data), QStringLiteral("Caisse : demande refusée — "));
    return ref.id();
}

Stream<QList<PendingExpense>> CashRepository::watchPending(int limit) const
{
    // Only the waiting statuses are asked for: answered requests piling up
    // must not push waiting ones out of the limit.
    const cloud::Query q = caissePendingOf(m_documents, m_tenantId)
                               .where(QStringLiteral("status"), FilterOp::In, caisseWaitingStatuses())
                               .orderBy(QStringLiteral("at"), true)
                               .limit(limit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&caisseWaitingOf);
}

Stream<int> CashRepository::watchPendingCount() const
{
    // The count stops at 100, the limit of the query behind it: 100 means a hundred or more.
    return watchPending(100).map([](const QList<PendingExpense>& list) { return int(list.size()); });
}

Stream<QList<PendingExpense>> CashRepository::watchMine(const QString& uid) const
{
    const QString author = uid.trimmed();
    // Without an author there is nothing to ask for: the stream gives one empty list and no query
    // is opened.
    if (author.isEmpty())
        return streamOf(QList<PendingExpense>{});
    // Common base of two queries: waiting requests are wanted whatever their age, refused ones for
    // a few days, and a single query cannot bound the date of one status alone. Approved requests
    // are never fetched.
    const cloud::Query mine = caissePendingOf(m_documents, m_tenantId)
                                  .where(QStringLiteral("byUid"), FilterOp::Equal, author);
    const cloud::Query waiting = mine.where(QStringLiteral("status"), FilterOp::In, caisseWaitingStatuses())
                                     .orderBy(QStringLiteral("at"), true)
                                     .limit(kCaisseMineLimit);
    // A day more than the 7 whole days shown; the rule below trims the rest.
    const QDateTime since = zerya::now().toUTC().addMSecs(-8 * kCaisseDayMs);
    const cloud::Query refused = mine.where(QStringLiteral("status"), FilterOp::Equal, caisseStatusRejected())
                                     .where(QStringLiteral("at"), FilterOp::GreaterOrEqual, since)
                                     .orderBy(QStringLiteral("at"), true)
                                     .limit(kCaisseMineLimit);
    const auto merge = [](const cloud::QuerySnapshot& a, const cloud::QuerySnapshot& b) {
        const QDateTime now = zerya::now();
        QList<PendingExpense> out;
        QSet<QString> seen;
        for (const cloud::QuerySnapshot* snap : {&a, &b}) {
            for (const auto& doc : snap->docs) {
                // The two queries update separately, so a request just refused may stand in both
                // for a moment. The first copy met, that of the waiting query, is kept.
                if (seen.contains(doc.id))
                    continue;
                seen.insert(doc.id);
                const bool dismissed = !models::reading::isNull(doc.data.value(QStringLiteral("dismissedAt")));
                if (dismissed)
                    continue;
                PendingExpense p = PendingExpense::fromMap(doc.id, doc.data);
                if (pendingShownToAuthor(p, false, now))
                    out << std::move(p);
            }
        }
        // Each snapshot is sorted but one following the other is not, so the whole is sorted
        // again.
        sortPending(out);
        return out;
    };
    // The first list comes once both queries have answered; until then nothing is shown rather
    // than half of the requests.
    return caisseCombine(services::SafeQuerySnapshots::safeSnapshots(waiting),
                         services::SafeQuerySnapshots::safeSnapshots(refused), merge);
}

// Sends the decision and writes nothing itself; the change comes back through the live queries.
// The reason is sent for approvals too.
QCoro::Task<void> CashRepository::reviewPending(QString pendingId, bool approve, QString reason) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("pendingId"), pendingId);
    args.insert(QStringLiteral("approve"), approve);
    args.insert(QStringLiteral("reason"), reason);
    try {
        const QVariantMap result = co_await m_client.call(QStringLiteral("reviewPendingExpense"), std::move(args));
        Q_UNUSED(result);
    } catch (const CallableException& e) {
        throw CashException(e.message());
    } catch (...) {
        throw CashException(QStringLiteral("Opération impossible. Réessayez."));
    }
}

// Errors reach the caller as the client threw them, not turned into CashException as in
// reviewPending and deleteEntry; the function's answer is handed back whole.
QCoro::Task<QVariantMap> CashRepository::dismissMine(QString pendingId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("pendingId"), pendingId);
    co_return co_await m_client.call(QStringLiteral("dismissExpenseRequest"), std::move(args));
}

} // namespace zerya::data
