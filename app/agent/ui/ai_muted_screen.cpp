/*
 * Lists the conversations where the agent is silenced and lets an authorised user give it its
 * voice back or reach the contact. The constructor checks the user and the right, builds a fixed
 * frame, then subscribes to a live watch. Watch results, search text and the set of writes in
 * progress are all stored in members, and rebuild() redraws the header and the cards from them, so
 * no other method edits the list on screen. A card's button starts rendreLaParole(), which writes
 * through the collaboration repository; the card goes away when the watch delivers a list without
 * it.
 */
#include "agent/ui/ai_muted_screen.h"

#include "agent/data/ai_muted_repository.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "session/tenant_controller.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AiHandoff;

namespace {

QLabel* aiMutedGlyph(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    return icons::glyphLabel(name, colour, size, parent);
}

// A centred text in place of the list.
QWidget* aiMutedMessage(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = roleLabel(text, name, parent, theme::TextRole::muted);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(theme::space::xl);
    return label;
}

// A round action; without one it is greyed and says what is missing.
QToolButton* aiMutedRond(const QString& name, QStringView icon, const QString& label, const QColor& colour,
                         std::function<void()> action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(20, 20));
    button->setEnabled(bool(action));
    button->setToolTip(action ? label : label + QStringLiteral(" — non renseigné"));
    button->setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Copied into an owning string because the callback below outlives this call, and a
    // QStringView would not keep the characters alive.
    const QString n = icon.toString();
    const bool enabled = bool(action);
    // The colour is chosen inside the callback, so a greyed button picks up the hint colour of
    // whichever theme is current when it runs. The 18px radius is half of the fixed 36px side,
    // which makes the circle; on hover the alpha goes from 0.12 to 56/255, about 0.22.
    theme::ZeryaTheme::follow(button, [button, n, colour, enabled] {
        const QColor c = enabled ? colour : theme::ZeryaTheme::current().hint;
        button->setIcon(icons::icon(n, c, 20));
        QColor fill = c;
        fill.setAlphaF(0.12);
        button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:18px;}"
                                             "QToolButton:hover{background:%2;}")
                                  .arg(theme::css(fill), theme::css(QColor(c.red(), c.green(), c.blue(), 56))));
    });
    // An empty std::function throws when called, so only a real action is connected. This is the
    // last use of `action`: it is moved away here, which is why the callback above captured a
    // plain bool.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

} // namespace

// Builds the screen in an order that matters: the bar first, so that both refusal pages keep their
// title and back button, then the checks, then the list widgets, and the watch last. The two early
// returns leave m_allowed false and the list widgets unbuilt, and rebuild() relies on that flag to
// avoid touching them.
AiMutedScreen::AiMutedScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("aiMutedScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Agent en silence"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    lay->addWidget(bar);

    if (!m_deps.user) {
        lay->addWidget(aiMutedMessage(QStringLiteral("Aucune entreprise."), QStringLiteral("aiMutedSansEntreprise"),
                                      this),
                       1);
        return;
    }
    if (!m_deps.user->mayAiSilence()) {
        lay->addWidget(aiMutedMessage(kRefus, QStringLiteral("aiMutedRefus"), this), 1);
        return;
    }
    // Must be set before the first rebuild() below, which returns at once without it.
    m_allowed = true;
    m_tenantId = m_deps.user->tenantId;
    // A repository given in the dependencies wins; otherwise one is made for the user's own
    // workspace. It is shared so that a write in progress can hold it too.
    m_collaboration = m_deps.collaboration ? m_deps.collaboration
                                           : std::make_shared<data::CollaborationRepository>(m_tenantId,
                                                                                             m_deps.documents);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aiMutedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("aiMutedPage"));
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    m_column->setSpacing(theme::space::m);

    m_head = new QWidget(page);
    auto* headLay = new QVBoxLayout(m_head);
    headLay->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_head);

    m_search = new ZeryaSearchField([this](const QString& text) { setRecherche(text); },
                                    QStringLiteral("Nom, entreprise, numéro, ville…"), QMargins(), {}, page);
    m_search->setObjectName(QStringLiteral("aiMutedSearch"));
    // The same widget under a second name: m_search is used for the field's behaviour, m_searchRow
    // for showing and hiding it. It starts hidden because there is nothing to search until a list
    // arrives.
    m_searchRow = m_search;
    m_searchRow->hide();
    m_column->addWidget(m_searchRow);

    m_body = new QWidget(page);
    m_body->setObjectName(QStringLiteral("aiMutedList"));
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(theme::space::m);
    m_column->addWidget(m_body);
    // Takes the spare height, so a short list stays at the top instead of spreading down the page.
    m_column->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    lay->addWidget(scroll, 1);

    // Draws the progress ring before subscribing, so the screen is not blank while the first list
    // is on its way.
    rebuild();
    // An exception thrown while the watch is being set up ends in the same error page as one
    // reported later by the watch itself.
    try {
        const data::AiMutedRepository repository(m_tenantId, m_deps.documents);
        // The repository is a local of this block; what lasts is the subscription, held in
        // m_watch. Both callbacks use `this`, so the subscription belongs to the screen and must
        // not be handed to something that lives longer.
        m_watch = repository.watchMuets().listen(
            [this](const QList<AiHandoff>& lines) {
                // Clearing the error matters as much as storing the lines: rebuild() tests the
                // error first, so a stale one would keep hiding a list that has since arrived.
                m_lines = lines;
                m_error.clear();
                rebuild();
            },
            [this](std::exception_ptr error) {
                // Drops the previous list, so that data from before the failure is not kept as if
                // it were current.
                m_lines.reset();
                m_error = failureText(error);
                rebuild();
            });
    } catch (...) {
        m_error = failureText(std::current_exception());
        rebuild();
    }
}

AiMutedScreen::~AiMutedScreen() = default;

// Expects `recherche` already trimmed and in lower case, as setRecherche() stores it; only the
// line's own text is lowered here. The fields are joined by spaces, so a search may run across
// neighbours: "anna acme" finds contact "Anna" of company "Acme". Accents count: "lea" does not
// find "Léa".
bool AiMutedScreen::correspond(const AiHandoff& line, const QString& recherche)
{
    if (recherche.isEmpty())
        return true;
    const QString texte = QStringList{line.contactName, line.entreprise, line.phone, line.city, line.email}
                              .join(QLatin1Char(' '))
                              .toLower();
    return texte.contains(recherche);
}

void AiMutedScreen::setRecherche(const QString& typed)
{
    // Normalised once here, so that correspond() can compare directly for each line.
    const QString recherche = typed.trimmed().toLower();
    if (m_search)
        m_search->setTrailing(false, !recherche.isEmpty());
    // Typing a space after "paris" gives the same normalised text, so the cards are not torn down
    // and rebuilt for nothing.
    if (recherche == m_recherche)
        return;
    m_recherche = recherche;
    rebuild();
}

// Redraws from the members with a fixed priority: error, then loading, then the list. It may be
// called at any time and as often as needed, since it clears its two layouts first. The search
// field sits outside both, so it survives a redraw while the user is typing.
void AiMutedScreen::rebuild()
{
    if (!m_allowed)
        return;
    clearLayout(m_head->layout());
    clearLayout(m_rows);
    if (!m_error.isEmpty()) {
        m_searchRow->hide();
        // A Firestore query that lacks its composite index fails with a message naming the index;
        // that case gets a readable explanation in place of the raw text. The test is
        // case-sensitive and looks at the message only.
        const QString text =
            m_error.contains(QLatin1String("index"))
                ? QStringLiteral("La liste n'est pas encore indexée sur ce compte.\nPrévenez Morvane : un index "
                                 "Firestore doit être publié.")
                : m_error;
        m_rows->addWidget(aiMutedMessage(text, QStringLiteral("aiMutedErreur"), m_body));
        emit changed();
        return;
    }
    // No value means that no list has arrived yet, which is different from an empty list: the
    // first shows the ring, the second the "no silence" page.
    if (!m_lines) {
        m_searchRow->hide();
        auto* ring = new ProgressRing(28, 2.5, m_body);
        ring->setObjectName(QStringLiteral("aiMutedChargement"));
        m_rows->addWidget(ring, 0, Qt::AlignHCenter);
        emit changed();
        return;
    }
    const QList<AiHandoff>& lines = *m_lines;
    // Counts the whole list, not the filtered part: with 5 silenced conversations and a search
    // matching 2, the header says 5 above two cards.
    m_head->layout()->addWidget(entete(int(lines.size()), m_head));
    // Depends on the full list, so the field stays visible when a search matches nothing and the
    // user can still change it.
    m_searchRow->setVisible(!lines.isEmpty());
    int shown = 0;
    for (const AiHandoff& line : lines) {
        if (!correspond(line, m_recherche))
            continue;
        m_rows->addWidget(carte(line, m_body));
        ++shown;
    }
    // Reached with no lines at all or with lines that the search left out; the argument tells
    // vide() which of the two to explain.
    if (shown == 0)
        m_rows->addWidget(vide(lines.isEmpty(), m_body));
    emit changed();
}

QWidget* AiMutedScreen::entete(int n, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("aiMutedEntete"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData&) {
        QColor fill = theme::warningOrange();
        fill.setAlphaF(0.08);
        QColor edge = theme::warningOrange();
        edge.setAlphaF(0.4);
        // The object name in the selector keeps the frame to this box: QLabel derives from QFrame,
        // so a bare QFrame rule would also draw a border around the labels inside.
        return QStringLiteral("QFrame#aiMutedEntete{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(fill), theme::css(edge))
            .arg(theme::radius::l);
    });
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    h->addWidget(aiMutedGlyph(u"voice_over_off", theme::warningOrange(), 26, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    // Zero is a normal value here, since the header is also drawn above an empty list.
    auto* titre = roleLabel(n > 0 ? QStringLiteral("L'agent est muet sur %1 conversation(s).").arg(n)
                                    : QStringLiteral("L'agent parle à tout le monde."),
                              QStringLiteral("aiMutedEnteteTitre"), box);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    texts->addWidget(titre);
    texts->addWidget(roleLabel(QStringLiteral("Tant qu'il l'est, ces clients n'obtiennent une réponse que d'un "
                                                "humain — y compris la nuit et le dimanche."),
                                 QStringLiteral("aiMutedEnteteNote"), box, theme::TextRole::hint));
    h->addLayout(texts, 1);
    return box;
}

// Builds one card. Its callbacks capture `line` by value because the reference points into
// m_lines, which the next watch result replaces while the card may still be on screen.
QWidget* AiMutedScreen::carte(const AiHandoff& line, QWidget* parent)
{
    auto* card = new TapFrame(parent);
    card->setObjectName(QStringLiteral("aiMutedCard"));
    // Cards share one object name, so the id is put on the widget to tell them apart.
    card->setProperty("conversationId", line.conversationId);
    card->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#aiMutedCard{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    card->onTap = [this, line] { ouvrirDiscussion(line); };
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::s);
    v->setSpacing(theme::space::s);

    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::m);
    auto* badge = new QFrame(card);
    badge->setObjectName(QStringLiteral("aiMutedBadge"));
    badge->setFixedSize(40, 40);
    QColor pale = theme::warningOrange();
    pale.setAlphaF(0.14);
    badge->setStyleSheet(QStringLiteral("QFrame#aiMutedBadge{background:%1;border-radius:20px;}").arg(theme::css(pale)));
    auto* badgeLay = new QHBoxLayout(badge);
    badgeLay->setContentsMargins(0, 0, 0, 0);
    badgeLay->addWidget(aiMutedGlyph(u"voice_over_off", theme::warningOrange(), 22, badge), 0, Qt::AlignCenter);
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(theme::space::xxs);
    auto* titre = new ElidedLabel(line.titre(), card);
    titre->setObjectName(QStringLiteral("aiMutedTitre"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    names->addWidget(titre);
    // Skipped when the company repeats the contact's name, which would print the same words twice.
    if (!line.entreprise.isEmpty() && line.entreprise != line.contactName) {
        auto* entreprise = new ElidedLabel(line.entreprise, card);
        entreprise->setObjectName(QStringLiteral("aiMutedEntreprise"));
        theme::ZeryaTheme::setTextRole(entreprise, theme::TextRole::hint);
        names->addWidget(entreprise);
    }
    top->addLayout(names, 1);
    top->addWidget(roleLabel(line.age(), QStringLiteral("aiMutedAge"), card, theme::TextRole::hint), 0,
                   Qt::AlignTop);
    v->addLayout(top);

    QStringList faits;
    // The plus sign is added for display, so the number is expected to be stored without it:
    // "33612" is shown as "+33612".
    if (!line.phone.isEmpty())
        faits << QStringLiteral("+") + line.phone;
    if (!line.city.isEmpty())
        faits << line.city;
    if (!faits.isEmpty())
        v->addWidget(roleLabel(faits.join(QStringLiteral("  ·  ")), QStringLiteral("aiMutedFaits"), card,
                                 theme::TextRole::hint));

    v->addWidget(theme::ZeryaTheme::divider(card));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(theme::space::s);
    actions->addWidget(aiMutedRond(QStringLiteral("aiMutedWhatsapp"), u"chat", QStringLiteral("Écrire sur WhatsApp"),
                                   theme::whatsappGreen(), [this, line] { whatsapp(line); }, card));
    if (!line.phone.isEmpty())
        actions->addWidget(aiMutedRond(QStringLiteral("aiMutedAppeler"), u"call", QStringLiteral("Appeler"),
                                       theme::openBlueGrey(), [this, line] { appeler(line); }, card));
    if (!line.email.isEmpty())
        actions->addWidget(aiMutedRond(QStringLiteral("aiMutedEmail"), u"mail", QStringLiteral("Envoyer un e-mail"),
                                       theme::indigoAccent(), [this, line] { QCoro::connect(email(line), this, [] {}); },
                                       card));
    actions->addStretch(1);
    // While a write for this conversation is running, the ring takes the button's place, so it
    // cannot be started twice from the card.
    if (m_busy.contains(line.conversationId)) {
        auto* ring = new ProgressRing(20, 2, card);
        ring->setObjectName(QStringLiteral("aiMutedEnCours"));
        actions->addWidget(ring, 0, Qt::AlignVCenter);
    } else {
        auto* rendre = new QPushButton(QStringLiteral("Rendre la parole"), card);
        rendre->setObjectName(QStringLiteral("aiMutedRendre"));
        rendre->setCursor(Qt::PointingHandCursor);
        rendre->setIcon(icons::icon(u"record_voice_over", Qt::white, 18));
        const QColor orange = theme::warningOrange();
        rendre->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;"
                                             "padding:6px 14px;font-weight:600;}"
                                             "QPushButton:hover{background:%3;}")
                                  .arg(theme::css(orange))
                                  .arg(theme::radius::m)
                                  .arg(theme::css(orange.darker(112))));
        // The captured line is copied again into the coroutine's parameter. That second copy is
        // needed: rendreLaParole() calls rebuild(), which clears this card and its button while
        // the coroutine still has work to do.
        connect(rendre, &QPushButton::clicked, this, [this, line] { QCoro::connect(rendreLaParole(line), this, [] {}); });
        actions->addWidget(rendre);
    }
    v->addLayout(actions);
    return card;
}

// Tells an empty list, which is good news and gets a green glyph, from a search without a match,
// where silenced conversations do exist but are filtered out.
QWidget* AiMutedScreen::vide(bool listEmpty, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiMutedVide"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::xxl, theme::space::l, theme::space::xxl);
    v->setSpacing(theme::space::m);
    v->addWidget(listEmpty ? aiMutedGlyph(u"record_voice_over", theme::successGreen(), 44, box)
                           : aiMutedGlyph(u"filter_alt_off", {}, 44, box),
                 0, Qt::AlignHCenter);
    auto* text = roleLabel(listEmpty ? QStringLiteral("Aucun silence en cours.\nL'agent répond partout.")
                                       : QStringLiteral("Aucune conversation ne correspond."),
                             QStringLiteral("aiMutedVideTexte"), box, theme::TextRole::muted);
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    return box;
}

// Unmutes one conversation. The method does not remove the line from m_lines: after a success the
// card shows its button again until the watch sends the new list. `line` is taken by value because
// a reference could dangle once the coroutine suspends.
QCoro::Task<void> AiMutedScreen::rendreLaParole(AiHandoff line)
{
    if (!m_collaboration || line.conversationId.isEmpty() || m_busy.contains(line.conversationId))
        co_return;
    // Marked before the rebuild so that the card is redrawn with its ring, and so that a second
    // call for the same conversation stops at the check above.
    m_busy.insert(line.conversationId);
    rebuild();
    // A local share keeps the repository alive across the suspension, independently of the member.
    const std::shared_ptr<data::CollaborationRepository> collaboration = m_collaboration;
    const Attempt<void> done = co_await attempt(this, collaboration->setAiMuted(line.conversationId, false));
    // Runs after success and failure alike, because the failure comes back as a value in `done`.
    // Otherwise a failed write would leave the ring on the card with no way to retry.
    m_busy.remove(line.conversationId);
    rebuild();
    if (done)
        SnackBar::success(this, line.titre() + QStringLiteral(" : l'agent répond de nouveau."));
    else
        SnackBar::failure(this, failureText(done.error()));
}

// Prefers the opener supplied by the host. Without one, the id is left with the notification
// service as the pending conversation, and the screen goes back if it was opened with a back
// button.
void AiMutedScreen::ouvrirDiscussion(const AiHandoff& line)
{
    if (line.conversationId.isEmpty())
        return;
    if (m_deps.openConversation) {
        m_deps.openConversation(line.conversationId);
        return;
    }
    // Stored before going back, so the id is already in place when onBack runs.
    services::NotificationService::instance().setPendingConversationId(line.conversationId);
    if (m_deps.showBack && m_deps.onBack)
        m_deps.onBack();
}

// Common exit for web, phone and mail links. An opener can fail in two ways, by returning false or
// by throwing, and both end in a message to the user.
void AiMutedScreen::ouvrir(const QUrl& link)
{
    try {
        const bool opened = m_deps.openUrl ? m_deps.openUrl(link) : InAppBrowser::openExternally(link);
        if (!opened)
            SnackBar::failure(this, QStringLiteral("aucune application pour ouvrir ce lien"));
    } catch (...) {
        SnackBar::failure(this, failureText(std::current_exception()));
    }
}

void AiMutedScreen::whatsapp(const AiHandoff& line)
{
    // A wa.me link takes the international number as digits only, so "+33 612" must become
    // "33612". With no digit left there is no link to build.
    const QString digits = asciiDigitsOf(line.phone);
    if (digits.isEmpty())
        return;
    ouvrir(QUrl(QStringLiteral("https://wa.me/") + digits));
}

void AiMutedScreen::appeler(const AiHandoff& line)
{
    // Here the plus sign is put back after reducing the number to digits, which gives the
    // international form: "33 612" becomes "tel:+33612".
    ouvrir(QUrl(QStringLiteral("tel:+") + asciiDigitsOf(line.phone)));
}

// Chooses between the in-app composer and the system's mail program. It takes `line` by value
// because it stays suspended while the composer sheet is awaited.
QCoro::Task<void> AiMutedScreen::email(AiHandoff line)
{
    const QString to = line.email.trimmed();
    if (to.isEmpty())
        co_return;
    const std::optional<models::Tenant> tenant =
        m_deps.context.tenant ? m_deps.context.tenant->tenant() : std::nullopt;
    // An unknown workspace is treated like one without the e-mail module: both fall back to a
    // mailto link, so the button still works before the workspace has been read.
    if (!tenant || !tenant->modules.email) {
        // Assembled part by part rather than parsed from a string, so a character such as "?" in
        // the address stays in the path instead of starting a query.
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(to);
        ouvrir(mail);
        co_return;
    }
    // The workspace writes from its own address: the in-app composer.
    ScreenArgs args;
    args.context = m_deps.context;
    args.showBack = true;
    args.params = QVariantMap{{QStringLiteral("to"), to},
                              {QStringLiteral("contactName"), line.contactName},
                              {QStringLiteral("conversationId"), line.conversationId}};
    // The QPointer turns null if this screen is destroyed, where a raw pointer would dangle. The
    // parameters fill in the recipient and tie the message to its conversation.
    co_await openSheet(QStringLiteral("EmailComposeScreen"), std::move(args), QPointer<QWidget>(this));
}

} // namespace zerya::ui
