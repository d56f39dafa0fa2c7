#pragma once

// The printed forms of the product and agent statements, and the texts the
// screens and the documents share.

#include "common/documents/pdf_document.h"
#include "stock/services/stock_statements.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zerya::stock {

// "7 derniers jours", …, "du dd/MM/yyyy au dd/MM/yyyy", "historique complet".
QString libellePeriodeReleve(PeriodeReleve periode, std::optional<QDate> premier, std::optional<QDate> dernier);
// n + " mouvement", with an "s" from two on.
QString texteMouvements(qsizetype n);
// How the closing balance is made.
QString libelleCloture(double ouverture);
// What the agent holds today, from the final balances.
QString texteEnMain(const QList<SoldeFinal>& soldes);

documents::PdfDocument productStatementPdf(const ProductStatement& statement, const QString& productName,
                                           const QString& cityName, const QString& periodText,
                                           const QDateTime& edition);
QString productStatementFileName(const QString& productName, const QString& cityName, QDate edition);

documents::PdfDocument agentStatementPdf(const QList<AgentStatementLine>& lines, const QList<SoldeFinal>& soldes,
                                         const QString& agentName, const QDateTime& edition);
QString agentStatementFileName(const QString& agentName, QDate edition);

} // namespace zerya::stock
