#pragma once

namespace zerya {

namespace session {
class Module;
}

// The subsystem as one module: its screens and sections.
const session::Module& activityModule();

} // namespace zerya
