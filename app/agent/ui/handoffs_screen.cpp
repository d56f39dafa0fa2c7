/*
 * Shows the clients waiting for a human, or those already resolved, as a bar of filters, a search
 * field and a scrolling column of tall cards. The state lives in a HandoffsController: a filter or
 * a search goes to it, and its changed signal leads back to rebuild(), which reads lines, filters
 * and error afresh. rebuild() puts the orders first in m_visibles, and drawMore() turns that list
 * into cards one page at a time, first from rebuild() and then on scrolling. Buttons on a card
 * open the conversation, another application or the mail form, or hand a new status to the
 * controller through changer(). A user without the right sees a refusal instead, and no
 * subscription starts.
 */
#include "agent/ui/handoffs_screen.h"

#include "agent/models/handoff_lines.h"
#include "agent/state/handoffs_controller.h"
#include "agent/ui/handoff_card_parts.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "session/tenant_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AiHandoff;
using models::PeriodeHandoff;

namespace {

// The accent colours sit in function-local statics: each is built at the first call, so nothing
// depends on the order in which source files initialise their globals. They keep that first value
// for the whole run, unlike the colours read from ZeryaTheme::current() at each drawing.
const QColor& handoffsTeal()
{
    static const QColor c = theme::tealAccent();
    return c;
}
const QColor& handoffsIndigo()
{
    static const QColor c = theme::indigoAccent();
    return c;
}
const QColor& handoffsWhatsapp()
{
    static const QColor c = theme::whatsappGreen();
    return c;
}
const QColor& handoffsBlueGrey()
{
    static const QColor c = theme::openBlueGrey();
    return c;
}

// Level 3 and above is red, 2 is orange, and anything lower takes the theme's hint colour. That
// last one is read at each call, so a card built after a theme change gets the new shade. carte()
// uses the result for the age pill and, from level 2, for the border.
QColor handoffsUrgenceColour(int urgence)
{
    if (urgence >= 3)
        return theme::brandRed();
    if (urgence == 2)
        return theme::warningOrange();
    return theme::ZeryaTheme::current().hint;
}

QLabel* handoffsText(const QString& text, const QString& name, QWidget* parent)
{
    return plainText(text, parent, name);
}

QLabel* handoffsGlyph(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    icons::setGlyph(label, name, colour, size);
    return label;
}

// The three-argument arg() fills %1 to %3 in one pass; each later call then fills the lowest
// number left, so the two paddings land in %4 and %5 and the tint in %6. A new placeholder must
// respect that order.
QString handoffsSegmentStyle(const theme::ThemeData& t)
{
    return QStringLiteral("QPushButton{border:1px solid %1;padding:%4px %5px;color:%2;background:transparent;}"
                          "QPushButton:checked{border-color:%3;color:%3;background:%6;}")
        .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()))
        .arg(theme::space::s)
        .arg(theme::space::m)
        .arg(theme::css(theme::brandRed(0.12)));
}

struct HandoffsPeriodItem {
    PeriodeHandoff periode;
    const char* label;
};

// A row's position matters twice: filtres() selects the entry int(periode()), and choisirPeriode()
// reads the row at the index chosen. Row n must therefore hold the enumerator whose value is n;
// moving a row without the enumeration would show one period and apply another.
constexpr HandoffsPeriodItem kHandoffsPeriods[] = {
    {PeriodeHandoff::aujourdhui, "Aujourd'hui"},
    {PeriodeHandoff::semaine, "Cette semaine"},
    {PeriodeHandoff::mois, "Ce mois"},
    {PeriodeHandoff::personnalisee, "Entre deux dates"},
};

// Cards are tall: eight fill more than a screen, and the next eight come on
// scrolling.
constexpr int kHandoffsPerPage = 8;

} // namespace

// Builds in an order the rest relies on: the bar, then the right to see the list, then the
// controller, then the widgets, and the subscription last. The refused path returns before the
// scroll area, search field and rows exist, which is why rebuild() and setRecherche() test their
// pointers first.
HandoffsScreen::HandoffsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("handoffsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Clients à rappeler"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    // Three conditions must hold: a signed-in user, a workspace identifier and the handoffs right.
    // The cards exist only past this test, so code reached from a card, such as email(), may read
    // m_deps.user without testing it again.
    m_allowed = user && !user->tenantId.isEmpty() && user->mayHandoffs();
    // The controller is created even for a refused user, with an empty workspace and an empty
    // source, because the public setters and bornesCourantes() forward to it without a null test.
    m_controleur = new state::HandoffsController(m_allowed ? user->tenantId : QString(), m_deps.documents,
                                                 m_deps.client, m_allowed ? m_deps.source : Source(),
                                                 user ? user->displayName : QString(), this);
    if (!m_allowed) {
        // A missing user and a missing workspace share the first message; the second is for a user
        // who has a workspace but lacks the right.
        auto* refused = handoffsText(!user || user->tenantId.isEmpty()
                                         ? QStringLiteral("Aucune entreprise.")
                                         : QStringLiteral("Accès refusé : il faut le droit « Transferts »."),
                                     QStringLiteral("handoffsRefused"), this);
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        return;
    }
    // The evening digest is offered to an administrator alone, and only when the controller has a
    // repository behind it.
    if (user->isAdmin() && m_controleur->hasRepository()) {
        auto* digest = new QPushButton(this);
        digest->setObjectName(QStringLiteral("handoffsDigest"));
        digest->setFlat(true);
        digest->setToolTip(QStringLiteral("Résumé WhatsApp du soir"));
        theme::ZeryaTheme::follow(digest, [digest] {
            digest->setIcon(icons::icon(u"schedule_send", theme::ZeryaTheme::current().appBarForeground, 22));
        });
        connect(digest, &QPushButton::clicked, this, [this] {
            ScreenArgs args;
            args.context = m_deps.context;
            openSheet(QStringLiteral("HandoffDigestSheet"), std::move(args), QPointer<QWidget>(this));
        });
        bar->addActionWidget(digest);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("handoffsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_page = new QWidget(m_scroll);
    m_page->setObjectName(QStringLiteral("handoffsPage"));
    m_column = new QVBoxLayout(m_page);
    m_column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_column->setSpacing(theme::space::m);

    m_filtersBox = new QWidget(m_page);
    m_filtersBox->setObjectName(QStringLiteral("handoffsFilters"));
    // The layout is owned by m_filtersBox and stays for the life of the screen; filtres() casts it
    // back to FlowLayout and replaces its contents, so another layout type here would break that
    // cast.
    new FlowLayout(m_filtersBox, theme::space::s);
    m_column->addWidget(m_filtersBox);

    m_search = new ZeryaSearchField([this](const QString& text) { setRecherche(text); },
                                    QStringLiteral("Nom, entreprise, numéro, ville…"), QMargins(), {}, m_page);
    m_search->setObjectName(QStringLiteral("handoffsSearch"));
    m_column->addWidget(m_search);

    m_rowsBox = new QWidget(m_page);
    m_column->addWidget(m_rowsBox);
    m_column->addStretch(1);
    m_scroll->setWidget(readableColumn(m_page, m_scroll));
    lay->addWidget(m_scroll, 1);
    // Testing m_drawn first keeps a fully drawn list from announcing a change at each scroll step,
    // since drawMore() emits changed() even when it has nothing left to add.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_drawn < m_visibles.size() && nearScrollEnd(m_scroll))
            drawMore();
    });
    // A page that does not fill a tall window leaves nothing to scroll.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (maximum == 0 && m_drawn < m_visibles.size())
            drawMore();
    });

    // Connected before subscribe(), so a change announced during the subscription itself already
    // reaches rebuild().
    connect(m_controleur, &state::HandoffsController::changed, this, &HandoffsScreen::rebuild);
    m_controleur->subscribe();
}

HandoffsScreen::~HandoffsScreen() = default;

std::pair<QDateTime, QDateTime> HandoffsScreen::bornesCourantes() const
{
    return m_controleur->bornesCourantes();
}

void HandoffsScreen::setResolvedView(bool resolus)
{
    m_controleur->setResolvedView(resolus);
}

void HandoffsScreen::setPeriode(PeriodeHandoff periode)
{
    m_controleur->setPeriode(periode);
}

void HandoffsScreen::setRange(QDateTime firstDay, QDateTime lastDay)
{
    m_controleur->setRange(std::move(firstDay), std::move(lastDay));
}

void HandoffsScreen::setVille(const QString& ville)
{
    m_controleur->setVille(ville);
}

// The trailing button of the field depends on what handoffRecherche() makes of the text, not on
// the raw text, while the controller receives the text as typed. The pointer is null on a refused
// screen.
void HandoffsScreen::setRecherche(const QString& typed)
{
    if (m_search)
        m_search->setTrailing(false, !models::handoffRecherche(typed).isEmpty());
    m_controleur->setRecherche(typed);
}

// The index must be a valid row of kHandoffsPeriods; the drop-down is filled from that same table.
// The custom period is not applied here: it needs two dates first, so the state stays as it was
// until the dialog returns them.
void HandoffsScreen::choisirPeriode(int index)
{
    const PeriodeHandoff p = kHandoffsPeriods[index].periode;
    if (p == PeriodeHandoff::personnalisee) {
        choisirPlage();
        return;
    }
    setPeriode(p);
}

QCoro::Task<void> HandoffsScreen::choisirPlage()
{
    // The last day that can be picked is the local date 24 hours from now: at 15:00 on 10 March,
    // it is 11 March.
    const QDate last = zerya::now().toLocalTime().addMSecs(qint64(24) * 3'600'000).date();
    const std::optional<std::pair<QDateTime, QDateTime>> range = m_controleur->range();
    // The dialog opens on the range chosen earlier, or on the current day's when there is none.
    std::optional<DateRange> initial =
        range ? std::optional(DateRange{range->first, range->second}) : std::optional(plageDuJour());
    const std::optional<DateRange> picked = co_await guarded(
        this, DateRangeDialog::pick(this, QStringLiteral("Choisir deux dates"), QDate(2024, 1, 1), last, initial));
    // No range means the dialog was dismissed. The drop-down already displays the custom period
    // although the controller still has the old one, so filtersKey would come out unchanged and
    // rebuild() would leave the filters alone; emptying the stored key forces them to be redrawn.
    if (!picked) {
        m_filtersKey.clear(); // the drop-down shows the period again
        rebuild();
        co_return;
    }
    setRange(picked->start, picked->end);
}

// Both ways of failing, a false result and an exception, end as text in one snack bar. The catch
// keeps an exception from leaving the click handler that led here. The openUrl callback, when
// given, replaces the external browser.
void HandoffsScreen::ouvrir(const QUrl& link)
{
    QString failure;
    try {
        const bool opened = m_deps.openUrl ? m_deps.openUrl(link) : InAppBrowser::openExternally(link);
        if (!opened)
            failure = QStringLiteral("aucune application pour ouvrir ce lien");
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!failure.isEmpty())
        SnackBar::failure(this, failure);
}

// A line without a conversation does nothing. With no openConversation callback, the identifier is
// left with the notification service and the screen goes back if it can. The identifier must be
// stored before onBack(), which may lead to the screen that reads it; nothing of this object is
// touched afterwards.
void HandoffsScreen::ouvrirDiscussion(const AiHandoff& line)
{
    if (line.conversationId.isEmpty())
        return;
    if (m_deps.openConversation) {
        m_deps.openConversation(line.conversationId);
        return;
    }
    services::NotificationService::instance().setPendingConversationId(line.conversationId);
    if (m_deps.showBack && m_deps.onBack)
        m_deps.onBack();
}

// A wa.me address takes the full international number as bare digits, without plus sign or spaces,
// so the stored phone has to include its country code. When no digit is found, the conversation
// opens instead, which is why this button stays enabled on a card without a phone.
void HandoffsScreen::whatsapp(const AiHandoff& line)
{
    const QString digits = asciiDigitsOf(line.phone);
    if (digits.isEmpty()) {
        ouvrirDiscussion(line);
        return;
    }
    ouvrir(QUrl(QStringLiteral("https://wa.me/") + digits));
}

// Puts the plus sign back in front of the digits, so the number is dialled as an international
// one. carte() leaves the button disabled when the phone is empty.
void HandoffsScreen::appeler(const AiHandoff& line)
{
    ouvrir(QUrl(QStringLiteral("tel:+") + asciiDigitsOf(line.phone)));
}

// Takes one of two routes: the application's own compose screen when the workspace has the email
// module, otherwise the system's mail program through a mailto link. An address made of spaces
// alone is empty once trimmed and opens nothing.
void HandoffsScreen::email(const AiHandoff& line)
{
    const QString to = line.email.trimmed();
    if (to.isEmpty())
        return;
    const QString sujet = QStringLiteral("Votre demande");
    const bool channel = m_deps.context.tenant && m_deps.context.tenant->tenant()
                         && m_deps.context.tenant->tenant()->modules.email;
    if (channel) {
        // The workspace's own address: the reply comes back to the shared inbox.
        ScreenArgs args;
        args.context = m_deps.context;
        args.showBack = true;
        args.params = {{QStringLiteral("to"), to},
                       {QStringLiteral("subject"), sujet},
                       {QStringLiteral("conversationId"), line.conversationId},
                       {QStringLiteral("contactName"), line.contactName},
                       {QStringLiteral("tenantId"), m_deps.user->tenantId}};
        openSheet(QStringLiteral("EmailComposeScreen"), std::move(args), QPointer<QWidget>(this));
        return;
    }
    QUrl mail(QStringLiteral("mailto:"));
    mail.setPath(to);
    // The subject is encoded beforehand, giving "Votre%20demande", because StrictMode expects a
    // valid query and does not repair a raw space.
    mail.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(sujet)), QUrl::StrictMode);
    ouvrir(mail);
}

// The line and the status are taken by value because the coroutine suspends at co_await: the
// caller's objects, or the card that held them, may be gone when it resumes. A returned text means
// failure; no value means the change went through, and the message then depends on the status
// asked for.
QCoro::Task<void> HandoffsScreen::changer(AiHandoff line, QString status)
{
    if (!m_controleur->hasRepository())
        co_return;
    const std::optional<QString> failure = co_await m_controleur->changer(line, status);
    if (failure)
        SnackBar::failure(this, *failure);
    else if (status == QLatin1String("resolved"))
        SnackBar::success(this, QStringLiteral("%1 : marqué résolu.").arg(line.titre()));
    else
        SnackBar::showMessage(this, QStringLiteral("%1 : remis en attente.").arg(line.titre()));
    // Runs after a failure too, so the card drops its progress ring once the controller no longer
    // counts the line as busy.
    rebuild();
}

// Empties the filter bar and builds it again from the controller's state, so the widgets hold no
// state of their own. rebuild() calls it only when its key changes, which spares an open drop-down
// or a focused one from being replaced at each update of the list.
QWidget* HandoffsScreen::filtres(QWidget* parent)
{
    Q_UNUSED(parent);
    auto* flow = static_cast<FlowLayout*>(m_filtersBox->layout());
    clearLayout(flow);

    auto* segments = new QWidget(m_filtersBox);
    auto* seg = new QHBoxLayout(segments);
    seg->setContentsMargins(0, 0, 0, 0);
    seg->setSpacing(0);
    const auto segment = [&](const QString& name, const QString& label, bool resolus) {
        auto* b = new QPushButton(label, segments);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setChecked(m_controleur->resolvedView() == resolus);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(b, handoffsSegmentStyle);
        connect(b, &QPushButton::clicked, this, [this, resolus] {
            if (resolus == m_controleur->resolvedView())
                rebuild(); // a click unchecks the segment: show it as the state says
            else
                setResolvedView(resolus);
        });
        seg->addWidget(b);
    };
    segment(QStringLiteral("handoffsWaiting"), QStringLiteral("En attente"), false);
    segment(QStringLiteral("handoffsResolved"), QStringLiteral("Résolus"), true);
    flow->addWidget(segments);

    // The field arrives without a parent and is adopted here by its box, so the caption and its
    // control wrap together as one item of the flow.
    const auto labelled = [&](const QString& caption, QWidget* field) {
        auto* box = new QWidget(m_filtersBox);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(theme::space::s, 0, 0, 0);
        h->setSpacing(theme::space::xs);
        auto* c = handoffsText(caption, QString(), box);
        c->setWordWrap(false);
        theme::ZeryaTheme::setTextRole(c, theme::TextRole::hint);
        h->addWidget(c);
        field->setParent(box);
        h->addWidget(field);
        flow->addWidget(box);
    };

    auto* period = new DropDown;
    period->setObjectName(QStringLiteral("handoffsPeriod"));
    for (const HandoffsPeriodItem& item : kHandoffsPeriods)
        period->addItem(QString::fromUtf8(item.label));
    period->setCurrentIndex(int(m_controleur->periode()));
    // activated fires for a choice made by the user, even of the entry already shown, and not for
    // setCurrentIndex(). Filling the list therefore triggers nothing, and choosing "Entre deux
    // dates" again reopens the dialog.
    connect(period, qOverload<int>(&QComboBox::activated), this, [this](int index) { choisirPeriode(index); });
    labelled(QStringLiteral("Période"), period);

    // Until the lines have arrived there is no list of towns. With fewer than two there is nothing
    // to choose between, so the drop-down is left out.
    const QStringList villes = m_controleur->lines() ? models::handoffVilles(*m_controleur->lines()) : QStringList();
    if (villes.size() >= 2) {
        auto* city = new DropDown;
        city->setObjectName(QStringLiteral("handoffsCity"));
        city->addItem(QStringLiteral("Toutes"), QString());
        for (const QString& v : villes)
            city->addItem(v, v);
        // findData() gives -1 for a town that is not among the entries; "Toutes" is displayed
        // then.
        const int at = city->findData(m_controleur->ville());
        city->setCurrentIndex(at < 0 ? 0 : at);
        connect(city, qOverload<int>(&QComboBox::activated), this,
                [this, city](int index) { setVille(city->itemData(index).toString()); });
        labelled(QStringLiteral("Ville"), city);
    }
    return m_filtersBox;
}

QWidget* HandoffsScreen::sectionHead(const QString& title, const QString& icon, const QColor& colour, int count,
                                     QWidget* parent)
{
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("handoffsSection"));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, theme::space::s, 0, 0);
    h->setSpacing(theme::space::s);
    h->addWidget(handoffsGlyph(icon, colour, 20, head));
    auto* text = handoffsText(QStringLiteral("%1 · %2").arg(title).arg(count), QStringLiteral("handoffsSectionTitle"),
                              head);
    text->setWordWrap(false);
    QFont f = text->font();
    f.setBold(true);
    f.setPixelSize(theme::text::subtitle);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(colour)));
    h->addWidget(text, 1);
    return head;
}

// Builds one card from a copy of the line. Each handler keeps its own copy too, so it goes on
// working on what the card shows even if the controller's list changes meanwhile. `section` is the
// colour of the part the card belongs to and tints the initials and the "Résolu" button.
QWidget* HandoffsScreen::carte(const AiHandoff& line, const QColor& section, QWidget* parent)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const int urgence = line.urgence();
    const QColor urgent = handoffsUrgenceColour(urgence);

    // An urgent card stands out by its border. At level 2, border and pill are orange and the pill
    // has the exclamation icon; at level 1, the border is the plain divider colour and the pill
    // has no icon.
    auto* card = new HandoffsCard(urgence >= 2 ? urgent : t.divider, parent);
    card->setObjectName(QStringLiteral("handoffCard"));
    card->setProperty("conversationId", line.conversationId);
    card->setCursor(Qt::PointingHandCursor);
    // The handlers go through a QPointer because a replaced card is detached from the screen and
    // deleted later: it may outlive the screen for a moment, and the pointer is null by then.
    QPointer<HandoffsScreen> self(this);
    card->onTap = [self, line] {
        if (self)
            self->ouvrirDiscussion(line);
    };
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::s);
    v->setSpacing(theme::space::s);

    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::m);
    auto* badge = new HandoffsChip(models::handoffInitiales(line.titre()), section, true, QString(), card);
    badge->setObjectName(QStringLiteral("handoffInitials"));
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(theme::space::xxs);
    auto* title = new ElidedLabel(line.titre(), card);
    title->setObjectName(QStringLiteral("handoffTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    names->addWidget(title);
    // The business gets its own row only when it adds something: not when empty, nor when it
    // repeats the contact's name.
    if (!line.entreprise.isEmpty() && line.entreprise != line.contactName) {
        auto* business = new ElidedLabel(line.entreprise, card);
        business->setObjectName(QStringLiteral("handoffBusiness"));
        theme::ZeryaTheme::setTextRole(business, theme::TextRole::hint);
        names->addWidget(business);
    }
    top->addLayout(names, 1);

    const QColor pillColour = line.isResolved() ? theme::successGreen() : urgent;
    auto* pill = new HandoffsChip(line.isResolved() ? QStringLiteral("résolu") : line.age(), pillColour, false,
                                  !line.isResolved() && urgence > 1 ? QStringLiteral("priority_high") : QString(),
                                  card);
    pill->setObjectName(QStringLiteral("handoffAge"));
    top->addWidget(pill, 0, Qt::AlignTop);
    v->addLayout(top);

    // The detail is preferred and the motif stands in when there is none; with neither, the block
    // is left out.
    const QString said = !line.detail.isEmpty() ? line.detail : line.motif;
    if (!said.isEmpty()) {
        auto* detail = new HandoffsDetail(said, card);
        v->addWidget(detail);
    }
    const QString facts = models::handoffFaits(line);
    if (!facts.isEmpty()) {
        auto* f = new ElidedLabel(facts, card);
        f->setObjectName(QStringLiteral("handoffFacts"));
        theme::ZeryaTheme::setTextRole(f, theme::TextRole::hint);
        v->addWidget(f);
    }
    v->addWidget(theme::ZeryaTheme::divider(card));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(theme::space::s);
    // An empty `action` is how a caller says that the contact detail is missing: the button stays
    // in place, so the row looks the same on each card, but is greyed, disabled and explained by
    // its tooltip. `action` is moved into the connection last, after the tests that read it.
    const auto rond = [&](const QString& name, QStringView icon, const QString& label, const QColor& colour,
                          std::function<void()> action) {
        const QColor shown = action ? colour : t.hint;
        auto* b = new HandoffsRound(shown, card);
        b->setObjectName(name);
        b->setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
        b->setIcon(handoffsIcon(icon, shown, 20));
        b->setToolTip(action ? label : label + QStringLiteral(" — non renseigné"));
        b->setEnabled(bool(action));
        if (action)
            connect(b, &QToolButton::clicked, card, std::move(action));
        actions->addWidget(b);
    };
    rond(QStringLiteral("handoffWhatsapp"), u"chat", QStringLiteral("Écrire sur WhatsApp"), handoffsWhatsapp(),
         [self, line] {
             if (self)
                 self->whatsapp(line);
         });
    rond(QStringLiteral("handoffCall"), u"call", QStringLiteral("Appeler"), handoffsBlueGrey(),
         line.phone.isEmpty() ? std::function<void()>() : [self, line] {
             if (self)
                 self->appeler(line);
         });
    rond(QStringLiteral("handoffEmail"), u"email", QStringLiteral("Envoyer un e-mail"), handoffsIndigo(),
         line.email.isEmpty() ? std::function<void()>() : [self, line] {
             if (self)
                 self->email(line);
         });
    actions->addStretch(1);
    // The ring takes the place of the status button while a change is under way, so the same line
    // cannot be sent a second change from its card.
    if (m_controleur->busy(line.conversationId)) {
        auto* ring = new ProgressRing(20, 2, card);
        ring->setObjectName(QStringLiteral("handoffBusy"));
        actions->addWidget(ring);
    } else if (line.isResolved()) {
        auto* reopen = new QPushButton(QStringLiteral("Rouvrir"), card);
        reopen->setObjectName(QStringLiteral("handoffReopen"));
        theme::ZeryaTheme::makeTextButton(reopen);
        reopen->setIcon(handoffsIcon(u"undo", t.onSurface, 18));
        connect(reopen, &QPushButton::clicked, this, [this, line] { changer(line, QStringLiteral("pending")); });
        actions->addWidget(reopen);
    } else {
        auto* resolve = new HandoffsFilled(QStringLiteral("Résolu"), section, card);
        resolve->setObjectName(QStringLiteral("handoffResolve"));
        resolve->setIcon(handoffsIcon(u"check", Qt::white, 18));
        connect(resolve, &QPushButton::clicked, this, [this, line] { changer(line, QStringLiteral("resolved")); });
        actions->addWidget(resolve);
    }
    v->addLayout(actions);
    return card;
}

// `listEmpty` tells two cases apart: the controller has no line at all, which is good news in the
// waiting view, or it has some and the town or the search hides them. The icon and the text
// follow.
QWidget* HandoffsScreen::vide(bool listEmpty, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("handoffsEmpty"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::xxl, theme::space::l, theme::space::xxl);
    v->setSpacing(theme::space::m);
    const QString text = !listEmpty ? QStringLiteral("Aucun client ne correspond à ces filtres.")
                         : m_controleur->resolvedView() ? QStringLiteral("Rien de résolu sur cette période.")
                                     : QStringLiteral("Personne n'attend.\nTout ce qui a été promis a été tenu.");
    v->addWidget(listEmpty ? handoffsGlyph(u"check_circle", theme::successGreen(), 48, box)
                           : handoffsGlyph(u"filter_alt_off", theme::ZeryaTheme::current().hint, 48, box),
                 0, Qt::AlignHCenter);
    auto* label = handoffsText(text, QStringLiteral("handoffsEmptyText"), box);
    label->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    v->addWidget(label);
    return box;
}

// Redraws from the controller's state in a fixed order of cases: error, still loading, nothing to
// show, then the list. Each path must end with swap(): until then the new box has no parent, and
// m_rows already points into it, so leaving early would leak it and send later cards to a box
// nobody sees.
void HandoffsScreen::rebuild()
{
    if (!m_rowsBox)
        return;
    // The key gathers what the filter bar displays: view, period, town and the list of towns. The
    // search text is left out on purpose of this comparison's use: typing redraws the rows but
    // keeps the filter widgets.
    const QString filtersKey = QStringLiteral("%1|%2|%3|%4")
                                   .arg(m_controleur->resolvedView())
                                   .arg(int(m_controleur->periode()))
                                   .arg(m_controleur->ville(), m_controleur->lines() ? models::handoffVilles(*m_controleur->lines()).join(u'\n') : QString());
    if (filtersKey != m_filtersKey) {
        m_filtersKey = filtersKey;
        filtres(m_page);
    }
    // The rows are laid out in a new box before it takes the old one's place:
    // one swap instead of a removal per card.
    auto* rowsBox = new QWidget;
    rowsBox->setObjectName(QStringLiteral("handoffsRows"));
    m_rows = new QVBoxLayout(rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(theme::space::m);
    // Cleared before any early return: with an error or the loading ring on screen, the scroll
    // handlers then see nothing left to draw and add no cards beneath it.
    m_visibles.clear();
    m_drawn = 0;
    m_ordersCount = 0;
    // replaceWidget() hands back the old layout item, which the caller must delete. The old box
    // itself goes through deleteLater() because rebuild() can run inside the click of a button on
    // one of its cards, and destroying that button at once would pull it from under its own
    // handler. changed() is emitted last, when the new rows are in place.
    const auto swap = [this, rowsBox] {
        QWidget* old = m_rowsBox;
        delete m_column->replaceWidget(old, rowsBox);
        m_rowsBox = rowsBox;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
        emit changed();
    };

    if (!m_controleur->error().isEmpty()) {
        auto* error = handoffsText(m_controleur->error(), QStringLiteral("handoffsError"), rowsBox);
        error->setAlignment(Qt::AlignCenter);
        error->setMargin(theme::space::xl);
        theme::ZeryaTheme::setTextRole(error, theme::TextRole::muted);
        m_rows->addWidget(error);
        swap();
        return;
    }
    if (!m_controleur->lines()) {
        auto* ring = new ProgressRing(28, 3, rowsBox);
        ring->setObjectName(QStringLiteral("handoffsLoading"));
        m_rows->addSpacing(theme::space::xxl);
        m_rows->addWidget(ring, 0, Qt::AlignHCenter);
        swap();
        return;
    }

    // Town and search are applied here, on the lines the controller holds; the alert and the
    // counts in the headings therefore concern the filtered clients.
    const QList<AiHandoff> visibles = models::handoffVisibles(*m_controleur->lines(), m_controleur->ville(), m_controleur->recherche());
    if (!m_controleur->resolvedView()) {
        const QString alerte = models::handoffAlerte(visibles, zerya::now());
        if (!alerte.isEmpty()) {
            auto* box = new QFrame(rowsBox);
            box->setObjectName(QStringLiteral("handoffsAlert"));
            box->setStyleSheet(
                QStringLiteral("QFrame#handoffsAlert{background:%1;border:1px solid %2;border-radius:%3px;}")
                    .arg(theme::css(theme::brandRed(0.08)), theme::css(theme::brandRed(0.45)))
                    .arg(theme::radius::l));
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
            h->setSpacing(theme::space::s);
            h->addWidget(handoffsGlyph(u"priority_high", theme::brandRed(), 20, box), 0, Qt::AlignTop);
            auto* text = handoffsText(alerte, QStringLiteral("handoffsAlertText"), box);
            text->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
            h->addWidget(text, 1);
            m_rows->addWidget(box);
        }
    }
    if (visibles.isEmpty()) {
        m_rows->addWidget(vide(m_controleur->lines()->isEmpty(), rowsBox));
        swap();
        return;
    }
    // Orders first, each part in the list's order.
    for (const AiHandoff& l : visibles) {
        if (l.isCommande())
            m_visibles << l;
    }
    m_ordersCount = int(m_visibles.size());
    for (const AiHandoff& l : visibles) {
        if (!l.isCommande())
            m_visibles << l;
    }
    // Called without its announcement, since the box is not in the page yet; swap() emits
    // changed() once it is.
    drawMore(false);
    swap();
}

// Appends the next page to the current box, going on from m_drawn, and may be called again until
// m_drawn reaches the total. With 10 orders and 5 other clients, the first call draws cards 0 to 7
// and the second 8 to 14, placing the second heading just before card 10.
void HandoffsScreen::drawMore(bool announce)
{
    QWidget* rowsBox = m_rows->parentWidget();
    const int total = int(m_visibles.size());
    const int upTo = std::min(total, m_drawn + kHandoffsPerPage);
    for (int i = m_drawn; i < upTo; ++i) {
        const bool order = i < m_ordersCount;
        // The first heading needs at least one order. Without orders m_ordersCount is 0, so the
        // test below puts the other heading before card 0; with orders alone, the index never
        // reaches m_ordersCount and that heading is absent. Both show the full count of their
        // part, not the number drawn so far.
        if (i == 0 && order)
            m_rows->addWidget(sectionHead(QStringLiteral("Commandes à traiter"), QStringLiteral("shopping_bag"),
                                          handoffsTeal(), m_ordersCount, rowsBox));
        if (i == m_ordersCount)
            m_rows->addWidget(sectionHead(QStringLiteral("En attente d'un humain"), QStringLiteral("support_agent"),
                                          handoffsIndigo(), total - m_ordersCount, rowsBox));
        m_rows->addWidget(carte(m_visibles.at(i), order ? handoffsTeal() : handoffsIndigo(), rowsBox));
    }
    m_drawn = upTo;
    if (announce)
        emit changed();
}

} // namespace zerya::ui
