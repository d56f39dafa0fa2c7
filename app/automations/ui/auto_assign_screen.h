#pragma once

// "Attribution automatique": the time slots in which new contacts go to one
// agent, live, each edited in a sheet, plus the time offset the slots are
// read in. Administrators only.

#include "automations/data/auto_assign_repository.h"
#include "automations/models/assignment_rule.h"
#include "base/subscription.h"
#include "common/models/app_user.h"

#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class AutoAssignScreen : public QWidget {
    Q_OBJECT
public:
    struct Member {
        QString name;
        QString uid;
        bool operator==(const Member&) const = default;
    };

    struct Deps {
        std::optional<models::AppUser> user;          // none: nobody is signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
        // The time picked from `initial`; none when dismissed. Empty: the toolkit's picker.
        std::function<std::optional<QTime>(QWidget* parent, QTime initial)> pickTime;
    };

    // The offsets offered, in minutes east of UTC, with their texts.
    struct OffsetChoice {
        int minutes;
        QString text;
    };
    static QList<OffsetChoice> offsetChoices();

    explicit AutoAssignScreen(Deps deps, QWidget* parent = nullptr);
    ~AutoAssignScreen() override;

    // Opens the rule form (none: a new slot) and saves it on "Enregistrer".
    QCoro::Task<void> openForm(std::optional<models::AssignmentRule> rule);
    // Asks, then deletes on "Supprimer".
    QCoro::Task<void> confirmDelete(models::AssignmentRule rule);
    // Shows the offset at once, then writes it.
    QCoro::Task<void> chooseOffset(int minutes);

    const QList<Member>& members() const { return m_members; }
    int offset() const { return m_offset; }
    bool loaded() const { return m_loaded; }

signals:
    // The members and the offset have been read (or failed to be).
    void loadedChanged();

private:
    QCoro::Task<void> load();
    void showRules(const QList<models::AssignmentRule>& rules);
    QWidget* row(const models::AssignmentRule& rule);
    void refreshOffset();
    void refreshAddButton();
    QString memberName(const QString& uid, bool* found) const;

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::AutoAssignRepository> m_repository;
    QList<Member> m_members;
    int m_offset = data::AutoAssignRepository::kDefaultOffsetMinutes;
    bool m_loaded = false;

    QComboBox* m_offsetBox = nullptr;
    QStackedWidget* m_stack = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_add = nullptr;
    Subscription m_rulesSub;
};

} // namespace zerya::ui
