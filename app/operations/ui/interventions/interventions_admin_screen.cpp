/*
 * Shows an administrator the interventions of a period, optionally for one technician, and deletes
 * them on request. The filter methods store a choice, redraw the filters and start charger, which
 * turns the period into day bounds, queries the repository and stores the outcome. redessiner
 * derives the summary, the warning and the visible page from that stored state alone. The
 * coroutines are started without being awaited, so filters, quiet refreshes and deletions can
 * interleave on the UI thread; m_loading and m_busy tell the refresh timer and the wheel gesture
 * that a load is running.
 */
#include "operations/ui/interventions/interventions_admin_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/rafraichissement_silencieux.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/date_range_dialog.h"

#include "platform/cloud/cloud_app.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zerya::ui {

namespace {

// Upward wheel travel at the top of the list, in eighths of a degree, that reloads it.
constexpr int kIntervPullThreshold = 240;

// The order matters: the constructor builds one chip per entry and redessinerFiltres pairs chip i
// with entry i of this list.
const QList<InterventionPeriode>& intervPeriodes()
{
    static const QList<InterventionPeriode> all{InterventionPeriode::jour, InterventionPeriode::semaine,
                                                InterventionPeriode::mois, InterventionPeriode::annee,
                                                InterventionPeriode::personnalise};
    return all;
}

// These keys end up in the chips' object names and are kept apart from the displayed labels, so
// rewording a label leaves the names alone.
QString intervPeriodeKey(InterventionPeriode periode)
{
    switch (periode) {
    case InterventionPeriode::jour:
        return QStringLiteral("jour");
    case InterventionPeriode::semaine:
        return QStringLiteral("semaine");
    case InterventionPeriode::mois:
        return QStringLiteral("mois");
    case InterventionPeriode::annee:
        return QStringLiteral("annee");
    case InterventionPeriode::personnalise:
        return QStringLiteral("personnalise");
    }
    return {};
}

// Passes the colour's own alpha on to the style sheet, so the warning background set to 0.14 stays
// translucent.
QString intervRgba(const QColor& c)
{
    return theme::cssOpacity(c, c.alphaF());
}

// The colour comes from a style callback rather than a fixed string, so it is taken from the theme
// data handed to it.
QFrame* intervDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    theme::ZeryaTheme::styleWith(line, [](const theme::ThemeData& t) {
        return QStringLiteral("background:%1;border:none;").arg(theme::css(t.divider));
    });
    return line;
}

// Reads the theme at the moment of the call. The result is baked into the summary's rich text,
// which is why a theme change has to run redessiner again.
QString intervHintStyle(int px)
{
    return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(theme::ZeryaTheme::current().hint)).arg(px);
}

} // namespace

// The label for personnalise only serves until a range is chosen; after that redessinerFiltres
// writes the two dates on the chip instead.
QString interventionPeriodeLabel(InterventionPeriode periode)
{
    switch (periode) {
    case InterventionPeriode::jour:
        return QStringLiteral("Aujourd'hui");
    case InterventionPeriode::semaine:
        return QStringLiteral("Cette semaine");
    case InterventionPeriode::mois:
        return QStringLiteral("Ce mois");
    case InterventionPeriode::annee:
        return QStringLiteral("Cette année");
    case InterventionPeriode::personnalise:
        return QStringLiteral("Deux dates");
    }
    return {};
}

// Converts to local time first, so that "today" is the user's calendar day. With now on Wednesday
// 11 March 2026, jour starts on the 11th, semaine on the 9th, mois on the 1st and annee on 1
// January, and all four end on the 11th at 23:59:59.
InterventionBornes interventionBornes(InterventionPeriode periode, const std::optional<DateRange>& range,
                                      const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const QTime endOfDay(23, 59, 59);
    auto startOf = [](const QDate& day) { return QDateTime(day, QTime(0, 0)); };
    switch (periode) {
    case InterventionPeriode::jour:
        return {startOf(today), QDateTime(today, endOfDay)};
    case InterventionPeriode::semaine:
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Monday goes back 0 days and a
        // Sunday 6: weeks start on Monday.
        return {startOf(today.addDays(-(today.dayOfWeek() - 1))), QDateTime(today, endOfDay)};
    case InterventionPeriode::annee:
        return {startOf(QDate(today.year(), 1, 1)), QDateTime(today, endOfDay)};
    case InterventionPeriode::personnalise:
        // Only the days of the range count: its times are dropped and both end days are covered in
        // full. Without a range the switch is left and the month bounds below apply.
        if (range)
            return {startOf(range->start.toLocalTime().date()), QDateTime(range->end.toLocalTime().date(), endOfDay)};
        break;
    case InterventionPeriode::mois:
        break;
    }
    return {startOf(QDate(today.year(), today.month(), 1)), QDateTime(today, endOfDay)};
}

// Builds either a refusal message or the whole screen. On the refusal path the later widgets,
// m_refresh and m_repository stay unset, and the other methods test for that before using them.
InterventionsAdminScreen::InterventionsAdminScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("interventionsAdminScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Interventions"), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("interventionsAppBar"));
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    // A user must be present, be an administrator and belong to a tenant. demarrer dereferences
    // m_deps.user without testing it again, relying on this check.
    const bool admin = m_deps.user && m_deps.user->isAdmin() && !m_deps.user->tenantId.isEmpty();
    if (!admin) {
        auto* denied = new QLabel(QStringLiteral("Cet écran est réservé à l'administrateur de l'entreprise."), this);
        denied->setObjectName(QStringLiteral("interventionsDenied"));
        denied->setAlignment(Qt::AlignCenter);
        denied->setWordWrap(true);
        root->addWidget(denied, 1);
        // m_loading starts out true; no load will ever run on this path, so it is cleared here for
        // isLoading to answer correctly.
        m_loading = false;
        return;
    }

    // Period chips.
    auto* chipRow = new QWidget(this);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    chips->setSpacing(theme::space::s);
    for (const InterventionPeriode p : intervPeriodes()) {
        auto* chip = new QPushButton(chipRow);
        chip->setObjectName(QStringLiteral("interventionsPeriod_") + intervPeriodeKey(p));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
        // choisirPersonnalise returns here as soon as it waits for the picker, so the redraw that
        // follows shows the period still in force while the dialog is open.
        connect(chip, &QPushButton::clicked, this, [this, p] {
            if (p == InterventionPeriode::personnalise)
                choisirPersonnalise();
            else
                choisirPeriode(p);
            redessinerFiltres(); // a click toggles the chip: put them back as the state says
        });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("interventionsPeriodBar"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(46);
    StripScroller::install(strip);
    strip->setWidget(chipRow);
    root->addWidget(strip);

    // Technician filter.
    auto* techRow = new QHBoxLayout;
    techRow->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    auto* icon = new QLabel(this);
    theme::ZeryaTheme::follow(
        icon, [icon] { icon->setPixmap(icons::pixmap(u"person", theme::ZeryaTheme::current().hint, 20)); });
    auto* techLabel = new QLabel(QStringLiteral("Technicien"), this);
    m_technicianBox = new DropDown(this);
    m_technicianBox->setObjectName(QStringLiteral("interventionsTechnician"));
    m_technicianBox->setAccessibleName(QStringLiteral("Technicien"));
    techRow->addWidget(icon);
    techRow->addWidget(techLabel);
    techRow->addWidget(m_technicianBox, 1);
    root->addLayout(techRow);
    // activated fires only on a user's choice, not when code changes the index, so refilling the
    // box cannot start a load. The first entry carries an empty uid, which becomes "no filter".
    connect(m_technicianBox, &QComboBox::activated, this, [this](int index) {
        const QString uid = m_technicianBox->itemData(index).toString();
        choisirTechnicien(uid.isEmpty() ? std::nullopt : std::optional<QString>(uid));
    });

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("interventionsSummary"));
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::s);
    root->addWidget(m_summary);

    QColor orange = theme::warningOrange();
    orange.setAlphaF(0.14);
    m_warning = new QLabel(QStringLiteral("Seules les %1 interventions les plus récentes de la période sont affichées.")
                               .arg(data::InterventionRepository::kPeriodLimit),
                           this);
    m_warning->setObjectName(QStringLiteral("interventionsTruncated"));
    m_warning->setWordWrap(true);
    // The first arg call fills both colours and the next two fill the paddings, each taking the
    // lowest placeholder left.
    m_warning->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;padding:%3px %4px;}")
                                 .arg(intervRgba(orange), theme::css(theme::warningOrange()))
                                 .arg(theme::space::s)
                                 .arg(theme::space::m));
    m_warning->hide();
    root->addWidget(m_warning);
    root->addWidget(intervDivider(this));

    // The stack comes from pageBody, and the message and list pages are added after what it
    // already holds. redessiner selects the loading page by index 0, so nothing may be inserted in
    // front of it.
    const PageBody body = pageBody(this, QStringLiteral("interventionsLoading"));
    m_stack = body.stack;
    m_message = new QLabel(m_stack);
    m_message->setObjectName(QStringLiteral("interventionsMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("interventionsList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* listContent = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(listContent);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(listContent);
    // Wheel events of a scroll area arrive at its viewport, so the filter sits there and not on
    // m_scroll itself.
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll);
    root->addWidget(body.widget, 1);

    // Both callbacks go through a QPointer, so a call arriving after the screen is destroyed does
    // nothing in the first and answers true, as for a busy screen, in the second.
    QPointer<InterventionsAdminScreen> self(this);
    m_refresh = new RafraichissementSilencieux(
        this, [self] { if (self) self->rafraichirEnSilence(); },
        [self] { return !self || self->m_loading || self->m_busy; });

    redessinerFiltres();
    // The summary and the rows are drawn with the look of the moment.
    theme::ZeryaTheme::follow(this, [this] { redessiner(); });
    // Has to come last: demarrer runs at once up to its end, and through charger it redraws
    // widgets and then starts the beat of m_refresh, so all of them must exist by now.
    demarrer();
}

// m_refresh is null when access was refused, hence the test.
InterventionsAdminScreen::~InterventionsAdminScreen()
{
    if (m_refresh)
        m_refresh->arreterBattement();
}

// Runs once; a filled m_repository marks the screen as started. Team and interventions are loaded
// side by side, neither waiting for the other, so the list can appear before the technicians'
// names do.
QCoro::Task<void> InterventionsAdminScreen::demarrer()
{
    if (m_repository)
        co_return;
    m_tenantId = m_deps.user->tenantId;
    m_repository.emplace(m_tenantId, m_deps.documents);
    chargerAgents();
    charger();
    m_refresh->demarrerBattement();
}

// Fills the technician box. A failure is only logged: the box then keeps its "Tous les
// techniciens" entry and the list of interventions is unaffected.
QCoro::Task<void> InterventionsAdminScreen::chargerAgents()
{
    std::shared_ptr<cloud::DocumentStore> store = m_deps.documents ? m_deps.documents : cloud::cloudServices().documents;
    const data::CollaborationRepository team(m_tenantId, std::move(store));
    const Attempt<QList<data::TeamMember>> members = co_await attempt(this, team.teamMembers());
    if (!members) {
        zlog("[INTERVENTIONS]", QStringLiteral("équipe illisible : ") + zerya::errorText(members.error()));
        co_return;
    }
    // Cleared only once the new team has arrived, so a failed read leaves the earlier names in
    // place.
    m_agents.clear();
    for (const data::TeamMember& m : *members)
        m_agents << qMakePair(m.name, m.uid);
    redessinerFiltres();
}

// A loud load shows the loading page and reports its failure. A silent one leaves the screen as it
// is until new data arrives, and on failure keeps the rows already shown.
QCoro::Task<void> InterventionsAdminScreen::charger(bool silencieux)
{
    if (!m_repository)
        co_return;
    // Without this test a custom period lacking its range would quietly load the current month,
    // the fallback of interventionBornes.
    if (m_periode == InterventionPeriode::personnalise && !m_range)
        co_return;
    if (!silencieux) {
        m_loading = true;
        m_error.reset();
        redessiner();
    }
    m_busy = true;
    // The bounds are worked out anew on each load, so a screen left open past midnight moves on to
    // the new day at its next refresh.
    const InterventionBornes b = interventionBornes(m_periode, m_range, zerya::now());
    // These copies live in the coroutine, so a filter changed during the wait does not alter the
    // request already under way.
    const data::InterventionRepository repository = *m_repository;
    const std::optional<QString> technicien = m_technicien;
    const Attempt<data::InterventionPeriod> result =
        co_await attempt(this, repository.fetchAll(technicien, b.start, b.end));
    // Success replaces the list in both modes and also clears an earlier error, so a silent
    // refresh can bring the screen back from a failed load.
    if (result) {
        m_items = result->items;
        m_truncated = result->tronque;
        m_loading = false;
        m_error.reset();
        redessiner();
    } else if (!silencieux) {
        m_error = zerya::errorText(result.error());
        m_loading = false;
        redessiner();
    }
    m_busy = false;
}

void InterventionsAdminScreen::rafraichirEnSilence()
{
    charger(true);
}

// personnalise is turned away because it needs a range, which only choisirPersonnalise can obtain.
void InterventionsAdminScreen::choisirPeriode(InterventionPeriode periode)
{
    if (periode == InterventionPeriode::personnalise)
        return;
    m_periode = periode;
    redessinerFiltres();
    charger();
}

// Opens the injected picker if there is one, otherwise the app's own dialog. Period and range are
// set together, after the answer, so cancelling leaves filter and list untouched.
QCoro::Task<void> InterventionsAdminScreen::choisirPersonnalise()
{
    const QDateTime now = zerya::now().toLocalTime();
    // The picker starts from the last range chosen, or else from the past seven days: on 11 March
    // it proposes 4 to 11 March.
    const std::optional<DateRange> initial =
        m_range ? m_range : std::optional<DateRange>(DateRange{now.addDays(-7), now});
    std::optional<DateRange> picked;
    if (m_deps.pickRange) {
        picked = co_await guarded(this, m_deps.pickRange(this, initial));
    } else {
        // The dialog reaches back to 1 January three years earlier, so 1 January 2023 for any day
        // in 2026, and stops today.
        const QDate first(now.date().year() - 3, 1, 1);
        const QDate last = now.date();
        const QString help = QStringLiteral("Période des interventions");
        picked = co_await guarded(this, DateRangeDialog::pick(this, help, first, last, initial));
    }
    if (!picked)
        co_return;
    m_range = picked;
    m_periode = InterventionPeriode::personnalise;
    redessinerFiltres();
    charger();
}

// An empty uid is treated as none, so m_technicien never holds an empty string and the query never
// filters on one.
void InterventionsAdminScreen::choisirTechnicien(std::optional<QString> uid)
{
    m_technicien = uid && !uid->isEmpty() ? uid : std::nullopt;
    redessinerFiltres();
    charger();
}

// The intervention is taken by value because the coroutine outlives the click: a refresh may
// rebuild the rows and replace m_items while the dialog is open.
QCoro::Task<void> InterventionsAdminScreen::effacer(models::Intervention intervention)
{
    // An intervention without a description is named by its mode, so the question still says what
    // will be deleted.
    const QString what = intervention.description.isEmpty() ? intervention.modeLabel() : intervention.description;
    const QString text = what + QLatin1Char('\n') + intervention.clientLabel() + QStringLiteral(" — ")
                         + intervention.byName
                         + QStringLiteral("\n\nElle disparaîtra du rapport de l'agent et des totaux de l'entreprise. "
                                          "Cette suppression est définitive.");
    QDialog* dialog = alertDialog(this, QStringLiteral("interventionDeleteDialog"),
                                  QStringLiteral("Effacer cette intervention ?"));
    // The cast is unchecked and relies on alertDialog giving the dialog a QVBoxLayout; another
    // layout type there would make this undefined behaviour.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("interventionDeleteText"));
    label->setWordWrap(true);
    lay->addWidget(label);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* no = addDialogAction(actions, dialog, QStringLiteral("interventionDeleteCancel"), QStringLiteral("Non"));
    auto* yes = addDialogAction(actions, dialog, QStringLiteral("interventionDeleteConfirm"), QStringLiteral("Effacer"));
    yes->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%3px;padding:%4px %5px;}")
                           .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                           .arg(theme::radius::s)
                           .arg(theme::space::s)
                           .arg(theme::space::l));
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const std::function<void(int)> noRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, noRead));
    // Anything but "Effacer" ends here. The repository is tested as well, since it is dereferenced
    // just below.
    if (answer != QDialog::Accepted || !m_repository)
        co_return;
    const data::InterventionRepository repository = *m_repository;
    const QString id = intervention.id;
    const Attempt<void> removed = co_await attempt(this, repository.remove(id));
    // On refusal the list is left alone, so the row stays visible and the deletion can be tried
    // again.
    if (!removed) {
        SnackBar::showMessage(this, QStringLiteral("Suppression refusée : ") + zerya::errorText(removed.error()),
                              SnackKind::Failure, 6000, true);
        co_return;
    }
    // Removed by id rather than by position, since the list may have been reloaded during the
    // wait. Dropping it locally updates rows and summary without another query.
    m_items.removeIf([&id](const models::Intervention& i) { return i.id == id; });
    redessiner();
    SnackBar::showMessage(this, QStringLiteral("Intervention effacée."), SnackKind::Success, 4000);
}

// Brings chips and technician box in line with the stored filters. It starts no load, so it can be
// called whenever a choice or the team changes.
void InterventionsAdminScreen::redessinerFiltres()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        const InterventionPeriode p = intervPeriodes().at(i);
        QString label = interventionPeriodeLabel(p);
        if (p == InterventionPeriode::personnalise && m_range)
            label = models::jourMoisTexte(m_range->start.toLocalTime()) + QStringLiteral(" → ")
                    + models::jourMoisTexte(m_range->end.toLocalTime());
        // A button reads a single "&" as a keyboard shortcut marker and hides it; doubling shows
        // it literally. The accessible name keeps the plain text.
        m_chips[i]->setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        m_chips[i]->setAccessibleName(label);
        m_chips[i]->setChecked(p == m_periode);
    }
    if (!m_technicianBox)
        return;
    // clear and addItem change the current index as they go; the blocker keeps those passing
    // states from being signalled.
    const QSignalBlocker block(m_technicianBox);
    m_technicianBox->clear();
    m_technicianBox->addItem(QStringLiteral("Tous les techniciens"), QString());
    for (const auto& [name, uid] : m_agents)
        m_technicianBox->addItem(name, uid);
    // findData gives -1 for a uid that is not in the box, and index -1 would leave the box blank,
    // so the first entry is shown instead.
    const int at = m_technicien ? m_technicianBox->findData(*m_technicien) : 0;
    m_technicianBox->setCurrentIndex(at < 0 ? 0 : at);
}

// Rewrites the summary, then picks one page: loading first, then error or empty message, then the
// list. Rows are rebuilt only in the last case.
void InterventionsAdminScreen::redessiner()
{
    if (!m_stack)
        return;
    const int n = int(m_items.size());
    int surPlace = 0;
    QSet<QString> techniciens;
    // On site is counted and remote deduced: 5 interventions with 2 remote give "3 sur place, 2 à
    // distance". Technicians are counted once per uid, entries without a uid are left out, and the
    // figure appears from two upwards.
    for (const models::Intervention& i : m_items) {
        if (!i.isRemote())
            ++surPlace;
        if (!i.byUid.isEmpty())
            techniciens.insert(i.byUid);
    }
    QString hint = QStringLiteral("· %1 sur place, %2 à distance").arg(surPlace).arg(n - surPlace);
    if (techniciens.size() >= 2)
        hint += QStringLiteral(" · %1 techniciens").arg(techniciens.size());
    // The label is rich text, so the hint is escaped before being placed in the markup. The plural
    // "s" starts at 2, as French has it: "0 intervention", "1 intervention", "2 interventions".
    m_summary->setText(QStringLiteral("<b>%1 intervention%2</b> <span style=\"%3\">%4</span>")
                           .arg(n)
                           .arg(n >= 2 ? QStringLiteral("s") : QString())
                           .arg(intervHintStyle(theme::text::hint), hint.toHtmlEscaped()));
    m_summary->setAccessibleName(QStringLiteral("%1 intervention%2 %3").arg(n).arg(n >= 2 ? QStringLiteral("s") : QString()).arg(hint));
    // The notice speaks of the rows on display, so it stays hidden while loading or after an error
    // even if the last good list was cut short.
    m_warning->setVisible(!m_loading && !m_error && m_truncated);

    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_error || m_items.isEmpty()) {
        m_message->setText(m_error ? QStringLiteral("Lecture impossible : ") + *m_error
                                   : QStringLiteral("Aucune intervention sur cette période."));
        theme::ZeryaTheme::setTextRole(m_message, m_error ? theme::TextRole::body : theme::TextRole::muted);
        m_stack->setCurrentWidget(m_message);
        return;
    }
    clearLayout(m_rows);
    QWidget* content = m_scroll->widget();
    // Dividers go between rows only: n rows get n - 1 of them. The stretch added afterwards keeps
    // a short list at the top of the page.
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            m_rows->addWidget(intervDivider(content));
        m_rows->addWidget(ligne(m_items.at(i), content));
    }
    m_rows->addStretch(1);
    m_stack->setCurrentWidget(m_scroll);
}

// Builds one row, owned by the given parent. Labels showing stored text are set to plain text,
// since QLabel would otherwise guess and could render a client name or description as markup.
QWidget* InterventionsAdminScreen::ligne(const models::Intervention& intervention, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("interventionRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    auto* lead = new QLabel(row);
    lead->setPixmap(icons::pixmap(intervention.isRemote() ? u"headset_mic" : u"build", theme::brandRed(), 24));
    h->addWidget(lead, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(intervention.clientLabel(), row);
    title->setObjectName(QStringLiteral("interventionRowTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    texts->addWidget(title);
    if (!intervention.description.isEmpty()) {
        auto* description = new QLabel(row);
        description->setObjectName(QStringLiteral("interventionRowDescription"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        // Two lines at most: longer texts end with an ellipsis.
        const QFontMetrics fm(description->font());
        // The text is cut as a single line of 840 px, the room of two lines of 420 px. The height
        // cap below then holds it to two lines on a narrower window, and the tooltip keeps the
        // full description.
        const QString elided = fm.elidedText(intervention.description, Qt::ElideRight, 2 * 420);
        description->setText(elided);
        description->setToolTip(intervention.description);
        description->setMaximumHeight(2 * fm.lineSpacing() + 2);
        texts->addWidget(description);
    }
    const QString meta = intervention.modeLabel() + QStringLiteral(" · ") + intervention.byName + QStringLiteral(" · ")
                         + models::dateAHeureDeuxPointsTexte(intervention.at.toLocalTime());
    auto* metaLabel = new QLabel(meta, row);
    metaLabel->setObjectName(QStringLiteral("interventionRowMeta"));
    metaLabel->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(metaLabel, theme::TextRole::hint);
    texts->addWidget(metaLabel);
    h->addLayout(texts, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("interventionRowDelete"));
    remove->setToolTip(QStringLiteral("Effacer"));
    remove->setAccessibleName(QStringLiteral("Effacer"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
    h->addWidget(remove, 0, Qt::AlignVCenter);
    // The click handler keeps its own copy, because the reference points into m_items, whose
    // contents are replaced by a reload.
    const models::Intervention copy = intervention;
    connect(remove, &QToolButton::clicked, this, [this, copy] { effacer(copy); });
    return row;
}

// Turns scrolling up at the top of the list into a reload. A usual wheel notch is 120, so two in a
// row reach the threshold of 240; scrolling down or being away from the top starts the count
// again.
bool InterventionsAdminScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            m_pullTravel += dy;
            // While a load is running the travel keeps adding up but starts nothing, so the
            // gesture cannot launch a second load on top of the first.
            if (m_pullTravel >= kIntervPullThreshold && !m_loading && !m_busy) {
                m_pullTravel = 0;
                charger();
            }
        } else {
            m_pullTravel = 0;
        }
    }
    // The event is passed on in every case, so the list still scrolls normally.
    return QWidget::eventFilter(watched, event);
}

} // namespace zerya::ui
