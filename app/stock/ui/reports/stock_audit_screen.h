#pragma once

// "Contrôle du stock": asks the server to compare every stock counter of a
// branch (or of all branches) with what its journal adds up to, and lists
// the gaps. Changes nothing; an inventory corrects a gap. For
// administrators only.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "stock/models/stock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;

// Whole quantities without decimals, others with three ("2.500").
QString stockAuditQte(double value);

class StockAuditScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit StockAuditScreen(Deps deps, QWidget* parent = nullptr);
    ~StockAuditScreen() override;

    bool allowed() const { return m_allowed; }
    bool isBusy() const { return m_busy; }
    bool branchesLoaded() const { return m_loaded; }
    const QList<models::City>& cities() const { return m_cities; }
    const QString& selected() const { return m_selected; }
    const QString& error() const { return m_error; }
    const std::optional<models::StockAuditResult>& result() const { return m_result; }

    void choisir(const QString& cityId);
    QCoro::Task<void> lancer();

signals:
    void redrawn();

private:
    QCoro::Task<void> charger();
    void redraw();
    QWidget* encart(const QString& name, const QColor& color, QStringView icon, const QString& text);
    QWidget* ligneEcart(const models::StockAuditEcart& ecart);

    Deps m_deps;
    bool m_allowed = false;
    bool m_loaded = false;
    QString m_tenantId;
    QList<models::City> m_cities;
    QString m_selected;
    bool m_busy = false;
    QString m_error;
    std::optional<models::StockAuditResult> m_result;
    QDateTime m_resultAt;

    QWidget* m_pickerBox = nullptr;
    DropDown* m_picker = nullptr;
    QPushButton* m_run = nullptr;
    QVBoxLayout* m_out = nullptr;
};

} // namespace zerya::ui
