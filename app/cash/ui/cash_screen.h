#pragma once

// The cash book: for one branch (or, for an administrator, every branch)
// and one period, the drawer's balances per currency, the three writing
// buttons, the user's own expense requests still waiting, and the history
// of the period with the sales still queued on this device folded in. Its
// top bar leads to the cash report, the expense approvals and the cash
// settings.

#include "base/stream.h"
#include "base/subscription.h"
#include "cash/data/cash_repository.h"
#include "cash/state/cash_book.h"
#include "cash/ui/cash_period.h"
#include "cash/ui/cash_sheets.h"
#include "common/models/argent_en_file.h"
#include "session/app_context.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;
class ZeryaSearchField;

class CashScreen : public QWidget {
    Q_OBJECT
public:
    // The three forms that write into a drawer.
    enum class Geste { depense, entree, change };
    using SheetOpener = std::function<QCoro::Task<bool>(QWidget* from, CashSheetArgs args)>;

    struct Deps {
        state::AppContext context; // its auth finds the signed-in user
        QString initialCity;       // empty: none preset
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Unset: the repository's own.
        std::optional<data::CashReadLimits> readLimits;
        // Empty: the cash forms.
        SheetOpener depense;
        SheetOpener entree;
        SheetOpener change;
        // Whether the embedded backend runs, where a sale's payments enter
        // the drawer as it is recorded; unset: the process's backend.
        std::optional<bool> embedded;
    };

    explicit CashScreen(Deps deps, QWidget* parent = nullptr);
    ~CashScreen() override;

    // The empty drawer's note: when sales enter the cash.
    static QString noMovementText(bool embedded);

    // What the screen works from (tests read it).
    bool isLoading() const { return m_book->isLoading(); }
    bool hasRepository() const { return m_book->started(); }
    const QStringList& villes() const { return m_book->villes(); }
    const QString& ville() const { return m_ville; }
    cash::Periode periode() const { return m_periode; }
    const std::optional<DateRange>& plage() const { return m_plage; }
    const QString& erreur() const { return m_book->erreur(); }
    const models::CashBalances& ouverture() const { return m_book->ouverture(); }
    // Whether the opening balances of the current branch and period are
    // in (read, or their read failed): the cards are then complete.
    bool ouvertureLue() const { return m_book->ouvertureLue(); }
    const QList<models::ArgentEnFile>& enFile() const { return m_book->enFile(); }
    const QString& agentUid() const { return m_agentUid; }

    // The book lines: recorded entries with the queued operations folded
    // in, oldest first, the agent filter applied.
    QList<models::CashEntry> lignes() const;
    // Distinct authors of the recorded entries: (uid, name).
    QList<QPair<QString, QString>> auteurs() const;
    QString perimetre() const;
    QString titre() const;
    cash::Bornes bornesActuelles() const;

    // The actions of the screen, as its buttons run them.
    void choisirVille(const QString& city);
    void filtreAgent(const QString& uid, const QString& name);
    QCoro::Task<void> choisirPeriode();
    QCoro::Task<void> geste(Geste kind);
    QCoro::Task<void> supprimer(models::CashEntry entry);
    // A counter-entry for an income, expense or exchange: its author or an
    // administrator, offline too.
    QCoro::Task<void> corriger(models::CashEntry entry);
    QCoro::Task<void> retirer(models::CashEntry entry);
    QCoro::Task<void> ecarterDemande(data::PendingExpense request);
    QCoro::Task<void> ouvrirReglages();
    QCoro::Task<void> rapport();
    QCoro::Task<void> load();
    // Opens the expense approvals, for an administrator only.
    void ouvrirAttente();

signals:
    void closeRequested();
    // After every redraw.
    void redrawn();

private:
    void demarrer();
    // The branches are in: the one shown, then its entries.
    void villesLues();
    void ecouter();
    void periodeRecue(const data::CashPeriod& period, bool whole);
    void redraw();
    // A live value that followed the previous one: only what it changed is
    // built again.
    void suivre(const QList<data::CashEntryStep>& steps);
    // Before the value is taken: the authors are worked out again only when
    // its steps may change them.
    void revoirAuteurs(const data::CashPeriod& period, bool whole);
    void buildChips();
    void buildAgents();
    void buildBalances();
    // The flows of the book lines: the recorded ones kept, the queued summed.
    models::CashFlows fluxDuLivre() const;
    // The queued operations not yet recorded, as book lines.
    QList<models::CashEntry> lignesEnFile() const;
    QWidget* carteDevise(const QString& devise, const models::CashBalance& o, const models::CashBalance& i,
                         const models::CashBalance& s);
    void buildRequests();
    QWidget* ligneDemande(const data::PendingExpense& request);
    void buildHistory();
    // Builds the next page of the history, newest first: a long period has
    // thousands, built as the page scrolls down rather than at each value.
    // A search reads on only as far as the rows it builds.
    void addHistoryRows(int count);
    // A page built afresh: the rows that fill the screen at once, the rest
    // of the page after the window's next paint (a reader waits only for
    // what he sees).
    void addFirstHistoryRows(int count);
    void completerPage();
    // The value's steps applied to the rows built: rows come, change and go
    // where their entries did. False, with nothing changed, when the history
    // is to be built again (its queued lines changed, nothing built yet…).
    bool suivreHistorique(const QList<data::CashEntryStep>& steps);
    // Whether the agent filter and the search keep the line.
    bool ligneRetenue(const models::CashEntry& entry) const;
    void retirerLigne(const QString& key);
    // The row of an entry: the one built for the previous value when the
    // entry has not changed since, else a new one.
    QWidget* ligneHistorique(const models::CashEntry& entry);
    QWidget* nouvelleLigne(const models::CashEntry& entry);
    QCoro::Task<QString> demanderSuccursale();
    void remplirMenu();
    bool estAdminMaintenant() const;
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    cash::CashBook* m_book = nullptr; // the repository and what it reads
    QString m_ville;
    QString m_agentUid;
    QString m_agentName;
    cash::Periode m_periode = cash::Periode::jour;
    std::optional<DateRange> m_plage;
    QString m_recherche;
    // The authors of the book's entries, each with the entry that named it, worked
    // out again only when a step may change them.
    struct Auteur {
        QString uid;
        QString name;
        QString entryId;
        QDateTime at;
    };
    mutable QList<Auteur> m_auteurs;
    mutable bool m_auteursLus = false;
    // What the agent chips and the balance cards show.
    QList<QPair<QString, QString>> m_agentsShown;
    struct SoldesShown {
        models::CashBalances ouverture;
        models::CashFlows flux;
    };
    std::optional<SoldesShown> m_soldesShown;
    bool m_mineShown = false;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_report = nullptr;
    QToolButton* m_options = nullptr;
    QLabel* m_noCompany = nullptr;
    QWidget* m_scroll = nullptr;
    QVBoxLayout* m_chips = nullptr;
    QVBoxLayout* m_agents = nullptr;
    QLabel* m_noBranch = nullptr;
    QWidget* m_warning = nullptr;
    QVBoxLayout* m_balances = nullptr;
    QWidget* m_actions = nullptr;
    QVBoxLayout* m_requests = nullptr;
    QWidget* m_history = nullptr;
    QPushButton* m_filter = nullptr;
    QLabel* m_periodText = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QVBoxLayout* m_rows = nullptr;
    // The history read newest first from the recorded entries and the
    // queued lines (oldest first, both), merged by `at` as the book is.
    data::CashEntryList m_historyRecorded;
    QList<models::CashEntry> m_historyQueued;
    qsizetype m_historyNextRecorded = -1; // the next to read, counting down
    qsizetype m_historyNextQueued = -1;
    int m_historyBuilt = 0;
    int m_historyWanted = 0; // the rows of the page, some still to build after the first paint
    struct BuiltLine {
        models::CashEntry entry;
        QPointer<QWidget> row;
    };
    QHash<QString, BuiltLine> m_historyRows;     // the rows shown, by entry
    QHash<QString, BuiltLine> m_historyPrevious; // those of the previous value, while the next is built
    int m_actionRoom = -1; // the width of a line's action button, once measured
};

} // namespace zerya::ui
