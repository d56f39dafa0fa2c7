#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens and sheets.
const session::Module& agentModule();

// Installs the module (an entry point kept for the tests that call it).
void registerAgent();

} // namespace zerya
