/*
 * Awaits a PDF under construction, then hands its path to montrerPdf, or reports the error in a
 * snack bar; the second variant first writes the bytes to a file.
 */
#include "widgets/controls/pdf_generation.h"

#include "base/errors.h"
#include "common/services/file_export.h"
#include "widgets/controls/snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace zerya::ui {

QCoro::Task<void> montrerPdfGenere(QWidget* ecran, QCoro::Task<QString> construction)
{
    // The screen may be destroyed while the coroutine is suspended. The guarded pointer then turns
    // null, which is why it is tested after the wait.
    const QPointer<QWidget> self(ecran);
    QString path;
    try {
        path = co_await std::move(construction);
    } catch (...) {
        const QString failure = zerya::errorText(std::current_exception());
        if (self)
            SnackBar::failure(self, QStringLiteral("Génération impossible : ") + failure);
        co_return;
    }
    if (self)
        co_await services::montrerPdf(self.data(), path);
}

QCoro::Task<void> montrerPdfConstruit(QWidget* ecran, QCoro::Task<QByteArray> construction, QString nom)
{
    const QPointer<QWidget> self(ecran);
    QString path;
    try {
        const QByteArray bytes = co_await std::move(construction);
        // The write stands in the same try as the construction, so a failure of either is reported
        // alike and no PDF is opened.
        path = co_await services::ecrireTemporaire(bytes, nom);
    } catch (...) {
        const QString failure = zerya::errorText(std::current_exception());
        if (self)
            SnackBar::failure(self, QStringLiteral("Génération impossible : ") + failure);
        co_return;
    }
    if (self)
        co_await services::montrerPdf(self.data(), path);
}

} // namespace zerya::ui
