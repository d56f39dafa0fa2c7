/*
 * Builds the pieces the stock tabs share: the text of a quantity, the placeholder for an empty
 * list and the scrolling column. The layout the column builder returns is where a tab puts its
 * rows or that placeholder.
 */
#include "stock/ui/stock_tabs_parts.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/pages/page_body.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

QString stockQte(double qte)
{
    return models::montantTexte(qte);
}

QWidget* stockTabsEmpty(const QStringList& lines, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("stockEmpty"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xxl);
    for (int i = 0; i < lines.size(); ++i) {
        // Names count from 1: two lines give stockEmptyText1 and stockEmptyText2.
        auto* label = plainText(lines.at(i), box, QStringLiteral("stockEmptyText%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        lay->addWidget(label);
    }
    return box;
}

QVBoxLayout* stockTabsColumn(QWidget* tab)
{
    // The tab must not have a layout yet: Qt refuses a second one.
    auto* root = new QVBoxLayout(tab);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    // The scrolled widget is resized with the viewport and as rows come and go.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll);
    // This is the inner content's layout, not the one tab->layout() gives.
    return column;
}

} // namespace zerya::ui
