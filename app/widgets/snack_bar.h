#pragma once

// The short message at the bottom of a window after an action: brand red for
// a failure, green for a full success, orange for a partial one, dark grey
// for plain information. One per window: a new message replaces the last.

#include "base/subscription.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;

namespace zerya::ui {

enum class SnackKind { Info, Success, Partial, Failure };

class SnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;

    // Shown over the context's window; hides itself after durationMs (on the
    // clock of core/clock.h). Null when there is no context.
    static SnackBar* showMessage(QWidget* context, const QString& message, SnackKind kind = SnackKind::Info,
                          int durationMs = kDefaultDurationMs, bool closeButton = false);
    static SnackBar* failure(QWidget* context, const QString& message);
    static SnackBar* success(QWidget* context, const QString& message);
    static SnackBar* partial(QWidget* context, const QString& message);
    // The one shown over the context's window, if any.
    static SnackBar* current(const QWidget* context);

    static QColor colorFor(SnackKind kind);

    QString message() const;
    SnackKind kind() const { return m_kind; }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& message, SnackKind kind, bool closeButton);
    void place();

    SnackKind m_kind;
    QLabel* m_text;
    QPointer<QWidget> m_window;
    Subscription m_timer;
};

// Awaits one write; when it fails, the failure is logged and `failureText`
// shows in the red bar over `host` if it still exists. True when it went through.
QCoro::Task<bool> writeOrReport(QWidget* host, QCoro::Task<void> work, QString failureText);
// The same, showing the failure's own words (failureText of base/errors.h):
// a server's message, a repository's message, else "Échec : " and the error.
QCoro::Task<bool> runOrReport(QWidget* host, QCoro::Task<void> work);

} // namespace zerya::ui
