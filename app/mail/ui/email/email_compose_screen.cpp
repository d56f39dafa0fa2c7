/*
 * Builds the page for writing an e-mail and keeps it in step with a controller that holds the
 * fields, attachments, senders and sending state. Edits go from the widgets to the controller; its
 * signals come back to slots that redraw from its getters. The controller must exist before
 * buildPage(), and rebuildChips() must run before refresh(), which uses widgets the former
 * creates. open() packs the inputs into a map of named parameters, and creerEmailComposeScreen()
 * reads the same keys back to build the screen.
 */
#include "mail/ui/email/email_compose_screen.h"

#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kComposeIcon = 18;
constexpr int kComposeRing = 16;
constexpr int kComposeMinLines = 8;
constexpr int kComposeMaxLines = 14;

// One picker shared by all compose screens, returned by reference so that setFilePicker() replaces
// the very object the screens read. It starts empty, which selects the system dialog.
EmailComposeScreen::FilePicker& composePicker()
{
    static EmailComposeScreen::FilePicker picker;
    return picker;
}

// Returns an empty list when the user cancels the dialog.
QStringList composeSystemPicker(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Joindre des fichiers"));
}

QLabel* composeCaption(const QString& text, QWidget* parent, const QString& name)
{
    QLabel* label = sheetCaption(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// Takes effect for screens already open too, as they look the picker up at each request. An empty
// function brings the system dialog back.
void EmailComposeScreen::setFilePicker(FilePicker picker)
{
    composePicker() = std::move(picker);
}

EmailComposeScreen::EmailComposeScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("emailComposeScreen"));
    // Created before buildPage(), which already asks it for the title and whether this is a reply.
    // It is a child of the screen and so is destroyed with it.
    m_controller = new state::EmailComposeController(m_deps.user, m_deps.repository, m_deps.inputs, this);
    m_controller->setDemandes({
        .choisirFichiers =
            [this] {
                const FilePicker& picker = composePicker();
                return picker ? picker(this) : composeSystemPicker(this);
            },
    });

    buildPage();
    // The fields are filled before any edit signal is connected. Otherwise setting the recipient
    // would at once report a half-filled message, with subject and body still empty.
    const state::EmailComposeController::Champs& first = m_controller->champs();
    m_to->setText(first.to);
    m_subject->setText(first.subject);
    m_body->setPlainText(first.body);
    // Hands back the text as the widgets now hold it, since they may normalise what they were
    // given: a body of "a\r\nb" is read back as "a\nb". Later edits are then compared with what is
    // really on screen.
    m_controller->setChamps(champs());
    const auto edited = [this] { m_controller->edited(champs()); };
    for (QLineEdit* field : {m_to, m_subject}) {
        connect(field, &QLineEdit::textChanged, this, edited);
        // A move of the caret alone is reported as well, with the text unchanged.
        connect(field, &QLineEdit::cursorPositionChanged, this, edited);
    }
    connect(m_body, &QPlainTextEdit::textChanged, this, edited);
    connect(m_body, &QPlainTextEdit::cursorPositionChanged, this, edited);
    // Connected after the general edit handler. Qt runs slots in connection order, so the
    // controller already has the new recipient text when this one is called.
    connect(m_to, &QLineEdit::textChanged, m_controller, &state::EmailComposeController::recipientsEdited);
    connect(m_controller, &state::EmailComposeController::changed, this, &EmailComposeScreen::refresh);
    connect(m_controller, &state::EmailComposeController::attachmentsChanged, this, &EmailComposeScreen::rebuildChips);
    connect(m_controller, &state::EmailComposeController::sendersLoaded, this, &EmailComposeScreen::showSenders);
    connect(m_controller, &state::EmailComposeController::draftSaveEnded, this, &EmailComposeScreen::draftSaveEnded);
    connect(m_controller, &state::EmailComposeController::pickEnded, this, &EmailComposeScreen::pickEnded);
    connect(m_controller, &state::EmailComposeController::sendEnded, this, &EmailComposeScreen::sendEndedHere);
    // In a reply the recipient is fixed, so the caret starts in the message.
    if (isReply())
        m_body->setFocus(Qt::OtherFocusReason);
    // Has to precede refresh(): the attach button and its ring are created here, and refresh()
    // uses both without a null check.
    rebuildChips();
    refresh();
    // Started last, because the task runs at once up to its first suspension; by now the page is
    // complete and sendersLoaded is connected.
    QCoro::connect(m_controller->loadSenders(), this, [] {});
}

EmailComposeScreen::~EmailComposeScreen() = default;

void EmailComposeScreen::buildPage()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The title is computed once, from what the controller knows at this moment; refresh() does
    // not update it.
    m_bar = new ZeryaAppBar(title(), {}, nullptr, m_deps.showBack, this);
    m_bar->setObjectName(QStringLiteral("emailComposeBar"));
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, &EmailComposeScreen::goBack);
    root->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("emailComposeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    lines->setSpacing(theme::space::s);

    m_fromRow = new QWidget(column);
    auto* fromLines = new QVBoxLayout(m_fromRow);
    fromLines->setContentsMargins(0, 0, 0, 0);
    fromLines->setSpacing(theme::space::xs);
    fromLines->addWidget(composeCaption(QStringLiteral("De"), m_fromRow, QStringLiteral("composeFromCaption")));
    m_from = new DropDown(m_fromRow);
    m_from->setObjectName(QStringLiteral("composeFrom"));
    // A choice made by the user reaches the controller as an index into its list of senders, so
    // the entries must stay in the order of senders(). showSenders() blocks this signal while it
    // fills the list.
    connect(m_from, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_controller->chooseSender(index); });
    fromLines->addWidget(m_from);
    // Stays hidden until refresh() finds more than one sender to choose from.
    m_fromRow->hide();
    lines->addWidget(m_fromRow);

    lines->addWidget(composeCaption(QStringLiteral("À"), column, QStringLiteral("composeToCaption")));
    m_to = new QLineEdit(column);
    m_to->setObjectName(QStringLiteral("composeTo"));
    // Only a hint for on-screen keyboards; it does not check or restrict what is typed.
    m_to->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Blocks typing only: the constructor can still put the recipient in with setText().
    m_to->setReadOnly(isReply());
    if (isReply())
        theme::ZeryaTheme::setTextRole(m_to, theme::TextRole::muted); // seen as fixed
    lines->addWidget(m_to);

    lines->addWidget(composeCaption(QStringLiteral("Objet"), column, QStringLiteral("composeSubjectCaption")));
    m_subject = new QLineEdit(column);
    m_subject->setObjectName(QStringLiteral("composeSubject"));
    lines->addWidget(m_subject);

    lines->addWidget(composeCaption(QStringLiteral("Message"), column, QStringLiteral("composeBodyCaption")));
    m_body = new QPlainTextEdit(column);
    m_body->setObjectName(QStringLiteral("composeBody"));
    growWithLines(m_body, kComposeMinLines, kComposeMaxLines);
    lines->addWidget(m_body);

    m_chips = new QWidget(column);
    m_chips->setObjectName(QStringLiteral("composeChips"));
    m_chipsLayout = new FlowLayout(m_chips, theme::space::s);
    m_chipsLayout->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    lines->addWidget(m_chips);

    // Its line keeps its room: a message never moves "Envoyer" under the pointer.
    m_errorLabel = reservedFieldError(QStringLiteral("composeError"), column);
    m_errorLabel->setTextFormat(Qt::PlainText);
    lines->addWidget(m_errorLabel);

    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(theme::space::s);
    m_send = new QPushButton(QStringLiteral("Envoyer"), column);
    m_send->setObjectName(QStringLiteral("composeSend"));
    m_send->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeRaised(m_send);
    theme::ZeryaTheme::follow(m_send, [b = m_send] {
        b->setIcon(icons::icon(u"send", theme::ZeryaTheme::current().onPrimary, kComposeIcon));
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Checked again at the click, besides the disabled state set by refresh(), so that a send
        // cannot start during another one or before an upload has ended.
        if (!isSending() && !isUploading())
            QCoro::connect(m_controller->send(), this, [] {});
    });
    m_sendRing = new ProgressRing(kComposeRing, 2, column);
    m_sendRing->setObjectName(QStringLiteral("composeSendRing"));
    m_sendRing->hide();
    sendRow->addWidget(m_send, 1);
    sendRow->addWidget(m_sendRing);
    lines->addLayout(sendRow);

    QLabel* note = plainText(QStringLiteral("Tout est enregistré en brouillon pendant que vous écrivez : "
                                            "revenir en arrière ne perd jamais votre message."),
                             column, QStringLiteral("composeNote"));
    note->setAlignment(Qt::AlignHCenter);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    lines->addWidget(note);
    // Takes up the height left over, which keeps the fields together at the top of a tall window.
    lines->addStretch(1);

    // Comes after the column's layout is filled, as QScrollArea expects its widget to have its
    // layout before setWidget(). The scroll area then owns that widget.
    scroll->setWidget(readableColumn(column, scroll));
    root->addWidget(scroll, 1);
}

QString EmailComposeScreen::title() const
{
    // A draft comes first: one that is also a reply is titled as a draft. Otherwise a reply to a
    // contact named "Martin" reads "Répondre à Martin", and one without a name just "Répondre".
    if (m_controller->isDraft())
        return QStringLiteral("Brouillon");
    const QString& contactName = m_controller->contactName();
    if (isReply())
        return contactName.isEmpty() ? QStringLiteral("Répondre") : QStringLiteral("Répondre à ") + contactName;
    return QStringLiteral("Nouveau message");
}

state::EmailComposeController::Champs EmailComposeScreen::champs() const
{
    // Filled by position, so the order recipient, subject, body has to match the order of the
    // fields in the structure.
    return {m_to->text(), m_subject->text(), m_body->toPlainText()};
}

void EmailComposeScreen::goBack()
{
    // Saving comes before leaving, because the callback may destroy the page. For the same reason
    // nothing here touches a member after that callback.
    m_controller->saveNow();
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
}

void EmailComposeScreen::showSenders()
{
    const QStringList& senders = m_controller->senders();
    // With no sender or a single one there is nothing to choose: the list is left as it is and its
    // row stays hidden.
    if (senders.size() > 1) {
        // Filling the list moves its current index: clearing a filled one would signal -1 and
        // adding the first entry 0, and each would call chooseSender() as though the user had
        // chosen. The first sender is therefore shown without the controller being told.
        const QSignalBlocker quiet(m_from);
        m_from->clear();
        m_from->addItems(senders);
        m_from->setCurrentIndex(0);
    }
    refresh();
    emit sendersLoaded();
}

void EmailComposeScreen::sendEndedHere(bool sent)
{
    // A failed send leaves the page open with its text, and only passes the result on.
    if (!sent) {
        emit sendEnded(false);
        return;
    }
    // The screen beneath: the pages' stack, or the opener's window when the
    // page is a window of its own. Both outlive the page.
    QPointer<QWidget> beneath = parentWidget();
    // Emitted before the page is left, so that listeners run while it is still there.
    emit sendEnded(true);
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
    // The message goes on the widget beneath because this page is on its way out. The guarded
    // pointer skips it when there was no parent or when a listener or the callback destroyed it.
    if (beneath)
        SnackBar::success(beneath, QStringLiteral("E-mail envoyé ✉️"));
}

// Starts over from the controller's list at each call. Attachment chips are thrown away and made
// anew, while the attach button and its ring are created once, then only taken out of the layout
// and put back at the end.
void EmailComposeScreen::rebuildChips()
{
    // takeAt() hands over the layout item but does not delete its widget, so the two are disposed
    // of separately. On the first call the layout is empty and the loop does nothing.
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        // Later: the chip's own button may be the one being clicked.
        if (QWidget* w = item->widget(); w && w != m_attach && w != m_attachRing) {
            w->hide();
            // Leaving the parent takes the old chip out of m_chips at once, so the search in
            // refresh() cannot find its remove button while the deletion is pending.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QList<models::EmailAttachment>& attachments = m_controller->attachments();
    const bool sending = m_controller->isSending();
    for (int i = 0; i < attachments.size(); ++i) {
        const models::EmailAttachment& a = attachments.at(i);
        auto* chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("composeAttachmentChip"));
        theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& look) {
            return QStringLiteral("QFrame#composeAttachmentChip{border:1px solid %1;border-radius:%2px;}")
                .arg(theme::css(look.divider))
                .arg(theme::radius::pill);
        });
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(theme::space::m, theme::space::xs, theme::space::xs, theme::space::xs);
        row->setSpacing(theme::space::xs);
        row->addWidget(icons::glyphLabel(models::iconFor(a.contentType, a.name), theme::brandRed(), kComposeIcon, chip));
        const QString size = a.sizeLabel();
        // With a size label of "12 Ko", a file named "devis.pdf" reads "devis.pdf · 12 Ko";
        // without a size only the name is shown, with no trailing separator.
        QLabel* name = plainText(size.isEmpty() ? a.name : a.name + QStringLiteral(" · ") + size, chip,
                                 QStringLiteral("composeAttachmentName"));
        name->setWordWrap(false);
        row->addWidget(name);
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("composeAttachmentRemove"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Retirer"));
        remove->setIcon(icons::icon(u"close", t.hint, kComposeIcon - 2));
        // A chip built while a message is being sent starts without its remove button; refresh()
        // switches it afterwards.
        remove->setVisible(!sending);
        // The position is captured by value and holds only while the chips match the list. Of
        // three attachments, removing number 0 turns 1 and 2 into 0 and 1, so any change of the
        // list must lead to a rebuild before the next click.
        connect(remove, &QToolButton::clicked, this, [this, i] { m_controller->removeAttachment(i); });
        row->addWidget(remove);
        m_chipsLayout->addWidget(chip);
    }
    // True on the first call only. Creating these again would repeat the connection and leave the
    // earlier button behind in m_chips.
    if (!m_attach) {
        m_attach = new QPushButton(QStringLiteral("Joindre"), m_chips);
        m_attach->setObjectName(QStringLiteral("composeAttach"));
        m_attach->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(m_attach, [](const theme::ThemeData& look) {
            return QStringLiteral("QPushButton{border:1px solid %1;border-radius:%2px;padding:%3px %4px;}")
                .arg(theme::css(look.divider))
                .arg(theme::radius::pill)
                .arg(theme::space::xs)
                .arg(theme::space::m);
        });
        theme::ZeryaTheme::follow(m_attach, [b = m_attach] {
            b->setIcon(icons::icon(u"attach_file", theme::ZeryaTheme::current().onSurface, kComposeIcon));
        });
        connect(m_attach, &QPushButton::clicked, this, [this] {
            // Picking is refused during a send or another upload, the same condition under which
            // refresh() disables the button.
            if (!isSending() && !isUploading())
                QCoro::connect(m_controller->pickFiles(), this, [] {});
        });
        m_attachRing = new ProgressRing(kComposeRing, 2, m_chips);
        m_attachRing->setObjectName(QStringLiteral("composeAttachRing"));
        m_attachRing->hide();
    }
    // The loop above removed both from the layout, so they are added again each time, after the
    // chips, which keeps them last.
    m_chipsLayout->addWidget(m_attach);
    m_chipsLayout->addWidget(m_attachRing);
}

// Redraws everything that depends on the sending and uploading states, read afresh from the
// controller, so it can be called at any time once the constructor has built the chips.
void EmailComposeScreen::refresh()
{
    const bool sending = m_controller->isSending();
    const bool uploading = m_controller->isUploading();
    const QString error = m_controller->errorText();
    m_fromRow->setVisible(m_controller->senders().size() > 1);
    m_from->setEnabled(!sending);
    m_attach->setText(uploading ? QStringLiteral("Téléversement…") : QStringLiteral("Joindre"));
    // An upload or a send disables both attaching and sending, whereas the choice of sender is
    // locked only during a send.
    m_attach->setEnabled(!sending && !uploading);
    m_attachRing->setVisible(uploading);
    // The chips are not rebuilt here, so the remove buttons already in place are found by object
    // name and switched. The name must stay the same as in rebuildChips().
    for (QToolButton* remove : m_chips->findChildren<QToolButton*>(QStringLiteral("composeAttachmentRemove")))
        remove->setVisible(!sending);
    m_send->setText(sending ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    m_send->setEnabled(!sending && !uploading);
    m_sendRing->setVisible(sending);
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
}

// The context and inputs are taken by value, so the coroutine keeps its own copies while the sheet
// is open, whatever becomes of the caller's.
QCoro::Task<void> EmailComposeScreen::open(QWidget* from, state::AppContext context, Inputs inputs)
{
    ScreenArgs args;
    args.context = context;
    args.showBack = true;
    args.params = {{QStringLiteral("to"), inputs.to},
                   {QStringLiteral("subject"), inputs.subject},
                   {QStringLiteral("conversationId"), inputs.conversationId},
                   {QStringLiteral("contactName"), inputs.contactName},
                   {QStringLiteral("inReplyToId"), inputs.inReplyToId}};
    // The key is added only when there is a draft; its absence is how the factory knows there is
    // none.
    if (inputs.draft)
        args.params.insert(QStringLiteral("draft"), QVariant::fromValue(*inputs.draft));
    const QString name = QStringLiteral("EmailComposeScreen");
    // Guards the opener as a weak pointer, which reads as null if that widget is destroyed.
    const QPointer<QWidget> over(from);
    co_await openSheet(name, std::move(args), over);
}

QWidget* creerEmailComposeScreen(const ScreenArgs& args, QWidget* parent)
{
    EmailComposeScreen::Deps deps;
    const QVariantMap& p = args.params;
    // Without an authentication controller or a signed-in user, deps.user stays empty and the
    // lines below fall back on defaults.
    if (args.context.auth && args.context.auth->user())
        deps.user = *args.context.auth->user();
    // The user's own tenant wins over the parameter, which serves only when there is no user or
    // the user's tenant is empty. If neither gives one, the identifier is an empty string.
    const QString tenantId = deps.user && !deps.user->tenantId.isEmpty()
                                 ? deps.user->tenantId
                                 : p.value(QStringLiteral("tenantId")).toString();
    // Without a user the caller has an empty identifier and is not an administrator.
    const data::EmailCaller caller{deps.user ? deps.user->uid : QString(), deps.user && deps.user->isAdmin()};
    deps.repository = std::make_shared<data::EmailInboxRepository>(tenantId, caller);
    // A missing key gives an invalid QVariant, which toString() turns into an empty string, so
    // each of these parameters may be left out.
    deps.inputs.to = p.value(QStringLiteral("to")).toString();
    deps.inputs.subject = p.value(QStringLiteral("subject")).toString();
    deps.inputs.conversationId = p.value(QStringLiteral("conversationId")).toString();
    deps.inputs.contactName = p.value(QStringLiteral("contactName")).toString();
    deps.inputs.inReplyToId = p.value(QStringLiteral("inReplyToId")).toString();
    // A missing key cannot be converted to a message, so the draft then stays unset and the page
    // opens as a new message or a reply.
    if (const QVariant draft = p.value(QStringLiteral("draft")); draft.canConvert<models::EmailMessage>())
        deps.inputs.draft = draft.value<models::EmailMessage>();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    // The new screen belongs to the given parent; when that is null, the caller has to see to its
    // deletion.
    return new EmailComposeScreen(std::move(deps), parent);
}

} // namespace zerya::ui
