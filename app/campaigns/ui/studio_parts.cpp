/*
 * Builds the widgets a studio screen is assembled from: the page frame, step headings, hint and
 * error lines, themed icons, card frames and the busy ring of a button. studioPage comes first, as
 * it hands back the column and the page widget that the other pieces are added to and parented on.
 * The functions keep no state of their own, and Qt's parent ownership frees what they create.
 * Pieces whose colours depend on the theme hand ZeryaTheme a callback instead of setting a colour
 * once.
 */
#include "campaigns/ui/studio_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include "widgets/basics/material_icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

StudioPage studioPage(QWidget* screen, const QString& title, bool showBack, const std::function<void()>& onBack,
                      int spacing)
{
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(title, {}, nullptr, showBack, screen);
    // An empty onBack is left unconnected, because calling an empty std::function when the arrow
    // is pressed would throw.
    if (onBack)
        QObject::connect(bar, &ZeryaAppBar::backRequested, screen, onBack);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    StudioPage out;
    out.page = new QWidget(scroll);
    out.column = new QVBoxLayout(out.page);
    out.column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    out.column->setSpacing(spacing);
    // The scroll area receives what readableColumn makes of the page, so callers must add their
    // widgets to out.column and not to the scroll area.
    scroll->setWidget(readableColumn(out.page, scroll));
    layout->addWidget(scroll, 1);
    return out;
}

QWidget* studioStep(const QString& number, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, theme::space::l, 0, theme::space::xs);
    layout->setSpacing(theme::space::s);
    // An empty number gives a heading without a disc, for a section that is not a step.
    if (!number.isEmpty()) {
        auto* disc = new QLabel(number, row);
        disc->setAlignment(Qt::AlignCenter);
        constexpr int kDisc = 22;
        disc->setFixedSize(kDisc, kDisc);
        // Half the side as radius turns the square into a circle: 22 / 2 = 11 px.
        disc->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: %4px; "
                                           "font-weight: 700;")
                                .arg(theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
                                .arg(kDisc / 2)
                                .arg(theme::text::hint));
        layout->addWidget(disc);
    }
    auto* label = new QLabel(title.toUpper(), row);
    label->setObjectName(QStringLiteral("stepTitle"));
    label->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: 1px;").arg(theme::text::hint));
    layout->addWidget(label, 1);
    return row;
}

QLabel* studioNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

QLabel* studioErrorLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    label->hide();
    return label;
}

// Can be called at each redraw with the current error: an empty text both clears the line and
// hides it, so it takes no room.
void setStudioError(QLabel* line, const QString& text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

void studioIcon(QAbstractButton* button, QStringView glyph, int size, QColor theme::ThemeData::*colour)
{
    // The callback runs again long after this call, so it keeps its own QString: a QStringView
    // does not own its characters. The pointer to member is applied to the current theme at each
    // run, which is how the colour changes with it.
    theme::ZeryaTheme::follow(button, [button, glyph = glyph.toString(), size, colour] {
        button->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().*colour, size));
    });
}

void studioIcon(QAction* action, QStringView glyph, int size, QColor theme::ThemeData::*colour)
{
    theme::ZeryaTheme::follow(action, [action, glyph = glyph.toString(), size, colour] {
        action->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().*colour, size));
    });
}

void studioGlyph(QLabel* label, QStringView glyph, int size, QColor theme::ThemeData::*colour)
{
    theme::ZeryaTheme::follow(label, [label, glyph = glyph.toString(), size, colour] {
        icons::setGlyph(label, glyph, theme::ZeryaTheme::current().*colour, size);
    });
}

void studioCardStyle(QWidget* card, const QString& name, int radius)
{
    // The rule selects by object name so that the border does not spread to the card's children.
    // The card must therefore carry exactly this name.
    theme::ZeryaTheme::styleWith(card, [name, radius](const theme::ThemeData& t) {
        return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(name, theme::css(t.surface), theme::css(t.divider))
            .arg(radius);
    });
}

ProgressRing* studioButtonRing(QPushButton* button)
{
    // The layout belongs to the button itself, which puts the ring over its left edge without
    // moving the text. A widget holds one layout, so the button must not have another. The ring
    // starts hidden and its owner shows it while work is running.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(theme::space::l, 0, 0, 0);
    auto* ring = new ProgressRing(16, 2, button);
    ring->setObjectName(QStringLiteral("busyRing"));
    ring->setColor(theme::onBrandRed());
    layout->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    ring->hide();
    return ring;
}

} // namespace zerya::ui
