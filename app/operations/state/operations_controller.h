#pragma once

// What the collections screen shows of the workspace: the period's
// operations as they change (a walled user's query names their branches),
// the whole period read again behind a capped list, the workspace's
// branches, the advertised product, the user's scope and the device's money
// queue; and the exports of the rows the screen hands over. The screen
// keeps the filters and the lists' models, and draws what this tells it.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/ad_product.h"
#include "common/models/app_user.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "contacts/city_scope.h"
#include "operations/data/operation_repository.h"
#include "operations/services/sales_report_pdf.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

// The ids of `apres` that `avant` does not hold, or holds otherwise: what
// a list is told changed when one list follows the other.
QSet<QString> operationsChangees(const QList<models::FieldOperation>& avant,
                                 const QList<models::FieldOperation>& apres);

class OperationsController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        models::AppUser user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        // The device's money queue of a workspace; none: the local database's.
        std::function<Stream<QList<models::ArgentEnFile>>(const QString& tenantId)> file;
        // The workbook's bytes from the rows, on the thread pool.
        std::function<QByteArray(const QList<models::FieldOperation>&)> buildSpreadsheet;
    };

    // `parent`: the screen, which the report's viewer opens over.
    OperationsController(Deps deps, QObject* parent);
    ~OperationsController() override;

    const std::shared_ptr<const data::OperationRepository>& repository() const { return m_repository; }
    // The workspace's catalogue as it changes: the products to filter on.
    Stream<QList<models::CatalogItem>> watchCatalogue() const;

    // Follows the workspace's branches, its advertised product, the user's
    // scope (unless they see all) and this workspace's queue.
    void start();
    // Follows the operations of [from, to]; a walled user's query names
    // `branches`. The same period and branches again: nothing.
    void watchPeriod(const QDateTime& from, const QDateTime& to, std::optional<QStringList> branches);

    // The workspace's branch names, as read.
    const QStringList& cityNames() const { return m_cityNames; }
    const data::CityScope& scope() const { return m_scope; }
    // Known at once for who sees all; else once the scope is read.
    bool scopeKnown() const { return m_scopeKnown; }
    const models::AdProduct& adProduct() const { return m_adProduct; }
    const QList<models::ArgentEnFile>& queued() const { return m_queued; }

    bool loaded() const { return m_loaded; }
    bool tronque() const { return m_tronque; }
    const std::optional<QString>& error() const { return m_error; }

    // The whole period behind a capped list, newest first, once read.
    bool wholeReady() const { return m_wholeReady; }
    const QList<models::FieldOperation>& whole() const { return m_whole; }
    // What changed since the whole period last read; none: not known.
    std::optional<QSet<QString>> takeWholeChanges() { return std::exchange(m_wholeChanges, std::nullopt); }

    bool busy() const { return m_busy; }
    // The rows' own actions hold the screen busy as well.
    void setBusy(bool busy);

    // The rows' workbook, built on the thread pool, then the save dialog and
    // the write. Tells saved() or failed().
    QCoro::Task<void> exportSpreadsheet(QList<models::FieldOperation> rows, QString name);
    // The sales report of the rows, then shown. Tells failed() when it cannot be made.
    QCoro::Task<void> exportReport(FormeRapportVente forme, QList<models::FieldOperation> rows, QString perimetre,
                                   QString sousTitre);

signals:
    void citiesChanged();
    void scopeChanged();
    void adProductChanged();
    void queueChanged();
    // A new value of the period's list; `first`: the stream's first, whose
    // changes are not known against the list kept.
    void periodRead(const data::OperationsLues& lues, bool first);
    void errorChanged();
    void wholeChanged();
    void busyChanged();
    void saved(const QString& path);
    void failed(const QString& text);

private:
    void followCities();
    void followQueue();
    // One at a time, the latest asked read again once it ends.
    QCoro::Task<void> readWhole();
    void dropWhole();

    Deps m_deps;
    std::shared_ptr<const data::OperationRepository> m_repository;
    QStringList m_cityNames;
    data::CityScope m_scope;
    bool m_scopeKnown = false;
    models::AdProduct m_adProduct;
    QList<models::ArgentEnFile> m_queued;
    QDateTime m_from;
    QDateTime m_to;
    std::optional<QStringList> m_branches;
    QString m_streamKey;
    bool m_loaded = false;
    bool m_tronque = false;
    std::optional<QString> m_error;
    QList<models::FieldOperation> m_whole;
    std::optional<QSet<QString>> m_wholeChanges;
    bool m_wholeReady = false;
    bool m_wholeReading = false;
    bool m_wholeAgain = false;
    bool m_busy = false;
    Subscription m_ops;
    Subscription m_scopeSub;
    Subscription m_campaignSub;
    Subscription m_fileSub;
};

} // namespace zerya::operations
