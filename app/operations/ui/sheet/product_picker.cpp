/*
 * Filters the catalogue as the user types and hands the chosen article to a callback. Typing,
 * focusing the field and calling search() lead to the same filling step, which keeps the shown
 * articles in the order of the list rows. A row number is therefore enough to find the article
 * when a row is chosen.
 */
#include "operations/ui/sheet/product_picker.h"

#include "common/theme/zerya_theme.h"
#include "operations/ui/sheet/operation_sheet_rules.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/zerya_search_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace zerya::ui {

ProductPicker::ProductPicker(QList<models::CatalogItem> catalogue,
                             std::function<void(const models::CatalogItem&)> onChoose, models::StockContext stock,
                             QWidget* parent)
    : QWidget(parent)
    , m_catalogue(std::move(catalogue))
    , m_onChoose(std::move(onChoose))
    , m_stock(std::move(stock))
{
    setObjectName(QStringLiteral("operationProductPicker"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(theme::space::xs);
    m_field = new ZeryaSearchField([this](const QString& text) { fill(text); },
                                   QStringLiteral("Rechercher un produit ou service…"));
    m_field->setObjectName(QStringLiteral("operationProductSearch"));
    // The inner line edit is watched, since that is the widget whose focus opens the list.
    m_field->lineEdit()->installEventFilter(this);
    root->addWidget(m_field);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("operationProductOptions"));
    m_list->setMaximumHeight(260);
    m_list->setIconSize(QSize(20, 20));
    theme::ZeryaTheme::styleWith(m_list, [](const theme::ThemeData& t) {
        return QStringLiteral("QListWidget{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::m);
    });
    m_list->hide();
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    root->addWidget(m_list);
}

// Reopens a hidden list when the field gains focus, filtered by the text still there. The event is
// passed on, so the field handles its focus as usual.
bool ProductPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->lineEdit() && event->type() == QEvent::FocusIn && m_list->isHidden())
        fill(m_field->text());
    return QWidget::eventFilter(watched, event);
}

void ProductPicker::search(const QString& text)
{
    m_field->lineEdit()->setText(text);
    fill(text);
}

void ProductPicker::fill(const QString& text)
{
    // m_shown and the rows are rebuilt together; choose() relies on row n being m_shown[n].
    m_shown = feuilleOptions(m_catalogue, text);
    m_list->clear();
    const QColor ink = theme::ZeryaTheme::current().hint;
    for (const models::CatalogItem& item : m_shown) {
        auto* row = new QListWidgetItem(icons::icon(item.isProduct() ? u"inventory_2" : u"build", ink, 20),
                                        item.name + QLatin1Char('\n') + feuilleOptionSubtitle(item, m_stock));
        row->setToolTip(item.name);
        m_list->addItem(row);
    }
    // Without a match the list disappears instead of leaving an empty frame.
    m_list->setVisible(!m_shown.isEmpty());
}

void ProductPicker::choose(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // A copy, because refilling the list replaces m_shown while the callback may still be using
    // the article.
    const models::CatalogItem item = m_shown.at(row);
    m_list->hide();
    // Focus is dropped so that the next click on the field is a new FocusIn, which can open the
    // list again.
    m_field->clearFocus();
    m_field->lineEdit()->clearFocus();
    m_field->clearQuietly();
    m_field->lineEdit()->setText(item.name);
    if (m_onChoose)
        m_onChoose(item);
}

} // namespace zerya::ui
