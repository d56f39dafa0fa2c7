/*
 * Shows an administrator the web pages the agent may consult and lets them add, edit, switch off,
 * reread or delete them. The constructor either stops at a refusal text or opens a repository and
 * listens to it. Each list received goes to showPages, which rebuilds the rows from scratch. Taps
 * and menu entries start coroutines that write to the repository and never touch the list
 * themselves, so a change reaches the screen only when the subscription delivers a new list. After
 * a wait, each coroutine checks that the screen still exists before using it.
 */
#include "agent/ui/ai_web_pages_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::WebPage;

// Heads the log lines of this screen, so that its failures can be found together.
const char kWebPagesTag[] = "[PAGES WEB]";

// Replaces the whole list when the screen may not be used. The object name tells one refusal from
// the other.
QLabel* webPagesCentred(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// A fetch error wins over the character count, so a page that was read once and then failed shows
// the error. Without an error, 0 characters gives "Pas encore consultée" and 1200 gives "1200
// caractères lus".
QString webPagesState(const WebPage& page)
{
    if (!page.fetchError.isEmpty())
        return QStringLiteral("⚠ ") + page.fetchError;
    if (page.cachedChars < 1)
        return QStringLiteral("Pas encore consultée");
    return QStringLiteral("%1 caractères lus").arg(page.cachedChars);
}

// Carries the texts from the form to editer, which reads them once the sheet has closed. They stay
// empty unless the save button accepts the input.
struct WebPagesTyped {
    QString label;
    QString url;
    QString description;
};

// The sheet's content; it closes with true once the texts pass.
QWidget* webPagesForm(ZeryaSheet& sheet, const std::optional<WebPage>& page, std::shared_ptr<WebPagesTyped> typed)
{
    auto* content = new QWidget(&sheet);
    content->setObjectName(QStringLiteral("webPageForm"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, theme::space::l);
    layout->setSpacing(theme::space::xs);
    // The presence of a page decides the mode: with one, the title says it is being modified and
    // the fields start filled; without one, they start empty.
    layout->addWidget(new SheetHeader(page ? QStringLiteral("Modifier la page") : QStringLiteral("Nouvelle page"), {},
                                      {}, SheetHeader::standardInsets(), content));
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, 0);
    fields->setSpacing(theme::space::xs);
    layout->addLayout(fields);

    fields->addWidget(sheetCaption(QStringLiteral("Titre"), content));
    auto* label = new QLineEdit(page ? page->label : QString(), content);
    label->setObjectName(QStringLiteral("webPageLabel"));
    label->setPlaceholderText(QStringLiteral("Guide Brevlo pour les écoles"));
    fields->addWidget(label);
    fields->addWidget(sheetHint(QStringLiteral("C'est le nom que l'agent désigne. Qu'il soit parlant."), content));
    fields->addSpacing(theme::space::s);

    fields->addWidget(sheetCaption(QStringLiteral("Adresse"), content));
    auto* url = new QLineEdit(page ? page->url : QString(), content);
    url->setObjectName(QStringLiteral("webPageUrl"));
    url->setPlaceholderText(QStringLiteral("https://www.exemple.com/fonctionnalites/ecoles"));
    // These are hints for on-screen keyboards and filter nothing, so the address is still checked
    // when saving.
    url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    fields->addWidget(url);
    auto* error = new QLabel(content);
    error->setObjectName(QStringLiteral("webPageError"));
    error->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(error, theme::TextRole::error);
    // A hidden widget takes no room in the layout, so the form grows only once a text is refused.
    error->hide();
    fields->addWidget(error);
    // textEdited fires for the user's typing and not for setText, so the message goes away as soon
    // as the address is being corrected.
    QObject::connect(url, &QLineEdit::textEdited, error, [error] { error->hide(); });
    fields->addSpacing(theme::space::s);

    fields->addWidget(sheetCaption(QStringLiteral("À quoi sert cette page"), content));
    auto* description = new QPlainTextEdit(page ? page->description : QString(), content);
    description->setObjectName(QStringLiteral("webPageDescription"));
    description->setPlaceholderText(QStringLiteral("Fonctionnalités, frais scolaires, reçus, paie"));
    // Tab moves on to the save button instead of inserting a tab character in the description.
    description->setTabChangesFocus(true);
    // Room for two lines of text plus the frame and the document margin on both sides. With a line
    // spacing of 16, a frame of 1 and a margin of 4, that is 32 + 2 + 8 = 42, plus the small extra
    // space.
    description->setFixedHeight(2 * description->fontMetrics().lineSpacing() + 2 * description->frameWidth() +
                                int(2 * description->document()->documentMargin()) + theme::space::xs);
    fields->addWidget(description);
    fields->addWidget(sheetHint(
        QStringLiteral("Une ligne. Sans elle, l'agent doit deviner ce qu'il y a derrière le titre."), content));
    fields->addSpacing(theme::space::m);

    auto* save = new QPushButton(QStringLiteral("Enregistrer"), content);
    save->setObjectName(QStringLiteral("webPageSave"));
    theme::ZeryaTheme::makeFilled(save);
    fields->addWidget(save);
    layout->addStretch(1);
    // The title is tested first, then the address, so one message shows at a time. A refusal
    // returns before anything is written to typed and leaves the sheet open. The content widget is
    // the connection's context, so the captured field pointers are not used after the form is
    // destroyed.
    QObject::connect(save, &QPushButton::clicked, content, [&sheet, label, url, description, error, typed] {
        std::optional<QString> refused;
        if (label->text().trimmed().isEmpty())
            refused = QStringLiteral("Donnez d'abord un titre à la page.");
        else
            refused = WebPage::valider(url->text());
        if (refused) {
            error->setText(*refused);
            error->show();
            return;
        }
        // The texts must be copied before the pop, since editer reads them after the sheet has
        // answered. They are passed on as typed: the trim above serves only to refuse a blank
        // title.
        typed->label = label->text();
        typed->url = url->text();
        typed->description = description->toPlainText();
        sheet.pop(true);
    });
    // Focus asked for before the form is visible is kept by Qt and given when it appears.
    label->setFocus();
    return content;
}

} // namespace

// The checks run in order: workspace, then role, then the list. Both refusals return before the
// repository is created, which is why each coroutine below first tests m_repository. Read m_deps
// here and not deps, which has been moved from.
AiWebPagesScreen::AiWebPagesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("aiWebPagesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Pages du site"), {}, nullptr, m_deps.showBack, this);
    // An empty std::function must not be connected: calling it would throw when the back button is
    // pressed.
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    if (tenantId.isEmpty()) {
        root->addWidget(webPagesCentred(texts::aucuneEntreprise(), this, QStringLiteral("webPagesNoWorkspace")), 1);
        return;
    }
    // Reading the user without a test relies on the check above: a non-empty tenant id can only
    // come from a user that is present.
    if (!m_deps.user->isAdmin()) {
        root->addWidget(webPagesCentred(QStringLiteral("Accès refusé : réservé à l'administrateur."), this,
                                        QStringLiteral("webPagesRefused")),
                        1);
        return;
    }
    // A document store given by the caller takes precedence; the process-wide one only fills the
    // gap. This has to come before the repository is built from it.
    if (!m_deps.documents)
        m_deps.documents = cloud::cloudServices().documents;
    m_repository.emplace(tenantId, m_deps.documents);

    // The stack comes with a loading page, which stays in front until showPages brings the list
    // forward. The grid of the same body holds the floating button above the list.
    const PageBody body = pageBody(this, QStringLiteral("webPagesLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lines = new QWidget(scroll);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, theme::space::fabRoom); // room for the floating button
    m_lines->setSpacing(0);
    scroll->setWidget(readableColumn(lines, scroll));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    auto* add = new QPushButton(icons::icon(u"add", Qt::white, 20), QStringLiteral("Ajouter une page"), this);
    add->setObjectName(QStringLiteral("webPagesAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(body.grid, add);
    // A QCoro task starts at once and keeps running when its handle is dropped, so the returned
    // task needs no owner.
    connect(add, &QPushButton::clicked, this, [this] { editer(std::nullopt); });

    // The listener holds a guarded pointer rather than this, so a list delivered after the screen
    // is destroyed is ignored. A read error is only logged, and rows already shown stay in place.
    const QPointer<AiWebPagesScreen> self(this);
    m_subscription = m_repository->watch().listen(
        [self](const QList<WebPage>& pages) {
            if (self)
                self->showPages(pages);
        },
        [](std::exception_ptr error) { zlog(kWebPagesTag, QStringLiteral("pages illisibles : ") + errorText(error)); });
}

AiWebPagesScreen::~AiWebPagesScreen() = default;

// Runs for every list delivered, including those caused by the screen's own writes. It keeps
// nothing of the old rows, so no pointer to a row widget may be stored across calls.
void AiWebPagesScreen::showPages(const QList<WebPage>& pages)
{
    // The copy is kept because editer compares its size with the page limit.
    m_pages = pages;
    m_loaded = true;
    clearLayout(m_lines);
    // The layout's parent widget is the scrolled content. The new labels and rows belong to it,
    // not to the screen.
    QWidget* parent = m_lines->parentWidget();

    auto* intro = new QLabel(
        QStringLiteral("L'agent consulte ces pages quand sa base de connaissance ne suffit pas, avant de proposer un "
                       "conseiller. Il en résume le contenu avec ses mots.\n\nDonnez un titre parlant et une ligne "
                       "« à quoi ça sert » : c'est ce que l'agent lit pour choisir. Vous pourrez ensuite écrire vos "
                       "consignes en français dans le document de connaissance, sans citer d'adresse."),
        parent);
    intro->setObjectName(QStringLiteral("webPagesIntro"));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
                             .arg(theme::css(theme::brandRed(0.07)))
                             .arg(theme::radius::m)
                             .arg(theme::space::m));
    auto* introHolder = new QWidget(parent);
    auto* introLayout = new QVBoxLayout(introHolder);
    introLayout->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    introLayout->addWidget(intro);
    m_lines->addWidget(introHolder);

    if (m_pages.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Aucune page. Ajoutez celles que vos clients consultent : "
                                                "fonctionnalités par secteur, guide d'utilisation, page tarifs."),
                                 parent);
        empty->setObjectName(QStringLiteral("webPagesEmpty"));
        empty->setWordWrap(true);
        empty->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, 0);
        theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
        m_lines->addWidget(empty);
    }
    // The divider goes before each row but the first: 3 pages get 2 dividers, and none trails the
    // last row.
    bool first = true;
    for (const WebPage& page : m_pages) {
        if (!first)
            m_lines->addWidget(theme::ZeryaTheme::divider(parent));
        first = false;
        m_lines->addWidget(row(page, parent));
    }
    // Takes the leftover height, so a short list stays at the top.
    m_lines->addStretch(1);
    // On the first delivery this replaces the loading page; later it changes nothing. The signal
    // comes last, when the rows are in place.
    m_stack->setCurrentWidget(m_listPage);
    emit listShown();
}

// The lambdas copy the page or its id, because the list it comes from is replaced at the next
// delivery while a row's actions may still be running.
QWidget* AiWebPagesScreen::row(const WebPage& page, QWidget* parent)
{
    auto* line = new TapFrame(parent);
    line->setObjectName(QStringLiteral("webPageRow"));
    line->setProperty("pageId", page.id);
    line->setCursor(Qt::PointingHandCursor);
    line->onTap = [this, page] { editer(page); };
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    layout->setSpacing(theme::space::m);

    constexpr int kBadge = 40;
    // Colour and icon tell two separate things: the tint shows whether the page is enabled, the
    // icon whether its last fetch failed. A disabled page with an error gets a grey broken link.
    const QColor tint = page.enabled ? theme::brandRed() : theme::neutralGrey();
    auto* badge = new QLabel(line);
    badge->setObjectName(QStringLiteral("webPageBadge"));
    badge->setFixedSize(kBadge, kBadge);
    badge->setAlignment(Qt::AlignCenter);
    badge->setProperty("broken", !page.fetchError.isEmpty());
    badge->setPixmap(icons::pixmap(page.fetchError.isEmpty() ? u"public" : u"link_off", tint, 22));
    // The background is the tint at 15 % opacity. A radius of 40 / 2 = 20 turns the 40 pixel
    // square into a disc.
    QColor behind = tint;
    behind.setAlphaF(0.15);
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(theme::css(behind)).arg(kBadge / 2));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    // The form refuses a blank title, but a stored page may still lack one, and the row needs
    // something readable.
    auto* title = new QLabel(page.label.isEmpty() ? QStringLiteral("(sans titre)") : page.label, line);
    title->setObjectName(QStringLiteral("webPageTitle"));
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    font.setStrikeOut(!page.enabled);
    title->setFont(font);
    texts->addWidget(title);
    if (!page.description.isEmpty()) {
        auto* description = new QLabel(page.description, line);
        description->setObjectName(QStringLiteral("webPageDescriptionLine"));
        theme::ZeryaTheme::setTextRole(description, theme::TextRole::hint);
        texts->addWidget(description);
    }
    auto* state = new QLabel(page.url + QStringLiteral("  ·  ") + webPagesState(page), line);
    state->setObjectName(QStringLiteral("webPageState"));
    // QLabel guesses the format by default. Plain text shows the address and the fetch error
    // literally, even when they contain tags.
    state->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(state, page.fetchError.isEmpty() ? theme::TextRole::hint : theme::TextRole::error);
    texts->addWidget(state);
    layout->addLayout(texts, 1);

    auto* more = new QToolButton(line);
    more->setObjectName(QStringLiteral("webPageMenu"));
    more->setAutoRaise(true);
    // The button has no action of its own, so a single press opens the menu. The style sheet below
    // hides the arrow Qt would draw beside the icon.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    more->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().hint, 20));
    auto* menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("webPageMenuList"));
    menu->addAction(QStringLiteral("Modifier"), this, [this, page] { editer(page); });
    // The entry names the state the page will move to, the opposite of the one shown.
    menu->addAction(page.enabled ? QStringLiteral("Désactiver") : QStringLiteral("Activer"), this,
                    [this, page] { basculer(page); });
    // Rereading and deleting need only the id, whereas editing and switching write the whole page
    // back.
    const QString id = page.id;
    menu->addAction(QStringLiteral("Forcer une relecture"), this, [this, id] { relire(id); });
    menu->addAction(QStringLiteral("Supprimer"), this, [this, id] { supprimer(id); });
    more->setMenu(menu);
    layout->addWidget(more, 0, Qt::AlignVCenter);
    return line;
}

// Without a page it creates one, with a page it edits it. The argument is taken by value because
// the coroutine outlives the click, and the row it came from may be rebuilt in the meantime.
// formClosed follows a refusal, a cancel, a save and a failed save alike.
QCoro::Task<void> AiWebPagesScreen::editer(std::optional<WebPage> page)
{
    if (!m_repository)
        co_return;
    QPointer<AiWebPagesScreen> self(this);
    // Only additions are limited: in a full library, existing pages can still be edited.
    if (!page && m_pages.size() >= WebPage::kMaxPages) {
        SnackBar::failure(this, QStringLiteral("Bibliothèque pleine (30 pages). Au-delà, la liste proposée à "
                                               "l'agent devient plus longue que ses réponses."));
        emit formClosed();
        co_return;
    }
    // Shared between this coroutine and the form, so the texts survive the sheet that collected
    // them.
    const auto typed = std::make_shared<WebPagesTyped>();
    const std::optional<WebPage> edited = page;
    SheetBuilder builder = [edited, typed](ZeryaSheet& sheet) { return webPagesForm(sheet, edited, typed); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the header has its own cross
    const QVariant answer = co_await showZeryaSheet(this, std::move(builder), options);
    // The sheet can stay open for a long time and the screen may vanish meanwhile, so this must
    // precede any use of members or signals.
    endIfGone(self);
    // Only the form's pop(true) counts as a save. An invalid or false answer is a cancel and
    // writes nothing.
    if (!answer.isValid() || !answer.toBool()) {
        emit formClosed();
        co_return;
    }
    // Starting from the existing page keeps the fields the form does not show, such as the id and
    // the enabled flag.
    WebPage saved = page.value_or(WebPage());
    saved.label = typed->label;
    saved.url = typed->url;
    saved.description = typed->description;
    // Trimmed addresses are compared, so an added trailing space does not count as a move. A new
    // page never does, as it has no earlier address.
    const bool moved = page && page->url.trimmed() != typed->url.trimmed();
    // The coroutine works on its own copy, so the calls do not depend on the screen's member while
    // they are suspended.
    const data::WebPageRepository repository = *m_repository;
    std::exception_ptr error;
    try {
        // The save comes first because it returns the id the cache call needs. If it throws, the
        // cache is left alone.
        const QString id = co_await repository.save(saved);
        if (moved)
            co_await repository.invalidateCache(id);
    } catch (...) {
        // The error is held until the screen is known to exist, since the message is shown on it.
        error = std::current_exception();
    }
    endIfGone(self);
    if (error)
        SnackBar::failure(this, QStringLiteral("Enregistrement impossible : ") + failureText(error));
    emit formClosed();
}

// Writes back the page as the row showed it, with the enabled flag reversed. A failure is logged
// without a message, and the row keeps its look because no new list arrives.
QCoro::Task<void> AiWebPagesScreen::basculer(WebPage page)
{
    if (!m_repository)
        co_return;
    QPointer<AiWebPagesScreen> self(this);
    const data::WebPageRepository repository = *m_repository;
    try {
        co_await repository.save(page.copyWith(!page.enabled));
    } catch (...) {
        zlog(kWebPagesTag, QStringLiteral("bascule impossible : ") + errorText(std::current_exception()));
    }
    // Checked on success and failure alike, so writeFinished reports that the attempt ended, not
    // that it worked.
    endIfGone(self);
    emit writeFinished();
}

// Fetches nothing itself: it drops what was cached for this page, and the message tells the user
// that the reading comes with the agent's next consultation.
QCoro::Task<void> AiWebPagesScreen::relire(QString id)
{
    if (!m_repository)
        co_return;
    QPointer<AiWebPagesScreen> self(this);
    const data::WebPageRepository repository = *m_repository;
    // Set only after the call returns, so the confirmation is never shown for a failure.
    bool done = false;
    try {
        co_await repository.invalidateCache(id);
        done = true;
    } catch (...) {
        zlog(kWebPagesTag, QStringLiteral("relecture impossible : ") + errorText(std::current_exception()));
    }
    endIfGone(self);
    if (done)
        SnackBar::showMessage(this, QStringLiteral("Elle sera relue à la prochaine consultation de l'agent."));
    emit writeFinished();
}

// The row is not removed here. It disappears when the subscription delivers the list without this
// page, so after a failure it simply stays.
QCoro::Task<void> AiWebPagesScreen::supprimer(QString id)
{
    if (!m_repository)
        co_return;
    QPointer<AiWebPagesScreen> self(this);
    const data::WebPageRepository repository = *m_repository;
    try {
        co_await repository.remove(id);
    } catch (...) {
        zlog(kWebPagesTag, QStringLiteral("suppression impossible : ") + errorText(std::current_exception()));
    }
    endIfGone(self);
    emit writeFinished();
}

} // namespace zerya::ui
