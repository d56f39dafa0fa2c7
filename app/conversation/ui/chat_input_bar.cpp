/*
 * Runs the entry bar under a conversation: one of four stacked faces (blocked, window closed,
 * recording, composer) is shown, and typing, clicks and sheets become sends. The attachment, slash
 * query and open panels are members; code changes them, then calls refresh(), which redraws the
 * widgets from them and from the ComposerController. Edits of the field pass through onChanged(),
 * which may expand a shortcut or open the slash panel. Plain text leaves through the onSend
 * callback, while templates, attached content, voice notes and files go through the composer.
 */
#include "conversation/ui/chat_input_bar.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/message_text_parts.h"
#include "common/theme/zerya_theme.h"
#include "conversation/state/composer_controller.h"
#include "conversation/ui/composer_rules.h"
#include "inbox/state/chat_controller.h"
#include "store/drira_duda_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kFieldPadding = 4; // above and below the text of the message field


constexpr int kIconSize = 22;
constexpr int kMaxLines = 6;
constexpr int kSlashPanelMaxHeight = 260;

// The face's top layout is a QVBoxLayout holding the icon and text row. build() relies on that
// type when it adds a button row under the locked face's text, so changing the layout here means
// changing the cast there.
QWidget* explanationFace(QWidget* parent, const QString& iconName, const QString& objectName, const QString& text)
{
    auto* face = new QWidget(parent);
    face->setObjectName(objectName);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* icon = new QLabel(face);
    theme::ZeryaTheme::follow(icon, [icon, iconName] {
        icons::setGlyph(icon, iconName, theme::ZeryaTheme::current().hint, kIconSize);
    });
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, face);
    label->setObjectName(objectName + QStringLiteral("Text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    return face;
}

QToolButton* roundButton(QWidget* parent, const QString& objectName, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kIconSize, kIconSize));
    // A click must not take the focus from the message field, or the caret would leave the text
    // being written.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A template with the shortcut "promo" is titled "/promo"; with a missing or empty shortcut its
// name is used.
QString templateTitle(const data::SlashTemplate& t)
{
    return t.shortcut && !t.shortcut->isEmpty() ? QStringLiteral("/") + *t.shortcut : t.name;
}

// For the body "Bonjour {{1}}" with one variable this gives "Modèle · Bonjour {{1}} (1 var.)". The
// count is filled into its own literal, so a percent sign in the body is left as it is. Line
// breaks stay in; the slash panel flattens them.
QString templateSubtitle(const data::SlashTemplate& t)
{
    QString text = QStringLiteral("Modèle · ") + t.body;
    if (t.variableCount >= 1)
        text += QStringLiteral(" (%1 var.)").arg(t.variableCount);
    return text;
}

// The variables of a template asked in a sheet: "Annuler" or dismissing
// gives none.
QCoro::Task<std::optional<QStringList>> askTemplateVariables(QWidget* context, int count)
{
    // Shared, because the builder and the click handler write these while the coroutine reads the
    // values after the sheet has closed. The fields are guarded pointers, as they belong to the
    // sheet's content and may go before the list does.
    auto fields = std::make_shared<QList<QPointer<QLineEdit>>>();
    auto values = std::make_shared<std::optional<QStringList>>();
    SheetBuilder builder = [count, fields, values](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("variablesModele"));
        auto* layout = new QVBoxLayout(content);
        auto* title = new QLabel(QStringLiteral("Variables du modèle"), content);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::subtitle);
        layout->addWidget(title);
        // Counted from 1 to match the template's own markers. The answers keep this order, so the
        // first entry of the list is for {{1}}.
        for (int i = 1; i <= count; ++i) {
            auto* field = new QLineEdit(content);
            field->setObjectName(QStringLiteral("variableModele"));
            field->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(i));
            layout->addWidget(field);
            fields->append(field);
        }
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Annuler"), content);
        cancel->setObjectName(QStringLiteral("variablesAnnuler"));
        auto* send = new QPushButton(QStringLiteral("Envoyer"), content);
        send->setObjectName(QStringLiteral("variablesEnvoyer"));
        actions->addWidget(cancel);
        actions->addWidget(send);
        layout->addLayout(actions);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(); });
        // An empty field gives an empty string and is not skipped, so the list has as many entries
        // as the template has variables. It is stored before pop(true), which means a true answer
        // comes with the values already filled in.
        QObject::connect(send, &QPushButton::clicked, &sheet, [&sheet, fields, values] {
            QStringList filled;
            for (const auto& field : *fields)
                filled << (field ? field->text().trimmed() : QString());
            *values = filled;
            sheet.pop(true);
        });
        return content;
    };
    SheetOptions options;
    options.closeButton = false;
    const QVariant answer = co_await showZeryaSheet(context, std::move(builder), options);
    // An invalid answer converts to false, so a sheet closed without a choice ends here like a
    // refusal.
    if (!answer.toBool())
        co_return std::nullopt;
    co_return *values;
}

} // namespace

ChatInputBar::ChatInputBar(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("chatInputBar"));
    // sendTemplate() asks for the variables through this member and not by calling the sheet
    // directly, so another function can be put in its place.
    askVariables = askTemplateVariables;
    pickFile = &ChatInputBar::systemPicker;
    // face() and refresh() read the composer without a null check, so it has to exist before the
    // first refresh. As a child of the bar it is deleted with it.
    m_composer = new conversation::ComposerController(m_deps.chat, m_deps.callFunction, m_deps.fetchStaff, this);
    build();
    connect(m_composer, &conversation::ComposerController::changed, this, &ChatInputBar::refresh);
    // A proposal replaces the whole text of the field and leaves the caret at its end, ready for
    // editing.
    connect(m_composer, &conversation::ComposerController::suggested, this, [this](const QString& proposal) {
        setText(proposal);
        m_field->setFocus();
    });
    connect(m_composer, &conversation::ComposerController::suggestionNotice, this,
            [this](const QString& text, bool failure) {
                SnackBar::showMessage(this, failure ? composer::withoutLogTag(text) : text,
                                      failure ? SnackKind::Failure : SnackKind::Info, SnackBar::kDefaultDurationMs,
                                      true);
            });
    connect(m_composer, &conversation::ComposerController::mediaFailed, this, [this](const QString& reason) {
        SnackBar::failure(this, QStringLiteral("Impossible de préparer l'envoi : ") + reason);
    });
    connect(m_composer, &conversation::ComposerController::microphoneUnavailable, this,
            [this](const QString& text) { SnackBar::showMessage(this, text, SnackKind::Info, 4000); });
    // The quick-reply cache may be null; the slash panel then has no entries. When it changes, the
    // panel is rebuilt if open; a closed one needs nothing, as refresh() fills it on opening.
    if (m_deps.quickReplies) {
        connect(m_deps.quickReplies, &data::QuickReplyCache::changed, this, [this] {
            if (m_slashOpen)
                refreshSlashPanel();
        });
    }
    // Its icons take the text colour of the look: drawn again on a change.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

// A note in progress is abandoned, not sent.
ChatInputBar::~ChatInputBar() = default;

// Creates the four faces once and stacks them. Which one shows, and what the variable parts say,
// is left to refresh().
void ChatInputBar::build()
{
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);

    m_blockedFace =
        explanationFace(this, QStringLiteral("block"), QStringLiteral("barreBloquee"), composer::blockedText());
    m_faces->addWidget(m_blockedFace);

    m_lockedFace = explanationFace(this, QStringLiteral("lock_clock"), QStringLiteral("barreFenetreFermee"),
                                   composer::windowClosedText());
    auto* pickTemplate = new QPushButton(QStringLiteral("Envoyer un modèle"), m_lockedFace);
    pickTemplate->setObjectName(QStringLiteral("envoyerUnModele"));
    pickTemplate->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:%2px;padding:%3px;}")
                                    .arg(theme::css(theme::brandRed()))
                                    .arg(theme::radius::s)
                                    .arg(theme::space::s));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    // Across a narrow bar; centred at a button's width on a wide one.
    pickTemplate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pickTemplate->setMaximumWidth(theme::kReadableWidth / 2);
    buttonRow->addWidget(pickTemplate, 0, Qt::AlignHCenter);
    // The cast holds because explanationFace() gives its face a QVBoxLayout; the button thus lands
    // under the explanation.
    static_cast<QVBoxLayout*>(m_lockedFace->layout())->addLayout(buttonRow);
    connect(pickTemplate, &QPushButton::clicked, this, [this] { openTemplatePicker(); });
    m_faces->addWidget(m_lockedFace);

    m_recordingFace = buildRecordingFace();
    m_faces->addWidget(m_recordingFace);

    m_composerFace = buildComposer();
    m_faces->addWidget(m_composerFace);
}

QWidget* ChatInputBar::buildRecordingFace()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("barreEnregistrement"));
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    auto* discard = roundButton(face, QStringLiteral("annulerVocal"), QStringLiteral("Annuler"));
    theme::ZeryaTheme::follow(discard, [discard] {
        discard->setIcon(icons::icon(u"delete", theme::ZeryaTheme::current().onSurface, kIconSize));
    });
    connect(discard, &QToolButton::clicked, this, [this] { cancelRecording(); });
    row->addWidget(discard);
    auto* dot = new QLabel(face);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(theme::css(theme::brandRed())));
    row->addWidget(dot);
    // Left empty here: refresh() writes the elapsed time into it.
    m_recordingText = new QLabel(face);
    m_recordingText->setObjectName(QStringLiteral("dureeVocal"));
    row->addWidget(m_recordingText, 1);
    auto* send = roundButton(face, QStringLiteral("envoyerVocal"), QStringLiteral("Envoyer"));
    send->setAutoRaise(false);
    // The style's radius of 20 px is half of this side, which makes the button a circle; the red
    // dot does the same with 5 px on 10.
    send->setFixedSize(40, 40);
    send->setIcon(icons::icon(u"send", theme::onBrandRed(), 20));
    send->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:none;border-radius:20px;}").arg(theme::css(theme::brandRed())));
    connect(send, &QToolButton::clicked, this, [this] { stopAndSend(); });
    row->addWidget(send);
    return face;
}

// From top to bottom: slash panel, attached content, the entry row, the notice on long text, emoji
// panel. The parts around the entry row are shown or hidden by refresh(), so building the face
// sets no state of its own beyond the field's first height.
QWidget* ChatInputBar::buildComposer()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("barreSaisie"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    column->setSpacing(theme::space::xs);

    m_slashPanel = new QFrame(face);
    m_slashPanel->setObjectName(QStringLiteral("panneauSlash"));
    m_slashPanel->setFrameShape(QFrame::StyledPanel);
    m_slashPanel->setMaximumHeight(kSlashPanelMaxHeight);
    auto* slashLayout = new QVBoxLayout(m_slashPanel);
    slashLayout->setContentsMargins(0, 0, 0, 0);
    m_slashList = new QListWidget(m_slashPanel);
    m_slashList->setObjectName(QStringLiteral("listeSlash"));
    // The keyboard stays in the text field.
    m_slashList->setFocusPolicy(Qt::NoFocus);
    m_slashList->setIconSize(QSize(kIconSize, kIconSize));
    m_slashList->setWordWrap(false);
    m_slashList->setTextElideMode(Qt::ElideRight);
    slashLayout->addWidget(m_slashList);
    m_slashEmpty = new QLabel(QStringLiteral("Aucun modèle ou réponse rapide pour ce raccourci."), m_slashPanel);
    m_slashEmpty->setObjectName(QStringLiteral("slashVide"));
    m_slashEmpty->setMargin(12);
    slashLayout->addWidget(m_slashEmpty);
    connect(m_slashList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The item carries just an index, so the entries are computed again with the same cache
        // and query that refreshSlashPanel() used. Both places must build the list in the same
        // way, or a click would pick another entry than the one drawn.
        const int index = item->data(Qt::UserRole).toInt();
        const QList<composer::SlashEntry> entries =
            m_deps.quickReplies ? composer::slashEntries(m_deps.quickReplies->templates(),
                                                         m_deps.quickReplies->replies(), m_slashQuery)
                                : QList<composer::SlashEntry>{};
        // Covers an index that no longer fits the entries as they are now, including the empty
        // list of a null cache.
        if (index < 0 || index >= entries.size())
            return;
        // A template is sent at once, after its variables if it has some, while a quick reply is
        // put in the field to be checked or changed first.
        if (const auto* t = std::get_if<data::SlashTemplate>(&entries[index]))
            sendTemplate(*t);
        else
            applyQuickReply(std::get<models::QuickReply>(entries[index]));
    });
    column->addWidget(m_slashPanel);

    m_pendingBar = new QFrame(face);
    m_pendingBar->setObjectName(QStringLiteral("contenuJoint"));
    auto* pendingRow = new QHBoxLayout(m_pendingBar);
    pendingRow->setContentsMargins(theme::space::s, theme::space::xs, theme::space::xs, theme::space::xs);
    m_pendingIcon = new QLabel(m_pendingBar);
    pendingRow->addWidget(m_pendingIcon);
    m_pendingText = new QLabel(m_pendingBar);
    m_pendingText->setObjectName(QStringLiteral("contenuJointTexte"));
    // Plain text, so that characters looking like markup in a reply are shown and not interpreted.
    m_pendingText->setTextFormat(Qt::PlainText);
    pendingRow->addWidget(m_pendingText, 1);
    auto* remove = roundButton(m_pendingBar, QStringLiteral("retirerContenu"), QStringLiteral("Retirer"));
    theme::ZeryaTheme::follow(
        remove, [remove] { remove->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().onSurface, 18)); });
    pendingRow->addWidget(remove);
    // Takes off the attachment but leaves the text in the field, which then goes out as an
    // ordinary message.
    connect(remove, &QToolButton::clicked, this, [this] {
        m_attached.reset();
        refresh();
        m_field->setFocus();
    });
    column->addWidget(m_pendingBar);

    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::xxs);
    m_emojiToggle = roundButton(face, QStringLiteral("basculerEmojis"), QString());
    connect(m_emojiToggle, &QToolButton::clicked, this, &ChatInputBar::toggleEmojis);
    row->addWidget(m_emojiToggle, 0, Qt::AlignBottom);

    m_field = new QPlainTextEdit(face);
    m_field->setObjectName(QStringLiteral("champMessage"));
    m_field->setPlaceholderText(QStringLiteral("Écrire un message"));
    m_field->setFrameShape(QFrame::NoFrame);
    // The fields' common padding (10 px) would leave one line no room: the
    // height below counts this one.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#champMessage { padding: %1px %2px; border-radius: 18px; }")
                               .arg(kFieldPadding)
                               .arg(theme::space::s));
    // Tab moves on to the next widget instead of putting a tab character in the message.
    m_field->setTabChangesFocus(true);
    // eventFilter() needs to see Enter before the field does, since the field would turn it into a
    // line break.
    m_field->installEventFilter(this);
    // Fires for changes made by code as well: setText(), clear() and an inserted emoji all run
    // through onChanged().
    connect(m_field, &QPlainTextEdit::textChanged, this, &ChatInputBar::onChanged);
    row->addWidget(m_field, 1);

    m_suggestButton = roundButton(face, QStringLiteral("proposerReponse"), QStringLiteral("Proposer une réponse"));
    m_suggestButton->setIcon(icons::icon(u"auto_awesome", theme::brandRed(), kIconSize));
    // The ring sits in a layout inside the button; refresh() removes the button's icon while the
    // ring is visible so that the two are not drawn over each other.
    auto* ringHolder = new QHBoxLayout(m_suggestButton);
    ringHolder->setContentsMargins(0, 0, 0, 0);
    m_suggestRing = new ProgressRing(18, 2, m_suggestButton);
    m_suggestRing->setObjectName(QStringLiteral("propositionEnCours"));
    m_suggestRing->hide();
    ringHolder->addWidget(m_suggestRing, 0, Qt::AlignCenter);
    connect(m_suggestButton, &QToolButton::clicked, this, [this] { suggest(); });
    row->addWidget(m_suggestButton, 0, Qt::AlignBottom);

    m_attachButton = roundButton(face, QStringLiteral("joindre"), QStringLiteral("Joindre"));
    theme::ZeryaTheme::follow(m_attachButton, [this] {
        m_attachButton->setIcon(icons::icon(u"attach_file", theme::ZeryaTheme::current().onSurface, kIconSize));
    });
    connect(m_attachButton, &QToolButton::clicked, this, &ChatInputBar::attachRequested);
    // The button emits a signal and the bar answers it itself, so others can listen to the same
    // request.
    connect(this, &ChatInputBar::attachRequested, this, [this] { openAttachSheet(); });
    row->addWidget(m_attachButton, 0, Qt::AlignBottom);

    m_sendButton = roundButton(face, QStringLiteral("envoyerOuMicro"), QString());
    m_sendButton->setAutoRaise(false);
    m_sendButton->setFixedSize(40, 40);
    m_sendButton->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:none;border-radius:20px;}").arg(theme::css(theme::brandRed())));
    // The choice is made at the click with the same test that picks the icon in refresh(), so the
    // action agrees with what the button shows.
    connect(m_sendButton, &QToolButton::clicked, this, [this] {
        if (canSend())
            sendText();
        else
            startRecording();
    });
    row->addWidget(m_sendButton, 0, Qt::AlignBottom);
    column->addLayout(row);

    m_tooLong = new QLabel(face);
    m_tooLong->setObjectName(QStringLiteral("texteTropLong"));
    m_tooLong->setWordWrap(true);
    m_tooLong->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    theme::ZeryaTheme::setTextRole(m_tooLong, theme::TextRole::warning);
    m_tooLong->hide();
    column->addWidget(m_tooLong);

    m_emojiPanel = new QWidget(face);
    m_emojiPanel->setObjectName(QStringLiteral("panneauEmojis"));
    auto* grid = new QGridLayout(m_emojiPanel);
    grid->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    grid->setSpacing(theme::space::xxs);
    constexpr int kColumns = 8;
    const QStringList& all = composer::emojis();
    for (int i = 0; i < all.size(); ++i) {
        auto* button = new QToolButton(m_emojiPanel);
        button->setObjectName(QStringLiteral("emoji"));
        button->setText(all[i]);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(theme::ZeryaTheme::scaled(button->font(), 1.5));
        connect(button, &QToolButton::clicked, this, [this, emoji = all[i]] { insertEmoji(emoji); });
        // Filled row by row: the emoji at index 10 goes to row 10 / 8 = 1, column 10 % 8 = 2.
        grid->addWidget(button, i / kColumns, i % kColumns);
    }
    column->addWidget(m_emojiPanel);

    // No text change has happened yet, so the empty field gets its one-line height here.
    fitFieldHeight();
    return face;
}

void ChatInputBar::setInputs(Inputs inputs)
{
    // Compared before the inputs are overwritten; afterwards the old key is gone. Other changes of
    // the inputs redraw the bar without moving the focus.
    const bool keyChanged = inputs.threadKey != m_inputs.threadKey;
    m_inputs = std::move(inputs);
    refresh();
    if (keyChanged) {
        QPointer<ChatInputBar> self(this);
        // Put off to the next turn of the event loop, when the caller has finished its own work.
        // The focus test then reads the inputs as they are at that time.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->focusFieldIfOpen();
        });
    }
}

void ChatInputBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_warmed)
        return;
    // Set before the timer is queued: the bar may be hidden and shown many times, but the cache is
    // warmed and the focus taken on the first showing.
    m_warmed = true;
    // After the first frame: bind the cache to the workspace, then type.
    QPointer<ChatInputBar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_deps.quickReplies)
            self->m_deps.quickReplies->warm(self->m_deps.tenantId);
        self->focusFieldIfOpen();
    });
}

// Leaves the focus alone while the bar is blocked, closed or recording, when the field is on a
// hidden face.
void ChatInputBar::focusFieldIfOpen()
{
    if (m_inputs.windowOpen && face() == Face::Composer)
        m_field->setFocus();
}

// The order of the tests is the precedence: a block hides everything else, a closed window hides a
// recording, and the composer is what remains. If the window closes during a recording, the locked
// face is shown although the composer still reports the recording.
ChatInputBar::Face ChatInputBar::face() const
{
    if (m_inputs.blocked)
        return Face::Blocked;
    if (!m_inputs.windowOpen)
        return Face::Locked;
    if (m_composer->recording())
        return Face::Recording;
    return Face::Composer;
}

QString ChatInputBar::text() const
{
    return m_field->toPlainText();
}

// setPlainText() leaves the caret at the start, hence the move to the end. It also fires
// textChanged, so onChanged() has run before the caret is moved; a caller whose text must not be
// expanded as a shortcut sets m_applyingShortcut first.
void ChatInputBar::setText(const QString& text)
{
    m_field->setPlainText(text);
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
}

// The one test behind the Enter key, the send button, its icon and sendText(). It takes the
// attachment into account as well as the text.
bool ChatInputBar::canSend() const
{
    return composer::canSend(text(), m_attached);
}

// Redraws the bar from the current state and may be called as often as needed. Code that changes
// the attachment, the emoji panel or the slash state has to call it afterwards, since those
// members do not announce their changes.
void ChatInputBar::refresh()
{
    switch (face()) {
    case Face::Blocked:
        m_faces->setCurrentWidget(m_blockedFace);
        break;
    case Face::Locked:
        m_faces->setCurrentWidget(m_lockedFace);
        break;
    case Face::Recording:
        m_faces->setCurrentWidget(m_recordingFace);
        break;
    case Face::Composer:
        m_faces->setCurrentWidget(m_composerFace);
        break;
    }
    m_recordingText->setText(QStringLiteral("Enregistrement…  ") + formatElapsed(m_composer->elapsedSeconds()));
    const QColor ink = theme::ZeryaTheme::current().onSurface;
    m_emojiToggle->setIcon(icons::icon(m_emojiOpen ? u"keyboard" : u"emoji_emotions", ink, kIconSize));
    m_emojiToggle->setToolTip(m_emojiOpen ? QStringLiteral("Revenir au clavier")
                                          : QStringLiteral("Frimousses — baisse le clavier"));
    m_emojiPanel->setVisible(m_emojiOpen);

    const bool suggesting = m_composer->suggesting();
    m_suggestButton->setEnabled(!suggesting);
    m_suggestRing->setVisible(suggesting);
    m_suggestButton->setIcon(suggesting ? QIcon() : icons::icon(u"auto_awesome", theme::brandRed(), kIconSize));

    const QString typed = text().trimmed();
    // The notice depends on the same condition that makes sendText() ask before splitting: too
    // long and nothing attached. A text that goes with an attachment is not split, so it gets no
    // notice.
    const bool tooLong = !m_attached && models::textTooLongForOneMessage(typed);
    m_tooLong->setVisible(tooLong);
    if (tooLong)
        m_tooLong->setText(composer::longTextNotice(typed));

    m_sendShowsSend = canSend();
    m_sendButton->setIcon(icons::icon(m_sendShowsSend ? u"send" : u"mic", theme::onBrandRed(), 20));
    m_sendButton->setToolTip(m_sendShowsSend ? QStringLiteral("Envoyer") : QStringLiteral("Message vocal"));

    m_slashPanel->setVisible(m_slashOpen);
    // The rows are rebuilt on each refresh while the panel is open, so they follow the query, the
    // cache and the colours of the look.
    if (m_slashOpen)
        refreshSlashPanel();
    refreshPendingBar();
}

// Throws the rows away and makes them anew, so no pointer to an item may be kept across a call. An
// item has no text of its own; a widget laid over it draws the icon, title and subtitle.
void ChatInputBar::refreshSlashPanel()
{
    m_slashList->clear();
    const QList<composer::SlashEntry> entries =
        m_deps.quickReplies
            ? composer::slashEntries(m_deps.quickReplies->templates(), m_deps.quickReplies->replies(), m_slashQuery)
            : QList<composer::SlashEntry>{};
    const QColor ink = theme::ZeryaTheme::current().onSurface;
    for (int i = 0; i < entries.size(); ++i) {
        QString title;
        QString subtitle;
        QString icon;
        if (const auto* t = std::get_if<data::SlashTemplate>(&entries[i])) {
            title = templateTitle(*t);
            subtitle = templateSubtitle(*t);
            icon = QStringLiteral("description");
        } else {
            const auto& reply = std::get<models::QuickReply>(entries[i]);
            title = QStringLiteral("/") + reply.shortcut;
            subtitle = reply.preview();
            icon = composer::contentIcon(reply.content);
        }
        // One line each: the subtitle is cut, never wrapped.
        subtitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* item = new QListWidgetItem(m_slashList);
        // The position in the entries, read back by the click handler in buildComposer().
        item->setData(Qt::UserRole, i);
        item->setData(Qt::DisplayRole, QString()); // drawn by the row below
        item->setToolTip(subtitle);
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("ligneSlash"));
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
        auto* iconLabel = new QLabel(rowWidget);
        icons::setGlyph(iconLabel, icon, ink, kIconSize);
        rowLayout->addWidget(iconLabel);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* titleLabel = new QLabel(title, rowWidget);
        titleLabel->setTextFormat(Qt::PlainText);
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        texts->addWidget(titleLabel);
        auto* subtitleLabel = new QLabel(rowWidget);
        subtitleLabel->setTextFormat(Qt::PlainText);
        // The icon and 40 px for margins and gaps are taken off the width: a viewport of 400
        // leaves 400 - 22 - 40 = 338. The floor of 80 keeps some text when the list is very narrow
        // or not laid out yet.
        const int room = std::max(80, m_slashList->viewport()->width() - kIconSize - 40);
        subtitleLabel->setText(subtitleLabel->fontMetrics().elidedText(subtitle, Qt::ElideRight, room));
        texts->addWidget(subtitleLabel);
        rowLayout->addLayout(texts, 1);
        // Has to be given by hand, as the item's empty text would not make it as high as the
        // widget. The height computed below adds up these hints.
        item->setSizeHint(rowWidget->sizeHint());
        m_slashList->setItemWidget(item, rowWidget);
    }
    // As high as its rows, at most the panel's height.
    int rowsHeight = 2 * m_slashList->frameWidth();
    for (int i = 0; i < m_slashList->count(); ++i)
        rowsHeight += m_slashList->sizeHintForRow(i);
    // With a frame of 1 px, three rows of 44 give 2 + 132 = 134; ten rows would give 442 and are
    // held at 260, where the list scrolls.
    m_slashList->setFixedHeight(std::min(rowsHeight, kSlashPanelMaxHeight));
    // Either the list or the sentence saying that nothing matches is visible, not both.
    m_slashList->setVisible(!entries.isEmpty());
    m_slashEmpty->setVisible(entries.isEmpty());
}

void ChatInputBar::refreshPendingBar()
{
    m_pendingBar->setVisible(m_attached.has_value());
    if (!m_attached)
        return;
    icons::setGlyph(m_pendingIcon, composer::contentIcon(*m_attached), theme::ZeryaTheme::current().onSurface, 18);
    QString preview = m_attached->preview();
    // Flattened to one line so that a long reply does not make the bar grow.
    preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_pendingText->setText(QStringLiteral("Joint à ce message : ") + preview);
}

// Counts lines as displayed, so a paragraph wrapped in two counts twice. With Qt's usual document
// margin of 4 and no contents margins, the frame is 8 + 8 + 4 = 20; three lines of 17 px then make
// 51 + 20 = 71.
void ChatInputBar::fitFieldHeight()
{
    // One to six lines, then it scrolls.
    const QFontMetrics metrics(m_field->font());
    int lines = 0;
    // A block that has not been laid out yet reports no lines, and is counted as one.
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Decided before the clamp, because afterwards the count can no longer exceed the maximum.
    // Nine lines turn the scroll bar on and keep the height of six.
    m_field->setVerticalScrollBarPolicy(lines > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, kMaxLines);
    const QMargins margins = m_field->contentsMargins();
    const int frame = int(m_field->document()->documentMargin() * 2) + margins.top() + margins.bottom() +
                      2 * kFieldPadding + 4;
    m_field->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

// Runs after each change of the text. A typed shortcut is looked for first, as it replaces the
// text; otherwise the chat is told of the typing and the slash panel is opened or closed to suit
// the new text.
void ChatInputBar::onChanged()
{
    fitFieldHeight();
    const QString current = text();
    if (!m_applyingShortcut && m_deps.quickReplies) {
        if (auto reply = composer::typingShortcutIn(m_deps.quickReplies->replies(), current)) {
            // applyQuickReply() sets the field's text, which calls onChanged() again from inside
            // this call. The flag makes that inner call skip the search, so a reply whose text is
            // itself a shortcut does not expand endlessly.
            m_applyingShortcut = true;
            applyQuickReply(*reply);
            m_applyingShortcut = false;
            // The inner call and applyQuickReply() have already updated the height, the typing
            // signal and the display; `current` holds the text from before the expansion.
            return;
        }
    }
    const bool hasText = !current.trimmed().isEmpty();
    if (hasText != m_hasText)
        m_hasText = hasText;
    // Blank text sends no typing signal, so clearing the field after a send does not count as
    // typing.
    if (hasText && m_deps.chat)
        m_deps.chat->signalerFrappe();
    // No query means that the text is not a slash command: the panel closes and the old query is
    // forgotten.
    const std::optional<QString> query = composer::slashQueryOf(current);
    m_slashOpen = query.has_value();
    m_slashQuery = query.value_or(QString());
    refresh();
}

// Handles Enter on both the main keys and the keypad. With Shift it goes on to the field as a line
// break; without, it sends if there is something to send and is swallowed otherwise.
bool ChatInputBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                return false; // a line break
            if (canSend())
                sendText();
            return true; // Enter alone never breaks the line
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatInputBar::sendText()
{
    // The second test matters while the split question is open: another Enter must not open a
    // second question or send the text behind it.
    if (!canSend() || m_askingSplit)
        return;
    // The raw text is kept to be put back as it was typed after a failure; the trimmed one is what
    // goes out.
    const QString raw = text();
    const QString typed = raw.trimmed();
    if (!m_attached && models::textTooLongForOneMessage(typed)) {
        QCoro::connect(confirmSplitThenSend(typed), this, [] {});
        return;
    }
    // Taken out before clear(), which runs onChanged() and a refresh at once: the bar is then
    // redrawn without the attachment, and a second send cannot pick it up again.
    const std::optional<models::AutoMessageContent> attached = std::exchange(m_attached, std::nullopt);
    // Cleared before the send starts: a send that fails at once puts the
    // text back.
    m_field->clear();
    m_field->setFocus();
    refresh();
    if (!attached) {
        if (m_inputs.onSend)
            m_inputs.onSend(typed);
    } else {
        models::AutoMessageContent content = *attached;
        // The field has the last word: changes made to the text after the reply was inserted
        // replace the reply's own text.
        content.text = typed;
        sendAttached(std::move(content), raw);
    }
}

// Leaves the text in the field while the question is open. It goes out if the answer is yes and
// the field still holds the text asked about; if it has changed meanwhile, nothing is sent and the
// field gets the focus back.
QCoro::Task<void> ChatInputBar::confirmSplitThenSend(QString typed)
{
    m_askingSplit = true;
    const ConfirmSheet question = composer::longTextSheet(typed, QStringLiteral("Modifier"));
    const bool split = co_await guarded(this, confirmInSheet(this, question));
    m_askingSplit = false;
    // "Modifier" keeps the text to shorten it.
    if (!split || text().trimmed() != typed) {
        m_field->setFocus();
        co_return;
    }
    // Cleared after the comparison and before onSend, as in sendText(), so that text put back by
    // the receiver is not wiped.
    m_field->clear();
    m_field->setFocus();
    refresh();
    // The controller sends the parts in order.
    if (m_inputs.onSend)
        m_inputs.onSend(typed);
}

void ChatInputBar::sendAttached(models::AutoMessageContent content, QString typed)
{
    // A second copy, since the first is moved into the send and a failure needs the content again.
    const models::AutoMessageContent sent = content;
    QCoro::connect(m_composer->sendQuickReply(std::move(content)), this, [this, sent, typed](const QString& reason) {
        if (reason.isEmpty())
            return;
        // What was typed comes back unless something else was typed since.
        if (text().trimmed().isEmpty() && !m_attached) {
            // Set before the text, because setText() redraws the bar and would otherwise judge the
            // text as if nothing were attached. If the user has started something new, both stay
            // as they are and just the failure is shown.
            m_attached = sent;
            setText(typed);
            refresh();
        }
        SnackBar::failure(this, QStringLiteral("Échec : ") + reason);
    });
}

// Opening the panel takes the focus from the field, and closing it gives the focus back.
// insertEmoji() needs no focus, as it works on the field's cursor.
void ChatInputBar::toggleEmojis()
{
    if (m_emojiOpen) {
        m_emojiOpen = false;
        refresh();
        m_field->setFocus();
    } else {
        m_field->clearFocus();
        m_emojiOpen = true;
        refresh();
    }
}

void ChatInputBar::insertEmoji(const QString& emoji)
{
    QTextCursor cursor = m_field->textCursor();
    if (cursor.isNull()) {
        cursor = QTextCursor(m_field->document());
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText(emoji); // replaces the selection, if any
    // textCursor() returns a copy, so it is set back to leave the caret behind the emoji; several
    // emojis in a row thus come out in the order clicked.
    m_field->setTextCursor(cursor);
}

// The draft goes along as the starting point. The answer does not come back through this task but
// through the composer's signals, connected in the constructor.
QCoro::Task<void> ChatInputBar::suggest()
{
    return m_composer->suggest(text().trimmed());
}

// Puts a quick reply in the field without sending it. A reply with more than text is also kept in
// m_attached; a plain one drops whatever was attached before. Called for a typed shortcut and for
// a click in the slash panel.
void ChatInputBar::applyQuickReply(const models::QuickReply& reply)
{
    // The field shows what the client will read: the variables filled.
    const models::AutoMessageContent content = composer::filledContent(reply.content, variableValues());
    // The former value is restored instead of false: when onChanged() is the caller, the flag has
    // to stay set until that outer call clears it.
    const bool guard = m_applyingShortcut;
    m_applyingShortcut = true; // the text set below must not expand again
    setText(content.text);
    m_applyingShortcut = guard;
    // Done after setText(), whose onChanged() works out the slash state again and could reopen the
    // panel for a reply that starts with a slash.
    m_slashOpen = false;
    m_slashQuery.clear();
    if (reply.isPlainText())
        m_attached.reset();
    else
        m_attached = content;
    refresh();
    m_field->setFocus();
}

// Without an open conversation, a chat or a company name, the matching values come from an empty
// conversation or empty strings. The hour is the local one, from 0 to 23.
QMap<QString, QString> ChatInputBar::variableValues() const
{
    models::Conversation conversation;
    QString sender;
    if (m_deps.chat) {
        if (const std::optional<models::Conversation> open = m_deps.chat->selected())
            conversation = *open;
        sender = m_deps.chat->repository().agentName();
    }
    const QString company = m_deps.companyName ? m_deps.companyName() : QString();
    return composer::variableValues(conversation, sender, company, zerya::now().toLocalTime().time().hour());
}

// Asks for the variables if there are some, clears the field, then sends. The template is taken by
// value because the coroutine outlives the click, and the list it came from may be rebuilt during
// the wait.
QCoro::Task<void> ChatInputBar::sendTemplate(data::SlashTemplate item)
{
    QStringList values;
    if (item.variableCount >= 1) {
        const std::optional<QStringList> asked = co_await guarded(this, askVariables(this, item.variableCount));
        if (!asked)
            co_return; // the field, the query and the panel stay
        values = *asked;
    }
    // Read after the variables sheet has closed, so it is the text as it stands just before the
    // clearing. That text, often the slash query, is not sent.
    const QString typed = text();
    m_field->clear();
    m_slashOpen = false;
    m_slashQuery.clear();
    refresh();
    // The composer is this bar's: it ends the wait when the bar goes.
    const QString reason = co_await m_composer->sendTemplate(std::move(item), values);
    if (reason.isEmpty())
        co_return;
    // Put back if nothing new was typed during the send. setText() runs onChanged(), so a slash
    // query brings its panel back too.
    if (text().trimmed().isEmpty())
        setText(typed);
    SnackBar::failure(this, QStringLiteral("Échec : ") + reason);
}

// Shows the templates in a sheet and sends the one picked; the locked face's button leads here. A
// template with variables then opens a second sheet, through sendTemplate().
QCoro::Task<void> ChatInputBar::openTemplatePicker()
{
    QPointer<data::QuickReplyCache> cache = m_deps.quickReplies;
    // The rows as last shown: a pick names one of them even if a load ends meanwhile.
    auto shown = std::make_shared<QList<data::SlashTemplate>>();
    SheetBuilder builder = [cache, shown](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("choixModele"));
        auto* layout = new QVBoxLayout(content);
        QPointer<ZeryaSheet> sheetGuard(&sheet);
        // Draws the sheet for the cache's state at that moment and can run again when the cache
        // changes. It holds plain pointers to the content and its layout, which is why the
        // connection below uses the content as its context: it ends when the content is deleted.
        auto render = [cache, shown, content, layout, sheetGuard] {
            clearLayout(layout);
            *shown = cache ? cache->templates() : QList<data::SlashTemplate>{};
            // Loading and failure are shown just when there is no template at all: a list already
            // there stays usable during a reload or after a failed one.
            if (shown->isEmpty() && cache && cache->isLoading()) {
                auto* ring = new ProgressRing(24, 2, content);
                ring->setObjectName(QStringLiteral("chargementModeles"));
                ring->setMinimumHeight(120);
                layout->addWidget(ring, 0, Qt::AlignCenter);
                return;
            }
            if (shown->isEmpty() && cache && cache->templatesFailed()) {
                // Asks the cache again; the new state arrives through its changed signal, which
                // draws the sheet anew.
                auto again = [cache] {
                    if (cache)
                        cache->reloadTemplates();
                };
                layout->addWidget(loadFailure(templatesUnreadableText(), again, QStringLiteral("echecModeles"), content));
                layout->addStretch(1);
                return;
            }
            if (shown->isEmpty()) {
                auto* none = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."), content);
                none->setObjectName(QStringLiteral("aucunModele"));
                layout->addWidget(none);
                return;
            }
            auto* title = new QLabel(QStringLiteral("Choisir un modèle"), content);
            theme::ZeryaTheme::setTextRole(title, theme::TextRole::subtitle);
            layout->addWidget(title);
            auto* list = new QListWidget(content);
            list->setObjectName(QStringLiteral("modelesDisponibles"));
            list->setWordWrap(true);
            const QColor ink = content->palette().color(QPalette::WindowText);
            for (int i = 0; i < shown->size(); ++i) {
                QString body = shown->at(i).body;
                // Cuts the body to two lines: "A", "B", "C" become "A" and "B…". A body of two
                // lines or fewer is shown whole.
                const QStringList lines = body.split(QLatin1Char('\n'));
                if (lines.size() > 2)
                    body = lines.mid(0, 2).join(QLatin1Char('\n')) + QStringLiteral("…");
                auto* row = new QListWidgetItem(icons::icon(u"description", ink, kIconSize),
                                                shown->at(i).name + QLatin1Char('\n') + body);
                row->setData(Qt::UserRole, i);
                list->addItem(row);
            }
            layout->addWidget(list);
            QObject::connect(list, &QListWidget::itemClicked, content, [sheetGuard](QListWidgetItem* row) {
                // Closes the sheet with the row's index as its answer.
                if (sheetGuard)
                    sheetGuard->pop(row->data(Qt::UserRole));
            });
        };
        render();
        // A list still loading, or asked for again, shows once it is there.
        if (cache)
            QObject::connect(cache, &data::QuickReplyCache::changed, content, render);
        return content;
    };
    const QVariant picked = co_await guarded(this, showZeryaSheet(this, std::move(builder)));
    // Tested for validity and not for truth, because the first row answers 0, which would read as
    // false.
    if (!picked.isValid())
        co_return;
    const int index = picked.toInt();
    // The index is looked up in the list last drawn, not in the cache, whose order may have
    // changed since.
    if (index >= 0 && index < shown->size())
        co_await sendTemplate(shown->at(index));
}

// Minutes within the hour and seconds, two digits each: 65 gives "01:05", and 3725 gives "02:05"
// because 62 minutes wrap to 2.
QString ChatInputBar::formatElapsed(qint64 seconds)
{
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The recording belongs to the composer. The bar has no flag of its own for it: face() asks the
// composer, and the recording face appears when its changed signal triggers a refresh.
QCoro::Task<void> ChatInputBar::startRecording()
{
    return m_composer->startRecording();
}

QCoro::Task<void> ChatInputBar::stopAndSend()
{
    return m_composer->stopAndSend();
}

QCoro::Task<void> ChatInputBar::cancelRecording()
{
    return m_composer->cancelRecording();
}

// Hands the file on without touching the field or the attachment, so a draft survives the sending
// of a file. A failure to prepare the file is shown through the composer's mediaFailed signal,
// connected in the constructor.
QCoro::Task<void> ChatInputBar::sendFile(QString path, models::MessageType type, QString mimeType,
                                         std::optional<qint64> durationMs, std::optional<QString> fileName)
{
    return m_composer->sendMedia(std::move(path), type, std::move(mimeType), durationMs, std::move(fileName));
}

} // namespace zerya::ui
