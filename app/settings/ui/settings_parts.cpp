/*
 * Builds the widgets that settings pages are put together from: a tinted notice, wrapped labels, a
 * page with its bar and a scrolling column. settingsPage lays out an empty page and hands back a
 * column layout, which can in turn be given to scrollingColumn as its `body` to get the layout of
 * a scrolled column. What these functions create belongs to the Qt parent passed in.
 */
#include "settings/ui/settings_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui::settings {

NoticeBox::NoticeBox(const QString& icon, const QColor& colour, const QString& text, QWidget* parent)
    : QFrame(parent)
{
    QColor tint = colour;
    tint.setAlphaF(0.10);
    setObjectName(QStringLiteral("noticeBox"));
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would
    // also draw the border round the icon and the text.
    setStyleSheet(QStringLiteral("QFrame#noticeBox{background:%1;border:1px solid %2;border-radius:%3px;}")
                      .arg(theme::css(tint), theme::css(colour))
                      .arg(theme::radius::l));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    row->setSpacing(theme::space::m);
    auto* glyph = new QLabel(this);
    icons::setGlyph(glyph, icon, colour, 20);
    row->addWidget(glyph, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    // Comes last, since it writes to m_text and also decides whether the box starts hidden.
    setText(text);
}

void NoticeBox::setText(const QString& text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString NoticeBox::text() const
{
    return m_text->text();
}

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

QLabel* wrappedText(const QString& text, QWidget* parent, int pixelSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QVBoxLayout* scrollingColumn(QWidget* owner, QVBoxLayout* body, QWidget** content)
{
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* column = new QWidget(scroll);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);
    // Scrolls what readableColumn returns; the returned layout and `content` still refer to the
    // inner column.
    scroll->setWidget(readableColumn(column, scroll));
    body->addWidget(scroll, 1);
    if (content)
        *content = column;
    return v;
}

// The page must not have a layout yet, since Qt installs only one per widget. `body` must not be
// null, unlike the `content` of scrollingColumn; an empty onBack makes the back button do nothing.
ZeryaAppBar* settingsPage(const QString& title, std::function<void()> onBack, QWidget* page, QVBoxLayout** body)
{
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(title, {}, nullptr, true, page);
    bar->setObjectName(QStringLiteral("settingsAppBar"));
    QObject::connect(bar, &ZeryaAppBar::backRequested, page, [onBack] {
        if (onBack)
            onBack();
    });
    lay->addWidget(bar);
    // A layout of its own keeps the bar out of the callers' column, so a widget inserted at index
    // 0 still lands below the bar.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    lay->addLayout(column, 1);
    *body = column;
    return bar;
}

QLabel* centredNotice(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("centredNotice"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace zerya::ui::settings
