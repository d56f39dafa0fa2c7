#pragma once

// Who may open the ad screens and write their rules, and on which workspace.
// The settings hub hides the rows by the same rules; each screen and write
// checks again, since screens can be opened by name.

#include <QString>

#include <optional>

namespace zerya::models {

struct AppUser;
struct Tenant;

// An administrator of the workspace.
bool adsMayManage(const AppUser* user);
// The welcome and routing rules also need the workspace's WhatsApp channel.
bool adsMayRouteWhatsapp(const AppUser* user, const Tenant* tenant);
// The workspace a screen works on: the user's own, or the one asked for,
// which only the super administrator may name when it is another; none when
// refused. Without a user, an empty workspace, and no other.
std::optional<QString> adsWorkspace(const AppUser* user, const QString& asked);

} // namespace zerya::models
