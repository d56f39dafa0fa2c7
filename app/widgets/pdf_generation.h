#pragma once

// A report button's last step: wait for the PDF being built and written,
// then show it over the screen; a failure is said in the screen's red snack
// bar instead.

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

// `construction` gives the written file's path. Nothing is shown once the
// screen has closed.
QCoro::Task<void> montrerPdfGenere(QWidget* ecran, QCoro::Task<QString> construction);

} // namespace zerya::ui
