#include "dashboard/ui/finance_section.h"

#include "base/background.h"
#include "base/errors.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/services/debtors_statement_pdf.h"
#include "dashboard/ui/finance_area_chart.h"
#include "dashboard/ui/finance_table.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zerya::dashboard {

namespace {

const QColor kFsGreen(0x38, 0x8E, 0x3C);
const QColor kFsOrange(0xEF, 0x6C, 0x00);
const QColor kFsRed(0xE4, 0x32, 0x2B);
// Larger years are aggregated on the thread pool.
constexpr qsizetype kFsInlineLimit = 1000;

QLabel* fsLabel(const QString& text, QWidget* parent, int px, bool bold = false, QColor color = {})
{
    // Font and palette rather than a style sheet each: a year's block holds
    // dozens of labels, rebuilt at every snapshot.
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

// A rounded tinted card, painted.
class FsTileFrame : public QFrame {
public:
    FsTileFrame(QColor fill, QWidget* parent) : QFrame(parent), m_fill(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor m_fill;
};

QFrame* fsTile(const QString& label, const QStringList& lines, const QColor& color, double alpha, QWidget* parent)
{
    QColor fill = color;
    fill.setAlphaF(alpha);
    auto* tile = new FsTileFrame(fill, parent);
    tile->setObjectName(QStringLiteral("financeTile"));
    tile->setFixedWidth(168);
    auto* box = new QVBoxLayout(tile);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(2);
    box->addWidget(fsLabel(label, tile, 12, false, theme::ZeryaTheme::current().hint));
    for (const QString& line : lines) {
        QLabel* value = fsLabel(line, tile, 17, true, color);
        value->setObjectName(QStringLiteral("financeTileValue"));
        box->addWidget(value);
    }
    return tile;
}

QStringList fsAmountLines(const models::MontantsParDevise& amounts)
{
    QStringList lines;
    for (const QString& d : amounts.keys())
        lines << finance::fmt(amounts.value(d)) + QLatin1Char(' ') + d;
    if (lines.isEmpty())
        lines << QStringLiteral("—");
    return lines;
}

QLabel* fsHint(const QString& text, QWidget* parent, int px = 13)
{
    QLabel* label = fsLabel(text, parent, px, false, theme::ZeryaTheme::current().hint);
    label->setWordWrap(true);
    return label;
}

QWidget* fsCapWarning(QWidget* parent)
{
    auto* box = new FsTileFrame(QColor(0xFF, 0x98, 0x00, 31), parent);
    box->setObjectName(QStringLiteral("financeCapWarning"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(ui::icons::glyphLabel(u"warning_amber", QColor(0xFF, 0x98, 0x00), 18, box), 0, Qt::AlignTop);
    QLabel* text = fsLabel(FinanceSection::capWarningText(), box, 12);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

} // namespace

const QString& FinanceSection::capWarningText()
{
    static const QString text = QStringLiteral(
        "Plafond de lecture atteint : seules les 500 opérations les plus récentes de l'année sont comptées, "
        "les chiffres sont un minimum.");
    return text;
}

FinanceSection::FinanceSection(QString tenantId, QDateTime periodStart, QDateTime periodEnd, QWidget* parent,
                               std::shared_ptr<cloud::DocumentStore> documents)
    : QWidget(parent),
      m_tenantId(std::move(tenantId)),
      m_periodStart(std::move(periodStart)),
      m_periodEnd(std::move(periodEnd)),
      m_repository(m_tenantId, std::move(documents))
{
    setObjectName(QStringLiteral("financeSection"));
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(14);
    m_year = QDate::currentDate().year();
    theme::ZeryaTheme::follow(this, [this] { rebuild(); });
}

FinanceSection::~FinanceSection()
{
    releaseInBackground(std::move(m_operations), std::move(m_figures));
}

void FinanceSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_subscribed)
        subscribe();
}

void FinanceSection::subscribe()
{
    const QDateTime from(QDate(m_year, 1, 1), QTime(0, 0, 0));
    const QDateTime to(QDate(m_year, 12, 31), QTime(23, 59, 59));
    m_subscribed = true;
    QPointer<FinanceSection> self(this);
    m_stream = m_repository.watchBetween(from, to).listen([self](const data::OperationsLues& lues) {
        if (self)
            self->apply(lues);
    });
}

void FinanceSection::setPeriod(QDateTime periodStart, QDateTime periodEnd)
{
    if (periodStart == m_periodStart && periodEnd == m_periodEnd)
        return;
    m_periodStart = std::move(periodStart);
    m_periodEnd = std::move(periodEnd);
    if (m_hasSnapshot)
        recompute();
}

void FinanceSection::setYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_stream = {};
    m_subscribed = false;
    m_hasSnapshot = false;
    m_tronque = false;
    releaseInBackground(std::move(m_operations));
    m_operations.reset();
    ++m_generation;
    rebuild();
    if (isVisible())
        subscribe();
}

void FinanceSection::setSerie(finance::Serie serie)
{
    if (serie == m_serie)
        return;
    m_serie = serie;
    if (serie == finance::Serie::produit && m_product.isEmpty() && !m_figures.productNames.isEmpty())
        m_product = m_figures.productNames.first();
    if (m_hasSnapshot)
        recompute();
}

void FinanceSection::setProduct(const QString& product)
{
    if (product == m_product)
        return;
    m_product = product;
    if (m_hasSnapshot)
        recompute();
}

void FinanceSection::apply(const data::OperationsLues& lues)
{
    releaseInBackground(std::move(m_operations));
    m_operations = std::make_shared<const QList<models::FieldOperation>>(lues.operations);
    m_tronque = lues.tronque;
    m_hasSnapshot = true;
    recompute();
}

void FinanceSection::recompute()
{
    const quint64 generation = ++m_generation;
    std::shared_ptr<const QList<models::FieldOperation>> year = m_operations;
    if (!year)
        return;
    auto work = [year, start = m_periodStart, end = m_periodEnd, serie = m_serie, product = m_product] {
        return finance::computeFigures(*year, start, end, serie, product);
    };
    if (year->size() <= kFsInlineLimit) {
        m_figures = work();
        rebuild();
        emit figuresChanged();
        return;
    }
    QPointer<FinanceSection> self(this);
    QFuture<finance::FinanceFigures> future = startInBackground(std::move(work));
    future.then(this, [self, generation](finance::FinanceFigures figures) {
        if (!self || generation != self->m_generation) {
            releaseInBackground(std::move(figures));
            return;
        }
        std::swap(self->m_figures, figures);
        releaseInBackground(std::move(figures));
        self->rebuild();
        emit self->figuresChanged();
    });
}

QTableView* FinanceSection::table(const QString& name, const QStringList& heading, QList<finance::TableRow> rows,
                                  const QList<int>& widths)
{
    QPointer<QTableView>& kept = m_views[name];
    auto* model = new FinanceTableModel(heading, std::move(rows));
    kept = financeTable(model, widths, this, kept.data());
    kept->setObjectName(name);
    kept->show();
    return kept;
}

void FinanceSection::rebuild()
{
    // The tables stay: out of the layout, hidden until placed again.
    for (const QPointer<QTableView>& view : std::as_const(m_views))
        if (view) {
            m_content->removeWidget(view);
            view->hide();
        }
    ui::clearLayout(m_content);
    m_printButton = nullptr;
    if (!m_hasSnapshot) {
        auto* ring = new ui::ProgressRing(28, 3, this);
        ring->setObjectName(QStringLiteral("financeProgress"));
        m_content->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    if (!m_operations || m_operations->isEmpty()) {
        QLabel* empty = fsHint(QStringLiteral("Aucun encaissement enregistré en ") + QString::number(m_year) +
                                   QLatin1Char('.'),
                               this);
        empty->setObjectName(QStringLiteral("financeEmpty"));
        m_content->addWidget(empty);
        return;
    }
    buildTiles(m_content);
    buildChartHeader(m_content);
    buildChart(m_content);
    buildTables(m_content);
    buildDebtors(m_content);
}

void FinanceSection::buildTiles(QVBoxLayout* into)
{
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("financeTiles"));
    auto* flow = new ui::FlowLayout(holder, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const finance::Totals& t = m_figures.totals;
    flow->addWidget(fsTile(QStringLiteral("Encaissé"), fsAmountLines(t.collected), kFsGreen, 0.09, holder));
    flow->addWidget(fsTile(QStringLiteral("Reste à percevoir"), fsAmountLines(t.outstanding), kFsOrange, 0.09, holder));
    flow->addWidget(fsTile(QStringLiteral("Démonstrations"), {QString::number(t.demos)}, kFsRed, 0.08, holder));
    flow->addWidget(fsTile(QStringLiteral("Ventes"), {QString::number(t.sales)}, kFsRed, 0.08, holder));
    into->addWidget(holder);
    if (m_tronque)
        into->addWidget(fsCapWarning(this));
}

void FinanceSection::buildChartHeader(QVBoxLayout* into)
{
    auto* holder = new QWidget(this);
    auto* flow = new ui::FlowLayout(holder, 10);
    flow->setContentsMargins(0, 0, 0, 0);

    auto* years = new QComboBox(holder);
    years->setObjectName(QStringLiteral("financeYear"));
    const int current = QDate::currentDate().year();
    for (int y = current; y > current - 5; --y)
        years->addItem(QString::number(y), y);
    years->setCurrentIndex(std::max(0, years->findData(m_year)));
    flow->addWidget(years);

    auto* series = new QComboBox(holder);
    series->setObjectName(QStringLiteral("financeSerie"));
    for (finance::Serie s : finance::allSeries())
        series->addItem(finance::label(s), int(s));
    series->setCurrentIndex(int(m_serie));
    flow->addWidget(series);

    QComboBox* products = nullptr;
    if (m_serie == finance::Serie::produit) {
        products = new QComboBox(holder);
        products->setObjectName(QStringLiteral("financeProduct"));
        products->setFixedWidth(220);
        products->setPlaceholderText(QStringLiteral("Choisir un produit"));
        products->addItems(m_figures.productNames);
        products->setCurrentIndex(int(m_figures.productNames.indexOf(m_product)));
        flow->addWidget(products);
    }
    into->addWidget(holder);

    // Queued: each choice rebuilds the block, these choosers included.
    connect(years, &QComboBox::activated, this, [this, years](int index) {
        setYear(years->itemData(index).toInt());
    }, Qt::QueuedConnection);
    connect(series, &QComboBox::activated, this, [this, series](int index) {
        setSerie(finance::Serie(series->itemData(index).toInt()));
    }, Qt::QueuedConnection);
    if (products)
        connect(products, &QComboBox::activated, this, [this, products](int index) {
            setProduct(products->itemText(index));
        }, Qt::QueuedConnection);
}

void FinanceSection::buildChart(QVBoxLayout* into)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* chart = new FinanceAreaChart(box);
    chart->setValues(m_figures.values);
    column->addWidget(chart);
    QString caption = finance::label(m_serie) + QStringLiteral(" — ") + QString::number(m_year);
    if (finance::isMoney(m_serie))
        caption += QStringLiteral(", en ") + m_figures.dominant;
    QLabel* label = fsHint(caption, box, 12);
    label->setObjectName(QStringLiteral("financeCaption"));
    column->addWidget(label);
    into->addWidget(box);
}

void FinanceSection::buildTables(QVBoxLayout* into)
{
    auto addTable = [this, into](const QString& title, const QString& name, const QStringList& heading,
                              QList<FinanceTableModel::Row> rows, const QList<int>& widths) {
        into->addWidget(fsLabel(title, this, 14, true));
        if (rows.isEmpty()) {
            QLabel* none = fsHint(QStringLiteral("Aucune donnée sur la période."), this, 13);
            none->setObjectName(name + QStringLiteral("Empty"));
            into->addWidget(none);
            return;
        }
        into->addWidget(table(name, heading, std::move(rows), widths));
    };
    addTable(QStringLiteral("Par produit"), QStringLiteral("financeProducts"),
          {QStringLiteral("Produit"), QStringLiteral("Qté"), QStringLiteral("Total")}, m_figures.productTable,
          {260, 80, 220});
    addTable(QStringLiteral("Par succursale"), QStringLiteral("financeBranches"),
          {QStringLiteral("Point de vente"), QStringLiteral("Opérations"), QStringLiteral("Encaissé")},
          m_figures.branchTable, {260, 100, 220});
}

void FinanceSection::buildDebtors(QVBoxLayout* into)
{
    const QList<models::FieldOperation>& rows = m_figures.debtors;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(fsLabel(QStringLiteral("Clients qui nous doivent"), this, 14, true), 1);
    if (!rows.isEmpty()) {
        auto* print = new QPushButton(QStringLiteral("Imprimer"), this);
        print->setObjectName(QStringLiteral("financePrint"));
        print->setIcon(ui::icons::icon(u"print", theme::brandRed(), 18));
        theme::ZeryaTheme::makeTextButton(print);
        print->setEnabled(!m_printing);
        connect(print, &QPushButton::clicked, this, [this] { QCoro::connect(printDebtors(), this, [] {}); });
        m_printButton = print;
        titleRow->addWidget(print);
    }
    into->addLayout(titleRow);
    if (m_tronque)
        into->addWidget(fsCapWarning(this));
    if (rows.isEmpty()) {
        QLabel* none = fsHint(QStringLiteral("Personne ne nous doit rien. "), this, 13);
        none->setObjectName(QStringLiteral("financeNoDebtor"));
        into->addWidget(none);
        return;
    }
    into->addWidget(table(QStringLiteral("financeDebtors"),
                          {QStringLiteral("Client"), QStringLiteral("WhatsApp"), QStringLiteral("Payé"),
                           QStringLiteral("Reste"), QStringLiteral("Date"), QStringLiteral("Échéance")},
                          m_figures.debtorTable, {200, 140, 150, 150, 100, 100}));
}

QCoro::Task<void> FinanceSection::printDebtors()
{
    if (m_printing)
        co_return;
    QPointer<FinanceSection> self(this);
    m_printing = true;
    if (m_printButton)
        m_printButton->setEnabled(false);
    const QList<models::FieldOperation> rows = m_figures.debtors;
    const int year = m_year;
    QString failure;
    try {
        QCoro::Task<QByteArray> building = debtorsPdf(rows, year);
        QByteArray bytes = co_await std::move(building);
        if (!self)
            co_return;
        QCoro::Task<bool> opening = services::ouvrirPdf(this, std::move(bytes), debtorsFileName(year));
        co_await std::move(opening);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        ui::SnackBar::failure(this, failure);
    m_printing = false;
    if (m_printButton)
        m_printButton->setEnabled(true);
}

} // namespace zerya::dashboard
