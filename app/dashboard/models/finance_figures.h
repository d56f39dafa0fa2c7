#pragma once

// The finance block's figures, computed on the device from a year of field
// operations: tiles and tables over the dashboard's period, the monthly
// series of the year in one currency, the year's debtors. Pure functions:
// any thread.

#include "common/models/field_operation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace zerya::dashboard::finance {

// The chart's series, in the chooser's order.
enum class Serie { encaisse, demoMontant, demoNombre, ventes, creances, produit };

const QList<Serie>& allSeries();
QString label(Serie serie);
// Whether the values are amounts in the dominant currency.
bool isMoney(Serie serie);

struct Totals {
    models::MontantsParDevise collected;
    models::MontantsParDevise outstanding;
    int demos = 0;
    int sales = 0;
};

struct ProductRow {
    QString name;
    qint64 qte = 0;
    models::MontantsParDevise total;
};

struct BranchRow {
    QString label; // the branch identifier, or "— non renseigné"
    int count = 0;
    models::MontantsParDevise paid;
};

// The period's operations: createdAt neither before start nor after end.
QList<models::FieldOperation> inPeriod(const QList<models::FieldOperation>& year, const QDateTime& start,
                                       const QDateTime& end);
Totals totals(const QList<models::FieldOperation>& operations);
// Largest quantity first.
QList<ProductRow> byProduct(const QList<models::FieldOperation>& operations);
// In plain character order of the label.
QList<BranchRow> byBranch(const QList<models::FieldOperation>& operations);
// The currency met in most operations' totals; a tie goes to the one met
// first (the list newest first); none at all: "USD".
QString dominantCurrency(const QList<models::FieldOperation>& operations);
// Twelve values, January first.
std::array<double, 12> series(const QList<models::FieldOperation>& operations, Serie serie, const QString& product,
                              const QString& dominant);
// The distinct line names of the operations, in plain character order.
QStringList productNames(const QList<models::FieldOperation>& operations);
// The operations with something still due, the earliest due first (the
// creation date standing in for a missing due date).
QList<models::FieldOperation> debtors(const QList<models::FieldOperation>& operations);

// The debtor row's texts, on the screen and on paper.
QString debtorClient(const models::FieldOperation& op);
QString debtorWhatsapp(const models::FieldOperation& op);
// dd/MM/yyyy, local.
QString dayText(const QDateTime& at);

// One row of a table as shown: its cells, and the columns drawn red and bold.
struct TableRow {
    QStringList cells;
    QList<int> alert;
    bool operator==(const TableRow&) const = default;
};

// The tables' rows as the block shows them ("—" for a missing due date, the
// remainder red, the due date red once before `now`).
QList<TableRow> productRows(const QList<ProductRow>& rows);
QList<TableRow> branchRows(const QList<BranchRow>& rows);
QList<TableRow> debtorRows(const QList<models::FieldOperation>& debtors, const QDateTime& now);

struct FinanceFigures {
    Totals totals;
    QList<ProductRow> products;
    QList<BranchRow> branches;
    QString dominant = QStringLiteral("USD");
    std::array<double, 12> values{};
    QStringList productNames;
    QList<models::FieldOperation> debtors;
    qsizetype yearCount = 0;
    // The tables' texts, made with the figures so that showing them is cheap.
    QList<TableRow> productTable;
    QList<TableRow> branchTable;
    QList<TableRow> debtorTable;
};

// Everything the block shows, in one pass over the year's list.
// `now`: the moment overdue debts are told from.
FinanceFigures computeFigures(const QList<models::FieldOperation>& year, const QDateTime& periodStart,
                              const QDateTime& periodEnd, Serie serie, const QString& product,
                              const QDateTime& now = QDateTime::currentDateTime());

} // namespace zerya::dashboard::finance
