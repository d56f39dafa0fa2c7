#include "mail/ui/email/email_compose_screen.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/services/file_export.h"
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

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr char kComposeTag[] = "[EMAIL]";
constexpr int kComposeIcon = 18;
constexpr int kComposeRing = 16;
constexpr int kComposeMinLines = 8;
constexpr int kComposeMaxLines = 14;

// Recipients as the server splits them, each one shaped as an address.
bool composeLooksLikeAddresses(const QString& recipients)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QStringList each = recipients.split(separators, Qt::SkipEmptyParts);
    return !each.isEmpty()
           && std::all_of(each.begin(), each.end(), [](const QString& one) { return address.match(one).hasMatch(); });
}

EmailComposeScreen::FilePicker& composePicker()
{
    static EmailComposeScreen::FilePicker picker;
    return picker;
}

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

// Saves run one after the other, each on the identifier the last one gave,
// so that a new message never gets two drafts. A save started as the page
// closes runs to its end without the page.
class EmailComposeScreen::DraftSaver {
public:
    using Done = std::function<void(const QString& failure)>;

    DraftSaver(std::shared_ptr<data::EmailInboxRepository> repository, QString draftId)
        : m_repository(std::move(repository)), m_draftId(std::move(draftId))
    {
    }

    const QString& draftId() const { return m_draftId; }

    static void save(const std::shared_ptr<DraftSaver>& self, data::EmailDraft draft, Done done)
    {
        if (self->m_closed)
            return;
        self->m_queued = std::move(draft);
        self->m_done = std::move(done);
        if (!self->m_running)
            run(self);
    }

    // No save after this one; waits for the save in flight and gives the
    // draft's identifier.
    static QCoro::Task<QString> close(std::shared_ptr<DraftSaver> self)
    {
        self->m_closed = true;
        self->m_queued.reset();
        if (self->m_running) {
            const std::shared_ptr<Completion> idle = self->m_idle;
            co_await Completion::wait(idle);
        }
        co_return self->m_draftId;
    }

private:
    static void run(std::shared_ptr<DraftSaver> self)
    {
        self->m_running = true;
        self->m_idle = std::make_shared<Completion>();
        QCoro::Task<void> loop = runLoop(std::move(self));
        Q_UNUSED(loop); // runs to its end on its own
    }

    static QCoro::Task<void> runLoop(std::shared_ptr<DraftSaver> self)
    {
        while (self->m_queued) {
            data::EmailDraft draft = std::move(*self->m_queued);
            self->m_queued.reset();
            draft.draftId = self->m_draftId;
            const Done done = self->m_done;
            QString failure;
            try {
                const std::shared_ptr<data::EmailInboxRepository> repository = self->m_repository;
                self->m_draftId = co_await repository->saveDraft(std::move(draft));
            } catch (...) {
                failure = zerya::errorText(std::current_exception());
                zlog(kComposeTag, QStringLiteral("Brouillon non enregistré : ") + failure);
            }
            if (done)
                done(failure);
        }
        self->m_running = false;
        self->m_idle->finish();
    }

    std::shared_ptr<data::EmailInboxRepository> m_repository;
    QString m_draftId;
    std::optional<data::EmailDraft> m_queued;
    Done m_done;
    bool m_running = false;
    bool m_closed = false;
    std::shared_ptr<Completion> m_idle = std::make_shared<Completion>();
};

void EmailComposeScreen::setFilePicker(FilePicker picker)
{
    composePicker() = std::move(picker);
}

EmailComposeScreen::EmailComposeScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("emailComposeScreen"));
    const Inputs& in = m_deps.inputs;
    QString to = in.to;
    QString subject = in.subject;
    QString body;
    QString draftId;
    m_contactName = in.contactName;
    m_conversationId = in.conversationId;
    m_inReplyToId = in.inReplyToId;
    if (in.draft) {
        const models::EmailMessage& d = *in.draft;
        to = d.to;
        subject = d.subject;
        body = d.text;
        draftId = d.id;
        m_attachments = d.attachmentsList;
        m_contactName = d.contactName;
        if (d.conversationId)
            m_conversationId = *d.conversationId;
        // The draft keeps the message it answers.
        if (d.inReplyToId && !d.inReplyToId->isEmpty())
            m_inReplyToId = *d.inReplyToId;
    }
    m_saver = std::make_shared<DraftSaver>(m_deps.repository, draftId);

    buildPage();
    m_to->setText(to);
    m_subject->setText(subject);
    m_body->setPlainText(body);
    for (QLineEdit* field : {m_to, m_subject}) {
        connect(field, &QLineEdit::textChanged, this, &EmailComposeScreen::scheduleAutosave);
        connect(field, &QLineEdit::cursorPositionChanged, this, &EmailComposeScreen::scheduleAutosave);
    }
    connect(m_body, &QPlainTextEdit::textChanged, this, &EmailComposeScreen::scheduleAutosave);
    connect(m_body, &QPlainTextEdit::cursorPositionChanged, this, &EmailComposeScreen::scheduleAutosave);
    // A refusal over the recipients goes once they are addresses.
    connect(m_to, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_errorOverRecipients && composeLooksLikeAddresses(text))
            setError(QString());
    });
    if (isReply())
        m_body->setFocus(Qt::OtherFocusReason);
    rebuildChips();
    refresh();
    QCoro::connect(loadSenders(), this, [] {});
}

EmailComposeScreen::~EmailComposeScreen() = default;

void EmailComposeScreen::buildPage()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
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
    connect(m_from, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_senders.size())
            m_chosenSender = m_senders.at(index);
    });
    fromLines->addWidget(m_from);
    m_fromRow->hide();
    lines->addWidget(m_fromRow);

    lines->addWidget(composeCaption(QStringLiteral("À"), column, QStringLiteral("composeToCaption")));
    m_to = new QLineEdit(column);
    m_to->setObjectName(QStringLiteral("composeTo"));
    m_to->setInputMethodHints(Qt::ImhEmailCharactersOnly);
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
        if (!m_sending && !m_uploading)
            QCoro::connect(send(), this, [] {});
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
    lines->addStretch(1);

    scroll->setWidget(readableColumn(column, scroll));
    root->addWidget(scroll, 1);
}

QString EmailComposeScreen::title() const
{
    if (m_deps.inputs.draft)
        return QStringLiteral("Brouillon");
    if (isReply())
        return m_contactName.isEmpty() ? QStringLiteral("Répondre")
                                       : QStringLiteral("Répondre à ") + m_contactName;
    return QStringLiteral("Nouveau message");
}

const QString& EmailComposeScreen::draftId() const
{
    return m_saver->draftId();
}

void EmailComposeScreen::scheduleAutosave()
{
    m_dirty = true;
    m_autosave = {};
    QPointer<EmailComposeScreen> self(this);
    m_autosave = Clock::current().singleShot(kAutosaveMs, [self] {
        if (self)
            self->saveDraft();
    });
}

data::EmailDraft EmailComposeScreen::currentDraft() const
{
    data::EmailDraft draft;
    draft.attachments = m_attachments;
    draft.body = m_body->toPlainText();
    draft.byName = m_deps.user ? m_deps.user->displayName : QString();
    draft.contactName = m_contactName;
    draft.conversationId = m_conversationId;
    draft.inReplyToId = m_inReplyToId;
    draft.subject = m_subject->text().trimmed();
    draft.to = m_to->text().trimmed();
    draft.byUid = m_deps.user ? m_deps.user->uid : QString();
    return draft;
}

void EmailComposeScreen::saveDraft()
{
    if (!m_dirty)
        return;
    if (m_to->text().trimmed().isEmpty() && m_subject->text().trimmed().isEmpty() &&
        m_body->toPlainText().trimmed().isEmpty() && m_attachments.isEmpty())
        return;
    m_dirty = false;
    if (!m_deps.user || !m_deps.repository)
        return;
    QPointer<EmailComposeScreen> self(this);
    DraftSaver::save(m_saver, currentDraft(), [self](const QString& failure) {
        if (!self)
            return;
        const QString prefix = QStringLiteral("Brouillon non enregistré : ");
        if (!failure.isEmpty())
            self->setError(prefix + failure);
        else if (self->m_error.startsWith(prefix))
            self->setError(QString());
        emit self->draftSaveEnded();
    });
}

void EmailComposeScreen::goBack()
{
    m_autosave = {};
    saveDraft();
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
}

QCoro::Task<void> EmailComposeScreen::loadSenders()
{
    const std::shared_ptr<data::EmailInboxRepository> repository = m_deps.repository;
    QStringList senders;
    if (repository) {
        QCoro::Task<QStringList> asked = repository->senderAddresses();
        senders = co_await guarded(this, std::move(asked));
    }
    if (senders.size() > 1) {
        m_senders = senders;
        m_chosenSender = senders.first();
        const QSignalBlocker quiet(m_from);
        m_from->clear();
        m_from->addItems(senders);
        m_from->setCurrentIndex(0);
    }
    m_sendersKnown = true;
    refresh();
    emit sendersLoaded();
}

QCoro::Task<void> EmailComposeScreen::pickFiles()
{
    const QPointer<EmailComposeScreen> watch(this);
    m_uploading = true;
    setError(QString());
    refresh();
    QStringList paths;
    QString failure;
    try {
        const FilePicker& picker = composePicker();
        paths = picker ? picker(this) : composeSystemPicker(this);
    } catch (...) {
        failure = zerya::errorText(std::current_exception());
    }
    // The dialog's own event loop may have closed the page.
    endIfGone(watch);
    bool attached = false;
    if (failure.isEmpty() && !paths.isEmpty()) {
        const Attempt<void> done = co_await attempt(this, attachFiles(paths));
        if (done)
            attached = true;
        else
            failure = zerya::errorText(done.error());
    }
    if (!failure.isEmpty())
        setError(QStringLiteral("Pièce jointe : ") + failure);
    else if (attached)
        scheduleAutosave();
    m_uploading = false;
    refresh();
    emit pickEnded();
}

QCoro::Task<void> EmailComposeScreen::attachFiles(QStringList paths)
{
    const std::shared_ptr<data::EmailInboxRepository> repository = m_deps.repository;
    const auto tooLarge = [](const QString& name) {
        return QStringLiteral("« ") + name + QStringLiteral(" » dépasse 10 Mo et ne peut être joint.");
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.exists() || info.isDir())
            continue;
        // Measured before it is read: a file above the limit is never read at all.
        if (info.size() > kMaxAttachmentBytes) {
            setError(tooLarge(name));
            continue;
        }
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(path));
        if (!read)
            continue; // unreadable: left out, as a vanished file is
        // Grown past the limit since it was measured: refused as well.
        if (read->size() > kMaxAttachmentBytes) {
            setError(tooLarge(name));
            continue;
        }
        if (!repository)
            throw UserFacingError(QStringLiteral("aucun espace de travail"));
        const models::EmailAttachment attachment =
            co_await guarded(this, repository->uploadAttachment(std::move(*read), name));
        m_attachments << attachment;
        rebuildChips();
    }
}

QCoro::Task<void> EmailComposeScreen::send()
{
    QPointer<EmailComposeScreen> self(this);
    m_sending = true;
    setError(QString());
    m_autosave = {};
    refresh();
    data::EmailToSend mail;
    mail.attachments = m_attachments;
    mail.body = m_body->toPlainText().trimmed();
    mail.contactName = m_contactName;
    mail.conversationId = m_conversationId;
    mail.fromEmail = m_chosenSender;
    mail.inReplyToId = m_inReplyToId;
    mail.subject = m_subject->text().trimmed();
    mail.to = m_to->text().trimmed();
    const bool toAddresses = composeLooksLikeAddresses(mail.to);
    const std::shared_ptr<data::EmailInboxRepository> repository = m_deps.repository;
    const std::shared_ptr<DraftSaver> saver = m_saver;
    QString failure;
    try {
        if (!repository)
            throw UserFacingError(QStringLiteral("aucun espace de travail"));
        co_await repository->send(std::move(mail));
    } catch (...) {
        failure = zerya::errorText(std::current_exception());
    }
    if (!failure.isEmpty()) {
        endIfGone(self);
        m_sending = false;
        setError(failure);
        m_errorOverRecipients = !toAddresses;
        refresh();
        emit sendEnded(false);
        co_return;
    }
    // A save still running would leave its draft behind: wait for it.
    const QString draftId = co_await DraftSaver::close(saver);
    if (!draftId.isEmpty()) {
        try {
            co_await repository->deleteDraft(draftId);
        } catch (...) {
            zlog(kComposeTag, QStringLiteral("Brouillon envoyé non supprimé : ") + zerya::errorText(std::current_exception()));
        }
    }
    endIfGone(self);
    m_dirty = false;
    m_sending = false;
    m_autosave = {};
    // The screen beneath: the pages' stack, or the opener's window when the
    // page is a window of its own. Both outlive the page.
    QPointer<QWidget> beneath = parentWidget();
    emit sendEnded(true);
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
    if (beneath)
        SnackBar::success(beneath, QStringLiteral("E-mail envoyé ✉️"));
}

void EmailComposeScreen::removeAttachment(int index)
{
    if (m_sending || index < 0 || index >= m_attachments.size())
        return;
    m_attachments.removeAt(index);
    rebuildChips();
    scheduleAutosave();
}

void EmailComposeScreen::setError(const QString& text)
{
    m_error = text;
    m_errorOverRecipients = false;
    if (m_errorLabel) {
        m_errorLabel->setText(text);
        m_errorLabel->setVisible(!text.isEmpty());
    }
}

void EmailComposeScreen::rebuildChips()
{
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        // Later: the chip's own button may be the one being clicked.
        if (QWidget* w = item->widget(); w && w != m_attach && w != m_attachRing) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    for (int i = 0; i < m_attachments.size(); ++i) {
        const models::EmailAttachment& a = m_attachments.at(i);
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
        remove->setVisible(!m_sending);
        connect(remove, &QToolButton::clicked, this, [this, i] { removeAttachment(i); });
        row->addWidget(remove);
        m_chipsLayout->addWidget(chip);
    }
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
            if (!m_sending && !m_uploading)
                QCoro::connect(pickFiles(), this, [] {});
        });
        m_attachRing = new ProgressRing(kComposeRing, 2, m_chips);
        m_attachRing->setObjectName(QStringLiteral("composeAttachRing"));
        m_attachRing->hide();
    }
    m_chipsLayout->addWidget(m_attach);
    m_chipsLayout->addWidget(m_attachRing);
}

void EmailComposeScreen::refresh()
{
    m_fromRow->setVisible(m_senders.size() > 1);
    m_from->setEnabled(!m_sending);
    m_attach->setText(m_uploading ? QStringLiteral("Téléversement…") : QStringLiteral("Joindre"));
    m_attach->setEnabled(!m_sending && !m_uploading);
    m_attachRing->setVisible(m_uploading);
    for (QToolButton* remove : m_chips->findChildren<QToolButton*>(QStringLiteral("composeAttachmentRemove")))
        remove->setVisible(!m_sending);
    m_send->setText(m_sending ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    m_send->setEnabled(!m_sending && !m_uploading);
    m_sendRing->setVisible(m_sending);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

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
    if (inputs.draft)
        args.params.insert(QStringLiteral("draft"), QVariant::fromValue(*inputs.draft));
    const QString name = QStringLiteral("EmailComposeScreen");
    const QPointer<QWidget> over(from);
    co_await openSheet(name, std::move(args), over);
}

QWidget* creerEmailComposeScreen(const ScreenArgs& args, QWidget* parent)
{
    EmailComposeScreen::Deps deps;
    const QVariantMap& p = args.params;
    if (args.context.auth && args.context.auth->user())
        deps.user = *args.context.auth->user();
    const QString tenantId = deps.user && !deps.user->tenantId.isEmpty()
                                 ? deps.user->tenantId
                                 : p.value(QStringLiteral("tenantId")).toString();
    const data::EmailCaller caller{deps.user ? deps.user->uid : QString(), deps.user && deps.user->isAdmin()};
    deps.repository = std::make_shared<data::EmailInboxRepository>(tenantId, caller);
    deps.inputs.to = p.value(QStringLiteral("to")).toString();
    deps.inputs.subject = p.value(QStringLiteral("subject")).toString();
    deps.inputs.conversationId = p.value(QStringLiteral("conversationId")).toString();
    deps.inputs.contactName = p.value(QStringLiteral("contactName")).toString();
    deps.inputs.inReplyToId = p.value(QStringLiteral("inReplyToId")).toString();
    if (const QVariant draft = p.value(QStringLiteral("draft")); draft.canConvert<models::EmailMessage>())
        deps.inputs.draft = draft.value<models::EmailMessage>();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new EmailComposeScreen(std::move(deps), parent);
}

} // namespace zerya::ui
