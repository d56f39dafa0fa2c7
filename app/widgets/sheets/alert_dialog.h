#pragma once

// A small dialog titled like an alert: its title in bold, then the content
// the caller adds, then the actions right-aligned.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace zerya::ui {

// Over `from`'s window; its layout holds the title, the caller adds the rest.
QDialog* alertDialog(QWidget* from, const QString& objectName, const QString& title);
// A text button added to the row of actions.
QPushButton* addDialogAction(QHBoxLayout* actions, QDialog* dialog, const QString& objectName, const QString& label);
// Shows the dialog until it ends; its result, or Rejected when it is
// destroyed first (dismissing it is a rejection). `read` takes what it needs
// from the fields before the dialog goes.
QCoro::Task<int> runAlertDialog(QDialog* dialog, std::function<void(int)> read = {});
// exec() for a dialog owned by the caller, without blocking the window
// beneath for the window system: closing the window still ends the program.
int runOverWindow(QDialog& dialog);
// A confirmation before a destructive step: `title`, `text`, "Annuler" and
// `confirmLabel` in red. Objects are named `name` + "Dialog", "Text",
// "Cancel" and "Confirm". True only when confirmed.
QCoro::Task<bool> confirmAlert(QWidget* from, QString name, QString title, QString text,
                               QString confirmLabel = QStringLiteral("Supprimer"));

} // namespace zerya::ui
