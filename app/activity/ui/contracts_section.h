#pragma once

// The activity screen's contracts: the user's contracts of a chosen period
// (generated, signed, the list) and the all-time counts; for a relation
// agent with a selected branch, that branch's all-time counts instead.

#include "activity/ui/activity_view.h"
#include "contracts/data/contract_repository.h"
#include "contracts/models/contract.h"

#include <QList>
#include <QPointer>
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

class AdTrackingSection;

class ContractsSection : public QWidget {
    Q_OBJECT

public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
    };

    ContractsSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent = nullptr,
                     Deps deps = {});
    ~ContractsSection() override;

    // The user's all-time counts; none when anything fails.
    static QCoro::Task<std::optional<data::ContractTotals>> fetchContractTotals(data::ContractRepository repository,
                                                                              QString uid);
    // A branch's all-time counts; none for an empty branch or on failure.
    static QCoro::Task<std::optional<data::ContractTotals>>
    fetchCityContractTotals(data::ContractRepository repository, QString city);

    // Full reload: loading on, failed off.
    void debutRechargement();
    // The period's contracts and the all-time counts, each bounded by 20 s.
    QCoro::Task<void> charger();
    // The period sheet, then the range picker for a chosen range.
    QCoro::Task<void> pickCtFilter();
    // Reads the given period (no bound); dropped when a later read started.
    QCoro::Task<void> setCtFilter(IntFilter filter, std::optional<DateRange> range = std::nullopt);

    // Branch mode follows the ad block's selected branch, its counts and
    // its loading flag.
    void suivre(const AdTrackingSection* ad);

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    IntFilter periode() const { return m_filter; }
    const std::optional<DateRange>& plage() const { return m_range; }
    // Newest first.
    const QList<models::Contract>& contrats() const { return m_contracts; }
    // The period held more contracts than were read: the newest are shown.
    bool tronque() const { return m_truncated; }
    const std::optional<data::ContractTotals>& totaux() const { return m_totals; }
    const data::ContractRepository& repository() const { return m_repository; }

signals:
    void changed();

private:
    QCoro::Task<data::ContratsLus> fetchContracts(QDateTime now) const;
    // The period's contracts and the all-time counts, bounded by 20 s each
    // when `borne`; dropped when a later read started.
    QCoro::Task<void> lire(bool borne);
    void redraw();
    QWidget* userBody();
    QWidget* branchBody();

    ActivityIdentity m_identity;
    data::ContractRepository m_repository;
    QPointer<const AdTrackingSection> m_ad;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;

    IntFilter m_filter = IntFilter::Mois;
    std::optional<DateRange> m_range;
    QList<models::Contract> m_contracts;
    bool m_truncated = false;
    std::optional<data::ContractTotals> m_totals;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_loadSeq = 0; // the latest read started; earlier ones are dropped
};

} // namespace zerya::ui
