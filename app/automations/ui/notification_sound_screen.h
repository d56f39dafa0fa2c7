#pragma once

// "Son de notification": the sound every device of the workspace plays when
// a message arrives. Shows the current sound with the conversation's audio
// player (opened by name, "MediaPreview"), switches it on
// or off, replaces it with an audio file from disk and deletes the
// workspace's own sound (back to the built-in one).

#include "automations/data/notification_sound_repository.h"
#include "base/subscription.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;
class ToggleSwitch;

class NotificationSoundScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 5'242'880;

    // The bytes, or the path of a file on disk: measured first, then read
    // off the UI thread.
    struct ChosenFile {
        QString name;
        QByteArray bytes;
        QString path = {}; // empty: the bytes were given
    };

    struct Deps {
        std::optional<QString> tenantId; // none: the user has no workspace
        bool isAdmin = false; // others see the setting without changing it
        std::shared_ptr<cloud::DocumentStore> documents; // none: the process's
        // Empty members: the system's.
        std::function<std::optional<ChosenFile>(QWidget* parent)> pickFile; // mp3, m4a, aac, ogg, wav
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteFile;
        std::function<QCoro::Task<void>(bool enabled, std::optional<QString> url)> configureDevice;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit NotificationSoundScreen(Deps deps, QWidget* parent = nullptr);
    ~NotificationSoundScreen() override;

    // From the lower-cased text after the name's last dot.
    static QString mimeTypeFor(const QString& fileName);

    QCoro::Task<void> chooseSound();
    QCoro::Task<void> setSoundEnabled(bool enabled);
    QCoro::Task<void> deleteSound();

    bool busy() const { return m_busy; }
    // The player of the current sound ("soundPlayer"); null without a sound.
    QWidget* player() const { return m_player; }
    const std::optional<data::NotificationSound>& sound() const { return m_sound; }

signals:
    // Each time an action ends (tests wait on it).
    void settled();

private:
    bool isWorkspaceSound(const QString& url) const;
    void setBusy(bool busy);
    void refresh();
    void showPlayer();

    Deps m_deps;
    std::optional<data::NotificationSoundRepository> m_repo;
    std::optional<data::NotificationSound> m_sound;
    bool m_busy = false;
    Subscription m_watch;

    QWidget* m_card = nullptr;
    QLabel* m_name = nullptr;
    QVBoxLayout* m_playerSlot = nullptr;
    QWidget* m_player = nullptr;
    QString m_playerUrl;
    ToggleSwitch* m_switch = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_delete = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace zerya::ui
