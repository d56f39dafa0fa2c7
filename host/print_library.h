#pragma once

// What libzerya_print.so, the only code of the host linking Qt Pdf and Qt
// Print Support, gives through its one C entry point. The host opens it from
// beside the program at the print channel's "warmup" (sent after the first
// frames) or at the first print, so that the start loads neither.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace zerya::host {

class PrintPanel;
// A PDF opened for printing, with its bytes; made and read inside the library.
struct PrintablePdf;

struct PrintFunctions {
    // Loads the print back-end now rather than on the first print.
    void (*warmUp)();
    // Null when the bytes are not a readable PDF.
    std::shared_ptr<PrintablePdf> (*open)(QByteArray data);
    // Asks the panel, then prints; nullopt: no print operation can be made
    // from this document.
    std::optional<bool> (*print)(PrintablePdf& pdf, const QString& jobName, QWidget* parent, PrintPanel& panel);
    // The system print dialog; false when cancelled.
    bool (*confirmInSystemDialog)(QPrinter& printer, int pageCount, QWidget* parent);
};

} // namespace zerya::host

extern "C" const zerya::host::PrintFunctions* zerya_print_functions();
