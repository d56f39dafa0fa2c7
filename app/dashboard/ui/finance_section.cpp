/*
 * Shows one calendar year of a tenant's field operations as tiles, a chart and three tables, and
 * prints the debtors as a PDF. A live read of the year starts when the section first shows;
 * apply() stores each snapshot and recompute() turns it into m_figures, from which the refresh
 * methods fill the widgets. When the snapshot is truncated, the whole year is asked of the server,
 * or read on the device once the server has failed, and the debtors then come page by page.
 * Answers arrive at any moment, so m_generation and m_debtorsRead number the figures and the
 * debtor list, and work begun under an older number is dropped.
 */
#include "dashboard/ui/finance_section.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/services/debtors_statement_pdf.h"
#include "dashboard/ui/finance_area_chart.h"
#include "dashboard/ui/finance_table.h"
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

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace zerya::dashboard {

namespace {

// One width per debtor column, in the order of the headings given in buildBody. The list is used
// both when the table is made and each time it is filled, so a column added there needs a width
// here.
const QList<int> kFsDebtorWidths{200, 140, 150, 150, 100, 100};

// Any name other than financeProducts gets the branch widths. Creation and refill both ask here,
// so the two agree.
QList<int> fsWidths(const QString& table)
{
    return table == QStringLiteral("financeProducts") ? QList<int>{260, 80, 220} : QList<int>{260, 100, 220};
}

// Larger years are aggregated on the thread pool.
constexpr qsizetype kFsInlineLimit = 1000;
// The debtors that come with the server's figures: a screenful and more;
// the next page is read once the table's end is this close (pixels).
constexpr qsizetype kFsFirstDebtors = 500;
// That is 3400 pixels: a debtors table 17000 pixels tall wants its next page once the visible part
// reaches down to 13600.
constexpr int kFsDebtorsAhead = 100 * 34;

// Built without a time zone, so the year's bounds are in the device's local time.
QDateTime fsYearStart(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0, 0));
}

// For 2024, with fsYearStart, the pair runs from 1 January 00:00:00 to 31 December 23:59:59.
QDateTime fsYearEnd(int year)
{
    return QDateTime(QDate(year, 12, 31), QTime(23, 59, 59));
}

// An invalid colour, the default, leaves the label the palette it inherits. A given colour is
// fixed at creation and does not follow the theme, which is one reason rebuild() replaces the
// widgets instead of updating them.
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
    // QFrame's own painting is not called, so a frame shape set on this widget would not appear.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the card.
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor m_fill;
};

// A tile: its label over one value line per currency, the lines changed in place.
class FsTile : public FsTileFrame {
public:
    // The base class is initialised before m_color, so fsFill gets its copy of the colour before
    // the parameter is moved from. fsFill is static because it runs before the tile itself exists.
    FsTile(const QString& label, QColor color, double alpha, QWidget* parent)
        : FsTileFrame(fsFill(color, alpha), parent), m_color(std::move(color))
    {
        setObjectName(QStringLiteral("financeTile"));
        setFixedWidth(168);
        m_box = new QVBoxLayout(this);
        m_box->setContentsMargins(theme::space::m, theme::space::snug, theme::space::m, theme::space::snug);
        m_box->setSpacing(theme::space::xxs);
        m_box->addWidget(fsLabel(label, this, 12, false, theme::ZeryaTheme::current().hint));
    }

    // Labels are added when there are more lines than before and are not removed when there are
    // fewer. Going from three currencies to one leaves three labels, the last two hidden and
    // taking no room in the layout.
    void setLines(const QStringList& lines)
    {
        while (m_values.size() < lines.size()) {
            QLabel* value = fsLabel(QString(), this, 17, true, m_color);
            value->setObjectName(QStringLiteral("financeTileValue"));
            m_box->addWidget(value);
            m_values << value;
        }
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            if (i < lines.size())
                m_values.at(i)->setText(lines.at(i));
            m_values.at(i)->setVisible(i < lines.size());
        }
    }

private:
    static QColor fsFill(QColor color, double alpha)
    {
        color.setAlphaF(alpha);
        return color;
    }

    // Kept because value labels are created later, whenever setLines needs another one.
    QColor m_color;
    QVBoxLayout* m_box = nullptr;
    QList<QLabel*> m_values;
};

// One line per currency, in the order keys() gives them.
QStringList fsAmountLines(const models::MontantsParDevise& amounts)
{
    QStringList lines;
    for (const QString& d : amounts.keys())
        lines << models::montantTexte(amounts.value(d), d);
    // With no amount at all a dash stands in, so the tile does not shrink to its label alone.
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

// The parent only owns the box; showCapWarning decides where it goes in the layout and when it
// shows.
QWidget* fsCapWarning(QWidget* parent)
{
    auto* box = new FsTileFrame(theme::translucent(theme::orangeFill(), 31), parent);
    box->setObjectName(QStringLiteral("financeCapWarning"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(theme::space::snug, theme::space::s, theme::space::snug, theme::space::s);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(ui::icons::glyphLabel(u"warning_amber", theme::orangeFill(), 18, box), 0, Qt::AlignTop);
    QLabel* text = fsLabel(FinanceSection::capWarningText(), box, 12);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

} // namespace

// The string is built at the first call and lives until the program ends, so the returned
// reference stays valid.
const QString& FinanceSection::capWarningText()
{
    static const QString text = QStringLiteral(
        "Plafond de lecture atteint : seules les 500 opérations les plus récentes de l'année sont comptées, "
        "les chiffres sont un minimum.");
    return text;
}

// Members are initialised in the order the class declares them, not in the order of this list.
// m_tenantId has to be declared before m_repository, which reads it, and m_repository before
// m_kept, which takes the last use of documents by moving it.
FinanceSection::FinanceSection(QString tenantId, QDateTime periodStart, QDateTime periodEnd, QWidget* parent,
                               std::shared_ptr<cloud::DocumentStore> documents, data::CallableClient client)
    : QWidget(parent),
      m_tenantId(std::move(tenantId)),
      m_periodStart(std::move(periodStart)),
      m_periodEnd(std::move(periodEnd)),
      m_repository(m_tenantId, documents),
      m_kept(std::move(client), std::move(documents))
{
    setObjectName(QStringLiteral("financeSection"));
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(theme::space::roomy);
    m_year = QDate::currentDate().year();
    // Colours are written into the labels and icons as they are made, so a change of theme makes
    // the parts again from the figures already held; nothing is read anew.
    theme::ZeryaTheme::follow(this, [this] { rebuild(); });
}

FinanceSection::~FinanceSection()
{
    releaseInBackground(std::move(m_operations), std::move(m_figures), std::move(m_server));
}

// Reading waits for the first show, so a section that is not opened costs no read. The flag keeps
// later shows from listening twice; setYear clears it, and a section hidden at that moment
// subscribes to the new year when it next shows.
void FinanceSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_subscribed)
        subscribe();
}

void FinanceSection::subscribe()
{
    m_subscribed = true;
    // The listeners hold a guarded pointer, which turns null when the widget is destroyed, so a
    // late delivery finds nothing to call.
    QPointer<FinanceSection> self(this);
    // Read on the thread pool: past the cap each write of the year brings 500
    // operations, of which the server's figures need none.
    m_stream = m_repository.watchBetweenOffThread(fsYearStart(m_year), fsYearEnd(m_year)).listen([self](const data::OperationsLues& lues) {
        if (self)
            self->apply(lues);
    });
    // This watch concerns the tenant and not a year, so it outlives setYear, which replaces
    // m_stream alone.
    if (m_outsideWrites.isActive())
        return;
    // Past the cap, a write of an operation older than the live read's
    // newest changes no snapshot: the server tells of it, and its figures
    // are asked again (those asked before its first word, too).
    m_outsideWrites = m_kept.watchOutsideWrites(m_tenantId).listen([self](const qint64&) {
        if (!self)
            return;
        // exchange returns the former value, so first is true for one message in the widget's
        // life.
        const bool first = !std::exchange(self->m_outsideHeard, true);
        if (first && !self->m_server)
            return;
        // Outside writes count only while the server's whole-year figures are held. Passing true
        // asks for the debtors too, since a write may have changed them.
        if (self->m_server && self->m_wholeYear)
            self->askServer(true);
    });
}

// Before the first snapshot the dates are just stored, and apply() uses them when it comes.
// Afterwards the subscription stays as it is, because the live read covers the year whatever the
// period.
void FinanceSection::setPeriod(QDateTime periodStart, QDateTime periodEnd)
{
    if (periodStart == m_periodStart && periodEnd == m_periodEnd)
        return;
    m_periodStart = std::move(periodStart);
    m_periodEnd = std::move(periodEnd);
    if (m_hasSnapshot)
        recompute();
}

// Puts the section back to its state before any snapshot, so refresh() shows the progress ring and
// hides the old year's block. The series, product and period chosen are kept.
void FinanceSection::setYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_stream = {};
    m_subscribed = false;
    m_hasSnapshot = false;
    m_tronque = false;
    m_wholeYear = false;
    releaseInBackground(std::move(m_operations), std::move(m_server));
    m_operations.reset();
    // Moving from an optional leaves it holding an emptied value, so the reset is what makes the
    // tests of m_server read as none held.
    m_server.reset();
    // A computation still running for the former year now fails its generation test, and the next
    // line does the same for a debtor page on its way.
    ++m_generation;
    ++m_debtorsRead;
    refresh();
    if (isVisible())
        subscribe();
}

void FinanceSection::setSerie(finance::Serie serie)
{
    if (serie == m_serie)
        return;
    m_serie = serie;
    // The product series needs a product: with none chosen yet, the first known name is taken so
    // the chart has one to draw.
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

// A snapshot under the cap is the whole year: it replaces any server answer and is computed here.
// A truncated one is stored and shown with the cap warning while the whole year is asked, unless
// whole figures are already up, in which case it is not shown.
void FinanceSection::apply(const data::OperationsLues& lues)
{
    // Whole figures stay until the year is read whole again.
    if (lues.tronque && m_wholeYear) {
        readWholeYear();
        return;
    }
    m_wholeYear = false;
    releaseInBackground(std::move(m_operations), std::move(m_server));
    m_server.reset();
    // A page being read belongs to the server list just dropped and must not be added to another.
    ++m_debtorsRead;
    m_operations = std::make_shared<const QList<models::FieldOperation>>(lues.operations);
    m_tronque = lues.tronque;
    m_hasSnapshot = true;
    // The whole year asked first: the snapshot's figures are worked out and
    // shown while it is read.
    if (lues.tronque)
        readWholeYear();
    recompute();
}

// Asks the server until it has failed once; nothing here clears m_serverRefused, so from then on
// the device reads the year itself. One device read runs at a time: a call during it only sets
// m_wholeAskedAgain, and the loop goes round once more however many calls came.
QCoro::Task<void> FinanceSection::readWholeYear()
{
    if (!m_serverRefused) {
        askServer(true);
        co_return;
    }
    if (m_wholeReading) {
        m_wholeAskedAgain = true;
        co_return;
    }
    m_wholeReading = true;
    for (;;) {
        m_wholeAskedAgain = false;
        // Copied before the wait, because m_year may change during it and the result has to be
        // compared with the year it was read for.
        const int year = m_year;
        QCoro::Task<data::OperationsLues> reading = m_repository.fetchPeriod(fsYearStart(year), fsYearEnd(year));
        Attempt<data::OperationsLues> lues = co_await attempt(this, std::move(reading));
        if (!lues)
            zlog("[FINANCES]", QStringLiteral("lecture de l'année impossible : ") + zerya::errorText(lues.error()));
        // A newer snapshot or another year asks again: this read is stale.
        if (lues && year == m_year && m_tronque && !m_wholeAskedAgain) {
            releaseInBackground(std::move(m_operations));
            m_operations = std::make_shared<const QList<models::FieldOperation>>(std::move(lues->operations));
            m_tronque = false;
            m_wholeYear = true;
            recompute();
        }
        if (!m_wholeAskedAgain)
            break;
    }
    m_wholeReading = false;
}

// At most one request is under way. Calls made meanwhile set m_askAgain, and the loop then asks
// once more with the choices current at that time, so five quick changes of period cost one
// further request and not five.
QCoro::Task<void> FinanceSection::askServer(bool operationsChanged)
{
    // Recorded before the test of m_asking, so a call that returns there still leaves its mark:
    // askServer(true) followed by askServer(false) during a request makes the next round ask for
    // debtors.
    m_askOperations = m_askOperations || operationsChanged;
    if (m_asking) {
        m_askAgain = true;
        co_return;
    }
    m_asking = true;
    for (;;) {
        m_askAgain = false;
        // Debtors are asked for when operations changed or when no answer is held yet. A new
        // period or product alone sends a limit of 0 and keeps the list already read.
        const bool withDebtors = m_askOperations || !m_server;
        m_askOperations = false;
        const int year = m_year;
        data::FinanceAsk ask;
        ask.yearStart = fsYearStart(year);
        ask.yearEnd = fsYearEnd(year);
        ask.periodStart = m_periodStart;
        ask.periodEnd = m_periodEnd;
        ask.product = m_product;
        ask.debtorsLimit = withDebtors ? kFsFirstDebtors : 0;
        // A write that changed no debtor leaves the pages read as they are,
        // whole or not: a sale paid in full reads no debtor again.
        if (m_server)
            ask.debtorsVersion = m_server->debtorsVersion;
        QCoro::Task<data::KeptFinance> asking = m_kept.figures(std::move(ask));
        Attempt<data::KeptFinance> kept = co_await attempt(this, std::move(asking));
        // Another year, or a snapshot of a year under the cap, asks nothing more.
        const bool wanted = year == m_year && (m_tronque || m_wholeYear);
        if (!kept) {
            zlog("[FINANCES]", QStringLiteral("chiffres du serveur indisponibles : ") + zerya::errorText(kept.error()));
            // Set before readWholeYear is called below, which therefore takes the device read
            // instead of coming back here.
            m_serverRefused = true;
            m_asking = false;
            // Whichever year is shown now wants the whole of it still.
            if (!m_tronque && !m_wholeYear)
                co_return;
            if (m_wholeYear) {
                // The snapshot's figures until the device has read the year.
                releaseInBackground(std::move(m_server));
                m_server.reset();
                m_wholeYear = false;
                m_tronque = true;
                // m_operations still holds the last live snapshot, since server answers do not
                // touch it, so there is something to compute from at once.
                recompute();
            }
            readWholeYear();
            co_return;
        }
        // Choices made while it was asked: asked again.
        const bool current = kept->periodStart == m_periodStart && kept->periodEnd == m_periodEnd &&
                             (m_serie != finance::Serie::produit || kept->product == m_product);
        if (wanted && !m_askAgain && !current) {
            m_askAgain = true;
            // This round cleared the flag when it began. As its answer is being set aside, the
            // debtors it carried must be asked for again.
            m_askOperations = m_askOperations || withDebtors;
        }
        if (wanted && !m_askAgain) {
            data::KeptFinance k = std::move(*kept);
            const bool keepDebtors = !withDebtors || k.debtorsUnchanged;
            // The new answer takes over the list, its total and its version together. With 1500 of
            // 2300 debtors read, a change of period keeps the 1500 and paging goes on from there;
            // taking over the list without the total would upset debtorsComplete().
            if (keepDebtors && m_server) {
                k.figures.debtors = m_server->figures.debtors;
                k.figures.debtorTable = m_server->figures.debtorTable;
                k.debtorCount = m_server->debtorCount;
                k.debtorsVersion = m_server->debtorsVersion;
            }
            releaseInBackground(std::move(m_server));
            m_server = std::move(k);
            // Both flags are set before showKept(), whose refresh reads m_tronque to decide on the
            // cap warning.
            m_tronque = false;
            m_wholeYear = true;
            showKept();
            // Counted up only when the list was replaced. A page on its way still fits a kept list
            // and may be appended to it.
            if (!keepDebtors)
                ++m_debtorsRead;
        }
        if (!m_askAgain)
            break;
    }
    m_asking = false;
}

// Without a server answer the list was computed from the operations in memory and there is nothing
// to page. With one, 500 debtors held out of 1200 means incomplete.
bool FinanceSection::debtorsComplete() const
{
    return !m_server || m_server->figures.debtors.size() >= m_server->debtorCount;
}

// Printing wants every page whatever is on screen; otherwise the table must be visible and its end
// near.
bool FinanceSection::debtorsWanted() const
{
    if (m_printing)
        return true;
    const QTableView* view = m_views.value(QStringLiteral("financeDebtors"));
    if (!view || !view->isVisible())
        return false;
    // visibleRegion is in the table's own coordinates and clipped by its parents, so its bottom
    // tells how far down the table the user can see, even when an outer area does the scrolling.
    const QRect seen = view->visibleRegion().boundingRect();
    return !seen.isEmpty() && seen.bottom() >= view->height() - kFsDebtorsAhead;
}

// May be called freely: it does nothing while a page is being read, when the list is complete or
// when no one wants more.
void FinanceSection::moreDebtors()
{
    if (m_debtorsReading || debtorsComplete() || !debtorsWanted())
        return;
    readMoreDebtors(m_debtorsRead);
}

// Reads page after page as long as the list is still the one numbered debtorsRead and more of it
// is wanted. All conditions are tested again after each page, so scrolling away stops the reading
// after the current one.
QCoro::Task<void> FinanceSection::readMoreDebtors(quint64 debtorsRead)
{
    m_debtorsReading = true;
    while (debtorsRead == m_debtorsRead && !debtorsComplete() && debtorsWanted()) {
        data::FinanceAsk ask;
        ask.yearStart = fsYearStart(m_year);
        ask.yearEnd = fsYearEnd(m_year);
        ask.periodStart = m_periodStart;
        ask.periodEnd = m_periodEnd;
        // The next page is located by the number of debtors held and by the last of them.
        ask.debtorsFrom = m_server->figures.debtors.size();
        if (!m_server->figures.debtors.isEmpty())
            ask.debtorsAfter = m_server->figures.debtors.last();
        ask.debtorsLimit = data::FinanceFiguresRepository::kDebtorsPage;
        ask.debtorsOnly = true;
        QCoro::Task<data::KeptFinance> asking = m_kept.figures(std::move(ask));
        Attempt<data::KeptFinance> page = co_await attempt(this, std::move(asking));
        if (debtorsRead != m_debtorsRead || !m_server)
            break;
        if (page && page->debtorsVersion != m_server->debtorsVersion) {
            // Debtors written meanwhile: the list is read again from its start.
            askServer(true);
            break;
        }
        if (!page) {
            // The pages read stay, the list ends there (a statement waiting
            // for it prints them); the next snapshot reads them all again.
            zlog("[FINANCES]", QStringLiteral("débiteurs indisponibles : ") + zerya::errorText(page.error()));
            // Making the total equal to what is held turns debtorsComplete() true. The signal
            // below then wakes a waiting printDebtors, which finds the list complete and goes on.
            m_server->debtorCount = m_server->figures.debtors.size();
            m_server->debtorsVersion = 0;
            emit figuresChanged();
            break;
        }
        // The shown lists let go first: the kept ones then grow in place.
        m_figures.debtors.clear();
        m_figures.debtorTable.clear();
        // Qt lists share their data. Had m_figures kept its reference, the append would first copy
        // the whole list, at a cost growing with each page.
        finance::FinanceFigures& kept = m_server->figures;
        // Read before the append empties the page. If 1200 were told but an empty page comes at
        // 1190, the total becomes 1190 and the loop ends instead of asking for the same page
        // again.
        const bool ended = page->figures.debtors.isEmpty();
        // Moved, not copied: a page is a thousand operations.
        kept.debtors.append(std::move(page->figures.debtors));
        kept.debtorTable.append(std::move(page->figures.debtorTable));
        // A list shorter than told (written meanwhile) ends here.
        m_server->debtorCount = ended ? kept.debtors.size() : page->debtorCount;
        m_figures.debtors = kept.debtors;
        m_figures.debtorTable = kept.debtorTable;
        releaseInBackground(std::move(*page));
        refreshDebtors();
        emit figuresChanged();
    }
    // Cleared before the queued call runs, or moreDebtors would return at its first test.
    m_debtorsReading = false;
    // A newer list, or the end of the table still in sight.
    QMetaObject::invokeMethod(this, &FinanceSection::moreDebtors, Qt::QueuedConnection);
}

// Installed on the debtors table's viewport. A paint there means some part of it came into view;
// the call is queued so that rows are not added in the middle of painting, and the event itself
// goes on to the viewport.
bool FinanceSection::eventFilter(QObject* watched, QEvent* event)
{
    // The debtors' end in sight (scrolled to, or the block grown): their next page.
    if (event->type() == QEvent::Paint && !m_debtorsReading && !debtorsComplete())
        QMetaObject::invokeMethod(this, &FinanceSection::moreDebtors, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Counting up the generation discards a local computation still running, which would otherwise
// overwrite these figures. The series is picked out of the held answer, so changing it among the
// series it covers needs no request.
void FinanceSection::showKept()
{
    ++m_generation;
    finance::FinanceFigures figures = m_server->with(m_serie);
    std::swap(m_figures, figures);
    releaseInBackground(std::move(figures));
    refresh();
    emit figuresChanged();
}

// Takes one of three ways: the server's answer when it matches the current choices, a new request
// when it does not, or a computation over the operations in memory. The product counts in the
// match only for the product series.
void FinanceSection::recompute()
{
    if (m_server && m_wholeYear) {
        // What the server's figures hold is shown at once; the rest is asked.
        const bool sameProduct = m_serie != finance::Serie::produit || m_server->product == m_product;
        if (m_server->periodStart == m_periodStart && m_server->periodEnd == m_periodEnd && sameProduct)
            showKept();
        else
            askServer(false);
        return;
    }
    const quint64 generation = ++m_generation;
    // A reference of its own keeps the list alive for the worker even if setYear or a new snapshot
    // replaces m_operations meanwhile.
    std::shared_ptr<const QList<models::FieldOperation>> year = m_operations;
    if (!year)
        return;
    // Everything is captured by value, so the worker reads no member while the interface changes
    // them.
    auto work = [year, start = m_periodStart, end = m_periodEnd, serie = m_serie, product = m_product] {
        return finance::computeFigures(*year, start, end, serie, product);
    };
    // 1000 operations are computed right here; 1001 go to the pool and the former figures stay on
    // screen until the result comes.
    if (year->size() <= kFsInlineLimit) {
        m_figures = work();
        refresh();
        emit figuresChanged();
        return;
    }
    // If a second change of period comes during the work, the first result carries the older
    // number and is released unseen.
    deliverTo(this, startInBackground(std::move(work)), [this, generation](finance::FinanceFigures figures) {
        if (generation != m_generation) {
            releaseInBackground(std::move(figures));
            return;
        }
        std::swap(m_figures, figures);
        releaseInBackground(std::move(figures));
        refresh();
        emit figuresChanged();
    });
}

void FinanceSection::rebuild()
{
    // Replaced parts go later, hidden and still in the block.
    for (QWidget* old : {m_progress.data(), static_cast<QWidget*>(m_empty.data()), m_body.data()})
        if (old) {
            m_content->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    m_progress = nullptr;
    m_empty = nullptr;
    m_body = nullptr;
    m_bodyLayout = nullptr;
    // The tiles, views and hints are children of the old body and go with it. These lists are
    // emptied now so that nothing reaches them between here and their deletion.
    m_tiles.clear();
    m_capTop = nullptr;
    m_capDebtors = nullptr;
    m_printButton = nullptr;
    m_views.clear();
    m_none.clear();
    refresh();
}

// Settles which of three states shows: still reading, an empty year, or figures. Each part is made
// the first time its state occurs and then only hidden or shown, so calling this repeatedly is
// cheap.
void FinanceSection::refresh()
{
    // Judged from the live snapshot even when the server's figures are on show, as that snapshot
    // stays in m_operations beside them.
    const bool empty = m_hasSnapshot && (!m_operations || m_operations->isEmpty());
    const bool figures = m_hasSnapshot && !empty;
    if (!m_hasSnapshot && !m_progress) {
        auto* ring = new ui::ProgressRing(28, 3, this);
        ring->setObjectName(QStringLiteral("financeProgress"));
        m_content->addWidget(ring, 0, Qt::AlignHCenter);
        m_progress = ring;
    }
    if (m_progress)
        m_progress->setVisible(!m_hasSnapshot);
    if (empty) {
        if (!m_empty) {
            m_empty = fsHint(QString(), this);
            m_empty->setObjectName(QStringLiteral("financeEmpty"));
            m_content->addWidget(m_empty);
        }
        m_empty->setText(QStringLiteral("Aucun encaissement enregistré en ") + QString::number(m_year) +
                         QLatin1Char('.'));
    }
    if (m_empty)
        m_empty->setVisible(empty);
    if (figures && !m_body)
        buildBody();
    if (!m_body)
        return;
    if (!figures) {
        // Hidden, it is not laid out again until it shows.
        m_body->hide();
        return;
    }
    // Everything is filled before the body shows, so it does not appear with the former year's
    // content.
    refreshTiles();
    refreshChart();
    refreshTables();
    refreshDebtors();
    m_body->show();
}

void FinanceSection::buildBody()
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("financeBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(m_content->spacing());
    QVBoxLayout* into = m_bodyLayout;

    m_tilesHolder = new QWidget(m_body);
    m_tilesHolder->setObjectName(QStringLiteral("financeTiles"));
    auto* flow = new ui::FlowLayout(m_tilesHolder, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    // The order here must match the list of lines in refreshTiles, which pairs the two by index.
    m_tiles = {new FsTile(QStringLiteral("Encaissé"), theme::settledGreen(), 0.09, m_tilesHolder),
               new FsTile(QStringLiteral("Reste à percevoir"), theme::warningOrange(), 0.09, m_tilesHolder),
               new FsTile(QStringLiteral("Démonstrations"), theme::brandRed(), 0.08, m_tilesHolder),
               new FsTile(QStringLiteral("Ventes"), theme::brandRed(), 0.08, m_tilesHolder)};
    for (QWidget* tile : std::as_const(m_tiles))
        flow->addWidget(tile);
    into->addWidget(m_tilesHolder);

    buildChartHeader(into);

    auto* box = new QWidget(m_body);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::xs);
    m_chart = new FinanceAreaChart(box);
    column->addWidget(m_chart);
    m_caption = fsHint(QString(), box, 12);
    m_caption->setObjectName(QStringLiteral("financeCaption"));
    column->addWidget(m_caption);
    into->addWidget(box);

    buildTable(into, QStringLiteral("Par produit"), QStringLiteral("financeProducts"),
               {QStringLiteral("Produit"), QStringLiteral("Qté"), QStringLiteral("Total")});
    buildTable(into, QStringLiteral("Par succursale"), QStringLiteral("financeBranches"),
               {QStringLiteral("Point de vente"), QStringLiteral("Opérations"), QStringLiteral("Encaissé")});

    // The title sits in a row of its own because refreshDebtors adds the print button beside it
    // later.
    m_debtorsTitle = new QWidget(m_body);
    auto* titleRow = new QHBoxLayout(m_debtorsTitle);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(fsLabel(QStringLiteral("Clients qui nous doivent"), m_debtorsTitle, 14, true), 1);
    into->addWidget(m_debtorsTitle);
    m_noDebtor = fsHint(QStringLiteral("Personne ne nous doit rien. "), m_body, 13);
    m_noDebtor->setObjectName(QStringLiteral("financeNoDebtor"));
    into->addWidget(m_noDebtor);
    auto* debtors = financeTable(new FinanceTableModel({QStringLiteral("Client"), QStringLiteral("WhatsApp"),
                                                        QStringLiteral("Payé"), QStringLiteral("Reste"),
                                                        QStringLiteral("Date"), QStringLiteral("Échéance")},
                                                       {}),
                                 kFsDebtorWidths, m_body);
    debtors->setObjectName(QStringLiteral("financeDebtors"));
    // A scroll area paints its content on the viewport, so the filter has to be there and not on
    // the table.
    debtors->viewport()->installEventFilter(this);
    m_views.insert(debtors->objectName(), debtors);
    into->addWidget(debtors);

    m_content->addWidget(m_body);
}

// The table and its hint are filed under the same name, by which refreshTables finds both and
// shows one or the other.
void FinanceSection::buildTable(QVBoxLayout* into, const QString& title, const QString& name,
                                const QStringList& heading)
{
    into->addWidget(fsLabel(title, m_body, 14, true));
    QLabel* none = fsHint(QStringLiteral("Aucune donnée sur la période."), m_body, 13);
    none->setObjectName(name + QStringLiteral("Empty"));
    into->addWidget(none);
    m_none.insert(name, none);
    QTableView* view = financeTable(new FinanceTableModel(heading, {}), fsWidths(name), m_body);
    view->setObjectName(name);
    m_views.insert(name, view);
    into->addWidget(view);
}

// The warning is made at its first need and afterwards shown or hidden. The slot is taken by
// reference so the caller's pointer remembers it; rebuild() empties it, and the next need makes
// another.
void FinanceSection::showCapWarning(QPointer<QWidget>& slot, QWidget* after)
{
    if (!m_tronque) {
        if (slot)
            slot->hide();
        return;
    }
    if (!slot) {
        slot = fsCapWarning(m_body);
        // The position is looked up at insertion, since another warning may already have shifted
        // the parts below it.
        m_bodyLayout->insertWidget(m_bodyLayout->indexOf(after) + 1, slot);
    }
    slot->show();
}

void FinanceSection::refreshTiles()
{
    const finance::Totals& t = m_figures.totals;
    const QList<QStringList> lines{fsAmountLines(t.collected), fsAmountLines(t.outstanding),
                                   {QString::number(t.demos)}, {QString::number(t.sales)}};
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        static_cast<FsTile*>(m_tiles.at(i))->setLines(lines.at(i));
    showCapWarning(m_capTop, m_tilesHolder);
}

void FinanceSection::buildChartHeader(QVBoxLayout* into)
{
    auto* holder = new QWidget(m_body);
    auto* flow = new ui::FlowLayout(holder, 10);
    flow->setContentsMargins(0, 0, 0, 0);

    m_years = new QComboBox(holder);
    m_years->setObjectName(QStringLiteral("financeYear"));
    const int current = QDate::currentDate().year();
    // In 2025 this lists 2025 down to 2021, each year also stored as the item's data for the
    // handler to read.
    for (int y = current; y > current - 5; --y)
        m_years->addItem(QString::number(y), y);
    flow->addWidget(m_years);

    m_series = new QComboBox(holder);
    m_series->setObjectName(QStringLiteral("financeSerie"));
    // refreshChart selects an entry by int(m_serie), so allSeries() has to give the series in the
    // order of their numeric values, from 0.
    for (finance::Serie s : finance::allSeries())
        m_series->addItem(finance::label(s), int(s));
    flow->addWidget(m_series);

    m_products = new QComboBox(holder);
    m_products->setObjectName(QStringLiteral("financeProduct"));
    m_products->setFixedWidth(220);
    m_products->setPlaceholderText(QStringLiteral("Choisir un produit"));
    m_products->hide();
    flow->addWidget(m_products);
    into->addWidget(holder);

    // Queued: a choice may hide the block these choosers are in.
    connect(m_years, &QComboBox::activated, this, [this](int index) {
        setYear(m_years->itemData(index).toInt());
    }, Qt::QueuedConnection);
    connect(m_series, &QComboBox::activated, this, [this](int index) {
        setSerie(finance::Serie(m_series->itemData(index).toInt()));
    }, Qt::QueuedConnection);
    connect(m_products, &QComboBox::activated, this, [this](int index) {
        setProduct(m_products->itemText(index));
    }, Qt::QueuedConnection);
}

void FinanceSection::refreshChart()
{
    {
        const QSignalBlocker blockYears(m_years);
        const QSignalBlocker blockSeries(m_series);
        m_years->setCurrentIndex(std::max(0, m_years->findData(m_year)));
        m_series->setCurrentIndex(int(m_serie));
    }
    const bool produit = m_serie == finance::Serie::produit;
    if (produit) {
        const QSignalBlocker block(m_products);
        QStringList shown;
        for (int i = 0; i < m_products->count(); ++i)
            shown << m_products->itemText(i);
        // The chooser is refilled only when the names differ, not at each snapshot.
        if (shown != m_figures.productNames) {
            m_products->clear();
            m_products->addItems(m_figures.productNames);
        }
        // A product missing from the names gives -1, which selects nothing and lets the
        // placeholder text show.
        m_products->setCurrentIndex(int(m_figures.productNames.indexOf(m_product)));
    }
    m_products->setVisible(produit);

    static_cast<FinanceAreaChart*>(m_chart)->setValues(m_figures.values);
    QString caption = finance::label(m_serie) + QStringLiteral(" — ") + QString::number(m_year);
    // Only money series name a currency; a count ends with the year.
    if (finance::isMoney(m_serie))
        caption += QStringLiteral(", en ") + m_figures.dominant;
    m_caption->setText(caption);
}

void FinanceSection::refreshTables()
{
    // An empty list leaves the table's old rows in place, which is unseen because the table is
    // hidden and filled again before it next shows.
    const auto fill = [this](const QString& name, const QList<finance::TableRow>& rows) {
        QTableView* view = m_views.value(name);
        if (!rows.isEmpty())
            setFinanceRows(view, rows, fsWidths(name));
        view->setVisible(!rows.isEmpty());
        m_none.value(name)->setVisible(rows.isEmpty());
    };
    fill(QStringLiteral("financeProducts"), m_figures.productTable);
    fill(QStringLiteral("financeBranches"), m_figures.branchTable);
}

// Also called on its own after each debtor page, so that the tiles, chart and other tables are not
// redone for it.
void FinanceSection::refreshDebtors()
{
    const bool none = m_figures.debtors.isEmpty();
    if (!none && !m_printButton) {
        auto* print = new QPushButton(QStringLiteral("Imprimer"), m_debtorsTitle);
        print->setObjectName(QStringLiteral("financePrint"));
        print->setIcon(ui::icons::icon(u"print", theme::brandRed(), 18));
        theme::ZeryaTheme::makeTextButton(print);
        connect(print, &QPushButton::clicked, this, [this] { QCoro::connect(printDebtors(), this, [] {}); });
        m_debtorsTitle->layout()->addWidget(print);
        m_printButton = print;
    }
    if (m_printButton) {
        // A refresh during printing must not enable the button again; printDebtors does so at its
        // end.
        m_printButton->setEnabled(!m_printing);
        m_printButton->setVisible(!none);
    }
    showCapWarning(m_capDebtors, m_debtorsTitle);
    m_noDebtor->setVisible(none);
    QTableView* debtors = m_views.value(QStringLiteral("financeDebtors"));
    if (!none)
        setFinanceRows(debtors, m_figures.debtorTable, kFsDebtorWidths);
    debtors->setVisible(!none);
}

// Setting m_printing makes debtorsWanted() true wherever the table stands, so the pages keep
// coming until the list is complete. It also turns away a second print while this one runs.
QCoro::Task<void> FinanceSection::printDebtors()
{
    if (m_printing)
        co_return;
    QPointer<FinanceSection> self(this);
    m_printing = true;
    if (m_printButton)
        m_printButton->setEnabled(false);
    // Every debtor of the year is printed: those still to come are read first.
    while (!debtorsComplete()) {
        moreDebtors();
        // If a page was already being read, moreDebtors did nothing and that page's signal wakes
        // this wait. The loop tests again each time, because other changes of the figures send the
        // same signal.
        co_await qCoro(this, &FinanceSection::figuresChanged);
        endIfGone(self);
    }
    // Rows and year are copied before the waits below, so a snapshot or another year arriving
    // while the PDF is built changes neither.
    const QList<models::FieldOperation> rows = m_figures.debtors;
    const int year = m_year;
    QString failure;
    QCoro::Task<QByteArray> building = debtorsPdf(rows, year);
    Attempt<QByteArray> bytes = co_await attempt(this, std::move(building));
    if (bytes) {
        QCoro::Task<bool> opening = services::ouvrirPdf(this, std::move(*bytes), debtorsFileName(year));
        const Attempt<bool> opened = co_await attempt(this, std::move(opening));
        if (!opened)
            failure = errorText(opened.error());
    } else {
        failure = errorText(bytes.error());
    }
    if (!failure.isEmpty())
        ui::SnackBar::failure(this, failure);
    // Reached after a failure as well, so the user can print again.
    m_printing = false;
    if (m_printButton)
        m_printButton->setEnabled(true);
}

} // namespace zerya::dashboard
