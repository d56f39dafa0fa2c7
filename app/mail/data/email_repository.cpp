/*
 * Loads and saves the e-mail channel's settings through cloud functions. Each request goes through
 * call, which turns failures into EmailConfigException, and the answer's inner map is then read
 * field by field. That reading is tolerant: a missing or wrongly typed value takes a default
 * instead of failing, so a partial answer still gives a usable EmailConfig.
 */
#include "mail/data/email_repository.h"

#include "base/values.h"

#include <QMetaType>

#include <cmath>

namespace zerya::data {

namespace {

const QString kGenericFailure = QStringLiteral("Échec de l'opération. Réessayez.");

// A value of another type gives an empty string and is not converted: a number 25 does not become
// "25".
QString textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Keeps apart what textOf merges: a stored empty string gives a present, empty value, while a
// missing or null one gives nullopt.
std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The fallback serves only for a missing, non-numeric or non-finite value. Decimals are cut, so
// 465.9 gives 465, and a stored 0 stays 0.
int integerOf(const QVariantMap& map, const QString& key, int fallback)
{
    const QVariant value = map.value(key);
    if (!values::isNumberType(value.typeId()))
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? int(std::trunc(number)) : fallback;
}

// Only a real boolean true counts; a number 1 or the text "true" reads as false.
bool flagOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// An empty map stands in for a missing one, so EmailConfig::fromMap then yields its defaults, such
// as port 587 and imapPort 993.
QVariantMap mapUnder(const QVariantMap& answer, const QString& key)
{
    const QVariant value = answer.value(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

} // namespace

EmailConfig EmailConfig::fromMap(const QVariantMap& map)
{
    EmailConfig config;
    config.enabled = flagOf(map, QStringLiteral("enabled"));
    config.host = textOf(map, QStringLiteral("host"));
    config.port = integerOf(map, QStringLiteral("port"), 587);
    config.username = textOf(map, QStringLiteral("username"));
    config.senderName = textOf(map, QStringLiteral("senderName"));
    config.senderEmail = textOf(map, QStringLiteral("senderEmail"));
    config.replyTo = textOf(map, QStringLiteral("replyTo"));
    const QVariant addresses = map.value(QStringLiteral("addresses"));
    if (addresses.typeId() == QMetaType::QVariantList || addresses.typeId() == QMetaType::QStringList) {
        for (const QVariant& entry : addresses.toList()) {
            if (entry.typeId() != QMetaType::QString)
                continue;
            // Trimmed before the empty test, so an entry made only of spaces is dropped.
            const QString address = entry.toString().trimmed();
            if (!address.isEmpty())
                config.addresses.append(address);
        }
    }
    config.hasPassword = flagOf(map, QStringLiteral("hasPassword"));
    config.configured = flagOf(map, QStringLiteral("configured"));
    config.imapHost = textOf(map, QStringLiteral("imapHost"));
    config.imapPort = integerOf(map, QStringLiteral("imapPort"), 993);
    config.lastError = optionalText(map, QStringLiteral("lastError"));
    // Read as milliseconds since the epoch and shown in local time: 1000 is one second after
    // midnight UTC on 1 January 1970. Without a number, lastSentAt stays unset.
    const QVariant sent = map.value(QStringLiteral("lastSentAt"));
    if (values::isNumberType(sent.typeId()))
        config.lastSentAt = QDateTime::fromMSecsSinceEpoch(qint64(sent.toDouble())).toLocalTime();
    config.updatedByEmail = optionalText(map, QStringLiteral("updatedByEmail"));
    return config;
}

EmailConfigException::EmailConfigException(QString message) : UserFacingError(std::move(message)) {}

EmailRepository::EmailRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<QVariantMap> EmailRepository::call(QString name, QVariantMap args) const
{
    try {
        // Awaited here so that a failure is caught by the handlers below. The server's own message
        // is kept when there is one; the rest gets the generic text.
        co_return co_await m_client.call(name, args);
    } catch (const CallableException& e) {
        throw EmailConfigException(e.message());
    } catch (...) {
        throw EmailConfigException(kGenericFailure);
    }
}

QCoro::Task<EmailConfig> EmailRepository::load() const
{
    const QVariantMap none;
    const QVariantMap answer = co_await call(QStringLiteral("getEmailConfig"), none);
    co_return EmailConfig::fromMap(mapUnder(answer, QStringLiteral("config")));
}

// The result is built from the server's answer and not from the form, so a screen should take its
// values from it, hasPassword included, since the form has no such field.
QCoro::Task<EmailConfig> EmailRepository::save(EmailConfigForm form) const
{
    QVariantMap args;
    args.insert(QStringLiteral("enabled"), form.enabled);
    args.insert(QStringLiteral("host"), form.host);
    args.insert(QStringLiteral("port"), form.port);
    args.insert(QStringLiteral("username"), form.username);
    args.insert(QStringLiteral("senderName"), form.senderName);
    args.insert(QStringLiteral("senderEmail"), form.senderEmail);
    args.insert(QStringLiteral("replyTo"), form.replyTo);
    args.insert(QStringLiteral("addresses"), form.addresses);
    // Travels only in this request: never kept, never logged.
    args.insert(QStringLiteral("password"), form.password);
    args.insert(QStringLiteral("imapHost"), form.imapHost);
    args.insert(QStringLiteral("imapPort"), form.imapPort);
    const QVariantMap answer = co_await call(QStringLiteral("setEmailConfig"), args);
    co_return EmailConfig::fromMap(mapUnder(answer, QStringLiteral("config")));
}

QCoro::Task<void> EmailRepository::sendTest() const
{
    const QVariantMap none;
    // The answer is dropped: finishing without an exception is the only sign of success.
    co_await call(QStringLiteral("sendTestEmail"), none);
}

// An unset option leaves its key out, while false is sent: email false with whatsapp unset sends
// only "email": false. Both parameters have the same type, so a swapped order at a call would
// still compile.
QCoro::Task<models::TenantModules> EmailRepository::setModules(std::optional<bool> email,
                                                               std::optional<bool> whatsapp) const
{
    QVariantMap args;
    if (whatsapp)
        args.insert(QStringLiteral("whatsapp"), *whatsapp);
    if (email)
        args.insert(QStringLiteral("email"), *email);
    const QVariantMap answer = co_await call(QStringLiteral("setTenantModules"), args);
    co_return models::TenantModules::fromMap(QString(), mapUnder(answer, QStringLiteral("modules")), QString());
}

} // namespace zerya::data
