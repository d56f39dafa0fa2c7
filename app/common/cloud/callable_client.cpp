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
    bool reportsHealth = false; // the process's connection: its host's reachability is watched
};

struct HttpAnswer {
    int status = 0;
    QVariantMap body; // the reply's JSON object; empty for any other body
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

QVariantMap replyObject(const QByteArray& bytes, const QString& contentType)
{
    const QString text = decodeBody(bytes, contentType);
    if (text.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return {};
    return document.object().toVariantMap();
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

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

// From this size a reply is decoded on the thread pool: a list of a year's
// records would hold the UI thread for seconds. Smaller ones cost less than
// the trip.
constexpr qsizetype kCallableDecodeInBackgroundFrom = 64 * 1024;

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

QCoro::Task<QVariantMap> decodeReplyObject(QByteArray bytes, QString contentType)
{
    if (bytes.size() < kCallableDecodeInBackgroundFrom || !CallableDeliveryTurn::onMainThread())
        co_return replyObject(bytes, contentType);
    auto decode = [bytes = std::move(bytes), contentType = std::move(contentType)] {
        return replyObject(bytes, contentType);
    };
    co_return co_await inBackground(std::move(decode));
}

QCoro::Task<HttpAnswer> post(QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray body)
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
            answer->body = co_await decodeReplyObject(std::move(bytes), std::move(contentType));
        }
    }
    co_await turn.previousDelivered();
    if (!answer)
        throw CallableException::networkUnavailable();
    co_return std::move(*answer);
}

QCoro::Task<QVariantMap> callHttp(Target target, QString name, QVariantMap args, bool forceRefresh)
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
        reply = co_await post(target.network, request, body);
    } catch (const CallableException&) {
        reportHealth(target.reportsHealth, false);
        throw;
    }
    reportHealth(target.reportsHealth, true);
    const HttpAnswer answer = *reply;

    if (answer.status >= 200 && answer.status <= 299) {
        const QVariant result = answer.body.value(QStringLiteral("result"));
        co_return result.typeId() == QMetaType::QVariantMap ? result.toMap() : QVariantMap();
    }
    if (answer.status == 401 && !forceRefresh && signedIn)
        co_return co_await callHttp(std::move(target), std::move(name), std::move(args), true);

    const QVariant errorValue = answer.body.value(QStringLiteral("error"));
    const QVariantMap error = errorValue.typeId() == QMetaType::QVariantMap ? errorValue.toMap() : QVariantMap();
    const QVariant message = error.value(QStringLiteral("message"));
    const QVariant status = error.value(QStringLiteral("status"));
    throw CallableException(
        isText(message) ? message.toString() : QStringLiteral("Erreur (%1).").arg(answer.status),
        isText(status) ? status.toString() : QStringLiteral("unknown"));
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

QCoro::Task<QVariantMap> CallableClient::call(QString name, QVariantMap args) const
{
    // Everything the call needs is copied first: the client may go away
    // while the call runs.
    Target target{m_host, m_auth, m_network, m_fromCloudApp};
    if (m_fromCloudApp) {
        if (cloud::hasCloudApp()) {
            target.host = cloud::cloudSettings().functionsHost;
            target.auth = cloud::cloudServices().auth;
        }
    }
    if (target.host.isEmpty()) {
        reportHealth(target.reportsHealth, std::nullopt);
        throw CallableException::noFunctionsHost();
    }
    co_return co_await callHttp(std::move(target), std::move(name), std::move(args), false);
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
