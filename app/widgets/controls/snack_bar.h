#pragma once

// The short message at the bottom of a window after an action: brand red for
// a failure, green for a full success, orange for a partial one, dark grey
// for plain information. One per window: a new message replaces the last.
// It stands centred over the pane its context belongs to (a window split in
// panes marks them), else over the whole window; in a sheet or a dialog,
// above the buttons it would cover.

#include "base/subscription.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;

namespace zerya::services {
struct AnnonceRangement;
}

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
    // Snack bars shown from inside `pane` centre on it rather than on its
    // window (the list and the conversation side by side, for one).
    static void markPane(QWidget* pane);

    QString message() const;
    SnackKind kind() const { return m_kind; }
    // The pane the bar centres on; null for the whole window.
    QWidget* pane() const { return m_pane; }
    // A button at the end ("Ouvrir") that runs `onAction`, then closes the bar.
    void setAction(const QString& label, std::function<void()> onAction);
    QPushButton* actionButton() const { return m_action; }
    // No time-out: the bar stays until closed or acted on.
    void keepUntilGesture();
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, QWidget* pane, const QString& message, SnackKind kind, bool closeButton);
    void place();

    SnackKind m_kind;
    QLabel* m_text;
    QPushButton* m_action = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_pane;
    Subscription m_timer;
};

// A save's confirmation (file_export.h): its text, close cross, duration,
// and its "Ouvrir" action when it has one.
SnackBar* showAnnonce(QWidget* context, const services::AnnonceRangement& annonce,
                      SnackKind kind = SnackKind::Success);

// Awaits one write; when it fails, the failure is logged and `failureText`
// shows in the red bar over `host` if it still exists. True when it went through.
QCoro::Task<bool> writeOrReport(QWidget* host, QCoro::Task<void> work, QString failureText);
// The same, showing the failure's own words (failureText of base/errors.h):
// a server's message, a repository's message, else "Échec : " and the error.
QCoro::Task<bool> runOrReport(QWidget* host, QCoro::Task<void> work);

} // namespace zerya::ui
