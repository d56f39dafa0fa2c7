#include "common/models/internal_address.h"

#include <array>
#include <utility>

namespace zerya::models {

namespace {

// Loopback, private, shared, link-local, documentation, benchmark, multicast
// and reserved blocks: none of them holds a public site.
const std::array<std::pair<const char*, int>, 16> kInternalAddressV4Blocks{{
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
const std::array<std::pair<const char*, int>, 11> kInternalAddressV6Blocks{{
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

template <std::size_t N>
bool internalAddressIn(const QHostAddress& address, const std::array<std::pair<const char*, int>, N>& blocks)
{
    for (const auto& [base, bits] : blocks)
        if (address.isInSubnet(QHostAddress(QLatin1String(base)), bits))
            return true;
    return false;
}

} // namespace

bool adresseInterne(const QHostAddress& address)
{
    QHostAddress a = address;
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const quint32 v4 = a.toIPv4Address(&mapped);
        if (mapped)
            a = QHostAddress(v4);
    }
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
        return internalAddressIn(a, kInternalAddressV4Blocks);
    return internalAddressIn(a, kInternalAddressV6Blocks);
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
    return adresseInterne(address);
}

} // namespace zerya::models
