#pragma once

// "Signalements": the conversations the workspace's agents reported, newest
// first, for its administrators to mark handled or open again.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "session/section_registry.h"
#include "users/models/app_report.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString tenantId;                                // empty: none
        std::optional<models::AppUser> user;             // who handles
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit ReportsScreen(Deps deps, QWidget* parent = nullptr);
    ~ReportsScreen() override;

    bool filterOn() const { return m_filterOn; }
    void toggleFilter();
    // The last list received; none before the first or after a failure.
    const std::optional<QList<models::AppReport>>& reports() const { return m_reports; }
    // What the list shows under the filter, in stream order.
    QList<models::AppReport> shown() const;
    // Marks handled an open report, opens a handled one again.
    QCoro::Task<void> basculer(models::AppReport report);

    static QString titleOf(const models::AppReport& report);
    // "Signalé par … · 05/03 14:07 · traité".
    static QString lastLine(const models::AppReport& report);

signals:
    // After every redraw of the body.
    void changed();

private:
    void rebuild();
    QWidget* row(const models::AppReport& report, QWidget* parent);
    QWidget* empty(QWidget* parent);
    void paintFilter();

    Deps m_deps;
    bool m_filterOn = true;
    std::optional<QList<models::AppReport>> m_reports;
    Subscription m_watch;
    QToolButton* m_filter = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_body = nullptr;
};

QWidget* creerReportsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
