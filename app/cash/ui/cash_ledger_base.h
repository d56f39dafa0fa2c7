#pragma once

// What the cash journal and the expense budget share: the signed-in user's
// branches, the period and branch chips, the search field, the live read of
// one kind of entry over the period and the body that shows one state at a
// time. Each screen adds its own summary, rows and export.

#include "base/subscription.h"
#include "cash/data/cash_repository.h"
#include "cash/ui/cash_period.h"
#include "common/models/app_user.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;
class ZeryaSearchField;

struct CashLedgerDeps {
    std::optional<models::AppUser> user;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    std::function<void()> onBack;
};

class CashLedgerBase : public QWidget {
    Q_OBJECT
public:
    ~CashLedgerBase() override;

    bool isLoading() const { return m_loading; }
    bool isTruncated() const { return m_truncated; }
    const QString& errorText() const { return m_error; }
    const QStringList& branches() const { return m_branches; }
    const QString& selectedBranch() const { return m_branch; }
    cash::Periode periode() const { return m_periode; }
    const std::optional<DateRange>& range() const { return m_range; }
    // The search text, trimmed and folded.
    const QString& query() const { return m_query; }
    const QList<models::CashEntry>& entries() const { return m_entries; }

    // The range picker, then the period `plage` on that range; cancelling
    // changes nothing.
    QCoro::Task<void> choisirPlage();
    void choosePeriod(cash::Periode periode);
    // The empty text: every branch.
    void chooseBranch(const QString& branch);

protected:
    struct Texts {
        QString prefix; // of every objectName
        QString title;
        QString searchHint;
        QString rangeHelp;
        QString warning;
    };

    CashLedgerBase(CashLedgerDeps deps, models::CashKind kind, Texts texts, QWidget* parent);

    // Reads the branches, then listens; call once the screen is built.
    QCoro::Task<void> start();
    // Redraws the screen's own parts from the state.
    virtual void refresh() = 0;

    // "Toutes les succursales" or the selected branch.
    QString brancheTexte() const;
    // "du 05/03/2025 au 09/03/2025" for a chosen range, else the period's caption.
    QString periodeDocument() const;
    bool noBranch() const { return m_branches.isEmpty() && m_branch.isEmpty(); }
    // The search field's text as typed.
    QString typedSearch() const;
    // A centred message in the hint colour.
    QLabel* centredMessage(const QString& objectName, QWidget* parent) const;
    void showMessage(const QString& text);
    void showLoading();
    // Opens the written document in the in-app viewer, or shows the failure.
    QCoro::Task<void> openDocument(QCoro::Task<QString> building);

    CashLedgerDeps m_deps;
    models::CashKind m_kind;
    Texts m_texts;
    std::optional<data::CashRepository> m_repository;
    bool m_isAdmin = false;

    QVBoxLayout* m_root = nullptr;
    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_export = nullptr;
    QStackedWidget* m_stack = nullptr; // loading, message, then the screen's content
    QLabel* m_message = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_warning = nullptr;
    // Where the screen places what comes between the warning and the body.
    QVBoxLayout* m_middle = nullptr;

private:
    void ecouter();
    void rebuildPeriodBar();
    void rebuildBranchBar();
    void onSearch(const QString& text);
    void redraw();

    QString m_tenantId;
    QStringList m_branches;
    QString m_branch;
    cash::Periode m_periode = cash::Periode::mois;
    std::optional<DateRange> m_range;
    QString m_query;
    QList<models::CashEntry> m_entries;
    bool m_loading = true;
    bool m_truncated = false;
    QString m_error;
    Subscription m_sub;

    QWidget* m_periodRow = nullptr;
    QWidget* m_branchStrip = nullptr;
    QWidget* m_branchRow = nullptr;
    ZeryaSearchField* m_search = nullptr;
};

} // namespace zerya::ui
