#pragma once

// Light, dark, or whatever the device uses.

#include <QString>
#include <QStringView>

namespace zerya::theme {

enum class ThemeMode { Light, Dark, System };

// "light", "dark", "system".
inline QString toText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

// Exact names only; anything else gives the fallback.
inline ThemeMode themeModeFromText(QStringView text, ThemeMode fallback)
{
    if (text == u"light")
        return ThemeMode::Light;
    if (text == u"dark")
        return ThemeMode::Dark;
    if (text == u"system")
        return ThemeMode::System;
    return fallback;
}

} // namespace zerya::theme
