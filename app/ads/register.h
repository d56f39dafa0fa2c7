#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens and sheets.
const session::Module& adsModule();

// Installs the module (an entry point kept for the tests that call it).
void registerAds();

} // namespace zerya
