/*
 * Shows the state of the connection and the timings of the application's start, and lets the user
 * test the server, reconnect or copy a report. The constructor builds the rows with empty values
 * and keeps their labels; refresh fills them from the members, the shared FirestoreHealth and
 * data::bootSteps. The link is read once at construction, reachability arrives through a
 * subscription, and the token and round trip come from testServer, which calls refresh after each
 * stage so that results appear as they come.
 */
#include "settings/ui/diagnostic_screen.h"

#include "base/guarded_await.h"
#include "common/cloud/network_service.h"
#include "common/theme/zerya_theme.h"
#include "widgets/pages/page_body.h"

#include "base/errors.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui::settings {

namespace {

// The frame is the parent for further widgets and rows is its layout, so that diagRow and the
// constructor can go on adding to a card after it is made.
struct DiagCard {
    QFrame* frame;
    QVBoxLayout* rows;
};

DiagCard diagCard(QWidget* parent, const QString& title, const QString& subtitle = {})
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("diagCard"));
    // The selector carries the object name because QLabel is a QFrame too; without it the border
    // and background would also apply to the labels inside the card.
    theme::ZeryaTheme::styleWith(frame, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#diagCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    rows->setSpacing(theme::space::s);
    auto* heading = new QLabel(title, frame);
    heading->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::subtitle));
    rows->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, frame);
        sub->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        rows->addWidget(sub);
    }
    return {frame, rows};
}

// Adds a caption and an empty value, and returns the value label for showValue to fill. The value
// takes the remaining width and wraps, since it may hold a whole error sentence.
QLabel* diagRow(const DiagCard& card, const QString& label, const QString& objectName)
{
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label, card.frame);
    row->addWidget(name);
    auto* value = new QLabel(card.frame);
    value->setObjectName(objectName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    row->addWidget(value, 1);
    card.rows->addLayout(row);
    return value;
}

// Replaces the whole style sheet each time, so a row that turns from red back to normal keeps no
// trace of the colour. The property "couleur" holds the same colour as text, "#ff0000" for a pure
// red, or an empty string when none is given.
void showValue(QLabel* label, const QString& text, std::optional<QColor> color = std::nullopt)
{
    label->setText(text);
    label->setProperty("couleur", color ? color->name() : QString());
    label->setStyleSheet(color ? QStringLiteral("font-weight: 600; color: %1;").arg(color->name())
                               : QStringLiteral("font-weight: 600;"));
}

} // namespace

DiagnosticScreen::DiagnosticScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* options = new QToolButton(this);
    options->setObjectName(QStringLiteral("optionsButton"));
    options->setToolTip(QStringLiteral("Options"));
    options->setPopupMode(QToolButton::InstantPopup);
    options->setAutoRaise(true);
    auto* menu = new QMenu(options);
    QAction* copy = menu->addAction(QStringLiteral("Copier le rapport"));
    // The icons are drawn in a theme colour and do not change by themselves, hence their setting
    // inside follow rather than once.
    theme::ZeryaTheme::follow(options, [options, copy] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        options->setIcon(icons::icon(u"more_vert", t.appBarForeground, 22));
        copy->setIcon(icons::icon(u"content_copy", t.onSurface, 20));
    });
    copy->setObjectName(QStringLiteral("copyReport"));
    copy->setToolTip(QStringLiteral("Pour le coller dans un message"));
    copy->setStatusTip(QStringLiteral("Pour le coller dans un message"));
    // QMenu does not show the tool tips of its actions unless told to.
    menu->setToolTipsVisible(true);
    connect(copy, &QAction::triggered, this, &DiagnosticScreen::copyReport);
    options->setMenu(menu);

    auto* bar = new ZeryaAppBar(QStringLiteral("Diagnostic"), {options}, nullptr, m_deps.showBack, this);
    // Connected only when there is something to call: invoking an empty std::function throws.
    // Whether the bar shows a back button is decided separately by showBack.
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    list->setSpacing(theme::space::m);

    const DiagCard connection = diagCard(body, QStringLiteral("Connexion"));
    m_linkValue = diagRow(connection, QStringLiteral("Type de réseau"), QStringLiteral("linkValue"));
    m_serverValue = diagRow(connection, QStringLiteral("Serveur Zerya"), QStringLiteral("serverValue"));
    m_tokenValue = diagRow(connection, QStringLiteral("Jeton de session"), QStringLiteral("tokenValue"));
    m_roundTripValue = diagRow(connection, QStringLiteral("Aller-retour mesuré"), QStringLiteral("roundTripValue"));
    auto* buttons = new QHBoxLayout;
    m_test = new QPushButton(QStringLiteral("Tester le serveur"), connection.frame);
    m_test->setObjectName(QStringLiteral("testButton"));
    theme::ZeryaTheme::makeOutlined(m_test);
    connect(m_test, &QPushButton::clicked, this, [this] { testServer(); });
    auto* reconnect = new QPushButton(QStringLiteral("Reconnecter"), connection.frame);
    theme::ZeryaTheme::follow(reconnect, [test = m_test, reconnect] {
        const QColor ink = theme::ZeryaTheme::current().onSurface;
        test->setIcon(icons::icon(u"speed", ink, 18));
        reconnect->setIcon(icons::icon(u"refresh", ink, 18));
    });
    reconnect->setObjectName(QStringLiteral("reconnectButton"));
    theme::ZeryaTheme::makeOutlined(reconnect);
    // A reconnect function given in the deps replaces the default, which recycles the process-wide
    // NetworkService.
    connect(reconnect, &QPushButton::clicked, this, [this] {
        if (m_deps.reconnect)
            m_deps.reconnect();
        else
            services::NetworkService::instance().recycle(true);
    });
    buttons->addWidget(m_test, 1);
    buttons->addWidget(reconnect, 1);
    connection.rows->addLayout(buttons);
    list->addWidget(connection.frame);

    const DiagCard boot = diagCard(
        body, QStringLiteral("Démarrage de l'application"),
        QStringLiteral("Temps écoulé depuis le lancement, étape par étape. « cache local » signifie que rien n'a été "
                       "attendu du réseau."));
    // One row per step known now, with its index as the link between step and label. refresh
    // relies on that order and adds no rows later.
    const QList<data::BootStep> steps = data::bootSteps();
    for (int i = 0; i < steps.size(); ++i)
        m_stepValues.append(diagRow(boot, steps.at(i).name, QStringLiteral("step_%1").arg(i)));
    list->addWidget(boot.frame);

    auto* note = new QLabel(
        QStringLiteral("Un réseau peut se déclarer connecté tout en bloquant Zerya : certains partages de connexion et "
                       "certains VPN ne laissent pas passer les paquets de grande taille, ce qui suffit à rendre le "
                       "serveur injoignable alors que les pages web et les notifications, plus légères, continuent "
                       "d'arriver. Si le serveur « ne répond pas » alors que le réseau est là, c'est presque toujours "
                       "cela : changez de réseau pour vérifier."),
        body);
    note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    list->addWidget(note);
    list->addStretch();
    scroll->setWidget(readableColumn(body, scroll));
    layout->addWidget(scroll, 1);

    // The callback goes through a QPointer, so a change announced after the screen is destroyed
    // does nothing. Its argument is ignored because refresh reads the current value itself.
    QPointer<DiagnosticScreen> self(this);
    m_health = services::FirestoreHealth::instance().onJoignableChanged([self](std::optional<bool>) {
        if (self)
            self->refresh();
    });
    // Before refresh, so that the first display already has the link.
    readLink();
    refresh();
}

// Ends with a label in every case: the link's name, or "Inconnu" when reading fails. Without a
// readLinks function, linkLabel receives an empty list. Nothing calls this again, so a network
// change while the screen is open does not alter the row.
void DiagnosticScreen::readLink()
{
    try {
        m_link = data::linkLabel(m_deps.readLinks ? m_deps.readLinks() : QList<data::LinkType>());
    } catch (...) {
        m_link = QStringLiteral("Inconnu");
    }
}

// The boot steps are read anew at the time of the call; the link and the measurement are those
// last stored. The token text is not among the values passed.
QString DiagnosticScreen::report() const
{
    return data::diagnosticReport({m_link, m_measuredMs, m_failure, data::bootSteps()});
}

void DiagnosticScreen::copyReport()
{
    QGuiApplication::clipboard()->setText(report());
    SnackBar::showMessage(this, QStringLiteral("Rapport copié."), SnackKind::Info, 4000);
}

// Checks the token, then times the server. Without a tenant, or while a test is running, it
// returns without changing anything.
QCoro::Task<void> DiagnosticScreen::testServer()
{
    if (m_deps.tenantId.isEmpty() || m_measuring)
        co_return;
    m_measuring = true;
    // Both results are cleared first, and just one is set at the end, so a duration and a failure
    // are never held together. m_token is kept, and its row shows the previous answer until the
    // new one arrives.
    m_measuredMs.reset();
    m_failure.reset();
    refresh();
    // Copies held by the coroutine, so the probe and the tenant stay valid across both awaits.
    const data::DiagnosticProbe probe = m_deps.probe;
    const QString tenantId = m_deps.tenantId;
    const QString token = co_await guarded(this, probe.checkToken());
    m_token = token;
    // Shows the token before the measurement, which may take much longer when the server does not
    // answer.
    refresh();
    const Attempt<qint64> measured = co_await attempt(this, probe.measureServer(tenantId));
    if (measured)
        m_measuredMs = *measured;
    else
        m_failure = errorText(measured.error());
    // Must come before refresh, which tests m_measuring first and would otherwise go on showing
    // "mesure en cours…" in place of the result.
    m_measuring = false;
    refresh();
}

// Rewrites each row from the current state, whichever source changed, so callers need not say what
// is new.
void DiagnosticScreen::refresh()
{
    showValue(m_linkValue, m_link.value_or(QStringLiteral("…")));

    // Three states: no value means no verdict yet, which is shown as a check in progress and not
    // as a failure.
    const std::optional<bool> reachable = services::FirestoreHealth::instance().joignable();
    if (!reachable)
        showValue(m_serverValue, QStringLiteral("en cours de vérification…"));
    else if (*reachable)
        showValue(m_serverValue, QStringLiteral("répond"));
    else
        showValue(m_serverValue, QStringLiteral("NE RÉPOND PAS"), theme::brandRed());

    const QString token = m_token.value_or(QStringLiteral("non vérifié"));
    // The red depends on the wording: the text from checkToken must begin with "EXPIRÉ", accent
    // and capitals included. Changing that text in the probe would silently lose the colour.
    showValue(m_tokenValue, token,
              token.startsWith(QStringLiteral("EXPIRÉ")) ? std::optional<QColor>(theme::brandRed()) : std::nullopt);

    // The order sets the priority: a running test, then a duration such as "184 ms", then the
    // failure's text, and "non testé" when no test has been run.
    if (m_measuring)
        showValue(m_roundTripValue, QStringLiteral("mesure en cours…"));
    else if (m_measuredMs)
        showValue(m_roundTripValue, QStringLiteral("%1 ms").arg(*m_measuredMs));
    else if (m_failure)
        showValue(m_roundTripValue, *m_failure, theme::brandRed());
    else
        showValue(m_roundTripValue, QStringLiteral("non testé"));
    m_test->setEnabled(!m_measuring);

    const QList<data::BootStep> steps = data::bootSteps();
    // Bounded by both lists because the steps are read again here: with seven rows built and nine
    // steps now recorded, the first seven are updated and the other two have no row. A slow step
    // is shown in orange.
    for (int i = 0; i < steps.size() && i < m_stepValues.size(); ++i)
        showValue(m_stepValues.at(i), data::stepOnPage(steps.at(i)),
                  data::stepIsSlow(steps.at(i)) ? std::optional<QColor>(theme::overOrange()) : std::nullopt);
}

} // namespace zerya::ui::settings
