#pragma once

// The one in-app viewer of a local file: an image, a PDF document, a sound,
// a video, the first sheet of a workbook or a text, under the app bar with a
// menu to share the file, print it when it is a PDF and open it outside.
// It reads only the path it is given and writes nothing there.

#include "mail/models/email_message.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace zerya::ui {

class ZeryaAppBar;

class AttachmentViewerScreen : public QWidget {
    Q_OBJECT
public:
    enum class ViewKind { Image, Pdf, Audio, Video, Spreadsheet, Text };

    struct Inputs {
        QString path;
        QString title; // the file name: bar, print job, shared copy
        QString mimeType;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit AttachmentViewerScreen(Inputs inputs, QWidget* parent = nullptr);

    // Whether an attachment of this type and name opens here rather than
    // with the system. The type is compared as given (case matters).
    static bool canView(const QString& contentType, const QString& name);
    static bool canView(const models::EmailAttachment& attachment);
    // A PDF by its type, or by a title ending in ".pdf" whatever the type.
    static bool isPdf(const QString& mimeType, const QString& title);
    static ViewKind viewKindFor(const QString& mimeType, const QString& title);

    // Opening a file with the system; QDesktopServices unless a test puts its own.
    using SystemOpener = std::function<bool(const QUrl& url)>;
    static void setSystemOpener(SystemOpener opener);
    // Hands the URL to the system (or the test's opener); true when it opened.
    static bool systemOpen(const QUrl& url);

    ViewKind viewKind() const { return m_kind; }
    QString path() const { return m_inputs.path; }
    ZeryaAppBar* appBar() const { return m_bar; }
    QToolButton* optionsButton() const { return m_options; }
    // The menu's entry of that value ("partager", "imprimer", "ouvrir"), or null.
    QAction* option(const QString& value) const;

    // Saves a copy where the user chooses: the desktop's way of sharing.
    QCoro::Task<void> share();
    QCoro::Task<void> printPdf();
    void openWithSystem() const;

private:
    void runOption(const QString& value);

    Inputs m_inputs;
    ViewKind m_kind;
    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
};

// Whole minutes, ":", then the seconds on two digits (0:00, 3:07, 75:02).
QString viewerPositionText(qint64 ms);

// The rows of the first sheet of a workbook, 300 at most with the header
// row, each the texts of its cells up to its last one; empty when the
// workbook has no sheet or its first sheet is empty. Throws
// services::SpreadsheetError when the bytes are not a readable workbook.
QList<QStringList> viewerSheetRows(const QByteArray& bytes);
inline constexpr int kViewerMaxSheetRows = 300;

} // namespace zerya::ui
