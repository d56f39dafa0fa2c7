#pragma once

// Names and addresses that cannot be a public site: the application refuses
// them when a web page is entered, and the workspace's server again at each
// address a page's host resolves or redirects to.

#include <QHostAddress>
#include <QString>

namespace zerya::models {

// Whether the host (as QUrl gives it: lower case, IPv4 in dotted form, IPv6
// without brackets) is a name or address that cannot be a public site.
bool hoteInterne(const QString& host);

// Whether the address lies in a loopback, private, link-local, reserved…
// block; an IPv4-mapped IPv6 address ("::ffff:…") is judged as its IPv4.
bool adresseInterne(const QHostAddress& address);

} // namespace zerya::models
