/*
 * Turns a list of cells into a row of equally stretched icon buttons and passes the clicked cell's
 * action to one callback. Each setCells() call discards the old buttons and builds new ones, so
 * the enabled state changes only through a full rebuild.
 */
#include "inbox/ui/bulk_action_bar.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace zerya::ui {

BulkActionBar::BulkActionBar(std::function<void(BulkAction)> onAction, QWidget* parent)
    : QWidget(parent), m_onAction(std::move(onAction))
{
    setObjectName(QStringLiteral("bulkActionBar"));
    new QHBoxLayout(this);
}

void BulkActionBar::setCells(const QList<BulkCell>& cells, bool enabled)
{
    for (auto* b : m_buttons) {
        // Out of the tree at once: lookups and the layout see only the new cells.
        b->hide();
        b->setParent(nullptr);
        // Deletion waits for the event loop, so a click's callback may itself call setCells()
        // without destroying the button still emitting.
        b->deleteLater();
    }
    m_buttons.clear();
    for (const auto& cell : cells) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("bulk:") + cell.label);
        // The glyph, like the action below, is copied because the callbacks outlive the caller's
        // list.
        const QString glyph = cell.icon;
        theme::ZeryaTheme::follow(b, [b, glyph, enabled] {
            b->setIcon(icons::icon(glyph, enabled ? theme::brandRed() : theme::ZeryaTheme::current().hint, 24));
        });
        b->setIconSize(QSize(24, 24));
        b->setText(cell.label);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QFont small = b->font();
        small.setPixelSize(theme::text::caption);
        b->setFont(small);
        b->setEnabled(enabled);
        const BulkAction action = cell.action;
        connect(b, &QToolButton::clicked, this, [this, action] {
            if (m_onAction)
                m_onAction(action);
        });
        // The cast holds because the constructor installs a QHBoxLayout.
        static_cast<QHBoxLayout*>(layout())->addWidget(b, 1);
        m_buttons << b;
    }
}

} // namespace zerya::ui
