#include "common/cloud/callable_client.h"

#include "base/background.h"
#include "base/completion.h"
#include "common/cloud/network_service.h"
#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <optional>
#include <utility>

namespace zerya::data {

namespace {

struct Target {
    QString host;
    std::shared_ptr<cloud::Auth> auth;
    QPointer<QNetworkAccessManager> network;
    // The process's connection: its host and authentication are the
    // connection's at the call, and its host's reachability is watched.
    bool fromCloudApp = false;
};

// One manager for the calls of the main thread, living with the application.
QNetworkAccessManager* sharedNetwork()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(app);
    return shared;
}

// The body as text in the character set its content type names: UTF-8 for
// JSON that names none, Latin-1 for anything else that names none.
QString decodeBody(const QByteArray& bytes, const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    const QString mime = parts.value(0).trimmed().toLower();
    QString charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString param = parts.at(i).trimmed();
        if (param.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    const bool json = mime == u"application/json" || mime.endsWith(QLatin1String("+json"));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return json ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// JSON whose bytes are UTF-8 as they stand: what the functions send.
bool isUtf8Json(const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    const QString mime = parts.value(0).trimmed().toLower();
    if (mime != u"application/json" && !mime.endsWith(QLatin1String("+json")))
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString param = parts.at(i).trimmed();
        if (!param.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            continue;
        QString charset = param.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')))
            charset = charset.mid(1, charset.size() - 2);
        return charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
               charset.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
    }
    return true;
}

QJsonObject replyObject(const QByteArray& bytes, const QString& contentType)
{
    // Read straight from the bytes: a long reply made text and bytes again
    // costs about what its parse costs. Bytes that are not valid UTF-8 fail
    // this parse and are read as text, their faulty sequences replaced.
    if (isUtf8Json(contentType)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError)
            return document.object();
    }
    const QString text = decodeBody(bytes, contentType);
    if (text.isEmpty())
        return {};
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The reply's "result" when it is an object; empty otherwise.
QJsonObject resultOf(const QJsonObject& body)
{
    return body.value(QStringLiteral("result")).toObject();
}

// What the caller reads of a reply: the JSON, or its result as variants
// (made on the pool with the parse, for a long reply).
enum class ReplyForm { Json, Variants };

struct DecodedReply {
    QJsonObject body;
    QVariantMap result; // for ReplyForm::Variants
};

DecodedReply decodedReply(const QByteArray& bytes, const QString& contentType, ReplyForm form)
{
    DecodedReply out{replyObject(bytes, contentType), {}};
    if (form == ReplyForm::Variants) {
        out.result = resultOf(out.body).toVariantMap();
        out.body.remove(QStringLiteral("result")); // read once: the error fields stay
    }
    return out;
}

struct HttpAnswer {
    int status = 0;
    DecodedReply reply; // the reply's JSON object; empty for any other body
};

// The health lives on the main thread, like its observers.
void reportHealth(bool reports, std::optional<bool> reached)
{
    if (!reports)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        services::FunctionsHealth::instance().report(reached);
    else
        QMetaObject::invokeMethod(app, [reached] { services::FunctionsHealth::instance().report(reached); });
}

// From this size a reply is decoded on the thread pool: reading JSON into
// maps costs the UI thread about 60 µs a kilobyte (a page of a list, some
// 40 KB, held it for 2 to 3 ms; a year's records, for seconds). Smaller
// ones cost less than the trip.
constexpr qsizetype kCallableDecodeInBackgroundFrom = 8 * 1024;

// The main thread's replies reach their callers in the order they arrived,
// though a large one is decoded meanwhile: each waits for the one before.
class CallableDeliveryTurn {
public:
    CallableDeliveryTurn()
    {
        if (!onMainThread())
            return;
        static std::shared_ptr<Completion> last;
        m_previous = std::exchange(last, m_mine);
    }
    ~CallableDeliveryTurn() { m_mine->finish(); } // also when the call is dropped
    CallableDeliveryTurn(const CallableDeliveryTurn&) = delete;
    CallableDeliveryTurn& operator=(const CallableDeliveryTurn&) = delete;

    static bool onMainThread()
    {
        QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    QCoro::Task<> previousDelivered()
    {
        if (const std::shared_ptr<Completion> previous = std::exchange(m_previous, nullptr))
            co_await Completion::wait(previous);
    }

private:
    std::shared_ptr<Completion> m_mine = std::make_shared<Completion>();
    std::shared_ptr<Completion> m_previous;
};

QCoro::Task<DecodedReply> decodeReplyObject(QByteArray bytes, QString contentType, ReplyForm form)
{
    if (bytes.size() < kCallableDecodeInBackgroundFrom || !CallableDeliveryTurn::onMainThread())
        co_return decodedReply(bytes, contentType, form);
    auto decode = [bytes = std::move(bytes), contentType = std::move(contentType), form] {
        return decodedReply(bytes, contentType, form);
    };
    co_return co_await inBackground(std::move(decode));
}

QCoro::Task<HttpAnswer> post(QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray body,
                             ReplyForm form)
{
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* manager = network ? network.data() : sharedNetwork();
    if (!manager) {
        own = std::make_unique<QNetworkAccessManager>();
        manager = own.get();
    }
    QPointer<QNetworkReply> reply = manager->post(request, body);
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);

    CallableDeliveryTurn turn;
    std::optional<HttpAnswer> answer;
    if (reply) {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            answer.emplace();
            answer->status = status.toInt();
            QByteArray bytes = reply->readAll();
            QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            answer->reply = co_await decodeReplyObject(std::move(bytes), std::move(contentType), form);
        }
    }
    co_await turn.previousDelivered();
    if (!answer)
        throw CallableException::networkUnavailable();
    co_return std::move(*answer);
}

QCoro::Task<DecodedReply> callHttp(Target target, QString name, QVariantMap args, bool forceRefresh,
                                   ReplyForm form)
{
    const bool signedIn = target.auth && target.auth->currentUser().has_value();
    QString token;
    if (signedIn)
        token = co_await target.auth->getIdToken(forceRefresh);

    QNetworkRequest request(QUrl(target.host + QLatin1Char('/') + name));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QJsonObject envelope;
    envelope.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(args));
    const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);

    std::optional<HttpAnswer> reply;
    try {
        reply = co_await post(target.network, request, body, form);
    } catch (const CallableException&) {
        reportHealth(target.fromCloudApp, false);
        throw;
    }
    reportHealth(target.fromCloudApp, true);
    HttpAnswer answer = std::move(*reply);

    if (answer.status >= 200 && answer.status <= 299)
        co_return std::move(answer.reply);
    if (answer.status == 401 && !forceRefresh && signedIn)
        co_return co_await callHttp(std::move(target), std::move(name), std::move(args), true, form);

    const QJsonValue errorValue = answer.reply.body.value(QStringLiteral("error"));
    const QJsonObject error = errorValue.toObject();
    const QJsonValue message = error.value(QStringLiteral("message"));
    const QJsonValue status = error.value(QStringLiteral("status"));
    throw CallableException(
        message.isString() ? message.toString() : QStringLiteral("Erreur (%1).").arg(answer.status),
        status.isString() ? status.toString() : QStringLiteral("unknown"));
}

} // namespace

CallableException::CallableException(QString message, QString status)
    : CallableException(std::move(message), status, status == u"unavailable" ? Cause::Unreachable : Cause::Server)
{
}

CallableException::CallableException(QString message, QString status, Cause cause)
    : UserFacingError(std::move(message)), m_status(std::move(status)), m_cause(cause)
{
}

CallableException CallableException::networkUnavailable()
{
    return CallableException(QStringLiteral("Réseau indisponible. Vérifiez votre connexion."),
                             QStringLiteral("unavailable"), Cause::Unreachable);
}

CallableException CallableException::noFunctionsHost()
{
    return CallableException(
        QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste."),
        QStringLiteral("unavailable"), Cause::NoHost);
}

CallableClient::CallableClient() : m_fromCloudApp(true) {}

CallableClient::CallableClient(QString functionsHost, std::shared_ptr<cloud::Auth> auth,
                               QNetworkAccessManager* network)
    : m_host(std::move(functionsHost)), m_auth(std::move(auth)), m_network(network)
{
}

namespace {

// Everything the call needs is copied first: the client may go away while
// the call runs.
QCoro::Task<DecodedReply> callTarget(Target target, QString name, QVariantMap args, ReplyForm form)
{
    if (target.fromCloudApp && cloud::hasCloudApp()) {
        target.host = cloud::cloudSettings().functionsHost;
        target.auth = cloud::cloudServices().auth;
    }
    if (target.host.isEmpty()) {
        reportHealth(target.fromCloudApp, std::nullopt);
        throw CallableException::noFunctionsHost();
    }
    co_return co_await callHttp(std::move(target), std::move(name), std::move(args), false, form);
}

} // namespace

QCoro::Task<QVariantMap> CallableClient::call(QString name, QVariantMap args) const
{
    Target target{m_host, m_auth, m_network, m_fromCloudApp};
    DecodedReply reply = co_await callTarget(std::move(target), std::move(name), std::move(args), ReplyForm::Variants);
    co_return std::move(reply.result);
}

QCoro::Task<QJsonObject> CallableClient::callJson(QString name, QVariantMap args) const
{
    Target target{m_host, m_auth, m_network, m_fromCloudApp};
    DecodedReply reply = co_await callTarget(std::move(target), std::move(name), std::move(args), ReplyForm::Json);
    co_return resultOf(reply.body);
}

QCoro::Task<std::optional<QVariantMap>> CallableClient::callIfKnown(QString name, QVariantMap args) const
{
    try {
        QCoro::Task<QVariantMap> appel = call(std::move(name), std::move(args));
        co_return co_await std::move(appel);
    } catch (const CallableException& e) {
        if (e.cause() == CallableException::Cause::Server && e.status() != u"NOT_FOUND")
            throw;
    }
    co_return std::nullopt;
}

} // namespace zerya::data
