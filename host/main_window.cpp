#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace zerya::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zerya Business"));
    setMinimumSize(360, 480);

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

} // namespace zerya::host
