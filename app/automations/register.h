#pragma once

namespace zerya {

// Plugs the subsystem into the shell: its screens by name, its shell hooks, its
// process-wide handlers. Called once by the library's entry point.
void registerAutomations();

} // namespace zerya
