#pragma once

// The one way the application shows a web page of its own (guide, terms,
// privacy policy). The desktop has no embedded web view: the link goes to
// the system's browser, after being copied to the clipboard.

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace zerya::ui {

class InAppBrowser {
public:
    static constexpr int kSnackDurationMs = 6000;

    // Copies the URL, asks the system browser to open it and tells the user
    // in a snack bar over the context's window. Never fails towards the
    // caller; answers whether the browser was opened.
    static bool open(QWidget* context, const QString& titre, const QString& url);

    // The page's title: the title when given, else the URL's host (empty
    // for a URL without one), else "Page web" for an unreadable URL.
    static QString titreOuHote(const QString& titre, const QString& url);

    // Asks the system to open a URL in an outside application; may throw.
    using Opener = std::function<bool(const QUrl& url)>;
    // Tests: another opener (null: the system's).
    static void setOpener(Opener opener);
    // The opener in use (for mailto: links too).
    static bool openExternally(const QUrl& url);
};

} // namespace zerya::ui
