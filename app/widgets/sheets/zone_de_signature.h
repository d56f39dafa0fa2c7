#pragma once

// Signatures and stamps: a dialog in which the user draws one with the
// mouse or a pen, handed back as a PNG with a transparent background, and
// the removal of the plain background of a picture picked from a file.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPainter;
class QPushButton;

namespace zerya::ui {

using SignatureStroke = QList<QPointF>;

// Paints the strokes (ink 1A237E, 2.6 wide, rounded); a stroke of one point
// is a dot. Used for the screen and for the exported picture alike.
void peindreLesTraits(QPainter& painter, const QList<SignatureStroke>& strokes);

// The white area that takes the presses; points are relative to its top left.
class ZoneDeSignature : public QWidget {
    Q_OBJECT
public:
    explicit ZoneDeSignature(QWidget* parent = nullptr);

    const QList<SignatureStroke>& strokes() const { return m_strokes; }
    void clear();
    // The strokes alone on a transparent picture of twice the area's size.
    QImage picture() const;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<SignatureStroke> m_strokes;
    bool m_drawing = false;
};

// Objects: "signatureArea", "signatureClear", "signatureCancel", "signatureUse".
class PaveSignatureDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaveSignatureDialog(QWidget* parent = nullptr);

    ZoneDeSignature* area() const { return m_area; }
    // The PNG bytes once "Utiliser cette signature" accepted the dialog.
    const QByteArray& png() const { return m_png; }

private:
    void refresh();
    void use();

    ZoneDeSignature* m_area = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_use = nullptr;
    QByteArray m_png;
};

// The PNG of the drawn signature, none when the dialog is cancelled or dismissed.
QCoro::Task<std::optional<QByteArray>> dessinerUneSignature(QWidget* context);

// The picture as a PNG whose background (the average colour of its four
// corners) became transparent; the input itself when the picture is too
// small, cannot be read, or any step fails.
QByteArray detourerLeFond(const QByteArray& encoded);

} // namespace zerya::ui
