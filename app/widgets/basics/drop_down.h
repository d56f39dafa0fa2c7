#pragma once

// A drop-down for forms inside scrolling pages: the wheel scrolls the page
// instead of silently changing the value under the pointer.

#include <QComboBox>
#include <QWheelEvent>

namespace zerya::ui {

class DropDown : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace zerya::ui
