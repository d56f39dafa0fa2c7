/*
 * Builds a page that shows one of three views: a progress ring, an empty notice or a list of
 * blocked conversations. The constructor builds all three and then listens to the stream; each
 * delivery goes through show(), which rebuilds the rows and picks the view. A row's button leads
 * to a confirmation sheet, then to the unblocking function given at construction, then to a
 * message on the window. Unblocking does not touch the rows itself: a row leaves only when the
 * stream delivers a list without it.
 */
#include "inbox/ui/blocked_contacts_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "inbox/ui/conversation_tile.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace zerya::ui {

QString BlockedContactsScreen::titleOf(const models::Conversation& c)
{
    // Trimming serves only the test: a name of spaces gives the phone number, while " Ana " is
    // returned with its spaces.
    return c.contactName.trimmed().isEmpty() ? c.phone : c.contactName;
}

QString BlockedContactsScreen::unblockedText(const models::Conversation& c)
{
    return titleOf(c) + QStringLiteral(" débloqué ✅");
}

BlockedContactsScreen* BlockedContactsScreen::over(state::ChatController* chat, std::function<void()> onBack,
                                                   QWidget* parent)
{
    QPointer<state::ChatController> guard(chat);
    Unblock unblock = [guard](QString id) -> QCoro::Task<void> {
        if (guard)
            co_await guard->setBlocked(std::move(id), false);
    };
    return new BlockedContactsScreen(chat ? chat->watchBlocked() : Stream<QList<models::Conversation>>(),
                                     std::move(unblock), std::move(onBack), parent);
}

BlockedContactsScreen::BlockedContactsScreen(Stream<QList<models::Conversation>> blocked, Unblock unblock,
                                             std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_unblock(std::move(unblock))
{
    setObjectName(QStringLiteral("blockedContactsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Contacts bloqués"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [onBack] {
        if (onBack)
            onBack();
    });
    lay->addWidget(bar);

    m_stack = new QStackedWidget(this);
    lay->addWidget(m_stack, 1);

    // The order of the three addWidget() calls on the stack fixes the indexes that show() uses: 0
    // loading, 1 empty, 2 list. The loading page, added first, stays current until the first
    // delivery.
    auto* loading =
        loadingPage(m_stack, QStringLiteral("blockedLoading"), 28, QStringLiteral("blockedLoadingRing"));
    m_stack->addWidget(loading);

    auto* empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("blockedEmpty"));
    {
        auto* v = new QVBoxLayout(empty);
        v->addStretch(1);
        auto* icon = new QLabel(empty);
        icon->setObjectName(QStringLiteral("blockedEmptyIcon"));
        theme::ZeryaTheme::follow(
            icon, [icon] { icons::setGlyph(icon, u"block", theme::ZeryaTheme::current().hint, 56); });
        auto* t = new QLabel(QStringLiteral("Aucun contact bloqué."), empty);
        t->setObjectName(QStringLiteral("blockedEmptyTitle"));
        t->setAlignment(Qt::AlignCenter);
        QFont f = t->font();
        f.setWeight(QFont::DemiBold);
        t->setFont(f);
        auto* s = new QLabel(QStringLiteral("Un contact bloqué depuis le menu d'une conversation apparaîtra ici, "
                                            "et pourra être débloqué."),
                             empty);
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        v->addWidget(icon, 0, Qt::AlignHCenter); // a glyph has its own fixed size: centre the box itself
        v->addWidget(t);
        v->addWidget(s);
        v->addStretch(1);
    }
    m_stack->addWidget(empty);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listHost = new QWidget(scroll);
    m_listHost->setObjectName(QStringLiteral("blockedList"));
    m_listLayout = new QVBoxLayout(m_listHost);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    scroll->setWidget(readableColumn(m_listHost, scroll));
    m_stack->addWidget(scroll);

    // Listening comes last because show() needs m_stack and m_listLayout, which must exist by the
    // first delivery. The handler checks the pointer so that a delivery after the screen's
    // destruction does nothing.
    QPointer<BlockedContactsScreen> self(this);
    m_sub = blocked.listen([self](const QList<models::Conversation>& rows) {
        if (self)
            self->show(rows);
    });
}

// An empty m_rows alone cannot tell a list not yet received from one received empty; m_loaded
// separates the two.
QString BlockedContactsScreen::stateName() const
{
    if (!m_loaded)
        return QStringLiteral("loading");
    return m_rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

// Replaces the whole list at each delivery. The name hides QWidget::show(), so code holding a
// BlockedContactsScreen pointer must write QWidget::show() to make the widget visible.
void BlockedContactsScreen::show(const QList<models::Conversation>& rows)
{
    m_loaded = true;
    m_rows = rows;
    // takeAt() hands over the layout item, which must be deleted here; deleting it does not delete
    // its widget. The closing stretch is an item without a widget, hence the test. Rows go through
    // deleteLater() so that a button is not destroyed inside its own click handler if a delivery
    // arrives there.
    while (auto* item = m_listLayout->takeAt(0)) {
        if (auto* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (rows.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    const QColor accent = theme::brandRed();
    QColor tint = accent;
    tint.setAlphaF(0.12);
    for (const auto& c : rows) {
        auto* row = new QFrame(m_listHost);
        row->setObjectName(QStringLiteral("blocked:") + c.conversationId);
        row->setFrameShape(QFrame::NoFrame);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(theme::space::l, theme::space::s, theme::space::m, theme::space::s);
        auto* avatar = new QLabel(row);
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(theme::css(tint)));
        icons::setGlyph(avatar, u"block", accent, 22);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(titleOf(c), row);
        name->setObjectName(QStringLiteral("blockedName"));
        QFont f = name->font();
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        auto* phone = new QLabel(c.phone, row);
        phone->setObjectName(QStringLiteral("blockedPhone"));
        QFont pf = phone->font();
        pf = theme::ZeryaTheme::scaled(pf, 0.85);
        phone->setFont(pf);
        theme::ZeryaTheme::setTextRole(phone, theme::TextRole::muted);
        texts->addWidget(name);
        texts->addWidget(phone);
        auto* button = new QPushButton(QStringLiteral("Débloquer"), row);
        button->setObjectName(QStringLiteral("unblockButton"));
        button->setFlat(true);
        // The conversation is captured by copy, since the list it came from may be replaced before
        // the click. The returned task is dropped: a QCoro task starts at once and runs on without
        // its handle.
        connect(button, &QPushButton::clicked, this, [this, c] { requestUnblock(c); });
        h->addWidget(avatar);
        h->addLayout(texts, 1);
        h->addWidget(button);
        m_listLayout->addWidget(row);
        m_listLayout->addWidget(theme::ZeryaTheme::divider(m_listHost));
    }
    m_listLayout->addStretch(1);
    m_stack->setCurrentIndex(2);
}

QString BlockedContactsScreen::confirmText(const models::Conversation& c)
{
    const QString title = titleOf(c);
    // Without a name the title is the number itself, shown once: "0102", against "Ana (0102)" with
    // a name. The two-argument arg() fills both places in one pass, so a "%2" inside a name stays
    // as typed.
    const QString who = title == c.phone ? c.phone : QStringLiteral("%1 (%2)").arg(title, c.phone);
    return QStringLiteral("%1 pourra de nouveau vous écrire : ses messages reviendront dans la boîte de réception.")
        .arg(who);
}

QCoro::Task<void> BlockedContactsScreen::requestUnblock(models::Conversation c)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("unblockConfirm");
    question.title = QStringLiteral("Débloquer ce contact ?");
    question.text = confirmText(c);
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Débloquer");
    QCoro::Task<bool> asked = confirmInSheet(this, question);
    const bool yes = co_await guarded(this, std::move(asked));
    if (!yes)
        co_return;
    co_await unblock(std::move(c));
}

QCoro::Task<void> BlockedContactsScreen::unblock(models::Conversation c)
{
    if (!m_unblock)
        co_return;
    // The window tells of the outcome: it outlives the screen.
    QPointer<QWidget> messenger(window());
    std::exception_ptr failure;
    try {
        // After this await only the parameter and local variables are used, not members, because
        // the screen may be destroyed while the call is pending. A thrown error is kept so that
        // both outcomes share the window check below.
        co_await m_unblock(c.conversationId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (messenger) {
        if (failure)
            SnackBar::failure(messenger, QStringLiteral("Action impossible : ") + errorText(failure));
        else
            SnackBar::showMessage(messenger, unblockedText(c), SnackKind::Info, 2000);
    }
}

} // namespace zerya::ui
