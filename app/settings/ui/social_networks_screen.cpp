/*
 * Draws one card per social network with the state of its connected account, and lets an
 * administrator plug, replace or unplug that account. The screen keeps the account list, a loading
 * flag and an error text; charger() fills them from the repository, and rebuild() turns them into
 * widgets, throwing away the previous cards. Card buttons start coroutines that open a sheet
 * (form, confirmation or guide) and, after a successful change, go back through charger() so the
 * cards show what the server now holds. The form runs its own request and closes its sheet with
 * true, which is the signal to reload. Results are announced in the window, which can outlive both
 * sheet and screen.
 */
#include "settings/ui/social_networks_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "settings/ui/settings_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace zerya::ui::settings {

namespace {

// Ends without a slash, because the guide's button appends a path that begins with one. The first
// Facebook step also shows it to the user as it stands.
const QString kMetaDevelopers = QStringLiteral("https://developers.facebook.com");
const QColor kSocialGreen = theme::successGreen();

// Leaves the label's own font size when pixelSize is 0, so callers pass a size just for headings.
// Plain text format keeps QLabel from reading markup in a text that happens to look like HTML.
QLabel* socialBold(const QString& text, QWidget* parent, int pixelSize = 0)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

// No colour: the hint colour of the look.
QLabel* socialGlyph(const QString& name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // TikTok's near-black mark would vanish on the dark background.
    theme::ZeryaTheme::follow(label, [label, name, colour, size] {
        // The colour is chosen inside the callback from the current theme, not once at creation,
        // so a redraw after a theme change picks the right one.
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        // An unset colour is tested first, so it gets the hint colour in both themes. QColor
        // lightness runs from 0 to 255: in the dark theme a mark at 10 is swapped for the text
        // colour, while one at 120 keeps its own. In the light theme a valid colour is left alone.
        const QColor shown = !colour.isValid()                      ? t.hint
                             : t.dark && colour.lightness() < 40 ? t.onSurface
                                                                 : colour;
        icons::setGlyph(label, name, shown, size);
    });
    return label;
}

// One status line of a connected account: a green check when the condition
// holds, else an orange warning; the detail under the title when given.
QWidget* statusLine(bool ok, const QString& title, const QString& detail, const QString& name, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    // Keeps the outcome readable on the widget itself, since the glyph shows it just as a drawing.
    line->setProperty("ok", ok);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    h->addWidget(socialGlyph(ok ? QStringLiteral("check_circle") : QStringLiteral("warning_amber"),
                             ok ? kSocialGreen : theme::brightOrange(), 20, line),
                 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    auto* t = new QLabel(title, line);
    t->setObjectName(QStringLiteral("statusTitle"));
    // The title may be an account name that came from the server, so it is shown literally even if
    // it contains angle brackets.
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    v->addWidget(t);
    // With an empty detail no second label is created, so the line stays one row high and a search
    // for statusDetail finds nothing.
    if (!detail.isEmpty()) {
        auto* d = hintLabel(detail, line);
        d->setObjectName(QStringLiteral("statusDetail"));
        QFont f = d->font();
        f.setPixelSize(theme::text::hint);
        d->setFont(f);
        v->addWidget(d);
    }
    h->addLayout(v, 1);
    return line;
}

QPushButton* filledButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    theme::ZeryaTheme::makeFilled(b);
    return b;
}

} // namespace

// Entries are filled by position in the order of the struct's fields. Several neighbouring fields
// are strings, so swapping two of them still compiles and shows the wrong text. The key does more
// than name the entry: compteDe() compares it with the account's reseau, and it is sent along when
// connecting and disconnecting, so it must keep the server's spelling. An entry with available set
// to false needs a note, because its card shows that instead of buttons.
const QList<SocialNetwork>& SocialNetwork::all()
{
    // Built on the first call and kept until the program ends, so references to the list and its
    // entries stay valid for callers such as rebuild().
    static const QList<SocialNetwork> networks = {
        {QStringLiteral("facebook"),
         QStringLiteral("Facebook"),
         QStringLiteral("thumb_up"),
         theme::facebookBlue(),
         QStringLiteral("Commentaires de vos publications ET de vos publicités"),
         true,
         {},
         {QStringLiteral("Ouvrez ") + kMetaDevelopers +
              QStringLiteral(" avec le compte qui ADMINISTRE la page, et ouvrez votre application Zerya."),
          QStringLiteral("Menu Outils → « Explorateur d'API Graph »."),
          QStringLiteral("En haut à droite : choisissez votre application, puis, dans le menu du jeton, « Jeton "
                         "d'accès à la page » et enfin votre page."),
          QStringLiteral("Cliquez « Ajouter des autorisations » et cochez les quatre : pages_show_list, "
                         "pages_read_engagement, pages_manage_engagement, pages_manage_metadata."),
          QStringLiteral("Cliquez « Générer un jeton d'accès » et acceptez la fenêtre Facebook."),
          QStringLiteral("Recommandé — Outils → « Débogueur de jetons d'accès » : collez le jeton, puis « Étendre le "
                         "jeton ». Sans cette étape, il expire au bout de deux heures et les commentaires cessent "
                         "d'arriver sans prévenir."),
          QStringLiteral("Copiez le jeton obtenu et collez-le ci-dessous, avec l'identifiant de la page.")},
         QStringLiteral("Page → Paramètres → À propos → « Identifiant de la Page ». Un long nombre.")},
        {QStringLiteral("instagram"),
         QStringLiteral("Instagram"),
         QStringLiteral("photo_camera"),
         theme::instagramMagenta(),
         QStringLiteral("Commentaires de vos publications Instagram"),
         true,
         {},
         {QStringLiteral("Votre compte Instagram doit être PROFESSIONNEL et rattaché à votre page Facebook (Instagram "
                         "→ Paramètres → Compte → Passer en compte professionnel, puis lier la page)."),
          QStringLiteral("Le jeton est le MÊME que celui de la page Facebook : Instagram passe par elle. Si vous avez "
                         "déjà branché Facebook, reprenez ce jeton."),
          QStringLiteral("Ajoutez les autorisations instagram_basic et instagram_manage_comments à celles de la page."),
          QStringLiteral("Récupérez l'identifiant du compte professionnel, puis collez les deux ci-dessous.")},
         QStringLiteral("C'est l'identifiant du COMPTE PROFESSIONNEL Instagram, pas celui de la page. L'explorateur "
                        "d'API le donne avec la requête « me/accounts?fields=instagram_business_account ».")},
        {QStringLiteral("tiktok"),
         QStringLiteral("TikTok"),
         QStringLiteral("music_note"),
         theme::tiktokBlack(),
         QStringLiteral("Commentaires de vos vidéos"),
         false,
         QStringLiteral("TikTok utilise une autre interface que Meta : elle demande son propre raccordement. La place "
                        "est prête dans Zerya — les commentaires, les publications et les compteurs sont déjà communs "
                        "à tous les réseaux."),
         {},
         {}},
    };
    return networks;
}

// The dependencies are moved into m_deps before the body runs, so everything below reads m_deps
// and not the emptied parameter.
SocialNetworksScreen::SocialNetworksScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("socialNetworksScreen"));
    QVBoxLayout* body = nullptr;
    ZeryaAppBar* bar = settingsPage(QStringLiteral("Réseaux sociaux"), m_deps.onBack, this, &body);
    // Without admin rights the page stops at a notice. m_refresh, m_errorBox and m_cards then stay
    // null, which is why charger() and rebuild() both test before going on. The loading flag
    // starts as true and no load will clear it here, so it is cleared by hand.
    if (!m_deps.admin) {
        m_loading = false;
        body->addWidget(centredNotice(ui::texts::reserveAdministrateur(), this), 1);
        return;
    }
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("verifierButton"));
    m_refresh->setFlat(true);
    m_refresh->setToolTip(QStringLiteral("Vérifier"));
    // Runs through the theme follower because the icon is a picture already painted in one colour;
    // a new app bar colour needs a new picture.
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(QStringLiteral("refresh"), theme::ZeryaTheme::current().appBarForeground, 22));
    });
    bar->addActionWidget(m_refresh);
    connect(m_refresh, &QPushButton::clicked, this, [this] { charger(); });

    QWidget* content = nullptr;
    QVBoxLayout* v = scrollingColumn(this, body, &content);

    v->addWidget(hintLabel(QStringLiteral("Branchez vos pages pour recevoir leurs commentaires dans Zerya, y répondre "
                                          "sans quitter l'application, et savoir de quelle publicité chacun provient."),
                           content));
    // Starts without text; rebuild() copies m_error into it at every redraw.
    m_errorBox = new NoticeBox(QStringLiteral("error_outline"), theme::brandRed(), {}, content);
    m_errorBox->setProperty("role", QStringLiteral("socialError"));
    v->addWidget(m_errorBox);
    // The cards get a host and layout of their own so that rebuild() can empty that layout without
    // touching the introduction, the error box or the notice about the token.
    m_cardsHost = new QWidget(content);
    m_cards = new QVBoxLayout(m_cardsHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(theme::space::m);
    v->addWidget(m_cardsHost);
    v->addWidget(new NoticeBox(QStringLiteral("lock"), theme::neutralBlueGrey(),
                               QStringLiteral("Le jeton part directement de ce champ vers le coffre sécurisé. Il n'est "
                                              "écrit ni dans la base de données, ni dans les journaux, et il ne "
                                              "s'affiche jamais ensuite — pas même à nous."),
                               content));
    v->addStretch(1);
    // m_loading is still true from its initialiser, so this first pass draws the progress ring
    // before the request is started.
    rebuild();
    charger();
}

// Returns a copy, so the result stays usable after m_comptes is replaced by a later load. If the
// server lists two accounts for one network, the second gets no card.
std::optional<data::CompteSocial> SocialNetworksScreen::compteDe(const QString& reseau) const
{
    for (const data::CompteSocial& c : m_comptes)
        if (c.reseau == reseau)
            return c;
    return std::nullopt;
}

// Reloads the accounts, redrawing once before the request, with the ring, and once after it, with
// the cards. The method is a coroutine: it returns to its caller at the first suspension, so code
// that needs the fresh list must await it.
QCoro::Task<void> SocialNetworksScreen::charger()
{
    if (!m_deps.admin)
        co_return;
    // This copy lives in the coroutine frame, so the object whose method is being awaited stays in
    // place while the request runs.
    const data::SocialRepository repository = m_deps.repository;
    m_loading = true;
    m_error.clear();
    rebuild();
    // A failure comes back as a value instead of an exception, so the code below is reached in
    // both cases and the ring is taken away.
    Attempt<QList<data::CompteSocial>> comptes = co_await attempt(this, repository.etat());
    // A failed reload leaves m_comptes as it was: the accounts from the last successful load are
    // drawn again under the error message.
    if (comptes)
        m_comptes = std::move(*comptes);
    else
        m_error = errorText(comptes.error());
    m_loading = false;
    rebuild();
}

// Redraws from m_loading, m_error and m_comptes, and must be called after any of them changes. It
// deletes the old cards at once, so a card's button must not reach it directly from its own click,
// or the button would be destroyed while still emitting. The handlers here wait for a sheet first.
void SocialNetworksScreen::rebuild()
{
    if (!m_cards)
        return;
    // Disabled during a load so that a second click cannot start another request beside the
    // running one.
    m_refresh->setEnabled(!m_loading);
    m_errorBox->setText(m_error);
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete the
    // widget it holds, so both are deleted. Skipping the widget would leave the old card visible
    // under the new one.
    while (auto* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_loading) {
        auto* ring = new ProgressRing(28, 3, m_cardsHost);
        ring->setObjectName(QStringLiteral("socialLoading"));
        m_cards->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        for (const SocialNetwork& network : SocialNetwork::all())
            m_cards->addWidget(card(network, compteDe(network.key), m_cardsHost));
    }
    // Emitted after the widgets are in place, so a listener can look up the new cards straight
    // away. One load emits it twice: with the ring, then with the result.
    emit changed();
}

// Builds the card from top to bottom: header, state of the account, then buttons. Both reference
// arguments may be gone when a button is clicked later, so each handler captures copies of what it
// needs.
QWidget* SocialNetworksScreen::card(const SocialNetwork& network, const std::optional<data::CompteSocial>& compte,
                                    QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("card:") + network.key);
    // The name holds a colon, which an id selector cannot: the card is picked by its property.
    const QString name = box->objectName();
    // The selector names this one card, for example QFrame[objectName="card:facebook"]. A bare
    // QFrame selector would also put the border around the labels inside, since QLabel derives
    // from QFrame.
    theme::ZeryaTheme::styleWith(box, [name](const theme::ThemeData& t) {
        return QStringLiteral("QFrame[objectName=\"%1\"]{border:1px solid %2;border-radius:%3px;}")
            .arg(name, theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);

    auto* header = new QHBoxLayout;
    auto* badge = socialGlyph(network.icon, network.accent, 22, box);
    // A separate copy is made translucent for the background; network.accent stays opaque for the
    // glyph.
    QColor tint = network.accent;
    tint.setAlphaF(0.12);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;").arg(theme::css(tint)).arg(theme::radius::m));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->addWidget(socialBold(network.label, box));
    titles->addWidget(hintLabel(network.description, box));
    header->addLayout(titles, 1);
    if (!network.available) {
        auto* soon = new QLabel(QStringLiteral("Bientôt"), box);
        soon->setObjectName(QStringLiteral("bientot"));
        soon->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;padding:%3px %4px;font-size:%5px;")
                                .arg(theme::css(tint))
                                .arg(theme::radius::s)
                                .arg(theme::space::xxs)
                                .arg(theme::space::s)
                                .arg(theme::text::caption));
        header->addWidget(soon, 0, Qt::AlignTop);
    }
    v->addLayout(header);
    // An unavailable network ends here, before the account state and the buttons, so its card
    // offers no way to the form or the guide, and an account passed in would not be shown.
    if (!network.available) {
        auto* note = hintLabel(network.note, box);
        note->setObjectName(QStringLiteral("networkNote"));
        v->addWidget(note);
        return box;
    }

    if (!compte) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("pasBranche"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(socialGlyph(QStringLiteral("radio_button_unchecked"), QColor(), 18, row));
        h->addWidget(hintLabel(QStringLiteral("Pas encore branché"), row), 1);
        v->addWidget(row);
    } else {
        const data::CompteSocial& c = *compte;
        // An account without a name is titled by its identifier, so the line is not blank.
        const QString title = c.nom.isEmpty() ? c.compteId : c.nom;
        // A working token shows the identifier; a dead one shows the server's reason inside a
        // sentence telling the user to replace it.
        const QString detail = c.vivant ? QStringLiteral("Identifiant ") + c.compteId
                                        : QStringLiteral("Le jeton n'ouvre plus cette page — ") + c.raison +
                                              QStringLiteral(". Générez-en un nouveau et remplacez-le.");
        v->addWidget(statusLine(c.vivant, title, detail, QStringLiteral("tokenLine"), box));
        // The subscription is reported apart from the token, because a token can open the page
        // while no comments are delivered. Such an account shows a green line followed by an
        // orange one.
        if (c.abonnee)
            v->addWidget(statusLine(true, QStringLiteral("Abonnée aux commentaires"), {},
                                    QStringLiteral("subscriptionLine"), box));
        else
            v->addWidget(statusLine(false, QStringLiteral("PAS abonnée : aucun commentaire n'arrivera"),
                                    QStringLiteral("Rebranchez avec un jeton portant l'autorisation "
                                                   "pages_manage_metadata — c'est elle qui permet l'abonnement."),
                                    QStringLiteral("subscriptionLine"), box));
        // Importing the history needs a token that still works, but not a subscription, so abonnee
        // is not tested here.
        if (c.vivant) {
            auto* history = new QPushButton(QStringLiteral("Rapatrier l'historique"), box);
            history->setObjectName(QStringLiteral("historyButton"));
            theme::ZeryaTheme::makeOutlined(history);
            history->setIcon(icons::icon(QStringLiteral("history"), theme::brandRed(), 18));
            // The account is captured by value: compte belongs to the rebuild() call that is over
            // by the time of the click.
            connect(history, &QPushButton::clicked, this, [this, c] {
                // The callback is optional, and calling an empty std::function would throw.
                if (m_deps.openHistory)
                    m_deps.openHistory(c, this);
            });
            v->addWidget(history, 0, Qt::AlignLeft);
        }
    }

    auto* buttons = new QHBoxLayout;
    auto* guide = new QPushButton(QStringLiteral("Marche à suivre"), box);
    guide->setObjectName(QStringLiteral("tutorialButton"));
    theme::ZeryaTheme::makeTextButton(guide);
    guide->setIcon(icons::icon(QStringLiteral("menu_book"), theme::brandRed(), 18));
    connect(guide, &QPushButton::clicked, this, [this, network] { tutoriel(network); });
    buttons->addWidget(guide);
    buttons->addStretch(1);
    if (compte) {
        auto* unplug = new QPushButton(QStringLiteral("Débrancher"), box);
        unplug->setObjectName(QStringLiteral("debrancherButton"));
        theme::ZeryaTheme::makeTextButton(unplug);
        const data::CompteSocial c = *compte;
        connect(unplug, &QPushButton::clicked, this, [this, network, c] { debrancher(network, c); });
        buttons->addWidget(unplug);
    }
    auto* plug = filledButton(compte ? QStringLiteral("Remplacer le jeton") : QStringLiteral("Brancher"),
                              QStringLiteral("brancherButton"), box);
    // Passed on just to choose the form's title. Connecting and replacing go through the same
    // request.
    const bool replace = compte.has_value();
    connect(plug, &QPushButton::clicked, this, [this, network, replace] { formulaire(network, replace); });
    buttons->addWidget(plug);
    v->addLayout(buttons);
    return box;
}

// The parameters are taken by value because a coroutine keeps references as they are, and these
// are needed after the click handler has returned.
QCoro::Task<void> SocialNetworksScreen::formulaire(SocialNetwork network, bool replace)
{
    const data::SocialRepository repository = m_deps.repository;
    // The form is destroyed with its sheet, so its result message is shown in the screen's window.
    // The QPointer turns null if that window is destroyed first.
    QPointer<QWidget> messenger(window());
    SheetBuilder builder = [network, repository, replace, messenger](ZeryaSheet&) -> QWidget* {
        return new SocialAccountForm(network, repository, replace, messenger);
    };
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    // The form answers with true after a successful connection. A sheet dismissed in another way
    // does not yield that boolean, and the list is then not fetched again. The type is checked too
    // because toBool() also accepts other types, such as a non-empty string.
    if (answer.typeId() == QMetaType::Bool && answer.toBool())
        co_await charger();
}

// Asks first, then disconnects, reloads and announces. Once the request is under way the screen
// may be closed, so everything after it relies on locals and by-value parameters, and reaches the
// screen through self.
QCoro::Task<void> SocialNetworksScreen::debrancher(SocialNetwork network, data::CompteSocial compte)
{
    QPointer<SocialNetworksScreen> self(this);
    QPointer<QWidget> messenger(window());
    const data::SocialRepository repository = m_deps.repository;
    ConfirmSheet question;
    question.objectName = QStringLiteral("debrancherConfirm");
    question.title = QStringLiteral("Débrancher ") + network.label + QStringLiteral(" ?");
    question.text = QStringLiteral("Les nouveaux commentaires de « ") + compte.nom +
                    QStringLiteral(" » cesseront d'arriver.\n\nCeux DÉJÀ REÇUS restent dans Zerya : ils appartiennent "
                                   "à l'entreprise, et un réglage ne doit pas effacer un historique.");
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Débrancher");
    question.confirmColor = theme::brandRed();
    // The disconnect request is sent just after an explicit yes; any refusal leaves the account
    // untouched.
    const bool yes = co_await guarded(this, confirmInSheet(this, question));
    if (!yes)
        co_return;
    // Told in the window even once the screen is closed.
    try {
        // Awaited without tying it to the screen, unlike the confirmation above, so closing the
        // screen does not keep the outcome from being reported.
        co_await repository.deconnecter(compte.compteId, network.key);
    } catch (...) {
        // The text is taken inside the handler because std::current_exception() is empty once it
        // is left. The list is not reloaded on failure, so the card keeps showing the account as
        // connected.
        if (messenger)
            SnackBar::failure(messenger, errorText(std::current_exception()));
        co_return;
    }
    // The list is read again while the screen is open; the message shows either way.
    co_await ifAlive(self, [&] { return charger(); });
    if (messenger)
        SnackBar::showMessage(messenger, network.label + QStringLiteral(" débranché."));
}

// Shows the network's steps in a scrolling sheet. The builder captures the network alone and not
// the screen, and nothing runs after the sheet closes, since reading the guide changes no state.
QCoro::Task<void> SocialNetworksScreen::tutoriel(SocialNetwork network)
{
    SheetBuilder builder = [network](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("tutorialSheet"));
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Makes the content follow the viewport's width, so long steps wrap instead of running off
        // sideways.
        scroll->setWidgetResizable(true);
        auto* w = new QWidget(scroll);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(theme::space::xl, theme::space::m, theme::space::xl, theme::space::xl);
        v->setSpacing(theme::space::m);
        auto* head = new QHBoxLayout;
        head->addWidget(socialGlyph(network.icon, network.accent, 26, w));
        head->addWidget(socialBold(QStringLiteral("Brancher ") + network.label, w, theme::text::title), 1);
        v->addLayout(head);
        QColor tint = network.accent;
        tint.setAlphaF(0.15);
        // Steps are numbered from their place in the list, so adding one in SocialNetwork::all()
        // renumbers the rest. The seven Facebook steps become 1 to 7.
        for (int i = 0; i < network.steps.size(); ++i) {
            auto* row = new QHBoxLayout;
            auto* number = new QLabel(QString::number(i + 1), w);
            number->setAlignment(Qt::AlignCenter);
            number->setFixedSize(24, 24);
            // Half the height gives a circle: 24 / 2 is a radius of 12. The fixed size has to be
            // set before this line, because height() is read here.
            number->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;color:%3;font-weight:bold;")
                                      .arg(theme::css(tint))
                                      .arg(number->height() / 2)
                                      .arg(theme::css(network.accent)));
            row->addWidget(number, 0, Qt::AlignTop);
            auto* text = new QLabel(network.steps.at(i), w);
            text->setObjectName(QStringLiteral("tutorialStep"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            v->addLayout(row);
        }
        auto* explorer = new QPushButton(QStringLiteral("Ouvrir l'explorateur d'API Graph"), w);
        explorer->setIcon(icons::icon(QStringLiteral("open_in_new"), theme::brandRed(), 18));
        theme::ZeryaTheme::makeOutlined(explorer);
        // The button is the context object as well as the sender, so the connection depends on
        // neither the screen nor the sheet. The page opens in the user's own browser.
        QObject::connect(explorer, &QPushButton::clicked, explorer,
                         [] { QDesktopServices::openUrl(QUrl(kMetaDevelopers + QStringLiteral("/tools/explorer/"))); });
        v->addWidget(explorer, 0, Qt::AlignLeft);
        auto* amber = new QFrame(w);
        amber->setObjectName(QStringLiteral("tutorialAmber"));
        // Limited by object name so that the labels inside, which are frames too, do not take on
        // the background and rounded corners.
        amber->setStyleSheet(QStringLiteral("QFrame#tutorialAmber{background:%1;"
                                            "border-radius:%2px;}")
                                 .arg(theme::cssOpacity(theme::amberYellow(), 0.15))
                                 .arg(theme::radius::l));
        auto* av = new QVBoxLayout(amber);
        av->addWidget(socialBold(QStringLiteral("Ce que vous n'avez PAS à faire"), amber));
        auto* amberText = new QLabel(QStringLiteral("Abonner la page au webhook : Zerya s'en charge au moment du "
                                                    "branchement. C'est l'étape que tout le monde oublie, et la seule "
                                                    "qui ne produit aucun message d'erreur — les commentaires "
                                                    "n'arrivent simplement jamais."),
                                     amber);
        amberText->setWordWrap(true);
        av->addWidget(amberText);
        v->addWidget(amber);
        v->addWidget(hintLabel(QStringLiteral("Où trouver l'identifiant : ") + network.whereIsTheId, w));
        v->addStretch(1);
        // Done after the layout is installed and filled, as QScrollArea expects, and it makes the
        // scroll area the owner of w.
        scroll->setWidget(w);
        return scroll;
    };
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    co_await showZeryaSheet(this, std::move(builder), options);
}

// The messenger is a plain pointer here but is held in a QPointer, so the form does not keep a
// dangling pointer if the window goes first.
SocialAccountForm::SocialAccountForm(SocialNetwork network, data::SocialRepository repository, bool replace,
                                     QWidget* messenger, QWidget* parent)
    : QWidget(parent), m_network(std::move(network)), m_repository(std::move(repository)), m_messenger(messenger)
{
    setObjectName(QStringLiteral("socialAccountForm"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::xl, theme::space::m, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::m);
    // Reads m_network because the network parameter has already been moved from in the initialiser
    // list.
    v->addWidget(socialBold(replace ? QStringLiteral("Remplacer le jeton — ") + m_network.label
                                    : QStringLiteral("Brancher ") + m_network.label,
                            this, theme::text::title));

    v->addWidget(new QLabel(QStringLiteral("Identifiant du compte"), this));
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("compteIdField"));
    m_id->setPlaceholderText(QStringLiteral("102938475601234"));
    // A hint for on-screen keyboards. It does not filter what is typed on a physical keyboard or
    // pasted.
    m_id->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(m_id);
    auto* idHelp = hintLabel(m_network.whereIsTheId, this);
    v->addWidget(idHelp);

    v->addWidget(new QLabel(QStringLiteral("Jeton d'accès à la page"), this));
    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("tokenField"));
    // Masked: a page token on screen is as good as the page itself.
    addPasswordToggle(m_token, theme::ZeryaTheme::current().hint);
    v->addWidget(m_token);
    v->addWidget(hintLabel(QStringLiteral("Il part vers le coffre et ne s'affichera plus jamais ensuite."), this));

    auto* paste = new QPushButton(QStringLiteral("Coller le jeton"), this);
    paste->setObjectName(QStringLiteral("collerJetonButton"));
    theme::ZeryaTheme::makeTextButton(paste);
    paste->setIcon(icons::icon(QStringLiteral("content_paste"), theme::brandRed(), 18));
    connect(paste, &QPushButton::clicked, this, &SocialAccountForm::collerJeton);
    v->addWidget(paste, 0, Qt::AlignLeft);

    m_errorBox = new NoticeBox(QStringLiteral("error_outline"), theme::brandRed(), {}, this);
    v->addWidget(m_errorBox);

    auto* row = new QHBoxLayout;
    row->addWidget(hintLabel(QStringLiteral("Nous vérifions auprès de Meta que ce jeton ouvre bien cette page avant "
                                            "d'enregistrer quoi que ce soit."),
                             this),
                   1);
    m_submit = filledButton(QStringLiteral("Vérifier et brancher"), QStringLiteral("validerButton"), this);
    connect(m_submit, &QPushButton::clicked, this, [this] { valider(); });
    row->addWidget(m_submit);
    v->addLayout(row);
    // Sets the button's first state through the same path as later changes.
    refresh();
}

// Replaces the whole field, so a new token is not joined to one typed before. Trimming drops the
// line break that often comes along with copied text.
void SocialAccountForm::collerJeton()
{
    const QString text = QApplication::clipboard()->text().trimmed();
    if (!text.isEmpty())
        m_token->setText(text);
}

// The one place where m_error and m_busy reach the widgets, so it has to follow each change to
// them. While busy the button loses its text and shows an hourglass; afterwards both are put back.
void SocialAccountForm::refresh()
{
    m_errorBox->setText(m_error);
    m_submit->setEnabled(!m_busy);
    m_submit->setText(m_busy ? QString() : QStringLiteral("Vérifier et brancher"));
    m_submit->setIcon(m_busy ? icons::icon(QStringLiteral("hourglass_empty"), Qt::white, 18) : QIcon());
}

// Checks the fields, sends the request, then either shows the error in the form or closes the
// sheet and reports in the window. On failure the fields keep their contents so the user can
// correct them and try again.
QCoro::Task<void> SocialAccountForm::valider()
{
    // The button is disabled while busy, but the method is public and can be called by other code,
    // so a second request is stopped here too.
    if (m_busy)
        co_return;
    const QString compteId = m_id->text().trimmed();
    const QString token = m_token->text().trimmed();
    // Both values are trimmed first, so a field holding just spaces counts as empty. This check
    // runs before m_busy is set, and the button stays usable.
    if (compteId.isEmpty() || token.isEmpty()) {
        m_error = QStringLiteral("Les deux champs sont nécessaires.");
        refresh();
        co_return;
    }
    // The three copies serve the code after the sheet is closed, when the form and its members may
    // no longer exist.
    const data::SocialRepository repository = m_repository;
    const SocialNetwork network = m_network;
    const QPointer<QWidget> messenger = m_messenger;
    // Cleared again on failure but left set on success, so the form cannot be submitted twice
    // while its sheet is closing.
    m_busy = true;
    m_error.clear();
    refresh();
    const Attempt<data::ConnexionSociale> result =
        co_await attempt(this, repository.connecter(compteId, network.key, token));
    if (!result) {
        m_busy = false;
        m_error = errorText(result.error());
        refresh();
        co_return;
    }
    // Closing with true is what makes formulaire() reload the accounts. The form can also live
    // outside a sheet, in which case there is nothing to close. From here on, members must not be
    // used.
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop(true);
    if (messenger) {
        // The account is connected in both branches; abonnee says whether comments will also
        // arrive. When the subscription failed, the message is a partial success with the server's
        // reason, and the reloaded card shows the missing subscription in orange.
        if (result->abonnee)
            SnackBar::success(messenger, network.label + QStringLiteral(" branché : « ") + result->nom +
                                             QStringLiteral(" » ✅"));
        else
            SnackBar::partial(messenger, QStringLiteral("« ") + result->nom +
                                             QStringLiteral(" » branché, mais l'abonnement a échoué — ") +
                                             result->raison);
    }
}

} // namespace zerya::ui::settings
