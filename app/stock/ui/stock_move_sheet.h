#pragma once

// The sheet in which a stock manager records one move of one product in one
// branch: an entry, an exit outside sales, a count, or an allocation to an
// agent or its take-back. It writes nothing itself: every move is asked of
// the server through the stock repository.

#include "common/models/app_user.h"
#include "stock/data/stock_repository.h"
#include "stock/ui/stock_screen.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

namespace zerya::ui {

class DropDown;

class StockMoveSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        StockMoveSheetArgs args;
        data::StockRepository repo;
        std::optional<models::AppUser> user;
        // Opens the product's statement; empty: the page "ProductStatementScreen".
        std::function<void(QWidget* from)> openStatement;
    };

    StockMoveSheet(Deps deps, QWidget* below, QWidget* parent = nullptr);

    // Opens the sheet over `from`; completes when it closes. A user who may
    // not manage stock gets the refusal instead.
    static QCoro::Task<void> ouvrir(QWidget* from, Deps deps);

    // The number as typed, read as every amount is (common/models/montant_saisi.h):
    // none when empty, refused or negative. Quantities take three decimals.
    static std::optional<double> lireNombre(const QString& text, int decimales = 3);
    // "15", "12.50", "0.33".
    static QString formatNombre(double value);

    bool isAdmin() const;
    bool peutEntrer() const;
    // The kinds offered, in order ("entree", "sortie", "inventaire", "affectation").
    QStringList kinds() const;
    const QString& op() const { return m_op; }
    void setOp(const QString& op);
    // The quantity typed; -1 when unreadable.
    double quantite() const;
    bool busy() const { return m_busy; }
    const QList<std::pair<QString, QString>>& agents() const { return m_agents; }

    QCoro::Task<void> enregistrer();

signals:
    void agentsLoaded();

private:
    QCoro::Task<void> chargerAgents();
    void ouvrirReleve();
    void refresh();
    void fermer();

    Deps m_deps;
    QString m_op;
    bool m_busy = false;
    QList<std::pair<QString, QString>> m_agents;
    QPointer<QWidget> m_below; // where the outcome is told once the sheet is gone

    QToolButton* m_statement = nullptr;
    DropDown* m_kind = nullptr;
    QLabel* m_kindHelp = nullptr;
    QLabel* m_qteLabel = nullptr;
    QLineEdit* m_qte = nullptr;
    QLabel* m_qteHelp = nullptr;
    QWidget* m_reasonBox = nullptr;
    QTextEdit* m_reason = nullptr;
    QWidget* m_invoiceBox = nullptr;
    QLineEdit* m_invoice = nullptr;
    QWidget* m_pricesBox = nullptr;
    QLineEdit* m_pa = nullptr;
    QLineEdit* m_pv = nullptr;
    QWidget* m_agentBox = nullptr;
    DropDown* m_agent = nullptr;
    QCheckBox* m_takeBack = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace zerya::ui
