#include "agent/models/web_page.h"

#include "common/models/record_reading.h"

#include <QHostAddress>
#include <QUrl>

#include <array>
#include <utility>

namespace zerya::models {

namespace {

QString webPageText(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Loopback, private, shared, link-local, documentation, benchmark, multicast
// and reserved blocks: none of them holds a public site.
const std::array<std::pair<const char*, int>, 16> kWebPageV4Blocks{{
    {"0.0.0.0", 8},
    {"10.0.0.0", 8},
    {"100.64.0.0", 10},
    {"127.0.0.0", 8},
    {"169.254.0.0", 16},
    {"172.16.0.0", 12},
    {"192.0.0.0", 24},
    {"192.0.2.0", 24},
    {"192.88.99.0", 24},
    {"192.168.0.0", 16},
    {"198.18.0.0", 15},
    {"198.51.100.0", 24},
    {"203.0.113.0", 24},
    {"224.0.0.0", 4},
    {"240.0.0.0", 4},
    {"255.255.255.255", 32},
}};

// The unspecified and loopback addresses with the old IPv4-compatible
// block, NAT64 (which reaches IPv4 behind it), discard, protocol
// assignments, 6to4, unique local, link-local, old site-local, multicast
// and documentation.
const std::array<std::pair<const char*, int>, 11> kWebPageV6Blocks{{
    {"::", 96},
    {"64:ff9b::", 96},
    {"64:ff9b:1::", 48},
    {"100::", 64},
    {"2001::", 23},
    {"2001:db8::", 32},
    {"2002::", 16},
    {"fc00::", 7},
    {"fe80::", 10},
    {"fec0::", 10},
    {"ff00::", 8},
}};

bool webPageInBlocks(const QHostAddress& address)
{
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    if (v4) {
        for (const auto& [base, bits] : kWebPageV4Blocks)
            if (address.isInSubnet(QHostAddress(QLatin1String(base)), bits))
                return true;
        return false;
    }
    for (const auto& [base, bits] : kWebPageV6Blocks)
        if (address.isInSubnet(QHostAddress(QLatin1String(base)), bits))
            return true;
    return false;
}

} // namespace

WebPage WebPage::fromMap(const QString& id, const QVariantMap& data)
{
    WebPage p;
    p.id = id;
    p.label = webPageText(data, QStringLiteral("label"));
    p.url = webPageText(data, QStringLiteral("url"));
    p.description = webPageText(data, QStringLiteral("description"));
    const QVariant enabled = data.value(QStringLiteral("enabled"));
    p.enabled = !(enabled.typeId() == QMetaType::Bool && !enabled.toBool());
    try {
        p.cachedChars = reading::truncatedNumber(data, QStringLiteral("cachedChars")).value_or(0);
    } catch (const FormatError&) {
        p.cachedChars = 0;
    }
    p.cachedAt = reading::cloudTimestamp(data.value(QStringLiteral("cachedAt")));
    p.fetchError = webPageText(data, QStringLiteral("fetchError"));
    return p;
}

QVariantMap WebPage::toMap() const
{
    return QVariantMap{{QStringLiteral("label"), label.trimmed()},
                       {QStringLiteral("url"), url.trimmed()},
                       {QStringLiteral("description"), description.trimmed()},
                       {QStringLiteral("enabled"), enabled}};
}

WebPage WebPage::copyWith(bool nowEnabled) const
{
    WebPage p = *this;
    p.enabled = nowEnabled;
    return p;
}

bool hoteInterne(const QString& host)
{
    QString h = host.toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    // A final dot names the same host.
    while (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h.isEmpty())
        return true;
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")) ||
        h.endsWith(QLatin1String(".local")) || h.endsWith(QLatin1String(".internal")))
        return true;
    QHostAddress address;
    if (!address.setAddress(h))
        return false;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            address = QHostAddress(v4);
    }
    return webPageInBlocks(address);
}

std::optional<QString> WebPage::valider(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Adresse obligatoire.");
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.authority().isEmpty() || url.host().isEmpty())
        return QStringLiteral("Adresse incomplète — commencez par https://");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Seules les adresses http et https sont acceptées.");
    if (hoteInterne(url.host()))
        return QStringLiteral("Cette adresse est interne : elle n'est pas publique.");
    return std::nullopt;
}

} // namespace zerya::models
