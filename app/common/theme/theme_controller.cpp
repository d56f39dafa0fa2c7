/*
 * Keeps the theme mode in memory and exchanges it with the device preferences, emitting changed()
 * after each load and each real change.
 */
#include "common/theme/theme_controller.h"

#include "platform/prefs/preferences.h"

#include <QMetaObject>

namespace zerya::state {

ThemeController::ThemeController(QObject* parent) : QObject(parent)
{
    // Queued, so connections made right after construction are in place when load() emits
    // changed() from the event loop.
    QMetaObject::invokeMethod(this, &ThemeController::load, Qt::QueuedConnection);
}

void ThemeController::load()
{
    auto& prefs = prefs::Preferences::instance();
    const std::optional<QString> stored = prefs.text(QString::fromLatin1(kPreferenceKey));
    m_mode = stored ? theme::themeModeFromText(*stored, theme::ThemeMode::Dark) : theme::ThemeMode::Dark;
    emit changed();
}

void ThemeController::setMode(theme::ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(QString::fromLatin1(kPreferenceKey), theme::toText(mode));
    prefs.sync();
}

} // namespace zerya::state
