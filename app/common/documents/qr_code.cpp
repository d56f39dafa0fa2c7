/*
 * Turns text into a grid of dark and light modules through libqrencode, and paints such a grid as
 * one filled vector path. Encoding goes through a pair of library functions that is looked up once
 * and then shared; painting needs just the finished grid, not the library.
 */
#include "common/documents/qr_code.h"

#include "base/native_library.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>
#include <optional>

namespace zerya::documents {

namespace {

// libqrencode's two functions, from the library opened at the first code;
// none when it is missing (no code is then drawn).
struct Qrencode {
    decltype(&QRcode_encodeData) encodeData = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const Qrencode* qrencode()
{
    // The static runs the lookup once, even with several threads calling, and remembers a failure
    // too: later calls then return null without trying again.
    static const std::optional<Qrencode> functions = []() -> std::optional<Qrencode> {
        NativeLibrary library(QStringLiteral("libqrencode.so.4"));
        Qrencode q;
        if (!library.resolveInto(q.encodeData, "QRcode_encodeData") || !library.resolveInto(q.free, "QRcode_free"))
            return std::nullopt;
        return q;
    }();
    return functions ? &*functions : nullptr;
}

} // namespace

std::optional<QrCode> encodeQr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const Qrencode* library = qrencode();
    if (!library)
        return std::nullopt;
    // Version 0 lets the library pick the smallest symbol that fits. The deleter gives the result
    // back to the library that allocated it, on every return below.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        library->encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                            0, QR_ECLEVEL_H),
        library->free);
    if (!encoded)
        return std::nullopt;
    QrCode code;
    code.size = encoded->width;
    code.dark.resize(static_cast<size_t>(code.size) * static_cast<size_t>(code.size));
    // The lowest bit of each byte is the module's colour; the other bits tell its role and are
    // masked off.
    for (size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = static_cast<char>(encoded->data[i] & 1);
    return code;
}

void paintQr(QPainter& painter, const QrCode& code, const QRectF& box, const QColor& color)
{
    if (code.size <= 0)
        return;
    const double module = std::min(box.width(), box.height()) / code.size;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < code.size; ++y) {
        int x = 0;
        while (x < code.size) {
            if (!code.isDark(x, y)) {
                ++x;
                continue;
            }
            // A row of dark, dark, light, dark gives two rectangles, two modules wide and one.
            const int start = x;
            while (x < code.size && code.isDark(x, y))
                ++x;
            path.addRect(QRectF(box.left() + start * module, box.top() + y * module, (x - start) * module, module));
        }
    }
    painter.fillPath(path, color);
}

} // namespace zerya::documents
