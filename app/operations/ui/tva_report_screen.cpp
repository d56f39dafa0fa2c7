/*
 * Shows an administrator the VAT of a period, for one branch or the whole workspace, and exports
 * it as a PDF. A choice of period, dates or branch updates the screen's state, redraws the filters
 * and starts a load. The load reads the operations for the computed bounds through a free
 * coroutine, builds the report from those kept and stores it. Redrawing then rebuilds the results
 * from that stored state as a spinner, a message, or totals and a table. The export works from the
 * stored report.
 */
#include "operations/ui/tva_report_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "operations/data/operation_repository.h"
#include "operations/services/tva_report_pdf.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/pdf_generation.h"
#include "widgets/controls/period_branch_filter.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zerya::ui {

namespace {

// Upward wheel travel at the top of the list, in eighths of a degree, that reloads it.
constexpr int kTvaPullThreshold = 240;

// The position in tvaSegments() is also the button's index in the filter. The click handler and
// redessinerFiltres() both convert through that list, so reordering it moves the buttons without
// breaking them.
struct TvaSegment {
    TvaPeriode periode;
    const char* key;
    const char* label;
};

const QList<TvaSegment>& tvaSegments()
{
    static const QList<TvaSegment> all{{TvaPeriode::mois, "mois", "Ce mois"},
                                       {TvaPeriode::moisDernier, "moisDernier", "Mois clos"},
                                       {TvaPeriode::annee, "annee", "Année"},
                                       {TvaPeriode::plage, "plage", "Dates"}};
    return all;
}

// What one load reads; the screen's own members stay out of the wait.
struct TvaLecture {
    // Computed before the load starts, so the period does not shift while the reads run.
    TvaBornes bornes;
    QString succursale; // empty: every branch
    // The screen keeps the settings and the branch list once read; these two flags ask for them
    // while they are still absent.
    bool lireReglages = false;
    bool lireSuccursales = false;
};

// An unset option means the value was not asked for, which differs from a branch list that was
// read and found empty.
struct TvaLu {
    QList<models::FieldOperation> gardees;
    std::optional<models::InvoiceSettings> reglages;
    std::optional<QList<models::City>> villes;
};

// Parameters are taken by value so that the coroutine frame owns them across the waits, whatever
// happens to the screen. The reads run one after the other, and an exception from one of them
// drops the whole result rather than returning half of it.
QCoro::Task<TvaLu> tvaLire(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, TvaLecture demande)
{
    TvaLu lu;
    const data::OperationRepository repository(tenantId, documents);
    const data::OperationsLues lues = co_await repository.fetchPeriod(demande.bornes.debut, demande.bornes.fin);
    if (demande.lireReglages) {
        const data::CatalogRepository catalog(tenantId, documents);
        lu.reglages = co_await catalog.fetchInvoice();
    }
    if (demande.lireSuccursales) {
        const data::CityRepository cities(tenantId, documents);
        lu.villes = co_await cities.fetch();
    }
    // The branch is filtered here, after the whole period has been fetched, by exact comparison
    // with the operation's city.
    for (const models::FieldOperation& op : lues.operations)
        if (demande.succursale.isEmpty() || op.city == demande.succursale)
            lu.gardees << op;
    co_return lu;
}

QString tvaRgba(const QColor& c)
{
    return theme::cssOpacity(c, c.alphaF());
}

// Grey text of `px` pixels, following the look.
void tvaHint(QWidget* widget, int px)
{
    theme::ZeryaTheme::styleWith(widget, [px](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(px);
    });
}

QString tvaNoticeStyle(QColor tone)
{
    // The fill is the text colour at 12 % opacity. The two-argument arg() replaces %1 and %2 in
    // one pass, and the later calls then take %3, %4 and %5 in turn.
    QColor fill = tone;
    fill.setAlphaF(0.12);
    return QStringLiteral("QLabel{background:%1;color:%2;padding:%3px %4px;border-radius:%5px;}")
        .arg(tvaRgba(fill), theme::css(tone))
        .arg(theme::space::s)
        .arg(theme::space::m)
        .arg(theme::radius::m);
}

QString tvaSegmentStyle(const theme::ThemeData& t)
{
    // Four strings fill %1 to %4 at once, then the paddings take %5 and %6, although those stand
    // earlier in the text: arg() goes by number, not by position.
    return QStringLiteral("QPushButton{border:1px solid %1;padding:%5px %6px;color:%2;background:transparent;}"
                          "QPushButton:checked{border-color:%3;color:%3;background:%4;}")
        .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()),
             tvaRgba(theme::brandRed(0.12)))
        .arg(theme::space::s)
        .arg(theme::space::m);
}

QLabel* tvaLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text, because some labels carry outside text such as an error message, whose angle
    // brackets could otherwise be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The end is converted to local time before its date is taken; read in another zone, it could fall
// on the day before or after.
QDate tvaDernierJour(const DateRange& range)
{
    return range.end.toLocalTime().date();
}

} // namespace

// Turns a period choice into local bounds that end at 23:59:59 of the last day. Dates asked for
// without a range fall through to the current month, the same result as TvaPeriode::mois.
TvaBornes tvaBornes(TvaPeriode periode, const std::optional<DateRange>& range, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QTime endOfDay(23, 59, 59);
    const QDate firstOfMonth(today.year(), today.month(), 1);
    auto startOf = [](const QDate& day) { return QDateTime(day, QTime(0, 0)); };
    switch (periode) {
    case TvaPeriode::moisDernier: {
        // On 15 March this gives 1 February to the last day of February, found by stepping back
        // one day from 1 March, so month lengths and leap years need no table. In January it gives
        // December of the year before.
        const QDate first = firstOfMonth.addMonths(-1);
        return {startOf(first), QDateTime(firstOfMonth.addDays(-1), endOfDay)};
    }
    case TvaPeriode::annee:
        return {startOf(QDate(today.year(), 1, 1)), QDateTime(today, endOfDay)};
    case TvaPeriode::plage:
        // The end is stretched to the end of its day, while the start keeps the time it came with.
        if (range)
            return {range->start.toLocalTime(), QDateTime(tvaDernierJour(*range), endOfDay)};
        break;
    case TvaPeriode::mois:
        break;
    }
    return {startOf(firstOfMonth), QDateTime(today, endOfDay)};
}

QString tvaDateFr(const QDate& day)
{
    static const QStringList mois{QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
                                  QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
                                  QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
                                  QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
    // An invalid date has month 0, and value(-1) then gives an empty name; at() does not allow
    // that index.
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(mois.value(day.month() - 1)).arg(day.year());
}

QString tvaLibellePeriode(const TvaBornes& bornes)
{
    return QStringLiteral("du ") + tvaDateFr(bornes.debut.date()) + QStringLiteral(" au ") + tvaDateFr(bornes.fin.date());
}

TvaReportScreen::TvaReportScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("tvaReportScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Rapport de TVA"), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("tvaAppBar"));
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    // A user without a workspace is refused like a non-administrator, since the reads need its
    // identifier. The answer is settled once here, and charger() and exporter() test it again.
    m_admin = m_deps.user && m_deps.user->isAdmin() && !m_deps.user->tenantId.isEmpty();
    if (!m_admin) {
        // The report lays out the whole workspace's sales: not for every member.
        auto* denied = tvaLabel(QStringLiteral("Réservé aux administrateurs de l'entreprise."),
                                QStringLiteral("tvaDenied"), this);
        denied->setAlignment(Qt::AlignCenter);
        root->addWidget(denied, 1);
        m_loading = false;
        // For a refused user the list, the filter and the export button are not built and no load
        // is scheduled. That is why redessiner() and redessinerFiltres() test their pointers
        // first.
        return;
    }
    m_tenantId = m_deps.user->tenantId;

    m_export = new QToolButton(bar);
    m_export->setObjectName(QStringLiteral("tvaExport"));
    m_export->setToolTip(QStringLiteral("Exporter en PDF"));
    m_export->setAccessibleName(QStringLiteral("Exporter en PDF"));
    m_export->setAutoRaise(true);
    m_export->setCursor(Qt::PointingHandCursor);
    // The icon is drawn in a colour of the current theme, so it is set through follow() rather
    // than once.
    theme::ZeryaTheme::follow(m_export, [button = m_export] {
        button->setIcon(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().onSurface, 22));
    });
    connect(m_export, &QToolButton::clicked, this, [this] { exporter(); });
    bar->addActionWidget(m_export);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tvaList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    column->setSpacing(theme::space::m);

    m_tvaNotice = tvaLabel(QStringLiteral("La TVA n'est pas activée pour cette entreprise. Ce rapport ne montrera que "
                                          "les pièces émises pendant une période où elle l'était. Elle se règle dans "
                                          "Facturation."),
                           QStringLiteral("tvaNotActive"), content);
    m_tvaNotice->setStyleSheet(tvaNoticeStyle(theme::warningOrange()));
    // Hidden until redessiner() knows the settings: a warning shown before they are read could be
    // wrong.
    m_tvaNotice->hide();
    column->addWidget(m_tvaNotice);
    auto* explanation = tvaLabel(QStringLiteral("Chaque article vendu, ligne par ligne, puis les totaux par devise : "
                                                "hors taxes, TVA seule, et toutes taxes comprises. Le PDF est le "
                                                "document à remettre."),
                                 QStringLiteral("tvaExplanation"), content);
    tvaHint(explanation, theme::text::label);
    column->addWidget(explanation);

    QList<PeriodBranchFilter::Segment> segments;
    for (const TvaSegment& s : tvaSegments())
        segments << PeriodBranchFilter::Segment{QLatin1String(s.key), QString::fromUtf8(s.label),
                                                s.periode == TvaPeriode::plage};
    m_filter = new PeriodBranchFilter(QStringLiteral("tva"), std::move(segments),
                                      {tvaSegmentStyle, 0, 18, theme::text::label}, content);
    // The dates segment opens a picker and loads nothing until a range is chosen; the other
    // segments load at once.
    connect(m_filter, &PeriodBranchFilter::segmentClicked, this, [this](int index) {
        const TvaPeriode p = tvaSegments().at(index).periode;
        if (p == TvaPeriode::plage)
            choisirPlage();
        else
            choisirPeriode(p);
    });
    connect(m_filter, &PeriodBranchFilter::branchChosen, this, [this](const QString& b) { choisirSuccursale(b); });
    column->addWidget(m_filter);

    // The results have a layout of their own, so that a redraw can empty it without touching the
    // notice, the explanation and the filter above.
    m_results = new QVBoxLayout;
    m_results->setSpacing(theme::space::m);
    column->addLayout(m_results);
    column->addStretch(1);
    m_scroll->setWidget(readableColumn(content, m_scroll));
    // A scroll area receives its wheel events through its viewport, so that is the widget to watch
    // for the reload gesture.
    m_scroll->viewport()->installEventFilter(this);
    root->addWidget(m_scroll, 1);

    redessinerFiltres();
    redessiner();
    // After the first frame.
    QPointer<TvaReportScreen> self(this);
    // The zero timer runs charger() from the event loop, once the constructor has returned.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->charger();
    });
}

// Recomputed from the clock at each call: a screen left open past midnight takes the new day at
// its next load or redraw.
TvaBornes TvaReportScreen::bornes() const
{
    return tvaBornes(m_periode, m_range, zerya::now());
}

QString TvaReportScreen::libellePeriode() const
{
    return tvaLibellePeriode(bornes());
}

// Replaces the report with that of the current choice, drawing the waiting state before the reads
// and the outcome after. The bounds and the branch are copied into the request first. The settings
// and the branches are requested until they have been obtained, so a workspace with no branch asks
// for them again at the next load.
QCoro::Task<void> TvaReportScreen::charger()
{
    if (!m_admin || m_tenantId.isEmpty())
        co_return;
    m_loading = true;
    m_error.reset();
    redessiner();
    TvaLecture demande;
    demande.bornes = bornes();
    demande.succursale = m_succursale;
    demande.lireReglages = !m_settings;
    demande.lireSuccursales = m_succursales.isEmpty();
    const Attempt<TvaLu> lu = co_await attempt(this, tvaLire(m_tenantId, m_deps.documents, std::move(demande)));
    if (lu) {
        if (lu->reglages)
            m_settings = lu->reglages;
        // Another load may have filled the list during the wait; it is then left as it is.
        if (lu->villes && m_succursales.isEmpty())
            m_succursales = *lu->villes;
        m_rapport = operations::construireRapportTva(lu->gardees);
    } else {
        m_error = zerya::errorText(lu.error());
    }
    // Cleared before drawing, because redessiner() shows the spinner and stops while it is set.
    m_loading = false;
    redessinerFiltres();
    redessiner();
}

// Handles the periods that need no dates; a choice of dates goes through choisirPlage(), which has
// a range to store first.
void TvaReportScreen::choisirPeriode(TvaPeriode periode)
{
    if (periode == TvaPeriode::plage)
        return;
    m_periode = periode;
    redessinerFiltres();
    charger();
}

QCoro::Task<void> TvaReportScreen::choisirPlage()
{
    // The picker opens on the range chosen before, or on plageDuJour() when there is none.
    const std::optional<DateRange> initial = m_range ? m_range : std::optional<DateRange>(plageDuJour());
    std::optional<DateRange> picked;
    // A picker supplied in the dependencies replaces the built-in dialog.
    if (m_deps.pickRange) {
        picked = co_await guarded(this, m_deps.pickRange(this, initial));
    } else {
        const QDate today = zerya::now().toLocalTime().date();
        // The dialog reaches back to 1 January five years before the current year: in 2030, to the
        // start of 2025.
        const QDate first(today.year() - 5, 1, 1);
        const QString help = QStringLiteral("Période à déclarer");
        picked = co_await guarded(this, DateRangeDialog::pick(this, help, first, today, initial));
    }
    // A cancelled picker leaves the stored range and period unchanged and loads nothing.
    if (!picked)
        co_return;
    // The range and the period are both set before the redraw, because the filter's label is
    // computed from them.
    m_range = picked;
    m_periode = TvaPeriode::plage;
    redessinerFiltres();
    charger();
}

// An empty name stands for the whole workspace. The change needs a new load, because the stored
// report was built from the operations kept for the previous choice.
void TvaReportScreen::choisirSuccursale(const QString& succursale)
{
    m_succursale = succursale;
    redessinerFiltres();
    charger();
}

// The labels, the report and the settings are locals of the coroutine, so they last through the
// wait, and a load finishing meanwhile does not alter the document being built. Default settings
// are used when none have been read.
QCoro::Task<void> TvaReportScreen::exporter()
{
    if (!m_admin)
        co_return;
    const QString branchLabel = m_succursale.isEmpty() ? QStringLiteral("Toutes les succursales") : m_succursale;
    const QString periodLabel = libellePeriode();
    const operations::TvaRapport rapport = m_rapport;
    const models::InvoiceSettings settings = m_settings.value_or(models::InvoiceSettings());
    QCoro::Task<QString> building = operations::tvaReportPdf(branchLabel, periodLabel, rapport, settings);
    co_await montrerPdfGenere(this, std::move(building));
}

void TvaReportScreen::redessinerFiltres()
{
    if (!m_filter)
        return;
    // Walks to the segment of the current period: mois stops at 0, annee at 2.
    int checked = 0;
    while (checked < tvaSegments().size() && tvaSegments().at(checked).periode != m_periode)
        ++checked;
    m_filter->setState(checked, m_succursales, m_succursale, libellePeriode());
}

// Rebuilds the results area from the members. The order of the tests matters: loading comes first,
// an error wins over a report kept from an earlier load, and an empty report gives a message in
// place of the cards and the table. Call it after a change to m_loading, m_error, m_rapport or
// m_settings.
void TvaReportScreen::redessiner()
{
    if (!m_results)
        return;
    m_export->setVisible(!m_loading && !m_rapport.estVide());
    // Shown once the settings are known, if VAT is off or its rate is 0: enabled at 0 % counts as
    // not active.
    m_tvaNotice->setVisible(m_settings && !(m_settings->tvaEnabled && m_settings->tvaPercent > 0));
    // Emptied first, or the previous cards and table would stay above the new ones.
    clearLayout(m_results);
    QWidget* content = m_scroll->widget();
    if (m_loading) {
        auto* ring = new ProgressRing(32, 3, content);
        ring->setObjectName(QStringLiteral("tvaLoading"));
        m_results->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    if (m_error || m_rapport.estVide()) {
        auto* message = tvaLabel(m_error ? QStringLiteral("Lecture impossible : ") + *m_error
                                         : QStringLiteral("Aucune vente sur cette période."),
                                 QStringLiteral("tvaMessage"), content);
        message->setAlignment(Qt::AlignCenter);
        if (m_error)
            message->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        else
            theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        m_results->addWidget(message);
        return;
    }
    // One card per currency: amounts in different currencies are not added together.
    for (const QString& devise : m_rapport.totaux.keys())
        m_results->addWidget(carteTotal(m_rapport.totaux.value(devise), content));
    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("LIGNE PAR LIGNE"), content);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    heading->addWidget(title);
    heading->addStretch(1);
    auto* count = tvaLabel(QString::number(m_rapport.lignes.size()) + QStringLiteral(" ligne(s)"),
                           QStringLiteral("tvaLineCount"), content);
    theme::ZeryaTheme::setTextRole(count, theme::TextRole::hint);
    heading->addWidget(count);
    m_results->addLayout(heading);
    m_results->addWidget(tableau(content));
}

QWidget* TvaReportScreen::carteTotal(const operations::TvaTotal& total, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("tvaTotal_") + total.devise);
    // The selector names the card's object because QLabel derives from QFrame: a bare QFrame rule
    // would also draw a border around the labels inside.
    theme::ZeryaTheme::styleWith(card, [name = card->objectName()](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:%3px;}")
            .arg(name, theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    auto* heading = tvaLabel(QStringLiteral("EN ") + total.devise, QStringLiteral("tvaTotalHeading"), card);
    theme::ZeryaTheme::setTextRole(heading, theme::TextRole::hint);
    heading->setStyleSheet(QStringLiteral("font-weight:bold;"));
    v->addWidget(heading);
    auto ligne = [&](const QString& label, double amount, const QString& name, bool emphasised) {
        auto* row = new QHBoxLayout;
        auto* left = new QLabel(label, card);
        auto* right = new QLabel(models::montantTexte(amount, total.devise), card);
        right->setObjectName(name);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (emphasised) {
            const QString style = QStringLiteral("font-size:%2px;font-weight:800;color:%1;")
                                      .arg(theme::css(theme::brandRed()))
                                      .arg(theme::text::title);
            left->setStyleSheet(style);
            right->setStyleSheet(style);
        }
        row->addWidget(left);
        row->addStretch(1);
        row->addWidget(right);
        v->addLayout(row);
    };
    ligne(QStringLiteral("Total hors taxes"), total.ht, QStringLiteral("tvaTotalHt"), false);
    ligne(QStringLiteral("TVA à déclarer"), total.tva, QStringLiteral("tvaTotalTva"), true);
    ligne(QStringLiteral("Total TTC"), total.ttc, QStringLiteral("tvaTotalTtc"), false);
    return card;
}

// Builds the table of the report's lines. titres and cells are parallel: a column added to one
// must be added to the other at the same place, and the numeric range tested below must follow.
QWidget* TvaReportScreen::tableau(QWidget* parent)
{
    static const QStringList titres{QStringLiteral("Date"),    QStringLiteral("Heure"),   QStringLiteral("Facture"),
                                    QStringLiteral("Client"),  QStringLiteral("Opérateur"), QStringLiteral("Produit"),
                                    QStringLiteral("Qté"),     QStringLiteral("P.U."),    QStringLiteral("Remise"),
                                    QStringLiteral("H.T."),    QStringLiteral("TVA"),     QStringLiteral("Total"),
                                    QStringLiteral("Dev.")};
    const QList<operations::TvaLigne>& lignes = m_rapport.lignes;
    auto* table = new QTableWidget(int(lignes.size()), int(titres.size()), parent);
    table->setObjectName(QStringLiteral("tvaLines"));
    table->setHorizontalHeaderLabels(titres);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString dash = QStringLiteral("—");
    for (int r = 0; r < lignes.size(); ++r) {
        const operations::TvaLigne& l = lignes.at(r);
        const QDateTime at = l.date.toLocalTime();
        // A line at rate 0 shows a dash rather than a zero tax; otherwise the amount is followed
        // by its rate in brackets.
        const QString tva = l.taux > 0 ? models::montantTexte(l.tva) + QStringLiteral(" (")
                                             + models::montantTexte(l.taux) + QStringLiteral(" %)")
                                       : dash;
        // A discount of 0.009 or less counts as none and shows a dash.
        const QStringList cells{tvaDateFr(at.date()), models::heureTexte(at), l.facture, l.client,
                                l.operateur, l.produit, QString::number(l.qte), models::prixUnitaireTexte(l.pu),
                                l.remise > 0.009 ? models::montantTexte(l.remise) : dash, models::montantTexte(l.ht),
                                tva, models::montantTexte(l.ttc),
                                l.devise};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // Columns 6 to 11 run from Qté to Total and are aligned right; Dev., at 12, is text.
            const bool numeric = c >= 6 && c <= 11;
            item->setTextAlignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // The table takes ownership of the item.
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    // The page scrolls, not the table: it is as tall as its rows.
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth() + 20;
    // With a header of 30, a frame of 1 and ten rows of 30, the height comes to 30 + 2 + 20 + 300
    // = 352 pixels.
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    // Fixed, since the vertical scroll bar is off and a shorter table would cut rows without
    // showing it.
    table->setFixedHeight(height);
    return table;
}

// Reloads after enough upward wheel travel at the top of the list. A usual mouse notch counts 120,
// so two notches reach the threshold of 240. The event is passed on, so scrolling itself is
// unchanged.
bool TvaReportScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            m_pullTravel += dy;
            // During a load the travel keeps adding up without starting another one; the first
            // upward step after it ends can then reload.
            if (m_pullTravel >= kTvaPullThreshold && !m_loading) {
                m_pullTravel = 0;
                charger();
            }
        } else {
            // A downward or purely horizontal step, or a list away from its top, restarts the
            // count, so that ordinary scrolling does not build up to a reload.
            m_pullTravel = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zerya::ui
