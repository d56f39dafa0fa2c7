#pragma once

// The journal of one kind of cash entry and the expense budget by category,
// built from entries a screen has already loaded and filtered, written to
// the temporary folder as "<name>_<yyyyMMdd>.pdf".

#include "base/ordered_map.h"
#include "common/models/cash_entry.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::cash {

// Incoming and outgoing sums per currency, in order of first occurrence.
struct TotauxDevise {
    OrderedMap<QString, double> entrees;
    OrderedMap<QString, double> sorties;
};
TotauxDevise totauxParDevise(const QList<models::CashEntry>& entries);

struct LigneBudget {
    QString categorie;
    OrderedMap<QString, double> montants;
    int nombre = 0;
};

struct BudgetParCategorie {
    QList<QString> devises; // largest total first
    QList<LigneBudget> lignes;
    OrderedMap<QString, double> totaux;
};
BudgetParCategorie budgetParCategorie(const QList<models::CashEntry>& entries);

// "Dépenses", "Entrées hors vente", "Opérations de change", "Journal de caisse".
QString journalTitle(models::CashKind kind);

// The path of the written file; failures reach the caller.
QCoro::Task<QString> journalPdf(bool allBranches, models::CashKind kind, QList<models::CashEntry> entries,
                                QString perimetre, QString periode, bool tronque);
QCoro::Task<QString> budgetPdf(QList<models::CashEntry> entries, QString perimetre, QString periode, bool tronque);

} // namespace zerya::cash
