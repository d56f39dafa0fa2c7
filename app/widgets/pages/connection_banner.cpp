/*
 * Turns several connection readings into one state and shows it as a coloured strip.
 * ConnectionBanner holds its inputs as callbacks in Sources; at each change notice actualiser()
 * reads them again, picks an Etat, fills a Contenu and hands it to Bandeau::afficher(). Bandeau
 * knows nothing of the network: it fades between colours and runs the content's surTape on a tap.
 * From one pass to the next the banner's decision depends on no earlier reading but the grace
 * timer and its flag, so the notices need carry no value.
 */
#include "widgets/pages/connection_banner.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace zerya::ui {

namespace {

constexpr int kBannerIconSize = 14;
constexpr int kFonduMs = 200;

} // namespace

// m_couleur stays invalid here; afficher() takes that as the sign of the first content and skips
// the fade.
Bandeau::Bandeau(QWidget* parent)
    : QWidget(parent), m_fondu(new QVariantAnimation(this)), m_icone(new QLabel(this)),
      m_anneau(new ProgressRing(kBannerIconSize, 2, this)), m_message(new QLabel(this)), m_action(new QLabel(this))
{
    setObjectName(QStringLiteral("bandeau"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
    row->setSpacing(theme::space::s);
    m_icone->setObjectName(QStringLiteral("bandeauIcone"));
    m_anneau->setObjectName(QStringLiteral("bandeauAnneau"));
    m_anneau->setColor(Qt::white);
    m_message->setObjectName(QStringLiteral("bandeauMessage"));
    m_action->setObjectName(QStringLiteral("bandeauAction"));
    for (QLabel* l : {m_message, m_action})
        l->setTextFormat(Qt::PlainText);
    // White on the state's colour, whatever the theme.
    m_message->setStyleSheet(
        QStringLiteral("color: white; font-weight: 600; font-size: %1px;").arg(theme::text::label));
    // Ignored drops the text's own width from the layout: in a narrow window a long message is cut
    // off instead of forcing the window wider.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_action->setStyleSheet(
        QStringLiteral("color: white; text-decoration: underline; font-size: %1px;").arg(theme::text::label));
    // The whole strip is the tap target.
    for (QWidget* w : std::initializer_list<QWidget*>{m_icone, m_anneau, m_message, m_action})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icone);
    row->addWidget(m_anneau);
    row->addWidget(m_message, 1);
    row->addWidget(m_action);

    m_fondu->setDuration(kFonduMs);
    // Each frame stores the blended colour, so m_couleur is what is on screen, not the target of
    // the fade.
    connect(m_fondu, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_couleur = v.value<QColor>();
        update();
    });
}

void Bandeau::afficher(const Contenu& contenu)
{
    const QColor avant = m_couleur;
    m_contenu = contenu;
    // A strip with no colour yet, or a hidden one, has nothing to fade from and takes the new
    // colour at once. The fade is stopped first, or its next frame would write over that colour.
    if (!avant.isValid() || !isVisible()) {
        m_fondu->stop();
        m_couleur = contenu.couleur;
    } else if (avant != contenu.couleur) {
        m_fondu->stop();
        // Starts from the colour shown now: an orange to grey fade interrupted halfway goes on
        // from the mix of the two, without a jump.
        m_fondu->setStartValue(avant);
        m_fondu->setEndValue(contenu.couleur);
        m_fondu->start();
    }
    icons::setGlyph(m_icone, contenu.icone, Qt::white, kBannerIconSize);
    m_icone->setProperty("symbole", contenu.icone);
    m_icone->setVisible(!contenu.occupe);
    m_anneau->setVisible(contenu.occupe);
    m_message->setText(contenu.message);
    m_action->setText(contenu.action);
    m_action->setVisible(!contenu.action.isEmpty());
    setCursor(contenu.surTape ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void Bandeau::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_couleur);
}

void Bandeau::mousePressEvent(QMouseEvent* event)
{
    // QWidget's own handler ignores a press, which would pass it, and the release that follows, to
    // the parent. Accepting it keeps both here when there is an action to run.
    if (event->button() == Qt::LeftButton && m_contenu.surTape) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Bandeau::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the strip, so sliding off it before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_contenu.surTape) {
        const auto action = m_contenu.surTape; // the strip may change while it runs
        action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// An unknown reachability (nullopt) differs from false, so it raises no strip; a definite false is
// needed. With online true, recycling false, joignable unknown and serveurJoignable false, the
// Aucun test fails, the ReseauBloquant test is skipped and the result is ServeurInjoignable.
ConnectionBanner::Etat ConnectionBanner::etatPour(bool sessionEnCache, bool online, bool recycling,
                                                  std::optional<bool> joignable,
                                                  std::optional<bool> serveurJoignable)
{
    if (sessionEnCache)
        return Etat::SessionEnCache;
    if (online && !recycling && joignable != false && serveurJoignable != false)
        return Etat::Aucun;
    if (recycling)
        return Etat::Retablissement;
    if (online && joignable == false)
        return Etat::ReseauBloquant;
    // Online and not recycling, with joignable not false: serveurJoignable being false is the one
    // cause left, so it is not tested again.
    if (online)
        return Etat::ServeurInjoignable;
    return Etat::HorsLigne;
}

ConnectionBanner::Sources ConnectionBanner::Sources::defaults(state::AuthController* auth)
{
    Sources s;
    // The callback can outlive the controller; once that is gone, the session reads as not cached.
    QPointer<state::AuthController> a(auth);
    s.sessionEnCache = [a] {
        return a && a->status() == state::AuthStatus::SignedIn && a->user() && !a->sessionConfirmee();
    };
    s.sessionNotifier = auth;
    // On the embedded backend the links say nothing of the database.
    s.online = [] { return !services::NetworkService::linksMatter() || services::NetworkService::instance().online(); };
    s.recycling = [] { return services::NetworkService::instance().recycling(); };
    s.joignable = [] { return services::FirestoreHealth::instance().joignable(); };
    s.serveurJoignable = [] { return services::FunctionsHealth::instance().joignable(); };
    // The four notices carry different values, but all shrink to the same bare call because the
    // listener reads everything again. The caller keeps the returned subscriptions.
    s.suivreReseau = [](std::function<void()> changed) {
        std::vector<Subscription> subs;
        subs.push_back(
            services::FunctionsHealth::instance().onJoignableChanged([changed](std::optional<bool>) { changed(); }));
        subs.push_back(services::NetworkService::instance().onOnlineChanged([changed](bool) { changed(); }));
        subs.push_back(services::NetworkService::instance().onRecyclingChanged([changed](bool) { changed(); }));
        subs.push_back(
            services::FirestoreHealth::instance().onJoignableChanged([changed](std::optional<bool>) { changed(); }));
        return subs;
    };
    s.recycle = [](bool force) {
        QCoro::Task<void> task = services::NetworkService::instance().recycle(force);
        // Nothing waits for the result, so the continuation is empty: the strip learns of the
        // progress through onRecyclingChanged. The context is qApp, not the banner, which may be
        // gone before the task ends.
        QCoro::connect(std::move(task), qApp, [] {});
    };
    return s;
}

ConnectionBanner::ConnectionBanner(state::AuthController* auth, QWidget* parent)
    : ConnectionBanner(Sources::defaults(auth), parent)
{
}

ConnectionBanner::ConnectionBanner(Sources sources, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_bandeau(new Bandeau(this))
{
    setObjectName(QStringLiteral("connectionBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bandeau);
    // The notifier is held as a plain QObject, so the connection goes by name at run time: it
    // needs a changed() signal there, and actualiser() must remain a slot.
    if (m_sources.sessionNotifier)
        connect(m_sources.sessionNotifier.data(), SIGNAL(changed()), this, SLOT(actualiser()));
    if (m_sources.suivreReseau) {
        QPointer<ConnectionBanner> self(this);
        m_reseau = m_sources.suivreReseau([self] {
            if (self)
                self->actualiser();
        });
    }
    hide();
    actualiser();
}

// Common path for every notice, the timer and the constructor. A callback left empty falls back to
// the value that raises no strip: session not cached, online, not recycling, reachability unknown.
void ConnectionBanner::actualiser()
{
    const auto read = [](const std::function<bool()>& f, bool fallback) { return f ? f() : fallback; };
    const bool sessionEnCache = read(m_sources.sessionEnCache, false);
    const bool online = read(m_sources.online, true);
    // Dropping the wait and its flag here gives the next cached session a full grace period.
    if (!sessionEnCache) {
        m_attenteConfirmation.cancel();
        m_confirmationTardive = false;
    } else if (!m_confirmationTardive && !m_attenteConfirmation.isActive()) {
        QPointer<ConnectionBanner> self(this);
        m_attenteConfirmation = Clock::current().singleShot(services::kCacheOnlyGraceMs, [self] {
            if (!self)
                return;
            // Set before the new pass, which would otherwise start the wait over instead of
            // showing the strip.
            self->m_confirmationTardive = true;
            self->actualiser();
        });
    }
    // Until then, a session not confirmed yet is no outage.
    const bool enCache = sessionEnCache && (m_confirmationTardive || !online);
    // The network values only count when the session is not the cached one.
    const auto readReach = [](const std::function<std::optional<bool>()>& f) {
        return f ? f() : std::optional<bool>();
    };
    // etatPour() gets false for the session because enCache has settled that question: a cached
    // session still in its grace, with the links up, is judged on the network values alone.
    m_etat = enCache ? Etat::SessionEnCache
                     : etatPour(false, online, read(m_sources.recycling, false),
                                readReach(m_sources.joignable), readReach(m_sources.serveurJoignable));

    const QPointer<ConnectionBanner> self(this);
    const auto recycler = [self](bool force) {
        return [self, force] {
            if (self && self->m_sources.recycle)
                self->m_sources.recycle(force);
        };
    };
    const QString horsLigne = QStringLiteral("Hors ligne — vos messages partiront au retour du réseau");
    const QString reessayer = QStringLiteral("Réessayer");
    Bandeau::Contenu c;
    switch (m_etat) {
    case Etat::Aucun:
        // Leaves before afficher(). The next state then finds the strip hidden and appears
        // directly in its own colour.
        hide();
        return;
    case Etat::SessionEnCache:
        c = {theme::warningOrange(), QStringLiteral("cloud_off"), horsLigne, reessayer, recycler(true), false};
        break;
    // With no surTape the strip cannot be tapped, so it cannot start a second recycling during the
    // first.
    case Etat::Retablissement:
        c = {theme::neutralBlueGrey(), QStringLiteral("cloud_sync"),
             QStringLiteral("Rétablissement de la connexion…"), QString(), {}, true};
        break;
    case Etat::ReseauBloquant:
        c = {theme::failedRed(), QStringLiteral("portable_wifi_off"),
             QStringLiteral("Ce réseau bloque Zerya — passez aux données mobiles"), reessayer, recycler(false), false};
        break;
    case Etat::ServeurInjoignable:
        // Nothing to recycle: the next call that reaches the host clears the strip.
        c = {theme::warningOrange(), QStringLiteral("cloud_off"),
             QStringLiteral("Serveur de l'espace injoignable — vérifiez votre connexion"), QString(), {}, false};
        break;
    case Etat::HorsLigne:
        c = {theme::warningOrange(), QStringLiteral("cloud_off"), horsLigne, reessayer, recycler(false), false};
        break;
    }
    // Filled before show(), so the old content does not flash. Without a parent, show() would open
    // the strip as a window of its own.
    m_bandeau->afficher(c);
    if (parentWidget())
        show();
}

} // namespace zerya::ui
