#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens, sheets and the hooks it provides.
const session::Module& operatorModule();

// Installs the module (an entry point kept for the tests that call it).
void registerOperator();

} // namespace zerya
