/*
 * Lets one process per data folder hold a lock file and answer a local socket that later starts
 * write to. acquire() drives it all: it prepares the folder, tries the lock, then either listens
 * under a name hashed from the folder's path or connects to that same name and sends a show
 * request. The lock alone decides who is first; the socket carries just the message, so a failure
 * to listen still leaves this process first.
 */
#include "common/services/single_instance.h"

#include "base/log.h"
#include "platform/paths/standard_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace zerya::services {

namespace {

const QString kLockFileName = QStringLiteral("zerya.lock");
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
constexpr int kConnectTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder))
{
}

// Defined here, where QLockFile is a complete type, because the unique_ptr has to delete it.
SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& dataFolder)
{
    const QString canonical = QDir(dataFolder).absolutePath();
    // Both sides derive the name from the absolute path, so a relative and an absolute spelling of
    // one folder meet. 24 hex digits keep 96 bits of the digest and give a name of 30 characters.
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zerya-%1").arg(QString::fromLatin1(digest.left(24)));
}

SingleInstance::Outcome SingleInstance::acquire()
{
    if (m_lock && m_lock->isLocked())
        return Outcome::First;
    if (!paths::makePrivateFolder(m_dataFolder)) {
        zlog(LogTag::demarrage, QStringLiteral("dossier de données inaccessible, démarrage sans verrou : %1").arg(m_dataFolder));
        return Outcome::First;
    }
    auto lock = std::make_unique<QLockFile>(QDir(m_dataFolder).filePath(kLockFileName));
    // A lock left by a crashed process is taken over by tryLock (its owner
    // no longer runs); never let it go stale while this process lives.
    lock->setStaleLockTime(0);
    // Zero means no waiting. Only LockFailedError proves another holder; other errors, such as
    // missing permission, let the program start without lock or socket.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            if (!askRunningInstance())
                zlog(LogTag::demarrage, QStringLiteral("une autre instance tient le dossier de données mais ne répond pas"));
            return Outcome::AlreadyRunning;
        }
        zlog(LogTag::demarrage, QStringLiteral("verrou du dossier de données impossible, démarrage sans verrou"));
        return Outcome::First;
    }
    // Kept in the member, since QLockFile unlocks when destroyed. The lock must be held before
    // listen(), which removes whatever socket bears the name.
    m_lock = std::move(lock);
    listen();
    return Outcome::First;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_dataFolder);
    // This process holds the lock: a socket left under the name is a dead one.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        zlog(LogTag::demarrage, QStringLiteral("écoute locale impossible : %1").arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith(kShowRequest.trimmed()))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_dataFolder));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kShowRequest);
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace zerya::services
