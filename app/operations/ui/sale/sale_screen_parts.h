#pragma once

// The counter sale screen's sections, built once (sale_screen_parts.cpp),
// and the small pieces they and the screen's drawing share.

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace zerya::ui {

QFrame* saleScreenBox(QWidget* parent, const QString& name);
QLabel* saleScreenLabel(const QString& text, QWidget* parent, const QString& name = {});

} // namespace zerya::ui
