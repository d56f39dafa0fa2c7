/*
 * Answers print calls on the messenger and leaves the PDF work to a library's function table,
 * fetched on first need. A printPdf call is checked and its document opened inside the handler;
 * the print is queued to the event loop, which then sends the reply. The handler and the queued
 * step share the window hold and the panel, so both outlive installPrintChannel. The table's print
 * function asks the panel, and SystemPrintPanel answers by going back to the same table.
 */
#include "print_channel.h"

#include "print_library.h"

#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace zerya::host {

namespace {

using channel::MethodCall;
using channel::MethodResponder;

const QString kBadArgs = QStringLiteral("bad_args");
const QString kBadPdf = QStringLiteral("bad_pdf");
const QString kNoOp = QStringLiteral("no_op");
const QString kNoOpMessage = QStringLiteral("Opération d'impression impossible");

// QPointer turns null when the window is destroyed, so a print still queued by then gets no parent
// instead of a dangling one.
struct WindowHold {
    QPointer<QWidget> window;
};

// libzerya_print.so, opened once beside the program; null when it cannot
// be, which is told once.
const PrintFunctions* printLibrary()
{
    // A null result is kept as well: once the load has failed, later calls get null without
    // another try or message.
    static const PrintFunctions* const functions = []() -> const PrintFunctions* {
        QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libzerya_print.so")));
        // Never unloaded: the functions handed out stay valid for the process.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        // resolve loads the library itself, so a missing file and a missing symbol both end in the
        // null branch.
        const auto entry = reinterpret_cast<decltype(&zerya_print_functions)>(library.resolve("zerya_print_functions"));
        if (!entry) {
            std::fprintf(stderr, "zerya : bibliothèque %s indisponible : %s\n", qPrintable(library.fileName()),
                         qPrintable(library.errorString()));
            return nullptr;
        }
        return entry();
    }();
    return functions;
}

void handlePrintPdf(const QVariant& arguments, const MethodResponder& responder,
                    const std::shared_ptr<WindowHold>& hold, const std::shared_ptr<PrintPanel>& panel)
{
    if (arguments.typeId() != QMetaType::QVariantMap) {
        responder.error(kBadArgs, QStringLiteral("Arguments manquants"));
        return;
    }
    const QVariantMap args = arguments.toMap();
    const QVariant jobValue = args.value(QStringLiteral("jobName"));
    const QString jobName =
        jobValue.typeId() == QMetaType::QString ? jobValue.toString() : QStringLiteral("Document");

    const QString badPdf = QStringLiteral("PDF illisible ou introuvable");
    QByteArray data;
    const QVariant bytes = args.value(QStringLiteral("bytes"));
    const QVariant path = args.value(QStringLiteral("path"));
    // Bytes win over a path when both are given; an empty byte array still counts as bytes and the
    // path is not read.
    if (bytes.typeId() == QMetaType::QByteArray) {
        data = bytes.toByteArray();
    } else if (path.typeId() == QMetaType::QString) {
        QFile file(QUrl::fromLocalFile(path.toString()).toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            responder.error(kBadPdf, badPdf);
            return;
        }
        data = file.readAll();
    } else {
        responder.error(kBadPdf, badPdf);
        return;
    }

    // Without the print library no print operation can be made.
    const PrintFunctions* print = printLibrary();
    if (!print) {
        responder.error(kNoOp, kNoOpMessage);
        return;
    }
    // Opened before the queued step so that bad_pdf is answered without a panel; the shared
    // pointer then keeps the document alive until the print is over.
    std::shared_ptr<PrintablePdf> pdf = print->open(std::move(data));
    if (!pdf) {
        responder.error(kBadPdf, badPdf);
        return;
    }

    // The print panel is modal: run it from the event loop, after this call
    // has returned, and reply from there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [print, pdf, jobName, hold, panel, responder] {
            QWidget* window = hold->window.data();
            // No value answers no_op; true and false both go back as a success, false covering a
            // cancelled panel.
            const std::optional<bool> printed = print->print(*pdf, jobName, window, *panel);
            if (!printed)
                responder.error(kNoOp, kNoOpMessage);
            else
                responder.success(*printed);
        },
        Qt::QueuedConnection);
}

} // namespace

// Asked by the print library's operation only, once it is loaded.
bool SystemPrintPanel::confirm(QPrinter& printer, int pageCount, QWidget* parent)
{
    // Without the library the answer is false, which the caller cannot tell from a cancel.
    const PrintFunctions* print = printLibrary();
    return print && print->confirmInSystemDialog(printer, pageCount, parent);
}

void installPrintChannel(channel::BinaryMessenger& messenger, QWidget* window, std::shared_ptr<PrintPanel> panel)
{
    auto hold = std::make_shared<WindowHold>();
    hold->window = window;
    const channel::MethodChannel printChannel(&messenger, QString::fromLatin1(channel::kPrintChannel));
    printChannel.setMethodCallHandler([hold, panel](const MethodCall& call, MethodResponder responder) {
        if (call.method == u"warmup") {
            // Loads the print back-end now rather than on the first print.
            if (const PrintFunctions* print = printLibrary())
                print->warmUp();
            // True even when the library is missing: printPdf is where its absence is reported, as
            // no_op.
            responder.success(true);
            return;
        }
        if (call.method != u"printPdf") {
            responder.notImplemented();
            return;
        }
        handlePrintPdf(call.arguments, responder, hold, panel);
    });
}

} // namespace zerya::host
