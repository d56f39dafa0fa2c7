/*
 * Builds the AI cost report of the signed-in user's workspace, for the operator alone. The
 * constructor either shows a refusal and leaves m_repository empty, or lays out a frame whose body
 * rebuild() redraws from m_loading, m_error and m_report. charger() reads the report for the days
 * bornes() gives and redraws before and after the wait. A chip goes through choisirPeriode(),
 * which settles m_periodKey and m_custom before it calls charger(). m_loads numbers the loads so
 * that a late answer can be dropped. The widgets of the body hold no state of their own: they are
 * built again from the members at each redraw.
 */
#include "agent/ui/ai_consumption_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using models::AiUsage;

namespace {

// key is the value m_periodKey takes and bornes() hands to aiUsageBounds(); chip is the text on
// the button.
struct AiConsumptionPeriod {
    const char* key;
    const char* chip;
};

// The order here is the order of the chips. "mois" is the key m_periodKey starts with, and "perso"
// is compared by name in choisirPeriode(), so renaming either means changing it there too. Keys
// are read as Latin-1 and labels as UTF-8, so an accent belongs in a label only.
constexpr AiConsumptionPeriod kAiConsumptionPeriods[] = {
    {"jour", "Aujourd'hui"},
    {"semaine", "Cette semaine"},
    {"mois", "Ce mois"},
    {"perso", "Entre deux dates"},
};

// Wrapping is turned off so that an amount stays on one line.
QLabel* aiConsumptionRed(const QString& text, const QString& name, int size, QWidget* parent)
{
    QLabel* label = boldText(text, parent, name, size);
    label->setWordWrap(false);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::brandRed()));
    });
    return label;
}

// The style rule names the object because QLabel derives from QFrame: a bare "QFrame" rule would
// also draw the border and background round the labels inside the card. name therefore has to be
// usable as a style sheet identifier, and serves both as object name and selector.
QFrame* aiConsumptionCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    theme::ZeryaTheme::styleWith(card, [name](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    return card;
}

// A small label above a bold value.
QWidget* aiConsumptionMesure(const QString& label, const QString& value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiUsageMesure"));
    // The label and value are also kept as properties, so a measure can be identified from its box
    // without searching its child labels.
    box->setProperty("label", label);
    box->setProperty("value", value);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, theme::space::l, 0);
    v->setSpacing(0);
    auto* l = plainText(label, box, QStringLiteral("aiUsageMesureLabel"));
    l->setWordWrap(false);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    v->addWidget(l);
    QLabel* value_ = boldText(value, box, QStringLiteral("aiUsageMesureValue"), theme::text::body);
    value_->setWordWrap(false);
    v->addWidget(value_);
    return box;
}

// Turns two days into the date-times the range dialog takes, both at midnight. The end at 00:00
// cuts nothing off, because choisirPeriode() reads back only the dates: 3 to 9 March goes in as 9
// March 00:00 and comes out as 9 March.
DateRange aiConsumptionDays(const QPair<QDate, QDate>& days)
{
    return DateRange{QDateTime(days.first, QTime(0, 0)), QDateTime(days.second, QTime(0, 0))};
}

// Callers ask for four decimals on totals and five on a cost per call, which is a much smaller
// number: 0.0123 over 40 calls is 0.0003075 each, where four decimals would leave a single
// significant digit.
QString aiConsumptionDollars(double amount, int decimals)
{
    return QLatin1Char('$') + models::usd(amount, decimals);
}

} // namespace

// On refusal it returns before m_repository, m_refresh and m_body are set; charger(),
// choisirPeriode() and rebuild() test for that and do nothing. The back button is connected before
// the check, so a refused user can still leave.
AiConsumptionScreen::AiConsumptionScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("aiConsumptionScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Consommation de l'IA"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // Points into m_deps and not into the deps parameter, which has been moved from by now.
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    if (!user || !user->isSuperAdmin()) {
        // The member starts as true and no load will run here, so loading() would otherwise stay
        // true for the life of the screen.
        m_loading = false;
        auto* refused = plainText(data::SuperAdminException::kRefused, this, QStringLiteral("aiConsumptionRefused"));
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        return;
    }
    // Filling the optional is what makes allowed() true. Without a client in the dependencies a
    // default CallableClient is used.
    m_repository.emplace(user, m_deps.client ? *m_deps.client : data::CallableClient());

    // No pull gesture on a desktop: the bar's button reloads.
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("aiConsumptionRefresh"));
    m_refresh->setFlat(true);
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    // The task is started and not awaited. charger() turns a failed read into m_error itself, so
    // there is nothing left to do in the continuation.
    connect(m_refresh, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
    bar->addActionWidget(m_refresh);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aiConsumptionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_bodyBox = new QWidget(scroll);
    m_bodyBox->setObjectName(QStringLiteral("aiConsumptionBody"));
    m_body = new QVBoxLayout(m_bodyBox);
    m_body->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_body->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(m_bodyBox, scroll));
    lay->addWidget(scroll, 1);

    // The task runs up to its first wait inside this constructor, so the changed() signals sent
    // here go out before a caller can have connected to the new screen. A caller that needs the
    // current state must read it through the accessors.
    rebuild();
    QCoro::connect(charger(), this, [] {});
}

AiConsumptionScreen::~AiConsumptionScreen() = default;

// Today's date is taken afresh at each call, in local time, so a reload after midnight covers the
// new day. m_custom is handed over whatever the key is, and is empty until a range has been
// picked.
QPair<QDate, QDate> AiConsumptionScreen::bornes() const
{
    return models::aiUsageBounds(m_periodKey, m_custom, zerya::now().toLocalTime().date());
}

// Reads the report and redraws twice: once to show the ring, once with the outcome. It returns at
// once on a refused screen.
QCoro::Task<void> AiConsumptionScreen::charger()
{
    if (!m_repository)
        co_return;
    if (!m_deps.user || m_deps.user->tenantId.isEmpty()) {
        // No workspace to report on: nothing is asked, the period stays.
        m_loading = false;
        rebuild();
        co_return;
    }
    // Suppose a reload starts while the range dialog is open, and the range is then confirmed:
    // load 1 is still waiting when load 2 begins. When load 1 answers, its number 1 differs from
    // m_loads at 2 and it leaves without touching m_loading or the report, which now belong to
    // load 2.
    const int number = ++m_loads;
    m_loading = true;
    m_error.clear();
    rebuild();
    const QPair<QDate, QDate> range = bornes();
    // The copy lives in the coroutine's own frame, so it outlasts m_repository if the screen is
    // destroyed during the request.
    const data::SuperAdminRepository repository = *m_repository;
    // attempt() hands back either the report or the error, so a failed request does not leave this
    // coroutine as an exception. The lines after the wait use members without a check of their own
    // and rely on this being passed as the guard.
    const Attempt<models::AiUsageReport> read = co_await attempt(
        this, repository.aiUsage(m_deps.user->tenantId, dayKey(range.first), dayKey(range.second)));
    if (number != m_loads)
        co_return; // a later load is under way
    // A failure leaves the previous report in m_report. It is not drawn, because rebuild() looks
    // at m_error first, but report() still returns it.
    if (read)
        m_report = *read;
    else
        m_error = failureText(read.error());
    m_loading = false;
    rebuild();
}

// The key is taken by value because the coroutine may wait on the dialog long after the caller's
// string is gone. A choice made during a load is ignored.
QCoro::Task<void> AiConsumptionScreen::choisirPeriode(QString key)
{
    if (!m_repository || m_loading)
        co_return;
    if (key == u"perso") {
        // Today is the last day on offer and 1 January two years back the first: on 15 May 2025
        // the dialog runs from 1 January 2023 to 15 May 2025. It opens on the last range picked,
        // if there is one, and on plageDuJour() otherwise.
        const QDate today = zerya::now().toLocalTime().date();
        const std::optional<DateRange> initial = m_custom ? aiConsumptionDays(*m_custom) : plageDuJour();
        const std::optional<DateRange> picked = co_await guarded(
            this, DateRangeDialog::pick(this, QStringLiteral("Période à examiner"), QDate(today.year() - 2, 1, 1),
                                        today, initial));
        // Cancelling changes nothing: m_periodKey is still the former one, so the chips, the dates
        // and the report go on agreeing.
        if (!picked)
            co_return;
        m_custom = QPair<QDate, QDate>(picked->start.date(), picked->end.date());
    }
    // Set only once a custom range is known, and before charger(), which works out its dates from
    // this key and m_custom.
    m_periodKey = key;
    co_await charger();
}

// Draws exactly one of three bodies, tested in this order: the ring, the failure, or the period
// selector with the report. Each of the three paths ends with changed(), so a new early return has
// to emit it as well.
void AiConsumptionScreen::rebuild()
{
    if (!m_body)
        return;
    // The constructor creates m_refresh before m_body, so the test above on m_body covers this
    // pointer too.
    m_refresh->setEnabled(!m_loading);
    clearLayout(m_body);
    if (m_loading) {
        m_body->addStretch(1);
        auto* ring = new ProgressRing(28, 3, m_bodyBox);
        ring->setObjectName(QStringLiteral("aiConsumptionLoading"));
        m_body->addWidget(ring, 0, Qt::AlignHCenter);
        m_body->addStretch(1);
        emit changed();
        return;
    }
    if (!m_error.isEmpty()) {
        m_body->addStretch(1);
        QWidget* failure = loadFailure(m_error, [this] { QCoro::connect(charger(), this, [] {}); },
                                       QStringLiteral("aiConsumptionFailure"), m_bodyBox);
        failure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred); // centred, not stretched
        m_body->addWidget(failure, 0, Qt::AlignHCenter);
        m_body->addStretch(1);
        emit changed();
        return;
    }
    // The selector is drawn even when the period holds no calls, so that another can be chosen.
    // While loading or after a failure it is absent, and a retry asks for the same period.
    m_body->addWidget(selecteurPeriode(m_bodyBox));
    if (m_report && m_report->usage.calls > 0) {
        m_body->addWidget(totaux(m_report->usage, m_bodyBox));
        m_body->addWidget(parFournisseur(m_report->usage, m_bodyBox));
        // parCanal() gives null when the report has no channels, and the section is then left out.
        if (QWidget* canaux = parCanal(m_report->usage, m_bodyBox))
            m_body->addWidget(canaux);
    } else {
        m_body->addSpacing(theme::space::xxl);
        auto* none = plainText(QStringLiteral("Aucun appel sur cette période."), m_bodyBox,
                               QStringLiteral("aiConsumptionEmpty"));
        none->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        m_body->addWidget(none);
    }
    m_body->addStretch(1);
    emit changed();
}

// Made again at each redraw, which is how the checked chip and the dates below come to match
// m_periodKey.
QWidget* AiConsumptionScreen::selecteurPeriode(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiConsumptionPeriod"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);

    auto* strip = new QScrollArea(box);
    strip->setObjectName(QStringLiteral("aiConsumptionChips"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    // A scroll area expands by default and would take a share of the column's height; this holds
    // it to one row of chips.
    strip->setFixedHeight(46);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StripScroller::install(strip);
    auto* row = new QWidget(strip);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    h->setSpacing(theme::space::s);
    for (const AiConsumptionPeriod& p : kAiConsumptionPeriods) {
        const QString key = QString::fromLatin1(p.key);
        auto* chip = new QPushButton(QString::fromUtf8(p.chip), row);
        chip->setObjectName(QStringLiteral("aiConsumptionChip"));
        chip->setProperty("periodKey", key);
        chip->setCheckable(true);
        chip->setChecked(key == m_periodKey);
        chip->setEnabled(!m_loading);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
        // The chip's state follows the screen's, never the click's.
        connect(chip, &QPushButton::clicked, this, [this, chip, key] {
            // Qt has already toggled the button when clicked arrives. If "mois" is current and
            // "perso" is clicked, this unchecks "perso" again, so a cancelled dialog leaves "mois"
            // as the one checked chip. It has to come before choisirPeriode(), whose redraw clears
            // the chips from the layout.
            chip->setChecked(key == m_periodKey);
            QCoro::connect(choisirPeriode(key), this, [] {});
        });
        h->addWidget(chip);
    }
    h->addStretch(1);
    strip->setWidget(row);
    v->addWidget(strip);

    // The same bounds charger() sends with its request, shown as the same day keys.
    const QPair<QDate, QDate> range = bornes();
    auto* span = plainText(QStringLiteral("Du %1 au %2").arg(dayKey(range.first), dayKey(range.second)), box,
                           QStringLiteral("aiConsumptionRange"));
    theme::ZeryaTheme::setTextRole(span, theme::TextRole::hint);
    v->addWidget(span);
    return box;
}

// rebuild() calls this only for a report with at least one call.
QWidget* AiConsumptionScreen::totaux(const AiUsage& u, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("aiConsumptionTotals"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData&) {
        return QStringLiteral("QFrame#aiConsumptionTotals{background:%1;border-radius:%2px;}")
            .arg(theme::css(theme::brandRed(0.06)))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    v->setSpacing(theme::space::xs);
    v->addWidget(aiConsumptionRed(aiConsumptionDollars(u.costUsd, 4), QStringLiteral("aiConsumptionCost"),
                                  theme::text::headline + 6, box));
    auto* note = plainText(QStringLiteral("coût estimé sur la période"), box, QStringLiteral("aiConsumptionCostNote"));
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    v->addWidget(note);
    v->addSpacing(theme::space::s);

    auto* measures = new QWidget(box);
    auto* flow = new FlowLayout(measures, theme::space::m);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Appels"), QString::number(u.calls), measures));
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Tokens"), models::milliers(u.totalTokens()), measures));
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Entrée"), models::milliers(u.inputTokens), measures));
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Sortie"), models::milliers(u.outputTokens), measures));
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Cache lu"), models::milliers(u.cacheReadTokens), measures));
    flow->addWidget(aiConsumptionMesure(QStringLiteral("Cache écrit"), models::milliers(u.cacheWriteTokens), measures));
    // Left out when there is no cost per call to give, where a zero would read as a free call.
    if (const std::optional<double> perCall = u.costPerCall())
        flow->addWidget(aiConsumptionMesure(QStringLiteral("Par appel"), aiConsumptionDollars(*perCall, 5), measures));
    if (u.transcriptions > 0)
        flow->addWidget(aiConsumptionMesure(
            QStringLiteral("Transcriptions"),
            QStringLiteral("%1 (%2 s)").arg(u.transcriptions).arg(u.transcriptionSeconds), measures));
    v->addWidget(measures);

    // The share is cache reads over all input, which counts inputTokens as excluding them: 300
    // tokens of input and 900 read from cache give 900 out of 1200, or 75 %. Cache writes are not
    // part of the sum. The test also keeps the denominator above zero.
    if (u.cacheReadTokens > 0) {
        auto* cache = plainText(
            QStringLiteral("Le cache a servi %1 de l'entrée — c'est lui qui rend une grosse base de connaissance "
                           "supportable.")
                .arg(models::pourcent(u.cacheReadTokens, u.inputTokens + u.cacheReadTokens)),
            box, QStringLiteral("aiConsumptionCache"));
        theme::ZeryaTheme::setTextRole(cache, theme::TextRole::hint);
        v->addSpacing(theme::space::xs);
        v->addWidget(cache);
    }
    return box;
}

// Returns a box in both cases, unlike parCanal(): with no breakdown it holds a sentence saying so.
QWidget* AiConsumptionScreen::parFournisseur(const AiUsage& u, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiConsumptionProviders"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, theme::space::s, 0, 0);
    v->setSpacing(theme::space::s);
    if (u.byProvider.isEmpty()) {
        auto* none = plainText(
            QStringLiteral("Aucune ventilation par fournisseur sur cette période. Elle commence au premier appel passé "
                           "après la mise en place du multi-fournisseur."),
            box, QStringLiteral("aiConsumptionNoProvider"));
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::hint);
        v->addWidget(none);
        return box;
    }
    v->addWidget(boldText(QStringLiteral("Par fournisseur"), box, QStringLiteral("aiConsumptionProvidersTitle"),
                          theme::text::subtitle));
    auto* line = plainText(QStringLiteral("Le coût PAR APPEL est le seul chiffre qui se compare : un total "
                                          "dépend du volume, pas du fournisseur."),
                           box, QStringLiteral("aiConsumptionProvidersNote"));
    theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
    v->addWidget(line);

    // A copy is sorted because the report is const. The dearest provider comes first, and the
    // stable sort keeps equals in the report's order: costs of 0.02, 0.05 and 0.02 become 0.05,
    // then the two 0.02 as they came.
    auto providers = u.byProvider;
    std::stable_sort(providers.begin(), providers.end(),
                     [](const auto& a, const auto& b) { return a.second.costUsd > b.second.costUsd; });
    for (const auto& [name, p] : providers) {
        QFrame* card = aiConsumptionCard(QStringLiteral("aiProviderCard"), box);
        card->setProperty("provider", name);
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        c->setSpacing(theme::space::s);
        auto* head = new QHBoxLayout;
        head->addWidget(boldText(name, card, QStringLiteral("aiProviderName"), theme::text::body), 1);
        head->addWidget(aiConsumptionRed(aiConsumptionDollars(p.costUsd, 4), QStringLiteral("aiProviderCost"),
                                         theme::text::body, card));
        c->addLayout(head);
        auto* measures = new QWidget(card);
        auto* flow = new FlowLayout(measures, theme::space::m);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(aiConsumptionMesure(QStringLiteral("Appels"), QString::number(p.calls), measures));
        flow->addWidget(aiConsumptionMesure(QStringLiteral("Entrée"), models::milliers(p.inputTokens), measures));
        flow->addWidget(aiConsumptionMesure(QStringLiteral("Sortie"), models::milliers(p.outputTokens), measures));
        // A provider without a cost per call shows zero here, so the cards all carry the same four
        // measures; totaux() omits the measure instead.
        flow->addWidget(aiConsumptionMesure(QStringLiteral("Par appel"),
                                            aiConsumptionDollars(p.costPerCall().value_or(0), 5), measures));
        c->addWidget(measures);
        if (!p.models.isEmpty()) {
            QStringList parts;
            for (const auto& [model, calls] : p.models)
                parts << QStringLiteral("%1 (%2)").arg(model).arg(calls);
            auto* models_ = plainText(parts.join(QStringLiteral(" · ")), card, QStringLiteral("aiProviderModels"));
            theme::ZeryaTheme::setTextRole(models_, theme::TextRole::caption);
            c->addWidget(models_);
        }
        v->addWidget(card);
    }
    return box;
}

// Returns null when the report has no channels, so the caller must test the result before adding
// it.
QWidget* AiConsumptionScreen::parCanal(const AiUsage& u, QWidget* parent)
{
    if (u.byChannel.isEmpty())
        return nullptr;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiConsumptionChannels"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, theme::space::s, 0, 0);
    v->setSpacing(theme::space::s);
    v->addWidget(boldText(QStringLiteral("Par usage"), box, QStringLiteral("aiConsumptionChannelsTitle"),
                          theme::text::subtitle));
    auto* line = plainText(
        QStringLiteral("Chaque clic sur « Tester » est un appel réellement facturé : il apparaît ici sous le canal "
                       "« test », et peut expliquer à lui seul une consommation qu'on cherchait du côté des clients."),
        box, QStringLiteral("aiConsumptionChannelsNote"));
    theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
    v->addWidget(line);

    // Ordered by number of calls and not by cost, since a channel may have no cost to show.
    // Channels with equal calls keep the report's order.
    auto channels = u.byChannel;
    std::stable_sort(channels.begin(), channels.end(),
                     [](const auto& a, const auto& b) { return a.second.calls > b.second.calls; });
    for (const auto& [key, c] : channels) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("aiChannelRow"));
        // The raw channel key is kept on the row because the visible text is the label made from
        // it.
        row->setProperty("channel", key);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        h->addWidget(plainText(models::aiUsageChannelLabel(key), row, QStringLiteral("aiChannelLabel")), 1);
        QString figures = QStringLiteral("%1 appel(s)").arg(c.calls);
        // A channel with no cost shows its calls alone, "12 appel(s)", with no dollar amount after
        // it.
        if (c.costUsd > 0)
            figures += QStringLiteral("  ·  $") + models::usd(c.costUsd, 4);
        QLabel* value = boldText(figures, row, QStringLiteral("aiChannelFigures"), theme::text::body);
        value->setWordWrap(false);
        h->addWidget(value);
        v->addWidget(row);
        v->addWidget(theme::ZeryaTheme::divider(box));
    }
    return box;
}

} // namespace zerya::ui
