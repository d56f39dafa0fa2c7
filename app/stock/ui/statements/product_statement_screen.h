#pragma once

// The statement of one product in one branch over a period: the balance
// carried in, one line per move with what came in, what went out and the
// balance after it, the totals and the closing balance; sale lines name
// their client and seller. Prints to a PDF shown in the document viewer.
// Reads only. Open to the users who manage stock.

#include "base/subscription.h"
#include "session/app_context.h"
#include "stock/data/stock_repository.h"
#include "stock/services/stock_statements.h"
#include "widgets/basics/formatters.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;

class ProductStatementScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        QString tenantId;
        QString cityId;
        QString cityName;
        QString productId;
        QString productName;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // Empty: the shared date-range dialog.
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, std::optional<DateRange> initial)>
            pickRange;
    };

    explicit ProductStatementScreen(Deps deps, QWidget* parent = nullptr);
    ~ProductStatementScreen() override;

    // What the screen works from (tests read it).
    bool refused() const { return m_refused; }
    stock::PeriodeReleve periode() const { return m_periode; }
    stock::BornesReleve bornes() const;
    std::optional<double> ouverture() const { return m_ouverture; }
    bool ready() const { return m_moves.has_value() && m_ouverture.has_value(); }
    bool truncated() const;
    stock::ProductStatement statement() const;
    bool pdfEnabled() const;

    void choisirPeriode(stock::PeriodeReleve periode);
    QCoro::Task<void> choisirPlage();
    // Builds the PDF and opens it in the viewer.
    QCoro::Task<void> exporter();

signals:
    void redrawn();

private:
    void chargerOuverture();
    QCoro::Task<void> lireOuverture(QString key, QDateTime start);
    void ecouterMouvements();
    void completerClients();
    QCoro::Task<void> lireParties(QStringList ids);
    void redraw();
    void remplirTable(const stock::ProductStatement& st);
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    bool m_refused = false;
    std::optional<data::StockRepository> m_repo;
    stock::PeriodeReleve m_periode = stock::PeriodeReleve::mois;
    std::optional<QDate> m_premier;
    std::optional<QDate> m_dernier;
    std::optional<double> m_ouverture;
    QString m_requestKey;
    std::optional<QList<models::StockMove>> m_moves;
    QMap<QString, models::StockSaleParty> m_parties;
    QSet<QString> m_asked;
    bool m_lookup = false;
    Subscription m_movesSub;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_options = nullptr;
    QList<QPushButton*> m_chips;
    QPushButton* m_customChip = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_resumeTitle = nullptr;
    QLabel* m_resumeText = nullptr;
    QLabel* m_truncNote = nullptr;
    QLabel* m_emptyText = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace zerya::ui
