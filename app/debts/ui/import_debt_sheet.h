#pragma once

// Takes over a debt from before the application: the client (found, picked,
// created or only a number), what was owed and paid at the time, the sale
// date and optional details. The cloud writes it as an invoice of the
// client; nothing else moves (no stock, no cash entry).

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/catalog_item.h"
#include "common/models/conversation.h"
#include "debts/data/debt_repository.h"
#include "debts/ui/debt_client_picker.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSheet;

class ImportDebtSheet : public QWidget {
    Q_OBJECT
public:
    struct Article {
        QString name;
        double pv = 0;
        double qte = 1;
    };

    struct Deps {
        std::optional<models::AppUser> user;
        data::CallableClient client;
        // None: the workspace's conversations, contacts and catalogue.
        DebtClientPicker::Recherche chercher;
        // Creates or completes the client's contact record.
        std::function<QCoro::Task<void>(QString entreprise, QString nom, QString chiffres, QString email)> fiche;
        std::function<QCoro::Task<QList<models::CatalogItem>>()> catalogue;
        std::function<QCoro::Task<std::optional<models::Conversation>>(QWidget*, QString depart)> parcourir;
    };

    ImportDebtSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent = nullptr);

    // True when a debt was recorded; false on "Annuler"; none when dismissed.
    static QCoro::Task<std::optional<bool>> ouvrir(QWidget* context, Deps deps);

    // An article as typed: none without a name or a price above 0, or with a
    // refused quantity; an empty quantity counts as 1.
    static std::optional<Article> lireArticle(const QString& name, const QString& qte, const QString& pv);
    // Why the quantity or the price typed is refused, empty when both read.
    static QString refusArticle(const QString& qte, const QString& pv);

    double total() const;
    double payeValeur() const;
    double reste() const { return total() - payeValeur(); }
    QString telNumerique() const;
    bool memeFiche() const;
    bool pret() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QDateTime dateVente() const { return m_date; }
    const QList<models::Conversation>& suggestions() const { return m_suggestions; }
    const std::optional<models::Conversation>& client() const { return m_client; }
    int searches() const { return m_counter; }

    void setDateVente(const QDateTime& date) { m_date = date; redessiner(); }
    void setEcheance(const QDateTime& date) { m_echeance = date; redessiner(); }
    void ajouter(const Article& article);
    void retenir(const models::Conversation& c);
    void changerClient();
    QCoro::Task<void> choisirClient();
    QCoro::Task<void> enregistrer();

private:
    void chercherClient(const QString& text);
    QCoro::Task<void> lancer(QString text);
    // Whether an answer for `text` is still the one awaited.
    bool attendue(const QString& text) const;
    QCoro::Task<void> chargerCatalogue();
    QCoro::Task<void> ajouterLigne();
    void redessiner();

    Deps m_deps;
    QPointer<ZeryaSheet> m_sheet;
    QDateTime m_date;
    std::optional<QDateTime> m_echeance;
    std::optional<models::Conversation> m_client;
    QList<models::Conversation> m_suggestions;
    bool m_searching = false;
    int m_counter = 0;
    Subscription m_debounce;
    QList<models::CatalogItem> m_catalogue;
    QList<Article> m_articles;
    bool m_busy = false;
    QString m_error;

    QLineEdit* m_clientField = nullptr;
    QToolButton* m_browse = nullptr;
    QToolButton* m_change = nullptr;
    QLabel* m_clientHelp = nullptr;
    QLabel* m_chosen = nullptr;
    QWidget* m_suggestionList = nullptr;
    QVBoxLayout* m_suggestionLayout = nullptr;
    QPushButton* m_createClient = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_contactHint = nullptr;
    QLineEdit* m_total = nullptr;
    QComboBox* m_devise = nullptr;
    QLineEdit* m_paid = nullptr;
    QLabel* m_resteBox = nullptr;
    QPushButton* m_dateButton = nullptr;
    QPushButton* m_dueButton = nullptr;
    QLineEdit* m_number = nullptr;
    QPushButton* m_addLine = nullptr;
    QWidget* m_lines = nullptr;
    QVBoxLayout* m_linesLayout = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace zerya::ui
