#pragma once

// A multi-line field as tall as its text: it grows with each line from
// `minLines` to `maxLines` (0: without limit), then scrolls.

#include "common/theme/zerya_theme.h"

class QPlainTextEdit;

namespace zerya::ui {

// `padding` pixels are added to the frame and the document's margins.
void growWithLines(QPlainTextEdit* edit, int minLines, int maxLines, int padding = theme::space::xs);

} // namespace zerya::ui
