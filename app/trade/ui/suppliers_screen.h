#pragma once

// "Fournisseurs": the workspace's suppliers, live by name, searched,
// created and edited in a sheet; administrators may delete them.

#include "base/subscription.h"
#include "trade/ui/trade_ui_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zerya::ui {

class ProgressRing;
class ZeryaSearchField;

class SuppliersScreen : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersScreen(TradeDeps deps, QWidget* parent = nullptr);
    ~SuppliersScreen() override;

    // The form in a sheet (none: a new supplier); completes when it closes.
    QCoro::Task<void> edit(std::optional<models::Supplier> supplier);
    // Asks, then deletes on "Supprimer"; a failure shows in red.
    QCoro::Task<void> confirmDelete(models::Supplier supplier);

    // The trimmed, lower-cased search.
    QString query() const { return m_query; }
    // Whether the supplier is listed for the query.
    static bool matches(const models::Supplier& supplier, const QString& query);

signals:
    void changeDone(); // a save or a deletion ended, done or not

private:
    void setQuery(const QString& text);
    void redraw();
    QWidget* rowFor(const models::Supplier& supplier);

    TradeDeps m_deps;
    std::optional<data::TradeRepository> m_repository;
    std::optional<QList<models::Supplier>> m_suppliers;
    QString m_query;
    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_emptyPage = nullptr;
    QLabel* m_emptyText = nullptr;
    Subscription m_sub;
};

// The supplier form of the sheet: "Enregistrer" validates and saves.
class SupplierForm : public QWidget {
    Q_OBJECT
public:
    SupplierForm(data::TradeRepository repository, std::optional<models::Supplier> supplier,
                 QWidget* parent = nullptr);

    QCoro::Task<void> submit();

signals:
    void saved();

private:
    data::TradeRepository m_repository;
    std::optional<models::Supplier> m_supplier;
    bool m_saving = false;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    QLineEdit* m_address;
    QPlainTextEdit* m_note;
    QLabel* m_nameError;
    QPushButton* m_save;
    ProgressRing* m_spinner;
};

} // namespace zerya::ui
