/*
 * Turns the system's reachability and transport medium into a list holding one link kind, both on
 * request and at each change. The constructor finds or loads a Qt backend, and either of its
 * signals makes the list be computed anew and sent to the stream. Without a backend no signal is
 * connected: the list stays at Other and the stream sends nothing.
 */
#include "platform/network/connectivity.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QObject>

namespace zerya::network {

namespace {

class SystemConnectivity final : public Connectivity {
public:
    SystemConnectivity()
    {
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadDefaultBackend();
        m_info = QNetworkInformation::instance();
        if (!m_info)
            return;
        // The signals' own values are ignored and both properties read again, so one change of
        // network that alters both can send the same list twice.
        auto report = [this] { m_changes.add(currentLinks()); };
        QObject::connect(m_info, &QNetworkInformation::reachabilityChanged, &m_context, report);
        QObject::connect(m_info, &QNetworkInformation::transportMediumChanged, &m_context, report);
    }

    QList<LinkKind> currentLinks() override
    {
        if (!m_info)
            return {LinkKind::Other};
        return linksFromSystem(int(m_info->reachability()), int(m_info->transportMedium()));
    }

    Stream<QList<LinkKind>> changes() override { return m_changes.stream(); }

private:
    // Qt owns this instance; it is not deleted here.
    QNetworkInformation* m_info = nullptr;
    QObject m_context; // disconnects the signals when the layer goes
    StreamController<QList<LinkKind>> m_changes;
};

} // namespace

QString toText(LinkKind kind)
{
    switch (kind) {
    case LinkKind::None:
        return QStringLiteral("none");
    case LinkKind::Wifi:
        return QStringLiteral("wifi");
    case LinkKind::Ethernet:
        return QStringLiteral("ethernet");
    case LinkKind::Mobile:
        return QStringLiteral("mobile");
    case LinkKind::Bluetooth:
        return QStringLiteral("bluetooth");
    case LinkKind::Other:
        break;
    }
    return QStringLiteral("other");
}

QList<LinkKind> linksFromSystem(int reachability, int transportMedium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Reachability is checked before the medium: Disconnected with WiFi gives None, while every
    // other reachability, Unknown included, leaves the choice to the medium.
    if (R(reachability) == R::Disconnected)
        return {LinkKind::None};
    switch (M(transportMedium)) {
    case M::Ethernet:
        return {LinkKind::Ethernet};
    case M::WiFi:
        return {LinkKind::Wifi};
    case M::Cellular:
        return {LinkKind::Mobile};
    case M::Bluetooth:
        return {LinkKind::Bluetooth};
    case M::Unknown:
        break;
    }
    return {LinkKind::Other};
}

std::shared_ptr<Connectivity> Connectivity::system()
{
    // Built on the main thread at first use; QNetworkInformation lives there.
    // Kept until the process ends, past the application object.
    static auto* shared = new std::shared_ptr<Connectivity>(std::make_shared<SystemConnectivity>());
    // The caller gets a copy, and the one on the heap keeps the count above zero.
    return *shared;
}

} // namespace zerya::network
