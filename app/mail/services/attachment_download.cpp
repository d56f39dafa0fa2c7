#include "mail/services/attachment_download.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/log.h"
#include "mail/models/email_message.h"
#include "mail/services/adresse_sure.h"
#include "platform/paths/standard_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace zerya::services {

namespace {

constexpr char pjTag[] = "[PIECE-JOINTE]";
// Small reads keep every step of the UI thread short however large the file:
// the reply buffers at most this much, and one turn of the loop writes at
// most a few of them before letting the rest of the application run.
constexpr qint64 pjChunkBytes = 64 * 1024;
constexpr int pjChunksPerTurn = 4;

QString pjNetworkText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connexion interrompue avant la fin du fichier");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("serveur injoignable, vérifiez la connexion");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("connexion sécurisée impossible");
    default:
        return QStringLiteral("téléchargement impossible, vérifiez la connexion");
    }
}

void pjLogFailure(const QString& fileName, const QString& reason)
{
    zlog(pjTag, QStringLiteral("Échec du téléchargement de « %1 » : %2").arg(fileName, reason));
}

bool pjIsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One transfer: the reply streamed into a file written beside its final
// name, renamed over it only once the whole body is there.
class PjTransfer {
public:
    PjTransfer(QNetworkReply* reply, TelechargementPieceJointe demande)
        : m_reply(reply), m_demande(std::move(demande)), m_file(m_demande.chemin)
    {
    }

    // Finished once the whole body is written (the caller commits the
    // file), or with the failure's French text.
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    Subscription answerTimer;

    QSaveFile& file() { return m_file; }
    QString fileName() const { return QFileInfo(m_demande.chemin).fileName(); }

    void onTimeout()
    {
        if (m_begun || done->isDone())
            return;
        fail(QStringLiteral("pas de réponse du serveur en %1 s").arg(m_demande.delaiReponseMs / 1000));
    }

    void onData()
    {
        if (!begin())
            return;
        drain();
    }

    void onFinished()
    {
        m_finished = true;
        if (done->isDone())
            return;
        if (!begin())
            return;
        drain();
    }

private:
    // The answer's head: its status, then the file opened. False until the
    // answer began and whenever the transfer already failed.
    bool begin()
    {
        if (done->isDone())
            return false;
        if (m_begun)
            return true;
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (statusValue.isValid()) {
            const int status = statusValue.toInt();
            if (pjIsRedirect(status) && !m_finished)
                return false; // followed by the network layer: the next head counts
            if (status != 200) {
                fail(QStringLiteral("HTTP %1").arg(status));
                return false;
            }
        } else if (!m_finished && m_reply->bytesAvailable() == 0) {
            return false;
        }
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(pjNetworkText(m_reply->error()));
            return false;
        }
        answerTimer.cancel();
        m_begun = true;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() >= 0)
            m_announced = length.toLongLong();
        m_expected = m_announced >= 0 ? m_announced : m_demande.tailleAttendue;
        if (!m_file.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("enregistrement impossible : ") + fileErrorText(m_file));
            return false;
        }
        return true;
    }

    void drain()
    {
        if (done->isDone())
            return; // a later turn asked for before the end
        for (int turn = 0; turn < pjChunksPerTurn && m_reply->bytesAvailable() > 0; ++turn) {
            const QByteArray chunk = m_reply->read(pjChunkBytes);
            if (chunk.isEmpty())
                break;
            if (m_file.write(chunk) != chunk.size()) {
                fail(QStringLiteral("enregistrement impossible : ") + fileErrorText(m_file));
                return;
            }
            m_received += chunk.size();
            if (m_expected > 0 && m_demande.progression)
                m_demande.progression(std::clamp(double(m_received) / double(m_expected), 0.0, 1.0));
            if (done->isDone())
                return;
        }
        if (m_reply->bytesAvailable() > 0) {
            // The rest on a later turn of the loop.
            QTimer::singleShot(0, m_reply, [this] { drain(); });
            return;
        }
        if (m_finished)
            end();
    }

    void end()
    {
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(pjNetworkText(m_reply->error()));
            return;
        }
        if (m_announced >= 0 && m_received < m_announced) {
            fail(QStringLiteral("téléchargement incomplet (%1 octets sur %2)").arg(m_received).arg(m_announced));
            return;
        }
        answerTimer.cancel();
        done->finish(); // the whole body is written; the caller commits it
    }

    void fail(const QString& reason)
    {
        if (done->isDone())
            return;
        answerTimer.cancel();
        m_file.cancelWriting(); // the temporary file goes with the transfer
        pjLogFailure(fileName(), reason);
        // The reply is deleted once the transfer resumes, which ends the
        // connection; aborting it here, inside its own signals, would
        // report its error twice.
        done->finish(std::make_exception_ptr(UserFacingError(reason)));
    }

    QNetworkReply* m_reply;
    TelechargementPieceJointe m_demande;
    QSaveFile m_file;
    bool m_begun = false;
    bool m_finished = false;
    qint64 m_announced = -1;
    qint64 m_expected = 0;
    qint64 m_received = 0;
};

// Deleted at once: the transfer resumes from the event loop, never inside
// one of the reply's signals, and a later turn queued on the reply must not
// reach a transfer that is gone.
struct PjReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect(reply); // the transfer's handlers, whose transfer is gone
        delete reply;
    }
};

} // namespace

QString dossierPiecesJointes()
{
    const QString folder = QDir(paths::documentsFolder()).filePath(QStringLiteral("zerya_pj"));
    QDir().mkpath(folder);
    return folder;
}

QString cheminPieceJointe(const QString& url, const QString& name, const QString& folder)
{
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString base = folder.isEmpty() ? dossierPiecesJointes() : folder;
    return QDir(base).filePath(digest + QLatin1Char('_') + models::cleanAttachmentName(name));
}

QCoro::Task<void> telechargerPieceJointe(TelechargementPieceJointe demande)
{
    const QUrl url = adresseSure(demande.url);
    if (url.isEmpty())
        throw UserFacingError(QStringLiteral("Adresse de la pièce jointe refusée."));
    if (!QDir().mkpath(QFileInfo(demande.chemin).absolutePath()))
        throw UserFacingError(QStringLiteral("Dossier des pièces jointes impossible à créer."));

    // Its own manager unless given one: a transfer outlives the tile that
    // started it, and ends with its coroutine.
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* network = demande.network;
    if (!network) {
        own = std::make_unique<QNetworkAccessManager>();
        network = own.get();
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The bytes as stored, so that the announced length is the file's.
    request.setRawHeader("Accept-Encoding", "identity");
    const std::unique_ptr<QNetworkReply, PjReplyDeleter> reply(network->get(request));
    reply->setReadBufferSize(pjChunkBytes * pjChunksPerTurn);

    const qint64 delai = demande.delaiReponseMs;
    PjTransfer transfer(reply.get(), std::move(demande));
    std::function<void()> onTimeout = [&transfer] { transfer.onTimeout(); };
    transfer.answerTimer = Clock::current().singleShot(delai, std::move(onTimeout));
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&transfer] { transfer.onData(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&transfer] { transfer.onData(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [&transfer] { transfer.onFinished(); });
    if (reply->isFinished())
        transfer.onFinished();

    const std::shared_ptr<Completion> done = transfer.done;
    co_await Completion::wait(done);

    // Committing syncs the whole file to disk, long enough to hold the UI
    // thread for a frame: it runs on the pool. Nothing here touches the file
    // meanwhile, and the reply has nothing more to say.
    QSaveFile* file = &transfer.file();
    auto commit = [file] { return file->commit(); };
    const bool committed = co_await inBackground(commit);
    if (!committed) {
        const QString reason = QStringLiteral("enregistrement impossible : ") + fileErrorText(*file);
        pjLogFailure(transfer.fileName(), reason);
        throw UserFacingError(reason);
    }
}

} // namespace zerya::services
