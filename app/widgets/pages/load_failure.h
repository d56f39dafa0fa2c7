#pragma once

// What a list that could not be read shows in its place: the reason, and
// "Réessayer", so a failure never reads as an empty list.

#include <QString>

#include <functional>

class QWidget;

namespace zerya::ui {

// Object names: `name` for the whole, `name` + "Text" and `name` + "Retry".
QWidget* loadFailure(const QString& text, std::function<void()> onRetry, const QString& name,
                     QWidget* parent = nullptr);

// The workspace's WhatsApp templates could not be listed.
QString templatesUnreadableText();

} // namespace zerya::ui
