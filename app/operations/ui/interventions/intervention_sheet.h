#pragma once

// The form a technician fills after assisting a client: on site or remote,
// what was done. Saving stores the intervention, assigns the conversation
// to the technician and, when the workspace asks for it, writes the
// client's WhatsApp confirmation.

#include "common/models/conversation.h"
#include "operations/data/intervention_repository.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

// The earlier descriptions offered for what is typed: those containing the
// trimmed text whatever the case, every one for a blank text.
QStringList interventionSuggestions(const QStringList& all, const QString& typed);
// "Bonjour, votre assistance du 07/03/2026 (sur place) a bien été enregistrée par …".
QString interventionNoticeText(const QString& mode, const QString& technicianName, const QDate& day);

struct InterventionFormDeps {
    QString tenantId;
    models::Conversation conversation;
    QString technicianUid;
    QString technicianName;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    // Assigns the conversation; none: the collaboration repository's.
    std::function<QCoro::Task<void>(QString conversationId, QString uid, QString name)> assign;
    // Where the messages after closing show; none: the form's window.
    QPointer<QWidget> host;
};

class InterventionForm : public QWidget {
    Q_OBJECT
public:
    explicit InterventionForm(InterventionFormDeps deps, QWidget* parent = nullptr);
    ~InterventionForm() override;

    QCoro::Task<void> save();
    void setMode(const QString& mode);

    const QString& mode() const { return m_mode; }
    const QStringList& suggestions() const { return m_suggestions; }
    const models::InterventionSettings& settings() const { return m_settings; }
    bool isBusy() const { return m_busy; }
    bool windowOpen() const;

signals:
    // The intervention was stored; the sheet closes with true.
    void saved();

private:
    QCoro::Task<void> chargerSuggestions();
    QCoro::Task<void> chargerReglages();
    void showError(const QString& text);
    void redraw();

    InterventionFormDeps m_deps;
    data::InterventionRepository m_repository;
    QString m_mode;
    QStringList m_suggestions;
    models::InterventionSettings m_settings;
    bool m_busy = false;

    QPushButton* m_onSite = nullptr;
    QPushButton* m_remote = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_notice = nullptr;
    QPushButton* m_save = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
};

class InterventionSheet {
public:
    // True only when the form closed after saving.
    static QCoro::Task<bool> show(QWidget* context, QString technicianName, QString technicianUid,
                                  models::Conversation conversation, QString tenantId,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr);
};

} // namespace zerya::ui
