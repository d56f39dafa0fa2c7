/*
 * Shows a short message at the bottom of a window and reports failed asynchronous work through it.
 * A new message dismisses the current one, then places the bar, shows it and starts its timer on
 * the current clock. While the bar is up, it filters the window's events to follow its size. The
 * link to the window doubles as the mark of being current: dismissing clears it at once, before
 * the object is deleted.
 */
#include "widgets/snack_bar.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "widgets/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zerya::ui {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
} // namespace

// Info leaves the switch and shares the final grey with any value that has no case.
QColor SnackBar::colorFor(SnackKind kind)
{
    switch (kind) {
    case SnackKind::Failure:
        return theme::brandRed();
    case SnackKind::Success:
        return QColor(0x2E, 0x7D, 0x32);
    case SnackKind::Partial:
        return QColor(0xEF, 0x6C, 0x00);
    case SnackKind::Info:
        break;
    }
    return QColor(0x32, 0x32, 0x32);
}

SnackBar::SnackBar(QWidget* window, const QString& message, SnackKind kind, bool closeButton)
    : QFrame(window), m_kind(kind), m_text(new QLabel(message, this)), m_window(window)
{
    setObjectName(QStringLiteral("zeryaSnackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#zeryaSnackBar { background: %1; border-radius: 8px; }"
                                 "QFrame#zeryaSnackBar QLabel { color: white; background: transparent; }"
                                 "QFrame#zeryaSnackBar QToolButton { border: none; background: transparent; }")
                      .arg(colorFor(kind).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, closeButton ? 8 : 16, 12);
    row->setSpacing(8);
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
    window->installEventFilter(this);
}

SnackBar* SnackBar::showMessage(QWidget* context, const QString& message, SnackKind kind, int durationMs, bool closeButton)
{
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    if (SnackBar* previous = current(window))
        previous->dismiss();
    auto* bar = new SnackBar(window, message, kind, closeButton);
    bar->place();
    bar->show();
    bar->raise();
    QPointer<SnackBar> guard(bar);
    // A negative duration counts as zero. The guard covers a bar destroyed earlier, for instance
    // together with its window, which is its parent.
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
    // A dismissed bar stays a child until the event loop deletes it, so its cleared m_window is
    // what rules it out here.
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

// Can run inside the close button's click or the timer's callback, hence deleteLater() and not a
// direct delete. The filter has to go before m_window is cleared, as the pointer is needed to
// remove it. A second call finds no window and changes nothing more.
void SnackBar::dismiss()
{
    m_timer.cancel();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.clear(); // no longer current
    hide();
    deleteLater();
}

void SnackBar::place()
{
    if (!m_window)
        return;
    // A window 1000 wide gives the full 560 at x 220; one 500 wide gives 468 at x 16.
    // heightForWidth() is -1 when the layout has no such height, and the size hint then steps in.
    const int available = m_window->width() - 2 * kMargin;
    const int width = std::max(120, std::min(kMaxWidth, available));
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry((m_window->width() - width) / 2, m_window->height() - height - kMargin, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

QCoro::Task<bool> writeOrReport(QWidget* hostWidget, QCoro::Task<void> work, QString failureText)
{
    // The widget may be destroyed while the work is suspended, so it is tracked from before the
    // await and checked again afterwards.
    const QPointer<QWidget> host(hostWidget);
    try {
        co_await std::move(work);
        co_return true;
    } catch (const std::exception& e) {
        zlog("[ECRITURE]", failureText + QStringLiteral(" (") + QString::fromUtf8(e.what())
                                             + QStringLiteral(")"));
    } catch (...) {
        zlog("[ECRITURE]", failureText);
    }
    if (host)
        SnackBar::failure(host, failureText);
    co_return false;
}

QCoro::Task<bool> runOrReport(QWidget* hostWidget, QCoro::Task<void> work)
{
    const QPointer<QWidget> host(hostWidget);
    QString text;
    try {
        co_await std::move(work);
        co_return true;
    } catch (...) {
        // The exception is only at hand inside the handler, so the text for the bar is made here
        // and kept in a variable declared outside the try. The log gets errorText(), the user
        // failureText().
        const std::exception_ptr error = std::current_exception();
        zlog("[ECRITURE]", errorText(error));
        text = failureText(error);
    }
    if (host)
        SnackBar::failure(host, text);
    co_return false;
}

} // namespace zerya::ui
