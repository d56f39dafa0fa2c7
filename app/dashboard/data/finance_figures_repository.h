#pragma once

// The finance block's figures as the workspace's server keeps them: a year's
// count, dominant currency, product names and monthly series, a period's
// totals and tables, and the year's debtors a page at a time. The answers
// are turned into the block's figures on the thread pool.

#include "common/cloud/callable_client.h"
#include "base/stream.h"
#include "dashboard/models/finance_figures.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::data {

struct FinanceAsk {
    QDateTime yearStart;
    QDateTime yearEnd;
    QDateTime periodStart;
    QDateTime periodEnd;
    QString product;      // whose quantities the product series counts
    qsizetype debtorsFrom = 0;
    qsizetype debtorsLimit = 0;
    bool debtorsOnly = false; // the page of debtors alone
    qint64 debtorsVersion = 0; // of the debtors held, 0 for none: the same comes back without them
    // The last debtor held: the page starts after it (`debtorsFrom` then
    // only for a server that does not read it).
    std::optional<models::FieldOperation> debtorsAfter = std::nullopt;
};

struct KeptFinance {
    // The figures but the chart's values; the debtors of the page asked,
    // each operation with what its row and the statement show (who, when,
    // its totals and payments) and nothing else.
    dashboard::finance::FinanceFigures figures;
    // Each series' twelve values, the product series' those of `product`.
    QHash<int, std::array<double, 12>> series;
    QString product;
    QDateTime periodStart;
    QDateTime periodEnd;
    qsizetype debtorCount = 0;
    qint64 debtorsVersion = 0;
    bool debtorsUnchanged = false; // those of the version held: none in `figures`

    // The figures with the values of `serie`.
    dashboard::finance::FinanceFigures with(dashboard::finance::Serie serie) const;
};

class FinanceFiguresRepository {
public:
    // Default client and documents: the process's cloud connection.
    explicit FinanceFiguresRepository(CallableClient client = {},
                                      std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Fails as the call does: a server without these figures, among others.
    QCoro::Task<KeptFinance> figures(FinanceAsk ask) const;

    // A value each time the server tells of operations written that a live
    // read of a year's newest does not see (older ones), the one held first.
    Stream<qint64> watchOutsideWrites(const QString& tenantId) const;

    // The page size of the debtors read after the first.
    static constexpr qsizetype kDebtorsPage = 1000;

private:
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
