#pragma once

// The private notes the workspace's staff leave each other on a
// conversation: the list, newest first, and a field to add one.

#include "base/subscription.h"
#include "common/models/internal_note.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::data {
class CollaborationRepository;
}

namespace zerya::ui {

class ProgressRing;

class InternalNotesSheet : public QWidget {
    Q_OBJECT
public:
    // repo: none means the workspace's on the process's document store,
    // made on first use.
    InternalNotesSheet(QString tenantId, QString conversationId, QString authorUid, QString authorName,
                       std::shared_ptr<data::CollaborationRepository> repo = nullptr, QWidget* parent = nullptr,
                       bool isAdmin = false);
    ~InternalNotesSheet() override;

    // Opens the sheet over the parent's window; completes when it closes.
    static QCoro::Task<void> show(QWidget* parent, QString authorName, QString authorUid, QString conversationId,
                                  QString tenantId, std::shared_ptr<data::CollaborationRepository> repo = nullptr,
                                  bool isAdmin = false);

    const QList<models::InternalNote>& notes() const { return m_notes; }
    bool sending() const { return m_sending; }
    // The send action: the trimmed text of the field as a new note. Nothing
    // for a blank text or while a note is being sent. A failed write keeps
    // the text and reaches the caller.
    QCoro::Task<void> add();
    // Its author and administrators may delete a note.
    bool mayDelete(const models::InternalNote& note) const;

private:
    data::CollaborationRepository& repository();
    void setSending(bool sending);
    void showNotes(const QList<models::InternalNote>& notes);
    QWidget* noteCard(const models::InternalNote& note);
    void fitFieldHeight();

    const QString m_tenantId;
    const QString m_conversationId;
    const QString m_authorUid;
    const QString m_authorName;
    const bool m_isAdmin;
    std::shared_ptr<data::CollaborationRepository> m_repo;
    QList<models::InternalNote> m_notes;
    Subscription m_watch;
    bool m_sending = false;

    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_listArea = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QToolButton* m_send = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace zerya::ui
