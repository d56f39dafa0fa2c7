/*
 * Gives linksFromSystem pairs of Qt reachability and transport medium and checks the one link kind
 * that comes back, then asks the real system layer. Disconnected wins over the medium; otherwise
 * the medium decides, and an unknown one counts as Other.
 */
#include "platform/network/connectivity.h"

#include <QNetworkInformation>

#include <gtest/gtest.h>

using namespace zerya::network;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

TEST(Connectivity, SystemReportsBecomeLinkKinds)
{
    struct Case {
        R reachability;
        M medium;
        LinkKind link;
    };
    const Case cases[] = {
        {R::Disconnected, M::WiFi, LinkKind::None},
        {R::Online, M::WiFi, LinkKind::Wifi},
        {R::Local, M::Ethernet, LinkKind::Ethernet},
        {R::Site, M::Cellular, LinkKind::Mobile},
        {R::Online, M::Bluetooth, LinkKind::Bluetooth},
        {R::Online, M::Unknown, LinkKind::Other},
        {R::Unknown, M::Unknown, LinkKind::Other}, // the system cannot tell: online
    };
    for (const Case& c : cases)
        EXPECT_EQ(linksFromSystem(int(c.reachability), int(c.medium)), QList<LinkKind>{c.link})
            << toText(c.link).toStdString();
}

TEST(Connectivity, TheSystemLayerAlwaysReportsSomeLinkList)
{
    const QList<LinkKind> links = Connectivity::system()->currentLinks();
    // Being offline is an entry too, LinkKind::None, so the list has one element whatever the
    // state of the machine running the test.
    EXPECT_EQ(links.size(), 1);
}
