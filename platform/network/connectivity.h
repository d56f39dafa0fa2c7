#pragma once

// Network connectivity as the system reports it: the kinds of link that are
// up ("none" when there is no link at all) and their changes. Over
// QNetworkInformation; where the system offers no backend the layer reports
// one link of unknown kind, so nothing is blocked by a missing report.

#include "base/stream.h"

#include <QList>
#include <QString>

#include <memory>

namespace zerya::network {

enum class LinkKind { None, Wifi, Ethernet, Mobile, Bluetooth, Other };

// "none", "wifi", "ethernet", "mobile", "bluetooth", "other".
QString toText(LinkKind kind);

class Connectivity {
public:
    virtual ~Connectivity() = default;

    // The links up now; never empty ([None] without a link).
    virtual QList<LinkKind> currentLinks() = 0;
    // Each new list of links, as the system reports it (repeats included).
    virtual Stream<QList<LinkKind>> changes() = 0;

    // The system's, shared by the process.
    static std::shared_ptr<Connectivity> system();
};

// What QNetworkInformation's reachability and transport medium mean in
// links. Both are the integer values of Qt's enumerations.
QList<LinkKind> linksFromSystem(int reachability, int transportMedium);

} // namespace zerya::network
