#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens.
const session::Module& dashboardModule();

} // namespace zerya
