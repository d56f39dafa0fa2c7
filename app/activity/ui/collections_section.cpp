#include "activity/ui/collections_section.h"

#include "activity/models/product_aggregation.h"
#include "base/clock.h"
#include "base/tasks.h"
#include "base/timeout.h"
#include "common/theme/zerya_theme.h"
#include "stock/data/stock_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/basics/styled_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr qint64 ccStockBoundMs = 10000;
// Column shares of the wide table: product, stock, sold, amount.
constexpr int ccShares[] = {4, 2, 2, 3};

QCoro::Task<QList<models::AgentStock>> ccAllocations(data::StockRepository repo, QString uid)
{
    QCoro::Task<QList<models::AgentStock>> first = firstOf(repo.watchAllocations({}, uid));
    QList<models::AgentStock> rows = co_await std::move(first);
    co_return rows;
}

QString ccStockValue(const models::ProductAgg& p, const StockLeft& stock)
{
    if (p.nature != QLatin1String("produit") || !stock.quantites.contains(p.productId))
        return QStringLiteral("—");
    return activityNumber(stock.quantites.value(p.productId));
}

QLabel* ccCell(const QString& text, const QString& name, QWidget* parent, int weight = 400, QColor colour = {},
               bool right = false)
{
    QLabel* label = styledLabel(text, name, parent, theme::text::label, weight, colour);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

QFrame* ccRow(const QList<QWidget*>& cells, QWidget* parent, int minHeight, int maxHeight)
{
    auto* row = new QFrame(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    lay->setSpacing(theme::space::m);
    for (int i = 0; i < cells.size(); ++i)
        lay->addWidget(cells[i], ccShares[i]);
    row->setMinimumHeight(minHeight);
    row->setMaximumHeight(maxHeight);
    return row;
}

QWidget* ccPastille(const QString& label, const QString& value, QStringView icon, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("collectionsPastille"));
    box->setStyleSheet(QStringLiteral("#collectionsPastille { background: %1; border-radius: %2px; }")
                           .arg(theme::css(theme::brandRed(0.08)))
                           .arg(theme::radius::m));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(theme::space::s, theme::space::xxs, theme::space::s, theme::space::xxs);
    lay->setSpacing(theme::space::xs);
    lay->addWidget(icons::glyphLabel(icon, theme::brandRed(), 14, box));
    auto* text = styledLabel(label + QStringLiteral(" : ") + value, QStringLiteral("collectionsPastilleText"), box,
                             theme::text::hint, 600, theme::brandRed());
    text->setWordWrap(false);
    lay->addWidget(text);
    return box;
}

} // namespace

QCoro::Task<StockLeft> fetchStockLeft(QString tenantId, QString uid, std::shared_ptr<cloud::DocumentStore> documents)
{
    StockLeft out;
    try {
        data::StockRepository repo(tenantId, std::move(documents));
        QCoro::Task<QList<models::AgentStock>> read = ccAllocations(std::move(repo), uid);
        QCoro::Task<QList<models::AgentStock>> bounded = withDeadline(std::move(read), ccStockBoundMs);
        const QList<models::AgentStock> rows = co_await std::move(bounded);
        for (const models::AgentStock& a : rows) {
            out.quantites[a.productId] += a.qte;
            if (!a.productName.trimmed().isEmpty())
                out.noms.insert(a.productId, a.productName);
        }
    } catch (const std::exception&) {
        out = StockLeft();
    }
    co_return out;
}

QString montantsLabel(const models::MontantsParDevise& montants)
{
    if (montants.isEmpty())
        return QStringLiteral("—");
    QStringList parts;
    for (const QString& devise : montants.keys())
        parts.append(activityAmount(montants.value(devise), devise));
    return parts.join(QStringLiteral(" + "));
}

CollectionsSection::CollectionsSection(const ActivityIdentity& identity, const state::AppContext&, QWidget* parent)
    : QWidget(parent), m_identity(identity)
{
    setObjectName(QStringLiteral("activityCollectionsSection"));
    m_body = sectionBody(this);
    rebuild();
}

CollectionsSection::~CollectionsSection() = default;

void CollectionsSection::appliquer(const QList<models::FieldOperation>& operations, const StockLeft& stock,
                                   bool loading, bool failed)
{
    m_operations = operations;
    m_stock = stock;
    m_loading = loading;
    m_failed = failed;
    rebuild();
}

void CollectionsSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Responsive::isWide(this) != m_wide)
        rebuild();
}

void CollectionsSection::rebuild()
{
    clearLayout(m_body);
    m_wide = Responsive::isWide(this);

    m_body->addWidget(styledLabel(QStringLiteral("Encaissements et stock"), QStringLiteral("collectionsTitle"), nullptr,
                                  15, 700, theme::brandRed()));
    const QDate today = zerya::now().toLocalTime().date();
    m_body->addWidget(styledLabel(QStringLiteral("Depuis le ") + activityDate(QDate(today.year(), today.month(), 1))
                                      + QStringLiteral(" — toutes opérations, frais de démonstration compris, et stock "
                                                       "confié."),
                                  QStringLiteral("collectionsSince"), nullptr, theme::text::hint, 400, {}, true));

    if (m_loading) {
        m_body->addWidget(sectionLoader());
        emit changed();
        return;
    }
    if (m_failed) {
        m_body->addWidget(sectionError(QStringLiteral("Encaissements illisibles")));
        emit changed();
        return;
    }
    const models::ProductAggs aggs = models::aggregateProducts(m_operations, m_stock.quantites, m_stock.noms);
    m_body->addSpacing(theme::space::s);
    if (aggs.isEmpty()) {
        auto* empty = styledLabel(QStringLiteral("Aucun encaissement ce mois-ci, et aucun stock confié."),
                                  QStringLiteral("collectionsEmpty"), nullptr, theme::text::label, 400, {}, true);
        empty->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        empty->setStyleSheet(QStringLiteral("#collectionsEmpty { background: %1; border-radius: %2px; }")
                                 .arg(theme::css(theme::brandRed(0.06)))
                                 .arg(theme::radius::l));
        m_body->addWidget(empty);
        emit changed();
        return;
    }
    QList<models::ProductAgg> products;
    for (const QString& key : aggs.keys())
        products.append(aggs.value(key));
    const models::MontantsParDevise totals = models::totalsByDevise(products);

    if (m_wide) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("collectionsTable"));
        theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
            return QStringLiteral("#collectionsTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
                .arg(theme::css(t.surface), theme::css(t.divider))
                .arg(theme::radius::l);
        });
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        const QStringList heads = {QStringLiteral("Produit"), QStringLiteral("Reste en stock"),
                                   QStringLiteral("Vendus"), QStringLiteral("Montant")};
        QList<QWidget*> headCells;
        for (int i = 0; i < heads.size(); ++i)
            headCells.append(ccCell(heads[i], QStringLiteral("collectionsHead"), box, 700, {}, i > 0));
        lay->addWidget(ccRow(headCells, box, 40, 40));
        for (const models::ProductAgg& p : products) {
            lay->addWidget(theme::ZeryaTheme::divider(box));
            QList<QWidget*> cells = {
                ccCell(p.name, QStringLiteral("collectionsName"), box, 600),
                ccCell(ccStockValue(p, m_stock), QStringLiteral("collectionsStock"), box, 400, {}, true),
                ccCell(QString::number(p.qte), QStringLiteral("collectionsSold"), box, 400, {}, true),
                ccCell(montantsLabel(p.montants), QStringLiteral("collectionsAmount"), box, 400, {}, true),
            };
            cells[0]->setToolTip(p.name);
            lay->addWidget(ccRow(cells, box, 40, 52));
        }
        for (const QString& devise : totals.keys()) {
            lay->addWidget(theme::ZeryaTheme::divider(box));
            QList<QWidget*> cells = {
                ccCell(QStringLiteral("TOTAL ") + devise, QStringLiteral("collectionsTotalLabel"), box, 800,
                       theme::brandRed()),
                ccCell({}, {}, box),
                ccCell({}, {}, box),
                ccCell(activityAmount(totals.value(devise), devise), QStringLiteral("collectionsTotal"), box, 800,
                       theme::brandRed(), true),
            };
            QFrame* row = ccRow(cells, box, 40, 52);
            row->setObjectName(QStringLiteral("collectionsTotalRow"));
            row->setStyleSheet(
                QStringLiteral("#collectionsTotalRow { background: %1; }").arg(theme::css(theme::brandRed(0.06))));
            lay->addWidget(row);
        }
        m_body->addWidget(box);
    } else {
        for (const models::ProductAgg& p : products) {
            auto* card = new QFrame;
            card->setObjectName(QStringLiteral("collectionsCard"));
            theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
                return QStringLiteral("#collectionsCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                    .arg(theme::css(t.surface), theme::css(t.divider))
                    .arg(theme::radius::l);
            });
            auto* lay = new QVBoxLayout(card);
            lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
            lay->setSpacing(theme::space::s);
            QLabel* name = styledLabel(p.name, QStringLiteral("collectionsName"), card, theme::text::body, 700);
            name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
            name->setToolTip(p.name);
            lay->addWidget(name);
            auto* row = new QHBoxLayout;
            row->setSpacing(theme::space::s);
            row->addWidget(ccPastille(QStringLiteral("Stock"), ccStockValue(p, m_stock), u"inventory_2", card), 0,
                           Qt::AlignVCenter);
            row->addWidget(ccPastille(QStringLiteral("Vendus"), QString::number(p.qte), u"shopping_cart", card), 0,
                           Qt::AlignVCenter);
            row->addStretch(1);
            const QString montant = montantsLabel(p.montants);
            const bool none = p.montants.isEmpty();
            auto* amount = styledLabel(montant, QStringLiteral("collectionsAmount"), card, theme::text::label, 700, {},
                                       none);
            amount->setWordWrap(false);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(amount);
            lay->addLayout(row);
            m_body->addWidget(card);
            m_body->addSpacing(theme::space::xs);
        }
        if (!totals.isEmpty()) {
            auto* card = new QFrame;
            card->setObjectName(QStringLiteral("collectionsTotals"));
            card->setStyleSheet(
                QStringLiteral("#collectionsTotals { background: %1; border: 1px solid %2; border-radius: %3px; }")
                    .arg(theme::css(theme::brandRed(0.07)), theme::css(theme::brandRed(0.30)))
                    .arg(theme::radius::l));
            auto* lay = new QVBoxLayout(card);
            lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
            lay->setSpacing(theme::space::xs);
            for (const QString& devise : totals.keys()) {
                auto* row = new QHBoxLayout;
                row->addWidget(styledLabel(QStringLiteral("TOTAL ") + devise, QStringLiteral("collectionsTotalLabel"),
                                           card, theme::text::body, 800, theme::brandRed()),
                               1);
                auto* value = styledLabel(activityAmount(totals.value(devise), devise),
                                          QStringLiteral("collectionsTotal"), card, theme::text::body, 800,
                                          theme::brandRed());
                value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(value);
                lay->addLayout(row);
            }
            m_body->addWidget(card);
        }
    }
    emit changed();
}

} // namespace zerya::ui
