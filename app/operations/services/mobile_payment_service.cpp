/*
 * Sends a JSON start request and a form-encoded status query to a payment gateway, and turns each
 * reply into a small result struct. Both go through one POST helper that races the HTTP reply
 * against a timer on the process clock. lancer and verifier catch what the helper throws, log it
 * and still return a struct, whereas resoudreIdSuc throws to its caller. The branch identifier has
 * to be resolved before the start request that carries it, and verifier needs the transaction id
 * of a successful lancer.
 */
#include "operations/services/mobile_payment_service.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/models/client_phone.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace zerya::services {

namespace {

QByteArray momoJsonText(const QString& text)
{
    // An array of one string, less its brackets: the string JSON-escaped.
    QByteArray out = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a"b the compact array is ["a\"b"]; dropping its first and last bytes leaves
    // "a\"b" with the outer quotes still on, so callers add none.
    return out.mid(1, out.size() - 2);
}

// A JSON number with at least one digit after the point.
QByteArray momoJsonAmount(double amount)
{
    // Two decimals at most, with a point whatever the locale. 12.5 starts as "12.50" and ends as
    // "12.5"; 12 starts as "12.00" and stops at "12.0", because the second test protects the last
    // zero after the point.
    QString text = QString::number(amount, 'f', 2);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text.toLatin1();
}

// A reply value in its text form; missing or null: "".
QString momoValueText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    // The shortest form writes a numeric 0 as "0", so a reply may send a code as a number or as a
    // string and the comparisons in lancer and verifier still match.
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects land here too, so a nested value reads as an absent one.
    default:
        return {};
    }
}

struct MomoAnswer {
    QByteArray body;
};

// POST bounded by `ms` on the process clock; fails on a time-out or when
// no HTTP answer came back.
QCoro::Task<MomoAnswer> momoPost(QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray body,
                                 qint64 ms)
{
    // Declared before the reply so that it outlives it in the coroutine frame: destroying a
    // manager destroys its replies. It is only filled when no manager was given or the given one
    // has since been deleted.
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* manager = network ? network.data() : nullptr;
    if (!manager) {
        own = std::make_unique<QNetworkAccessManager>();
        manager = own.get();
    }
    QPointer<QNetworkReply> reply = manager->post(request, body);
    // Shared rather than local, because the handlers below can still fire after this coroutine has
    // ended, for instance when the reply is finally destroyed.
    auto done = std::make_shared<Completion>();
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    // If the manager is deleted during the wait, its reply goes with it and may never emit
    // finished; this wakes the wait, and the null check further down reports the interruption.
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    // The flag is set before the wait is released, so the resumed code can tell a time-out from an
    // answer.
    std::function<void()> onTimeout = [done, timedOut] {
        *timedOut = true;
        done->finish();
    };
    Subscription timer = Clock::current().singleShot(ms, std::move(onTimeout));
    co_await Completion::wait(done);
    timer.cancel();

    if (*timedOut) {
        // abort() emits finished, so the handlers are disconnected first. The reply may already be
        // gone, hence the test on the guarded pointer.
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        throw std::runtime_error(QStringLiteral("délai de %1 s dépassé").arg(ms / 1000).toStdString());
    }
    if (!reply)
        throw std::runtime_error("requête interrompue");
    // Deletion waits for the event loop, so the reads below still work on a live reply.
    reply->deleteLater();
    // The status attribute exists only once an HTTP response has arrived. A 404 or 500 therefore
    // passes this test, and its body is left to the caller to interpret.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    co_return MomoAnswer{reply->readAll()};
}

} // namespace

MobilePaymentService::MobilePaymentService(QString host, QNetworkAccessManager* network)
    : m_host(std::move(host))
    , m_network(network)
{
    // An explicit host wins over the settings. Without a configured cloud app the host simply
    // stays empty.
    if (m_host.isEmpty() && cloud::hasCloudApp())
        m_host = cloud::cloudSettings().mobileGatewayHost;
    // The request paths begin with a slash, so "gateway//" is cut to "gateway" to avoid a doubled
    // one.
    while (m_host.endsWith(QLatin1Char('/')))
        m_host.chop(1);
}

QString MobilePaymentService::normaliserNumero(const QString& numero)
{
    return models::numeroNational(numero);
}

bool MobilePaymentService::numeroValide(const QString& numero)
{
    return normaliserNumero(numero).size() == 9;
}

bool MobilePaymentService::estMobile(int code)
{
    return code >= 3 && code <= 6;
}

QString MobilePaymentService::idmPour(const QString& crmIdm, const QString& tenantId)
{
    const QString idm = crmIdm.trimmed();
    // A merchant identifier made only of spaces counts as empty and gives way to the workspace's.
    return idm.isEmpty() ? tenantId.trimmed() : idm;
}

QString MobilePaymentService::codeDevise(const QString& devise)
{
    const QString code = devise.trimmed().toUpper();
    // Compared after trimming and upper-casing, so " fc " also becomes "CDF"; other codes pass
    // through, "usd" as "USD".
    return code == QLatin1String("FC") ? QStringLiteral("CDF") : code;
}

QString MobilePaymentService::nouvelleReference()
{
    return QStringLiteral("FS") + zerya::now().toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Written by hand, which keeps the fields in this order and the amounts in momoJsonAmount's form.
// A QJsonObject would sort its keys and print 12.0 as 12.
QByteArray MobilePaymentService::corpsLancement(const DemandePaiement& d)
{
    const QByteArray amount = momoJsonAmount(d.montant);
    // Normalising first means the country prefix is never doubled: a number typed with or without
    // it goes out as 243 followed by the national digits.
    const QString phone = QStringLiteral("243") + normaliserNumero(d.numero);
    QByteArray out = "{";
    // The value must already be JSON text, since only the key gets quotes here. A size above 1
    // means a field follows the opening brace, so a comma is due.
    auto add = [&out](const char* key, const QByteArray& value) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        out += value;
    };
    add("Amount", amount);
    add("Telephone", momoJsonText(phone));
    add("PayType", momoJsonText(QStringLiteral("1")));
    add("CurrencyCode", momoJsonText(codeDevise(d.devise)));
    add("email", momoJsonText(d.email));
    add("nom", momoJsonText(d.nomClient));
    add("adresse", momoJsonText(QString()));
    add("modePaiement", momoJsonText(d.modePaiement));
    add("produit", momoJsonText(d.reference));
    // The total and the paid amount repeat the debited one, from the same text, so the three
    // cannot differ by rounding.
    add("montantTotal", amount);
    add("montantPaye", amount);
    add("idm", momoJsonText(d.idm));
    add("idsuc", momoJsonText(d.idSuc));
    add("nomClient", momoJsonText(d.nomClient));
    add("user", momoJsonText(d.user));
    add("soldeLivraison", "0");
    out += '}';
    return out;
}

QCoro::Task<QString> MobilePaymentService::resoudreIdSuc(QString cityId, QString tenantId,
                                                         std::shared_ptr<cloud::DocumentStore> documents)
{
    // Only an administrator sets a branch's gateway identifier: a payment
    // never creates a branch nor writes one.
    cityId = cityId.trimmed();
    if (cityId.isEmpty())
        throw std::runtime_error(
            "Aucune succursale n’est attribuée à votre compte : le paiement mobile est impossible.");
    if (!documents)
        documents = cloud::cloudServices().documents;
    const cloud::DocumentReference ref =
        documents->collection(cloudpath::tenant(tenantId) + QStringLiteral("/cities")).doc(cityId);
    const cloud::DocumentSnapshot snap = co_await safeGetDoc(ref);
    // A missing document and a missing or null field both end as an empty text, and so as the same
    // error. An identifier stored as a number is accepted, since the variant is converted to text.
    const QVariant value = snap.exists ? snap.get(QStringLiteral("idSuc")) : QVariant();
    const QString idSuc = value.isNull() ? QString() : value.toString().trimmed();
    if (idSuc.isEmpty())
        throw std::runtime_error("Votre succursale n’a pas d’identifiant de paiement mobile : un administrateur "
                                 "doit le renseigner dans la fiche de la succursale.");
    co_return idSuc;
}

// Succeeds only when the gateway says "Success" and also gives a transaction id; every other path
// leaves ok false with a message to show in erreur.
QCoro::Task<LancementPaiement> MobilePaymentService::lancer(DemandePaiement demande) const
{
    LancementPaiement out;
    if (!numeroValide(demande.numero)) {
        out.erreur = QStringLiteral("Numéro invalide.");
        co_return out;
    }
    std::exception_ptr failure;
    try {
        QNetworkRequest request(QUrl(m_host + kCheminLancer));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body = corpsLancement(demande);
        const MomoAnswer answer = co_await momoPost(m_network, request, body, kLancerMs);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(("réponse non JSON : " + error.errorString()).toStdString());
        // Text that is not JSON throws and ends in the connection message, while valid JSON of
        // another shape, such as [], gets this message instead.
        if (!document.isObject()) {
            out.erreur = QStringLiteral("Réponse illisible.");
            co_return out;
        }
        const QJsonObject object = document.object();
        if (momoValueText(object, QStringLiteral("ResponseStatus")) == QLatin1String("Success")) {
            const QString id = momoValueText(object, QStringLiteral("TransactionID"));
            // Without an id there would be nothing to pass to verifier, so the start is not
            // reported as successful.
            if (id.isEmpty()) {
                out.erreur = QStringLiteral("Aucun identifiant de transaction reçu.");
            } else {
                out.ok = true;
                out.transactionId = id;
            }
            co_return out;
        }
        const QString refus = momoValueText(object, QStringLiteral("ResponseError"));
        out.erreur = refus.isEmpty() ? QStringLiteral("Paiement refusé.") : refus;
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    // The technical cause (time-out, no HTTP answer, invalid JSON) goes to the log only; the user
    // gets one general message.
    zlog("", QStringLiteral("Paiement mobile : ") + errorText(failure));
    out.erreur = QStringLiteral("Vérifiez votre connexion, puis réessayez.");
    co_return out;
}

QCoro::Task<SuiviPaiement> MobilePaymentService::verifier(QString transactionId) const
{
    SuiviPaiement out;
    std::exception_ptr failure;
    try {
        QNetworkRequest request(QUrl(m_host + kCheminVerifier));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("transactionId"), transactionId);
        const QByteArray body = form.query(QUrl::FullyEncoded).toUtf8();
        const MomoAnswer answer = co_await momoPost(m_network, request, body, kVerifierMs);
        const QJsonDocument document = QJsonDocument::fromJson(answer.body);
        // An unreadable answer returns the default struct: not finished, so the caller can query
        // again rather than take it for a refusal.
        if (!document.isObject())
            co_return out;
        const QJsonObject object = document.object();
        const QString code = momoValueText(object, QStringLiteral("code"));
        out.message = momoValueText(object, QStringLiteral("message"));
        // "0" ends the follow-up with success and "1" ends it without. Any other code, or none,
        // leaves the payment pending.
        out.termine = code == QLatin1String("0") || code == QLatin1String("1");
        out.succes = code == QLatin1String("0");
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed query says nothing about the payment itself, so termine stays false here as well.
    zlog("", QStringLiteral("Suivi paiement : ") + errorText(failure));
    co_return out;
}

} // namespace zerya::services
