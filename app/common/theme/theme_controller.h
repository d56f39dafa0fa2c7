#pragma once

// The user's choice of look: light, dark or the device's. Dark until the
// stored choice has been read; setMode remembers the new choice on the device.

#include "common/theme/theme_mode.h"

#include <QObject>

namespace zerya::state {

class ThemeController : public QObject {
    Q_OBJECT
public:
    // Device preference holding the mode's name.
    static constexpr const char* kPreferenceKey = "themeMode";

    // Dark, then reads the stored mode from the event loop.
    explicit ThemeController(QObject* parent = nullptr);

    theme::ThemeMode mode() const { return m_mode; }

    // "light" → light, "system" → system, anything else or nothing → dark.
    // Always notifies, also when the mode stays.
    void load();
    // A different mode: set, notify, then store its name. The same mode:
    // nothing at all.
    void setMode(theme::ThemeMode mode);

signals:
    void changed();

private:
    theme::ThemeMode m_mode = theme::ThemeMode::Dark;
};

} // namespace zerya::state
