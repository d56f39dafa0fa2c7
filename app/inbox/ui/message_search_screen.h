#pragma once

// Search in what messages say, over a chosen period: the messages the
// device holds are read first and shown at once; the server is then asked
// for those the device does not hold (not when offline). Tapping a hit
// closes the screen and opens its conversation.

#include "sync/data/message_search_repository.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

// Conversation identifier → the uid of its assigned agent (absent when
// unknown or unassigned).
using AssigneeLookup = std::function<QCoro::Task<QHash<QString, QString>>(QStringList conversationIds)>;

// A sales agent sees only the hits of conversations assigned to them; the
// conversation count follows the hits kept.
data::MessageSearchResult restrictHitsToAgent(data::MessageSearchResult result, const QString& agentUid,
                                              const QHash<QString, QString>& assignees);

class MessageSearchScreen : public QWidget {
    Q_OBJECT
public:
    using SearchFn = std::function<QCoro::Task<data::MessageSearchResult>(int days, QString query)>;
    using LocalSearchFn = std::function<QCoro::Task<data::LocalMessageSearch>(int days, QString query)>;

    struct Options {
        SearchFn search;          // empty: the server search with a new client
        LocalSearchFn searchLocal; // empty: the device's local store, for tenantId
        std::function<bool()> isOnline; // empty: the network service's view
        bool salesAgent = false;  // the user's role is "commercial"
        QString uid;              // the signed-in user
        AssigneeLookup assignees; // empty: the workspace's conversation documents
        QString tenantId;
    };

    MessageSearchScreen(QString initialQuery, std::function<void(QString)> onOpen, std::function<void()> onClose,
                        Options options, QWidget* parent = nullptr);

    int period() const { return m_period; }
    // Until the server has answered too.
    bool loading() const { return m_loading || m_serverPending; }
    QString error() const { return m_error; }
    // The mild line on what was searched ("" when the server answered).
    QString note() const { return m_note; }
    const std::optional<data::MessageSearchResult>& result() const { return m_result; }

    // Runs a search with the field's text and the period.
    void run();

    static QString hitTime(const QDateTime& at);
    static QString hitFooter(const data::MessageHit& hit);
    static QString summary(const data::MessageSearchResult& result);

private:
    QCoro::Task<void> runSearch(QString query, int days);
    void choosePeriod(int days);
    void refresh();
    QWidget* card(const data::MessageHit& hit);

    std::function<void(QString)> m_onOpen;
    std::function<void()> m_onClose;
    Options m_options;
    QLineEdit* m_field = nullptr;
    QToolButton* m_go = nullptr;
    QButtonGroup* m_chips = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    int m_period = 30;
    std::optional<data::MessageSearchResult> m_result;
    bool m_loading = false;       // the device's copy is being read
    bool m_serverPending = false; // its hits shown, the server not yet answered
    QString m_error;
    QString m_note;
    QString m_lastQuery;
    quint64 m_generation = 0;
};

} // namespace zerya::ui
