#pragma once

// "Devises": the workspace's currencies, live, withdrawn ones included,
// each renamed in a dialog or switched in and out of the lists of choice.
// Administrators only. Every change reloads the session's list.

#include "base/subscription.h"
#include "catalogue/data/currency_repository.h"
#include "catalogue/ui/list_screen_parts.h"
#include "common/models/currency.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;

class CurrenciesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CurrenciesScreen(ReferenceListDeps deps, QWidget* parent = nullptr);
    ~CurrenciesScreen() override;

    // The seeding is over and the list follows the collection.
    bool ready() const { return m_ready; }
    // The editor (none: a new currency), then the save.
    QCoro::Task<void> edit(std::optional<models::Currency> existing);
    QCoro::Task<void> setActive(models::Currency currency, bool active);

    // True when the search text matches the currency's code or name.
    static bool matches(const models::Currency& currency, const QString& search);

signals:
    void changeDone(); // a save or a switch ended, written or not

private:
    QCoro::Task<void> prepare();
    void showCurrencies(const QList<models::Currency>& currencies);
    void showFailure(const QString& text);
    void redraw();
    QWidget* rowFor(const models::Currency& currency);

    ReferenceListDeps m_deps;
    std::optional<data::CurrencyRepository> m_repository;
    bool m_ready = false;
    QString m_search;
    QList<models::Currency> m_currencies;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_add = nullptr;
    ZeryaSearchField* m_searchField = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
