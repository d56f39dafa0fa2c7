#pragma once

// One fetched attachment of an e-mail: downloads once into the device's
// attachments folder with its progress, then opens in the in-app viewer or
// with another application.

#include "common/theme/zerya_theme.h"
#include "mail/models/email_message.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zerya::ui {

class ProgressRing;

class AttachmentTile : public QFrame {
    Q_OBJECT
public:
    enum class State { idle, downloading, ready, failed };

    // The attachment has a download URL. A file already kept for it makes
    // the tile ready at once.
    explicit AttachmentTile(models::EmailAttachment attachment, QWidget* parent = nullptr);

    State state() const { return m_state; }
    double progress() const { return m_progress; }
    // Known once the file is on the device.
    QString localPath() const { return m_localPath; }
    QString failure() const { return m_failure; }
    QString statusText() const;

    // What the buttons run. A download goes on to the end and keeps its
    // file even when the tile closes meanwhile.
    QCoro::Task<void> download();
    // The in-app viewer when it shows this kind, else another application.
    QCoro::Task<void> open();
    void openExternally();

signals:
    void stateChanged(zerya::ui::AttachmentTile::State state);

private:
    void checkExisting();
    void setProgress(double progress);
    void refresh();

    models::EmailAttachment m_attachment;
    State m_state = State::idle;
    double m_progress = 0;
    QString m_localPath;
    QString m_failure;
    theme::TextRole m_statusRole = theme::TextRole::hint;

    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_open = nullptr;
    QToolButton* m_openWith = nullptr;
    QPushButton* m_retry = nullptr;
    ProgressRing* m_spinner = nullptr;
};

} // namespace zerya::ui
