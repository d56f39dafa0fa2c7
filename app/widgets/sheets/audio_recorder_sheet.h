#pragma once

// The sheet in which the user records a voice note with the microphone;
// it returns the recording, or none when closed any other way.

#include "base/subscription.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace zerya::services {
class AudioRecorder;
}

namespace zerya::ui {

struct RecordedAudio {
    QByteArray bytes;
    qint64 durationMs = 0; // whole seconds counted by the sheet
    QString mimeType = QStringLiteral("audio/mp4");
};

class AudioRecorderSheet {
public:
    static QCoro::Task<std::optional<RecordedAudio>> record(QWidget* context);
};

// The sheet's content: idle, then recording after "Démarrer", then busy
// after "Terminer" until the file is read.
class AudioRecorderBody : public QWidget {
    Q_OBJECT
public:
    explicit AudioRecorderBody(QWidget* parent = nullptr);
    ~AudioRecorderBody() override; // stops the tick, releases the recorder

    bool recording() const { return m_recording; }
    bool busy() const { return m_busy; }
    qint64 elapsedSeconds() const { return m_elapsed; }

    QCoro::Task<void> start();
    QCoro::Task<void> stopAndValidate();
    QCoro::Task<void> cancel();

private:
    void refresh();
    void close(std::optional<RecordedAudio> recorded);

    std::unique_ptr<services::AudioRecorder> m_recorder;
    Subscription m_tick;
    qint64 m_elapsed = 0;
    QString m_path;
    bool m_recording = false;
    bool m_busy = false;

    QLabel* m_mic = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_main = nullptr;
};

} // namespace zerya::ui

Q_DECLARE_METATYPE(zerya::ui::RecordedAudio)
