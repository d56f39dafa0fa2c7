#pragma once

// Pictures of a screen for a person to look at: with ZERYA_TEST_SHOTS set
// to a folder, the widget drawn 1400 and 700 pixels wide, as
// "<name>-1400.png" and "<name>-700.png". Without it, nothing.

#include "tests/support/test_support.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zerya::test {

inline void shootWidget(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (folder.isEmpty() || !widget)
        return;
    const QSize before = widget->size();
    for (const int width : {1400, 700}) {
        widget->resize(width, 900);
        drainEvents();
        widget->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(width));
    }
    widget->resize(before);
    drainEvents();
}

} // namespace zerya::test
