/*
 * Shows a workspace's scheduled sends as a live list and lets an administrator cancel the pending
 * ones. The constructor builds the pages first, then listens to the repository; each delivered
 * list goes to showMessages, which picks the empty page or rebuilds the lines from scratch through
 * lineFor. A line's button starts confirmCancel, a coroutine that asks, then writes through the
 * same repository. Cancelling never edits the list itself: a change becomes visible only when the
 * subscription delivers a new list. Without a workspace neither the pages nor the subscription
 * exist.
 */
#include "automations/ui/scheduled_messages_screen.h"

#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/fact_columns.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace zerya::ui {

namespace {

const char kScheduledTag[] = "[PROGRAMMES]";
constexpr char32_t kChatBubbleGlyph = 0xE0CB;   // chat_bubble_outline
constexpr char32_t kDeleteOutlineGlyph = 0xE92E; // delete_outline
// Queued or cancelled sends: the same grey in both themes.

// One line, cut with an ellipsis at the width it is given.
class ScheduledTitleLabel : public QLabel {
public:
    ScheduledTitleLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        // With Ignored, the text's own length doesn't set the label's width, so a long title can't
        // push the row wider; the layout decides and resizeEvent cuts to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setObjectName(QStringLiteral("scheduledTitle"));
        // Screen readers keep the whole title even when the visible text is shortened.
        setAccessibleName(text);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Elides from m_full, not from text(), which may already be cut: otherwise a label that
        // grows again would never get its lost characters back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, event->size().width()));
    }

private:
    // The uncut title; the label's text() holds only what fits at the current width.
    QString m_full;
};

// The widget of one send. It hands its width to FactColumns at each resize, so that the title and
// the date are arranged for the room there is.
class ScheduledLine : public QWidget {
public:
    explicit ScheduledLine(QWidget* parent) : QWidget(parent)
    {
        // The columns' widths never hold the list wider than its window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Both labels must outlive m_facts, whose callback keeps the raw title pointer; here they are
    // children of the line, deleted after its members. A second call replaces the first
    // arrangement.
    void setFacts(QBoxLayout* facts, QLabel* title, QLabel* when)
    {
        m_facts.emplace(facts, QList<FactColumns::Column>{{title, 0.25, 150, 300}, {when, 0.24, 170, 260}},
                        [title](bool columns) {
                            // A box gives no room to an ignored width: the title's column holds its own.
                            title->setSizePolicy(columns ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                                                 QSizePolicy::Preferred);
                        });
        // Arranges at once, because a line that already has its final width would get no further
        // resize event to do it.
        m_facts->arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A resize can arrive before setFacts has run; there is nothing to arrange yet.
        if (m_facts)
            m_facts->arrange(width());
    }

private:
    // Empty until setFacts is called.
    std::optional<FactColumns> m_facts;
};

QLabel* scheduledCentredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Upper-cases the title ("À venir" gives "À VENIR") and styles it as a small bold heading.
QLabel* scheduledSectionHeader(const QString& title, QWidget* parent)
{
    auto* header = new QLabel(title.toUpper(), parent);
    header->setObjectName(QStringLiteral("scheduledSection"));
    QFont font = header->font();
    font.setBold(true);
    header->setFont(theme::ZeryaTheme::scaled(font, 0.85));
    // Each arg() fills the lowest marker left, so the order matters: colour, then top, sides and
    // bottom. %3 appears twice and one call fills both the right and the left padding.
    header->setStyleSheet(QStringLiteral("color: %1; padding: %2px %3px %4px %3px;")
                              .arg(theme::css(theme::brandRed()))
                              .arg(theme::space::m)
                              .arg(theme::space::l)
                              .arg(theme::space::xs));
    return header;
}

} // namespace

ScheduledMessagesScreen::ScheduledMessagesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("scheduledMessagesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Messages programmés"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    // An absent and an empty workspace id are treated alike. Returning here leaves the stack and
    // the list unset, which is harmless to showMessages since only the subscription below calls
    // it.
    if (!m_deps.tenantId || m_deps.tenantId->isEmpty()) {
        auto* none = scheduledCentredText(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("scheduledNoWorkspace"));
        root->addWidget(none, 1);
        return;
    }
    // A repository given in Deps wins; otherwise one is made for the workspace and kept in m_deps,
    // where confirmCancel finds it later.
    if (!m_deps.repository)
        m_deps.repository.emplace(*m_deps.tenantId);

    const PageBody body = pageBody(this, QStringLiteral("scheduledLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);

    m_emptyPage = new QWidget(m_stack);
    m_emptyPage->setObjectName(QStringLiteral("scheduledEmpty"));
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addStretch(1);
    auto* emptyText = scheduledCentredText(QStringLiteral("Aucun message programmé.\nDepuis « Utiliser ce modèle », activez "
                                                 "« Programmer l'envoi » pour planifier une campagne."),
                                  m_emptyPage);
    emptyText->setObjectName(QStringLiteral("scheduledEmptyText"));
    theme::ZeryaTheme::setTextRole(emptyText, theme::TextRole::muted);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    auto* scroll = new QScrollArea(m_stack);
    // Makes the list page follow the viewport's width, on which the lines' arrangement and the
    // titles' ellipsis depend.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listPage = new QWidget(scroll);
    m_listPage->setObjectName(QStringLiteral("scheduledList"));
    m_lines = new QVBoxLayout(m_listPage);
    m_lines->setContentsMargins(0, 0, 0, theme::space::l);
    m_lines->setSpacing(0);
    scroll->setWidget(m_listPage);
    m_stack->addWidget(scroll);

    // Listening comes last because showMessages uses the stack, both pages and m_lines. The
    // QPointer turns null when the screen is destroyed, so a late delivery does nothing.
    const QPointer<ScheduledMessagesScreen> self(this);
    m_subscription = m_deps.repository->watch().listen(
        [self](const QList<models::ScheduledMessage>& messages) {
            if (self)
                self->showMessages(messages);
        },
        [](std::exception_ptr error) {
            // An exception_ptr can't be read directly; rethrowing it is the way to reach its
            // message. An error is logged and the page on display stays.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                zlog(kScheduledTag, QStringLiteral("liste indisponible : ") + QString::fromUtf8(e.what()));
            } catch (...) {
                zlog(kScheduledTag, QStringLiteral("liste indisponible"));
            }
        });
}

ScheduledMessagesScreen::~ScheduledMessagesScreen() = default;

// The comparison is exact and case-sensitive; a cancelled send, or any status not named here, gets
// the neutral grey.
QColor ScheduledMessagesScreen::statusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return theme::warningOrange();
    if (status == QLatin1String("sent"))
        return theme::successGreen();
    if (status == QLatin1String("failed"))
        return theme::brandRed();
    return theme::neutralGrey();
}

// Always in French, whatever the system's locale: 5 March 2024 at 09:30 gives "mar. 5 mars 2024 ·
// 09:30", followed by " · " and the repeat label when the send recurs.
QString ScheduledMessagesScreen::whenText(const models::ScheduledMessage& message)
{
    QString text = QLocale(QLocale::French, QLocale::France)
                       .toString(message.sendAt, QStringLiteral("ddd d MMM yyyy · HH:mm"));
    if (message.repeats())
        text += QStringLiteral(" · ") + models::scheduledRepeatLabel(message.repeat);
    return text;
}

void ScheduledMessagesScreen::showMessages(const QList<models::ScheduledMessage>& messages)
{
    // Old lines stay on the hidden list page until the next non-empty list clears them.
    if (messages.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    // takeAt only detaches an item from the layout: the widget still belongs to the page and must
    // be deleted apart from its item. deleteLater keeps a line alive while one of its own signals
    // is being handled. The final stretch is an item without a widget, hence the test.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const models::ScheduledSections sections = models::splitScheduled(messages);
    if (!sections.upcoming.isEmpty()) {
        m_lines->addWidget(scheduledSectionHeader(QStringLiteral("À venir"), m_listPage));
        for (const models::ScheduledMessage& m : sections.upcoming)
            m_lines->addWidget(lineFor(m));
    }
    if (!sections.history.isEmpty()) {
        m_lines->addWidget(scheduledSectionHeader(QStringLiteral("Historique"), m_listPage));
        for (const models::ScheduledMessage& m : sections.history)
            m_lines->addWidget(lineFor(m));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading over
    // the page.
    m_lines->addStretch(1);
    // The stack holds the scroll area, not the list page: setWidget put the page inside the
    // viewport, so its parent's parent is the page to show.
    m_stack->setCurrentWidget(m_listPage->parentWidget()->parentWidget());
}

// Builds a new line owned by m_listPage; the caller places it in the layout.
QWidget* ScheduledMessagesScreen::lineFor(const models::ScheduledMessage& message)
{
    const QColor colour = statusColor(message.status);
    auto* line = new ScheduledLine(m_listPage);
    line->setObjectName(QStringLiteral("scheduledLine"));
    line->setProperty("messageId", message.id);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::m);

    constexpr int kBadge = 40;
    auto* badge = new QLabel(line);
    badge->setObjectName(QStringLiteral("scheduledBadge"));
    badge->setFixedSize(kBadge, kBadge);
    badge->setAlignment(Qt::AlignCenter);
    QColor fill = colour;
    fill.setAlphaF(0.15);
    // A radius of half the side (40 / 2 = 20) turns the square into a disc, tinted with the status
    // colour at 15 % opacity under the full-strength icon.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::cssOpacity(fill, fill.alphaF()))
                             .arg(kBadge / 2));
    const QIcon icon = message.isTemplate() ? icons::icon(QStringLiteral("description"), colour, 22)
                                            : icons::icon(kChatBubbleGlyph, colour, 22);
    badge->setPixmap(icon.pixmap(22, 22));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QBoxLayout(QBoxLayout::TopToBottom);
    // A template send is titled by its template's name, or "Modèle" when that is missing or empty;
    // a free-text send shows its body.
    const QString title =
        message.isTemplate() ? message.templateName.value_or(QString()) : message.body;
    auto* titleLabel = new ScheduledTitleLabel(
        message.isTemplate() && title.isEmpty() ? QStringLiteral("Modèle") : title, line);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    texts->addWidget(titleLabel, 0, Qt::AlignTop);

    auto* when = new QLabel(whenText(message), line);
    when->setObjectName(QStringLiteral("scheduledWhen"));
    texts->addWidget(when, 0, Qt::AlignTop);

    auto* meta = new QLabel(message.targetStage() + QStringLiteral(" · ") +
                                models::scheduledStatusLabel(message.status),
                            line);
    meta->setObjectName(QStringLiteral("scheduledMeta"));
    meta->setFont(theme::ZeryaTheme::scaled(meta->font(), 0.85));
    theme::ZeryaTheme::setTextRole(meta, theme::TextRole::muted);
    texts->addWidget(meta, 1, Qt::AlignTop);
    row->addLayout(texts, 1);
    line->setFacts(texts, titleLabel, when);

    // Only a pending send can still be cancelled, and only an administrator is offered the button.
    if (message.isPending() && m_deps.isAdmin) {
        auto* cancel = new QToolButton(line);
        cancel->setObjectName(QStringLiteral("scheduledCancel"));
        cancel->setToolTip(QStringLiteral("Annuler"));
        cancel->setAutoRaise(true);
        cancel->setIcon(icons::icon(kDeleteOutlineGlyph, theme::brandRed(), 22));
        // The message is captured by value: the reference points into a list that is gone once
        // showMessages returns. The coroutine starts at once, and dropping its Task doesn't stop
        // it.
        connect(cancel, &QToolButton::clicked, this, [this, message] { confirmCancel(message); });
        row->addWidget(cancel, 0, Qt::AlignVCenter);
    }
    return line;
}

// Takes its message by value so that the copy lives in the coroutine's frame. While the question
// is open a new list may arrive and delete the line that was clicked.
QCoro::Task<void> ScheduledMessagesScreen::confirmCancel(models::ScheduledMessage message)
{
    if (!m_deps.isAdmin || !m_deps.repository)
        co_return;
    QDialog* dialog =
        alertDialog(this, QStringLiteral("scheduledCancelDialog"), QStringLiteral("Annuler l'envoi programmé"));
    const QString question =
        message.repeats() ? QStringLiteral("Annuler cet envoi récurrent (") +
                                models::scheduledRepeatLabel(message.repeat) + QStringLiteral(") ?")
                          : QStringLiteral("Annuler cet envoi programmé ?");
    auto* text = new QLabel(question, dialog);
    text->setObjectName(QStringLiteral("scheduledCancelQuestion"));
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* no = addDialogAction(actions, dialog, QStringLiteral("scheduledCancelNo"), QStringLiteral("Non"));
    auto* yes = addDialogAction(actions, dialog, QStringLiteral("scheduledCancelYes"), QStringLiteral("Annuler l'envoi"));
    yes->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    // addLayout isn't part of QLayout, so the cast relies on alertDialog giving its dialog a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    const std::function<void(int)> nothingToRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, nothingToRead));
    // "Non" and closing the dialog both end here, with nothing written and no signal.
    if (answer != QDialog::Accepted)
        co_return;
    // A copy held by the coroutine, so the call in progress doesn't lean on the screen's own
    // m_deps.
    const data::ScheduledMessageRepository repository = *m_deps.repository;
    // The request stays listed on failure: say so rather than leave the click unanswered.
    QCoro::Task<void> work = repository.cancel(message.id);
    co_await guarded(this, writeOrReport(this, std::move(work), QStringLiteral("L'envoi programmé n'a pas pu être annulé. Réessayez.")));
    // Reached only after a confirmed cancellation has been through the write; the early returns
    // above don't emit it.
    emit cancelFinished();
}

} // namespace zerya::ui
