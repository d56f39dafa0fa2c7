#pragma once

// Empties a layout before it is filled again. Its widgets leave the widget
// tree at once, so lookups no longer see them, and are deleted once the
// event that may have come from one of them is over; inner layouts are
// emptied the same way.

class QLayout;

namespace zerya::ui {

void clearLayout(QLayout* layout);

} // namespace zerya::ui
