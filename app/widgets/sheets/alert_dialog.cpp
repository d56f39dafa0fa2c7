/*
 * Builds dialogs headed by a bold title and waits for their answer in one of two ways.
 * runAlertDialog suspends a coroutine and takes over deleting the dialog, while runOverWindow runs
 * a nested event loop over a dialog its caller keeps. confirmAlert joins the pieces: title,
 * optional text, two buttons, then the coroutine wait.
 */
#include "widgets/sheets/alert_dialog.h"

#include "base/completion.h"
#include "common/theme/zerya_theme.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

QDialog* alertDialog(QWidget* from, const QString& objectName, const QString& title)
{
    auto* dialog = new QDialog(from ? from->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto* lay = new QVBoxLayout(dialog);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::m);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    heading->setFont(f);
    lay->addWidget(heading);
    return dialog;
}

QPushButton* addDialogAction(QHBoxLayout* actions, QDialog* dialog, const QString& objectName, const QString& label)
{
    auto* button = new QPushButton(label, dialog);
    button->setObjectName(objectName);
    // An auto-default button could be pressed by Enter typed in one of the dialog's fields.
    button->setAutoDefault(false);
    theme::ZeryaTheme::makeTextButton(button);
    actions->addWidget(button);
    return button;
}

QCoro::Task<int> runAlertDialog(QDialog* dialog, std::function<void(int)> read)
{
    auto done = std::make_shared<Completion>();
    // Shared with the handler below, which may outlive this coroutine's frame. It starts as
    // Rejected, the value left when the dialog is destroyed without finished().
    auto result = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(dialog, &QDialog::finished, dialog, [done, result, read, dialog](int r) {
        *result = r;
        // The fields are still alive here: deleteLater() acts only once control is back in the
        // event loop, and the wait is released after `read` has run.
        if (read)
            read(r);
        dialog->deleteLater();
        done->finish();
    });
    // Connected without a context object, so it also covers a dialog deleted along with its parent
    // window.
    QObject::connect(dialog, &QObject::destroyed, [done] { done->finish(); });
    holdOverWindow(dialog);
    dialog->show();
    co_await Completion::wait(done);
    co_return *result;
}

int runOverWindow(QDialog& dialog)
{
    // Becomes null if the dialog dies while the loop runs, so result() is not called on a
    // destroyed object.
    QPointer<QDialog> guard(&dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    holdOverWindow(&dialog);
    dialog.show();
    loop.exec();
    return guard ? guard->result() : int(QDialog::Rejected);
}

QCoro::Task<bool> confirmAlert(QWidget* from, QString name, QString title, QString text, QString confirmLabel)
{
    QDialog* dialog = alertDialog(from, name + QStringLiteral("Dialog"), title);
    // The cast relies on alertDialog() having installed a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, dialog);
        label->setObjectName(name + QStringLiteral("Text"));
        label->setWordWrap(true);
        lay->addWidget(label);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, name + QStringLiteral("Cancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, name + QStringLiteral("Confirm"), confirmLabel);
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int result = co_await runAlertDialog(dialog);
    co_return result == QDialog::Accepted;
}

} // namespace zerya::ui
