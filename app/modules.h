#pragma once

// The modules of the application, in the order of the layers: each
// subsystem's one object, installed by the entry point (and by the tests
// that need the whole application).

#include <vector>

namespace zerya::session {
class Module;
}

namespace zerya {

const std::vector<const session::Module*>& applicationModules();
// Installs every module of `applicationModules`, in its order.
void installApplicationModules();

} // namespace zerya
