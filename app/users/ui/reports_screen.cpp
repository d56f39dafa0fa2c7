/*
 * Lists the reports made about contacts of one workspace, for its administrators, and lets them
 * mark each as handled or reopen it. The constructor checks the user, builds the page and starts a
 * watch on the repository, whose callbacks replace `m_reports` and redraw the whole list. An unset
 * `m_reports` stands for loading, whereas a set but empty list means there is nothing to show. The
 * filter works only on the reports already received. Toggling a report writes through the
 * repository and leaves `m_reports` alone, so the page changes when the watch delivers a new list.
 */
#include "users/ui/reports_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "users/data/report_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AppReport;

namespace {

// Starts from the label's own font, so the size and family given by its text role are kept and
// only the weight changes.
void reportsSemiBold(QLabel* label)
{
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
}

} // namespace

ReportsScreen::ReportsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("reportsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_filter = new QToolButton(this);
    m_filter->setObjectName(QStringLiteral("reportsFilter"));
    m_filter->setAutoRaise(true);
    connect(m_filter, &QToolButton::clicked, this, &ReportsScreen::toggleFilter);
    // The icon is drawn in a fixed colour taken from the current theme, so it has to be painted
    // again when the theme changes.
    theme::ZeryaTheme::follow(m_filter, [this] { paintFilter(); });

    auto* bar = new ZeryaAppBar(QStringLiteral("Signalements"), {m_filter}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("reportsAppBar"));
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    lay->addWidget(bar);

    // A missing user is refused like one who is not an administrator. The app bar is already in
    // place, so the refused page keeps its title and its back button. Returning here also means
    // that no watch is started and that no list layout is created, a case `rebuild()` tests for.
    if (!m_deps.user || !m_deps.user->isAdmin()) {
        m_filter->hide();
        auto* refusal = roleLabel(QStringLiteral("Réservé aux administrateurs de l'entreprise."),
                                    QStringLiteral("reportsRefused"), this, theme::TextRole::muted);
        refusal->setAlignment(Qt::AlignCenter);
        refusal->setMargin(theme::space::xl);
        lay->addWidget(refusal, 1);
        return;
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_body = new QWidget(scroll);
    m_body->setObjectName(QStringLiteral("reportsList"));
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, theme::space::s, 0, theme::space::xl);
    m_rows->setSpacing(0);
    // The scroll area receives the column wrapped around `m_body`, not `m_body` itself; rows still
    // go into `m_body` through `m_rows`.
    scroll->setWidget(readableColumn(m_body, scroll));
    lay->addWidget(scroll, 1);

    // Draws the loading state first, so the page is not blank while the first list is awaited.
    rebuild();
    try {
        // The repository is a local that ends with this block, while `m_watch` is a member: the
        // stream has to be able to run without the object that created it.
        const data::ReportRepository repository(m_deps.tenantId, m_deps.user, m_deps.documents);
        m_watch = repository.watch().listen(
            [this](const QList<AppReport>& reports) {
                m_reports = reports;
                rebuild();
            },
            [this](std::exception_ptr) {
                // The stream tries again; meanwhile the ring.
                m_reports.reset();
                rebuild();
            });
    } catch (...) {
        m_reports.reset();
        rebuild();
    }
}

ReportsScreen::~ReportsScreen() = default;

// The icon shows the present state and the tooltip what a click would do: with the filter on, the
// tooltip offers to see handled reports too.
void ReportsScreen::paintFilter()
{
    const QColor c = theme::ZeryaTheme::current().appBarForeground;
    m_filter->setIcon(icons::icon(m_filterOn ? u"filter_alt" : u"filter_alt_off", c, 22));
    m_filter->setToolTip(m_filterOn ? QStringLiteral("Voir aussi les signalements traités")
                                    : QStringLiteral("Ne voir que ceux à traiter"));
}

void ReportsScreen::toggleFilter()
{
    m_filterOn = !m_filterOn;
    paintFilter();
    rebuild();
}

// Keeps the order of the received list. With three reports of which one is handled, the filter on
// gives two and the filter off gives three.
QList<AppReport> ReportsScreen::shown() const
{
    QList<AppReport> out;
    if (!m_reports)
        return out;
    for (const AppReport& r : *m_reports) {
        if (!m_filterOn || !r.traite())
            out.append(r);
    }
    return out;
}

// A name made only of spaces counts as missing and gives way to the conversation id.
QString ReportsScreen::titleOf(const AppReport& report)
{
    return report.contactName.trimmed().isEmpty() ? report.conversationId : report.contactName;
}

// Parts without a value are left out with their separator: a handled report with a blank reporter
// and no date reads "Signalé par un agent · traité". The date is converted to local time before it
// is formatted.
QString ReportsScreen::lastLine(const AppReport& report)
{
    const QString name = report.reporterName.trimmed();
    QString line = QStringLiteral("Signalé par ") + (name.isEmpty() ? QStringLiteral("un agent") : name);
    if (report.createdAt)
        line += QStringLiteral(" · ") + models::jourMoisHeureTexte(report.createdAt->toLocalTime());
    if (report.traite())
        line += QStringLiteral(" · traité");
    return line;
}

// Redraws everything from `m_reports` and `m_filterOn` instead of updating rows in place. Each of
// the three outcomes, ring, empty notice or rows, emits `changed()` last, once the layout is
// complete.
void ReportsScreen::rebuild()
{
    if (!m_rows)
        return;
    clearLayout(m_rows);
    if (!m_reports) {
        auto* ring = new ProgressRing(28, 2.5, m_body);
        ring->setObjectName(QStringLiteral("reportsLoading"));
        m_rows->addSpacing(theme::space::xxl);
        m_rows->addWidget(ring, 0, Qt::AlignHCenter);
        m_rows->addStretch(1);
        emit changed();
        return;
    }
    const QList<AppReport> list = shown();
    if (list.isEmpty()) {
        m_rows->addWidget(empty(m_body));
        m_rows->addStretch(1);
        emit changed();
        return;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Dividers go between rows only, so three rows get two.
        if (i > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider(m_body));
        m_rows->addWidget(row(list.at(i), m_body));
    }
    // The body is stretched to the height of the view; this takes up the spare room and keeps a
    // short list at the top.
    m_rows->addStretch(1);
    emit changed();
}

QWidget* ReportsScreen::empty(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reportsEmpty"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xxl);
    v->setSpacing(theme::space::m);
    v->addWidget(icons::glyphLabel(u"flag", theme::ZeryaTheme::current().hint, 48, box), 0, Qt::AlignHCenter);
    // With the filter on, an empty list may only mean that all reports are handled, hence the two
    // wordings.
    auto* title = roleLabel(m_filterOn ? QStringLiteral("Aucun signalement à traiter.")
                                         : QStringLiteral("Aucun signalement."),
                              QStringLiteral("reportsEmptyTitle"), box, theme::TextRole::subtitle);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* hint = roleLabel(QStringLiteral("Vos agents peuvent signaler un contact depuis le menu d'une "
                                            "conversation. Les signalements arrivent ici, et nulle part ailleurs."),
                             QStringLiteral("reportsEmptyHint"), box, theme::TextRole::muted);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    return box;
}

QWidget* ReportsScreen::row(const AppReport& report, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("reportsRow"));
    // All rows share one object name; the id tells them apart.
    line->setProperty("reportId", report.id);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::s, theme::space::m);
    h->setSpacing(theme::space::l);

    const bool done = report.traite();
    const QColor colour = done ? theme::successGreen() : theme::brandRed();
    auto* badge = new QFrame(line);
    badge->setObjectName(QStringLiteral("reportsBadge"));
    badge->setFixedSize(40, 40);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // A radius of 20 on a 40 pixel square gives a disc. The selector names the frame so that the
    // tint does not spread to the glyph inside.
    badge->setStyleSheet(
        QStringLiteral("QFrame#reportsBadge{background:%1;border-radius:20px;}").arg(theme::css(tint)));
    auto* badgeLay = new QHBoxLayout(badge);
    badgeLay->setContentsMargins(0, 0, 0, 0);
    badgeLay->addWidget(icons::glyphLabel(done ? u"check" : u"flag", colour, 22, badge), 0, Qt::AlignCenter);
    h->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = roleLabel(titleOf(report), QStringLiteral("reportsTitle"), line);
    reportsSemiBold(title);
    texts->addWidget(title);
    auto* motif = roleLabel(report.motif, QStringLiteral("reportsMotif"), line);
    reportsSemiBold(motif);
    texts->addWidget(motif);
    const QString note = report.note.trimmed();
    if (!note.isEmpty()) {
        auto* quoted = roleLabel(QStringLiteral("« ") + note + QStringLiteral(" »"), QStringLiteral("reportsNote"),
                                   line, theme::TextRole::muted);
        QFont f = quoted->font();
        f.setItalic(true);
        quoted->setFont(f);
        texts->addWidget(quoted);
    }
    texts->addWidget(roleLabel(lastLine(report), QStringLiteral("reportsBy"), line, theme::TextRole::hint));
    h->addLayout(texts, 1);

    auto* actions = new QToolButton(line);
    actions->setObjectName(QStringLiteral("reportsActions"));
    actions->setToolTip(QStringLiteral("Actions"));
    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setProperty("menuArrow", false);
    theme::ZeryaTheme::follow(
        actions, [actions] { actions->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().hint, 20)); });
    auto* menu = new QMenu(actions);
    menu->setObjectName(QStringLiteral("reportsActionsMenu"));
    QAction* toggle = menu->addAction(done ? QStringLiteral("Rouvrir") : QStringLiteral("Marquer comme traité"));
    // The report is captured by value because a redraw may replace both this row and the list it
    // came from.
    connect(toggle, &QAction::triggered, this, [this, report] { QCoro::connect(basculer(report), this, [] {}); });
    actions->setMenu(menu);
    h->addWidget(actions, 0, Qt::AlignTop);
    return line;
}

// Takes its report by value, so the coroutine keeps its own copy while suspended. It writes the
// opposite of the state held in that copy: a row drawn as open asks for handled. Only a failure
// shows a message.
QCoro::Task<void> ReportsScreen::basculer(AppReport report)
{
    // The optional lets construction errors be caught and reported on their own, while the
    // repository outlives the `try` block and stays in place during the awaited write.
    std::optional<data::ReportRepository> repository;
    try {
        repository.emplace(m_deps.tenantId, m_deps.user, m_deps.documents);
    } catch (...) {
        SnackBar::failure(this, QStringLiteral("Action impossible : ") + failureText(std::current_exception()));
        co_return;
    }
    const Attempt<void> done = co_await attempt(this, repository->setTraite(report.id, !report.traite()));
    if (!done)
        SnackBar::failure(this, QStringLiteral("Action impossible : ") + failureText(done.error()));
}

// A "tenantId" parameter takes precedence over the signed-in user's own workspace. Without a
// session the user stays unset, and the constructor then shows the refusal.
QWidget* creerReportsScreen(const ScreenArgs& args, QWidget* parent)
{
    ReportsScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.tenantId = args.params.value(QStringLiteral("tenantId"), deps.user ? deps.user->tenantId : QString()).toString();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new ReportsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
