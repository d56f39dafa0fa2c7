/*
 * Builds the repository the trade screens read from and the small widgets their pages share. The
 * widgets are plain Qt children handed back to the caller and coloured from the theme; clearRows
 * empties a column of rows before it is filled again.
 */
#include "trade/ui/trade_ui_parts.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

data::TradeRepository TradeDeps::repository(const QString& tenantId) const
{
    // documents is passed on as it is, null included, while a missing client becomes a default
    // CallableClient.
    return data::TradeRepository(tenantId, documents, client ? *client : data::CallableClient());
}

namespace tradeparts {

void addAppBar(QVBoxLayout* root, QWidget* screen, const QString& title, const TradeDeps& deps)
{
    auto* bar = new ZeryaAppBar(title, {}, nullptr, deps.showBack, screen);
    if (deps.tenant)
        bar->followWorkspace(deps.tenant);
    // onBack is copied into the lambda, as deps is only a reference and may be gone when the
    // button is used. With screen as context, the connection ends with the screen.
    QObject::connect(bar, &ZeryaAppBar::backRequested, screen, [onBack = deps.onBack] {
        if (onBack)
            onBack();
    });
    root->addWidget(bar);
}

QLabel* centredText(const QString& text, const QString& objectName, QWidget* parent, bool grey)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (grey)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

void clearRows(QVBoxLayout* rows)
{
    // takeAt hands over the item, which is deleted here, but deleting an item leaves its widget
    // alive. Rows must be widgets: those inside a nested layout would stay.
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

QToolButton* rowButton(QStringView glyph, const QColor& colour, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(glyph, colour, 20));
    button->setAutoRaise(true);
    return button;
}

QToolButton* primaryRowButton(QStringView glyph, const QString& objectName, QWidget* parent)
{
    QToolButton* button = rowButton(glyph, theme::ZeryaTheme::current().primary, objectName, parent);
    // The lambda outlives this call, so it keeps its own QString instead of the view.
    theme::ZeryaTheme::follow(button, [button, glyph = glyph.toString()] {
        button->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().primary, 20));
    });
    return button;
}

QLabel* roundBadge(QStringView glyph, const QColor& foreground, const QColor& background, QWidget* parent, int size)
{
    auto* badge = new QLabel(parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::css(background))
                             .arg(size / 2));
    // Whole-number arithmetic: size 40 gives a radius of 20, a full circle, and a glyph of 440 /
    // 20 = 22. The multiplication comes first because 11 / 20 alone is 0.
    icons::setGlyph(badge, glyph, foreground, size * 11 / 20);
    badge->setFixedSize(size, size);
    return badge;
}

} // namespace tradeparts

} // namespace zerya::ui
