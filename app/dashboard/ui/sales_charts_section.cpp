#include "dashboard/ui/sales_charts_section.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "catalogue/data/category_repository.h"
#include "common/models/centimes.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "dashboard/data/sales_charts_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QStackedLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerya::ui {

namespace {

constexpr int kScsWideFrom = 900;
constexpr int kScsGap = 12;
constexpr int kScsChooserGap = 10;
constexpr int kScsTrendHeight = 250;
constexpr int kScsPieHeight = 190;
constexpr int kScsAnimationMs = 150;
constexpr qreal kScsHole = 34;
constexpr qreal kScsRingThickness = 56;
// Meaningful colours: the card icons, the totals tiles, the cap warning.
constexpr QRgb kScsRed = 0xFFE4322B;
constexpr QRgb kScsTileGreen = 0xFF4CAF50;
constexpr QRgb kScsTotalGreen = 0xFF388E3C;
constexpr QRgb kScsWarnOrange = 0xFFEF6C00;

const QStringList& scsMoisCourts()
{
    static const QStringList s = {
        QStringLiteral("Jan"), QStringLiteral("Fév"), QStringLiteral("Mar"),  QStringLiteral("Avr"),
        QStringLiteral("Mai"), QStringLiteral("Juin"), QStringLiteral("Juil"), QStringLiteral("Aoû"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),  QStringLiteral("Déc")};
    return s;
}

const QStringList& scsMoisLongs()
{
    static const QStringList s = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),     QStringLiteral("Avril"),
        QStringLiteral("Mai"),     QStringLiteral("Juin"),     QStringLiteral("Juillet"),  QStringLiteral("Août"),
        QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return s;
}

QColor scsPalette(int i)
{
    return QColor::fromRgba(models::paletteRgb(i));
}

QLabel* scsText(const QString& text, int px, bool bold, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(px);
    f.setBold(bold);
    label->setFont(f);
    // A palette rather than a style sheet: style sheets make every rebuild
    // of the cards polish each label again.
    if (colour.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }
    return label;
}

QColor scsHint()
{
    return theme::ZeryaTheme::current().hint;
}

QFrame* scsCard(const QString& objectName, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    theme::ZeryaTheme::styleWith(card, [objectName](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(objectName, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    return card;
}

QWidget* scsTitle(const QString& icon, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    lay->addWidget(icons::glyphLabel(icon, QColor::fromRgba(kScsRed), 20, row));
    lay->addWidget(scsText(title, 15, true, {}, row));
    lay->addStretch(1);
    return row;
}

// A chooser: its name above a dense drop-down of fixed width.
QWidget* scsChooser(const QString& name, const QString& objectName, int width, const QStringList& labels,
                    int current, std::function<void(int)> chosen, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    lay->addWidget(scsText(name, 10, false, scsHint(), box));
    auto* combo = new DropDown(box);
    combo->setObjectName(objectName);
    combo->setFixedWidth(width);
    QFont f = combo->font();
    f.setPixelSize(theme::text::label);
    combo->setFont(f);
    for (const QString& label : labels)
        combo->addItem(QFontMetrics(f).elidedText(label, Qt::ElideRight, width - 48), label);
    combo->setCurrentIndex(current);
    QObject::connect(combo, &QComboBox::activated, box, [chosen = std::move(chosen)](int index) { chosen(index); });
    lay->addWidget(combo);
    return box;
}

QChart* scsChart()
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kScsAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve::Linear);
    chart->legend()->hide();
    return chart;
}

QChartView* scsView(QChart* chart, const QString& objectName, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    view->setFrameShape(QFrame::NoFrame);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

void scsTip(const QString& text)
{
    QToolTip::showText(QCursor::pos(), text);
}

// A round top for the value axis, about four steps.
double scsNiceMax(double high)
{
    if (high <= 0)
        return 1;
    const double raw = high / 4;
    const double order = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (order * m >= raw)
            return order * m * 4;
    return high;
}

QValueAxis* scsValueAxis(double high)
{
    auto* axis = new QValueAxis;
    axis->setRange(0, scsNiceMax(high));
    axis->setTickCount(5);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLineVisible(false);
    axis->setTitleVisible(false);
    QFont f = axis->labelsFont();
    f.setPixelSize(9);
    axis->setLabelsFont(f);
    axis->setLabelsColor(scsHint());
    axis->setGridLineColor(theme::ZeryaTheme::current().divider);
    return axis;
}

// The legend: a square of the entry's colour and its text, wrapping.
QWidget* scsLegend(const QStringList& texts, QWidget* parent, bool column = false)
{
    auto* box = new QWidget(parent);
    QLayout* lay = nullptr;
    if (column) {
        auto* v = new QVBoxLayout(box);
        v->setSpacing(theme::space::xs);
        lay = v;
    } else {
        lay = new FlowLayout(box, kScsGap);
    }
    lay->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < texts.size(); ++i) {
        auto* entry = new QWidget(box);
        auto* h = new QHBoxLayout(entry);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* square = new QLabel(entry);
        square->setFixedSize(11, 11);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(scsPalette(i).name()));
        h->addWidget(square, 0, Qt::AlignVCenter);
        auto* text = scsText(texts.at(i), 11, false, {}, entry);
        text->setObjectName(QStringLiteral("scsLegendEntry"));
        if (column)
            text->setWordWrap(true);
        h->addWidget(text, 1);
        lay->addWidget(entry);
    }
    return box;
}

} // namespace

SalesChartsSection::SalesChartsSection(QString tenantId, Deps deps, QWidget* parent)
    : QWidget(parent), m_tenantId(std::move(tenantId)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("salesChartsSection"));
    const QDateTime now = (m_deps.now ? m_deps.now() : zerya::now()).toLocalTime();
    m_year = now.date().year();
    m_month = now.date().month();
    m_loading = true;

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto* waiting = new QWidget(this);
    auto* waitLay = new QVBoxLayout(waiting);
    waitLay->setContentsMargins(0, theme::space::xl, 0, theme::space::xl);
    auto* ring = new ProgressRing(28, 2.5, waiting);
    ring->setObjectName(QStringLiteral("salesChartsProgress"));
    waitLay->addWidget(ring, 0, Qt::AlignHCenter);
    m_stack->addWidget(waiting);

    m_cards = new QWidget(this);
    m_grid = new QGridLayout(m_cards);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kScsGap);
    m_stack->addWidget(m_cards);
    m_stack->setCurrentIndex(0);

    chargerAnnees();
    chargerNomsCategories();
    load();
}

SalesChartsSection::~SalesChartsSection() = default;

void SalesChartsSection::chargerAnnees()
{
    auto task = [](QPointer<SalesChartsSection> self, data::SalesChartsRepository repo,
                   int current) -> QCoro::Task<void> {
        int first = current;
        try {
            auto read = repo.oldestYear();
            const std::optional<int> oldest = co_await std::move(read);
            if (oldest)
                first = *oldest;
        } catch (const std::exception& e) {
            zlog("[VENTES]", QStringLiteral("année la plus ancienne illisible : ") + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        if (current < first)
            first = current;
        QList<int> years;
        for (int y = current; y >= first; --y)
            years.append(y);
        self->m_years = years;
        self->rebuildCards();
        emit self->yearsLoaded();
    };
    const QDateTime now = (m_deps.now ? m_deps.now() : zerya::now()).toLocalTime();
    task(this, data::SalesChartsRepository(m_tenantId, m_deps.documents), now.date().year());
}

void SalesChartsSection::chargerNomsCategories()
{
    auto task = [](QPointer<SalesChartsSection> self, data::CategoryRepository repo) -> QCoro::Task<void> {
        QHash<QString, QString> names;
        try {
            auto read = repo.noms();
            names = co_await std::move(read);
        } catch (const std::exception&) {
            co_return; // the label falls back on the catalogue
        }
        if (!self)
            co_return;
        self->m_categoryNames = names;
        self->recompute();
        emit self->categoryNamesLoaded();
    };
    task(this, data::CategoryRepository(m_tenantId, m_deps.documents));
}

void SalesChartsSection::load()
{
    const int number = ++m_loadNumber;
    m_loading = true;
    m_stack->setCurrentIndex(0);
    auto task = [](QPointer<SalesChartsSection> self, int number, int year, QString tenantId,
                   std::shared_ptr<cloud::DocumentStore> documents, bool wantBranches,
                   bool wantCatalogue) -> QCoro::Task<void> {
        const data::SalesChartsRepository repo(tenantId, documents);
        bool ok = true;
        data::VentesAnnee annee;
        QList<models::City> branches;
        QList<models::CatalogItem> catalogue;
        try {
            // Started together, awaited in turn.
            QCoro::Task<data::VentesAnnee> ops = repo.fetchYear(year);
            std::optional<QCoro::Task<QList<models::City>>> cities;
            if (wantBranches)
                cities.emplace(data::CityRepository(tenantId, documents).fetch());
            std::optional<QCoro::Task<QList<models::CatalogItem>>> items;
            if (wantCatalogue)
                items.emplace(repo.fetchCatalogue());
            annee = co_await std::move(ops);
            if (cities)
                branches = co_await std::move(*cities);
            if (items)
                catalogue = co_await std::move(*items);
        } catch (const std::exception& e) {
            ok = false;
            zlog("[VENTES]", QStringLiteral("chargement impossible : ") + QString::fromUtf8(e.what()));
        }
        if (!self || number != self->m_loadNumber)
            co_return;
        if (ok) {
            if (wantBranches)
                self->m_branches = branches;
            if (wantCatalogue)
                self->m_catalogue = models::CatalogueIndex::fromItems(catalogue);
            releaseInBackground(std::exchange(self->m_operations, std::move(annee.operations)));
            self->m_truncated = annee.truncated;
        }
        self->m_loading = false;
        self->recompute();
        emit self->loadFinished();
    };
    task(this, number, m_year, m_tenantId, m_deps.documents, m_branches.isEmpty(), m_catalogue.isEmpty());
}

void SalesChartsSection::chooseYear(int year)
{
    if (m_loading || year == m_year)
        return;
    m_year = year;
    load();
}

void SalesChartsSection::chooseMonth(int month)
{
    m_month = std::clamp(month, 1, 12);
    recompute(Card::pie);
}

void SalesChartsSection::chooseBranch(const QString& branch)
{
    m_branch = branch;
    recompute();
}

void SalesChartsSection::chooseCurrency(const QString& currency)
{
    m_currency = currency;
    recompute();
}

void SalesChartsSection::chooseChartType(models::ChartType type)
{
    m_chartType = type;
    rebuildCards(Card::trend);
    emit figuresChanged();
}

void SalesChartsSection::chooseProduct(std::optional<models::ProduitFiltre> filter)
{
    if (filter && filter->id.isEmpty() && filter->name.isEmpty())
        filter.reset();
    m_produit = std::move(filter);
    recompute();
}

void SalesChartsSection::recompute(Card cards)
{
    // A year of lines is summed on the thread pool; only the newest
    // request's figures are shown.
    const int number = ++m_figuresAsked;
    models::SalesChoices choices;
    choices.branch = m_branch;
    choices.currency = m_currency;
    choices.produit = m_produit;
    choices.month = m_month;
    auto work = [ops = m_operations, choices, names = m_categoryNames, catalogue = m_catalogue] {
        return models::salesFigures(ops, choices, names, catalogue);
    };
    auto task = [](QPointer<SalesChartsSection> self, int number, Card cards,
                   decltype(work) work) -> QCoro::Task<void> {
        auto pending = inBackground(std::move(work));
        models::SalesFigures figures = co_await std::move(pending);
        if (!self || number != self->m_figuresAsked)
            co_return;
        // Figures that skip a dropped request rebuild both cards.
        const bool next = number == self->m_figuresShown + 1;
        self->m_figuresShown = number;
        std::swap(self->m_figures, figures);
        releaseInBackground(std::move(figures));
        self->rebuildCards(next ? cards : Card::both);
        if (!self->m_loading)
            self->m_stack->setCurrentIndex(1);
        emit self->figuresChanged();
    };
    task(this, number, cards, std::move(work));
}

void SalesChartsSection::choisirProduit()
{
    auto done = [self = QPointer<SalesChartsSection>(this)](std::optional<models::ProduitFiltre> answer) {
        if (self && answer)
            self->chooseProduct(std::move(answer));
    };
    if (m_deps.choisirProduit) {
        m_deps.choisirProduit(m_produit, std::move(done));
        return;
    }
    auto task = [](QPointer<SalesChartsSection> self, QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                   std::optional<models::ProduitFiltre> current,
                   std::function<void(std::optional<models::ProduitFiltre>)> done) -> QCoro::Task<void> {
        ProductPickerSheet::Settings settings;
        settings.title = QStringLiteral("Filtrer par produit");
        settings.subtitle = QStringLiteral("Les encaissements ne montreront que les opérations contenant cette référence");
        settings.offerAll = true;
        if (current)
            settings.current = ProductChoice{current->id, current->name};
        const data::CatalogRepository repo(tenantId, documents);
        auto shown = ProductPickerSheet::show(self, repo.watch(), settings);
        const std::optional<ProductChoice> choice = co_await std::move(shown);
        if (!self || !choice)
            co_return;
        done(models::ProduitFiltre{choice->id, choice->name});
    };
    task(this, m_tenantId, m_deps.documents, m_produit, std::move(done));
}

QWidget* SalesChartsSection::yearChooser(QWidget* parent)
{
    const QList<int> years = m_years.isEmpty() ? QList<int>{m_year} : m_years;
    QStringList labels;
    for (int y : years)
        labels.append(QString::number(y));
    const int current = std::max(0, int(years.indexOf(m_year)));
    return scsChooser(QStringLiteral("Année"), QStringLiteral("scsAnnee"), 110, labels, current,
                      [self = QPointer<SalesChartsSection>(this), years](int index) {
                          if (self && index >= 0 && index < years.size())
                              self->chooseYear(years.at(index));
                      },
                      parent);
}

QWidget* SalesChartsSection::trendCard()
{
    QFrame* card = scsCard(QStringLiteral("salesTrendCard"), m_cards);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    lay->setSpacing(0);
    lay->addWidget(scsTitle(QStringLiteral("show_chart"), QStringLiteral("Tendance des ventes"), card));
    lay->addSpacing(kScsChooserGap);

    auto* choosers = new QWidget(card);
    auto* flow = new FlowLayout(choosers, kScsChooserGap);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(yearChooser(choosers));

    QStringList branchLabels{QStringLiteral("Toutes les succursales")};
    QStringList branchValues{QString()};
    for (const models::City& c : m_branches) {
        branchLabels.append(c.name);
        branchValues.append(c.name);
    }
    flow->addWidget(scsChooser(QStringLiteral("Succursale"), QStringLiteral("scsSuccursale"), 170, branchLabels,
                               std::max(0, int(branchValues.indexOf(m_branch))),
                               [self = QPointer<SalesChartsSection>(this), branchValues](int i) {
                                   if (self && i >= 0 && i < branchValues.size())
                                       self->chooseBranch(branchValues.at(i));
                               },
                               choosers));

    QStringList devises{QString()};
    devises += m_figures.devises;
    QStringList deviseLabels = devises;
    deviseLabels[0] = QStringLiteral("Toutes");
    if (!m_currency.isEmpty() && !devises.contains(m_currency)) {
        devises.append(m_currency);
        deviseLabels.append(m_currency);
    }
    flow->addWidget(scsChooser(QStringLiteral("Devise"), QStringLiteral("scsDevise"), 110, deviseLabels,
                               std::max(0, int(devises.indexOf(m_currency))),
                               [self = QPointer<SalesChartsSection>(this), devises](int i) {
                                   if (self && i >= 0 && i < devises.size())
                                       self->chooseCurrency(devises.at(i));
                               },
                               choosers));
    flow->addWidget(scsChooser(QStringLiteral("Graphique"), QStringLiteral("scsGraphique"), 120,
                               {QStringLiteral("Courbe"), QStringLiteral("Aire"), QStringLiteral("Barres")},
                               int(m_chartType),
                               [self = QPointer<SalesChartsSection>(this)](int i) {
                                   if (self && i >= 0 && i <= 2)
                                       self->chooseChartType(models::ChartType(i));
                               },
                               choosers));

    // The product field.
    auto* produitBox = new QWidget(choosers);
    produitBox->setFixedWidth(210);
    auto* pLay = new QVBoxLayout(produitBox);
    pLay->setContentsMargins(0, 0, 0, 0);
    pLay->setSpacing(1);
    pLay->addWidget(scsText(QStringLiteral("Produit"), 10, false, scsHint(), produitBox));
    auto* field = new TapFrame(produitBox);
    field->setObjectName(QStringLiteral("scsProduit"));
    field->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(field, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#scsProduit { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(t.divider))
            .arg(theme::radius::s);
    });
    auto* fLay = new QHBoxLayout(field);
    fLay->setContentsMargins(theme::space::s, 2, 2, 2);
    fLay->setSpacing(theme::space::xs);
    const QString shown = m_produit ? m_produit->name : QStringLiteral("Tous les produits");
    QLabel* texte = scsText({}, theme::text::label, false, m_produit ? QColor() : scsHint(), field);
    texte->setObjectName(QStringLiteral("scsProduitTexte"));
    texte->setText(QFontMetrics(texte->font()).elidedText(shown, Qt::ElideRight, 150));
    texte->setToolTip(shown);
    fLay->addWidget(texte, 1);
    auto* end = new QToolButton(field);
    end->setAutoRaise(true);
    end->setIconSize(QSize(16, 16));
    end->setFixedSize(26, 26);
    if (m_produit) {
        end->setObjectName(QStringLiteral("scsProduitEffacer"));
        end->setIcon(icons::icon(QStringLiteral("clear"), scsHint(), 16));
        end->setToolTip(QStringLiteral("Tous les produits"));
        connect(end, &QToolButton::clicked, this, [this] { chooseProduct(std::nullopt); });
    } else {
        end->setObjectName(QStringLiteral("scsProduitChercher"));
        end->setIcon(icons::icon(QStringLiteral("search"), scsHint(), 16));
        connect(end, &QToolButton::clicked, this, [this] { choisirProduit(); });
    }
    fLay->addWidget(end);
    field->onTap = [self = QPointer<SalesChartsSection>(this)] {
        if (self)
            self->choisirProduit();
    };
    pLay->addWidget(field);
    flow->addWidget(produitBox);
    lay->addWidget(choosers);

    // Totals per currency, in the order first met.
    const auto& trend = m_figures.trend;
    if (!trend.isEmpty()) {
        lay->addSpacing(kScsChooserGap);
        auto* totals = new QWidget(card);
        auto* tFlow = new FlowLayout(totals, theme::space::s);
        tFlow->setContentsMargins(0, 0, 0, 0);
        for (const QString& devise : trend.keys()) {
            const models::DouzeMois months = trend.value(devise);
            double sum = 0;
            for (double v : months)
                sum = models::plusCentimes(sum, v);
            auto* tile = new QFrame(totals);
            tile->setObjectName(QStringLiteral("scsTotal"));
            QColor bg = QColor::fromRgba(kScsTileGreen);
            bg.setAlphaF(0.10f);
            tile->setStyleSheet(
                QStringLiteral("QFrame#scsTotal { background: %1; border-radius: 10px; }").arg(theme::css(bg)));
            auto* tl = new QVBoxLayout(tile);
            tl->setContentsMargins(10, 6, 10, 6);
            tl->setSpacing(1);
            tl->addWidget(scsText(QStringLiteral("CA ") + devise, 10, false, scsHint(), tile));
            QLabel* value = scsText(models::montantN(sum), 13, true, QColor::fromRgba(kScsTotalGreen), tile);
            value->setObjectName(QStringLiteral("scsTotalValeur"));
            tl->addWidget(value);
            tFlow->addWidget(tile);
        }
        lay->addWidget(totals);
    }

    if (m_truncated) {
        lay->addSpacing(theme::space::s);
        QLabel* warn = scsText(QStringLiteral("Volume au-delà de 10000 encaissements : l'année est tronquée — "
                                              "demandez l'agrégation serveur."),
                               11, false, QColor::fromRgba(kScsWarnOrange), card);
        warn->setObjectName(QStringLiteral("scsTronque"));
        warn->setWordWrap(true);
        lay->addWidget(warn);
    }
    lay->addSpacing(theme::space::s);

    if (trend.isEmpty()) {
        QLabel* empty = scsText(QStringLiteral("Aucune vente sur ces critères."), theme::text::label, false,
                                scsHint(), card);
        empty->setObjectName(QStringLiteral("scsTrendVide"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kScsTrendHeight);
        lay->addWidget(empty);
        return card;
    }

    QStringList sorted = trend.keys();
    std::sort(sorted.begin(), sorted.end());
    double high = 0;
    for (const QString& d : sorted)
        for (double v : trend.value(d))
            high = std::max(high, v);

    QChart* chart = scsChart();
    // Room for the top value and the last month, which stand half outside the plot.
    chart->setMargins(QMargins(0, theme::space::s, theme::space::m, 0));
    QValueAxis* y = scsValueAxis(high);
    chart->addAxis(y, Qt::AlignLeft);
    // Compact labels on the value axis: QValueAxis prints numbers only, so
    // the axis is hidden and the labels drawn by a category axis beside it.
    y->setLabelsVisible(false);
    auto* yLabels = new QCategoryAxis;
    yLabels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yLabels->setLineVisible(false);
    yLabels->setGridLineVisible(false);
    yLabels->setRange(y->min(), y->max());
    {
        QFont f = yLabels->labelsFont();
        f.setPixelSize(9);
        yLabels->setLabelsFont(f);
        yLabels->setLabelsColor(scsHint());
        const double step = (y->max() - y->min()) / 4;
        for (int i = 0; i <= 4; ++i)
            yLabels->append(models::montantCompact(y->min() + step * i) + QString(i, QChar(0x200B)),
                            y->min() + step * i);
    }
    chart->addAxis(yLabels, Qt::AlignLeft);

    QFont monthFont;
    monthFont.setPixelSize(9);
    if (m_chartType == models::ChartType::barres) {
        auto* bars = new QBarSeries;
        for (int i = 0; i < sorted.size(); ++i) {
            auto* set = new QBarSet(sorted.at(i));
            const models::DouzeMois months = trend.value(sorted.at(i));
            for (double v : months)
                set->append(v);
            set->setColor(scsPalette(i));
            set->setBorderColor(scsPalette(i));
            connect(set, &QBarSet::hovered, this, [set](bool on, int index) {
                if (on)
                    scsTip(models::montantN(set->at(index)));
                else
                    QToolTip::hideText();
            });
            bars->append(set);
        }
        chart->addSeries(bars);
        auto* x = new QBarCategoryAxis;
        x->append(scsMoisCourts());
        x->setLineVisible(false);
        x->setGridLineVisible(false);
        x->setLabelsFont(monthFont);
        x->setLabelsColor(scsHint());
        chart->addAxis(x, Qt::AlignBottom);
        bars->attachAxis(x);
        bars->attachAxis(y);
        // Bars 9 wide alone, 5 wide side by side, 2 apart: fitted once the
        // plot's width is known.
        const int count = int(sorted.size());
        connect(chart, &QChart::plotAreaChanged, bars, [bars, count](const QRectF& plot) {
            const double group = plot.width() / 12;
            const double bar = count == 1 ? 9 : 5;
            const double wanted = count * bar + (count - 1) * 2;
            bars->setBarWidth(std::clamp(wanted / std::max(group, 1.0), 0.05, 1.0));
        });
    } else {
        auto* x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        x->setRange(0, 11);
        for (int m = 0; m < 12; ++m)
            x->append(scsMoisCourts().at(m), m);
        x->setLineVisible(false);
        x->setGridLineVisible(false);
        x->setLabelsFont(monthFont);
        x->setLabelsColor(scsHint());
        chart->addAxis(x, Qt::AlignBottom);
        for (int i = 0; i < sorted.size(); ++i) {
            const QColor colour = scsPalette(i);
            auto* line = new QLineSeries;
            line->setName(sorted.at(i));
            const models::DouzeMois months = trend.value(sorted.at(i));
            for (int m = 0; m < 12; ++m)
                line->append(m, months[std::size_t(m)]);
            QPen pen(colour);
            pen.setWidthF(2.5);
            line->setPen(pen);
            line->setPointsVisible(true);
            line->setMarkerSize(6);
            connect(line, &QLineSeries::hovered, this, [](const QPointF& p, bool on) {
                if (on)
                    scsTip(models::montantN(p.y()));
                else
                    QToolTip::hideText();
            });
            if (m_chartType == models::ChartType::aire) {
                auto* area = new QAreaSeries(line);
                line->setParent(area); // an area does not own the line it fills under
                QColor fill = colour;
                fill.setAlphaF(0.15f);
                area->setBrush(fill);
                area->setPen(pen);
                area->setPointsVisible(true);
                chart->addSeries(area);
                area->attachAxis(x);
                area->attachAxis(y);
            } else {
                chart->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
            }
        }
    }
    QChartView* view = scsView(chart, QStringLiteral("scsTrendChart"), card);
    view->setFixedHeight(kScsTrendHeight);
    lay->addWidget(view);

    if (sorted.size() >= 2) {
        lay->addSpacing(theme::space::s);
        lay->addWidget(scsLegend(sorted, card));
    }
    return card;
}

QWidget* SalesChartsSection::pieCard()
{
    QFrame* card = scsCard(QStringLiteral("salesPieCard"), m_cards);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    lay->setSpacing(0);
    lay->addWidget(scsTitle(QStringLiteral("pie_chart"), QStringLiteral("Ventes par catégorie"), card));
    lay->addSpacing(kScsChooserGap);

    auto* choosers = new QWidget(card);
    auto* flow = new FlowLayout(choosers, kScsChooserGap);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(yearChooser(choosers));
    flow->addWidget(scsChooser(QStringLiteral("Mois"), QStringLiteral("scsMois"), 140, scsMoisLongs(), m_month - 1,
                               [self = QPointer<SalesChartsSection>(this)](int i) {
                                   if (self)
                                       self->chooseMonth(i + 1);
                               },
                               choosers));
    lay->addWidget(choosers);
    lay->addSpacing(theme::space::s);

    const auto& pie = m_figures.pie;
    if (pie.isEmpty()) {
        QLabel* empty =
            scsText(QStringLiteral("Aucune vente ce mois-ci."), theme::text::label, false, scsHint(), card);
        empty->setObjectName(QStringLiteral("scsPieVide"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kScsPieHeight);
        lay->addWidget(empty);
        return card;
    }

    QChart* chart = scsChart();
    auto* series = new QPieSeries;
    const QStringList parts = models::partsPourcent(pie);
    QStringList legend;
    for (int i = 0; i < pie.size(); ++i) {
        auto* slice = series->append(parts.at(i), pie.at(i).second);
        const QColor colour = scsPalette(i);
        slice->setColor(colour);
        slice->setBorderColor(theme::ZeryaTheme::current().surface);
        slice->setBorderWidth(2);
        slice->setLabelVisible(!parts.at(i).isEmpty());
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(Qt::white);
        QFont f = slice->labelFont();
        f.setPixelSize(10);
        f.setBold(true);
        slice->setLabelFont(f);
        const QString tip = pie.at(i).first + QStringLiteral(" — ") + models::montantN(pie.at(i).second);
        connect(slice, &QPieSlice::hovered, this, [tip](bool on) {
            if (on)
                scsTip(tip);
            else
                QToolTip::hideText();
        });
        legend.append(tip);
    }
    chart->addSeries(series);
    QChartView* view = scsView(chart, QStringLiteral("scsPieChart"), card);
    view->setFixedHeight(kScsPieHeight);
    // The ring: 56 thick around a hole of 34, whatever the view's size.
    connect(chart, &QChart::plotAreaChanged, series, [series](const QRectF& plot) {
        const double side = std::max(1.0, std::min(plot.width(), plot.height()));
        const double outer = kScsHole + kScsRingThickness;
        series->setPieSize(std::min(1.0, 2 * outer / side));
        series->setHoleSize(std::min(1.0, 2 * kScsHole / side));
    });
    lay->addWidget(view);
    lay->addSpacing(theme::space::s);
    lay->addWidget(scsLegend(legend, card, true));
    return card;
}

void SalesChartsSection::rebuildCards(Card cards)
{
    // A chooser of the old cards may be the one calling: they go later,
    // out of the section at once.
    auto retire = [this](QWidget* old) {
        if (!old)
            return;
        old->hide();
        old->setParent(this);
        old->deleteLater();
    };
    if (cards != Card::pie || !m_trend) {
        retire(m_trend);
        m_trend = trendCard();
    }
    if (cards != Card::trend || !m_pie) {
        retire(m_pie);
        m_pie = pieCard();
    }
    arrangeCards();
}

void SalesChartsSection::arrangeCards()
{
    if (!m_trend || !m_pie)
        return;
    m_wide = width() >= kScsWideFrom;
    m_grid->removeWidget(m_trend);
    m_grid->removeWidget(m_pie);
    for (int i = 0; i < 2; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (m_wide) {
        m_grid->addWidget(m_trend, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_pie, 0, 1, Qt::AlignTop);
        m_grid->setColumnStretch(0, 9);
        m_grid->setColumnStretch(1, 3);
    } else {
        m_grid->addWidget(m_trend, 0, 0);
        m_grid->addWidget(m_pie, 1, 0);
        m_grid->setColumnStretch(0, 1);
    }
}

void SalesChartsSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if ((width() >= kScsWideFrom) != m_wide)
        arrangeCards();
}

} // namespace zerya::ui
