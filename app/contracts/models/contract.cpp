/*
 * Turns contracts, templates and contract settings into string-keyed maps for storage and back,
 * and builds the link a client signs at. Text goes in and out under the same key names, so a key
 * renamed on one side loses the field on reading. A document's id is handed in beside the map and
 * is not put back into it. The random token made here ends up in the link, next to the workspace
 * and contract ids.
 */
#include "contracts/models/contract.h"

#include "common/models/record_reading.h"

#include <QRandomGenerator>

namespace zerya::models {

namespace {

// The fallback stands in when the reader yields no text; without one, a missing key reads as an
// empty string.
QString contractText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    return reading::text(data, QString::fromLatin1(key)).value_or(fallback);
}

} // namespace

Contract Contract::fromMap(const QString& id, const QVariantMap& data)
{
    Contract c;
    c.id = id;
    c.number = contractText(data, "number");
    c.templateName = contractText(data, "templateName");
    c.conversationId = contractText(data, "conversationId");
    c.clientName = contractText(data, "clientName");
    c.clientPhone = contractText(data, "clientPhone");
    c.clientEmail = contractText(data, "clientEmail");
    c.city = contractText(data, "city");
    c.status = contractText(data, "status", kSent);
    c.signToken = contractText(data, "signToken");
    c.pdfUrl = contractText(data, "pdfUrl");
    c.signedPdfUrl = contractText(data, "signedPdfUrl");
    c.byName = contractText(data, "byName");
    c.byUid = contractText(data, "byUid");
    // An absent signing date stays unset, unlike the creation date below.
    c.signedAt = reading::timestamp(data, QStringLiteral("signedAt"));
    // A server time not resolved yet in a local snapshot reads as now.
    c.createdAt = reading::timestamp(data, QStringLiteral("createdAt")).value_or(QDateTime::currentDateTime());
    return c;
}

QVariantMap Contract::toMap() const
{
    return {
        {QStringLiteral("number"), number},
        {QStringLiteral("templateName"), templateName},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("clientName"), clientName},
        {QStringLiteral("clientPhone"), clientPhone},
        {QStringLiteral("clientEmail"), clientEmail},
        {QStringLiteral("city"), city},
        {QStringLiteral("status"), status},
        {QStringLiteral("signToken"), signToken},
        {QStringLiteral("pdfUrl"), pdfUrl},
        {QStringLiteral("signedPdfUrl"), signedPdfUrl},
        {QStringLiteral("byName"), byName},
        {QStringLiteral("byUid"), byUid},
    };
}

QString Contract::newToken()
{
    QString token;
    token.reserve(kTokenLength);
    QRandomGenerator* random = QRandomGenerator::system();
    // The alphabet has 57 letters and digits, so bounded gives 0 to 56 and at() stays in range.
    // None of them needs escaping in the link.
    const auto size = static_cast<quint32>(kTokenAlphabet.size());
    for (int i = 0; i < kTokenLength; ++i)
        token.append(kTokenAlphabet.at(static_cast<qsizetype>(random->bounded(size))));
    return token;
}

ContractTemplate ContractTemplate::fromMap(const QString& id, const QVariantMap& data)
{
    ContractTemplate t;
    t.id = id;
    t.name = contractText(data, "name");
    t.deltaJson = contractText(data, "deltaJson");
    const QVariant header = data.value(QStringLiteral("withHeader"));
    // A missing key, the number 0 or the text "false" leaves the header on: the value must be of
    // type bool and false to turn it off.
    t.withHeader = !(header.typeId() == QMetaType::Bool && !header.toBool());
    return t;
}

QVariantMap ContractTemplate::toMap() const
{
    return {{QStringLiteral("name"), name.trimmed()},
            {QStringLiteral("deltaJson"), deltaJson},
            {QStringLiteral("withHeader"), withHeader}};
}

ContractSettings ContractSettings::fromMap(const std::optional<QVariantMap>& data)
{
    ContractSettings s;
    // No settings document gives the struct's defaults, with "fr" as the language.
    if (!data)
        return s;
    s.stampUrl = contractText(*data, "stampUrl");
    s.signatoryName = contractText(*data, "signatoryName");
    s.templateName = contractText(*data, "templateName");
    s.templateLang = contractText(*data, "templateLang", QStringLiteral("fr"));
    return s;
}

QVariantMap ContractSettings::toMap() const
{
    return {{QStringLiteral("stampUrl"), stampUrl.trimmed()},
            {QStringLiteral("signatoryName"), signatoryName.trimmed()},
            {QStringLiteral("templateName"), templateName.trimmed()},
            {QStringLiteral("templateLang"), templateLang.trimmed()}};
}

// Site "host//", workspace "w", contract "c" and token "T" give "host/zerya/contrat.html?t=w.c.T".
// The parts are joined unescaped.
QString contractSignUrl(const QString& site, const QString& tenantId, const Contract& contract)
{
    QString host = site;
    // Strips each trailing slash, as the path added below brings its own.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/zerya/contrat.html?t=") + tenantId + QLatin1Char('.') + contract.id +
           QLatin1Char('.') + contract.signToken;
}

// A website of spaces alone counts as not set.
QString contractSignSite(const QString& makerWebsite, const QString& functionsHost)
{
    return makerWebsite.trimmed().isEmpty() ? functionsHost.trimmed() : makerWebsite.trimmed();
}

} // namespace zerya::models
