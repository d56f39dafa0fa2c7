/*
 * Shows the quick replies as a searchable list and lets the user create, edit and delete them. The
 * repository's watch feeds showReplies(), which stores the list, starts the checks of attached
 * files and redraws; the search field and the finished checks redraw from that same stored list.
 * The form lives in a sheet whose state is shared with the save coroutine, so a save can end after
 * the sheet has closed. Saving and deleting do not edit the list themselves: the lines change when
 * the watch delivers again.
 */
#include "automations/ui/quick_replies_screen.h"

#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::AutoMediaType;
using models::AutoMessageContent;
using models::QuickReply;

const char kQuickRepliesTag[] = "[REPONSES RAPIDES]";
const QColor kMissingOrange = theme::warningOrange();

// The icon the composer's "/" menu gives the same quick reply.
QString quickReplyIconName(const AutoMessageContent& content)
{
    // The kind wins over the attachment: a message with buttons and an image gets "smart_button",
    // not "image". The media type decides only for the other kinds.
    if (content.kind == models::AutoMessageKind::Buttons)
        return QStringLiteral("smart_button");
    if (content.kind == models::AutoMessageKind::List)
        return QStringLiteral("list");
    switch (content.mediaType) {
    case AutoMediaType::Image:
        return QStringLiteral("image");
    case AutoMediaType::Audio:
        return QStringLiteral("mic");
    case AutoMediaType::Video:
        return QStringLiteral("videocam");
    case AutoMediaType::Document:
        return QStringLiteral("description");
    case AutoMediaType::None:
        // Without an attachment the icon falls through to the plain "bolt" below.
        break;
    }
    return QStringLiteral("bolt");
}

QLabel* quickCentredText(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Only what a shortcut may hold: [a-z0-9_]; anything else typed or pasted is dropped.
QString quickShortcutChars(const QString& text)
{
    // Characters are dropped, not converted: "Tarifs 2!" becomes "arifs2", because the capital,
    // the space and the exclamation mark are all outside the allowed set.
    QString out;
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            out += c;
    return out;
}

QString quickExpandHelp(bool on, const QString& shortcut)
{
    if (!on)
        return QStringLiteral("Désactivé : le raccourci ne s'obtient que par le menu « / ».");
    // While the field is blank the sentence uses "bbb" as a sample, so that it still reads as an
    // example.
    const QString shown = shortcut.trimmed().isEmpty() ? QStringLiteral("bbb") : shortcut.trimmed();
    return QStringLiteral("Taper « ") + shown +
           QStringLiteral(" » SEUL dans la zone de saisie le remplace aussitôt par ce message. Au milieu d'une phrase, "
                          "rien ne se passe.");
}

// Shared by the form's signal handlers and the save coroutine through a shared_ptr. The widgets
// are held by QPointer because the sheet can close during a save: they then read as null while the
// content and the flags stay usable. The state owns no widget, so handlers that hold it do not
// form a cycle.
struct QuickFormState {
    AutoMessageContent content;
    bool expand = false;
    // An upload only blocks the save button, while a save also replaces the button's label with
    // the ring.
    bool uploading = false;
    bool saving = false;
    QPointer<QLineEdit> shortcut;
    QPointer<QPushButton> save;
    QPointer<ProgressRing> ring;
    QPointer<ZeryaSheet> sheet;

    // Called after each change of the two flags, as nothing else updates the button. It does
    // nothing for widgets that are already gone.
    void refreshSave() const
    {
        if (save)
            save->setEnabled(!saving && !uploading);
        // The label is emptied during a save because the ring sits in the middle of the same
        // button.
        if (save)
            save->setText(saving ? QString() : QStringLiteral("Enregistrer"));
        if (ring)
            ring->setVisible(saving);
    }
};

// The form writes itself: a refused shortcut keeps it open.
QCoro::Task<void> quickSaveForm(std::shared_ptr<QuickFormState> state, data::QuickReplyRepository repository,
                            std::optional<QString> editingId, QPointer<QuickRepliesScreen> screen)
{
    QWidget* form = state->sheet ? state->sheet->content() : nullptr;
    // The field's own filter acts only on edits, so the text is trimmed and lower-cased here
    // before it is tested and stored.
    const QString shortcut = state->shortcut ? state->shortcut->text().trimmed().toLower() : QString();
    // A missing shortcut is reported before an invalid content. For the content, the message
    // depends on the kind: a simple one needs a text or a file, one with options needs a text and
    // at least one option.
    if (shortcut.isEmpty() || !state->content.isValid()) {
        SnackBar::failure(form, shortcut.isEmpty() ? QStringLiteral("Raccourci requis.")
                                : state->content.isSimple()
                                    ? QStringLiteral("Ajoutez un texte ou un fichier.")
                                    : QStringLiteral("Un message à options exige un texte et au moins une option."));
        // saveFinished is emitted on this early exit as well, so a waiter is released whatever the
        // outcome.
        if (screen)
            emit screen->saveFinished();
        co_return;
    }
    // Disables the button before the first await, so a second click cannot start another save
    // meanwhile.
    state->saving = true;
    state->refreshSave();
    bool failed = false;
    try {
        // The id of the reply being edited goes with the question, so that keeping its own
        // shortcut can be told apart from taking another reply's.
        const bool taken = co_await repository.shortcutTaken(shortcut, editingId);
        if (taken) {
            if (state->sheet)
                SnackBar::failure(state->sheet->content(), QStringLiteral("Ce raccourci est déjà utilisé."));
        } else {
            // An absent editingId means a new quick reply; otherwise the one with that id is
            // saved.
            co_await repository.save(state->content, state->expand, editingId, shortcut);
            // The sheet closes only after the write has succeeded. It may have been closed by hand
            // during the await, hence the test.
            if (state->sheet)
                state->sheet->pop(true);
        }
    } catch (const std::exception& e) {
        // Both handlers only log and set the flag, so the user gets one same message below for
        // either sort of exception.
        failed = true;
        zlog(kQuickRepliesTag, QStringLiteral("enregistrement refusé : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        failed = true;
        zlog(kQuickRepliesTag, QStringLiteral("enregistrement refusé"));
    }
    if (failed && state->sheet)
        SnackBar::failure(state->sheet->content(), QStringLiteral("Échec de l'enregistrement."));
    // Reached after success, refusal and failure alike, so a form that stays open can be saved
    // again.
    state->saving = false;
    state->refreshSave();
    if (screen)
        emit screen->saveFinished();
}


} // namespace

QuickRepliesScreen::QuickRepliesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("quickRepliesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Réponses rapides"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    // Without a workspace the page is this text alone. Neither the repository nor the stack is set
    // up, which is why openForm() and confirmDelete() test the first and redraw() the second.
    if (!m_deps.tenantId || m_deps.tenantId->isEmpty()) {
        root->addWidget(quickCentredText(ui::texts::aucuneEntreprise(), this, QStringLiteral("quickNoWorkspace")),
                        1);
        return;
    }
    m_repository.emplace(*m_deps.tenantId, m_deps.documents);

    // The stack keeps the page pageBody() gave it until the first delivery, since redraw() returns
    // early before that.
    const PageBody body = pageBody(this, QStringLiteral("quickLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);

    m_emptyPage = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(quickCentredText(
        QStringLiteral("Aucune réponse rapide.\nCréez-en une : tapez « / » dans une discussion pour l'envoyer en deux "
                       "caractères."),
        m_emptyPage, QStringLiteral("quickEmpty")));
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    m_listPage = new QWidget(m_stack);
    auto* listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_search = new ZeryaSearchField(
        [this](const QString& text) {
            // Stored trimmed and in lower case because matches() lowers only the reply's side of
            // the comparison.
            m_query = text.trimmed().toLower();
            redraw();
        },
        QStringLiteral("Chercher un raccourci ou un mot du message…"), ZeryaSearchField::standardInsets(), {},
        m_listPage);
    m_search->setObjectName(QStringLiteral("quickSearch"));
    listLayout->addWidget(m_search);
    auto* scroll = new QScrollArea(m_listPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lines = new QWidget(scroll);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, theme::space::fabRoom); // room for the floating button
    m_lines->setSpacing(0);
    scroll->setWidget(readableColumn(lines, scroll));
    listLayout->addWidget(scroll, 1);
    m_stack->addWidget(m_listPage);

    // Placed through the body's grid rather than in a page of the stack, so the button does not
    // depend on which page is shown.
    auto* add = new QPushButton(icons::icon(QStringLiteral("add"), Qt::white, 20), QStringLiteral("Nouvelle"), this);
    add->setObjectName(QStringLiteral("quickAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(body.grid, add);
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    const QPointer<QuickRepliesScreen> self(this);
    // The subscription starts last, once the pages and the layout that redraw() fills exist.
    m_subscription = m_repository->watch().listen(
        [self](const QList<QuickReply>& replies) {
            if (self)
                self->showReplies(replies);
        },
        [](std::exception_ptr error) {
            // Rethrowing is the way to get at the message inside an exception_ptr. The error is
            // only logged; the stored list and the current page stay as they are.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                zlog(kQuickRepliesTag, QStringLiteral("liste indisponible : ") + QString::fromUtf8(e.what()));
            } catch (...) {
                zlog(kQuickRepliesTag, QStringLiteral("liste indisponible"));
            }
        });
}

QuickRepliesScreen::~QuickRepliesScreen() = default;

bool QuickRepliesScreen::matches(const QuickReply& reply, const QString& query)
{
    // The query must already be in lower case. Shortcut and text are joined with a space so that
    // the end of one and the start of the other do not form a false match: "ab" and "cd" give "ab
    // cd", which does not contain "bc". An empty query keeps everything.
    if (query.isEmpty())
        return true;
    return (reply.shortcut + QLatin1Char(' ') + reply.content.text).toLower().contains(query);
}

void QuickRepliesScreen::showReplies(const QList<QuickReply>& replies)
{
    m_replies = replies;
    // Separates "nothing delivered yet" from "delivered and empty", which redraw() shows as
    // different pages.
    m_loaded = true;
    // The checks run on their own and are not awaited, so the list does not wait for them; one
    // that finds a file missing redraws later.
    checkFiles(replies);
    redraw();
}

void QuickRepliesScreen::checkFiles(const QList<QuickReply>& replies)
{
    for (const QuickReply& reply : replies) {
        const QString url = reply.content.mediaUrl.value_or(QString());
        // Each address is looked up once for the life of the screen. Two replies sharing a file
        // start one check, and later deliveries of the same list start none.
        if (url.isEmpty() || m_lookedUp.contains(url))
            continue;
        // Marked before the check starts, not when it ends, so that a delivery arriving in between
        // does not start a second one.
        m_lookedUp.insert(url);
        lookUp(url);
    }
}

QCoro::Task<void> QuickRepliesScreen::lookUp(QString url)
{
    // The hook replaces the storage service when it is set.
    QCoro::Task<std::optional<bool>> probe =
        m_deps.mediaExists ? m_deps.mediaExists(url) : services::mediaExiste(url);
    const Attempt<std::optional<bool>> exists = co_await attempt(this, std::move(probe));
    // Unknown on a failure: the quick reply shows as usual.
    if (!exists || *exists != std::optional<bool>(false))
        co_return;
    // Recorded by address, not by reply: a reply given a file at another address shows normally
    // again, and replies sharing the missing file are all marked.
    m_missing.insert(url);
    redraw();
}

void QuickRepliesScreen::redraw()
{
    if (!m_loaded || !m_stack)
        return;
    // Tested before the search is applied: an empty list gets its own page, while a list with no
    // match keeps the search field in view.
    if (m_replies.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    // takeAt() hands over the layout item, which must be deleted here. Its widget is hidden at
    // once because deleteLater() frees it only on a later turn of the event loop, and until then
    // it would still be drawn under the new lines. The final stretch has no widget and loses only
    // its item.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget* parent = m_lines->parentWidget();
    bool any = false;
    for (const QuickReply& reply : m_replies) {
        if (!matches(reply, m_query))
            continue;
        // A divider goes before each match except the first, so three matches get two dividers and
        // none trails at the end.
        if (any) {
            auto* divider = new QFrame(parent);
            divider->setFrameShape(QFrame::HLine);
            theme::ZeryaTheme::styleWith(divider, [](const theme::ThemeData& t) {
                return QStringLiteral("color: %1;").arg(theme::css(t.divider));
            });
            m_lines->addWidget(divider);
        }
        any = true;
        m_lines->addWidget(lineFor(reply, parent));
    }
    // The text shows m_query, so the words appear trimmed and in lower case, not exactly as typed.
    if (!any) {
        auto* none = quickCentredText(QStringLiteral("Aucune réponse rapide ne correspond à « ") + m_query +
                                          QStringLiteral(" »."),
                                      parent, QStringLiteral("quickNoMatch"));
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        none->setStyleSheet(QStringLiteral("padding: %1px;").arg(theme::space::xl));
        m_lines->addWidget(none);
    }
    // Keeps a short list at the top. It is taken out with the other items on the next redraw.
    m_lines->addStretch(1);
    m_stack->setCurrentWidget(m_listPage);
}

QWidget* QuickRepliesScreen::lineFor(const QuickReply& reply, QWidget* parent)
{
    // True only for a reply that has an address and whose check answered that the file does not
    // exist. While the check is running the line looks normal.
    const bool missing = reply.content.mediaUrl && m_missing.contains(*reply.content.mediaUrl);
    auto* line = new TapFrame(parent);
    line->setObjectName(QStringLiteral("quickLine"));
    // All lines share one object name; this property tells them apart.
    line->setProperty("shortcut", reply.shortcut);
    line->setCursor(Qt::PointingHandCursor);
    // The reply is captured by value because m_replies may be replaced while the line is still on
    // screen.
    line->onTap = [this, reply] { openForm(reply); };
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::m);

    auto* icon = new QLabel(line);
    icon->setObjectName(missing ? QStringLiteral("quickMissingIcon") : QStringLiteral("quickIcon"));
    const QIcon glyph = missing ? icons::icon(QStringLiteral("broken_image"), kMissingOrange, 24)
                                : icons::icon(quickReplyIconName(reply.content), theme::brandRed(), 24);
    icon->setPixmap(glyph.pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(QStringLiteral("/") + reply.shortcut, line);
    title->setObjectName(QStringLiteral("quickTitle"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    QLabel* subtitle = nullptr;
    // The warning takes the place of the preview and may wrap freely, whereas the preview below is
    // limited in height.
    if (missing) {
        subtitle = new QLabel(QStringLiteral("Fichier joint introuvable — WhatsApp refusera d'envoyer ce message. Ouvrez "
                                             "pour le remettre."),
                              line);
        theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::warning);
        subtitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
        subtitle->setWordWrap(true);
    } else {
        // Two lines at most, cut with an ellipsis.
        const QString preview = reply.preview();
        const QFontMetrics metrics(line->font());
        // Two lines of about 420 pixels, so 840 in all. The real width may differ, so the maximum
        // height below also holds the label to two lines: with a line spacing of 16 it is 16 × 2 +
        // 2 = 34 pixels.
        const int width = 2 * 420;
        // Line breaks become spaces so that the text is measured and cut as a single run. The
        // replacement works on a copy, which leaves the tooltip with the original breaks.
        subtitle = new QLabel(metrics.elidedText(QString(preview).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                 Qt::ElideRight, width),
                              line);
        subtitle->setWordWrap(true);
        subtitle->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        subtitle->setToolTip(preview);
    }
    subtitle->setObjectName(QStringLiteral("quickSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* edit = new QToolButton(line);
    edit->setObjectName(QStringLiteral("quickEdit"));
    edit->setToolTip(QStringLiteral("Modifier"));
    edit->setAutoRaise(true);
    // The icon takes the theme's primary colour, so it goes through follow() to be set again; the
    // delete icon has a fixed colour.
    theme::ZeryaTheme::follow(
        edit, [edit] { edit->setIcon(icons::icon(QStringLiteral("edit"), theme::ZeryaTheme::current().primary, 20)); });
    connect(edit, &QToolButton::clicked, this, [this, reply] { openForm(reply); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    // Other users get no delete button, and confirmDelete() checks the right again.
    if (m_deps.isAdmin) {
        auto* remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("quickDelete"));
        remove->setToolTip(QStringLiteral("Supprimer"));
        remove->setAutoRaise(true);
        remove->setIcon(icons::icon(QStringLiteral("delete_outline"), theme::brandRed(), 20));
        connect(remove, &QToolButton::clicked, this, [this, reply] { confirmDelete(reply); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return line;
}

QCoro::Task<void> QuickRepliesScreen::openForm(std::optional<QuickReply> reply)
{
    if (!m_repository)
        co_return;
    QPointer<QuickRepliesScreen> self(this);
    // A new state for each opening, so nothing from an abandoned form comes back in the next one.
    auto state = std::make_shared<QuickFormState>();
    if (reply) {
        state->content = reply->content;
        state->expand = reply->expand;
    }
    // A copy for the save coroutine, which may still be running once the screen and its own
    // repository are gone.
    const data::QuickReplyRepository repository = *m_repository;
    const std::optional<QString> editingId = reply ? std::optional<QString>(reply->id) : std::nullopt;
    // The hooks come from outside, while the fields set below are this form's own and overwrite
    // whatever the hooks held. The workspace id can be read directly because a repository exists
    // only when there is one.
    AutoMessageForm::Options editor = m_deps.editorHooks;
    editor.initial = state->content;
    editor.tenantId = *m_deps.tenantId;
    editor.storageFolder = QStringLiteral("quick-replies");
    editor.placeholder = QStringLiteral("Message envoyé au client");
    editor.fallbackAgent.clear();
    const QString initialShortcut = reply ? reply->shortcut : QString();
    const bool editing = reply.has_value();

    // Everything is captured by value, so the builder and the handlers it creates do not rely on
    // this function's variables. The screen is held by a guarded pointer, used only to emit
    // saveFinished.
    const SheetBuilder builder = [state, editor, initialShortcut, editing, repository, editingId, self](ZeryaSheet& sheet) -> QWidget* {
        state->sheet = &sheet;
        // Opens at 85% of the window's height, within the range allowed below: a window 800 pixels
        // high gives 680.
        if (const QWidget* over = sheet.parentWidget())
            sheet.setInitialHeight(int(over->window()->height() * 0.85));
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("quickForm"));
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::m);
        auto* title = new QLabel(editing ? QStringLiteral("Modifier la réponse rapide")
                                         : QStringLiteral("Nouvelle réponse rapide"),
                                 form);
        title->setObjectName(QStringLiteral("quickFormTitle"));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);

        v->addWidget(new QLabel(QStringLiteral("Raccourci"), form));
        auto* shortcutRow = new QHBoxLayout;
        shortcutRow->addWidget(new QLabel(QStringLiteral("/"), form));
        // The text is set before textChanged is connected, so a stored shortcut is shown as it is
        // and filtered only at the first edit.
        auto* shortcut = new QLineEdit(initialShortcut, form);
        shortcut->setObjectName(QStringLiteral("quickFormShortcut"));
        shortcut->setPlaceholderText(QStringLiteral("ex. tarifs"));
        shortcutRow->addWidget(shortcut, 1);
        v->addLayout(shortcutRow);
        auto* help = new QLabel(QStringLiteral("Tapez « / » dans une discussion pour le retrouver."), form);
        theme::ZeryaTheme::setTextRole(help, theme::TextRole::hint);
        v->addWidget(help);
        state->shortcut = shortcut;

        auto* expandRow = new QHBoxLayout;
        auto* bolt = new QLabel(form);
        bolt->setPixmap(icons::icon(QStringLiteral("flash_on"), theme::brandRed(), 22).pixmap(22, 22));
        expandRow->addWidget(bolt, 0, Qt::AlignTop);
        auto* expandTexts = new QVBoxLayout;
        expandTexts->addWidget(new QLabel(QStringLiteral("Se déclencher sans la barre oblique"), form));
        auto* expandHelp = new QLabel(quickExpandHelp(state->expand, initialShortcut), form);
        expandHelp->setObjectName(QStringLiteral("quickFormExpandHelp"));
        expandHelp->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(expandHelp, theme::TextRole::hint);
        expandTexts->addWidget(expandHelp);
        expandRow->addLayout(expandTexts, 1);
        auto* expand = new ToggleSwitch(form);
        expand->setObjectName(QStringLiteral("quickFormExpand"));
        // Also set before its signal is connected, so filling the form does not run the handler.
        expand->setChecked(state->expand);
        expandRow->addWidget(expand, 0, Qt::AlignVCenter);
        v->addLayout(expandRow);

        // Filters as the user types and keeps the help text in step with the shortcut.
        QObject::connect(shortcut, &QLineEdit::textChanged, form, [state, shortcut, expandHelp](const QString& text) {
            const QString kept = quickShortcutChars(text);
            if (kept != text) {
                // setText() moves the cursor to the end, so its place is worked out first by
                // taking off the characters dropped. Typing "!" in the middle of "tarifs" gives
                // "tar!ifs" with the cursor at 4; one character goes, so it returns to 3. The
                // result can be negative when the dropped characters were after the cursor, hence
                // the lower bound of 0.
                const int cursor = shortcut->cursorPosition() - (text.size() - kept.size());
                shortcut->setText(kept); // re-enters with the kept text
                shortcut->setCursorPosition(std::max(0, cursor));
                // The nested call made by setText() has already updated the help text.
                return;
            }
            expandHelp->setText(quickExpandHelp(state->expand, kept));
        });
        QObject::connect(expand, &QCheckBox::toggled, form, [state, shortcut, expandHelp](bool on) {
            state->expand = on;
            expandHelp->setText(quickExpandHelp(on, shortcut->text()));
        });

        auto* editorWidget = new AutoMessageForm(editor, form);
        // The editor reports changes only, so until the first one the state keeps the content
        // copied from the reply, or an empty one for a new reply.
        QObject::connect(editorWidget, &AutoMessageForm::contentChanged, form,
                         [state](const AutoMessageContent& content) { state->content = content; });
        // Saving is blocked while a file is being sent, so the form is not saved with an upload
        // half done.
        QObject::connect(editorWidget, &AutoMessageForm::uploadingChanged, form, [state](bool on) {
            state->uploading = on;
            state->refreshSave();
        });
        v->addWidget(editorWidget);

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("quickFormSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A layout inside the button centres the ring over the place of the label.
        auto* saveLayout = new QHBoxLayout(save);
        saveLayout->setContentsMargins(0, 0, 0, 0);
        auto* ring = new ProgressRing(16, 2, save);
        ring->setColor(Qt::white);
        saveLayout->addWidget(ring, 0, Qt::AlignCenter);
        state->save = save;
        state->ring = ring;
        // Hides the ring and sets the label before the form is first shown.
        state->refreshSave();
        // The form is the connection's context, so clicks stop with it. The coroutine receives its
        // own copies and does not need the form to live on.
        QObject::connect(save, &QPushButton::clicked, form,
                         [state, repository, editingId, self] { quickSaveForm(state, repository, editingId, self); });
        v->addWidget(save);
        v->addStretch(1);
        return form;
    };
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // Fractions of the height between which the sheet can be resized: from half to 95%.
    options.heightRange = std::make_pair(0.5, 0.95);
    // The answer is not needed: quickSaveForm() has already written when it closes the sheet, and
    // the watch brings the new list.
    const QVariant answer = co_await showZeryaSheet(this, builder, options);
    Q_UNUSED(answer);
}

// The reply is taken by value because the line that asked for the deletion may be redrawn while
// the dialog is open.
QCoro::Task<void> QuickRepliesScreen::confirmDelete(QuickReply reply)
{
    if (!m_deps.isAdmin || !m_repository)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("quickDeleteDialog"),
                                  QStringLiteral("Supprimer /") + reply.shortcut + QStringLiteral(" ?"));
    auto* text = new QLabel(QStringLiteral("Le raccourci et son fichier joint seront définitivement effacés."), dialog);
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("quickDeleteCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("quickDeleteConfirm"), QStringLiteral("Supprimer"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    // Relies on alertDialog() giving the dialog a vertical layout; with another type this cast
    // would not be valid.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    const std::function<void(int)> nothingToRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, nothingToRead));
    // Cancelling ends here without deleteFinished, since no deletion was started.
    if (answer != QDialog::Accepted)
        co_return;
    const data::QuickReplyRepository repository = *m_repository;
    // The quick reply stays listed on failure: say so rather than leave the click unanswered.
    QCoro::Task<void> work = repository.remove(reply.id);
    co_await guarded(this, writeOrReport(this, std::move(work), QStringLiteral("La réponse rapide n'a pas pu être supprimée. Réessayez.")));
    // The line is not removed here: it leaves the list when the watch delivers one without this
    // reply.
    emit deleteFinished();
}

} // namespace zerya::ui
