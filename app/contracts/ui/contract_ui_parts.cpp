#include "contracts/ui/contract_ui_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

QString contractHintStyle(double px)
{
    return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(theme::ZeryaTheme::current().hint)).arg(px);
}

ContractRow::ContractRow(const QString& objectName, QStringView icon, const QColor& iconColor, const QString& title,
                         const QString& subtitle, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;padding:0;}"
                                 "QPushButton:hover{background:%1;}")
                      .arg(theme::css(theme::ZeryaTheme::current().divider)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(icons::pixmap(icon, iconColor, 22));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    m_title = new QLabel(title, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(contractHintStyle(12));
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

QSize ContractRow::sizeHint() const
{
    return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint()) : QPushButton::sizeHint();
}

QSize ContractRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize().expandedTo(QPushButton::minimumSizeHint())
                    : QPushButton::minimumSizeHint();
}

} // namespace zerya::ui
