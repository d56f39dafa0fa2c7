#include "server/functions_host.h"

#include "base/errors.h"
#include "base/json_safe.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/pages/client_pages.h"
#include "server/server_environment.h"
#include "server/store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <httplib.h>

#include <optional>
#include <stdexcept>

namespace zerya::server {

namespace {

const char* const kTag = "[SERVEUR]";

QByteArray errorBody(const HttpsError& error)
{
    const QJsonObject body{{QStringLiteral("message"), error.message()}, {QStringLiteral("status"), error.status()}};
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), body}}).toJson(QJsonDocument::Compact);
}

FunctionsHost::Answer refusal(const HttpsError& error)
{
    return FunctionsHost::Answer{error.httpStatus(), errorBody(error)};
}

std::optional<HttpsError> refusedCaller(const httplib::Request& http)
{
    if (http.has_header("Origin")) {
        zlog(kTag, QStringLiteral("appel refusé : il vient d'une page web (%1)")
                       .arg(QString::fromStdString(http.get_header_value("Origin")).left(200)));
        return HttpsError::permissionDenied(QStringLiteral("Ce serveur ne répond qu'au programme Zerya Business."));
    }
    const QString type = QString::fromStdString(http.get_header_value("Content-Type")).section(u';', 0, 0).trimmed();
    if (type.compare(QLatin1String("application/json"), Qt::CaseInsensitive) != 0)
        return HttpsError::invalidArgument(QStringLiteral("Requête illisible : elle doit être en JSON."));
    return std::nullopt;
}

PageFields pageFieldsOf(const httplib::Params& params)
{
    PageFields fields;
    for (const auto& [key, value] : params) {
        const QString name = QString::fromStdString(key);
        if (!fields.contains(name)) // the first of a repeated field
            fields.insert(name, QString::fromStdString(value));
    }
    return fields;
}

PageFields formFieldsOf(const httplib::Request& http)
{
    httplib::Params params;
    httplib::detail::parse_query_text(http.body, params);
    return pageFieldsOf(params);
}

void sendPage(httplib::Response& response, const PageAnswer& answer)
{
    response.status = answer.httpStatus;
    // The links carry their secret in the address: no page of elsewhere hears
    // of it, frames it, or runs anything in it.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Cache-Control", "no-store");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; img-src data: https:; form-action 'self'; "
                        "frame-ancestors 'none'; base-uri 'none'");
    response.set_content(answer.body.toStdString(), answer.contentType.toStdString());
}

// The embedded backend's accounts: its own signing key, its accounts table.
class LocalIdentity final : public CallerIdentity {
public:
    explicit LocalIdentity(std::shared_ptr<cloud::local::LocalBackend> backend) : m_accounts(std::move(backend)) {}
    std::optional<QVariantMap> verify(const QString& token) override
    {
        try {
            return m_accounts.verifyIdToken(token);
        } catch (...) {
            return std::nullopt;
        }
    }
    std::optional<QVariantMap> currentClaims(Store& store, const QString& uid) override
    {
        const std::shared_ptr<cloud::local::LocalBackend> local = store.local();
        return local ? cloud::local::LocalAuthAdmin::claimsOnWorker(*local, uid) : std::nullopt;
    }

private:
    cloud::local::LocalAuthAdmin m_accounts;
};

} // namespace

FunctionsHost::FunctionsHost(ServerEnvironment& env, FunctionTable functions, std::unique_ptr<CallerIdentity> identity,
                             HostAddress address)
    : m_env(env), m_functions(std::move(functions)), m_identity(std::move(identity)), m_address(std::move(address))
{
    if (m_address.certificateFile.isEmpty()) {
        m_server = std::make_unique<httplib::Server>();
    } else {
        auto tls = std::make_unique<httplib::SSLServer>(m_address.certificateFile.toLocal8Bit().constData(),
                                                        m_address.privateKeyFile.toLocal8Bit().constData());
        if (!tls->is_valid())
            throw std::runtime_error(QStringLiteral("le certificat %1 ou sa clé %2 ne se lisent pas")
                                         .arg(m_address.certificateFile, m_address.privateKeyFile)
                                         .toStdString());
        m_server = std::move(tls);
    }
    if (!m_identity) {
        std::shared_ptr<cloud::local::LocalBackend> backend = env.localBackend();
        if (!backend)
            throw std::runtime_error("le serveur des fonctions n'a aucun moyen de vérifier ses appelants");
        m_identity = std::make_unique<LocalIdentity>(std::move(backend));
    }
    // One request per connection: an idle kept-alive connection would hold
    // a worker of the server, and its stop, for seconds.
    m_server->set_keep_alive_max_count(1);
    m_server->set_payload_max_length(32u * 1024u * 1024u);
    // The pages clients open from their links, before the functions' route
    // would take "/inscription" for a function.
    m_server->Get("/inscription", [this](const httplib::Request& http, httplib::Response& response) {
        sendPage(response, enrolmentPage(m_env, pageFieldsOf(http.params), nullptr));
    });
    m_server->Post("/inscription", [this](const httplib::Request& http, httplib::Response& response) {
        const PageFields form = formFieldsOf(http);
        sendPage(response, enrolmentPage(m_env, pageFieldsOf(http.params), &form));
    });
    m_server->Get("/zerya/contrat.html", [this](const httplib::Request& http, httplib::Response& response) {
        sendPage(response, contractPage(m_env, pageFieldsOf(http.params), nullptr));
    });
    m_server->Post("/zerya/contrat.html", [this](const httplib::Request& http, httplib::Response& response) {
        const PageFields form = formFieldsOf(http);
        sendPage(response, contractPage(m_env, pageFieldsOf(http.params), &form));
    });
    m_server->Get("/zerya/contrat.pdf", [this](const httplib::Request& http, httplib::Response& response) {
        sendPage(response, contractPdf(m_env, pageFieldsOf(http.params)));
    });
    m_server->Post(R"(/([A-Za-z0-9_]+))", [this](const httplib::Request& http, httplib::Response& response) {
        // Only the program calls: a page open in the user's browser may post
        // here too (the loopback is reachable from it), but its request
        // carries its Origin, or a content type a form can send without
        // asking first.
        if (const std::optional<HttpsError> refused = refusedCaller(http)) {
            const Answer answer = refusal(*refused);
            response.status = answer.httpStatus;
            response.set_content(answer.body.toStdString(), "application/json; charset=utf-8");
            return;
        }
        QString token;
        const QString authorization = QString::fromStdString(http.get_header_value("Authorization"));
        if (authorization.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
            token = authorization.mid(7).trimmed();
        const Answer answer = serve(QString::fromStdString(http.matches[1].str()),
                                    QByteArray::fromStdString(http.body), token);
        response.status = answer.httpStatus;
        response.set_content(answer.body.toStdString(), "application/json; charset=utf-8");
    });
    m_server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404 && response.body.empty()) {
            const HttpsError error = HttpsError::notFound(QStringLiteral("Fonction inconnue."));
            response.set_content(errorBody(error).toStdString(), "application/json; charset=utf-8");
        }
    });

    const std::string host = m_address.host.toStdString();
    if (m_address.port > 0)
        m_port = m_server->bind_to_port(host, m_address.port) ? m_address.port : -1;
    else
        m_port = m_server->bind_to_any_port(host);
    if (m_port <= 0)
        throw std::runtime_error(m_address.port > 0
                                     ? QStringLiteral("le serveur des fonctions ne peut écouter sur %1:%2")
                                           .arg(m_address.host)
                                           .arg(m_address.port)
                                           .toStdString()
                                     : "le serveur des fonctions ne trouve aucun port libre sur " + host);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

FunctionsHost::~FunctionsHost()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FunctionsHost::url() const
{
    const QString host = m_address.host == u"0.0.0.0" ? QStringLiteral("127.0.0.1") : m_address.host;
    const QString scheme = m_address.certificateFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(m_port);
}

FunctionsHost::Answer FunctionsHost::serve(const QString& function, const QByteArray& body, const QString& bearerToken)
{
    const FunctionSpec* spec = m_functions.find(function);
    if (!spec) {
        // A function this server does not offer yet: the application hears
        // what it heard with no server at all, and keeps what it queues.
        return refusal(HttpsError::unavailable(
            QStringLiteral("Cette action passe par le serveur de l'espace, qui ne la propose pas encore sur ce poste.")));
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refusal(HttpsError::invalidArgument(QStringLiteral("Requête illisible.")));
    const QJsonValue dataValue = document.object().value(QStringLiteral("data"));
    const QVariantMap data = dataValue.isObject() ? dataValue.toObject().toVariantMap() : QVariantMap();

    const std::shared_ptr<Store>& store = m_env.store();
    Caller caller;
    if (!bearerToken.isEmpty()) {
        // A token that does not verify is refused even for a public function:
        // the client then asks for a fresh one and tries again.
        const std::optional<QVariantMap> claims = m_identity->verify(bearerToken);
        if (!claims)
            return refusal(HttpsError::unauthenticated());
        caller = Caller::fromClaims(*claims);
    } else if (spec->needsSignIn) {
        return refusal(HttpsError::unauthenticated(QStringLiteral("Connectez-vous pour faire cette action.")));
    }

    QVariant result;
    // One step on the worker: a transaction, committed when the step returns.
    // The token says who calls; the account, read in the step as the access
    // rules read it, says what they may do now: a demoted, disabled or
    // deleted account keeps no right its token still names.
    const auto onWorker = [&](const std::function<void(CallContext&)>& step) {
        store->runSync([&](Store& s) {
            for (int attempt = 1;; ++attempt) {
                Caller now = caller;
                if (caller.signedIn()) {
                    const std::optional<QVariantMap> account = m_identity->currentClaims(s, caller.uid);
                    if (!account)
                        throw HttpsError::unauthenticated(
                            QStringLiteral("Ce compte n'est plus actif : reconnectez-vous ou adressez-vous à votre "
                                           "administrateur."));
                    // The token's identity, the account's claims: a workspace or
                    // role the account no longer has is gone from the caller too.
                    QVariantMap claims = caller.claims;
                    claims.remove(QStringLiteral("tenantId"));
                    claims.remove(QStringLiteral("role"));
                    claims.insert(*account);
                    now = Caller::fromClaims(claims);
                }
                ServerTransaction tx(s);
                CallContext context(now, data, tx, m_env);
                step(context);
                try {
                    tx.commit();
                } catch (const cloud::FirestoreException& e) {
                    // Another writer changed what the call read, or wrote first
                    // what is written once (a request's first answer): the call
                    // runs again over what is stored now.
                    if ((e.code() == u"aborted" || e.code() == u"already-exists") &&
                        attempt < cloud::kMaxTransactionAttempts)
                        continue;
                    throw;
                }
                for (auto& [delayMs, job] : context.takeDeferred())
                    m_env.schedule(delayMs, std::move(job));
                return;
            }
        });
    };
    try {
        if (spec->outside) {
            OutsideWait wait;
            onWorker([&](CallContext& context) {
                spec->access.require(context);
                wait = spec->outside(context);
            });
            // On this request's thread: the worker serves the other calls meanwhile.
            const OutsideFinish finish = wait();
            onWorker([&](CallContext& context) { result = finish(context); });
        } else {
            onWorker([&](CallContext& context) { result = spec->call(function, context); });
        }
    } catch (const HttpsError& error) {
        return refusal(error);
    } catch (const cloud::CloudException& e) {
        zlog(kTag, QStringLiteral("%1 : %2").arg(function, e.message()));
        // The store or the accounts' service out of reach: the device keeps
        // what it queued and tries again.
        if (e.code() == u"unavailable" || e.code() == u"deadline-exceeded" || e.code() == u"aborted")
            return refusal(HttpsError::unavailable(QStringLiteral(
                "Le serveur de l'espace ne joint pas ses données pour le moment. Réessayez dans quelques instants.")));
        return refusal(HttpsError::internal());
    } catch (...) {
        zlog(kTag, QStringLiteral("%1 : %2").arg(function, errorText(std::current_exception())));
        return refusal(HttpsError::internal());
    }
    const QVariantMap envelope{{QStringLiteral("result"), result}};
    return Answer{200, jsonEncodeSafeUtf8(envelope)};
}

} // namespace zerya::server
