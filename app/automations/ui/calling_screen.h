#pragma once

// "Appels WhatsApp": whether Meta shows the call button on the workspace's
// WhatsApp number, and the switch that turns it on or off.

#include "templates/data/template_repository.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace zerya::ui {

class ToggleSwitch;

class CallingScreen : public QWidget {
    Q_OBJECT
public:
    // On only for "ENABLED", in any case.
    static bool callingOn(const QString& status);

    struct Deps {
        bool canEdit = false; // administrators only
        std::optional<data::TemplateRepository> repository; // none: the process's functions
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit CallingScreen(Deps deps, QWidget* parent = nullptr);
    ~CallingScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> toggle(bool on);

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    std::optional<QString> callingError() const { return m_error; }

signals:
    // Each time a call to the cloud ends (tests wait on it).
    void settled();

private:
    void refresh();
    QWidget* buildErrorCard();
    QWidget* buildSettings();

    Deps m_deps;
    data::TemplateRepository m_repo;
    bool m_loading = true;
    bool m_busy = false;
    QString m_status = QStringLiteral("—");
    std::optional<QString> m_error;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorText = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_busyRing = nullptr;
    QLabel* m_statusLine = nullptr;
};

} // namespace zerya::ui
