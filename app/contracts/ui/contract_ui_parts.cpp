/*
 * Gives the contract screens their muted text, themed icons and list row. Theme colours are read
 * inside callbacks registered with ZeryaTheme, so they are looked up again when the theme changes.
 * ContractRow builds on these helpers, and its face is a layout of labels inside a button without
 * text of its own.
 */
#include "contracts/ui/contract_ui_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

void setContractHint(QWidget* label, int px)
{
    // The standard hint size goes through the shared text role; another size, such as
    // theme::text::label, needs a style of its own with colour and size.
    if (px == theme::text::hint) {
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        return;
    }
    theme::ZeryaTheme::styleWith(label, [px](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(px);
    });
}

// The colour is passed as a pointer to a member of ThemeData, so each run reads it from the theme
// then current. The glyph is copied to a QString because a view could dangle by the time the
// callback runs again.
void setContractIcon(QAbstractButton* button, QStringView glyph, int size, QColor theme::ThemeData::*colour)
{
    theme::ZeryaTheme::follow(button, [button, glyph = glyph.toString(), size, colour] {
        button->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().*colour, size));
    });
}

void setContractIcon(QAction* action, QStringView glyph, int size, QColor theme::ThemeData::*colour)
{
    theme::ZeryaTheme::follow(action, [action, glyph = glyph.toString(), size, colour] {
        action->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().*colour, size));
    });
}

ContractRow::ContractRow(const QString& objectName, QStringView icon, const QColor& iconColor, const QString& title,
                         const QString& subtitle, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;padding:0;}"
                              "QPushButton:hover{background:%1;}")
            .arg(theme::css(t.divider));
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* glyph = new QLabel(this);
    theme::ZeryaTheme::follow(glyph, [glyph, icon = icon.toString(), iconColor] {
        glyph->setPixmap(
            icons::pixmap(icon, iconColor.isValid() ? iconColor : theme::ZeryaTheme::current().onSurface, 22));
    });
    // The labels cover the button, so they let mouse events through; otherwise a press on the icon
    // or the texts might not reach it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    m_title = new QLabel(title, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setWordWrap(true);
    setContractHint(m_subtitle);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden when empty, so a row with a title alone keeps no blank second line.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

QSize ContractRow::sizeHint() const
{
    // Takes the larger value in each direction: a layout of 300 by 40 and a button hint of 80 by
    // 48 give 300 by 48.
    return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint()) : QPushButton::sizeHint();
}

QSize ContractRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize().expandedTo(QPushButton::minimumSizeHint())
                    : QPushButton::minimumSizeHint();
}

} // namespace zerya::ui
