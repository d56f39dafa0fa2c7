#pragma once

namespace zerya {

// Plugs the conversation screen into the shell: its screen by name.
// Called once by the library's entry point.
void registerConversation();

} // namespace zerya
