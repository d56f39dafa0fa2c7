#pragma once

// Host side of the print channel: "warmup" and "printPdf" (PDF bytes or a
// file path, and a job name), printed through the system print dialog. The
// printing itself (Qt Pdf, Qt Print Support) is libzerya_print.so's
// (print_library.h), opened at the first of those calls.

#include <memory>

class QPrinter;
class QWidget;

namespace zerya::channel {
class BinaryMessenger;
}

namespace zerya::host {

// The system print dialog, behind a seam so tests can confirm or cancel it.
class PrintPanel {
public:
    virtual ~PrintPanel() = default;
    // Lets the user choose the printer and pages; false when cancelled.
    virtual bool confirm(QPrinter& printer, int pageCount, QWidget* parent) = 0;
};

class SystemPrintPanel final : public PrintPanel {
public:
    bool confirm(QPrinter& printer, int pageCount, QWidget* parent) override;
};

// Serves "org.morvane.zerya/print" on the messenger for the life of the
// messenger. The window is only held weakly, as the parent of the panels.
void installPrintChannel(channel::BinaryMessenger& messenger, QWidget* window,
                         std::shared_ptr<PrintPanel> panel = std::make_shared<SystemPrintPanel>());

} // namespace zerya::host
