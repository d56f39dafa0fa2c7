#pragma once

namespace zerya {

// Plugs field operations into the shell: their screens and sheets by name.
// Called once by the library's entry point.
void registerOperations();

} // namespace zerya
