#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace zerya::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zerya Business"));
    setMinimumSize(360, 480);
    if (restoreFrame())
        return;

    // Initial frame: 1280 × 800 centred on the primary screen, smaller when
    // the screen is.
    QSize size = kInitialSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size());
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(available.center());
        setGeometry(frame);
    } else {
        resize(size);
    }
}

bool MainWindow::restoreFrame()
{
    const QByteArray saved = QSettings().value(QLatin1String(kGeometryKey)).toByteArray();
    // Qt moves a frame saved on a screen that is gone back onto one that is there.
    return !saved.isEmpty() && restoreGeometry(saved);
}

void MainWindow::saveFrame() const
{
    QSettings settings;
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    saveFrame();
    // Sheets and dialogs opened over the window go with it: the program ends
    // with its window.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == this || !other->isVisible())
            continue;
        for (QWidget* up = other->parentWidget(); up; up = up->parentWidget()) {
            if (up == this) {
                other->hide();
                break;
            }
        }
    }
}

} // namespace zerya::host
