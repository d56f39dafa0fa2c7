#include "widgets/sheets/product_picker_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

constexpr int kPickerRowHeight = 56;
constexpr int kPickerIconSize = 24;
// The share of the window the sheet opens with, and the range it may be resized in.
constexpr double kPickerOpenShare = 0.85;
constexpr double kPickerMinShare = 0.5;
constexpr double kPickerMaxShare = 0.95;

// One catalogue line: kind icon, name on one line, the detail line, and a
// check mark for the current choice.
class ProductRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kPickerRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& look = theme::ZeryaTheme::current();
        painter->save();
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            painter->fillRect(option.rect, theme::brandRed(0.06));

        const QRect r = option.rect.adjusted(theme::space::l, 0, -theme::space::l, 0);
        const bool product = index.data(ProductPickerModel::ProductRole).toBool();
        const bool active = index.data(ProductPickerModel::ActiveRole).toBool();
        const QPixmap kind = icons::pixmap(product ? u"inventory_2" : u"handyman", active ? look.onSurface : look.hint,
                                           kPickerIconSize);
        painter->drawPixmap(r.left(), r.top() + (r.height() - kPickerIconSize) / 2, kind);

        int right = r.right();
        if (index.data(ProductPickerModel::ChosenRole).toBool()) {
            const QPixmap check =
                icons::pixmap(u"check_circle", SnackBar::colorFor(SnackKind::Success), kPickerIconSize);
            painter->drawPixmap(right - kPickerIconSize, r.top() + (r.height() - kPickerIconSize) / 2, check);
            right -= kPickerIconSize + theme::space::s;
        }

        const int textLeft = r.left() + kPickerIconSize + theme::space::l;
        const int textWidth = std::max(0, right - textLeft);
        QFont nameFont = option.font;
        nameFont.setPixelSize(theme::text::subtitle);
        QFont detailFont = option.font;
        detailFont.setPixelSize(theme::text::hint);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics detailMetrics(detailFont);
        const int block = nameMetrics.height() + theme::space::xxs + detailMetrics.height();
        const int top = r.top() + (r.height() - block) / 2;

        painter->setFont(nameFont);
        painter->setPen(look.onSurface);
        painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        painter->setFont(detailFont);
        painter->setPen(look.hint);
        painter->drawText(
            QRect(textLeft, top + nameMetrics.height() + theme::space::xxs, textWidth, detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(index.data(ProductPickerModel::DetailRole).toString(), Qt::ElideRight, textWidth));
        painter->restore();
    }
};

QVariant pickerChoiceValue(const ProductChoice& choice)
{
    return QVariantMap{{QStringLiteral("id"), choice.id}, {QStringLiteral("name"), choice.name}};
}

} // namespace

void ProductPickerModel::setRows(QList<models::CatalogItem> rows, const QString& chosenId)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_chosenId = chosenId;
    endResetModel();
}

int ProductPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const models::CatalogItem& item = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.name;
    case Qt::ToolTipRole:
        return item.name;
    case IdRole:
        return item.id;
    case DetailRole:
        return ProductPickerSheet::detailLine(item);
    case ProductRole:
        return item.isProduct();
    case ActiveRole:
        return item.active;
    case ChosenRole:
        return !m_chosenId.isEmpty() && item.id == m_chosenId;
    default:
        return {};
    }
}

QString ProductPickerSheet::normalisedQuery(const QString& typed)
{
    return typed.trimmed().toLower();
}

bool ProductPickerSheet::matches(const models::CatalogItem& item, const QString& query)
{
    return query.isEmpty() || item.searchIndex().contains(query);
}

QString ProductPickerSheet::detailLine(const models::CatalogItem& item)
{
    QStringList parts{item.isProduct() ? QStringLiteral("Produit") : QStringLiteral("Service")};
    if (!item.active)
        parts << QStringLiteral("désactivé");
    const QString barcode = item.barcode.trimmed();
    if (!barcode.isEmpty())
        parts << barcode;
    return parts.join(QStringLiteral(" · "));
}

ProductPickerBody::ProductPickerBody(Stream<QList<models::CatalogItem>> catalogue,
                                     ProductPickerSheet::Settings settings, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_model(new ProductPickerModel(this))
{
    setObjectName(QStringLiteral("productPickerBody"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(new SheetHeader(m_settings.title, m_settings.subtitle, {}, SheetHeader::standardInsets(), this));

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Nom, code-barres, référence…"), ZeryaSearchField::standardInsets(),
                                    {}, this);
    m_search->setObjectName(QStringLiteral("productPickerSearch"));
    lay->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget(m_stack);
    auto* ring = new ProgressRing(28, 3, loading);
    ring->setObjectName(QStringLiteral("productPickerLoading"));
    (new QVBoxLayout(loading))->addWidget(ring, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_settings.offerAll) {
        m_all = new TapFrame(content);
        m_all->setObjectName(QStringLiteral("productPickerAll"));
        m_all->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(m_all);
        row->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        row->setSpacing(theme::space::l);
        auto* icon = new QLabel(m_all);
        theme::ZeryaTheme::follow(icon, [icon] {
            icons::setGlyph(icon, u"all_inclusive", theme::ZeryaTheme::current().onSurface, kPickerIconSize);
        });
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* title = new QLabel(QStringLiteral("Tous les produits"), m_all);
        title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::subtitle));
        texts->addWidget(title);
        auto* line = new QLabel(QStringLiteral("Retirer le filtre"), m_all);
        theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        m_allCheck = new QLabel(m_all);
        m_allCheck->setObjectName(QStringLiteral("productPickerAllCheck"));
        icons::setGlyph(m_allCheck, u"check_circle", SnackBar::colorFor(SnackKind::Success), kPickerIconSize);
        row->addWidget(m_allCheck);
        m_all->onTap = [this] { chooseAll(); };
        column->addWidget(m_all);
        column->addWidget(theme::ZeryaTheme::divider(content));
    }

    m_empty = new QLabel(content);
    m_empty->setObjectName(QStringLiteral("productPickerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    column->addWidget(m_empty, 1);

    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("productPickerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ProductRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // On the sheet's own surface, inside its rounded corners.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    column->addWidget(m_list, 1);
    m_stack->addWidget(content);
    lay->addWidget(m_stack, 1);

    // Follows the catalogue while shown; a read failure keeps the ring
    // (the stream retries on its own).
    m_subscription = catalogue.listen([this](const QList<models::CatalogItem>& items) {
        m_items = items;
        refresh();
    });
    refresh();
}

ProductPickerBody::~ProductPickerBody() = default;

void ProductPickerBody::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, m_search, [search = m_search] { search->lineEdit()->setFocus(Qt::OtherFocusReason); });
}

void ProductPickerBody::setQuery(const QString& typed)
{
    const QString query = ProductPickerSheet::normalisedQuery(typed);
    if (query == m_query)
        return;
    m_query = query;
    refresh();
}

void ProductPickerBody::refresh()
{
    const bool noChoice = !m_settings.current || m_settings.current->id.isEmpty();
    if (m_all) {
        m_all->setProperty("selected", noChoice);
        m_all->setStyleSheet(noChoice ? QStringLiteral("#productPickerAll { background: %1; }")
                                            .arg(theme::css(theme::brandRed(0.08)))
                                      : QString());
        m_allCheck->setVisible(noChoice);
    }
    if (!m_items) {
        m_stack->setCurrentIndex(0);
        return;
    }
    QList<models::CatalogItem> shown;
    for (const models::CatalogItem& item : *m_items)
        if (ProductPickerSheet::matches(item, m_query))
            shown << item;
    m_model->setRows(shown, noChoice ? QString() : m_settings.current->id);
    const bool none = shown.isEmpty();
    m_empty->setText(!none ? QString()
                     : m_query.isEmpty()
                         ? QStringLiteral("Aucun produit au catalogue.")
                         : QStringLiteral("Aucune référence ne correspond à « ") + m_query + QStringLiteral(" »."));
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    m_stack->setCurrentIndex(1);
}

void ProductPickerBody::chooseRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const models::CatalogItem& item = m_model->item(row);
    finish({item.id, item.name});
}

void ProductPickerBody::chooseAll()
{
    if (m_settings.offerAll)
        finish({});
}

void ProductPickerBody::finish(const ProductChoice& choice)
{
    // A click may also count as an activation: one choice only.
    if (m_finished)
        return;
    m_finished = true;
    emit chosen(choice);
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop(pickerChoiceValue(choice));
}

QCoro::Task<std::optional<ProductChoice>> ProductPickerSheet::show(QWidget* context,
                                                                   Stream<QList<models::CatalogItem>> catalogue,
                                                                   Settings settings)
{
    SheetOptions options;
    options.closeButton = false; // the header brings its own
    options.useSafeArea = true;
    options.heightRange = std::pair{kPickerMinShare, kPickerMaxShare};
    const int windowHeight = context && context->window() ? context->window()->height() : 0;
    SheetBuilder builder = [catalogue, settings, windowHeight](ZeryaSheet& sheet) -> QWidget* {
        if (windowHeight > 0)
            sheet.setInitialHeight(int(windowHeight * kPickerOpenShare));
        return new ProductPickerBody(catalogue, settings);
    };
    const QVariant value = co_await showZeryaSheet(context, std::move(builder), std::move(options));
    if (value.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = value.toMap();
    co_return ProductChoice{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("name")).toString()};
}

} // namespace zerya::ui
