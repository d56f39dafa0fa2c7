#pragma once

// "Alerte de réactivité": the two delays after which a waiting client
// triggers an alert, each change saved at once. A change made while a save
// runs is saved when that save ends (the latest one only).

#include "automations/data/sla_repository.h"
#include "automations/state/latest_save_queue.h"
#include "base/subscription.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace zerya::ui {

class ToggleSwitch;

class SlaScreen : public QWidget {
    Q_OBJECT
public:
    // The delays offered, in minutes.
    static const QList<int>& delays();
    // "5 min" below an hour, "2 h" from an hour on.
    static QString delayLabel(int minutes);

    struct Deps {
        std::optional<QString> tenantId; // none: no workspace
        bool canEdit = false;            // administrators only
        std::optional<data::SlaRepository> repository; // none: the process's documents
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit SlaScreen(Deps deps, QWidget* parent = nullptr);
    ~SlaScreen() override;

    // What the screen shows: the value being saved, else the stored one.
    data::SlaSettings shown() const;
    bool saving() const { return m_saves.busy(); }
    // Saves the value (or queues it behind the save in progress).
    void apply(data::SlaSettings value);

signals:
    // Each time the saves in progress have all ended (tests wait on it).
    void settled();

private:
    void refresh();
    QWidget* buildPage();
    QWidget* minutePicker(QList<QAbstractButton*>& into, const QString& prefix, bool escalation);

    Deps m_deps;
    std::optional<data::SlaRepository> m_repo;
    Subscription m_sub;
    std::optional<data::SlaSettings> m_stored; // none before the first snapshot
    state::LatestSaveQueue<data::SlaSettings> m_saves;

    QStackedWidget* m_stack = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QList<QAbstractButton*> m_warnChips;
    QList<QAbstractButton*> m_escalateChips;
};

} // namespace zerya::ui
