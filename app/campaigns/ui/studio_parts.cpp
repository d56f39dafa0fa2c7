#include "campaigns/ui/studio_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/zerya_app_bar.h"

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
    scroll->setWidget(out.page);
    layout->addWidget(scroll, 1);
    return out;
}

QWidget* studioStep(const QString& number, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 14, 0, 4);
    layout->setSpacing(theme::space::s);
    if (!number.isEmpty()) {
        auto* disc = new QLabel(number, row);
        disc->setAlignment(Qt::AlignCenter);
        disc->setFixedSize(22, 22);
        disc->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px; font-size: 12px; "
                                           "font-weight: 700;")
                                .arg(theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed())));
        layout->addWidget(disc);
    }
    auto* label = new QLabel(title.toUpper(), row);
    label->setObjectName(QStringLiteral("stepTitle"));
    label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; letter-spacing: 1px;"));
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

void setStudioError(QLabel* line, const QString& text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

ProgressRing* studioButtonRing(QPushButton* button)
{
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(14, 0, 0, 0);
    auto* ring = new ProgressRing(16, 2, button);
    ring->setObjectName(QStringLiteral("busyRing"));
    ring->setColor(theme::onBrandRed());
    layout->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    ring->hide();
    return ring;
}

} // namespace zerya::ui
