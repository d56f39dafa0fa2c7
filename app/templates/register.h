#pragma once

namespace zerya {

// Plugs the subsystem into the shell: its screens by name. Called once by
// the library's entry point.
void registerTemplates();

} // namespace zerya
