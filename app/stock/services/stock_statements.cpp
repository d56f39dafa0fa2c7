/*
 * Turns stock moves into statement lines with a balance after each one. The two builders sort the
 * moves oldest first, then find the balance in opposite ways: the product statement takes the
 * quantity recorded on each move, while the agent statement works back from what is held today.
 * soldesFinals() then reduces the agent's lines to one balance per product and relies on their
 * order. The remaining functions give the texts, the file name parts and the period bounds that go
 * with these statements.
 */
#include "common/models/nombre_texte.h"
#include "stock/services/stock_statements.h"

#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace zerya::stock {

namespace {

const QString& relevesAffectation()
{
    static const QString s = QStringLiteral("affectation");
    return s;
}

const QString& relevesRetour()
{
    static const QString s = QStringLiteral("retour_affectation");
    return s;
}

// A move without a date counts as the epoch, so it sorts ahead of those dated later than that.
qint64 relevesMs(const models::StockMove& m)
{
    return m.at ? m.at->toMSecsSinceEpoch() : 0;
}

QList<models::StockMove> relevesOldestFirst(QList<models::StockMove> moves)
{
    // The sort has to be stable: moves of the same millisecond keep the order they came in, and
    // the running balances depend on that order.
    std::stable_sort(moves.begin(), moves.end(), [](const models::StockMove& a, const models::StockMove& b) {
        return relevesMs(a) < relevesMs(b);
    });
    return moves;
}

// Stock coming into the agent's hands.
bool relevesVersAgent(const QString& type)
{
    // Any other type, an unknown one included, counts as stock leaving the agent.
    return type == relevesAffectation() || type == QStringLiteral("annulation");
}

} // namespace

QString ProductStatementLine::detail() const
{
    QStringList parts;
    if (!client.isEmpty())
        parts << client;
    if (!motif.isEmpty())
        parts << motif;
    if (!par.isEmpty())
        parts << QStringLiteral("par ") + par;
    return parts.join(QStringLiteral(" · "));
}

QString texteQuantite(double q)
{
    return models::n(q);
}

QString propre(const QString& text)
{
    // The "+" folds a whole run into one "_": "Riz (25 kg)" gives "Riz_25_kg_". Accented letters
    // are replaced too, and an underscore at either end stays.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
    QString out = text;
    return out.replace(other, QStringLiteral("_"));
}

ProductStatement buildProductStatement(const QList<models::StockMove>& moves, const LookupOperation& client,
                                       const LookupOperation& vendeur, double ouverture)
{
    QList<models::StockMove> kept;
    // Allocations and returns are dropped before the loop, so they reach neither the lines, nor
    // the totals, nor `running`.
    for (const models::StockMove& m : moves) {
        if (m.type != relevesAffectation() && m.type != relevesRetour())
            kept << m;
    }
    ProductStatement st;
    st.ouverture = ouverture;
    // The branch's quantity just before the move in hand; only a stock count needs it, to find its
    // difference.
    double running = ouverture;
    for (const models::StockMove& m : relevesOldestFirst(std::move(kept))) {
        ProductStatementLine line;
        line.at = m.at;
        line.label = m.typeLabel();
        line.motif = m.motif;
        if (m.type == QStringLiteral("inventaire")) {
            // A count records a result, not a movement, so the movement is derived: with 12 before
            // and 9 after, 3 go out. An equal count leaves both columns at zero but keeps its
            // line.
            const double diff = m.newQte - running;
            if (diff > 0)
                line.entree = diff;
            else if (diff < 0)
                line.sortie = -diff;
            // Replaces the reason set above, which is then put back after the counted quantity:
            // "comptage : 9 — casse".
            line.motif = QStringLiteral("comptage : ") + texteQuantite(m.qte);
            if (!m.motif.isEmpty())
                line.motif += QStringLiteral(" — ") + m.motif;
        } else if (m.type == QStringLiteral("entree") || m.type == QStringLiteral("annulation")) {
            line.entree = m.qte;
        } else {
            // Every type not named above is taken as stock going out.
            line.sortie = m.qte;
        }
        if (!m.invoiceNumber.isEmpty()) {
            line.motif = line.motif.isEmpty() ? QStringLiteral("facture ") + m.invoiceNumber
                                              : line.motif + QStringLiteral(" — facture ") + m.invoiceNumber;
        }
        if (!m.operationId.isEmpty()) {
            // Either lookup may be an empty std::function, and calling one would throw.
            if (vendeur)
                line.par = vendeur(m.operationId);
            if (client)
                line.client = client(m.operationId);
        }
        // The author is the seller found for the operation, else `byName`, else `agentName`; the
        // field stays empty when all three are.
        if (line.par.isEmpty())
            line.par = m.byName;
        if (line.par.isEmpty())
            line.par = m.agentName;
        // The recorded quantity is the balance, even where the moves in the list do not add up to
        // it. `running` restarts from it, so a gap is not carried into the next count.
        line.solde = m.newQte;
        running = m.newQte;
        st.entrees += line.entree;
        st.sorties += line.sortie;
        st.lines << std::move(line);
    }
    return st;
}

QString agentLabelOf(const models::StockMove& move)
{
    // Types are named from the agent's side; those without a wording here keep the move's own
    // label.
    if (move.type == relevesAffectation())
        return QStringLiteral("Confié");
    if (move.type == relevesRetour())
        return QStringLiteral("Repris");
    if (move.type == QStringLiteral("vente"))
        return QStringLiteral("Vente");
    if (move.type == QStringLiteral("annulation"))
        return QStringLiteral("Vente annulée");
    return move.typeLabel();
}

QList<AgentStatementLine> buildAgentStatement(const QList<models::StockMove>& moves,
                                              const QHash<QString, double>& detenu)
{
    const QList<models::StockMove> sorted = relevesOldestFirst(moves);
    QHash<QString, double> sums;
    for (const models::StockMove& m : sorted)
        sums[m.productId] += relevesVersAgent(m.type) ? m.qte : -m.qte;
    // Walking back from today's holding absorbs any history the list lacks.
    QHash<QString, double> running;
    // The opening is today's holding minus the sum of the moves: holding 7 after +10 and −4 gives
    // 7 − 6 = 1, and the lines then show 11 and 7. A product absent from `detenu` counts as held
    // at zero.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        running.insert(it.key(), detenu.value(it.key(), 0) - it.value());
    QList<AgentStatementLine> lines;
    lines.reserve(sorted.size());
    for (const models::StockMove& m : sorted) {
        const bool in = relevesVersAgent(m.type);
        // The key is already there, since `sums` was filled from these same moves. The sign rule
        // must match the first pass, or the last balance would miss today's holding.
        double& balance = running[m.productId];
        balance += in ? m.qte : -m.qte;
        AgentStatementLine line;
        line.at = m.at;
        line.productId = m.productId;
        line.productName = m.productName;
        line.label = agentLabelOf(m);
        line.entree = in ? m.qte : 0;
        line.sortie = in ? 0 : m.qte;
        line.solde = balance;
        lines << std::move(line);
    }
    return lines;
}

QList<SoldeFinal> soldesFinals(const QList<AgentStatementLine>& lines)
{
    QHash<QString, qsizetype> index;
    QList<SoldeFinal> out;
    for (const AgentStatementLine& line : lines) {
        const auto it = index.constFind(line.productId);
        // Later lines overwrite the balance and the name, so the lines must come oldest first.
        // `index` holds each product's position in `out`, which is why sorting waits until the
        // loop is over.
        if (it == index.cend()) {
            index.insert(line.productId, out.size());
            out << SoldeFinal{line.productId, line.productName, line.solde};
        } else {
            out[*it].productName = line.productName;
            out[*it].solde = line.solde;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const SoldeFinal& a, const SoldeFinal& b) {
        return a.productName.toLower() < b.productName.toLower();
    });
    return out;
}

BornesReleve bornesReleve(PeriodeReleve periode, std::optional<QDate> premier, std::optional<QDate> dernier,
                          QDate today)
{
    const auto minuit = [](QDate d) { return QDateTime(d, QTime(0, 0)); };
    BornesReleve b;
    switch (periode) {
    case PeriodeReleve::semaine:
        // Today is one of the seven days, hence 6: on the 10th the period starts on the 4th at
        // midnight. The 30 and 90 day periods follow the same rule, and none of the three sets an
        // end.
        b.debut = minuit(today.addDays(-6));
        break;
    case PeriodeReleve::mois:
        b.debut = minuit(today.addDays(-29));
        break;
    case PeriodeReleve::trimestre:
        b.debut = minuit(today.addDays(-89));
        break;
    case PeriodeReleve::plage:
        if (premier && dernier) {
            b.debut = minuit(*premier);
            // The last day whole, and not a moment of the next one.
            b.fin = QDateTime(*dernier, QTime(23, 59, 59, 999));
        }
        break;
    case PeriodeReleve::tout:
        break;
    }
    return b;
}

} // namespace zerya::stock
