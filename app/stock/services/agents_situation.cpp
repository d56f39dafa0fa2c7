/*
 * Turns the shares held by a branch's agents into sorted rows, totals and a printable table. The
 * usual path is agentsSituationRows, then agentsSituationTotals with the branch's levels, then
 * agentsSituationDocument with the same rows and the depot figure found. The functions share no
 * state. The document adds up the agents' columns itself but takes the depot as given, so rows and
 * depot must belong together.
 */
#include "stock/services/agents_situation.h"

#include "common/models/palette.h"
#include "common/documents/document_text.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::stock {

namespace {

using documents::printable;

documents::TextStyle agentsSituationStyle(double size, bool bold = false, QColor color = QColor(Qt::black))
{
    documents::TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

} // namespace

QList<AgentSituationRow> agentsSituationRows(const QList<models::AgentStock>& shares, const QString& agentFilter)
{
    QList<AgentSituationRow> rows;
    for (const models::AgentStock& s : shares) {
        if (!agentFilter.isEmpty() && s.uid != agentFilter)
            continue;
        // An agent who received 5 and let 5 go has 0 left but still gets a row, because his moves
        // are not zero. Only a share with nothing in all three quantities is dropped.
        if (s.entrees == 0 && s.sorties == 0 && s.qte == 0)
            continue;
        rows << AgentSituationRow{s.uid,
                                  s.userName.isEmpty() ? QStringLiteral("—") : s.userName,
                                  s.productId,
                                  s.productName.isEmpty() ? s.productId : s.productName,
                                  s.entrees,
                                  s.sorties,
                                  s.qte};
    }
    // Sorting by agent first is what lets the document print a name once above the products that
    // follow it.
    std::stable_sort(rows.begin(), rows.end(), [](const AgentSituationRow& a, const AgentSituationRow& b) {
        const QString na = a.agentName.toLower();
        const QString nb = b.agentName.toLower();
        if (na != nb)
            return na < nb;
        return a.productName.toLower() < b.productName.toLower();
    });
    return rows;
}

QList<QPair<QString, QString>> agentsSituationAgents(const QList<models::AgentStock>& shares)
{
    QList<QPair<QString, QString>> agents;
    for (const models::AgentStock& s : shares) {
        // A share without uid cannot be offered as a choice: agentsSituationRows reads an empty
        // filter as every agent.
        if (s.uid.isEmpty())
            continue;
        const bool known = std::any_of(agents.cbegin(), agents.cend(), [&](const auto& a) { return a.first == s.uid; });
        if (!known)
            agents.append({s.uid, s.userName.isEmpty() ? s.uid : s.userName});
    }
    return agents;
}

// The depot is what the levels hold beyond the given rows. Levels of 10 and 5 with rows holding 4
// give 15 - 4 = 11. Rows filtered to one agent subtract his holdings alone, and the result is
// negative when the rows hold more than the levels.
AgentsSituationTotals agentsSituationTotals(const QList<AgentSituationRow>& rows,
                                            const QList<models::StockLevel>& levels)
{
    AgentsSituationTotals t;
    for (const AgentSituationRow& r : rows) {
        t.entrees += r.entrees;
        t.sorties += r.sorties;
        t.qte += r.qte;
    }
    double stock = 0;
    for (const models::StockLevel& l : levels)
        stock += l.qte;
    t.depot = stock - t.qte;
    return t;
}

documents::PdfDocument agentsSituationDocument(const QList<AgentSituationRow>& rows, double depot,
                                               const QString& cityName, const QDateTime& now)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(28, 28, 28, 28)));
    doc.setTitle(printable(QStringLiteral("Situation des agents - ") + cityName));
    documents::PdfBlock& body = doc.body();
    body.text(QStringLiteral("Situation des agents"), agentsSituationStyle(17, true));
    body.text(printable(cityName + QStringLiteral("  -  ") + models::dateHeureHTexte(now)),
              agentsSituationStyle(10));
    body.space(12);

    // Only the three column sums are filled here; t.depot stays 0 and must not be used in place of
    // the depot parameter.
    AgentsSituationTotals t;
    for (const AgentSituationRow& r : rows) {
        t.entrees += r.entrees;
        t.sorties += r.sorties;
        t.qte += r.qte;
    }
    documents::PdfTable table;
    table.heading = {QStringLiteral("Agent"), QStringLiteral("Produit"), QStringLiteral("Confié"),
                     QStringLiteral("Sorti"), QStringLiteral("Reste")};
    table.widths = {3, 4, 1.5, 1.5, 1.5};
    table.alignments = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    table.headingStyle = agentsSituationStyle(9, true, Qt::white);
    table.headingBackground = QColor::fromRgba(palette::kBrandRed);
    table.style = agentsSituationStyle(9);
    QString previous;
    // Needed because previous starts empty: without it, a first row whose uid is empty would count
    // as a repeat and lose its name.
    bool first = true;
    for (const AgentSituationRow& r : rows) {
        // The agent's name once per run of his rows.
        const bool same = !first && r.uid == previous;
        table.addRow({same ? QString() : printable(r.agentName), printable(r.productName), models::montantTexte(r.entrees),
                      models::montantTexte(r.sorties), models::montantTexte(r.qte)});
        // The uid is compared, not the name, so two agents who share a name are not taken for one.
        previous = r.uid;
        first = false;
    }
    table.addRow({QStringLiteral("TOTAL AGENTS"), QString(), models::montantTexte(t.entrees),
                  models::montantTexte(t.sorties), models::montantTexte(t.qte)},
                 {}, true);
    table.addRow({QStringLiteral("RESTE AU DEPOT (gestionnaire)"), QString(), QString(), QString(),
                  models::montantTexte(depot)},
                 {}, true);
    // Adding the depot back gives the branch's stock again: with 4 held by agents and 11 at the
    // depot, the line shows 15.
    table.addRow({QStringLiteral("TOTAL VILLE"), QString(), QString(), QString(), models::montantTexte(t.qte + depot)}, {},
                 true);
    body.table(table);
    body.space(10);
    body.text(QStringLiteral("Le reste au depot est le stock de la succursale moins tout ce que les agents détiennent."),
              agentsSituationStyle(9));
    return doc;
}

// Accented letters fall outside the kept set, so "Évry Nord" becomes "_vry_Nord". A run of several
// such characters gives a single underscore. An empty name leaves two underscores in a row before
// the day.
QString agentsSituationFileName(const QString& cityName, const QDate& day)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString name = cityName;
    name.replace(others, QStringLiteral("_"));
    return QStringLiteral("situation_agents_") + name + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral(".pdf");
}

} // namespace zerya::stock
