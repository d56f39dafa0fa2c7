/*
 * Builds a modal file dialog, runs it in a nested event loop until it closes, and returns the one
 * selected path or an empty string.
 */
#include "platform/files/open_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QWidget>

namespace zerya::files {

QString askOpenPath(QWidget* context, const QString& title, const QString& filter)
{
    QWidget* window = context ? context->window() : QApplication::activeWindow();
    QFileDialog dialog(window, title, QString(), filter);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    QSize size(860, 560);
    // Caps the size at 90 % of the usable screen: 800 by 600 available gives 720 by 540.
    if (const QScreen* screen = window ? window->screen() : QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace zerya::files
