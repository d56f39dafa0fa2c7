#include "inbox/ui/follow_up_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "inbox/data/follow_up_repository.h"
#include "inbox/ui/bulk_follow_up_sheet.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/controls/contact_avatar.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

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
const QColor kBlueGrey = QColor(0x60, 0x7D, 0x8B);
const QColor kOrange = QColor(0xEF, 0x6C, 0x00);
const QColor kGreen = QColor(0x2E, 0x7D, 0x32);

// A row's round icon button in the theme's text-button look.
QPushButton* rowIconButton(QStringView icon, const QColor& colour, const QString& tooltip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, colour, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    theme::ZeryaTheme::makeTextButton(button);
    // Round, and no drop-down arrow beside the menu's dots.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 20px; }"
                                         "QPushButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

QLabel* elided(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setText(text);
    label->setToolTip(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

std::function<FollowUpSource(const QString&)>& FollowUpSource::factory()
{
    static std::function<FollowUpSource(const QString&)> make;
    return make;
}

FollowUpSource FollowUpSource::within(const state::inbox::AgentScope& scope) const
{
    FollowUpSource out = *this;
    if (!scope.salesAgent || !watchDue)
        return out;
    const auto due = watchDue;
    out.watchDue = [due, scope] {
        return due().map([scope](const QList<Conversation>& list) { return scope.restrict(list); });
    };
    // The workspace-wide count would include colleagues' clients: count the kept rows.
    out.watchDueCount = [due, scope] {
        return due().map([scope](const QList<Conversation>& list) { return int(scope.restrict(list).size()); });
    };
    return out;
}

int followUpDayOffset(int step)
{
    static const int offsets[] = {1, 3, 7, 14};
    return offsets[std::clamp(step, 0, 3)];
}

bool followUpOverdue(const std::optional<QDateTime>& dueAt, const QDateTime& now)
{
    if (!dueAt)
        return false;
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    return *dueAt < midnight;
}

QString followUpBadge(const Conversation& c, const QDateTime& now)
{
    const QString offset = QString::number(followUpDayOffset(c.followUpStage));
    return followUpOverdue(c.followUpDueAt, now) ? QStringLiteral("En retard · Relance J+") + offset
                                                 : QStringLiteral("Relance J+") + offset;
}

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
    if (m_tenantId && m_tenantId->isEmpty())
        m_tenantId.reset();
    if (!m_tenantId) {
        auto* bar = new ZeryaAppBar(QStringLiteral("À relancer"), {}, nullptr, true, this);
        connect(bar, &ZeryaAppBar::backRequested, this, &FollowUpScreen::closeRequested);
        root->addWidget(bar);
        auto* none = new QLabel(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("followUpNoWorkspace"));
        root->addWidget(none, 1, Qt::AlignCenter);
        return;
    }
    if (!m_source.watchDue && FollowUpSource::factory())
        m_source = FollowUpSource::factory()(*m_tenantId);
    m_source = m_source.within(m_scope);

    auto* bar = new ZeryaAppBar(QStringLiteral("À relancer aujourd'hui"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, &FollowUpScreen::closeRequested);
    root->addWidget(bar);
    m_body = new QHBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_body->addStretch(1);
    m_body->addStretch(1);
    root->addLayout(m_body, 1);
    setContent(loadingPage(this, {}, 28, QStringLiteral("followUpLoading")));

    // One stream for the screen's life: its end-of-day bound stays fixed.
    if (m_source.watchDue) {
        QPointer<FollowUpScreen> self(this);
        m_due = m_source.watchDue().listen([self](const QList<Conversation>& due) {
            if (self)
                self->showList(due);
        });
    }
}

void FollowUpScreen::setContent(QWidget* content)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_content->setMaximumWidth(kColumnWidth);
    // Far more stretch than the margins: the column takes the width up to its bound.
    m_body->insertWidget(1, m_content, 1000);
}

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
        hint->setStyleSheet(QStringLiteral("color:#757575;"));
        layout->addWidget(hint, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return;
    }
    const int n = int(due.size());
    auto* header = new QLabel(followUpHeader(n), m_content);
    header->setObjectName(QStringLiteral("followUpHeader"));
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:12px;")
                              .arg(theme::css(theme::brandRed(20 / 255.0)), theme::css(kAccent)));
    layout->addWidget(header);
    auto* bulk = new QPushButton(QStringLiteral("Relancer tout le monde (%1)").arg(n), m_content);
    bulk->setObjectName(QStringLiteral("followUpBulk"));
    bulk->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    bulk->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:10px;border-radius:6px;margin:8px;")
                            .arg(theme::css(kAccent), theme::css(theme::onBrandRed())));
    // The server picks the due conversations itself: a sales agent's send is
    // limited to the numbers listed here, which are theirs.
    std::optional<QStringList> phones;
    if (m_scope.salesAgent) {
        QStringList numbers;
        for (const Conversation& c : due)
            numbers << c.conversationId;
        phones = numbers;
    }
    connect(bulk, &QPushButton::clicked, this,
            [this, n, phones] { RelanceAllSheet::show(this, n, m_createdByName, phones); });
    layout->addWidget(bulk);
    layout->addWidget(theme::ZeryaTheme::divider(m_content));

    auto* scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            rows->addWidget(theme::ZeryaTheme::divider(list));
        }
        QWidget* row = makeRow(due[i]);
        row->setParent(list);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    layout->addWidget(scroll, 1);
}

QWidget* FollowUpScreen::makeRow(const Conversation& c)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("followUpRow_") + c.conversationId);
    auto* h = new QHBoxLayout(row);

    auto* open = new QPushButton(row);
    open->setObjectName(QStringLiteral("followUpOpen"));
    open->setFlat(true);
    auto* oh = new QHBoxLayout(open);
    oh->addWidget(new ContactAvatar(c.initials(), c.avatarUrl, 20, open));
    auto* texts = new QVBoxLayout();
    auto* name = elided(c.contactName, open);
    name->setStyleSheet(QStringLiteral("font-weight:bold;"));
    texts->addWidget(name);
    auto* sub = new QHBoxLayout();
    const bool overdue = followUpOverdue(c.followUpDueAt, Clock::current().now());
    auto* badge = new QLabel(followUpBadge(c, Clock::current().now()), open);
    badge->setObjectName(QStringLiteral("followUpBadge"));
    badge->setProperty("overdue", overdue);
    badge->setStyleSheet(QStringLiteral("color:white;border-radius:4px;padding:1px 6px;font-size:11px;background:%1;")
                             .arg((overdue ? kAccent : kBlueGrey).name()));
    sub->addWidget(badge);
    if (c.followUpBlocked) {
        auto* block = new QLabel(open);
        icons::setGlyph(block, u"block", kOrange, 14);
        sub->addWidget(block);
        auto* manual = new QLabel(QStringLiteral("Modèle requis — à faire à la main"), open);
        manual->setObjectName(QStringLiteral("followUpBlocked"));
        manual->setStyleSheet(QStringLiteral("color:#EF6C00;"));
        sub->addWidget(manual, 1);
    } else {
        auto* preview = elided(c.lastMessagePreview, open);
        preview->setObjectName(QStringLiteral("followUpPreview"));
        sub->addWidget(preview, 1);
    }
    texts->addLayout(sub);
    oh->addLayout(texts, 1);
    open->setMinimumHeight(56);
    h->addWidget(open, 1);
    QPointer<FollowUpScreen> self(this);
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
    connect(done, &QPushButton::clicked, this, [self, c] {
        if (self && self->m_source.markDone)
            self->runAction(self->m_source.markDone(c), QStringLiteral("Relance suivante programmée ✅"));
    });

    auto* more = rowIconButton(u"more_vert", palette().color(QPalette::WindowText), QStringLiteral("Plus d'actions"), row);
    more->setObjectName(QStringLiteral("followUpMenu"));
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

void FollowUpScreen::runAction(QCoro::Task<void> task, QString message)
{
    QPointer<FollowUpScreen> self(this);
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
        if (self)
            SnackBar::showMessage(self, message, SnackKind::Info, 4000);
    }(std::move(task), self, std::move(message));
}

} // namespace zerya::ui
