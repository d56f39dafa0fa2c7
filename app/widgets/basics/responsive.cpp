#include "widgets/basics/responsive.h"

#include <QWidget>

#include <cmath>

namespace zerya::ui {

bool Responsive::isWide(double width)
{
    return !std::isnan(width) && width >= kWideWidth;
}

bool Responsive::isWide(const QWidget* context)
{
    if (!context)
        return false;
    // The application's window, also from inside a sheet or dialog over it.
    const QWidget* window = context->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return isWide(static_cast<double>(window->width()));
}

} // namespace zerya::ui
