#pragma once

// "Réponses rapides": the workspace's "/" shortcuts, found by shortcut or by
// a word of their message, each edited in a sheet around the automatic
// message editor. Everyone creates and edits; only administrators delete.

#include "automations/ui/auto_message_form.h"
#include "base/subscription.h"
#include "common/models/quick_reply.h"
#include "sync/data/quick_reply_repository.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;
class QLabel;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

class QuickRepliesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<QString> tenantId;                 // none: no workspace
        bool isAdmin = false;                            // only administrators delete
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
        // Whether a stored file is still there (none: the check failed). Empty: the storage.
        std::function<QCoro::Task<std::optional<bool>>(QString url)> mediaExists;
        // What the message editor reaches outside itself (picker, upload…); empty: the real ones.
        AutoMessageForm::Options editorHooks;
    };

    explicit QuickRepliesScreen(Deps deps, QWidget* parent = nullptr);
    ~QuickRepliesScreen() override;

    // The lower-cased "shortcut text" contains the query (already trimmed, lower-cased).
    static bool matches(const models::QuickReply& reply, const QString& query);

    // Opens the form (none: a new quick reply); it saves itself and stays
    // open while the save is refused.
    QCoro::Task<void> openForm(std::optional<models::QuickReply> reply);
    // Asks, then deletes (administrators only).
    QCoro::Task<void> confirmDelete(models::QuickReply reply);

    QString query() const { return m_query; }
    const QSet<QString>& missingFiles() const { return m_missing; }

signals:
    // A save attempt of the form ended, written or not (tests wait on it).
    void saveFinished();
    void deleteFinished();

private:
    void showReplies(const QList<models::QuickReply>& replies);
    void checkFiles(const QList<models::QuickReply>& replies);
    QCoro::Task<void> lookUp(QString url);
    void redraw();
    QWidget* lineFor(const models::QuickReply& reply, QWidget* parent);

    Deps m_deps;
    std::optional<data::QuickReplyRepository> m_repository;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QList<models::QuickReply> m_replies;
    bool m_loaded = false;
    QString m_query;
    QSet<QString> m_lookedUp;
    QSet<QString> m_missing;
    Subscription m_subscription;
};

} // namespace zerya::ui
