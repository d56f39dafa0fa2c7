/*
 * Hands a web address to the system browser and tells the user how it went. open() copies the
 * link, tries openExternally(), logs a failure and shows a message. A replaceable opener, shared
 * by the whole process, can stand in for the desktop service.
 */
#include "widgets/controls/in_app_browser.h"

#include "base/errors.h"
#include "base/log.h"
#include "widgets/controls/snack_bar.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <exception>

namespace zerya::ui {

namespace {

// A local static is built at first use, so it does not depend on the initialisation order of other
// globals.
InAppBrowser::Opener& opener()
{
    static InAppBrowser::Opener o;
    return o;
}

} // namespace

void InAppBrowser::setOpener(Opener o)
{
    opener() = std::move(o);
}

bool InAppBrowser::openExternally(const QUrl& url)
{
    // An empty opener means the desktop service, so setting an empty function restores it.
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

bool InAppBrowser::open(QWidget* context, const QString& titre, const QString& url)
{
    // Copied before the attempt, because both messages below tell the user that the link is on the
    // clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(url);

    bool opened = false;
    QString error;
    try {
        opened = openExternally(QUrl(url));
        if (!opened)
            error = QStringLiteral("refusé par le système");
    } catch (...) {
        // An exception while opening counts as a failure like a refusal: its text goes to the log
        // and the caller gets false.
        error = errorText(std::current_exception());
    }
    if (!opened)
        zlog("[NAVIGATEUR]", QStringLiteral("Ouverture de ") + url + QStringLiteral(" : ") + error);

    const QString message =
        opened ? (titre.isEmpty() ? QStringLiteral("La page") : titre)
                     + QStringLiteral(" s'ouvre dans votre navigateur — cet appareil n'a pas de navigateur intégré. "
                                      "Le lien est aussi copié.")
               : QStringLiteral("Impossible d'ouvrir le navigateur. Le lien est copié : collez-le dans votre "
                                "navigateur.");
    SnackBar::showMessage(context, message, opened ? SnackKind::Info : SnackKind::Failure, kSnackDurationMs, true);
    return opened;
}

QString InAppBrowser::titreOuHote(const QString& titre, const QString& url)
{
    if (!titre.isEmpty())
        return titre;
    // Strict parsing rejects a malformed address instead of repairing it; an empty one is invalid
    // too and gives the generic title.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("Page web");
    return parsed.host();
}

} // namespace zerya::ui
