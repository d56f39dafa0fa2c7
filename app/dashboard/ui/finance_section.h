#pragma once

// The dashboard's "Rapport financier" block: money collected and still due
// per currency, demo and sale counts, the products and points of sale behind
// the money over the dashboard's period, a monthly area chart of one series
// over a chosen year, and last the year's debtors with their statement.
// Figures come from the year's live operations: a year past the live view's
// cap is the workspace's server's figures kept by day (its debtors a page at
// a time, the next as the table's end comes in sight; asked again when a
// snapshot changes or the server tells of a write of an older operation,
// which the live view does not see), or, where the server keeps none, the
// year read whole
// and worked out on the device. It writes nothing but the statement file.

#include "base/subscription.h"
#include "dashboard/data/finance_figures_repository.h"
#include "dashboard/models/finance_figures.h"
#include "operations/data/operation_repository.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::dashboard {

class FinanceSection : public QWidget {
    Q_OBJECT
public:
    // `periodEnd`: the period's last day at 23:59:59. Null documents, default
    // client: the process's cloud connection.
    FinanceSection(QString tenantId, QDateTime periodStart, QDateTime periodEnd, QWidget* parent = nullptr,
                   std::shared_ptr<cloud::DocumentStore> documents = nullptr, data::CallableClient client = {});
    ~FinanceSection() override;

    // New dashboard period: only the period's figures change.
    void setPeriod(QDateTime periodStart, QDateTime periodEnd);

    int year() const { return m_year; }
    void setYear(int year);
    finance::Serie serie() const { return m_serie; }
    void setSerie(finance::Serie serie);
    const QString& product() const { return m_product; }
    void setProduct(const QString& product);
    bool printing() const { return m_printing; }

    // What a snapshot of the year does; the live query calls it. A capped
    // snapshot is shown at once, then the year is read whole.
    void apply(const data::OperationsLues& lues);
    // The figures shown (after the last apply's aggregation is in).
    const finance::FinanceFigures& figures() const { return m_figures; }
    bool hasSnapshot() const { return m_hasSnapshot; }

    // Shown under the figures and over the debtors while the year's figures
    // come from a capped read.
    static const QString& capWarningText();
    bool capped() const { return m_tronque; }

    // Builds the debtors statement and opens it in the viewer.
    QCoro::Task<void> printDebtors();

signals:
    // Each time the shown figures change (after an aggregation).
    void figuresChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void subscribe();
    // The whole year behind a capped snapshot; one read at a time, the
    // latest asked read again once it ends.
    QCoro::Task<void> readWholeYear();
    // The server's figures of the year: one call at a time, the latest
    // choices asked again once it ends. `operationsChanged`: the debtors are
    // read again too. A server without them turns the block to the device's
    // reading.
    QCoro::Task<void> askServer(bool operationsChanged);
    // The debtors after the server's first page, a page at a time while
    // the table's end is in sight or a statement waits for them.
    QCoro::Task<void> readMoreDebtors(quint64 debtorsRead);
    void moreDebtors();
    bool debtorsWanted() const;
    void showKept();
    bool debtorsComplete() const;
    void recompute();
    // The block built anew (a change of look), then filled.
    void rebuild();
    // The state and figures shown in the widgets already there: a new
    // snapshot or choice builds nothing but what it shows for the first time.
    void refresh();
    void buildBody();
    void buildChartHeader(QVBoxLayout* into);
    void buildTable(QVBoxLayout* into, const QString& title, const QString& name, const QStringList& heading);
    void refreshTiles();
    void refreshChart();
    void refreshTables();
    void refreshDebtors();
    // The cap's notice in `slot`, made the first time it shows, after `after`.
    void showCapWarning(QPointer<QWidget>& slot, QWidget* after);

    QString m_tenantId;
    QDateTime m_periodStart;
    QDateTime m_periodEnd;
    data::OperationRepository m_repository;
    data::FinanceFiguresRepository m_kept;
    int m_year = 0;
    finance::Serie m_serie = finance::Serie::encaisse;
    QString m_product;
    bool m_printing = false;

    Subscription m_stream;
    // The server's word of writes the live read does not see.
    Subscription m_outsideWrites;
    bool m_outsideHeard = false; // its first value, the one held then
    bool m_subscribed = false;
    bool m_hasSnapshot = false;
    // The year's list of the last snapshot, shared with the worker.
    std::shared_ptr<const QList<models::FieldOperation>> m_operations;
    bool m_tronque = false;
    bool m_wholeYear = false; // the figures hold every operation of the year
    bool m_wholeReading = false;
    bool m_wholeAskedAgain = false;
    finance::FinanceFigures m_figures;
    // The server's last figures (its debtors those read so far), while the
    // block shows them.
    std::optional<data::KeptFinance> m_server;
    bool m_serverRefused = false; // the device reads the year itself
    bool m_asking = false;
    bool m_askAgain = false;
    bool m_askOperations = false;
    // Numbers the debtors' reads so that a page of a former one is dropped.
    quint64 m_debtorsRead = 0;
    bool m_debtorsReading = false;
    // Numbers the aggregations so that a late one is dropped.
    quint64 m_generation = 0;

    QVBoxLayout* m_content = nullptr;
    QPointer<QWidget> m_progress;
    QPointer<QLabel> m_empty;
    QPointer<QWidget> m_body;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_tilesHolder = nullptr;
    QList<QWidget*> m_tiles;
    QPointer<QWidget> m_capTop;
    QComboBox* m_years = nullptr;
    QComboBox* m_series = nullptr;
    QComboBox* m_products = nullptr;
    QWidget* m_chart = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_debtorsTitle = nullptr;
    QPointer<QPushButton> m_printButton;
    QPointer<QWidget> m_capDebtors;
    QLabel* m_noDebtor = nullptr;
    // The table views by name and their "nothing" lines.
    QHash<QString, QPointer<QTableView>> m_views;
    QHash<QString, QLabel*> m_none;
};

} // namespace zerya::dashboard
