/*
 * Builds a styled frame whose column holds a title, an optional text and the content widget handed
 * in, which becomes a child of the frame and is deleted with it.
 */
#include "dashboard/ui/sections/section.h"

#include "dashboard/ui/sections/section_parts.h"

namespace zerya::dashboard::sections {

using namespace parts;

Section::Section(const QString& title, const QString& text, QWidget* content, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dashboardSection"));
    setProperty("title", title);
    setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(this, [](const ThemeData& t) {
        // The name in the selector keeps the border to this frame: QLabel is a QFrame too, so a
        // bare QFrame rule would also box in the labels.
        return QStringLiteral("QFrame#dashboardSection { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(theme::css(t.surface), theme::css(t.divider));
    });
    QVBoxLayout* column = dsColumn(this);
    column->setContentsMargins(theme::space::roomy, theme::space::m, theme::space::roomy, theme::space::roomy);
    QLabel* heading = dsLabel(title, 15, 700, this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    if (!text.isEmpty()) {
        column->addSpacing(theme::space::xxs);
        QLabel* under = dsLabel(text, 12, 400, this, DsTone::hint);
        under->setObjectName(QStringLiteral("sectionText"));
        column->addWidget(under);
    }
    column->addSpacing(theme::space::m);
    // Null content is allowed and leaves a card with its heading only.
    if (content) {
        content->setParent(this);
        column->addWidget(content);
    }
}

} // namespace zerya::dashboard::sections
