#pragma once

// One running program per data folder: two processes writing the same local
// database and outbox would interleave their sync and lose rows. The first
// start holds a lock file in the data folder and listens on a local socket;
// a later start finds the lock, asks the first one to show its window, and
// stops.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace zerya::services {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,          // this process holds the folder
        AlreadyRunning, // another process holds it and was asked to come forward
    };

    explicit SingleInstance(QString dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder, or hands over to the process that has it. A folder
    // that cannot hold a lock file (read-only, missing) does not stop the
    // start: the program then runs without the guard.
    Outcome acquire();

    // The local socket's name for a data folder (short: socket paths are
    // limited to about 100 bytes).
    static QString serverName(const QString& dataFolder);

signals:
    // Another start on the same folder asked for this window.
    void activationRequested();

private:
    void listen();
    bool askRunningInstance() const;

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace zerya::services
