/*
 * Builds the dialog that sends a draft message to a typed number, and carries out the sending. On
 * opening, loadLastPhone() fetches the last number used; until it answers, m_loading keeps the
 * field and the send button off. submit() then checks the input and starts sendTo(), which sends
 * first and remembers the number afterwards. m_loading and m_sending are the shared state: the
 * code that changes one of them calls refresh() to bring the widgets in line, except after a
 * successful send, when the dialog closes instead.
 */
#include "automations/ui/send_test_dialog.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kSendIconSize = 18;

// Without a text colour, the note's text takes the theme's.
QLabel* tintedNote(const QString& text, const QColor& tint, const QColor& textColour, QWidget* parent)
{
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    // An invalid text colour stands for none. The choice is made inside the style function, from
    // the theme it is handed, so the fallback is not fixed when the note is built. The two-string
    // arg() fills %1 and %2 together; the two numbers then take %3 and %4.
    theme::ZeryaTheme::styleWith(note, [tint, textColour](const theme::ThemeData& t) {
        return QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: %4px; }")
            .arg(theme::css(tint), theme::css(textColour.isValid() ? textColour : t.onSurface))
            .arg(theme::radius::m)
            .arg(theme::space::s);
    });
    return note;
}

} // namespace

QCoro::Task<void> SendTestDialog::show(QWidget* context, models::AutoMessageContent content, QString fallbackAgent,
                                       QString tenantId)
{
    auto* dialog = new SendTestDialog(context, std::move(content), std::move(fallbackAgent), std::move(tenantId));
    co_await runAlertDialog(dialog);
}

// The window becomes the dialog's parent, while m_context keeps the widget itself: the success
// message is shown over it after the dialog has closed. A null parent gives a dialog without one.
SendTestDialog::SendTestDialog(QWidget* parent, models::AutoMessageContent content, QString fallbackAgent,
                               QString tenantId)
    : QDialog(parent ? parent->window() : nullptr),
      m_content(std::move(content)),
      m_fallbackAgent(std::move(fallbackAgent)),
      m_tenantId(std::move(tenantId)),
      m_context(parent)
{
    const QString title = QStringLiteral("Tester sur un vrai numéro");
    setObjectName(QStringLiteral("sendTestDialog"));
    setWindowTitle(title);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::m);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    heading->setFont(f);
    lay->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    column->setSpacing(theme::space::m);

    auto* intro = new QLabel(QStringLiteral("Le message part par le même chemin qu'un envoi automatique : vous verrez "
                                            "exactement ce que verront vos clients."),
                             body);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* label = new QLabel(QStringLiteral("Numéro WhatsApp"), body);
    column->addWidget(label);
    auto* fieldRow = new QHBoxLayout;
    m_phone = new QLineEdit(body);
    m_phone->setObjectName(QStringLiteral("sendTestPhone"));
    m_phone->setPlaceholderText(QStringLiteral("243812345678"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Limits the characters only: an empty field matches too, so Enter still reaches submit(),
    // where the length is checked.
    m_phone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+ ]*")), m_phone));
    label->setBuddy(m_phone);
    fieldRow->addWidget(m_phone, 1);
    m_loadingRing = new ProgressRing(16, 2, body);
    m_loadingRing->setObjectName(QStringLiteral("sendTestLoading"));
    fieldRow->addWidget(m_loadingRing);
    column->addLayout(fieldRow);

    const QColor orange = SnackBar::colorFor(SnackKind::Partial);
    QColor orangeTint = orange;
    orangeTint.setAlphaF(0.12);
    column->addWidget(tintedNote(
        QStringLiteral("Ce numéro doit avoir écrit à votre WhatsApp Business dans les 24 dernières heures. Au-delà, "
                       "WhatsApp n'autorise que les modèles approuvés — envoyez-lui un simple « test » d'abord."),
        orangeTint, QColor(), body));

    m_error = tintedNote(QString(), theme::brandRed(0.08), theme::brandRed(), body);
    m_error->setObjectName(QStringLiteral("sendTestError"));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(body);
    lay->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = addDialogAction(actions, this, QStringLiteral("sendTestCancel"), QStringLiteral("Annuler"));
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("sendTestSend"));
    // A QDialog presses an autoDefault button on Enter. With that off, Enter in the field does not
    // click this button on top of the returnPressed connection below.
    m_send->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(m_send);
    actions->addWidget(m_send);
    lay->addLayout(actions);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, &SendTestDialog::submit);
    connect(m_phone, &QLineEdit::returnPressed, this, &SendTestDialog::submit);

    resize(440, 420);
    // The send button's icon takes the colours of the look of the moment.
    theme::ZeryaTheme::follow(m_send, [this] { refresh(); });
    m_phone->setFocus();
    QCoro::connect(loadLastPhone(), this, [] {});
}

// Counts ASCII digits only, so plus signs and spaces do not help to reach kMinDigits: "+243 812"
// counts 6 and is refused, "+243 812 34" counts 8 and passes.
int SendTestDialog::digitCount(const QString& phone)
{
    int digits = 0;
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            ++digits;
    }
    return digits;
}

// The reference points into m_repository, which goes with the dialog. The coroutines therefore
// copy it into a local before they wait.
const data::TestMessageRepository& SendTestDialog::repository()
{
    if (!m_repository)
        m_repository.emplace(m_tenantId);
    return *m_repository;
}

QCoro::Task<void> SendTestDialog::loadLastPhone()
{
    const data::TestMessageRepository repo = repository();
    const Attempt<QString> phone = co_await attempt(this, repo.lastTestPhone());
    // On a failure the field stays empty.
    if (phone && !phone->isEmpty())
        m_phone->setText(*phone);
    // Cleared after a failure as well, or the dialog would stay locked. refresh() must come before
    // setFocus(), since a disabled field cannot take the focus.
    m_loading = false;
    refresh();
    m_phone->setFocus();
}

void SendTestDialog::submit()
{
    // Enter and the button both lead here, and a second press during a send stops at this test.
    // That is why m_sending is set below before the coroutine starts, not inside it.
    if (m_loading || m_sending)
        return;
    const QString phone = m_phone->text().trimmed();
    if (digitCount(phone) < kMinDigits) {
        setError(QStringLiteral("Numéro incomplet."));
        return;
    }
    m_sending = true;
    setError(QString());
    refresh();
    QCoro::connect(sendTo(phone), this, [] {});
}

// Everything the two calls need is copied into locals first, because the dialog may be destroyed
// during a wait. After each wait, members are touched only once endIfGone() has been passed.
QCoro::Task<void> SendTestDialog::sendTo(QString phone)
{
    QPointer<SendTestDialog> self(this);
    const data::TestMessageRepository repo = repository();
    const models::AutoMessageContent content = m_content;
    const QString fallbackAgent = m_fallbackAgent;
    try {
        co_await repo.send(content, fallbackAgent, phone);
    } catch (const data::TestMessageException& e) {
        endIfGone(self);
        // A refused send leaves the dialog open with the typed number in place, and refresh()
        // turns the field and buttons on again for another try.
        m_sending = false;
        setError(e.message());
        refresh();
        co_return;
    }
    // Kept for next time even once the dialog is gone.
    try {
        co_await repo.rememberTestPhone(phone);
    } catch (...) {
        // The message went out; only the number is not kept for next time.
    }
    endIfGone(self);
    // Taken out of the member before accept(), so the message below does not need the dialog any
    // more. The pointer is null if the widget has gone meanwhile.
    const QPointer<QWidget> context = m_context;
    m_sending = false;
    accept();
    SnackBar::success(context, QStringLiteral("Message envoyé à ") + phone + QStringLiteral(" — regardez WhatsApp 📱"));
}

void SendTestDialog::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

// Derives the state of all the controls from the two flags, so it can be called at any time and in
// any order. Cancel stays usable while the last number loads and is off only during a send.
void SendTestDialog::refresh()
{
    m_phone->setEnabled(!m_loading && !m_sending);
    m_loadingRing->setVisible(m_loading);
    m_cancel->setEnabled(!m_sending);
    m_send->setEnabled(!m_loading && !m_sending);
    if (m_sending) {
        m_send->setText(QStringLiteral("Envoi…"));
        m_send->setIcon(QIcon(ProgressRing::frame(kSendIconSize, 2, theme::ZeryaTheme::current().onPrimary, 0)));
    } else {
        m_send->setText(QStringLiteral("Envoyer"));
        m_send->setIcon(icons::icon(u"send", theme::ZeryaTheme::current().onPrimary, kSendIconSize));
    }
}

} // namespace zerya::ui
