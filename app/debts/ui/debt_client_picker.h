#pragma once

// Finds the client a taken-over debt belongs to among the workspace's
// conversations, or creates a client record for someone who never wrote.

#include "base/subscription.h"
#include "common/models/conversation.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSheet;

class DebtClientPicker : public QWidget {
    Q_OBJECT
public:
    using Recherche = std::function<QCoro::Task<QList<models::Conversation>>(QString text, int limit)>;
    // Company, contact name, digits.
    using Creation = std::function<QCoro::Task<void>(QString entreprise, QString nom, QString chiffres)>;
    // Asks for the new client's details: number, name, company; none when cancelled.
    struct NouveauClient {
        QString numero;
        QString nom;
        QString entreprise;
    };
    using Dialogue = std::function<QCoro::Task<std::optional<NouveauClient>>(QWidget*, NouveauClient initial,
                                                                              bool focusNumero)>;

    DebtClientPicker(Recherche chercher, Creation creer, QString depart, ZeryaSheet* sheet, QWidget* parent = nullptr,
                     Dialogue dialogue = {});

    static QCoro::Task<std::optional<models::Conversation>> show(QWidget* context, Recherche chercher, Creation creer,
                                                                 QString depart);

    // The conversation a created client gets on the device.
    static models::Conversation nouvelleConversation(const QString& chiffres, const QString& nom,
                                                     const QString& entreprise);
    // Title and subtitle of a client row.
    static QString titre(const models::Conversation& c);
    static QString sousTitre(const models::Conversation& c);

    QString query() const { return m_query; }
    bool loading() const { return m_loading; }
    const QList<models::Conversation>& results() const { return m_results; }
    int searches() const { return m_counter; }

    void saisie(const QString& text);
    QCoro::Task<void> creer();

private:
    QCoro::Task<void> chercher(QString text);
    void redessiner();
    void choisir(const models::Conversation& c);
    void planifier(qint64 delayMs);

    Recherche m_chercher;
    Creation m_creer;
    Dialogue m_dialogue;
    QPointer<ZeryaSheet> m_sheet;
    QString m_query;
    QList<models::Conversation> m_results;
    bool m_loading = false;
    int m_counter = 0;
    Subscription m_debounce;

    QLineEdit* m_field = nullptr;
    QLabel* m_createTitle = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
};

} // namespace zerya::ui
