#pragma once

// What the settings hub's own rows do in the hub itself: the display name,
// the password, the workspace's default tab bar and the sign-out. (The three
// theme rows call the theme controller directly.)

#include "session/app_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui::settings {

QCoro::Task<void> editName(QWidget* hub, state::AppContext context);
QCoro::Task<void> changePassword(QWidget* hub, state::AppContext context);
QCoro::Task<void> reglerOnglets(QWidget* hub, state::AppContext context);
// Asks first, telling how many messages have not left the device yet.
QCoro::Task<void> signOut(QWidget* hub, state::AppContext context);
// The question's text for that many waiting messages.
QString signOutQuestion(qint64 waitingMessages);

} // namespace zerya::ui::settings
