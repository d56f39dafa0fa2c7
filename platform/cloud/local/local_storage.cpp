/*
 * Keeps storage objects as plain files below one root folder, with content type and times in the
 * SQLite table storage_objects. Object paths pass through objectFile, which ties them to that
 * folder before a file is touched. An upload is a task that copies its source in chunks from the
 * event loop into a temporary file, then hands the backend a job that writes the row and renames
 * the file into place. Reads and deletions are coroutines that first ask reachServer, which plays
 * the server's part from the DeviceFaults switches. Download URLs are file URLs, and pathFromUrl
 * turns them back into object paths.
 */
#include "platform/cloud/local/local_storage.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_faults.h"
#include "platform/paths/standard_paths.h"
#include "platform/sqlite/sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zerya::cloud::local {

namespace {

constexpr char storageTag[] = "[STOCKAGE]";
constexpr qint64 maxPathBytes = 1024; // as the cloud service
const QString defaultContentType = QStringLiteral("application/octet-stream");

// Both forms are needed: `root` is compared with paths as text, `canonicalRoot` with paths whose
// links have been resolved. Mixing them would refuse valid objects whenever the storage folder
// itself lies behind a link.
struct Folder {
    QString root;          // absolute, cleaned
    QString canonicalRoot; // symbolic links resolved
};

StorageException invalidPath(const QString& path, const QString& why)
{
    return StorageException(QStringLiteral("invalid-argument"),
                            QStringLiteral("Chemin d'objet invalide « %1 » : %2.").arg(path, why));
}

StorageException objectNotFound(const QString& path)
{
    return StorageException(QStringLiteral("object-not-found"),
                            QStringLiteral("Aucun objet à l'emplacement « %1 ».").arg(path));
}

StorageException unknownError(const QString& message)
{
    return StorageException(QStringLiteral("unknown"), message);
}

bool isInside(const QString& file, const QString& root)
{
    // The added slash stops a sibling with the same prefix: "/data/store2/x" is not inside
    // "/data/store". The root itself does not count as inside.
    return file.startsWith(root + QLatin1Char('/'));
}

void checkObjectPath(const QString& path)
{
    if (path.isEmpty())
        throw invalidPath(path, QStringLiteral("chemin vide"));
    // The limit counts UTF-8 bytes, not characters: 600 letters "é" take 1200 bytes and are
    // refused.
    if (path.toUtf8().size() > maxPathBytes)
        throw invalidPath(path, QStringLiteral("chemin trop long"));
    // Refused on all platforms, because Windows would treat it as a separator and the segment
    // checks below split on "/" alone.
    if (path.contains(QLatin1Char('\\')))
        throw invalidPath(path, QStringLiteral("barre oblique inversée"));
    if (path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(path))
        throw invalidPath(path, QStringLiteral("chemin absolu"));
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw invalidPath(path, QStringLiteral("caractère de contrôle"));
    // Empty and dot segments are refused rather than normalised, since cleanPath would map several
    // object paths to one file: "a//b", "a/./b" and "a/b" would share a file but have separate
    // rows.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty())
            throw invalidPath(path, QStringLiteral("segment vide"));
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw invalidPath(path, QStringLiteral("segment « . » ou « .. »"));
    }
}

// The file of an object, or "invalid-argument" when the path would leave the
// folder, by its text or through a symbolic link.
QString objectFile(const Folder& folder, const QString& path)
{
    checkObjectPath(path);
    const QString file = QDir::cleanPath(folder.root + QLatin1Char('/') + path);
    if (!isInside(file, folder.root))
        throw invalidPath(path, QStringLiteral("hors du dossier de stockage"));
    // The deepest part that exists decides where the path really leads.
    QString probe = file;
    // Climbs until something exists, as a new object has no file to resolve yet. For "a/b/c.txt"
    // with just "a" present, the probe goes from the file to "a/b", then stops at "a". The loop
    // ends at the root at the latest.
    while (probe.size() > folder.root.size()) {
        const QFileInfo info(probe);
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to stop
        // there. Its canonical path is then empty, and the object is refused.
        if (info.isSymLink() || info.exists())
            break;
        probe = info.path();
    }
    const QString real = QFileInfo(probe).canonicalFilePath();
    // Equality with the canonical root is allowed: it is the case where nothing below the root
    // exists on this path yet.
    if (real.isEmpty() || (real != folder.canonicalRoot && !isInside(real, folder.canonicalRoot)))
        throw invalidPath(path, QStringLiteral("lien symbolique hors du dossier de stockage"));
    return file;
}

// Resumes a coroutine from the event loop, never inside the caller's stack.
void resumeLater(std::coroutine_handle<> handle)
{
    // The call is queued on the application object, so the coroutine continues in that object's
    // thread, and a QCoreApplication must exist.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// Waits for the next change of the fault switches.
struct FaultsChange {
    // Not owned: the coroutine that awaits must keep the switches alive, as reachServer does
    // through its shared_ptr parameter.
    DeviceFaults* faults;
    Subscription subscription;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The awaiter lives in the suspended coroutine's frame, so `this` stays valid until the
        // resume. Without the cancel, a second change before the queued resume would queue the
        // same handle again.
        subscription = faults->onChange([this, handle] {
            subscription.cancel(); // resumed once
            resumeLater(handle);
        });
    }
    void await_resume() const noexcept {}
};

// The server's answer to a request about this path: reads wait while it
// hangs; otherwise an unreachable server or a refusal fails the request.
QCoro::Task<void> reachServer(std::shared_ptr<DeviceFaults> faults, QString path, bool read)
{
    // Without fault switches the server counts as reachable and as granting access.
    if (!faults)
        co_return;
    // The state is tested again after each wake-up, because a change may concern another switch.
    // Calls with `read` false skip the wait and fail below if the server is unreachable.
    while (read && faults->state().unreachable && faults->state().hang)
        co_await FaultsChange{faults.get(), {}};
    if (faults->state().unreachable)
        throw unknownError(QStringLiteral("Le serveur de stockage est injoignable."));
    if (faults->state().refuses(path))
        throw StorageException(QStringLiteral("unauthorized"), QStringLiteral("Accès refusé à « %1 ».").arg(path));
}

// Resets a cached statement whatever happens.
class StatementScope {
public:
    explicit StatementScope(sqlite::Statement& statement) : m_statement(statement) {}
    // Cached statements are used again by later calls. SQLite refuses new bindings on a statement
    // that has been stepped and not reset, and an unfinished SELECT keeps its read open, so the
    // reset must also happen on an exception.
    ~StatementScope() { m_statement.reset(); }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    sqlite::Statement& m_statement;
};

// The file decides whether the object exists and how large it is; the table adds the content type
// and times. A row without a file therefore counts as object-not-found.
FullMetadata readMetadata(sqlite::Database& db, const QString& path, const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        throw objectNotFound(path);
    FullMetadata metadata;
    metadata.fullPath = path;
    metadata.name = path.section(QLatin1Char('/'), -1);
    metadata.size = info.size();
    auto& select =
        db.cached(QStringLiteral("SELECT content_type, time_created, updated FROM storage_objects WHERE path = ?"));
    StatementScope scope(select);
    // Parameters are numbered from 1, columns from 0.
    select.bindText(1, path);
    if (select.step()) {
        metadata.contentType = select.columnText(0);
        metadata.timeCreated = QDateTime::fromMSecsSinceEpoch(select.columnInt(1), Qt::UTC);
        metadata.updated = QDateTime::fromMSecsSinceEpoch(select.columnInt(2), Qt::UTC);
    } else {
        // A file put there by other means than an upload.
        metadata.contentType = defaultContentType;
        metadata.timeCreated = metadata.updated = info.lastModified().toUTC();
    }
    return metadata;
}

// Does nothing when the path has no row, so it also serves for files that were not uploaded.
void forgetObject(sqlite::Database& db, const QString& path)
{
    auto& remove = db.cached(QStringLiteral("DELETE FROM storage_objects WHERE path = ?"));
    StatementScope scope(remove);
    remove.bindText(1, path).exec();
}

// One upload, moving between Running and Paused until it ends as Success, Error or Canceled. The
// work is cut into queued steps, so the event loop can handle pause, cancel and fault changes
// between two chunks. Endings go through finish().
class LocalUploadTask final : public UploadTask, public std::enable_shared_from_this<LocalUploadTask> {
public:
    struct Source {
        QByteArray data;
        QString localFile;
        // A separate flag is needed because empty data is a valid upload and cannot signal that a
        // file is meant.
        bool fromFile = false;
    };

    static std::shared_ptr<LocalUploadTask> start(std::shared_ptr<LocalBackend> backend,
                                                  std::shared_ptr<DeviceFaults> faults, Folder folder, QString path,
                                                  Source source, QString contentType, qint64 maxRetryMs)
    {
        // The constructor is private, so make_shared cannot be used. begin() is a second phase
        // because shared_from_this() needs a shared_ptr that already owns the object.
        auto task = std::shared_ptr<LocalUploadTask>(new LocalUploadTask(
            std::move(backend), std::move(faults), std::move(folder), std::move(path), std::move(source),
            std::move(contentType), maxRetryMs));
        task->begin();
        return task;
    }

    ~LocalUploadTask() override { discardTemporary(); }

    Stream<TaskSnapshot> snapshotEvents() override { return m_events.stream(); }
    TaskSnapshot snapshot() const override { return m_snapshot; }

    bool pause() override
    {
        // Refused once commit() has handed over the job. A step still in the queue needs no
        // removal: it sees the Paused state and returns.
        if (m_snapshot.state != TaskState::Running || m_committing)
            return false;
        m_retryDeadline.cancel(); // a paused upload does not wait for the server
        m_snapshot.state = TaskState::Paused;
        m_events.add(m_snapshot);
        return true;
    }

    bool resume() override
    {
        if (m_snapshot.state != TaskState::Paused)
            return false;
        m_snapshot.state = TaskState::Running;
        m_events.add(m_snapshot);
        // The copy goes on from bytesTransferred, as the files stay open during a pause. If the
        // server is unreachable, the step starts a new wait with the full retry time.
        scheduleStep();
        return true;
    }

    bool cancel() override
    {
        // Works on a running or paused upload; false means it had already ended or was being
        // committed.
        if (isFinished() || m_committing)
            return false;
        finish(TaskState::Canceled,
               std::make_exception_ptr(StorageException(QStringLiteral("canceled"), QStringLiteral("Envoi annulé."))));
        return true;
    }

    // Can be awaited by several callers and after the end, when it does not suspend. Error and
    // cancellation both rethrow the stored exception; just Success returns a snapshot.
    QCoro::Task<TaskSnapshot> result() override
    {
        const auto self = shared_from_this(); // kept for the whole wait
        co_await Finished{self.get()};
        if (self->m_snapshot.state != TaskState::Success)
            std::rethrow_exception(self->m_error);
        // A copy: QCoro moves from an lvalue given to co_return.
        co_return TaskSnapshot(self->m_snapshot);
    }

private:
    struct Finished {
        LocalUploadTask* task;
        bool await_ready() const noexcept { return task->isFinished(); }
        void await_suspend(std::coroutine_handle<> handle) { task->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    LocalUploadTask(std::shared_ptr<LocalBackend> backend, std::shared_ptr<DeviceFaults> faults, Folder folder,
                    QString path, Source source, QString contentType, qint64 maxRetryMs)
        : m_backend(std::move(backend)), m_faults(std::move(faults)), m_folder(std::move(folder)),
          m_source(std::move(source)), m_contentType(contentType.isEmpty() ? defaultContentType : contentType),
          m_maxRetryMs(maxRetryMs)
    {
        m_snapshot.fullPath = std::move(path);
        // For a file this is a first figure for early snapshots; openFiles() replaces it with the
        // size of the opened file.
        m_snapshot.totalBytes = m_source.fromFile ? QFileInfo(m_source.localFile).size() : m_source.data.size();
    }

    bool isFinished() const
    {
        return m_snapshot.state != TaskState::Running && m_snapshot.state != TaskState::Paused;
    }

    void begin()
    {
        // An upload goes on when its handle is dropped, as the cloud's do.
        m_self = shared_from_this();
        if (m_faults) {
            // The callback holds a weak pointer, so the subscription does not keep the task alive;
            // m_self does that, and finish() can release it.
            m_faultsSubscription = m_faults->onChange([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->faultsChanged();
            });
        }
        if (m_faults && m_faults->state().unreachable)
            waitForServer();
        else
            scheduleStep();
    }

    void scheduleStep()
    {
        // At most one step is queued. Otherwise a quick pause and resume, or a fault change, would
        // start a second chain of steps beside the first.
        if (m_stepPending)
            return;
        m_stepPending = true;
        // Queued even for the first step, so start() returns before any chunk is written and the
        // caller can subscribe to the events or cancel first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->step();
            },
            Qt::QueuedConnection);
    }

    void faultsChanged()
    {
        // A paused upload ignores the change, since resume() schedules a step that looks at the
        // switches itself.
        if (m_snapshot.state != TaskState::Running)
            return;
        if (m_faults->state().unreachable) {
            waitForServer();
        } else {
            m_retryDeadline.cancel();
            scheduleStep();
        }
    }

    // No progress until the server is back, for at most the retry time.
    void waitForServer()
    {
        // A wait already running keeps its deadline, so further changes while the server is still
        // unreachable do not extend the retry time.
        if (m_retryDeadline.isActive())
            return;
        m_retryDeadline = Clock::current().singleShot(m_maxRetryMs, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->finish(TaskState::Error,
                             std::make_exception_ptr(StorageException(
                                 QStringLiteral("retry-limit-exceeded"),
                                 QStringLiteral("Le serveur de stockage est resté injoignable trop longtemps : "
                                                "envoi abandonné."))));
            }
        });
    }

    void step()
    {
        // Cleared first, or the scheduleStep() call further down would find a step pending and the
        // upload would stop after one chunk.
        m_stepPending = false;
        // The upload may have been paused or cancelled while this step was in the queue.
        if (m_snapshot.state != TaskState::Running)
            return;
        if (m_faults && m_faults->state().unreachable) {
            waitForServer();
            return;
        }
        try {
            if (m_faults && m_faults->state().refuses(m_snapshot.fullPath)) {
                throw StorageException(QStringLiteral("unauthorized"),
                                       QStringLiteral("Accès refusé à « %1 ».").arg(m_snapshot.fullPath));
            }
            // Opened inside the try block, so a missing source or an unwritable folder ends the
            // upload through fail() rather than throwing into the event loop.
            if (!m_temporary.isOpen())
                openFiles();
            // The last chunk is what remains: with chunks of 100 bytes, 250 bytes go as 100, 100
            // and 50. An empty object gives 0, skips the write and goes straight to commit().
            const qint64 count = std::min(LocalStorage::uploadChunkSize,
                                          m_snapshot.totalBytes - m_snapshot.bytesTransferred);
            if (count > 0) {
                writeChunk(count);
                m_snapshot.bytesTransferred += count;
                m_events.add(m_snapshot);
            }
            if (m_snapshot.bytesTransferred < m_snapshot.totalBytes) {
                scheduleStep();
                return;
            }
            commit();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void fail(std::exception_ptr error)
    {
        try {
            // Rethrown to find its type: a StorageException keeps its code, while another standard
            // exception is wrapped under the code "unknown".
            std::rethrow_exception(error);
        } catch (const StorageException&) {
            finish(TaskState::Error, error);
        } catch (const std::exception& e) {
            finish(TaskState::Error, std::make_exception_ptr(unknownError(
                                         QStringLiteral("Échec de l'envoi : %1").arg(QString::fromUtf8(e.what())))));
        }
    }

    void openFiles()
    {
        if (m_source.fromFile) {
            m_input.setFileName(m_source.localFile);
            if (!QFileInfo(m_source.localFile).isFile() || !m_input.open(QIODevice::ReadOnly)) {
                throw unknownError(QStringLiteral("Le fichier local « %1 » est introuvable ou illisible.")
                                       .arg(m_source.localFile));
            }
            // The total is fixed from the opened file. Bytes appended to the source afterwards are
            // not sent, and a file that shrinks is caught as a short read in writeChunk().
            m_snapshot.totalBytes = m_input.size();
        }
        // Checked again: a link may have appeared since the upload began.
        const QString target = objectFile(m_folder, m_snapshot.fullPath);
        // The temporary file sits in the target's own folder, so the final rename stays within one
        // folder and readers do not see a partly written object under its real name.
        const QString folder = QFileInfo(target).path();
        if (!paths::makePrivateFolder(folder))
            throw unknownError(QStringLiteral("Impossible de créer le dossier de « %1 ».").arg(m_snapshot.fullPath));
        // A fresh UUID keeps two uploads to the same path apart, and NewOnly makes the open fail
        // rather than reuse an existing file.
        m_temporary.setFileName(folder + QStringLiteral("/.upload-") + QUuid::createUuid().toString(QUuid::Id128) +
                                QStringLiteral(".part"));
        if (!m_temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            throw unknownError(QStringLiteral("Impossible d'écrire « %1 » : %2")
                                   .arg(m_snapshot.fullPath, fileErrorText(m_temporary)));
        }
    }

    void writeChunk(qint64 count)
    {
        qint64 written = -1;
        if (m_source.fromFile) {
            const QByteArray chunk = m_input.read(count);
            // `count` does not exceed what should remain, so a shorter read means the source
            // shrank or could not be read.
            if (chunk.size() != count) {
                throw unknownError(QStringLiteral("Lecture du fichier local « %1 » interrompue.")
                                       .arg(m_source.localFile));
            }
            written = m_temporary.write(chunk);
        } else {
            // bytesTransferred is the offset of this chunk; step() advances it after the write has
            // succeeded.
            written = m_temporary.write(m_source.data.constData() + m_snapshot.bytesTransferred, count);
        }
        if (written != count) {
            throw unknownError(QStringLiteral("Impossible d'écrire « %1 » : %2")
                                   .arg(m_snapshot.fullPath, fileErrorText(m_temporary)));
        }
    }

    // The row and the file together, on the backend's worker: the row is
    // rolled back when the rename fails. The upload can no longer be
    // paused or cancelled meanwhile.
    void commit()
    {
        // Buffered data may fail to reach the disk just now, for instance when it is full, so both
        // the flush and the error state are checked. The file is closed before the rename, which
        // Windows can refuse for an open file.
        const bool flushed = m_temporary.flush();
        m_temporary.close();
        if (!flushed || m_temporary.error() != QFileDevice::NoError) {
            throw unknownError(QStringLiteral("Impossible d'écrire « %1 » : %2")
                                   .arg(m_snapshot.fullPath, fileErrorText(m_temporary)));
        }
        m_input.close();
        const QString target = objectFile(m_folder, m_snapshot.fullPath);
        // Happens when "a" is uploaded while "a/b" exists. The rename could not replace that
        // folder, and this gives a clearer message.
        if (QFileInfo(target).isDir())
            throw unknownError(QStringLiteral("Un dossier occupe déjà l'emplacement « %1 ».").arg(m_snapshot.fullPath));

        m_committing = true;
        // The job runs on the worker, so it captures copies of the values it needs instead of the
        // task, whose members belong to the event loop's side.
        std::function<void(LocalBackend&)> job = [temporary = m_temporary.filesystemFileName(),
                                                  file = QFile(target).filesystemFileName(),
                                                  path = m_snapshot.fullPath, contentType = m_contentType,
                                                  size = m_snapshot.totalBytes](LocalBackend& b) {
            auto& db = b.database();
            sqlite::Transaction transaction(db);
            const qint64 now = Clock::current().nowMs();
            // An object written again keeps the time it was first created.
            auto& upsert = db.cached(QStringLiteral(
                "INSERT INTO storage_objects (path, content_type, size, time_created, updated) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (path) DO UPDATE SET content_type = excluded.content_type, size = excluded.size, "
                "updated = excluded.updated"));
            {
                StatementScope scope(upsert);
                upsert.bindText(1, path).bindText(2, contentType).bindInt(3, size).bindInt(4, now).bindInt(5, now).exec();
            }
            std::error_code error;
            // Replaces an existing file of that name, so uploading to the same path again
            // overwrites the object. It comes before transaction.commit() so that a failure leaves
            // by exception with the row uncommitted.
            std::filesystem::rename(temporary, file, error);
            if (error) {
                throw unknownError(QStringLiteral("Impossible d'enregistrer « %1 » : %2")
                                       .arg(path, fileErrorText(error)));
            }
            transaction.commit();
        };
        // Holds the task strongly, so it is still there when the worker reports back.
        std::function<void(std::exception_ptr)> done = [self = shared_from_this()](std::exception_ptr error) {
            self->m_committing = false;
            if (error)
                self->fail(error);
            else
                self->finish(TaskState::Success, {});
        };
        m_backend->post(std::move(job), std::move(done));
    }

    void discardTemporary()
    {
        m_temporary.close();
        // After a successful rename the temporary name no longer exists, so calling this from the
        // destructor then just closes the files.
        if (!m_temporary.fileName().isEmpty() && QFileInfo::exists(m_temporary.fileName()))
            QFile::remove(m_temporary.fileName());
        m_input.close();
    }

    void finish(TaskState state, std::exception_ptr error)
    {
        // The first outcome stands: a late deadline or error after a cancellation changes nothing.
        if (isFinished())
            return;
        const auto keep = shared_from_this(); // m_self may hold the last reference
        m_retryDeadline.cancel();
        m_faultsSubscription.cancel();
        // On Success the temporary has already become the object, so there is nothing to remove.
        if (state != TaskState::Success)
            discardTemporary();
        m_input.close();
        m_snapshot.state = state;
        m_error = std::move(error);
        // Failures are logged here because nobody may be awaiting result(); a cancellation was
        // asked for and is not logged.
        if (state == TaskState::Error) {
            try {
                std::rethrow_exception(m_error);
            } catch (const std::exception& e) {
                zlog(storageTag, QStringLiteral("échec de l'envoi de « %1 » : %2")
                                     .arg(m_snapshot.fullPath, QString::fromUtf8(e.what())));
            }
        }
        // The last event first, then the waiters of result().
        m_events.add(m_snapshot);
        m_events.close();
        // The list is emptied while the handles are queued. They resume after finish() has
        // returned and read the final state and error.
        for (const auto handle : std::exchange(m_waiters, {}))
            resumeLater(handle);
        m_self.reset();
    }

    std::shared_ptr<LocalBackend> m_backend;
    std::shared_ptr<DeviceFaults> m_faults;
    Folder m_folder;
    Source m_source;
    QString m_contentType;
    qint64 m_maxRetryMs;

    TaskSnapshot m_snapshot;
    // Set for Error and Canceled, null on Success; result() rethrows it.
    std::exception_ptr m_error;
    StreamController<TaskSnapshot> m_events;
    std::vector<std::coroutine_handle<>> m_waiters;
    // A deliberate reference to itself that keeps a running or paused upload alive without a
    // caller. finish() must clear it, or the task would never be freed.
    std::shared_ptr<LocalUploadTask> m_self;
    Subscription m_faultsSubscription;
    Subscription m_retryDeadline;
    bool m_stepPending = false;
    bool m_committing = false;
    QFile m_input;
    QFile m_temporary;
};

} // namespace

LocalStorage::LocalStorage(std::shared_ptr<LocalBackend> backend, std::shared_ptr<DeviceFaults> faults)
    : m_backend(std::move(backend)), m_faults(std::move(faults))
{
    // The folder has to exist before its canonical path is taken: canonicalFilePath() returns an
    // empty string for a missing one, and the link check in objectFile would then refuse valid
    // paths.
    paths::makePrivateFolder(m_backend->storageFolder());
    m_root = QDir::cleanPath(QDir(m_backend->storageFolder()).absolutePath());
    m_canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    // Times in milliseconds since the epoch, UTC.
    m_backend->runSync([](LocalBackend& b) {
        b.database().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS storage_objects ("
                                         " path TEXT PRIMARY KEY,"
                                         " content_type TEXT NOT NULL,"
                                         " size INTEGER NOT NULL,"
                                         " time_created INTEGER NOT NULL,"
                                         " updated INTEGER NOT NULL) WITHOUT ROWID;"));
    });
}

LocalStorage::~LocalStorage() = default;

std::shared_ptr<UploadTask> LocalStorage::putData(QString path, QByteArray data, QString contentType)
{
    const Folder folder{m_root, m_canonicalRoot};
    // Called for its exception alone: a bad path is thrown to the caller right here instead of
    // ending a task that has already started.
    objectFile(folder, path);
    return LocalUploadTask::start(m_backend, m_faults, folder, std::move(path), {std::move(data), {}, false},
                                  std::move(contentType), m_maxUploadRetryTimeMs);
}

std::shared_ptr<UploadTask> LocalStorage::putFile(QString path, QString localFile, QString contentType)
{
    const Folder folder{m_root, m_canonicalRoot};
    // Checks the object path, not the local file. A missing or unreadable local file shows up
    // later, as an Error state of the returned task.
    objectFile(folder, path);
    return LocalUploadTask::start(m_backend, m_faults, folder, std::move(path), {{}, std::move(localFile), true},
                                  std::move(contentType), m_maxUploadRetryTimeMs);
}

// An invalid path surfaces when the task is awaited, since this is a coroutine. Existence is
// tested after the wait for the server, as the object may have come or gone meanwhile.
QCoro::Task<QString> LocalStorage::downloadUrl(QString path)
{
    const QString file = objectFile({m_root, m_canonicalRoot}, path);
    co_await reachServer(m_faults, path, true);
    if (!QFileInfo(file).isFile())
        throw objectNotFound(path);
    // Encoded to plain ASCII: the URL travels through documents and logs.
    co_return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

QString LocalStorage::pathFromUrl(const QString& url) const
{
    const auto invalidUrl = [&url] {
        return StorageException(QStringLiteral("invalid-url"),
                                QStringLiteral("Adresse de téléchargement invalide : « %1 ».").arg(url));
    };
    // Tolerant: the decoded form of our URLs (spaces, accents) is accepted too.
    const QUrl parsed(url, QUrl::TolerantMode);
    // A host would make it a file on another machine, and a query or fragment is not part of a
    // file's location.
    if (!parsed.isValid() || !parsed.isLocalFile() || !parsed.host().isEmpty() || parsed.hasQuery() ||
        parsed.hasFragment())
        throw invalidUrl();
    // Cleaned before the comparison, so a URL that climbs out of the folder with ".." fails the
    // isInside test.
    const QString file = QDir::cleanPath(parsed.toLocalFile());
    if (!isInside(file, m_root))
        throw invalidUrl();
    // The extra 1 skips the slash between the root and the object path.
    const QString path = file.mid(m_root.size() + 1);
    try {
        // Runs the full path and link checks again, but reports a failure as "invalid-url",
        // because the caller passed a URL and not a path.
        objectFile({m_root, m_canonicalRoot}, path);
    } catch (const StorageException&) {
        throw invalidUrl();
    }
    return path;
}

QCoro::Task<void> LocalStorage::deleteObject(QString path)
{
    const QString file = objectFile({m_root, m_canonicalRoot}, path);
    // Copied before the first wait, as the storage object may be gone when the coroutine
    // continues.
    const QString root = m_root;
    const auto backend = m_backend;
    co_await reachServer(m_faults, path, false);
    auto remove = [file, root, path](LocalBackend& b) {
        if (!QFileInfo(file).isFile()) {
            // A row left without its file is deleted first, because the throw would otherwise skip
            // it.
            forgetObject(b.database(), path);
            throw objectNotFound(path);
        }
        // The file goes before the row, so a refused removal leaves the object with its metadata.
        if (!QFile::remove(file))
            throw unknownError(QStringLiteral("Impossible de supprimer « %1 ».").arg(path));
        forgetObject(b.database(), path);
        // Folders hold nothing but objects: drop those left empty.
        QString folder = QFileInfo(file).path();
        // rmdir fails on a folder that is not empty, which ends the climb, and the length test
        // spares the root. Deleting "a/b/c.txt" while "a/d.txt" exists drops "a/b" and keeps "a".
        while (folder.size() > root.size() && QDir().rmdir(folder))
            folder = QFileInfo(folder).path();
    };
    co_await backend->run(std::move(remove));
}

QCoro::Task<QByteArray> LocalStorage::getData(QString path, qint64 maxSize)
{
    const QString file = objectFile({m_root, m_canonicalRoot}, path);
    co_await reachServer(m_faults, path, true);
    QFile object(file);
    if (!QFileInfo(file).isFile() || !object.open(QIODevice::ReadOnly))
        throw objectNotFound(path);
    // Tested before reading, so a large object is not loaded just to be refused. An object of
    // exactly maxSize bytes is returned.
    if (object.size() > maxSize)
        throw StorageException(QStringLiteral("object-too-large"),
                               QStringLiteral("L'objet « %1 » dépasse %2 octets.").arg(path).arg(maxSize));
    co_return object.readAll();
}

QCoro::Task<FullMetadata> LocalStorage::metadata(QString path)
{
    const QString file = objectFile({m_root, m_canonicalRoot}, path);
    const auto backend = m_backend; // this may be gone after a wait
    co_await reachServer(m_faults, path, true);
    // Runs through the backend because it reads the database; path and file are captured by copy
    // for that reason.
    auto read = [path, file](LocalBackend& b) { return readMetadata(b.database(), path, file); };
    co_return co_await backend->run(std::move(read));
}

void LocalStorage::setMaxUploadRetryTime(qint64 ms)
{
    // A negative time counts as 0. The value is copied into each upload when it starts, so uploads
    // already under way keep theirs.
    m_maxUploadRetryTimeMs = std::max<qint64>(0, ms);
}

} // namespace zerya::cloud::local
