#pragma once

namespace zerya {

// Plugs the subsystem into the shell: its screens and sheets by name, the
// loading of the workspace's reference lists at session start. Called once
// by the library's entry point.
void registerCatalogue();

} // namespace zerya
