#pragma once

// The agents' situation of one branch: what each agent holds of each
// product, their totals, what must remain at the depot (the branch's stock
// less the agents' holdings) and its portrait A4 document.

#include "common/documents/pdf_document.h"
#include "stock/models/stock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace zerya::stock {

struct AgentSituationRow {
    QString uid;
    QString agentName;   // "—" when the share has none
    QString productId;
    QString productName; // the product id when the share has none
    double entrees = 0;
    double sorties = 0;
    double qte = 0;
    bool operator==(const AgentSituationRow&) const = default;
};

// The shares of the filtered agent (all when empty), none whose three
// quantities are zero, by agent name then product name, case ignored.
QList<AgentSituationRow> agentsSituationRows(const QList<models::AgentStock>& shares, const QString& agentFilter);

// uid -> first name met (the uid when the name is empty), in order.
QList<QPair<QString, QString>> agentsSituationAgents(const QList<models::AgentStock>& shares);

struct AgentsSituationTotals {
    double entrees = 0;
    double sorties = 0;
    double qte = 0;
    double depot = 0; // branch stock less the rows' holdings
    double ville() const { return qte + depot; }
};

AgentsSituationTotals agentsSituationTotals(const QList<AgentSituationRow>& rows,
                                            const QList<models::StockLevel>& levels);

documents::PdfDocument agentsSituationDocument(const QList<AgentSituationRow>& rows, double depot,
                                               const QString& cityName, const QDateTime& now);

// "situation_agents_<name, runs of other than A-Z a-z 0-9 as "_">_<yyyyMMdd>.pdf".
QString agentsSituationFileName(const QString& cityName, const QDate& day);

} // namespace zerya::stock
