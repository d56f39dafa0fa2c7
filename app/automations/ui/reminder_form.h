#pragma once

// The sheet in which a user schedules one reminder for one client
// conversation: a task for themselves, an automatic e-mail, or an automatic
// WhatsApp message (free text or an approved template). It checks nothing
// itself: the cloud accepts or refuses, and its refusal is shown as it is.

#include "automations/data/reminder_repository.h"
#include "automations/models/reminder.h"
#include "common/models/conversation.h"
#include "common/models/whatsapp_template.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

class ProgressRing;

class ReminderForm : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
        // Nothing when dismissed.
        std::function<std::optional<QDate>(QWidget* parent, QDate initial, QDate first, QDate last)> pickDay;
        std::function<std::optional<QTime>(QWidget* parent, QTime initial)> pickClock;
    };
    // The workspace's templates, the platform's date picker and a time dialog.
    static Services defaultServices();

    // Opens the form in a sheet over the context's window; true once saved.
    static QCoro::Task<bool> show(QWidget* context, data::ReminderRepository repository,
                                  models::Conversation conversation, state::TenantController* tenant,
                                  Services services = defaultServices());
    using QWidget::show;

    // tenant: the loaded workspace's modules decide the channels offered;
    // null behaves as no workspace loaded.
    ReminderForm(data::ReminderRepository repository, models::Conversation conversation,
                 state::TenantController* tenant, Services services = defaultServices(), QWidget* parent = nullptr);
    ~ReminderForm() override;

    // The day after `now` (local), at 09:00.
    static QDateTime defaultDue(const QDateTime& now);
    // "05/03/2026 à 09h00".
    static QString formatDue(const QDateTime& at);

    QList<models::ReminderChannel> offeredChannels() const;
    models::ReminderChannel channel() const { return m_channel; }
    const QDateTime& due() const { return m_due; }

signals:
    // After a successful save, with the new reminder's id.
    void saved(const QString& id);

private:
    QWidget* buildTemplatePart(QWidget* parent);
    void setChannel(models::ReminderChannel channel);
    void refresh();
    void refreshTemplatePart();
    void refreshPreview();
    QCoro::Task<void> loadTemplates();
    void selectTemplate(std::optional<models::WhatsAppTemplate> chosen);
    QCoro::Task<void> pickDue();
    void save();
    QCoro::Task<void> saveDraft(data::ReminderDraft draft);

    data::ReminderRepository m_repository;
    models::Conversation m_conversation;
    QPointer<state::TenantController> m_tenant;
    Services m_services;

    models::ReminderChannel m_channel = models::ReminderChannel::Manual;
    QDateTime m_due;
    bool m_saving = false;
    QString m_error;
    QList<models::WhatsAppTemplate> m_templates;
    bool m_templatesLoading = false;
    bool m_templatesLoaded = false;
    std::optional<QString> m_templatesError;
    std::optional<models::WhatsAppTemplate> m_selected;
    QList<QLineEdit*> m_paramFields;

    QList<QRadioButton*> m_channelButtons; // in the enumeration's order
    QList<QWidget*> m_channelEntries;
    QLabel* m_dueText;
    QWidget* m_noteBox;
    QPlainTextEdit* m_note;
    QWidget* m_subjectBox;
    QLineEdit* m_subject;
    QWidget* m_templatePart;
    QWidget* m_templatesLoadingRow;
    QLabel* m_templatesErrorLabel;
    QWidget* m_templateChoice;
    QComboBox* m_templateCombo;
    QLabel* m_templatePreview;
    QVBoxLayout* m_paramsLayout;
    QWidget* m_bodyBox;
    QLabel* m_bodyLabel;
    QLabel* m_bodyHelp;
    QPlainTextEdit* m_body;
    QLabel* m_errorLabel;
    QPushButton* m_saveButton;
    ProgressRing* m_savingRing;
};

} // namespace zerya::ui
