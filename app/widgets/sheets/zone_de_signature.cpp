/*
 * Turns mouse strokes into a signature PNG with a transparent background, and separately clears
 * the plain background of an existing picture. Presses and moves grow a list of strokes, and
 * changed() then lets the dialog switch its buttons on or off. Screen and export go through one
 * painting function, so both show the same ink. On acceptance the dialog stores the PNG, which the
 * coroutine copies out as its result.
 */
#include "widgets/sheets/zone_de_signature.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/alert_dialog.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr qreal kSignaturePen = 2.6;
constexpr qreal kSignatureDot = 1.4;
constexpr int kSignatureWidth = 420;
constexpr int kSignatureHeight = 190;
constexpr qreal kSignatureScale = 2;

// Twelve is the smallest side on which two corner squares of 6 do not overlap: they take pixels 0
// to 5 and 6 to 11.
constexpr int kDetourMinSide = 11; // this or less: nothing to gain
constexpr int kDetourCorner = 6;
constexpr double kDetourClear = 30;  // this close to the background: transparent
constexpr double kDetourKeep = 60;   // this far or more: untouched

// An empty array means failure: use() then keeps the dialog open, and detourerLeFond() returns its
// input.
QByteArray signaturePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

// Works in the area's own coordinates; a caller that wants another size scales the painter first,
// as picture() does.
void peindreLesTraits(QPainter& painter, const QList<SignatureStroke>& strokes)
{
    QPen pen(theme::signatureInk(), kSignaturePen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SignatureStroke& stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        if (stroke.size() == 1) {
            // A path of one point has no line to draw. With radius 1.4 and a pen 2.6 wide, the ink
            // runs from 0.1 to 2.7 around the point and looks like a full dot.
            painter.drawEllipse(stroke.first(), kSignatureDot, kSignatureDot);
            continue;
        }
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------

ZoneDeSignature::ZoneDeSignature(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signatureArea"));
    setFixedHeight(kSignatureHeight);
    setCursor(Qt::CrossCursor);
}

void ZoneDeSignature::clear()
{
    m_strokes.clear();
    m_drawing = false;
    update();
    emit changed();
}

QImage ZoneDeSignature::picture() const
{
    // An area of 420 by 190 gives a picture of 840 by 380 pixels.
    const QSize size(qRound(width() * kSignatureScale), qRound(height() * kSignatureScale));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kSignatureScale, kSignatureScale);
    peindreLesTraits(painter, m_strokes);
    painter.end();
    return image;
}

void ZoneDeSignature::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 pixel border on pixel centres, so it stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, theme::radius::m, theme::radius::m);
    painter.fillPath(outline, Qt::white); // paper, whatever the theme
    painter.save();
    painter.setClipPath(outline);
    peindreLesTraits(painter, m_strokes);
    // Lifts the clip before the border is drawn, as it would cut off the outer half of that line.
    painter.restore();
    QColor border = theme::ZeryaTheme::current().hint;
    border.setAlphaF(0.4);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}

void ZoneDeSignature::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_drawing = true;
    m_strokes.append(SignatureStroke{event->position()});
    update();
    emit changed();
}

void ZoneDeSignature::mouseMoveEvent(QMouseEvent* event)
{
    // After clear() in mid-drag, moves are ignored until the next press. Qt keeps sending moves
    // when the mouse leaves the pressed widget, so stored points can lie outside the area.
    if (!m_drawing || m_strokes.isEmpty())
        return QWidget::mouseMoveEvent(event);
    m_strokes.last().append(event->position());
    update();
    emit changed();
}

void ZoneDeSignature::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_drawing = false;
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

PaveSignatureDialog::PaveSignatureDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("signatureDialog"));
    const QString title = QStringLiteral("Signer en dessinant");
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::m);
    auto* heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    heading->setFont(f);
    column->addWidget(heading);

    auto* hint = new QLabel(QStringLiteral("Dessinez la signature au doigt ou à la souris."), this);
    hint->setObjectName(QStringLiteral("signatureHint"));
    theme::ZeryaTheme::setTextRole(hint, theme::TextRole::hint);
    column->addWidget(hint);
    column->addSpacing(theme::space::s);

    m_area = new ZoneDeSignature(this);
    int width = kSignatureWidth;
    // Keeps 80 pixels of the parent window free, but never goes below 120: a window 400 wide gives
    // 320, one 150 wide gives 120.
    if (parent && parent->window())
        width = std::max(120, std::min(width, parent->window()->width() - 80));
    m_area->setFixedWidth(width);
    column->addWidget(m_area);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_clear = addDialogAction(actions, this, QStringLiteral("signatureClear"), QStringLiteral("Effacer"));
    auto* cancel = addDialogAction(actions, this, QStringLiteral("signatureCancel"), QStringLiteral("Annuler"));
    m_use = new QPushButton(QStringLiteral("Utiliser cette signature"), this);
    m_use->setObjectName(QStringLiteral("signatureUse"));
    m_use->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(m_use);
    actions->addWidget(m_use);
    column->addLayout(actions);

    connect(m_area, &ZoneDeSignature::changed, this, &PaveSignatureDialog::refresh);
    connect(m_clear, &QPushButton::clicked, m_area, &ZoneDeSignature::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_use, &QPushButton::clicked, this, &PaveSignatureDialog::use);
    // No change has been signalled yet, so this call is what disables both buttons at the start.
    refresh();
}

void PaveSignatureDialog::refresh()
{
    const bool drawn = !m_area->strokes().isEmpty();
    m_clear->setEnabled(drawn);
    m_use->setEnabled(drawn);
}

void PaveSignatureDialog::use()
{
    if (m_area->strokes().isEmpty())
        return;
    QByteArray png = signaturePng(m_area->picture());
    if (png.isEmpty())
        return; // stays open
    // Set before accept(), because the callback in dessinerUneSignature() reads png() when it gets
    // the Accepted code.
    m_png = std::move(png);
    accept();
}

QCoro::Task<std::optional<QByteArray>> dessinerUneSignature(QWidget* context)
{
    auto* dialog = new PaveSignatureDialog(context ? context->window() : nullptr);
    // Filled by reference from the callback, so it must outlive it. Any code but Accepted leaves
    // it empty.
    std::optional<QByteArray> result;
    std::function<void(int)> read = [dialog, &result](int code) {
        if (code == QDialog::Accepted && !dialog->png().isEmpty())
            result = dialog->png();
    };
    co_await runAlertDialog(dialog, std::move(read));
    co_return result;
}

// ---------------------------------------------------------------------------

QByteArray detourerLeFond(const QByteArray& encoded)
{
    try {
        QBuffer source;
        source.setData(encoded);
        if (!source.open(QIODevice::ReadOnly))
            return encoded;
        QImageReader reader(&source);
        const QImage first = reader.read(); // the first frame of an animation
        if (first.isNull() || first.width() <= kDetourMinSide || first.height() <= kDetourMinSide)
            return encoded;
        // This format stores red, green, blue and alpha as bytes in that order on any machine, not
        // premultiplied, so alpha can change alone.
        QImage image = first.convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull())
            return encoded;
        const int w = image.width();
        const int h = image.height();

        // Four squares of 36 pixels give 144 samples, so the divisor is never zero. Alpha plays no
        // part in the average.
        double red = 0, green = 0, blue = 0;
        int counted = 0;
        const QPoint corners[] = {{0, 0}, {w - kDetourCorner, 0}, {0, h - kDetourCorner},
                                  {w - kDetourCorner, h - kDetourCorner}};
        for (const QPoint& corner : corners) {
            for (int y = corner.y(); y < corner.y() + kDetourCorner; ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = corner.x(); x < corner.x() + kDetourCorner; ++x) {
                    red += line[x * 4];
                    green += line[x * 4 + 1];
                    blue += line[x * 4 + 2];
                    ++counted;
                }
            }
        }
        red /= counted;
        green /= counted;
        blue /= counted;

        // Tests every pixel, not just those joined to the edge, so background-coloured patches
        // inside the subject clear too.
        for (int y = 0; y < h; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                uchar* px = line + x * 4;
                const double distance = std::hypot(px[0] - red, px[1] - green, px[2] - blue);
                if (distance >= kDetourKeep)
                    continue;
                // Between the limits alpha rises in a straight line. On white, a grey of 229 lies
                // about 45 away, so alpha 255 becomes 128. Dividing by kDetourClear fits because
                // the ramp from 30 to 60 is itself 30 wide; if one limit changes, the divisor must
                // follow.
                if (distance <= kDetourClear)
                    px[3] = 0;
                else
                    px[3] = static_cast<uchar>(std::round(px[3] * (distance - kDetourClear) / kDetourClear));
            }
        }
        QByteArray png = signaturePng(image);
        return png.isEmpty() ? encoded : png;
    } catch (...) {
        return encoded;
    }
}

} // namespace zerya::ui
