#pragma once

// Every label of the application shows its text as plain text unless it
// asks for rich text itself (setTextFormat(Qt::RichText), its inserted texts
// escaped with toHtmlEscaped): a contact's name, a message or a product name
// that looks like HTML ("<img src=…>") is shown as typed, never rendered.
// A label still at Qt::AutoText is turned to Qt::PlainText when it is
// polished, before it is first measured or drawn.
//
// Installed on the application as soon as it exists, for every program that
// links the library; installing again does nothing.

class QCoreApplication;

namespace zerya::widgets {

void installPlainLabels(QCoreApplication* app);

} // namespace zerya::widgets
