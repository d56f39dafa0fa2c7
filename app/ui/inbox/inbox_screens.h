#pragma once

namespace zerya::ui {

// Registers "InboxPanel", "DiscussionsScreen" and "BlockedContactsScreen".
void registerInboxScreens();

} // namespace zerya::ui
