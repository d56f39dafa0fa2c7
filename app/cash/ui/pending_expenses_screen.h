#pragma once

// "Dépenses à valider": the expense requests waiting for an administrator,
// live, with the balance each one would draw on, approved or refused
// through the cloud. Administrators only.

#include "base/subscription.h"
#include "cash/data/cash_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

class PendingExpensesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's
        std::function<void()> onBack;
    };

    explicit PendingExpensesScreen(Deps deps, QWidget* parent = nullptr);
    ~PendingExpensesScreen() override;

    // The requests shown (those matching the search).
    const QList<data::PendingExpense>& shown() const { return m_shown; }
    bool loaded() const { return m_loaded; }
    // Asks for confirmation, then approves or refuses the request.
    QCoro::Task<void> trancher(data::PendingExpense request, bool approve);

    // What the request's branch holds in its currency and mode column.
    static double disponible(const models::CashBalances& soldes, const data::PendingExpense& request);
    // More than 0.009 above what is available.
    static bool insuffisant(double amount, double available);

private:
    void setQuery(const QString& text);
    void redraw();
    void assurerSolde(const QString& city);
    QCoro::Task<void> lireSolde(QString city);
    QWidget* carte(const data::PendingExpense& request, QWidget* parent);

    Deps m_deps;
    std::optional<data::CashRepository> m_repository;
    QHash<QString, models::CashBalances> m_soldes;
    QSet<QString> m_enLecture;
    QString m_query;
    QList<data::PendingExpense> m_all;
    QList<data::PendingExpense> m_shown;
    bool m_loaded = false;
    Subscription m_watch;

    ZeryaSearchField* m_search = nullptr;
    QWidget* m_listBox = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
