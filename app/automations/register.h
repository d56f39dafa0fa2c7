#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens, sheets, handlers and workspace work.
const session::Module& automationsModule();

// Installs the module (an entry point kept for the tests that call it).
void registerAutomations();

} // namespace zerya
