/*
 * Builds the pieces a reference-list screen is put together from, and keeps no state between
 * calls. The parent passed in owns each new widget, so callers hold the returned pointers only to
 * fill or connect them. A screen takes the bar first, then a scrolling column, and puts its rows
 * in a layout that clearRows empties before each redraw. Colours come in two kinds: a plain QColor
 * is painted once, while a ThemeColour is a function handed to ZeryaTheme, which works it out
 * again when the theme changes.
 */
#include "catalogue/ui/list_screen_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui::listparts {

void addAppBar(QVBoxLayout* root, QWidget* screen, const QString& title, const ReferenceListDeps& deps)
{
    auto* bar = new ZeryaAppBar(title, {}, nullptr, deps.showBack, screen);
    // The callback is copied into the connection, so `deps` need not outlive this call. With
    // `screen` as the context object, Qt drops the connection when the screen is destroyed. An
    // empty onBack makes the arrow do nothing.
    QObject::connect(bar, &ZeryaAppBar::backRequested, screen, [onBack = deps.onBack] {
        if (onBack)
            onBack();
    });
    root->addWidget(bar);
}

QLabel* centredText(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* note(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

ScrollColumn scrollColumn(QWidget* parent, const QString& objectName)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(objectName);
    auto* column = new QVBoxLayout(inner);
    // Room for the floating button.
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l,
                               theme::space::fabRoom + theme::space::xxs);
    // The scroll area holds what readableColumn returns around `inner`, so content must go in
    // through the returned layout: adding a widget there moves it under `inner`, whatever parent
    // it was created with.
    scroll->setWidget(readableColumn(inner, scroll));
    return {scroll, column};
}

void clearRows(QVBoxLayout* rows)
{
    // takeAt hands over the layout item but not its widget, so the two are freed separately: the
    // item at once, the widget when control is back in the event loop.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that redraws may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QPushButton* floatingAdd(QGridLayout* grid, QWidget* parent, const QString& label, const QString& objectName)
{
    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), label, parent);
    add->setObjectName(objectName);
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(grid, add);
    return add;
}

QToolButton* rowButton(QStringView glyph, const QColor& colour, const QString& tooltip, const QString& objectName,
                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(glyph, colour, 20));
    button->setAutoRaise(true);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    return button;
}

QToolButton* editButton(const QString& tooltip, const QString& objectName, QWidget* parent)
{
    QToolButton* button = rowButton(u"edit", theme::ZeryaTheme::current().primary, tooltip, objectName, parent);
    // An icon is drawn in one fixed colour, so rowButton's result alone would keep the old primary
    // colour after a theme change; this callback draws it again.
    theme::ZeryaTheme::follow(button, [button] {
        button->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().primary, 20));
    });
    return button;
}

QColor disabledText(const theme::ThemeData& look)
{
    return look.palette().color(QPalette::Disabled, QPalette::Text);
}

void themedGlyph(QLabel* label, QStringView glyph, ThemeColour colour, int size)
{
    // The glyph name is copied into a QString because the callback runs again later, when the
    // characters behind the view may be gone.
    theme::ZeryaTheme::follow(label, [label, name = glyph.toString(), colour = std::move(colour), size] {
        icons::setGlyph(label, name, colour(theme::ZeryaTheme::current()), size);
    });
}

namespace {

QString listPartsBadgeCss(const QColor& background, const QColor& foreground, int size)
{
    // Half the side as corner radius turns the square label into a disc: a size of 40 gives 20px.
    return QStringLiteral("background: %1; color: %2; border-radius: %3px; font-weight: 600; font-size: %4px;")
        .arg(theme::css(background), theme::css(foreground))
        .arg(size / 2)
        .arg(theme::text::caption);
}

} // namespace

QLabel* roundBadge(QStringView glyph, const QString& text, const QColor& foreground, ThemeColour background,
                   QWidget* parent, int size)
{
    // The plain overload builds the badge in the present theme's colour, then the style callback
    // replaces only the style sheet. The call must come before `background` is moved into the
    // callback. The glyph keeps `foreground` in every theme.
    QLabel* badge = roundBadge(glyph, text, foreground, background(theme::ZeryaTheme::current()), parent, size);
    theme::ZeryaTheme::styleWith(badge, [foreground, background = std::move(background), size](const theme::ThemeData& t) {
        return listPartsBadgeCss(background(t), foreground, size);
    });
    return badge;
}

QLabel* roundBadge(QStringView glyph, const QString& text, const QColor& foreground, const QColor& background,
                   QWidget* parent, int size)
{
    auto* badge = new QLabel(parent);
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(listPartsBadgeCss(background, foreground, size));
    // A glyph takes 11/20 of the disc, so 40 gives 22. The multiplication comes first because 11 /
    // 20 alone is 0 in integers.
    if (glyph.isEmpty())
        badge->setText(text);
    else
        icons::setGlyph(badge, glyph, foreground, size * 11 / 20);
    // setGlyph sizes the label to the glyph: the disc keeps its own size.
    badge->setFixedSize(size, size);
    return badge;
}

QLineEdit* dialogField(QVBoxLayout* layout, QWidget* dialog, const QString& label, const QString& hint,
                       const QString& objectName, const QString& help)
{
    auto* caption = new QLabel(label, dialog);
    theme::ZeryaTheme::setTextRole(caption, theme::TextRole::caption);
    layout->addWidget(caption);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setMinimumWidth(280);
    layout->addWidget(field);
    // The help line's object name is derived from the field's: "paymentModeDosra" gives
    // "paymentModeDosraHelp".
    if (!help.isEmpty())
        layout->addWidget(note(help, objectName + QStringLiteral("Help"), dialog));
    return field;
}

QPushButton* filledRedAction(QWidget* dialog, const QString& label, const QString& objectName)
{
    auto* button = new QPushButton(label, dialog);
    button->setObjectName(objectName);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter typed in a
    // field could then press this one.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                         " padding: %4px %5px; font-weight: 600; }")
                              .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                              .arg(theme::radius::m)
                              .arg(theme::space::s)
                              .arg(theme::space::l));
    return button;
}

} // namespace zerya::ui::listparts
