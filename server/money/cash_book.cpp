// The cash book's opening balances worked out where the entries are: every
// workspace's entries kept by their moment as they are written, so that the
// balances of a drawer before a date read that instead of every entry of
// the year.

#include "base/values.h"
#include "common/models/cash_entry.h"
#include "common/models/centimes.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/by_moment.h"
#include "server/kept_book.h"

#include <QVarLengthArray>

#include <optional>

namespace zerya::server {

namespace {

const QString kCashBookName = QStringLiteral("cashEntries");

// What an entry adds to its drawer's balances, as models::cashBalances
// counts it: its income, then its expense as a negative, each under its
// trimmed currency and on the cash or the other side of its mode.
struct CashBookEntry {
    std::optional<QString> city; // none when the stored city is not a text
    QString byUid;
    struct Part {
        QString devise;
        bool cash = true;
        models::Centimes amount;
    };
    QVarLengthArray<Part, 2> parts;
};

struct CashBookState {
    // By (at ms, id): the order the entries are read in, oldest first.
    ByMoment<CashBookEntry> byMoment;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        byMoment.take(id);
        if (!now)
            return;
        // Only a timestamp stands before a date: the read's filter on `at`
        // leaves every other value out.
        const std::optional<qint64> at = storedMoment(*now, QStringLiteral("at"));
        if (!at)
            return;
        const models::CashEntry e = models::CashEntry::fromMap(id, *now);
        CashBookEntry kept;
        const QVariant city = now->value(QStringLiteral("city"));
        if (city.typeId() == QMetaType::QString)
            kept.city = city.toString();
        kept.byUid = values::text(*now, QStringLiteral("byUid"));
        const auto add = [&kept, &e](const QString& devise, double amount) {
            const QString code = devise.trimmed();
            if (!code.isEmpty())
                kept.parts.append({code, e.mode == 1, models::Centimes::de(amount)});
        };
        if (e.amountIn > 0)
            add(e.deviseIn, e.amountIn);
        if (e.amountOut > 0)
            add(e.deviseOut, -e.amountOut);
        byMoment.put(id, *at, std::move(kept));
    }
};

using CashBook = KeptBook<CashBookState>;

// The drawers a caller may read, as the book's access rules let them: an
// administrator every one, a cashier one branch he holds at a time.
void cashBookRequireReader(CallContext& ctx, const QString& city)
{
    if (ctx.caller().tenantId.isEmpty())
        throw HttpsError::permissionDenied();
    if (ctx.caller().isAdmin())
        return;
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied();
    const QVariantMap profile = ctx.profile();
    if (profile.isEmpty() || city.isEmpty()
        || !values::stringList(profile, QStringLiteral("cashCities")).contains(city))
        throw HttpsError::permissionDenied();
}

// The balances of everything strictly before `before`, of one branch (every
// branch when blank) and of one author when `byUid` is given: per currency
// in order of first appearance, cash and other modes in cents.
QVariant cashOpeningBalance(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString city = values::text(data, QStringLiteral("city"));
    const QString byUid = values::text(data, QStringLiteral("byUid"));
    const std::optional<QDateTime> before = args::moment(data, QStringLiteral("before"));
    if (!before)
        throw HttpsError::invalidArgument(QStringLiteral("La date est obligatoire."));
    const bool oneBranch = !city.trimmed().isEmpty();
    cashBookRequireReader(ctx, oneBranch ? city : QString());

    const auto book = CashBook::find(ctx.env(), kCashBookName);
    if (!book)
        throw HttpsError::unavailable(QStringLiteral("La caisse n'est pas encore lue."));
    const CashBookState& state = book->of(ctx.tenant(), ctx.tx().store());
    struct Sum {
        QString devise;
        models::Centimes cash;
        models::Centimes other;
    };
    QVarLengthArray<Sum, 4> sums;
    const qint64 end = before->toMSecsSinceEpoch();
    for (auto it = state.byMoment.items.cbegin(); it != state.byMoment.items.cend() && it->first.first < end; ++it) {
        const CashBookEntry& e = it->second;
        if (oneBranch && e.city != city)
            continue;
        if (!byUid.isEmpty() && e.byUid != byUid)
            continue;
        for (const CashBookEntry::Part& p : e.parts) {
            auto sum = std::find_if(sums.begin(), sums.end(), [&p](const Sum& s) { return s.devise == p.devise; });
            if (sum == sums.end()) {
                sums.append({p.devise, {}, {}});
                sum = sums.end() - 1;
            }
            (p.cash ? sum->cash : sum->other) = (p.cash ? sum->cash : sum->other) + p.amount;
        }
    }
    QVariantList soldes;
    for (const Sum& s : sums)
        soldes << QVariantMap{{QStringLiteral("devise"), s.devise},
                              {QStringLiteral("cash"), s.cash.nombre()},
                              {QStringLiteral("other"), s.other.nombre()}};
    return QVariantMap{{QStringLiteral("soldes"), soldes}};
}

} // namespace

void startCashBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    CashBook::start(env, kCashBookName, QStringLiteral("cashEntries"), out);
}

void addCashBookFunctions(FunctionTable& table)
{
    // Each call checks the drawer asked against the caller's account.
    table.add(QStringLiteral("cashOpeningBalance"), cashOpeningBalance);
}

} // namespace zerya::server
