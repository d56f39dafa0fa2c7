/*
 * Shows one transient message per window, as a child widget laid over its content. showMessage
 * dismisses the bar already there, builds and places the new one, then starts its timer; an event
 * filter on the window and the pane calls place() again when they change. A timeout, the close
 * cross and the action button all end in dismiss(), which detaches the bar at once and leaves its
 * deletion to the event loop. The coroutines at the end await a write and turn a failure into a
 * red bar.
 */
#include "widgets/controls/snack_bar.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/logged_write.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace zerya::ui {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
constexpr char kPaneProperty[] = "zeryaSnackPane";
// The dark grey of a plain notice, the same in light and dark.

// The nearest marked pane holding the context inside its window.
QWidget* paneOf(QWidget* context, const QWidget* window)
{
    // The climb starts at the context itself and stops before the window, so a mark on the window
    // has no effect and nested panes resolve to the innermost.
    for (QWidget* w = context; w && w != window; w = w->parentWidget()) {
        if (w->property(kPaneProperty).toBool())
            return w;
    }
    return nullptr;
}

// The part of `widget` on show inside `window`: its ancestors clip it (a
// button scrolled out of its list is not there).
QRect snackShownRect(const QWidget* widget, const QWidget* window)
{
    // Everything is mapped to window coordinates before intersecting. A widget scrolled fully out
    // of view ends with an empty rectangle, which intersects nothing and so never pushes the bar.
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return shown;
}

// Moves `bar` up within `area` until it covers none of the buttons of
// `window`; at the top of the area when they leave no room.
QRect snackClearOfButtons(QRect bar, const QRect& area, const QWidget* window, const QWidget* self)
{
    QList<QRect> buttons;
    // The bar's own cross and action button are left out; otherwise it would keep trying to move
    // clear of itself.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window) && !self->isAncestorOf(button))
            buttons << snackShownRect(button, window);
    }
    for (;;) {
        // One past the bottom stands for "nothing covered". Otherwise the bar jumps above the
        // highest button it touches, leaving a gap of space::s: with a button top at 720, the
        // bottom goes to 720 - space::s - 1. The new place may cover other buttons, hence another
        // pass; each pass moves up, so the loop ends at a free spot or at the top margin.
        int top = bar.bottom() + 1;
        for (const QRect& button : std::as_const(buttons)) {
            if (button.intersects(bar))
                top = std::min(top, button.top());
        }
        if (top > bar.bottom())
            return bar;
        bar.moveBottom(top - theme::space::s - 1);
        if (bar.top() < area.top() + kMargin) {
            bar.moveTop(area.top() + kMargin);
            return bar;
        }
    }
}
} // namespace

QColor SnackBar::colorFor(SnackKind kind)
{
    switch (kind) {
    case SnackKind::Failure:
        return theme::brandRed();
    case SnackKind::Success:
        return theme::successGreen();
    case SnackKind::Partial:
        return theme::warningOrange();
    case SnackKind::Info:
        break;
    }
    return theme::snackBarGrey();
}

void SnackBar::markPane(QWidget* pane)
{
    if (pane)
        pane->setProperty(kPaneProperty, true);
}

SnackBar::SnackBar(QWidget* window, QWidget* pane, const QString& message, SnackKind kind, bool closeButton)
    : QFrame(window), m_kind(kind), m_text(new QLabel(message, this)), m_window(window), m_pane(pane)
{
    setObjectName(QStringLiteral("zeryaSnackBar"));
    setAttribute(Qt::WA_StyledBackground);
    // Status colours only: the bar looks the same in light and dark.
    setStyleSheet(QStringLiteral("QFrame#zeryaSnackBar { background: %1; border-radius: %2px; }"
                                 "QFrame#zeryaSnackBar QLabel { color: white; background: transparent; }"
                                 "QFrame#zeryaSnackBar QToolButton { border: none; background: transparent; }"
                                 "QFrame#zeryaSnackBar QPushButton { color: white; background: transparent;"
                                 " border: none; border-radius: %3px; padding: 6px 10px; font-weight: 700; }"
                                 "QFrame#zeryaSnackBar QPushButton:hover { background: %4; }"
                                 "QFrame#zeryaSnackBar QPushButton:pressed { background: %5; }")
                      .arg(colorFor(kind).name())
                      .arg(theme::radius::m)
                      .arg(theme::radius::s)
                      .arg(theme::cssOpacity(Qt::white, 0.16))
                      .arg(theme::cssOpacity(Qt::white, 0.28)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::l, theme::space::m, closeButton ? theme::space::s : theme::space::l,
                            theme::space::m);
    row->setSpacing(theme::space::s);
    m_text->setObjectName(QStringLiteral("zeryaSnackBarText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    if (closeButton) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("zeryaSnackBarClose"));
        close->setToolTip(QStringLiteral("Fermer"));
        close->setIcon(icons::icon(u"close", Qt::white, 18));
        close->setIconSize(QSize(18, 18));
        close->setCursor(Qt::PointingHandCursor);
        connect(close, &QToolButton::clicked, this, &SnackBar::dismiss);
        row->addWidget(close, 0, Qt::AlignTop);
    }
    // The bar sits in no layout of the window, so these filters are what keeps it in position when
    // the window or pane changes.
    window->installEventFilter(this);
    if (pane)
        pane->installEventFilter(this);
}

SnackBar* SnackBar::showMessage(QWidget* context, const QString& message, SnackKind kind, int durationMs, bool closeButton)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // The old bar must go first, so that the window has a single current bar.
    if (SnackBar* previous = current(window))
        previous->dismiss();
    auto* bar = new SnackBar(window, paneOf(context, window), message, kind, closeButton);
    // Placed before it is shown, so it does not appear elsewhere first; raised because it has to
    // lie above its sibling widgets.
    bar->place();
    bar->show();
    bar->raise();
    // The bar can be destroyed with its window before the time is up, so the callback holds a
    // guarded pointer. A negative duration is treated as zero.
    QPointer<SnackBar> guard(bar);
    bar->m_timer = Clock::current().singleShot(std::max(0, durationMs), [guard] {
        if (guard)
            guard->dismiss();
    });
    return bar;
}

SnackBar* SnackBar::failure(QWidget* context, const QString& message)
{
    return showMessage(context, message, SnackKind::Failure);
}

SnackBar* SnackBar::success(QWidget* context, const QString& message)
{
    return showMessage(context, message, SnackKind::Success);
}

SnackBar* SnackBar::partial(QWidget* context, const QString& message)
{
    return showMessage(context, message, SnackKind::Partial);
}

SnackBar* SnackBar::current(const QWidget* context)
{
    if (!context)
        return nullptr;
    const QWidget* window = context->window();
    // A dismissed bar remains a child of the window until its deferred deletion. Its cleared
    // m_window tells it apart, so it is passed over here.
    for (auto* bar : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->m_window)
            return bar;
    }
    return nullptr;
}

QString SnackBar::message() const
{
    return m_text->text();
}

void SnackBar::setAction(const QString& label, std::function<void()> onAction)
{
    // The button is created once; later calls replace its label and handler.
    if (!m_action) {
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("zeryaSnackBarAction"));
        m_action->setCursor(Qt::PointingHandCursor);
        auto* row = static_cast<QHBoxLayout*>(layout());
        // Before the close cross, when there is one.
        const bool cross = findChild<QToolButton*>(QStringLiteral("zeryaSnackBarClose")) != nullptr;
        // With a cross the row holds two items and the button goes in at index 1, between them;
        // without one it goes in at index 1 too, which is then the end.
        row->insertWidget(row->count() - (cross ? 1 : 0), m_action, 0, Qt::AlignVCenter);
        m_action->show(); // the bar may be on screen already
    }
    m_action->setText(label);
    // Drops the previous handler, or one click would run the old action as well as the new.
    m_action->disconnect(this);
    // The handler copies the action to the stack before running it, so the function survives even
    // if it destroys the window and, with it, the bar that owns this connection.
    connect(m_action, &QPushButton::clicked, this, [this, onAction = std::move(onAction)] {
        // Closed first: the action may open a window or show another bar.
        const std::function<void()> run = onAction;
        dismiss();
        if (run)
            run();
    });
    // The button takes width from the text, which may now wrap onto more lines and need a taller
    // bar.
    place();
}

void SnackBar::keepUntilGesture()
{
    m_timer.cancel();
}

// Clearing m_window takes effect at once: current() stops returning this bar and place() does
// nothing. The filters have to be removed before that, while the pointer still leads to the
// window. Deletion is deferred because the call may come from a click on one of the bar's own
// buttons.
void SnackBar::dismiss()
{
    m_timer.cancel();
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_pane)
        m_pane->removeEventFilter(this);
    m_window.clear(); // no longer current
    hide();
    deleteLater();
}

void SnackBar::place()
{
    if (!m_window)
        return;
    // A hidden pane (its page was replaced) leaves the bar to the window.
    const QRect area = m_pane && m_pane->isVisible() ? QRect(m_pane->mapTo(m_window, QPoint(0, 0)), m_pane->size())
                                                     : m_window->rect();
    // In a 1000 by 700 window the width is capped at 560 and a 48 pixel high bar lands at x = 220,
    // y = 636. A 400 pixel pane gives 368. Under 152 pixels the 120 minimum wins and the side
    // margins shrink.
    const int available = area.width() - 2 * kMargin;
    const int width = std::max(120, std::min(kMaxWidth, available));
    // heightForWidth accounts for the wrapped text at this exact width; when it gives no positive
    // answer, the size hint serves instead.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    QRect bar(area.x() + (area.width() - width) / 2, area.y() + area.height() - height - kMargin, width, height);
    // A sheet or a dialog has its actions at the bottom ("Enregistrer" to try
    // again after a refusal): the bar stands above them, never taking their click.
    if (qobject_cast<QDialog*>(m_window.data()))
        bar = snackClearOfButtons(bar, area, m_window, this);
    setGeometry(bar);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    // A layout request counts too, since buttons may have moved or appeared without a resize.
    // Hiding the pane sends the bar to the window's area and showing it brings the bar back.
    // Events are observed, then passed to the base class.
    const QEvent::Type type = event->type();
    if (watched == m_window && (type == QEvent::Resize || type == QEvent::LayoutRequest))
        place();
    else if (watched == m_pane && watched != m_window
             && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide))
        place();
    return QFrame::eventFilter(watched, event);
}

SnackBar* showAnnonce(QWidget* context, const services::AnnonceRangement& annonce, SnackKind kind)
{
    SnackBar* bar = SnackBar::showMessage(context, annonce.texte, kind, annonce.dureeMs, annonce.croix);
    if (!bar)
        return nullptr;
    if (!annonce.action.isEmpty())
        bar->setAction(annonce.action, annonce.surAction);
    // This has to follow showMessage, which starts the timer being cancelled here.
    if (annonce.gardeeJusquAuGeste)
        bar->keepUntilGesture();
    return bar;
}

QCoro::Task<bool> writeOrReport(QWidget* hostWidget, QCoro::Task<void> work, QString failureText)
{
    // The host may close while the write is pending. The write is still awaited and its result
    // returned; just the bar is skipped.
    const QPointer<QWidget> host(hostWidget);
    const bool written = co_await loggedWrite(std::move(work), failureText);
    if (!written && host)
        SnackBar::failure(host, failureText);
    co_return written;
}

QCoro::Task<bool> runOrReport(QWidget* hostWidget, QCoro::Task<void> work)
{
    const QPointer<QWidget> host(hostWidget);
    // This loggedWrite overload returns the failure's text, or no value on success, so the result
    // is true when the optional is empty.
    const std::optional<QString> failure = co_await loggedWrite(std::move(work));
    if (failure && host)
        SnackBar::failure(host, *failure);
    co_return !failure;
}

} // namespace zerya::ui
