/*
 * Builds a small block that gives the reason of a failed read and a retry button, keeping the
 * caller's callback inside the button's connection.
 */
#include "widgets/pages/load_failure.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

QWidget* loadFailure(const QString& text, std::function<void()> onRetry, const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    // Maximum caps the height at the size hint, so the block does not stretch in a taller page.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    layout->setSpacing(theme::space::s);
    auto* label = new QLabel(text, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    layout->addWidget(label);
    auto* retry = new QPushButton(icons::icon(u"refresh", theme::brandRed(), 18), QStringLiteral("Réessayer"), box);
    retry->setObjectName(name + QStringLiteral("Retry"));
    theme::ZeryaTheme::makeOutlined(retry);
    // With the block as context, the connection ends when the block is destroyed. An empty onRetry
    // is accepted: the click then does nothing.
    QObject::connect(retry, &QPushButton::clicked, box, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    layout->addWidget(retry, 0, Qt::AlignLeft);
    return box;
}

QString templatesUnreadableText()
{
    return QStringLiteral("Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
}

} // namespace zerya::ui
