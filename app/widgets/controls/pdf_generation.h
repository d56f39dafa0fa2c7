#pragma once

// A report button's last step: wait for the PDF being built and written,
// then show it over the screen; a failure is said in the screen's red snack
// bar instead.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

// `construction` gives the written file's path. Nothing is shown once the
// screen has closed.
QCoro::Task<void> montrerPdfGenere(QWidget* ecran, QCoro::Task<QString> construction);
// `construction` gives the document's bytes, written to the temporary
// folder under `nom` before they are shown.
QCoro::Task<void> montrerPdfConstruit(QWidget* ecran, QCoro::Task<QByteArray> construction, QString nom);

} // namespace zerya::ui
