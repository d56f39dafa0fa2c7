/*
 * Stores, reads and deletes objects in a cloud bucket over HTTP, with uploads that can be paused,
 * resumed and canceled. Each operation checks its object path first, then sends its requests
 * through exchange(), which adds the sign-in token and turns the reply into a RestAnswer. Reads
 * and deletions make a single try and map a failed answer to a StorageException. Uploads run as a
 * coroutine that opens a session, sends the content chunk by chunk and, after a failure or a
 * pause, asks the server how much it holds. The connection data is shared, so work under way
 * outlives the RestStorage that began it.
 */
#include "platform/cloud/remote/rest_storage.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace zerya::cloud::remote {

// Shared by the storage object, its upload tasks and the requests under way. The last holder
// destroys the network manager, so a reply is not cut short merely because the RestStorage went
// away.
struct RestStorageConnection {
    QString objectsUrl; // ".../v0/b/<bucket>/o"
    QUrl origin;        // scheme, host and port of the service
    QString encodedBucket;
    RestStorage::TokenSource tokens;
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
};

namespace {

constexpr char restStorageTag[] = "[STOCKAGE]";
constexpr qint64 restMaxPathBytes = 1024; // as the cloud service
// Waits between tries double from the first value to the last: 1, 2, 4, 8, 16, 32 seconds, then 32
// again for each further failure in the same run.
constexpr qint64 firstBackoffMs = 1000;
constexpr qint64 lastBackoffMs = 32'000;
const QString restDefaultContentType = QStringLiteral("application/octet-stream");

using RestHeaders = QList<QPair<QByteArray, QByteArray>>;

StorageException restInvalidPath(const QString& path, const QString& why)
{
    return StorageException(QStringLiteral("invalid-argument"),
                            QStringLiteral("Chemin d'objet invalide « %1 » : %2.").arg(path, why));
}

StorageException restUnknown(const QString& message)
{
    return StorageException(QStringLiteral("unknown"), message);
}

// The same rules as the embedded backend, so that a path valid for one is
// valid for the other.
void checkRestObjectPath(const QString& path)
{
    if (path.isEmpty())
        throw restInvalidPath(path, QStringLiteral("chemin vide"));
    // The limit counts UTF-8 bytes, not characters: "é" takes two, so a path of 600 such letters
    // is 1200 bytes and is refused.
    if (path.toUtf8().size() > restMaxPathBytes)
        throw restInvalidPath(path, QStringLiteral("chemin trop long"));
    if (path.contains(QLatin1Char('\\')))
        throw restInvalidPath(path, QStringLiteral("barre oblique inversée"));
    if (path.startsWith(QLatin1Char('/')))
        throw restInvalidPath(path, QStringLiteral("chemin absolu"));
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw restInvalidPath(path, QStringLiteral("caractère de contrôle"));
    // split() keeps empty parts, so both "a//b" and "a/" yield an empty segment and are refused.
    // Dots are refused only as a whole segment: "a/..b" passes.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty())
            throw restInvalidPath(path, QStringLiteral("segment vide"));
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw restInvalidPath(path, QStringLiteral("segment « . » ou « .. »"));
    }
}

// Every character but the unreserved ones is escaped: "/", "?" and "#" of
// an object path never act as URL delimiters.
QString encodeComponent(const QString& text)
{
    // For example "photos/a b.png" becomes "photos%2Fa%20b.png". A "%" in the text is escaped too,
    // so the result must not be encoded a second time.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The path is encoded here, but the query is appended as it is: callers encode the values they put
// in it.
QUrl objectUrl(const RestStorageConnection& connection, const QString& path, const QString& query = {})
{
    QString url = connection.objectsUrl + QLatin1Char('/') + encodeComponent(path);
    if (!query.isEmpty())
        url += QLatin1Char('?') + query;
    return QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // An explicit default port equals an absent one: an https URL with port 443 matches the same
    // host without a port. Schemes other than https count as port 80.
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https" ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// What is left of a reply once it has been read. A server refusal is an ordinary answer here, not
// an exception, so the caller can choose between trying again and failing.
struct RestAnswer {
    int status = 0; // 0: no answer (unreachable, timed out, aborted)
    QString networkError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case

    // Redirections are not followed, so a 3xx status arrives here as it is: neither ok nor
    // retryable, it ends the operation.
    bool ok() const { return status >= 200 && status <= 299; }
    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    // Worth another try: the server was not reached or is briefly unable.
    bool retryable() const { return status == 0 || status == 408 || status == 429 || status >= 500; }
    QString serverMessage() const
    {
        // A body that is not JSON, or has no such field, passes through empty objects and gives an
        // empty string, which answerError() then leaves out of its message.
        const QJsonObject error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject();
        return error.value(QStringLiteral("message")).toString();
    }
};

// One request. `inflight` (optional) points at the reply while it runs, so
// that its owner may abort it.
QCoro::Task<RestAnswer> exchange(std::shared_ptr<RestStorageConnection> connection, QByteArray verb, QUrl url,
                                 RestHeaders headers, QByteArray body, QPointer<QNetworkReply>* inflight)
{
    // The token source is asked again before each request, so a long upload does not depend on the
    // token it started with.
    QString token;
    if (connection->tokens) {
        try {
            token = co_await connection->tokens();
        } catch (const std::exception& e) {
            // Thrown rather than returned as an answer: an upload's retry logic looks only at
            // answers, so a failing token source ends the upload without a backoff.
            throw restUnknown(QStringLiteral("Jeton de connexion indisponible : %1").arg(QString::fromUtf8(e.what())));
        }
    }

    QNetworkRequest request(url);
    // A transfer that stalls this long is aborted by Qt. When no status had arrived by then, the
    // answer has status 0 and counts as retryable.
    request.setTransferTimeout(RestStorage::requestTimeoutMs);
    // A redirection would carry the token elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // With no token source, or an empty token, the request goes out without an Authorization
    // header.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Firebase " + token.toUtf8());

    // A guarded pointer, because the reply can be deleted during the wait below, for instance
    // together with its manager.
    QPointer<QNetworkReply> reply = connection->network->sendCustomRequest(request, verb, body);
    if (inflight)
        *inflight = reply;
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    // A reply deleted before it finished would otherwise leave the coroutine suspended for good.
    // In the usual case both signals fire, the second one after deleteLater().
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);

    RestAnswer answer;
    if (!reply) {
        answer.networkError = QStringLiteral("requête interrompue");
        co_return answer;
    }
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read here.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The test is on the HTTP status and not on the reply's error, because Qt reports a 404 as an
    // error as well. Such a reply must keep its status and body for answerError().
    if (!status.isValid()) {
        answer.networkError = reply->errorString();
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    co_return answer;
}

// The exception for a failed answer about `path`.
StorageException answerError(const RestAnswer& answer, const QString& path)
{
    // Status codes with a meaning of their own come first; the rest become "unknown", with the
    // server's message when it gave one. Uploads bring only non-retryable answers here, while
    // single requests also bring status 0, 429 or 5xx.
    if (answer.status == 404)
        return StorageException(QStringLiteral("object-not-found"),
                                QStringLiteral("Aucun objet à l'emplacement « %1 ».").arg(path));
    if (answer.status == 401 || answer.status == 403)
        return StorageException(QStringLiteral("unauthorized"), QStringLiteral("Accès refusé à « %1 ».").arg(path));
    if (answer.status == 0)
        return restUnknown(QStringLiteral("Le serveur de stockage est injoignable : %1.").arg(answer.networkError));
    const QString message = answer.serverMessage();
    return restUnknown(message.isEmpty()
                           ? QStringLiteral("Le serveur de stockage a refusé la demande (%1).").arg(answer.status)
                           : QStringLiteral("Le serveur de stockage a refusé la demande (%1) : %2.")
                                 .arg(answer.status)
                                 .arg(message));
}

QDateTime serverTime(const QJsonValue& value)
{
    // A missing field reads as an empty string and gives a null date. An offset is converted:
    // 10:00 at +01:00 becomes 09:00 UTC.
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

FullMetadata parseMetadata(const QJsonObject& object, const QString& path)
{
    FullMetadata metadata;
    // The requested path stands in when the reply has no name, so the name derived on the next
    // line is still filled in: "a/b/c.png" gives "c.png".
    metadata.fullPath = object.value(QStringLiteral("name")).toString(path);
    metadata.name = metadata.fullPath.section(QLatin1Char('/'), -1);
    metadata.contentType = object.value(QStringLiteral("contentType")).toString(restDefaultContentType);
    // The size comes as a decimal string (64-bit values in JSON).
    const QJsonValue size = object.value(QStringLiteral("size"));
    // A plain number is accepted as well, and a missing size gives 0.
    metadata.size = size.isString() ? size.toString().toLongLong() : qint64(size.toDouble());
    metadata.timeCreated = serverTime(object.value(QStringLiteral("timeCreated")));
    metadata.updated = serverTime(object.value(QStringLiteral("updated")));
    return metadata;
}

// One upload, driven by the loop in run(). pause(), resume() and cancel() change the state and
// wake the loop, which looks at the state again after each wait. The states that end the upload
// are set by finish() alone, and the first one set stays.
class RestUploadTask final : public UploadTask, public std::enable_shared_from_this<RestUploadTask> {
public:
    struct Source {
        QByteArray data;
        QString localFile;
        bool fromFile = false;
    };

    static std::shared_ptr<RestUploadTask> start(std::shared_ptr<RestStorageConnection> connection, QString path,
                                                 Source source, QString contentType, qint64 maxRetryMs)
    {
        // run() calls shared_from_this(), which needs a shared_ptr that already owns the object.
        // That is why the loop is started here and not in the constructor.
        auto task = std::shared_ptr<RestUploadTask>(new RestUploadTask(
            std::move(connection), std::move(path), std::move(source), std::move(contentType), maxRetryMs));
        // A QCoro coroutine begins at once and runs to its first suspension. A missing local file
        // has therefore already put the task in the Error state when start() returns.
        task->run(); // holds the task until it ends: an upload goes on when its handle is dropped
        return task;
    }

    Stream<TaskSnapshot> snapshotEvents() override { return m_events.stream(); }
    TaskSnapshot snapshot() const override { return m_snapshot; }

    // Takes effect after the chunk in flight; the Paused event says when.
    bool pause() override
    {
        // A pause during the last chunk does not hold the upload back: if that chunk lands, the
        // task goes straight from Paused to Success, with no Paused event.
        if (m_snapshot.state != TaskState::Running)
            return false;
        m_snapshot.state = TaskState::Paused;
        wake(); // a paused upload does not wait out a backoff
        return true;
    }

    bool resume() override
    {
        if (m_snapshot.state != TaskState::Paused)
            return false;
        // When the chunk in flight outlasts both the pause and the resume, the loop never sees the
        // pause and goes on with the next chunk without asking for the offset.
        m_snapshot.state = TaskState::Running;
        m_events.add(m_snapshot);
        wake();
        return true;
    }

    bool cancel() override
    {
        if (isFinished())
            return false;
        // The state must change before the abort. The aborted request comes back with an answer,
        // and the steps of the loop check isFinished() before they would treat that answer as a
        // failure to retry.
        finish(TaskState::Canceled,
               std::make_exception_ptr(StorageException(QStringLiteral("canceled"), QStringLiteral("Envoi annulé."))));
        if (m_inflight)
            m_inflight->abort();
        // Ends a pause or a backoff, so that run() can leave its loop and let go of the task.
        wake();
        if (!m_uploadUrl.isEmpty()) {
            // The server forgets the session; its answer does not matter.
            RestHeaders headers{{"X-Goog-Upload-Command", "cancel"}, {"Content-Type", "application/octet-stream"}};
            // Dropping the returned task does not stop the coroutine, which holds its own share of
            // the connection. No in-flight slot is passed, so m_inflight is left alone.
            auto detached = exchange(m_connection, "POST", m_uploadUrl, std::move(headers), QByteArray(), nullptr);
        }
        return true;
    }

    QCoro::Task<TaskSnapshot> result() override
    {
        const auto self = shared_from_this(); // kept for the whole wait
        co_await Completion::wait(self->m_finished);
        // A copy: QCoro moves from an lvalue given to co_return.
        co_return TaskSnapshot(self->m_snapshot);
    }

private:
    RestUploadTask(std::shared_ptr<RestStorageConnection> connection, QString path, Source source,
                   QString contentType, qint64 maxRetryMs)
        : m_connection(std::move(connection)), m_source(std::move(source)),
          m_contentType(contentType.isEmpty() ? restDefaultContentType : contentType), m_maxRetryMs(maxRetryMs)
    {
        m_snapshot.fullPath = std::move(path);
        // A first figure for snapshots taken early; for a file, run() replaces it with the size of
        // the opened file.
        m_snapshot.totalBytes = m_source.fromFile ? QFileInfo(m_source.localFile).size() : m_source.data.size();
    }

    bool isFinished() const
    {
        return m_snapshot.state != TaskState::Running && m_snapshot.state != TaskState::Paused;
    }

    void wake()
    {
        // The timer goes first, then the sleeper is released. With nobody asleep this has no
        // effect on the upload, so callers need not check.
        m_backoff.cancel();
        if (m_wake)
            m_wake->finish();
    }

    // Until wake(), or `delayMs` on the clock when given.
    QCoro::Task<void> sleep(qint64 delayMs = -1)
    {
        // Each sleep has its own completion, and the timer holds that one. A timer firing late can
        // end only the wait it was made for, not a newer one.
        const auto wakeUp = std::make_shared<Completion>();
        m_wake = wakeUp;
        if (delayMs >= 0)
            m_backoff = Clock::current().singleShot(delayMs, [wakeUp] { wakeUp->finish(); });
        co_await Completion::wait(wakeUp);
        // Needed when wake() was not the cause of a cancel, and harmless after the timer has
        // fired.
        m_backoff.cancel();
    }

    QCoro::Task<RestAnswer> send(QByteArray verb, QUrl url, RestHeaders headers, QByteArray body)
    {
        // The slot is a member of this task and stays valid during the exchange because run()
        // keeps the task alive.
        QPointer<QNetworkReply>* slot = &m_inflight;
        co_return co_await exchange(m_connection, std::move(verb), std::move(url), std::move(headers),
                                    std::move(body), slot);
    }

    // A failed request worth another try: waits the backoff, or ends the
    // upload when that would pass the retry time.
    QCoro::Task<void> backOff(const RestAnswer& answer)
    {
        const qint64 now = Clock::current().nowMs();
        // A negative value means no run of failures is open: this failure starts one, and the
        // backoff begins again at its shortest.
        if (m_failingSince < 0) {
            m_failingSince = now;
            m_nextBackoffMs = firstBackoffMs;
        }
        const qint64 delay = m_nextBackoffMs;
        // The limit is checked against the end of the coming wait, so no time is spent on a wait
        // that would overrun it. With a limit of 10 s and instant failures, tries fail at 0, 1, 3
        // and 7 s; the next wait, 8 s, would end at 15 s, so the upload gives up at 7 s.
        if (now + delay - m_failingSince > m_maxRetryMs) {
            zlog(restStorageTag, QStringLiteral("envoi de « %1 » abandonné après l'erreur %2 %3")
                                     .arg(m_snapshot.fullPath)
                                     .arg(answer.status)
                                     .arg(answer.networkError));
            throw StorageException(QStringLiteral("retry-limit-exceeded"),
                                   QStringLiteral("Le serveur de stockage est resté injoignable trop longtemps : "
                                                  "envoi abandonné."));
        }
        m_nextBackoffMs = std::min(delay * 2, lastBackoffMs);
        co_await sleep(delay);
    }

    // Called when a session opens or a chunk lands: the next failure gets the full retry time
    // again.
    void succeeded() { m_failingSince = -1; }

    QCoro::Task<void> run()
    {
        // Keeps the task alive until the loop ends, even when the caller has dropped the handle.
        const auto self = shared_from_this();
        try {
            if (m_source.fromFile) {
                m_input.setFileName(m_source.localFile);
                if (!QFileInfo(m_source.localFile).isFile() || !m_input.open(QIODevice::ReadOnly)) {
                    throw restUnknown(QStringLiteral("Le fichier local « %1 » est introuvable ou illisible.")
                                          .arg(m_source.localFile));
                }
                // This size is fixed for the whole upload: it is announced to the server and
                // decides which chunk is the last. Bytes appended to the file later are not sent.
                m_snapshot.totalBytes = m_input.size();
            }
            bool askOffset = false; // the server's size is not known
            // One step per pass, chosen afresh from the state: wait if paused, open a session if
            // there is none, ask for the offset if it is in doubt, else send a chunk. A step that
            // backed off simply returns, and the next pass repeats or replaces it.
            while (!isFinished()) {
                if (m_snapshot.state == TaskState::Paused) {
                    m_events.add(m_snapshot);
                    co_await sleep();
                    // Time spent paused does not count towards the retry limit.
                    m_failingSince = -1; // a new run of tries
                    // The pause may have cut short a backoff after a chunk whose fate is unknown,
                    // so an open session is asked for its offset. Without a session there is
                    // nothing to ask.
                    askOffset = !m_uploadUrl.isEmpty();
                    continue;
                }
                if (m_uploadUrl.isEmpty()) {
                    co_await startSession();
                } else if (askOffset) {
                    askOffset = !co_await queryOffset();
                } else {
                    // After a failed chunk the server may hold all of it, part of it or none, so
                    // the next pass asks before sending more.
                    askOffset = !co_await sendChunk();
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    QCoro::Task<void> startSession()
    {
        QJsonObject metadata{{QStringLiteral("name"), m_snapshot.fullPath},
                             {QStringLiteral("contentType"), m_contentType}};
        // This request carries only the description of the object. The content follows in later
        // requests, to the session URL found in the answer's headers.
        RestHeaders headers{{"X-Goog-Upload-Protocol", "resumable"},
                            {"X-Goog-Upload-Command", "start"},
                            {"X-Goog-Upload-Header-Content-Length", QByteArray::number(m_snapshot.totalBytes)},
                            {"X-Goog-Upload-Header-Content-Type", m_contentType.toUtf8()},
                            {"Content-Type", "application/json; charset=utf-8"}};
        const QUrl url = QUrl::fromEncoded(
            (m_connection->objectsUrl + QStringLiteral("?name=") + encodeComponent(m_snapshot.fullPath)).toLatin1(),
            QUrl::StrictMode);
        QByteArray body = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
        const RestAnswer answer = co_await send("POST", url, std::move(headers), std::move(body));
        // cancel() may have run during the wait. It has already published the outcome, so the
        // answer is dropped.
        if (isFinished())
            co_return;
        if (answer.ok()) {
            // A missing header gives an empty URL, which is not valid and is refused below.
            const QUrl uploadUrl = QUrl::fromEncoded(answer.header("X-Goog-Upload-URL"), QUrl::StrictMode);
            // The session's URL receives the token: it must be the service's own.
            if (!uploadUrl.isValid() || !sameOrigin(uploadUrl, m_connection->origin))
                throw restUnknown(QStringLiteral("Le serveur de stockage a donné une adresse d'envoi invalide."));
            m_uploadUrl = uploadUrl;
            succeeded();
            co_return;
        }
        if (!answer.retryable())
            throw answerError(answer, m_snapshot.fullPath);
        // m_uploadUrl is still empty, so the loop comes back here for another try.
        co_await backOff(answer);
    }

    // Whether the server's size is known now.
    QCoro::Task<bool> queryOffset()
    {
        RestHeaders headers{{"X-Goog-Upload-Command", "query"}, {"Content-Type", "application/octet-stream"}};
        const RestAnswer answer = co_await send("POST", m_uploadUrl, std::move(headers), QByteArray());
        if (isFinished())
            co_return false;
        if (!answer.ok()) {
            if (!answer.retryable())
                throw answerError(answer, m_snapshot.fullPath);
            co_await backOff(answer);
            co_return false;
        }
        // Not a success that ends a run of failures: only a landed chunk is.
        const QByteArray status = answer.header("X-Goog-Upload-Status");
        if (status == "final") { // the last chunk landed, its answer was lost
            // The snapshot may be one chunk behind, since the answer that would have advanced it
            // never came.
            m_snapshot.bytesTransferred = m_snapshot.totalBytes;
            finish(TaskState::Success, {});
            co_return true;
        }
        bool valid = false;
        const qint64 received = answer.header("X-Goog-Upload-Size-Received").toLongLong(&valid);
        // A session that is neither active nor final, or a count outside 0 to the total, gives no
        // offset to continue from; the upload ends in error.
        if (status != "active" || !valid || received < 0 || received > m_snapshot.totalBytes)
            throw restUnknown(QStringLiteral("La session d'envoi de « %1 » n'est plus valable.")
                                  .arg(m_snapshot.fullPath));
        // The server's count replaces the local one, and the next chunk starts exactly there, even
        // in the middle of a chunk sent before.
        m_snapshot.bytesTransferred = received;
        co_return true;
    }

    QByteArray readChunk(qint64 offset, qint64 count)
    {
        if (!m_source.fromFile)
            return m_source.data.mid(offset, count);
        QByteArray chunk;
        if (m_input.seek(offset))
            chunk = m_input.read(count);
        // Also catches a failed seek, which leaves the chunk empty, and a file that shrank during
        // the upload. A short chunk would put the offsets sent to the server out of step with the
        // content.
        if (chunk.size() != count)
            throw restUnknown(QStringLiteral("Lecture du fichier local « %1 » interrompue.").arg(m_source.localFile));
        return chunk;
    }

    // Whether the chunk landed.
    QCoro::Task<bool> sendChunk()
    {
        const qint64 offset = m_snapshot.bytesTransferred;
        // With 10 bytes and chunks of 4, the offsets are 0, 4 and 8 and the counts 4, 4 and 2; the
        // third is the last as 8 + 2 reaches 10. Empty content still makes one request: offset 0,
        // count 0, already last, which finalizes the object.
        const qint64 count = std::min(RestStorage::uploadChunkSize, m_snapshot.totalBytes - offset);
        const bool last = offset + count >= m_snapshot.totalBytes;
        RestHeaders headers{{"X-Goog-Upload-Command", last ? "upload, finalize" : "upload"},
                            {"X-Goog-Upload-Offset", QByteArray::number(offset)},
                            {"Content-Type", "application/octet-stream"}};
        QByteArray chunk = readChunk(offset, count);
        const RestAnswer answer = co_await send("POST", m_uploadUrl, std::move(headers), std::move(chunk));
        if (isFinished())
            co_return false;
        if (!answer.ok()) {
            if (!answer.retryable())
                throw answerError(answer, m_snapshot.fullPath);
            co_await backOff(answer);
            co_return false;
        }
        succeeded();
        // Moves forward only once the server has accepted the chunk, so progress events never
        // count bytes still in flight.
        m_snapshot.bytesTransferred = offset + count;
        if (last) {
            finish(TaskState::Success, {});
        } else if (m_snapshot.state == TaskState::Running) {
            m_events.add(m_snapshot); // a paused upload says so at the top of the loop
        }
        co_return true;
    }

    void fail(std::exception_ptr error)
    {
        // Rethrown to learn its type: a StorageException keeps its code, another standard
        // exception is wrapped as "unknown". After a cancel, finish() ignores the error.
        try {
            std::rethrow_exception(error);
        } catch (const StorageException&) {
            finish(TaskState::Error, error);
        } catch (const std::exception& e) {
            finish(TaskState::Error, std::make_exception_ptr(restUnknown(
                                         QStringLiteral("Échec de l'envoi : %1").arg(QString::fromUtf8(e.what())))));
        }
    }

    void finish(TaskState state, std::exception_ptr error)
    {
        // The first outcome wins: an error that surfaces after a cancel changes nothing and sends
        // no second final event.
        if (isFinished())
            return;
        m_input.close();
        m_snapshot.state = state;
        if (state == TaskState::Error) {
            try {
                // The Error state requires a non-null exception, as rethrowing a null one is
                // undefined. Cancellations are not logged.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                zlog(restStorageTag, QStringLiteral("échec de l'envoi de « %1 » : %2")
                                         .arg(m_snapshot.fullPath, QString::fromUtf8(e.what())));
            }
        }
        // The last event first, then the waiters of result().
        m_events.add(m_snapshot);
        m_events.close();
        m_finished->finish(std::move(error));
    }

    std::shared_ptr<RestStorageConnection> m_connection;
    Source m_source;
    QString m_contentType;
    qint64 m_maxRetryMs;

    TaskSnapshot m_snapshot;
    StreamController<TaskSnapshot> m_events;
    std::shared_ptr<Completion> m_finished = std::make_shared<Completion>();
    // The completion of the latest sleep(); null until the first one.
    std::shared_ptr<Completion> m_wake;
    Subscription m_backoff;
    QPointer<QNetworkReply> m_inflight;
    // Empty until the server has opened a session; the loop and cancel() both use this to tell
    // whether there is one.
    QUrl m_uploadUrl;
    qint64 m_failingSince = -1; // clock time of the first failure in a row
    qint64 m_nextBackoffMs = firstBackoffMs;
    QFile m_input;
};

} // namespace

RestStorage::RestStorage(QString bucket, QString emulatorHost, TokenSource tokens)
    : m_connection(std::make_shared<RestStorageConnection>())
{
    // An emulator is given as host and port without a scheme, and is reached over plain http.
    const QString host = emulatorHost.isEmpty() ? QStringLiteral("https://firebasestorage.googleapis.com")
                                                : QStringLiteral("http://") + emulatorHost;
    m_connection->origin = QUrl(host, QUrl::StrictMode);
    // Kept apart because pathFromUrl() compares the bucket in its encoded form.
    m_connection->encodedBucket = encodeComponent(bucket);
    m_connection->objectsUrl = host + QStringLiteral("/v0/b/") + m_connection->encodedBucket + QStringLiteral("/o");
    m_connection->tokens = std::move(tokens);
}

RestStorage::~RestStorage() = default;

QString RestStorage::objectsUrl() const
{
    return m_connection->objectsUrl;
}

std::shared_ptr<UploadTask> RestStorage::putData(QString path, QByteArray data, QString contentType)
{
    // Not a coroutine, so an invalid path throws straight to the caller and no task is created.
    checkRestObjectPath(path);
    return RestUploadTask::start(m_connection, std::move(path), {std::move(data), {}, false}, std::move(contentType),
                                 m_maxUploadRetryTimeMs);
}

std::shared_ptr<UploadTask> RestStorage::putFile(QString path, QString localFile, QString contentType)
{
    // Only the object path is checked here. An unreadable local file is reported through the task,
    // which ends in Error.
    checkRestObjectPath(path);
    return RestUploadTask::start(m_connection, std::move(path), {{}, std::move(localFile), true},
                                 std::move(contentType), m_maxUploadRetryTimeMs);
}

QCoro::Task<QString> RestStorage::downloadUrl(QString path)
{
    checkRestObjectPath(path);
    const auto connection = m_connection; // this may be gone after a wait
    // Without "alt=media" the object's address returns its JSON description, which holds the
    // download tokens, and not its content.
    const QUrl url = objectUrl(*connection, path);
    const RestAnswer answer = co_await exchange(connection, "GET", url, RestHeaders(), QByteArray(), nullptr);
    if (!answer.ok())
        throw answerError(answer, path);
    const QString tokens =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("downloadTokens")).toString();
    // The field may list several tokens separated by commas; the first is used: "t1,t2" gives
    // "t1".
    const QString token = tokens.section(QLatin1Char(','), 0, 0).trimmed();
    if (token.isEmpty())
        throw restUnknown(QStringLiteral("L'objet « %1 » n'a pas d'adresse de téléchargement.").arg(path));
    co_return objectUrl(*connection, path, QStringLiteral("alt=media&token=") + encodeComponent(token))
        .toString(QUrl::FullyEncoded);
}

// The reverse of downloadUrl(): accepts addresses of this service and this bucket only, and
// ignores the query, so the token plays no part.
QString RestStorage::pathFromUrl(const QString& url) const
{
    const auto invalidUrl = [&url] {
        return StorageException(QStringLiteral("invalid-url"),
                                QStringLiteral("Adresse de téléchargement invalide : « %1 ».").arg(url));
    };
    const QUrl parsed(url, QUrl::TolerantMode); // our URLs decoded (spaces, accents) too
    // A fragment means an unescaped "#" cut the address short; the path before it would name
    // another object.
    if (!parsed.isValid() || !sameOrigin(parsed, m_connection->origin) || parsed.hasFragment())
        throw invalidUrl();
    const QString prefix = QStringLiteral("/v0/b/") + m_connection->encodedBucket + QStringLiteral("/o/");
    // Stays encoded until the prefix is removed, then is decoded once: "photos%2Fa%20b.png" after
    // the prefix gives "photos/a b.png".
    const QString encodedPath = parsed.path(QUrl::FullyEncoded);
    if (!encodedPath.startsWith(prefix))
        throw invalidUrl();
    const QString path = QUrl::fromPercentEncoding(encodedPath.mid(prefix.size()).toLatin1());
    try {
        checkRestObjectPath(path);
    } catch (const StorageException&) {
        // The caller passed an address, so a bad path inside it is reported as "invalid-url" and
        // not as "invalid-argument".
        throw invalidUrl();
    }
    return path;
}

QCoro::Task<void> RestStorage::deleteObject(QString path)
{
    checkRestObjectPath(path);
    const auto connection = m_connection;
    const QUrl url = objectUrl(*connection, path);
    const RestAnswer answer = co_await exchange(connection, "DELETE", url, RestHeaders(), QByteArray(), nullptr);
    // Deleting an object that does not exist is an error too: a 404 gives "object-not-found".
    if (!answer.ok())
        throw answerError(answer, path);
}

QCoro::Task<QByteArray> RestStorage::getData(QString path, qint64 maxSize)
{
    checkRestObjectPath(path);
    const auto connection = m_connection;
    const QUrl url = objectUrl(*connection, path, QStringLiteral("alt=media"));
    const RestAnswer answer = co_await exchange(connection, "GET", url, RestHeaders(), QByteArray(), nullptr);
    if (!answer.ok())
        throw answerError(answer, path);
    // A body of exactly maxSize bytes is accepted.
    if (answer.body.size() > maxSize)
        throw StorageException(QStringLiteral("object-too-large"),
                               QStringLiteral("L'objet « %1 » dépasse %2 octets.").arg(path).arg(maxSize));
    co_return answer.body;
}

QCoro::Task<FullMetadata> RestStorage::metadata(QString path)
{
    checkRestObjectPath(path);
    const auto connection = m_connection;
    const QUrl url = objectUrl(*connection, path);
    const RestAnswer answer = co_await exchange(connection, "GET", url, RestHeaders(), QByteArray(), nullptr);
    if (!answer.ok())
        throw answerError(answer, path);
    // The path serves as the name when the reply lacks one; a body that is not JSON gives
    // defaults, with size 0 and null dates.
    co_return parseMetadata(QJsonDocument::fromJson(answer.body).object(), path);
}

void RestStorage::setMaxUploadRetryTime(qint64 ms)
{
    // Negative values become 0, which allows no retry, as the first wait of 1000 ms already
    // exceeds it. Uploads already started keep the limit they were given.
    m_maxUploadRetryTimeMs = std::max<qint64>(0, ms);
}

} // namespace zerya::cloud::remote
