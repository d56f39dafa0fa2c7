#pragma once

// Every client who still owes the workspace, with the totals per currency,
// a search over the list and the reminder of all debtors.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "debts/models/debt.h"
#include "debts/ui/debt_reminder_sheet.h"
#include "widgets/basics/paged_rows.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaAppBar;

class DebtsScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::optional<models::TenantModules> modules;
        data::CallableClient client;
        // Test seams; none: the debtor page and the reminder sheet.
        std::function<QCoro::Task<std::optional<bool>>(QWidget*, models::Debtor)> ouvrirDebiteur;
        std::function<QCoro::Task<std::optional<bool>>(QWidget*, DebtReminderSheet::Deps)> relancer;
        std::function<QCoro::Task<std::optional<bool>>(QWidget*)> reprendre;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit DebtsScreen(Deps deps, QWidget* parent = nullptr);
    ~DebtsScreen() override;

    const models::DebtReport& report() const { return m_report; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString query() const { return m_query; }
    QList<models::Debtor> filtres() const;
    // How many of them have their card: a long list is drawn page by page
    // as it scrolls down.
    int drawnCards() const { return m_drawn; }
    static constexpr int kPage = kRowsPerPage;
    // The debtors asked of the server at once: the first page, then each
    // next one as the cards drawn run out.
    static constexpr int kServerPage = 100;
    // A search or a next page on its way.
    bool fetching() const { return m_searching || m_nextLoading; }
    bool mayManage() const;

    // A card of a debtor and its parts, those of the other layout null.
    struct Carte {
        QPushButton* card = nullptr;
        QLabel* name = nullptr;
        QLabel* amount = nullptr;
        QLabel* subtitle = nullptr;
        QLabel* city = nullptr;     // wide list
        QLabel* invoices = nullptr; // wide list
        QLabel* age = nullptr;      // wide list
        QLabel* details = nullptr;  // narrow list
        std::optional<bool> vieille;
        // What its height was taken for: which parts were empty, the tone.
        int heightFor = -1;
    };

    QCoro::Task<void> charger();
    QCoro::Task<void> ouvrir(models::Debtor debtor);
    QCoro::Task<void> relancerTous();
    QCoro::Task<void> reprendre();

private:
    // The loaded clients answer the query as it stands: all of them that
    // match it are loaded, or the server was asked for this very query.
    bool localSearch() const;
    QCoro::Task<void> chercher();
    QCoro::Task<void> pageSuivante();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void construire();
    void redessiner();
    void redessinerListe();
    void dessinerSuite();
    void peutEtreLaSuite();
    // The clients the search keeps, by their place in the report.
    QList<qsizetype> correspondances() const;
    // A card of the last drawing, or a new one, filled with the debtor.
    QPushButton* carte(qsizetype rang, const models::Debtor& debtor);
    // The cards from `garder` on leave the list.
    void lacherCartes(qsizetype garder);
    // The same, the first page of cards hidden in place to be filled again.
    void rangerCartes(qsizetype garder);
    // Nothing in the list: its cards hidden, its note and header gone.
    void viderListe();
    // The one line the list shows in place of cards.
    void noter(const QString& text, const QString& name);

    Deps m_deps;
    models::DebtReport m_report;
    bool m_loading = true;
    QString m_error;
    QString m_query;
    // The query the server answered with the loaded clients.
    QString m_reportQuery;
    // Answers to an older request are dropped.
    int m_generation = 0;
    bool m_searching = false;
    bool m_nextLoading = false;
    // The last searches run and the clients each kept: a query that holds
    // one of them looks again only at those, a query typed again (a letter
    // taken back) reads its answer.
    struct Recherche {
        QString query;
        QList<qsizetype> matches;
    };
    mutable QList<Recherche> m_recherches; // newest last

    // What the part above the list was drawn with.
    struct Entete {
        bool loading = false;
        QString error;
        qsizetype clients = 0;
        models::Montants du;
        models::Montants paye;
        models::Montants reste;
        bool operator==(const Entete&) const = default;
    };
    std::optional<Entete> m_entete;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_takeOver = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<qsizetype> m_shown; // the search applied, places in the report
    bool m_shownAll = false;  // no search: every client, in order
    qsizetype shownCount() const { return m_shownAll ? m_report.clients.size() : m_shown.size(); }
    qsizetype shownAt(qsizetype k) const { return m_shownAll ? k : m_shown.at(k); }
    int m_drawn = 0;
    // The cards drawn, in their order, then those hidden in the list
    // (a page at most); a redrawing fills them again.
    QList<Carte> m_cards;
    QWidget* m_cardsBox = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_header = nullptr; // the columns' titles, on a wide list
    QLabel* m_note = nullptr;    // searching, or no client matches
    QSpacerItem* m_closing = nullptr; // the space under the cards
    bool m_columns = false; // the rows' facts in columns, on a wide list
    QPushButton* m_remindAll = nullptr;
};

} // namespace zerya::ui
