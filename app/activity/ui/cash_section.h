#pragma once

// The cash of one of the cashier's branches today: per currency what the
// drawer holds now, today's income, expenses and balance; the branch chips,
// the three cash forms and the link to the branch's cash book.

#include "activity/ui/activity_view.h"
#include "common/models/cash_entry.h"
#include "session/app_context.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class CashRepository;
struct CashReadLimits;
}

namespace zerya::ui {

// One currency's card: the balance now, today's income and expenses.
struct CashCardFigures {
    QString devise;
    models::CashBalance maintenant;
    models::CashBalance entrees;
    models::CashBalance depenses;
    bool operator==(const CashCardFigures&) const = default;
};

// Per currency (opening balances, today's income and expenses; sorted by
// code): opening + income − expenses, the drawer and the other modes apart.
QList<CashCardFigures> cashCardFigures(const models::CashBalances& ouverture,
                                       const QList<models::CashEntry>& entries);

class CashSection : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
    };

    CashSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent = nullptr,
                Deps deps = {});
    ~CashSection() override;

    // The repository's own caps hold for the application; tests lower them.
    void setReadLimits(const data::CashReadLimits& limits);

    // A full reload starts: loading on when the user keeps a cash, failure off.
    void debutRechargement();
    // Today's opening balances and entries of the selected branch, 20 s at
    // most; only the latest of overlapping loads is applied.
    QCoro::Task<void> charger();
    // "Rapport de caisse": the branch's cash book, then a reload.
    QCoro::Task<void> rapportDepuisMenu();

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    const QString& selectedCity() const { return m_city; }
    // Selects another branch and reloads; the selected one does nothing.
    void choisirSuccursale(const QString& city);

    const models::CashBalances& ouverture() const { return m_ouverture; }
    const QList<models::CashEntry>& entreesDuJour() const { return m_entries; }
    // A read stopped at its cap: the figures miss entries.
    bool tronque() const { return m_tronque; }
    QList<CashCardFigures> figures() const { return cashCardFigures(m_ouverture, m_entries); }

signals:
    void changed();

private:
    // One currency's card and the labels its figures change.
    struct Card {
        QLabel* devise = nullptr;
        QList<QLabel*> valeurs; // in the card's order
    };

    void buildHeader();
    void buildContent();
    void rebuild();
    // The cards of these figures: the same currencies count keeps the cards
    // and changes their texts.
    void showCards(const QList<CashCardFigures>& cards);
    QWidget* card(const CashCardFigures& figures, Card& parts);
    QWidget* actions();
    QCoro::Task<void> action(QString sheet);
    QCoro::Task<void> historique();

    ActivityIdentity m_identity;
    state::AppContext m_context;
    std::unique_ptr<data::CashRepository> m_repo;
    QString m_city;
    models::CashBalances m_ouverture;
    QList<models::CashEntry> m_entries;
    bool m_tronque = false;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_loadNumber = 0;
    QVBoxLayout* m_body = nullptr;
    // The header stays; only what follows it is redrawn with the data.
    QLabel* m_title = nullptr;
    QPushButton* m_history = nullptr;
    QLabel* m_day = nullptr;
    QList<QPushButton*> m_chips;
    QVBoxLayout* m_content = nullptr;
    // What follows the header, each shown or hidden by the state: redrawn
    // in place rather than made again at each load.
    QWidget* m_loader = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_emptyBox = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_cardsBox = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QList<Card> m_cards;
    QLabel* m_truncated = nullptr;
    QWidget* m_actions = nullptr;
};

} // namespace zerya::ui
