#pragma once

// The activity screen's two ad blocks for a relation agent: the tracking of
// one followed branch (messages, calls, replies, response times) and the
// conversion of the campaign's featured product, both from the branch's ad
// report over a chosen period. Hidden while the user follows no branch.

#include "activity/ui/activity_view.h"
#include "ads/data/city_ad_repository.h"
#include "ads/models/city_ad_report.h"
#include "common/models/ad_product.h"
#include "common/models/city.h"
#include "contracts/data/contract_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
struct AppContext;
}

namespace zerya::ui {

// The branches whose relation agents hold `uid` and whose name is not
// blank, in the order given.
QList<models::City> followedBranches(const QList<models::City>& branches, const QString& uid);

class AdTrackingSection : public QWidget {
    Q_OBJECT

public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
        std::optional<data::CallableClient> callable;  // none: the process's functions host
    };

    AdTrackingSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent = nullptr,
                      Deps deps = {});
    ~AdTrackingSection() override;

    // The report request for the selected branch over [from, to]; none
    // without a selected branch. The activity report asks with it too.
    static std::optional<data::CityAdRequest> adRequest(const ActivityIdentity& identity,
                                                        const QList<models::City>& followed,
                                                        const QString& selected, const models::AdProduct& product,
                                                        const QDateTime& from, const QDateTime& to);

    // Full reload: failed off, its text emptied.
    void debutRechargement();
    // Branches and ad product (20 s together), then the report and the
    // branch counts (20 s each); a later load makes this one's result stale.
    QCoro::Task<void> charger();
    // The period sheet, then the range picker for a chosen range, then reloadAd.
    QCoro::Task<void> pickAdFilter();
    // Sets the period and reloads the report.
    QCoro::Task<void> setAdFilter(IntFilter filter, std::optional<DateRange> range = std::nullopt);
    // The report and the branch counts again (no bound).
    QCoro::Task<void> reloadAd();
    // Selects a followed branch and reloads; the selected one: nothing.
    QCoro::Task<void> selectBranch(QString name);

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    bool isRelationAgent() const { return !m_branches.isEmpty(); }
    const QList<models::City>& branches() const { return m_branches; }
    const QString& selectedBranch() const { return m_selected; }
    const models::AdProduct& adProduct() const { return m_product; }
    const std::optional<models::CityAdReport>& report() const { return m_report; }
    const std::optional<data::ContractTotals>& branchTotals() const { return m_branchTotals; }
    const QString& failureText() const { return m_failureText; }
    IntFilter periode() const { return m_filter; }
    const std::optional<DateRange>& plage() const { return m_range; }

signals:
    void changed();

private:
    QCoro::Task<std::optional<models::CityAdReport>> fetchAdReport(QDateTime now) const;
    // The report and the branch counts of load `seq`, bounded by 20 s each
    // when `borne`; dropped when a later load started.
    QCoro::Task<void> lireRapport(quint64 seq, bool borne);
    void fail(const QString& text);
    void redraw();
    QWidget* trackingBlock();
    QWidget* conversionBlock();
    QWidget* cityPicker();

    ActivityIdentity m_identity;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    data::CityAdRepository m_ads;
    data::ContractRepository m_contracts;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;

    QList<models::City> m_branches;
    QString m_selected;
    models::AdProduct m_product;
    std::optional<models::CityAdReport> m_report;
    std::optional<data::ContractTotals> m_branchTotals;
    IntFilter m_filter = IntFilter::Mois;
    std::optional<DateRange> m_range;
    bool m_loading = false;
    bool m_failed = false;
    QString m_failureText;
    quint64 m_loadSeq = 0; // the latest read started; earlier ones are dropped
};

} // namespace zerya::ui
