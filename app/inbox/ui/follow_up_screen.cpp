/*
 * Shows the due follow-ups as a page that is rebuilt whole whenever the watched list arrives. The
 * constructor picks a source, narrows it to the agent's scope, puts up a loading page and
 * subscribes; showList() then replaces that page with either the empty state or a header, the bulk
 * button and the rows from makeRow(). Row actions go through runAction(), which reports the
 * outcome but leaves the rows alone: a change shows once the stream delivers a new list.
 * FollowUpRowColumns switches a row's facts between a wide and a narrow arrangement.
 */
#include "inbox/ui/follow_up_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "inbox/data/follow_up_repository.h"
#include "inbox/ui/bulk_follow_up_sheet.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/contact_avatar.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

using models::Conversation;

namespace {

const QColor kAccent = theme::brandRed();
// The badge of a follow-up not yet late: the same in both looks.
const QColor kOrange = theme::warningOrange();
const QColor kGreen = theme::successGreen();

// A row's round icon button in the theme's text-button look.
QPushButton* rowIconButton(QStringView icon, const QColor& colour, const QString& tooltip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, colour, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // The 40 px square and the 20 px radius below go together: half the side gives a circle.
    button->setFixedSize(40, 40);
    theme::ZeryaTheme::makeTextButton(button);
    // Round, and no drop-down arrow beside the menu's dots.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 20px; }"
                                         "QPushButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// A row's facts, laid out in `host` by the width of `row`: on a wide row the
// name, the due badge and the rest in columns at the same places on every
// row; on a narrow one the badge and the rest under the name.
class FollowUpRowColumns : public QObject {
public:
    static constexpr int kNameWidth = 180;
    static constexpr int kBadgeWidth = 170;

    // Takes over the layout of `host` and becomes its child, so it lives as long as the host does.
    // `row` is a separate widget because its full width, with the action buttons, decides the
    // arrangement.
    FollowUpRowColumns(QWidget* row, QWidget* host, QWidget* avatar, QWidget* name, QWidget* badge, QWidget* detail)
        : QObject(host), m_row(row), m_host(host), m_name(name)
    {
        auto* line = new QHBoxLayout(host);
        line->setSpacing(theme::space::m);
        line->addWidget(avatar);
        m_texts = new QBoxLayout(QBoxLayout::TopToBottom);
        m_texts->setSpacing(theme::space::xxs);
        m_texts->addWidget(name);
        auto* sub = new QHBoxLayout;
        sub->setSpacing(theme::space::xs);
        // The badge sits in a box of its own: in columns the box is held at 170 px while the
        // stretch behind the badge lets the coloured label keep its natural width.
        m_badgeBox = new QWidget(host);
        // Lets a click on the badge reach the button underneath.
        m_badgeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* badgeLine = new QHBoxLayout(m_badgeBox);
        badgeLine->setContentsMargins(0, 0, 0, 0);
        badgeLine->addWidget(badge, 0, Qt::AlignVCenter);
        badgeLine->addStretch(1);
        sub->addWidget(m_badgeBox);
        sub->addWidget(detail, 1);
        m_texts->addLayout(sub, 1);
        line->addLayout(m_texts, 1);
        row->installEventFilter(this);
        // Starts narrow; the row's first resize event picks the arrangement that fits.
        place(false);
    }

protected:
    // Watches the row without consuming the event, so the row still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_row && event->type() == QEvent::Resize)
            place(m_row->width() >= theme::kColumnsFromWidth);
        return QObject::eventFilter(watched, event);
    }

private:
    // Applies one arrangement and returns early when it is already in place, which spares the
    // layout on resizes that don't cross the threshold. m_placed lets the very first call through:
    // m_columns starts false, so place(false) would otherwise look already done.
    void place(bool columns)
    {
        if (m_placed && m_columns == columns)
            return;
        m_placed = true;
        m_columns = columns;
        m_host->setProperty("columns", columns);
        m_texts->setDirection(columns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_texts->setSpacing(columns ? theme::space::m : theme::space::xxs);
        // An elided name asks for no width of its own: in columns it holds its column's.
        m_name->setSizePolicy(columns ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (columns) {
            m_name->setFixedWidth(kNameWidth);
            m_badgeBox->setFixedWidth(kBadgeWidth);
        } else {
            // setFixedWidth() sets both the minimum and the maximum, so both must be released
            // here, or the name would stay at 180 px after the row turns narrow.
            m_name->setMinimumWidth(0);
            m_name->setMaximumWidth(QWIDGETSIZE_MAX);
            m_badgeBox->setMinimumWidth(0);
            m_badgeBox->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }

    QWidget* m_row;
    QWidget* m_host;
    QWidget* m_name;
    QWidget* m_badgeBox = nullptr;
    QBoxLayout* m_texts = nullptr;
    bool m_placed = false;
    bool m_columns = false;
};

// The Ignored policy keeps a long text from widening the row: the label takes the width it is
// given, and the tooltip holds the whole text.
QLabel* elided(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setText(text);
    label->setToolTip(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Returns the one stored function by reference, so the same call serves to plug it in and to read
// it. It is empty until assigned, and callers must test it before calling.
std::function<FollowUpSource(const QString&)>& FollowUpSource::factory()
{
    static std::function<FollowUpSource(const QString&)> make;
    return make;
}

// Works on a copy and leaves this source as it was. Anyone but a sales agent, or a source without
// a due list, gets it back unchanged; the actions are passed on as they are in both cases.
FollowUpSource FollowUpSource::within(const state::inbox::AgentScope& scope) const
{
    FollowUpSource out = *this;
    if (!scope.salesAgent || !watchDue)
        return out;
    // Kept by value so that the new functions call the original stream and stay valid after this
    // source is gone.
    const auto due = watchDue;
    out.watchDue = [due, scope] {
        return due().map([scope](const QList<Conversation>& list) { return scope.restrict(list); });
    };
    // The workspace-wide count would include colleagues' clients: count the kept rows.
    out.watchDueCount = [due, scope] {
        // With seven conversations due in the workspace and three of them in the agent's scope,
        // the count is 3.
        return due().map([scope](const QList<Conversation>& list) { return int(scope.restrict(list).size()); });
    };
    return out;
}

// The step is clamped to the table's bounds: -1 gives 1, 2 gives 7 and 9 gives 14.
int followUpDayOffset(int step)
{
    static const int offsets[] = {1, 3, 7, 14};
    return offsets[std::clamp(step, 0, 3)];
}

// A follow-up due earlier today is not late yet. With now at 09:00 on the 10th, one due at 23:59
// on the 9th is overdue, while one due at 08:00 on the 10th is not. No due time means not overdue.
bool followUpOverdue(const std::optional<QDateTime>& dueAt, const QDateTime& now)
{
    if (!dueAt)
        return false;
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    return *dueAt < midnight;
}

// A conversation at stage 2 that was due yesterday reads "En retard · Relance J+7"; due today, it
// reads "Relance J+7".
QString followUpBadge(const Conversation& c, const QDateTime& now)
{
    const QString offset = QString::number(followUpDayOffset(c.followUpStage));
    return followUpOverdue(c.followUpDueAt, now) ? QStringLiteral("En retard · Relance J+") + offset
                                                 : QStringLiteral("Relance J+") + offset;
}

// The plural starts at 2, as French has it: "1 relance", "2 relances".
QString followUpHeader(int count)
{
    return QString::number(count) + QStringLiteral(" relance") + (count >= 2 ? QStringLiteral("s") : QString())
           + QStringLiteral(" à traiter. Personnalisez chaque message — c'est là que se font 80 % des ventes.");
}

FollowUpScreen::FollowUpScreen(std::optional<QString> tenantId,
                               std::function<void(const Conversation&)> onOpenConversation, QWidget* parent,
                               FollowUpSource source, QString createdByName, state::inbox::AgentScope scope)
    : QWidget(parent)
    , m_tenantId(std::move(tenantId))
    , m_open(std::move(onOpenConversation))
    , m_source(std::move(source))
    , m_createdByName(std::move(createdByName))
    , m_scope(std::move(scope))
{
    setObjectName(QStringLiteral("followUpScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // An empty id counts as no workspace, so the rest of the constructor can rely on a non-empty
    // one.
    if (m_tenantId && m_tenantId->isEmpty())
        m_tenantId.reset();
    if (!m_tenantId) {
        auto* bar = new ZeryaAppBar(QStringLiteral("À relancer"), {}, nullptr, true, this);
        connect(bar, &ZeryaAppBar::backRequested, this, &FollowUpScreen::closeRequested);
        root->addWidget(bar);
        auto* none = new QLabel(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("followUpNoWorkspace"));
        root->addWidget(none, 1, Qt::AlignCenter);
        // Leaves m_body null and nothing subscribed, so setContent() and showList() must not be
        // called on a screen without a workspace.
        return;
    }
    // A source passed in with a due list wins; the factory is asked only when that list is
    // missing.
    if (!m_source.watchDue && FollowUpSource::factory())
        m_source = FollowUpSource::factory()(*m_tenantId);
    // Must come after the source is chosen, so that the scope also applies to one made by the
    // factory, and before watchDue is called below.
    m_source = m_source.within(m_scope);

    auto* bar = new ZeryaAppBar(QStringLiteral("À relancer aujourd'hui"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, &FollowUpScreen::closeRequested);
    root->addWidget(bar);
    m_body = new QHBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Two equal margins: setContent() inserts the page at index 1, between them, which centres it.
    m_body->addStretch(1);
    m_body->addStretch(1);
    root->addLayout(m_body, 1);
    setContent(loadingPage(this, {}, 28, QStringLiteral("followUpLoading")));

    // One stream for the screen's life: its end-of-day bound stays fixed.
    if (m_source.watchDue) {
        QPointer<FollowUpScreen> self(this);
        // The subscription is kept in a member, beside the guard on `self` for a list delivered
        // once the screen is gone.
        m_due = m_source.watchDue().listen([self](const QList<Conversation>& due) {
            if (self)
                self->showList(due);
        });
    }
}

// Replaces the page shown, whether loading, empty or list. The old one is hidden at once so it
// takes no room in the layout, and deleted later because the call may come from code still running
// in it.
void FollowUpScreen::setContent(QWidget* content)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // Worked through: a 1000 px window gives the page its 760 px bound and leaves 240 px, 120 for
    // each margin. At 600 px the 1000 to 1 to 1 stretch leaves the margins almost nothing.
    m_content->setMaximumWidth(kColumnWidth);
    // Far more stretch than the margins: the column takes the width up to its bound.
    m_body->insertWidget(1, m_content, 1000);
}

// Builds a fresh page for each list instead of updating rows, so nothing in a row may be relied on
// after the next delivery. Widgets made here belong to m_content and go with it.
void FollowUpScreen::showList(const QList<Conversation>& due)
{
    setContent(new QWidget(this));
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (due.isEmpty()) {
        layout->addStretch(1);
        auto* icon = new QLabel(m_content);
        icons::setGlyph(icon, u"check_circle", kGreen, 56);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = new QLabel(QStringLiteral("Aucune relance due 🎉"), m_content);
        title->setObjectName(QStringLiteral("followUpEmpty"));
        title->setStyleSheet(QStringLiteral("font-weight:bold;"));
        layout->addWidget(title, 0, Qt::AlignHCenter);
        auto* hint = new QLabel(QStringLiteral("Programmez une relance depuis une conversation\n(menu ⋮ → « Programmer "
                                               "une relance »)."),
                                m_content);
        hint->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(hint, theme::TextRole::muted);
        layout->addWidget(hint, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return;
    }
    const int n = int(due.size());
    auto* header = new QLabel(followUpHeader(n), m_content);
    header->setObjectName(QStringLiteral("followUpHeader"));
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:%3px;")
                              .arg(theme::css(theme::brandRed(20 / 255.0)), theme::css(kAccent))
                              .arg(theme::space::m));
    layout->addWidget(header);
    auto* bulk = new QPushButton(QStringLiteral("Relancer tout le monde (%1)").arg(n), m_content);
    bulk->setObjectName(QStringLiteral("followUpBulk"));
    bulk->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    bulk->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:%3px;border-radius:%4px;margin:%5px;")
                            .arg(theme::css(kAccent), theme::css(theme::onBrandRed()))
                            .arg(theme::space::s)
                            .arg(theme::radius::s)
                            .arg(theme::space::s));
    // The server picks the due conversations itself: a sales agent's send is
    // limited to the numbers listed here, which are theirs.
    std::optional<QStringList> phones;
    // Left unset for other users, which is different from an empty list: unset sets no limit on
    // the numbers.
    if (m_scope.salesAgent) {
        QStringList numbers;
        for (const Conversation& c : due)
            numbers << c.conversationId;
        phones = numbers;
    }
    // The count and the numbers are those of this list, and a new list brings a new button with
    // its own. The template calls are read at the click, so setTemplateSending() still counts when
    // called after the list is shown.
    connect(bulk, &QPushButton::clicked, this,
            [this, n, phones] { RelanceAllSheet::show(this, n, m_createdByName, phones, m_templateCalls); });
    layout->addWidget(bulk);
    layout->addWidget(theme::ZeryaTheme::divider(m_content));

    auto* scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        // Dividers go between rows only: three rows get two.
        if (i > 0) {
            rows->addWidget(theme::ZeryaTheme::divider(list));
        }
        QWidget* row = makeRow(due[i]);
        row->setParent(list);
        rows->addWidget(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    rows->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    layout->addWidget(scroll, 1);
}

// Returns a row without a parent; the caller must give it one. A wide flat button carries the
// client's facts and opens the conversation, with the done button and the menu beside it so that
// their clicks don't open it.
QWidget* FollowUpScreen::makeRow(const Conversation& c)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("followUpRow_") + c.conversationId);
    auto* h = new QHBoxLayout(row);

    auto* open = new QPushButton(row);
    open->setObjectName(QStringLiteral("followUpOpen"));
    open->setFlat(true);
    auto* avatar = new ContactAvatar(c.initials(), c.avatarUrl, 20, open);
    auto* name = elided(c.contactName, open);
    name->setObjectName(QStringLiteral("followUpName"));
    name->setStyleSheet(QStringLiteral("font-weight:bold;"));
    auto* detail = new QWidget(open);
    detail->setObjectName(QStringLiteral("followUpDetail"));
    // Covers the labels laid out inside as well, so a click on the preview or the warning still
    // presses the button around them.
    detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sub = new QHBoxLayout(detail);
    sub->setContentsMargins(0, 0, 0, 0);
    const bool overdue = followUpOverdue(c.followUpDueAt, Clock::current().now());
    auto* badge = new QLabel(followUpBadge(c, Clock::current().now()), open);
    badge->setObjectName(QStringLiteral("followUpBadge"));
    badge->setProperty("overdue", overdue);
    badge->setStyleSheet(QStringLiteral("color:%1;border-radius:%2px;padding:1px %3px;font-size:%4px;background:%5;")
                             .arg(theme::css(theme::onBrandRed()))
                             .arg(theme::radius::s)
                             .arg(theme::space::xs)
                             .arg(theme::text::caption)
                             .arg(theme::css(overdue ? kAccent : theme::neutralBlueGrey())));
    // A blocked follow-up shows the warning in place of the last message, never both.
    if (c.followUpBlocked) {
        auto* block = new QLabel(open);
        icons::setGlyph(block, u"block", kOrange, 14);
        sub->addWidget(block);
        auto* manual = elided(QStringLiteral("Modèle requis — à faire à la main"), open);
        manual->setObjectName(QStringLiteral("followUpBlocked"));
        manual->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(kOrange)));
        sub->addWidget(manual, 1);
    } else {
        auto* preview = elided(c.lastMessagePreview, open);
        preview->setObjectName(QStringLiteral("followUpPreview"));
        sub->addWidget(preview, 1);
    }
    // Not leaked: it makes itself a child of `open`. It also installs the button's layout, so none
    // may be set on `open` elsewhere.
    new FollowUpRowColumns(row, open, avatar, name, badge, detail);
    open->setMinimumHeight(56);
    h->addWidget(open, 1);
    QPointer<FollowUpScreen> self(this);
    // The conversation is captured by value, as the list that `c` refers to need not outlive
    // showList().
    connect(open, &QPushButton::clicked, this, [self, c] {
        if (!self)
            return;
        if (self->m_open)
            self->m_open(c);
        emit self->closeRequested();
    });

    auto* done = rowIconButton(u"check_circle", kGreen, QStringLiteral("Relance faite"), row);
    done->setObjectName(QStringLiteral("followUpDone"));
    h->addWidget(done);
    // Without a markDone function the click does nothing. The same holds for the two menu actions
    // below.
    connect(done, &QPushButton::clicked, this, [self, c] {
        if (self && self->m_source.markDone)
            self->runAction(self->m_source.markDone(c), QStringLiteral("Relance suivante programmée ✅"));
    });

    auto* more =
        rowIconButton(u"more_vert", theme::ZeryaTheme::current().onSurface, QStringLiteral("Plus d'actions"), row);
    // The dots take the theme's text colour and must be redrawn when it changes; the done button's
    // green is fixed and needs no such step.
    theme::ZeryaTheme::follow(more, [more] {
        more->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().onSurface, 22));
    });
    more->setObjectName(QStringLiteral("followUpMenu"));
    // setMenu() takes no ownership, so the menu is made a child of its button and goes with it.
    auto* menu = new QMenu(more);
    QAction* snooze = menu->addAction(QStringLiteral("Reporter à demain"));
    QAction* stop = menu->addAction(QStringLiteral("Arrêter les relances"));
    more->setMenu(menu);
    h->addWidget(more);
    const QString id = c.conversationId;
    connect(snooze, &QAction::triggered, this, [self, id] {
        if (self && self->m_source.snooze)
            self->runAction(self->m_source.snooze(id), QStringLiteral("Reporté à demain."));
    });
    connect(stop, &QAction::triggered, this, [self, id] {
        if (self && self->m_source.stop)
            self->runAction(self->m_source.stop(id), QStringLiteral("Relances arrêtées."));
    });
    return row;
}

// Awaits a row action and then shows `message`, or only logs if it failed: no success text appears
// for an action that threw.
void FollowUpScreen::runAction(QCoro::Task<void> task, QString message)
{
    QPointer<FollowUpScreen> self(this);
    // The lambda captures nothing on purpose. Its parameters are moved into the coroutine's frame
    // and survive the suspension, while captures would die with the temporary lambda at the end of
    // this statement.
    [](QCoro::Task<void> task, QPointer<FollowUpScreen> self, QString message) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The local change stays until the next cloud snapshot replaces it.
            zlog("", QStringLiteral("Relance : ") + errorText(failure));
            co_return;
        }
        // The screen may have been closed during the await, so this check must precede the use of
        // `self` as the message's parent.
        endIfGone(self);
        SnackBar::showMessage(self, message, SnackKind::Info, 4000);
    }(std::move(task), self, std::move(message));
}

} // namespace zerya::ui
