#pragma once

namespace zerya {

// Plugs the subscribers module into the shell: its sheets by name. Called
// once by the library's entry point.
void registerSubscribers();

} // namespace zerya
