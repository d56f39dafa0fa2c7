#pragma once

// Writing to clients from outside the inbox: one client over WhatsApp (free
// text into its conversation, or an approved template) or by e-mail from the
// workspace's address; a whole list at once (one template to every number,
// or one e-mail to every address); and one e-mail, from the workspace or
// from the user's own mail application.
//
// Other subsystems open the two sheets by name, without this header:
// "WriteToClient" (params: "name", "phone", "email", "conversationId",
// "sujetInitial", "texteInitial") and "WriteToClientCampaign" (params:
// "audienceLabel", "targets": a list of maps as WriteTarget::toMap gives).

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "common/models/whatsapp_template.h"
#include "common/models/write_target.h"
#include "session/app_context.h"
#include "templates/data/template_repository.h"
#include "templates/state/client_writing.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace zerya::ui {

// What the sheets talk to; defaultServices gives the process's.
struct WriteServices {
    // The signed-in user, read when needed; none: nobody.
    std::function<std::optional<models::AppUser>()> user;
    // The workspace's channels; none: no workspace loaded.
    std::function<std::optional<models::TenantModules>()> modules;
    // A free WhatsApp message into a conversation (stored, then queued).
    std::function<QCoro::Task<void>(QString conversationId, QString text)> sendText;
    data::TemplateRepository templates;
    data::CallableClient functions;
    // Asks the system to open a link outside; false when nothing opened it.
    std::function<bool(const QUrl&)> openUrl;
    // Opens the in-app e-mail composer with these params ("to", "subject",
    // "conversationId", "contactName") and completes when it closes.
    std::function<QCoro::Task<void>(QWidget* from, QVariantMap params)> openComposer;
};

class WriteToClient {
public:
    // The one-client sheet; completes when it closes.
    static QCoro::Task<void> show(QWidget* from, state::AppContext context, models::WriteTarget target,
                                  QString sujetInitial = {}, QString texteInitial = {});
    // The campaign sheet for a list of clients; completes when it closes.
    static QCoro::Task<void> campaign(QWidget* from, state::AppContext context, QString audienceLabel,
                                      QList<models::WriteTarget> targets);

    // The same over explicit services; `context` only follows the workspace.
    static QCoro::Task<void> open(QWidget* from, state::AppContext context, models::WriteTarget target,
                                  QString sujetInitial, QString texteInitial, WriteServices services);
    static QCoro::Task<void> openCampaign(QWidget* from, state::AppContext context, QString audienceLabel,
                                          QList<models::WriteTarget> targets, WriteServices services);

    static WriteServices defaultServices(state::AppContext context);
};

// One e-mail to one address: from the workspace or from the user's mail
// application when the workspace has its e-mail channel, else the mail
// application at once. Completes once the choice was carried out.
QCoro::Task<void> ecrireEmail(QWidget* from, state::AppContext context, QString address, QString clientName,
                              QString conversationId, QString sujet = {});
QCoro::Task<void> ecrireEmail(QWidget* from, QString address, QString clientName, QString conversationId,
                              QString sujet, WriteServices services);
// Opens the user's mail application at the address and subject; a failure
// shows in a red message over `from`.
void ecrireEmail_externe(QWidget* from, const QString& address, const QString& sujet,
                         const std::function<bool(const QUrl&)>& openUrl);
// "mailto:" + the address as the link's path (never read as headers of its
// own), with "subject=" + the percent-encoded subject when there is one.
QUrl mailtoLink(const QString& address, const QString& subject);

// Template loading shared by both sheets: at most one load per opening.
class WriteSheetBase : public QWidget {
    Q_OBJECT
public:
    const QString& channel() const { return m_channel; }
    const QString& error() const { return m_flows->error(); }
    bool isSending() const { return m_flows->sending(); }
    const QList<models::WhatsAppTemplate>& templates() const { return m_flows->templates(); }
    // Recomputes the open channels and what is shown.
    virtual void refresh() = 0;

signals:
    // The send succeeded: close the sheet.
    void done();

protected:
    WriteSheetBase(state::AppContext context, WriteServices services, QWidget* messenger, QWidget* parent);

    // Templates the sheet may send; all approved ones unless overridden.
    virtual bool offers(const models::WhatsAppTemplate& t) const;
    void scheduleTemplateLoad();
    void setChannel(const QString& channel);
    // The segments WhatsApp / E-mail, the error line and the send button.
    QWidget* buildSegments();
    QLabel* buildError();
    QPushButton* buildButton();
    void showSegments(bool wa, bool email);
    QString senderName() const;
    std::optional<models::TenantModules> modules() const;

    state::AppContext m_context;
    WriteServices m_services;
    QPointer<QWidget> m_messenger;
    QString m_channel = QStringLiteral("wa");
    state::ClientWriting* m_flows = nullptr;
    bool m_loadScheduled = false;

    QWidget* m_segments = nullptr;
    QPushButton* m_segWa = nullptr;
    QPushButton* m_segEmail = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_button = nullptr;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_templateChoice = nullptr;
    QLabel* m_templateBody = nullptr;
};

// The one-client sheet.
class WriteSheet : public WriteSheetBase {
    Q_OBJECT
public:
    WriteSheet(state::AppContext context, models::WriteTarget target, QString sujetInitial, QString texteInitial,
               WriteServices services, QWidget* messenger, QWidget* parent = nullptr);

    // The chosen template; none: a free message.
    const std::optional<models::WhatsAppTemplate>& chosen() const { return m_chosen; }
    bool isReady() const;
    void refresh() override;
    void envoyer();

private:
    void choisirModele(std::optional<models::WhatsAppTemplate> choice);
    void fillTemplateChoice();
    void refreshButton();
    QCoro::Task<void> send();

    models::WriteTarget m_target;
    std::optional<models::WhatsAppTemplate> m_chosen;

    QWidget* m_noChannel = nullptr;
    QLabel* m_noChannelText = nullptr;
    QWidget* m_main = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_waFields = nullptr;
    QWidget* m_emailFields = nullptr;
    QLabel* m_templateNote = nullptr;
    QWidget* m_variables = nullptr;
    QList<QLineEdit*> m_variableFields;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_messageNote = nullptr;
};

// The campaign sheet for a list of clients.
class CampaignSheet : public WriteSheetBase {
    Q_OBJECT
public:
    CampaignSheet(state::AppContext context, QString audienceLabel, QList<models::WriteTarget> targets,
                  WriteServices services, QWidget* messenger, QWidget* parent = nullptr);

    // The distinct trimmed numbers, in order of first appearance.
    static QStringList numeros(const QList<models::WriteTarget>& targets);
    // Address (trimmed, lower-cased) -> the last trimmed name given for it,
    // in order of the address's first appearance.
    static QList<std::pair<QString, QString>> adresses(const QList<models::WriteTarget>& targets);

    int cible() const;
    bool isReady() const;
    void refresh() override;
    void lancer();

protected:
    // A campaign fills no variable: only templates without placeholders.
    bool offers(const models::WhatsAppTemplate& t) const override;

private:
    void refreshButton();
    QCoro::Task<void> send();

    QString m_audienceLabel;
    QList<models::WriteTarget> m_targets;
    QStringList m_numeros;
    QList<std::pair<QString, QString>> m_adresses;
    std::optional<models::WhatsAppTemplate> m_chosen;

    QLabel* m_noChannel = nullptr;
    QWidget* m_main = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_waFields = nullptr;
    QWidget* m_emailFields = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
};

} // namespace zerya::ui
