#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens, sheets, handlers and workspace work.
const session::Module& targetsModule();

// Installs the module (an entry point kept for the tests that call it).
void registerTargets();

} // namespace zerya
