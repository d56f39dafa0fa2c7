/*
 * Draws a year's sales as two cards: a trend per currency with its totals, and one month's split
 * by category. Data flows one way: load() stores a year's cells, recompute() turns them and the
 * current choices into m_figures on a worker thread, and the refresh methods copy those figures
 * and choices into the widgets. A chooser never edits a card itself; it changes a member and goes
 * through load(), recompute() or showCards(). Reads and sums are coroutines that outlive the call
 * that started them, so each checks that the section still exists, and loads and sums also carry a
 * number by which outdated answers are dropped. The stack shows either the ring (index 0) or the
 * cards (index 1).
 */
#include "dashboard/ui/sales_charts_section.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "catalogue/data/category_repository.h"
#include "common/models/centimes.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "dashboard/data/sales_charts_repository.h"
#include "widgets/basics/charts_library.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// The section's width in pixels from which the cards stand side by side: at 899 they are stacked,
// at 900 they share a row.
constexpr int kScsWideFrom = 900;
constexpr int kScsGap = 12;
constexpr int kScsChooserGap = 10;
constexpr int kScsTrendHeight = 250;
constexpr int kScsPieHeight = 190;
// How long a year's load runs before its ring replaces the cards.
constexpr int kScsRingDelayMs = 200;
// Meaningful colours: the card icons, the totals tiles, the cap warning.

const QStringList& scsMoisLongs()
{
    static const QStringList s = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),     QStringLiteral("Avril"),
        QStringLiteral("Mai"),     QStringLiteral("Juin"),     QStringLiteral("Juillet"),  QStringLiteral("Août"),
        QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return s;
}

// The colour goes with a position, not with a name: entry i of a legend takes colour i, so a
// legend's texts must come in the same order as what the chart was given.
QColor scsPalette(int i)
{
    return QColor::fromRgba(models::paletteRgb(i));
}

// An invalid colour, such as the {} many callers pass, leaves the label the text colour it
// inherits.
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

// The style is limited to the card's own object name; a bare QFrame rule would also draw the
// border and background on the frames inside the card, QLabel being a QFrame too.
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
    lay->addWidget(icons::glyphLabel(icon, theme::brandRed(), 20, row));
    lay->addWidget(scsText(title, 15, true, {}, row));
    lay->addStretch(1);
    return row;
}

// A card's column: its title, then the row of its choosers, which `flow` gets.
QVBoxLayout* scsCardColumn(QFrame* card, const QString& icon, const QString& title, FlowLayout*& flow)
{
    // Spacing is zero because each gap is added by hand, or sits inside a widget that can hide, so
    // a hidden part leaves no hole in the column. The caller goes on adding to the returned layout
    // and reaches the choosers' widget through flow->parentWidget().
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    lay->setSpacing(0);
    lay->addWidget(scsTitle(icon, title, card));
    lay->addSpacing(kScsChooserGap);
    auto* choosers = new QWidget(card);
    flow = new FlowLayout(choosers, kScsChooserGap);
    flow->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(choosers);
    return lay;
}

// What a card shows instead of its chart, as tall as the chart.
QLabel* scsVide(const QString& text, const QString& objectName, int height, QWidget* card)
{
    QLabel* empty = scsText(text, theme::text::label, false, scsHint(), card);
    empty->setObjectName(objectName);
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedHeight(height);
    return empty;
}

// A chooser: its name above a dense drop-down of fixed width, which `combo` gets.
QWidget* scsChooser(const QString& name, const QString& objectName, int width, DropDown*& combo, QWidget* parent)
{
    // `combo` is usually a member passed by reference: it is set once this returns, so callers
    // connect its signals and fill it afterwards. The fixed width set here is also what scsFill
    // cuts the items to.
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::hairline);
    lay->addWidget(scsText(name, 10, false, scsHint(), box));
    combo = new DropDown(box);
    combo->setObjectName(objectName);
    combo->setFixedWidth(width);
    QFont f = combo->font();
    f.setPixelSize(theme::text::label);
    combo->setFont(f);
    lay->addWidget(combo);
    return box;
}

// The drop-down's items (cut to its width, the whole text as data), only
// when they changed, and `current` chosen; no signal.
void scsFill(QComboBox* combo, const QStringList& labels, int current)
{
    // Items are compared through their data, since the visible text may have been cut and would
    // then never equal the whole label. An unchanged list is left alone, so a refresh with the
    // same choices only sets the index. In a combo 110 wide, a label is cut to 62 pixels.
    const QSignalBlocker block(combo);
    bool same = combo->count() == labels.size();
    for (int i = 0; same && i < labels.size(); ++i)
        same = combo->itemData(i).toString() == labels.at(i);
    if (!same) {
        combo->clear();
        const QFontMetrics metrics(combo->font());
        for (const QString& label : labels)
            combo->addItem(metrics.elidedText(label, Qt::ElideRight, combo->width() - 48), label);
    }
    // Needed even when the items are unchanged: the choice may have moved, for example when the
    // year was picked in the other card.
    combo->setCurrentIndex(current);
}

// The legend: a square of the entry's colour and its text, wrapping or in a
// column. Its entries stay from one set of texts to the next.
class ScsLegend : public QWidget {
public:
    ScsLegend(bool column, QWidget* parent) : QWidget(parent), m_column(column)
    {
        if (column) {
            auto* v = new QVBoxLayout(this);
            v->setSpacing(theme::space::xs);
            m_lay = v;
        } else {
            m_lay = new FlowLayout(this, kScsGap);
        }
        // The room above it, gone with it when it hides.
        m_lay->setContentsMargins(0, theme::space::s, 0, 0);
    }

    void setTexts(const QStringList& texts)
    {
        // Entries are only added, never removed. Going from 3 texts to 5 builds two more, and
        // going back to 2 hides the last three, ready for the next longer list.
        while (m_texts.size() < texts.size()) {
            const int i = int(m_texts.size());
            auto* entry = new QWidget(this);
            auto* h = new QHBoxLayout(entry);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(theme::space::tight);
            auto* square = new QLabel(entry);
            square->setFixedSize(11, 11);
            // The colour can be fixed when the entry is made because an entry keeps its position
            // for life; only its text changes later.
            square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(scsPalette(i).name()));
            h->addWidget(square, 0, Qt::AlignVCenter);
            auto* text = scsText(QString(), 11, false, {}, entry);
            text->setObjectName(QStringLiteral("scsLegendEntry"));
            if (m_column)
                text->setWordWrap(true);
            h->addWidget(text, 1);
            m_lay->addWidget(entry);
            m_entries << entry;
            m_texts << text;
        }
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            if (i < texts.size())
                m_texts.at(i)->setText(texts.at(i));
            // Entries beyond the given texts keep their old text but are hidden.
            m_entries.at(i)->setVisible(i < texts.size());
        }
    }

private:
    bool m_column = false;
    QLayout* m_lay = nullptr;
    QList<QWidget*> m_entries;
    QList<QLabel*> m_texts;
};

// A total of one currency, its texts changed in place.
class ScsTotal : public QFrame {
public:
    explicit ScsTotal(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("scsTotal"));
        QColor bg = theme::greenFill();
        // The background is the green at a tenth of its strength, so the bold amount stays
        // readable on it.
        bg.setAlphaF(0.10f);
        setStyleSheet(QStringLiteral("QFrame#scsTotal { background: %1; border-radius: 10px; }").arg(theme::css(bg)));
        auto* tl = new QVBoxLayout(this);
        tl->setContentsMargins(theme::space::snug, theme::space::tight, theme::space::snug, theme::space::tight);
        tl->setSpacing(theme::space::hairline);
        m_devise = scsText(QString(), 10, false, scsHint(), this);
        tl->addWidget(m_devise);
        m_value = scsText(QString(), 13, true, theme::settledGreen(), this);
        m_value->setObjectName(QStringLiteral("scsTotalValeur"));
        tl->addWidget(m_value);
    }

    void set(const QString& devise, double sum)
    {
        m_devise->setText(QStringLiteral("CA ") + devise);
        m_value->setText(models::montantTexte(sum));
    }

private:
    QLabel* m_devise = nullptr;
    QLabel* m_value = nullptr;
};

} // namespace

// The order matters. The stack, the timer and the cards come before the three loads at the end,
// because what those loads bring back is written into them.
SalesChartsSection::SalesChartsSection(QString tenantId, Deps deps, QWidget* parent)
    : QWidget(parent), m_tenantId(std::move(tenantId)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("salesChartsSection"));
    // Year and month are taken in local time, so around midnight on New Year's Eve the section
    // opens on the user's own year rather than the UTC one. Deps may supply the clock in place of
    // the process's.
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
    // The ring is the first thing shown; the cards appear once the first figures are ready.
    m_stack->setCurrentIndex(0);
    // A year that comes within a moment takes the place of the one shown:
    // trading the cards for the ring and back costs more than the load.
    m_ringDelay = new QTimer(this);
    m_ringDelay->setSingleShot(true);
    m_ringDelay->setInterval(kScsRingDelayMs);
    // The load may have ended by the time the delay runs out; the ring is then not brought back
    // over finished cards.
    connect(m_ringDelay, &QTimer::timeout, this, [this] {
        if (m_loading)
            m_stack->setCurrentIndex(0);
    });
    // Built once, then changed in place by each choice and load.
    theme::ZeryaTheme::follow(this, [this] { buildCards(); });

    chargerAnnees();
    chargerNomsCategories();
    load();
}

SalesChartsSection::~SalesChartsSection() = default;

void SalesChartsSection::chargerAnnees()
{
    // The lambda captures nothing and takes what it needs as parameters. A coroutine's parameters
    // are copied into its frame, whereas captures would die with the lambda when this method
    // returns, while the read is still going on.
    auto task = [](QPointer<SalesChartsSection> self, data::SalesChartsRepository repo,
                   int current) -> QCoro::Task<void> {
        // Starting from the current year makes a failed read, or a workspace with no oldest year,
        // end in a list holding just that year.
        int first = current;
        try {
            auto read = repo.oldestYear();
            const std::optional<int> oldest = co_await std::move(read);
            if (oldest)
                first = *oldest;
        } catch (const std::exception& e) {
            zlog("[VENTES]", QStringLiteral("année la plus ancienne illisible : ") + QString::fromUtf8(e.what()));
        }
        // The section may have been destroyed during the wait; nothing of it may be touched before
        // this check.
        if (!self)
            co_return;
        // An oldest year later than the current one, as a misdated record could give, would leave
        // the loop below with no year at all.
        if (current < first)
            first = current;
        // Newest first: with 2025 as the current year and 2022 as the oldest, the list is 2025,
        // 2024, 2023, 2022.
        QList<int> years;
        for (int y = current; y >= first; --y)
            years.append(y);
        self->m_years = years;
        self->refreshYears();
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
        // The names are an input of the sums, so figures already shown must be worked out again to
        // carry them. If the names come before the year's cells, the load's own recompute() picks
        // them up.
        self->m_categoryNames = names;
        self->recompute();
        emit self->categoryNamesLoaded();
    };
    task(this, data::CategoryRepository(m_tenantId, m_deps.documents));
}

// Reads m_year and then recomputes. Branches and catalogue are asked for only while they are still
// empty, so changing year normally reads just the sales; a workspace without branches is asked
// again at each load.
void SalesChartsSection::load()
{
    const int number = ++m_loadNumber;
    m_loading = true;
    // With the ring already showing there is nothing to delay. Otherwise the present cards stay
    // up, and the ring replaces them only if the load outlasts the timer.
    if (m_stack->currentIndex() == 0)
        m_ringDelay->stop();
    else
        m_ringDelay->start();
    auto task = [](QPointer<SalesChartsSection> self, int number, int year, QString tenantId,
                   std::shared_ptr<cloud::DocumentStore> documents, data::CallableClient functions,
                   bool wantBranches, bool wantCatalogue) -> QCoro::Task<void> {
        const data::SalesChartsRepository repo(tenantId, documents, functions);
        bool ok = true;
        data::VentesAnnee annee;
        QList<models::City> branches;
        QList<models::CatalogItem> catalogue;
        // The three reads count as one: if one fails, nothing is stored and the section keeps the
        // data it had.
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
        // A newer load has started: this one leaves without touching m_loading or the timer, which
        // now belong to the newer load.
        if (!self || number != self->m_loadNumber)
            co_return;
        if (ok) {
            if (wantBranches)
                self->m_branches = branches;
            if (wantCatalogue)
                self->m_catalogue = models::CatalogueIndex::fromItems(catalogue);
            // The former lists can hold a whole year; they are swapped out and handed over to be
            // freed, instead of being destroyed here on the interface's thread.
            releaseInBackground(std::exchange(self->m_operations, std::move(annee.operations)));
            releaseInBackground(std::exchange(self->m_cellules, std::move(annee.cellules)));
        }
        // Must be cleared before recompute(), which brings the cards back only when no load is
        // running. This also happens after a failure, so the ring cannot stay up for good.
        self->m_loading = false;
        self->m_ringDelay->stop();
        self->recompute();
        // Says that the reading is over, not that the cards are up to date: recompute() is still
        // summing in the background, and figuresChanged announces its result.
        emit self->loadFinished();
    };
    task(this, number, m_year, m_tenantId, m_deps.documents, m_deps.functions, m_branches.isEmpty(),
         m_catalogue.isEmpty());
}

void SalesChartsSection::chooseYear(int year)
{
    // A choice made during a load is ignored. The drop-down has already moved to the refused year
    // by then; the refresh that ends the load sets it back to m_year through refreshYears().
    if (m_loading || year == m_year)
        return;
    m_year = year;
    load();
}

void SalesChartsSection::chooseMonth(int month)
{
    // Out-of-range months are pulled to the nearest valid one: 0 gives 1 and 13 gives 12. Only the
    // pie depends on the month, so the trend card is normally left as it is.
    m_month = std::clamp(month, 1, 12);
    recompute(Card::pie);
}

void SalesChartsSection::chooseBranch(const QString& branch)
{
    // Empty stands for every branch. The year's cells in memory cover them all, so a filter needs
    // new sums but no new read.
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
    // The type changes only how the figures are drawn, so nothing is summed again. recompute()
    // being skipped, figuresChanged has to be emitted here.
    m_chartType = type;
    showCards(Card::trend);
    emit figuresChanged();
}

void SalesChartsSection::chooseProduct(std::optional<models::ProduitFiltre> filter)
{
    // A filter with neither id nor name means no filter. Turning it into an empty optional lets
    // the rest of the code test m_produit alone to know whether a product is chosen.
    if (filter && filter->id.isEmpty() && filter->name.isEmpty())
        filter.reset();
    m_produit = std::move(filter);
    recompute();
}

void SalesChartsSection::recompute(Card cards)
{
    // A year's cells are summed on the thread pool; only the newest
    // request's figures are shown.
    const int number = ++m_figuresAsked;
    // The choices are copied now, so later changes to the members cannot reach sums already under
    // way; they start a request of their own.
    models::SalesChoices choices;
    choices.branch = m_branch;
    choices.currency = m_currency;
    choices.produit = m_produit;
    choices.month = m_month;
    // The closure holds its own copies and no pointer to the section: it runs on another thread,
    // where the section may change or be destroyed meanwhile. The Qt lists are implicitly shared,
    // so copying them is cheap.
    auto work = [cellules = m_cellules, choices, names = m_categoryNames, catalogue = m_catalogue] {
        return models::salesFigures(cellules, choices, names, catalogue);
    };
    auto task = [](QPointer<SalesChartsSection> self, int number, Card cards,
                   decltype(work) work) -> QCoro::Task<void> {
        auto pending = inBackground(std::move(work));
        models::SalesFigures figures = co_await std::move(pending);
        // Two quick choices start two sums, which may end in either order; only the latest number
        // passes.
        if (!self || number != self->m_figuresAsked)
            co_return;
        // Figures that skip a dropped request rebuild both cards.
        const bool next = number == self->m_figuresShown + 1;
        // Say 4 is shown, 5 asks for both cards and 6 only for the pie before 5 has ended. 5 is
        // dropped, and 6 is not 4 + 1, so both cards are redrawn; with the pie alone, the trend
        // would miss the change that 5 carried.
        self->m_figuresShown = number;
        // After the swap, `figures` holds the former figures, which the next line gives away to be
        // freed.
        std::swap(self->m_figures, figures);
        releaseInBackground(std::move(figures));
        self->showCards(next ? cards : Card::both);
        // During a load, figures asked for by a chooser update the cards but do not uncover them
        // if the ring is up; the load's own recompute() does that.
        if (!self->m_loading)
            self->m_stack->setCurrentIndex(1);
        emit self->figuresChanged();
    };
    task(this, number, cards, std::move(work));
}

void SalesChartsSection::choisirProduit()
{
    // No answer means the picker was dismissed, and the filter stays. Removing the filter is a
    // different answer: a choice whose id and name are both empty, which chooseProduct() turns
    // into none.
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
        // The repository lives in the coroutine's frame, so it lasts as long as the sheet that is
        // fed from its watch().
        const data::CatalogRepository repo(tenantId, documents);
        auto shown = ProductPickerSheet::show(self, repo.watch(), settings);
        const std::optional<ProductChoice> choice = co_await std::move(shown);
        if (!self || !choice)
            co_return;
        done(models::ProduitFiltre{choice->id, choice->name});
    };
    task(this, m_tenantId, m_deps.documents, m_produit, std::move(done));
}

void SalesChartsSection::buildCards()
{
    // After a change of look: both cards anew, in the look's colours. The
    // old ones go later, hidden and still in the section.
    for (QWidget* old : {m_trend, m_pie})
        if (old) {
            // Taken out of the grid at once, so that arrangeCards() can put the new card in the
            // same cell while the old one waits for the event loop to delete it.
            m_grid->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    m_trendSeries.clear();
    m_trendX = nullptr;
    m_shownDevises.clear();
    m_trend = buildTrendCard();
    m_pie = buildPieCard();
    // The new cards are filled from m_figures as they stand, so a change of look needs neither a
    // read nor a sum.
    refreshTrend();
    refreshPie();
    arrangeCards();
}

void SalesChartsSection::showCards(Card cards)
{
    // Written as exclusions so that Card::both passes the two tests.
    if (cards != Card::pie)
        refreshTrend();
    if (cards != Card::trend)
        refreshPie();
}

void SalesChartsSection::refreshYears()
{
    // Until the years have been read, the list holds just the year shown, so the choosers are
    // never empty.
    m_yearValues = m_years.isEmpty() ? QList<int>{m_year} : m_years;
    QStringList labels;
    for (int y : std::as_const(m_yearValues))
        labels.append(QString::number(y));
    // The position is the year's index in the list: with 2025 down to 2022, 2023 is item 2. A year
    // missing from the list gives -1, raised to the first item.
    const int current = std::max(0, int(m_yearValues.indexOf(m_year)));
    // Both cards have a year chooser for the same m_year; setting them together makes a choice in
    // one show in the other.
    for (QComboBox* combo : {m_trendYear, m_pieYear})
        scsFill(combo, labels, current);
}

QWidget* SalesChartsSection::yearChooser(DropDown*& combo, QWidget* parent)
{
    QWidget* box = scsChooser(QStringLiteral("Année"), QStringLiteral("scsAnnee"), 110, combo, parent);
    // `activated` comes only from the user's own choice, not from setCurrentIndex(), so refreshing
    // the drop-downs cannot start a load.
    connect(combo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_yearValues.size())
            chooseYear(m_yearValues.at(index));
    });
    return box;
}

// Builds the widgets only. The choosers other than the chart type, the product's text and button,
// the totals and the chart get their content from refreshTrend(), which must follow.
QWidget* SalesChartsSection::buildTrendCard()
{
    QFrame* card = scsCard(QStringLiteral("salesTrendCard"), m_cards);
    FlowLayout* flow = nullptr;
    QVBoxLayout* lay = scsCardColumn(card, QStringLiteral("show_chart"), QStringLiteral("Tendance des ventes"), flow);
    QWidget* choosers = flow->parentWidget();
    flow->addWidget(yearChooser(m_trendYear, choosers));
    flow->addWidget(scsChooser(QStringLiteral("Succursale"), QStringLiteral("scsSuccursale"), 170, m_branchBox, choosers));
    connect(m_branchBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_branchValues.size())
            chooseBranch(m_branchValues.at(i));
    });
    flow->addWidget(scsChooser(QStringLiteral("Devise"), QStringLiteral("scsDevise"), 110, m_deviseBox, choosers));
    connect(m_deviseBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_deviseValues.size())
            chooseCurrency(m_deviseValues.at(i));
    });
    flow->addWidget(scsChooser(QStringLiteral("Graphique"), QStringLiteral("scsGraphique"), 120, m_typeBox, choosers));
    // The items must stay in the order of models::ChartType's values, because the index is cast to
    // the type and back.
    scsFill(m_typeBox, {QStringLiteral("Courbe"), QStringLiteral("Aire"), QStringLiteral("Barres")}, int(m_chartType));
    connect(m_typeBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i <= 2)
            chooseChartType(models::ChartType(i));
    });

    // The product field.
    auto* produitBox = new QWidget(choosers);
    produitBox->setFixedWidth(210);
    auto* pLay = new QVBoxLayout(produitBox);
    pLay->setContentsMargins(0, 0, 0, 0);
    pLay->setSpacing(theme::space::hairline);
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
    fLay->setContentsMargins(theme::space::s, theme::space::xxs, theme::space::xxs, theme::space::xxs);
    fLay->setSpacing(theme::space::xs);
    m_produitTexte = scsText({}, theme::text::label, false, {}, field);
    m_produitTexte->setObjectName(QStringLiteral("scsProduitTexte"));
    fLay->addWidget(m_produitTexte, 1);
    m_produitBouton = new QToolButton(field);
    m_produitBouton->setAutoRaise(true);
    m_produitBouton->setIconSize(QSize(16, 16));
    m_produitBouton->setFixedSize(26, 26);
    // One button with two roles: it removes the filter when there is one and opens the picker
    // otherwise. Tapping the rest of the field always opens the picker, so a product can be
    // replaced without being cleared first.
    connect(m_produitBouton, &QToolButton::clicked, this, [this] {
        if (m_produit)
            chooseProduct(std::nullopt);
        else
            choisirProduit();
    });
    fLay->addWidget(m_produitBouton);
    field->onTap = [self = QPointer<SalesChartsSection>(this)] {
        if (self)
            self->choisirProduit();
    };
    pLay->addWidget(field);
    flow->addWidget(produitBox);

    // Totals per currency, in the order first met.
    m_totals = new QWidget(card);
    auto* tFlow = new FlowLayout(m_totals, theme::space::s);
    // The gap above the totals is a margin inside their own widget, so it goes away when they are
    // hidden.
    tFlow->setContentsMargins(0, kScsChooserGap, 0, 0);
    lay->addWidget(m_totals);
    lay->addSpacing(theme::space::s);

    m_trendVide = scsVide(QStringLiteral("Aucune vente sur ces critères."), QStringLiteral("scsTrendVide"),
                          kScsTrendHeight, card);
    lay->addWidget(m_trendVide);

    const ChartsFunctions* charts = chartsLibrary();
    // Without the charts library a blank widget takes the chart's place: m_trendView is never
    // null, and the totals and legend still work.
    m_trendView = charts ? charts->ventes->trendView(*this, card) : new QWidget(card);
    m_trendView->setFixedHeight(kScsTrendHeight);
    lay->addWidget(m_trendView);

    m_trendLegend = new ScsLegend(false, card);
    lay->addWidget(m_trendLegend);
    return card;
}

void SalesChartsSection::refreshTrend()
{
    refreshYears();
    QStringList branchLabels{QStringLiteral("Toutes les succursales")};
    // m_branchValues runs parallel to the labels, item for item, since the chooser reports only an
    // index. Item 0 is the empty string, meaning every branch.
    m_branchValues = {QString()};
    for (const models::City& c : std::as_const(m_branches)) {
        branchLabels.append(c.name);
        m_branchValues.append(c.name);
    }
    scsFill(m_branchBox, branchLabels, std::max(0, int(m_branchValues.indexOf(m_branch))));

    m_deviseValues = QStringList{QString()} + m_figures.devises;
    QStringList deviseLabels = m_deviseValues;
    deviseLabels[0] = QStringLiteral("Toutes");
    // The chosen currency may have no sales in the present figures. It is added at the end so that
    // the chooser still shows the filter in force: with USD in the figures and EUR chosen, the
    // values are empty, USD, EUR, and item 2 is selected.
    if (!m_currency.isEmpty() && !m_deviseValues.contains(m_currency)) {
        m_deviseValues.append(m_currency);
        deviseLabels.append(m_currency);
    }
    scsFill(m_deviseBox, deviseLabels, std::max(0, int(m_deviseValues.indexOf(m_currency))));
    {
        const QSignalBlocker block(m_typeBox);
        m_typeBox->setCurrentIndex(int(m_chartType));
    }

    const QString shown = m_produit ? m_produit->name : QStringLiteral("Tous les produits");
    if (m_produit) {
        // A default palette takes away the hint colour set in the other branch and returns the
        // label to its inherited text colour.
        m_produitTexte->setPalette(QPalette());
    } else {
        QPalette palette = m_produitTexte->palette();
        palette.setColor(QPalette::WindowText, scsHint());
        m_produitTexte->setPalette(palette);
    }
    // Cut to 150 pixels so that the text and the button fit the fixed field; the tooltip keeps the
    // whole name.
    m_produitTexte->setText(QFontMetrics(m_produitTexte->font()).elidedText(shown, Qt::ElideRight, 150));
    m_produitTexte->setToolTip(shown);
    const QString bouton = m_produit ? QStringLiteral("scsProduitEffacer") : QStringLiteral("scsProduitChercher");
    // The object name doubles as the button's state: the icon is made again only when the filter
    // appears or goes. A new button has no name yet, so it gets its icon at the first refresh.
    if (m_produitBouton->objectName() != bouton) {
        m_produitBouton->setObjectName(bouton);
        m_produitBouton->setIcon(icons::icon(m_produit ? QStringLiteral("clear") : QStringLiteral("search"), scsHint(), 16));
        m_produitBouton->setToolTip(m_produit ? QStringLiteral("Tous les produits") : QString());
    }

    const auto& trend = m_figures.trend;
    const QStringList met = trend.keys();
    while (m_totalTiles.size() < met.size()) {
        auto* tile = new ScsTotal(m_totals);
        m_totals->layout()->addWidget(tile);
        m_totalTiles << tile;
    }
    for (qsizetype i = 0; i < m_totalTiles.size(); ++i) {
        auto* tile = static_cast<ScsTotal*>(m_totalTiles.at(i));
        if (i < met.size()) {
            // A currency's total is the sum of its trend values, added with plusCentimes rather
            // than a plain +, which would let binary rounding errors pile up over many amounts.
            double sum = 0;
            for (double v : trend.value(met.at(i)))
                sum = models::plusCentimes(sum, v);
            tile->set(met.at(i), sum);
        }
        tile->setVisible(i < met.size());
    }
    m_totals->setVisible(!trend.isEmpty());

    const bool empty = trend.isEmpty();
    m_trendVide->setVisible(empty);
    m_trendView->setVisible(!empty);
    // With nothing to draw, the chart is left as it was; it is hidden, and is drawn again before
    // its next showing.
    if (empty) {
        m_trendLegend->hide();
        return;
    }

    // The totals keep the order in which currencies were met, while the chart and legend use the
    // sorted one: USD met before CDF gives totals USD, CDF and legend CDF, USD. Chart and legend
    // must share this list for their positions, and so their colours, to agree.
    QStringList sorted = met;
    std::sort(sorted.begin(), sorted.end());
    if (const ChartsFunctions* charts = chartsLibrary())
        charts->ventes->showTrend(*this, sorted);
    if (sorted.size() >= 2)
        static_cast<ScsLegend*>(m_trendLegend)->setTexts(sorted);
    // A single currency needs no legend, its total already naming it.
    m_trendLegend->setVisible(sorted.size() >= 2);
}

QWidget* SalesChartsSection::buildPieCard()
{
    QFrame* card = scsCard(QStringLiteral("salesPieCard"), m_cards);
    FlowLayout* flow = nullptr;
    QVBoxLayout* lay = scsCardColumn(card, QStringLiteral("pie_chart"), QStringLiteral("Ventes par catégorie"), flow);
    QWidget* choosers = flow->parentWidget();
    flow->addWidget(yearChooser(m_pieYear, choosers));
    flow->addWidget(scsChooser(QStringLiteral("Mois"), QStringLiteral("scsMois"), 140, m_monthBox, choosers));
    // The items start at 0 and the months at 1: the first item, Janvier, gives month 1.
    connect(m_monthBox, &QComboBox::activated, this, [this](int i) { chooseMonth(i + 1); });
    lay->addSpacing(theme::space::s);

    m_pieVide = scsVide(QStringLiteral("Aucune vente ce mois-ci."), QStringLiteral("scsPieVide"), kScsPieHeight, card);
    lay->addWidget(m_pieVide);

    const ChartsFunctions* charts = chartsLibrary();
    m_pieView = charts ? charts->ventes->pieView(*this, card) : new QWidget(card);
    m_pieView->setFixedHeight(kScsPieHeight);
    lay->addWidget(m_pieView);
    // In a column, unlike the trend's legend, because each entry carries a category and its
    // amount; long ones wrap.
    m_pieLegend = new ScsLegend(true, card);
    lay->addWidget(m_pieLegend);
    return card;
}

void SalesChartsSection::refreshPie()
{
    refreshYears();
    // The month's items are set here rather than when the card is built. They do not change, so
    // later calls only move the selection.
    scsFill(m_monthBox, scsMoisLongs(), m_month - 1);
    const auto& pie = m_figures.pie;
    const bool empty = pie.isEmpty();
    m_pieVide->setVisible(empty);
    m_pieView->setVisible(!empty);
    m_pieLegend->setVisible(!empty);
    if (empty)
        return;
    // Kept in the slices' order, one text per slice, and filled before showPie() is handed the
    // section.
    m_pieTips.clear();
    QStringList legend;
    for (int i = 0; i < pie.size(); ++i) {
        const QString tip = pie.at(i).first + QStringLiteral(" — ") + models::montantTexte(pie.at(i).second);
        m_pieTips.append(tip);
        legend.append(tip);
    }
    // The slices are drawn from shares in percent, while the texts above give the amounts
    // themselves.
    if (const ChartsFunctions* charts = chartsLibrary())
        charts->ventes->showPie(*this, models::partsPourcent(pie));
    static_cast<ScsLegend*>(m_pieLegend)->setTexts(legend);
}

void SalesChartsSection::arrangeCards()
{
    // A resize can arrive before the cards have been built.
    if (!m_trend || !m_pie)
        return;
    m_wide = width() >= kScsWideFrom;
    m_grid->removeWidget(m_trend);
    m_grid->removeWidget(m_pie);
    // A grid keeps its stretches after its widgets have left. Going from wide to stacked without
    // this reset, the empty second column would keep its 3 against the first one's 1 and claim
    // most of the width.
    for (int i = 0; i < 2; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (m_wide) {
        // Aligned to the top, the shorter card keeps its own height instead of being stretched to
        // its neighbour's.
        m_grid->addWidget(m_trend, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_pie, 0, 1, Qt::AlignTop);
        // Nine parts against three: in a section 1200 wide, 1188 remain after the gap, about 891
        // for the trend and 297 for the pie, as far as their minimum widths allow.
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
    // The grid is rebuilt only when the width crosses the limit; resizes on the same side of it
    // are left to the layout.
    if ((width() >= kScsWideFrom) != m_wide)
        arrangeCards();
}

} // namespace zerya::ui
