#pragma once

// The text of the first screens (the login, the home), made ready by the host
// on the UI thread while the library loads on another one. Qt builds a font
// engine once per thread and size, and drops them all whenever an
// application font is added: so the icon font is added here, before any
// engine, and the library finds it added.

#include <QFont>
#include <QString>

#include <functional>

namespace zerya::channel {

// The application's typeface, and the one emoji in any text fall back to.
QString textFamily();
QString emojiFamily();
// A text of the application's typeface, as the theme and its style sheet
// resolve it.
QFont textFont(int pixels, int weight);

// Adds the icon font (Material Icons) once per process: the host's copy of
// this code and the library's share the application's mark. Its family,
// empty when the font is not installed.
QString addIconFont();
// The icon font at that size, as every icon is drawn.
QFont iconFont(const QString& family, int pixels);

// Builds the first screens' font engines, the most used first, until `stop`
// says the library is there.
void prepareFirstText(const std::function<bool()>& stop);

} // namespace zerya::channel
