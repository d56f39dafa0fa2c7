/*
 * Reads and writes single cash entries and adds up lists of them. cashBalances nets money in
 * against money out, cashFlows keeps the two sides apart, and cashSplitByMode divides each side by
 * payment mode. The two sides of an entry are handled independently, so one entry can touch two
 * currencies. The sums go by amounts, not by kind or the annule flag, and convert nothing between
 * currencies. addBalances and operator+ merge partial results.
 */
#include "common/models/cash_entry.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>

namespace zerya::models {

namespace {

constexpr values::EnumName<CashKind> kKindNames[] = {
    {CashKind::vente, "vente"},
    {CashKind::entree, "entree"},
    {CashKind::depense, "depense"},
    {CashKind::change, "change"},
    {CashKind::annulation, "annulation"},
};

} // namespace

CashKind fromText(QStringView text, CashKind fallback)
{
    return values::enumFromText(kKindNames, text, fallback);
}

QString toText(CashKind kind)
{
    return values::enumToText(kKindNames, kind);
}

QString label(CashKind kind)
{
    switch (kind) {
    case CashKind::vente:
        return QStringLiteral("Vente");
    case CashKind::entree:
        return QStringLiteral("Entrée");
    case CashKind::depense:
        return QStringLiteral("Dépense");
    case CashKind::change:
        return QStringLiteral("Change");
    case CashKind::annulation:
        return QStringLiteral("Annulation");
    }
    return {};
}

// The match is exact: an empty text or "Investissement" with a capital gives "charge".
QString natureDepense(const QString& nature)
{
    return nature == QStringLiteral("investissement") ? nature : QStringLiteral("charge");
}

CashEntry CashEntry::fromMap(const QString& id, const QVariantMap& data)
{
    using namespace reading;
    // A missing text gives the fallback. A key holding something other than a text makes
    // reading::text throw, so this reader can fail.
    const auto str = [&data](const char* key, const QString& fallback = {}) {
        return text(data, QString::fromLatin1(key)).value_or(fallback);
    };
    CashEntry e;
    e.id = id;
    // Any other word, capitals included, is an expense.
    e.kind = fromText(values::text(data, QStringLiteral("kind")), CashKind::depense);
    e.city = str("city");
    e.label = str("label");
    e.category = str("category");
    e.beneficiary = str("beneficiary");
    e.motif = str("motif");
    e.pieceNumber = str("pieceNumber");
    e.approvedByName = str("approvedByName");
    e.amountIn = number(data, QStringLiteral("amountIn")).value_or(0);
    e.deviseIn = str("deviseIn");
    e.amountOut = number(data, QStringLiteral("amountOut")).value_or(0);
    e.deviseOut = str("deviseOut");
    e.rate = number(data, QStringLiteral("rate")).value_or(0);
    // A fraction is cut, 2.9 giving 2. A missing mode is 1, which fits the "Cash" label fallback
    // and goes into the first half of a balance in byMode.
    e.mode = int(truncatedNumber(data, QStringLiteral("mode")).value_or(1));
    e.modeLabel = str("modeLabel", QStringLiteral("Cash"));
    e.byUid = str("byUid");
    e.byName = str("byName");
    e.operationId = str("operationId");
    e.paieUid = str("paieUid");
    e.paieNature = str("paieNature");
    e.paieDu = str("paieDu");
    e.paieAu = str("paieAu");
    e.operationIu = str("operationIu");
    // The clock is read only when the time is missing: it costs a time-zone
    // lookup, paid per entry on every live value otherwise.
    const std::optional<QDateTime> at = cloudTimestamp(data.value(QStringLiteral("at")));
    e.at = at ? *at : zerya::now().toLocalTime();
    e.annule = isTrue(data.value(QStringLiteral("annule")));
    return e;
}

// Not a mirror of fromMap: approvedByName, operationIu, at and annule are not written, so a map
// read straight back gets the current time and annule false.
QVariantMap CashEntry::toMap() const
{
    QVariantMap m{
        {QStringLiteral("kind"), toText(kind)},
        {QStringLiteral("city"), city.trimmed()},
        {QStringLiteral("label"), label.trimmed()},
        {QStringLiteral("category"), category.trimmed()},
        {QStringLiteral("beneficiary"), beneficiary.trimmed()},
        {QStringLiteral("motif"), motif.trimmed()},
        {QStringLiteral("pieceNumber"), pieceNumber.trimmed()},
        {QStringLiteral("amountIn"), amountIn},
        {QStringLiteral("deviseIn"), deviseIn.trimmed()},
        {QStringLiteral("amountOut"), amountOut},
        {QStringLiteral("deviseOut"), deviseOut.trimmed()},
        {QStringLiteral("rate"), rate},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("modeLabel"), modeLabel},
        {QStringLiteral("byUid"), byUid},
        {QStringLiteral("byName"), byName},
        {QStringLiteral("operationId"), operationId},
    };
    // The pay keys are left out when blank instead of written empty; fromMap reads a missing one
    // as empty, so both forms give the same entry.
    if (!paieUid.trimmed().isEmpty())
        m.insert(QStringLiteral("paieUid"), paieUid.trimmed());
    if (!paieNature.trimmed().isEmpty())
        m.insert(QStringLiteral("paieNature"), paieNature.trimmed());
    // The two ends of the period are stored together or not at all; one end alone is dropped.
    if (!paieDu.trimmed().isEmpty() && !paieAu.trimmed().isEmpty()) {
        m.insert(QStringLiteral("paieDu"), paieDu.trimmed());
        m.insert(QStringLiteral("paieAu"), paieAu.trimmed());
    }
    return m;
}

namespace {

// Mode 1 fills the first half and any other mode the second: 500 in mode 3 gives {0, 500}. The
// sign is kept, which cashBalances relies on for money out.
CashBalance byMode(double amount, int mode)
{
    return mode == 1 ? CashBalance{amount, 0} : CashBalance{0, amount};
}

// Trimming makes " USD" and "USD" one currency. An amount without a currency has no key to go
// under and is not counted.
void addTo(CashBalances& into, const QString& devise, const CashBalance& pair)
{
    const QString code = devise.trimmed();
    if (code.isEmpty())
        return;
    into[code] += pair;
}

void addTo(QMap<QString, QMap<int, double>>& into, const QString& devise, int mode, double amount)
{
    const QString code = devise.trimmed();
    // Written as !(amount > 0) so that NaN is refused too, which amount <= 0 would let through.
    // Returning before the lookup matters: into[code][mode] creates the mode, and modesOf would
    // then list it with no amount.
    if (code.isEmpty() || !(amount > 0))
        return;
    ajouterCentimes(into[code][mode], amount);
}

// Sums b into a copy of a, currency by currency and mode by mode.
QMap<QString, QMap<int, double>> fusion(const QMap<QString, QMap<int, double>>& a,
                                        const QMap<QString, QMap<int, double>>& b)
{
    QMap<QString, QMap<int, double>> out = a;
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        // The reference stays valid because the inner loop inserts into this currency's modes, not
        // into out.
        QMap<int, double>& modes = out[it.key()];
        for (auto m = it.value().cbegin(); m != it.value().cend(); ++m)
            ajouterCentimes(modes[m.key()], m.value());
    }
    return out;
}

} // namespace

CashModeSplit CashModeSplit::operator+(const CashModeSplit& b) const
{
    CashModeSplit out;
    out.entrees = fusion(entrees, b.entrees);
    out.sorties = fusion(sorties, b.sorties);
    out.labels = labels;
    // Where both sides name a mode, b's label wins: "Card" in a and "Carte" in b give "Carte".
    // Swapping the operands can therefore change labels, but not which amounts are added.
    for (auto it = b.labels.cbegin(); it != b.labels.cend(); ++it)
        out.labels.insert(it.key(), it.value());
    return out;
}

// An unknown currency or mode gives 0 and adds no key. The code is not trimmed here, while stored
// keys are, so pass it trimmed.
double CashModeSplit::entree(const QString& devise, int mode) const
{
    const auto it = entrees.constFind(devise);
    return it == entrees.cend() ? 0 : it->value(mode, 0);
}

// Money out is held as a positive sum, so a net figure is entree minus sortie.
double CashModeSplit::sortie(const QString& devise, int mode) const
{
    const auto it = sorties.constFind(devise);
    return it == sorties.cend() ? 0 : it->value(mode, 0);
}

// The modes used on either side, without repeats, mode 1 first and the rest ascending: 0 and 3 in,
// 1 and 3 out are collected as 0, 3, 1 and returned as 1, 0, 3.
QList<int> CashModeSplit::modesOf(const QString& devise) const
{
    QList<int> out;
    for (const auto* side : {&entrees, &sorties}) {
        const auto it = side->constFind(devise);
        if (it == side->cend())
            continue;
        for (auto m = it->cbegin(); m != it->cend(); ++m) {
            if (!out.contains(m.key()))
                out.append(m.key());
        }
    }
    std::sort(out.begin(), out.end(), [](int a, int b) {
        // Applies when exactly one of the two is mode 1. Equal values fall through to a < b, which
        // is false, as std::sort requires.
        if ((a == 1) != (b == 1))
            return a == 1;
        return a < b;
    });
    return out;
}

CashBalances cashBalances(const QList<CashEntry>& entries)
{
    CashBalances out;
    for (const CashEntry& e : entries) {
        // Two separate tests, not an either-or: 100 USD in and 60 USD out, both in mode 1, net to
        // {40, 0}. Zero or negative amounts are skipped and create no currency.
        if (e.amountIn > 0)
            addTo(out, e.deviseIn, byMode(e.amountIn, e.mode));
        if (e.amountOut > 0)
            addTo(out, e.deviseOut, byMode(-e.amountOut, e.mode));
    }
    return out;
}

CashFlows cashFlows(const QList<CashEntry>& entries)
{
    CashFlows out;
    for (const CashEntry& e : entries) {
        if (e.amountIn > 0)
            addTo(out.entrees, e.deviseIn, byMode(e.amountIn, e.mode));
        // Unlike in cashBalances the amount keeps its positive sign, since money out has its own
        // map.
        if (e.amountOut > 0)
            addTo(out.sorties, e.deviseOut, byMode(e.amountOut, e.mode));
    }
    return out;
}

CashModeSplit cashSplitByMode(const QList<CashEntry>& entries)
{
    CashModeSplit out;
    for (const CashEntry& e : entries) {
        const QString label = e.modeLabel.trimmed();
        // The last non-blank label in list order wins for a mode, so entry order affects labels.
        // The label is recorded even when the entry has no amount.
        if (!label.isEmpty())
            out.labels.insert(e.mode, label);
        // No test on the amounts here: this addTo overload refuses those not above 0 itself.
        addTo(out.entrees, e.deviseIn, e.mode, e.amountIn);
        addTo(out.sorties, e.deviseOut, e.mode, e.amountOut);
    }
    return out;
}

void addBalances(CashBalances& into, const CashBalances& add)
{
    // keys() is a separate list, so inserting into `into` cannot disturb the loop even when both
    // arguments are the same map, which then doubles. Codes are used as they stand, without
    // trimming.
    for (const QString& code : add.keys())
        into[code] += add.value(code);
}

} // namespace zerya::models
