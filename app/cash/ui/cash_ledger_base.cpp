/*
 * Runs a screen that lists one kind of cash entry for a branch and a period. The constructor only
 * builds the widgets and, for a user with a tenant, the repository; start() must follow to find
 * the branches and open the first read. Choosing a period or a branch changes the state, puts the
 * chips right and calls ecouter(), which replaces the live subscription. Values, failures and
 * searches all end in redraw(), which picks the loading or error page and then calls refresh().
 */
#include "cash/ui/cash_ledger_base.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/pdf_generation.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Passes the colour's own alpha on as the opacity, so a translucent colour stays translucent in
// the stylesheet.
QString ledgerBaseRgba(const QColor& c)
{
    return theme::cssOpacity(c, c.alphaF());
}

QPushButton* ledgerBaseChip(const QString& text, const QString& objectName, QWidget* parent)
{
    // Qt reads "&" in a button's text as a shortcut mark, so the shown text is made safe while the
    // accessible name keeps the plain one. The object name matters too: rebuildPeriodBar and
    // rebuildBranchBar recognise chips by it.
    auto* chip = new QPushButton(mnemonicSafe(text), parent);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(text);
    theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
    return chip;
}

// A sideways-scrolling strip holding one row of chips.
QScrollArea* ledgerBaseStrip(const QString& objectName, QWidget* row, QWidget* parent)
{
    auto* strip = new QScrollArea(parent);
    strip->setObjectName(objectName);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(46);
    StripScroller::install(strip);
    // The scroll area takes ownership of the row, so m_periodRow and m_branchRow live only as long
    // as their strips.
    strip->setWidget(row);
    return strip;
}

QString ledgerBasePeriodKey(cash::Periode periode)
{
    // A fixed key for object names, apart from the displayed label: the range chip's text changes
    // with its dates, yet the chip must still be found.
    switch (periode) {
    case cash::Periode::jour:
        return QStringLiteral("jour");
    case cash::Periode::semaine:
        return QStringLiteral("semaine");
    case cash::Periode::mois:
        return QStringLiteral("mois");
    case cash::Periode::plage:
        return QStringLiteral("plage");
    }
    return {};
}

} // namespace

CashLedgerBase::CashLedgerBase(CashLedgerDeps deps, models::CashKind kind, Texts texts, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_kind(kind), m_texts(std::move(texts))
{
    // Read from m_texts, not from the parameter, which has been moved from by now.
    setObjectName(m_texts.prefix + QStringLiteral("Screen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_export = new QToolButton(this);
    m_export->setObjectName(m_texts.prefix + QStringLiteral("Export"));
    m_export->setToolTip(QStringLiteral("Exporter en PDF"));
    m_export->setAccessibleName(QStringLiteral("Exporter en PDF"));
    m_export->setAutoRaise(true);
    m_export->setCursor(Qt::PointingHandCursor);
    // The icon is painted in a colour of the current theme, so it is set in a callback given to
    // the theme rather than once.
    theme::ZeryaTheme::follow(m_export, [button = m_export] {
        button->setIcon(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    m_export->setIconSize(QSize(24, 24));
    // Nothing has been read yet, so there is nothing to export when the screen opens.
    m_export->setEnabled(false);
    m_bar = new ZeryaAppBar(m_texts.title, {m_export}, nullptr, true, this);
    m_bar->setObjectName(m_texts.prefix + QStringLiteral("AppBar"));
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        // onBack is optional; without it the back button does nothing.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    m_root->addWidget(m_bar);

    // Period chips.
    m_periodRow = new QWidget(this);
    auto* periods = new QHBoxLayout(m_periodRow);
    periods->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    periods->setSpacing(theme::space::s);
    for (const cash::Periode p : cash::periodes()) {
        QPushButton* chip = ledgerBaseChip(cash::periodeLabel(p),
                                           m_texts.prefix + QStringLiteral("Period_") + ledgerBasePeriodKey(p),
                                           m_periodRow);
        connect(chip, &QPushButton::clicked, this, [this, p] {
            // choisirPlage() suspends while its dialog is open, so the chips are put back at once
            // and the range chip is checked only after dates are confirmed.
            if (p == cash::Periode::plage)
                choisirPlage();
            else
                choosePeriod(p);
            rebuildPeriodBar(); // a click toggles the chip: put every chip back as the state says
        });
        periods->addWidget(chip);
    }
    periods->addStretch(1);
    m_root->addWidget(ledgerBaseStrip(m_texts.prefix + QStringLiteral("PeriodBar"), m_periodRow, this));

    // Branch chips, filled once the branches are known.
    m_branchRow = new QWidget(this);
    auto* branchLayout = new QHBoxLayout(m_branchRow);
    branchLayout->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    branchLayout->setSpacing(theme::space::s);
    m_branchStrip = ledgerBaseStrip(m_texts.prefix + QStringLiteral("BranchBar"), m_branchRow, this);
    // Stays hidden until rebuildBranchBar knows whether there is a choice to offer.
    m_branchStrip->hide();
    m_root->addWidget(m_branchStrip);

    m_search = new ZeryaSearchField([this](const QString& text) { onSearch(text); }, m_texts.searchHint,
                                    QMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::s),
                                    {}, this);
    m_search->setObjectName(m_texts.prefix + QStringLiteral("Search"));
    m_search->setTrailing(false, false);
    m_root->addWidget(m_search);

    QColor orange = theme::warningOrange();
    orange.setAlphaF(0.14);
    m_warning = new QLabel(m_texts.warning, this);
    m_warning->setObjectName(m_texts.prefix + QStringLiteral("Warning"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;padding:%3px %4px;}")
                                 .arg(ledgerBaseRgba(orange), theme::css(theme::warningOrange()))
                                 .arg(theme::space::m)
                                 .arg(theme::space::m));
    m_warning->hide();
    m_root->addWidget(m_warning);

    // Left empty here; it holds a place between the warning and the page body.
    m_middle = new QVBoxLayout;
    m_middle->setContentsMargins(0, 0, 0, 0);
    m_middle->setSpacing(0);
    m_root->addLayout(m_middle);

    const PageBody body = pageBody(this, m_texts.prefix + QStringLiteral("Loading"));
    m_stack = body.stack;
    // Added after pageBody has filled the stack, so the loading page keeps index 0, which
    // showLoading relies on.
    m_message = centredMessage(m_texts.prefix + QStringLiteral("Message"), m_stack);
    m_stack->addWidget(m_message);
    m_root->addWidget(body.widget, 1);

    // Checks the chip of the initial period, before any click.
    rebuildPeriodBar();
    // Without a user or a tenant, m_repository stays unset, and both start() and ecouter() take
    // that as the sign to read nothing.
    if (m_deps.user && !m_deps.user->tenantId.isEmpty()) {
        m_tenantId = m_deps.user->tenantId;
        m_isAdmin = m_deps.user->isAdmin();
        m_repository.emplace(m_tenantId, m_deps.documents);
    }
}

CashLedgerBase::~CashLedgerBase() = default;

QCoro::Task<void> CashLedgerBase::start()
{
    if (!m_repository)
        co_return; // no signed-in user: the screen stays as it opened
    QStringList names;
    if (m_isAdmin) {
        const data::CityRepository cities(m_tenantId, m_deps.documents);
        const Attempt<QList<models::City>> all = co_await attempt(this, cities.fetch());
        // The failure ends the start: no branch chips are built and no subscription is opened,
        // only the error is shown.
        if (!all) {
            m_error = zerya::errorText(all.error());
            m_loading = false;
            redraw();
            co_return;
        }
        for (const models::City& city : *all) {
            // Names are trimmed and blank ones skipped, since an empty branch means "every branch"
            // in this class.
            const QString name = city.name.trimmed();
            if (!name.isEmpty())
                names << name;
        }
    } else {
        names = m_deps.user->cashCities;
    }
    m_branches = names;
    // An administrator starts on every branch. Another user keeps the current branch if it is in
    // the list, else gets the first: with branches A and B, a current C becomes A. value(0) gives
    // an empty string for an empty list, where first() would fail.
    if (m_isAdmin)
        m_branch.clear();
    else if (m_branch.isEmpty() || !m_branches.contains(m_branch))
        m_branch = m_branches.value(0);
    rebuildBranchBar();
    ecouter();
}

void CashLedgerBase::ecouter()
{
    // Dropped before anything else, so that even on the early returns below no listener of an
    // earlier branch or period is left to write into this state.
    m_sub = {};
    if (!m_repository)
        return;
    if (noBranch()) {
        // No read will follow to end the wait, so loading is ended here.
        m_loading = false;
        redraw();
        return;
    }
    m_loading = true;
    // An earlier failure must not reappear once loading ends, because redraw() shows any text left
    // in m_error.
    m_error.clear();
    const cash::Bornes b = cash::bornes(m_periode, m_range);
    // The callbacks can fire after the screen is closed; the QPointer is then null and they return
    // without touching it.
    QPointer<CashLedgerBase> self(this);
    m_sub = m_repository->watchByKind(m_branch, b.start, m_kind, b.end)
                .listen(
                    [self](const data::CashPeriod& result) {
                        if (!self)
                            return;
                        // Newest first.
                        self->m_entries = QList<models::CashEntry>(result.lignes.crbegin(), result.lignes.crend());
                        self->m_truncated = result.tronque;
                        self->m_loading = false;
                        self->redraw();
                    },
                    [self](std::exception_ptr error) {
                        if (!self)
                            return;
                        // The entries of the last value are left in place; m_error is what makes
                        // redraw() show the failure.
                        self->m_error = zerya::errorText(error);
                        self->m_loading = false;
                        self->redraw();
                    });
    // Draws the state as it stands after subscribing: the loading page, unless a callback has
    // already run.
    redraw();
}

void CashLedgerBase::choosePeriod(cash::Periode periode)
{
    // A range needs dates, which choisirPlage asks for. Choosing the current period again is
    // ignored, which spares a new subscription.
    if (periode == cash::Periode::plage || periode == m_periode)
        return;
    m_periode = periode;
    rebuildPeriodBar();
    ecouter();
}

QCoro::Task<void> CashLedgerBase::choisirPlage()
{
    const QDate today = zerya::now().toLocalTime().date();
    // The dialog goes back to 1 January five years earlier: on any day of 2025, to 1 January 2020.
    const QDate first(today.year() - 5, 1, 1);
    // Opens on the last range chosen, even if another period has been used since, else on
    // plageDuJour().
    const std::optional<DateRange> initial = m_range ? m_range : std::optional<DateRange>(plageDuJour());
    const QString help = m_texts.rangeHelp;
    QCoro::Task<std::optional<DateRange>> asking = DateRangeDialog::pick(this, help, first, today, initial);
    const std::optional<DateRange> chosen = co_await guarded(this, std::move(asking));
    // On a cancel the period, the range and the subscription all stay as they were.
    if (!chosen)
        co_return;
    // Range and period are both set before ecouter(), which works out its bounds from the two.
    // Unlike choosePeriod, a new range is read even when the range period is already active.
    m_range = chosen;
    m_periode = cash::Periode::plage;
    rebuildPeriodBar();
    ecouter();
}

void CashLedgerBase::chooseBranch(const QString& branch)
{
    // The same branch opens no new subscription. An empty name is a valid choice and means every
    // branch.
    if (branch == m_branch)
        return;
    m_branch = branch;
    rebuildBranchBar();
    ecouter();
}

void CashLedgerBase::rebuildPeriodBar()
{
    for (const cash::Periode p : cash::periodes()) {
        auto* chip =
            m_periodRow->findChild<QPushButton*>(m_texts.prefix + QStringLiteral("Period_") + ledgerBasePeriodKey(p));
        if (!chip)
            continue;
        chip->setChecked(p == m_periode);
        if (p == cash::Periode::plage) {
            // Once chosen, the dates stay on the chip even when another period is active, because
            // m_range is kept. They are converted to local time so that the days shown are the
            // user's own.
            const QString text = m_range ? cash::jourCourt(m_range->start.toLocalTime().date()) + QStringLiteral(" → ") +
                                               cash::jourCourt(m_range->end.toLocalTime().date())
                                         : cash::periodeLabel(p);
            chip->setText(text);
            chip->setAccessibleName(text);
        }
    }
}

void CashLedgerBase::rebuildBranchBar()
{
    // The cast holds because the constructor gave this row a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(m_branchRow->layout());
    const QString prefix = m_texts.prefix + QStringLiteral("Branch_");
    const QString allName = m_texts.prefix + QStringLiteral("BranchAll");
    if (layout->count() == 0) {
        // Built once: the branch list does not change while the screen is open.
        if (m_isAdmin) {
            QPushButton* all = ledgerBaseChip(QStringLiteral("Toutes"), allName, m_branchRow);
            // A click on the chip already checked unchecks it, and chooseBranch returns early as
            // nothing changed; the second rebuildBranchBar() checks it again.
            connect(all, &QPushButton::clicked, this, [this] {
                chooseBranch({});
                rebuildBranchBar();
            });
            layout->addWidget(all);
        }
        for (const QString& name : std::as_const(m_branches)) {
            QPushButton* chip = ledgerBaseChip(name, prefix + name, m_branchRow);
            // The plain name is kept as a property because the button's text may have been altered
            // for display.
            chip->setProperty("branch", name);
            connect(chip, &QPushButton::clicked, this, [this, name] {
                chooseBranch(name);
                rebuildBranchBar();
            });
            layout->addWidget(chip);
        }
        // Besides packing the chips to the left, the stretch makes count() non-zero even with no
        // branch, so the row is not built twice.
        layout->addStretch(1);
    }
    for (QPushButton* chip : m_branchRow->findChildren<QPushButton*>()) {
        // "BranchAll" has no underscore, so a branch that is itself called "All", named
        // "Branch_All", is not mistaken for it.
        if (chip->objectName() == allName)
            chip->setChecked(m_branch.isEmpty());
        else
            chip->setChecked(chip->property("branch").toString() == m_branch);
    }
    // An administrator sees the bar even with one branch, since "Toutes" is also a choice; others
    // need at least two.
    m_branchStrip->setVisible(m_branches.size() > 1 || m_isAdmin);
}

void CashLedgerBase::onSearch(const QString& text)
{
    // Folded once here, without accents or case, so a text compared with m_query must be folded
    // the same way. A search redraws what was read and starts no new read.
    m_query = sansAccentNiCasse(text.trimmed());
    m_search->setTrailing(false, !m_query.isEmpty());
    redraw();
}

QString CashLedgerBase::typedSearch() const
{
    // The text as typed, accents and case included, unlike m_query.
    return m_search->text();
}

void CashLedgerBase::redraw()
{
    m_warning->setVisible(m_truncated);
    if (m_loading)
        showLoading();
    else if (!m_error.isEmpty())
        showMessage(QStringLiteral("Lecture impossible : ") + m_error);
    // Called in every state, including while loading or after an error, so an implementation must
    // look at these before changing the page shown.
    refresh();
}

QString CashLedgerBase::brancheTexte() const
{
    return m_branch.isEmpty() ? ui::texts::toutesLesSuccursales() : m_branch;
}

QString CashLedgerBase::periodeDocument() const
{
    // A range is written out with its two days in local time; any other period uses the label of
    // its chip.
    if (m_periode == cash::Periode::plage && m_range)
        return QStringLiteral("du ") + cash::jour(m_range->start.toLocalTime().date()) + QStringLiteral(" au ") +
               cash::jour(m_range->end.toLocalTime().date());
    return cash::periodeLabel(m_periode);
}

QLabel* CashLedgerBase::centredMessage(const QString& objectName, QWidget* parent) const
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

void CashLedgerBase::showMessage(const QString& text)
{
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

void CashLedgerBase::showLoading()
{
    // Index 0 is the loading page supplied by pageBody; a page inserted before it would be shown
    // instead.
    m_stack->setCurrentIndex(0);
}

QCoro::Task<void> CashLedgerBase::openDocument(QCoro::Task<QString> building)
{
    // A QCoro task can be moved but not copied, so the caller's build is handed over whole.
    co_await montrerPdfGenere(this, std::move(building));
}

} // namespace zerya::ui
