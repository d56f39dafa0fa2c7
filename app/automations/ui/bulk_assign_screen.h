#pragma once

// "Assignation en masse": hands a batch of existing conversations, chosen by
// branch, to one agent through the cloud. It always counts first (a dry
// run), shows how many conversations would move, and applies only after a
// confirmation. Administrators only.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;

class BulkAssignScreen : public QWidget {
    Q_OBJECT
public:
    struct Member {
        QString name;
        QString uid;
    };

    // What a run answers: numbers truncated, 0 when absent.
    struct Count {
        int changed = 0;
        int matched = 0;
        int skippedAssigned = 0;
        bool operator==(const Count&) const = default;

        static Count fromResult(const QVariantMap& result);
    };

    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody is signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> functions;   // none: the process's functions
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit BulkAssignScreen(Deps deps, QWidget* parent = nullptr);
    ~BulkAssignScreen() override;

    // Counts (dryRun) or applies the assignment with the current criteria.
    QCoro::Task<void> run(bool dryRun);
    // Asks with the last count's numbers, then applies on "Assigner".
    QCoro::Task<void> confirmApply();

    // Criteria ("none", "is", "not", "all"); each change drops the count.
    void setScope(const QString& scope);
    void setCity(const std::optional<QString>& city);
    void setAgent(const std::optional<QString>& uid);
    void setOnlyUnassigned(bool only);

    QString scope() const { return m_scope; }
    std::optional<QString> city() const { return m_city; }
    std::optional<QString> agent() const { return m_agent; }
    bool onlyUnassigned() const { return m_onlyUnassigned; }
    const std::optional<Count>& count() const { return m_count; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QList<models::City>& branches() const { return m_branches; }
    const QList<Member>& members() const { return m_members; }

signals:
    // The lists have loaded (or failed to); a run has ended.
    void loaded();
    void settled();

private:
    QCoro::Task<void> load();
    void invalidate();
    void fillLists();
    void refresh();

    Deps m_deps;
    QString m_tenantId;
    QString m_scope = QStringLiteral("none");
    std::optional<QString> m_city;
    std::optional<QString> m_agent;
    bool m_onlyUnassigned = true;
    QList<models::City> m_branches;
    QList<Member> m_members;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<Count> m_count;

    QStackedWidget* m_stack = nullptr;
    QComboBox* m_scopeBox = nullptr;
    QWidget* m_cityRow = nullptr;
    QComboBox* m_cityBox = nullptr;
    QLabel* m_notNote = nullptr;
    QComboBox* m_agentBox = nullptr;
    ToggleSwitch* m_onlySwitch = nullptr;
    QLabel* m_onlySubtitle = nullptr;
    QLabel* m_errorBox = nullptr;
    QWidget* m_countBox = nullptr;
    QLabel* m_countTitle = nullptr;
    QLabel* m_countDetail = nullptr;
    QPushButton* m_countButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace zerya::ui
