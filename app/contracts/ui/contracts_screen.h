#pragma once

// The workspace's contracts in two tabs, waiting for their signature and
// signed, with a search over numbers and client names. A tap opens the send
// sheet; administrators may delete.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "contracts/data/contract_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

class ContractsScreen : public QWidget {
    Q_OBJECT
public:
    using SendOpener = std::function<QCoro::Task<void>(QWidget* from, models::Contract contract,
                                                       std::shared_ptr<const data::ContractRepository> repository,
                                                       QString agentName)>;
    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        SendOpener openSend; // none: the send sheet
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ContractsScreen(Deps deps, QWidget* parent = nullptr);
    ~ContractsScreen() override;

    void setQuery(const QString& text);
    // The contracts of one tab after the search.
    QList<models::Contract> shown(bool signedTab) const;
    bool isLoaded() const { return m_loaded; }
    QCoro::Task<void> remove(models::Contract contract);
    QCoro::Task<void> open(models::Contract contract);

private:
    void redraw();
    void fill(QVBoxLayout* list, QWidget* box, bool signedTab);
    QWidget* row(const models::Contract& contract, QWidget* parent);

    Deps m_deps;
    std::shared_ptr<const data::ContractRepository> m_repository;
    QList<models::Contract> m_all;
    QString m_query;
    bool m_loaded = false;
    Subscription m_watch;
    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_boxes[2] = {nullptr, nullptr};
    QVBoxLayout* m_lists[2] = {nullptr, nullptr};
};

} // namespace zerya::ui
