#pragma once

// The product's logo (assets/logo/zerya_icon_bulle.svg) in a square.

#include <QWidget>

namespace zerya::ui {

class ZeryaLogo : public QWidget {
    Q_OBJECT
public:
    // The resource holding the logo.
    static QString assetPath();

    explicit ZeryaLogo(qreal size, QWidget* parent = nullptr);
    qreal logoSize() const { return m_size; }

    // The logo drawn into a square picture (transparent if the asset is missing).
    static QPixmap pixmap(qreal size, qreal devicePixelRatio = 0);
    // True when the asset is present and readable.
    static bool assetValid();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

} // namespace zerya::ui
