#pragma once

// When someone last typed, clicked or scrolled in this program. Long
// background work (the history load) slows down only while a person is at
// the screen, and runs at full speed otherwise.

#include <QtGlobal>

class QCoreApplication;

namespace zerya::services {

class UserActivity {
public:
    // Follows the application's input events from now on (once per app).
    static void follow(QCoreApplication& app);
    // An input event now, on the current clock.
    static void noteInput();
    // Whether an input event came less than `withinMs` ago.
    static bool activeWithin(qint64 withinMs);
    // As if no input had come yet (tests).
    static void forget();
};

} // namespace zerya::services
