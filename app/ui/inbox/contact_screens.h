#pragma once

// Registers the contact and message-search screens of the inbox
// ("MessageSearchScreen": params "query", the search box's text).

namespace zerya::ui {

void registerContactScreens();

} // namespace zerya::ui
