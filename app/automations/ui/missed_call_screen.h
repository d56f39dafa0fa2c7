#pragma once

// "Réponse après appel manqué": the message sent to a contact whose call
// nobody answered, its switch and mode, and in the mode "agent" each
// member's own message with their branch. Every control writes at once;
// messages are edited in a sheet. Only administrators write.

#include "automations/models/missed_call.h"
#include "automations/state/missed_call_controller.h"
#include "automations/ui/auto_message_form.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QStackedWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class MissedCallScreen : public QWidget {
    Q_OBJECT
public:
    using Member = automations::MissedCallMember;

    struct Deps {
        std::optional<QString> tenantId;                 // none: no workspace
        bool canEdit = false;                            // administrators only
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
        // Deletes a stored file by its address; empty: the storage.
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
        // What the message editor reaches outside itself (picker, upload…); empty: the real ones.
        AutoMessageForm::Options editorHooks;
    };

    // "République démocratique du Congo" first, then the others alphabetically.
    static const QStringList& countries();

    explicit MissedCallScreen(Deps deps, QWidget* parent = nullptr);
    ~MissedCallScreen() override;

    // The switch: refused while the default message is not valid.
    QCoro::Task<void> setEnabled(bool enabled);
    QCoro::Task<void> chooseMode(QString mode);
    // The message sheet on the default message (no uid) or on a member's.
    QCoro::Task<void> openForm(std::optional<QString> uid);
    QCoro::Task<void> setAgentEnabled(QString uid, bool enabled);
    QCoro::Task<void> removeAgent(QString uid);
    QCoro::Task<void> confirmDeleteAll();

    const QList<Member>& members() const { return m_controller->members(); }
    bool membersLoaded() const { return m_controller->membersLoaded(); }
    const std::optional<models::MissedCallSettings>& settings() const { return m_controller->settings(); }
    bool agentsLoaded() const { return m_controller->agentsLoaded(); }

signals:
    // A write started by the screen ended, done or not (tests wait on it).
    void writeFinished();

private:
    void redraw();
    QWidget* agentTile(const Member& member, QWidget* parent);

    Deps m_deps;
    automations::MissedCallController* m_controller = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace zerya::ui
